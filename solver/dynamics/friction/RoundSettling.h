#pragma once
// When the friction rounds of a solve have settled: their forces agree, or they have come down to
// the rounding of the solve, which further rounds only pass to and fro. The rounding the last
// stalled rounds showed is kept from solve to solve.

#include <vector>

namespace yb::dynamics {

class RoundSettling {
 public:
  // Friction rounds that disagree by more than this part of a normal force, and neither held
  // nor freed a row, solve for the fixed point of their held friction at once. Below it they
  // are near the solve's rounding, where a round costs less and settles as well.
  static constexpr double kFixedPointFrom = 1e-5;

  // The rounds of a new solve begin.
  void Begin() { disagreements_.clear(); }
  // Whether the solve has settled with a round whose forces disagree by `disagreement`, relative
  // to their normal force (infinite where a manifold went over to kinetic friction); `agreed`:
  // they ask for no other round. `checksFixedPoint`: the round checked, without a pivot, a fixed
  // point the held rows were solved for, and disagrees by what further fixed points would not
  // improve: that disagreement is the rounding the rounds settle to here.
  bool Round(bool agreed, double disagreement, bool checksFixedPoint);
  // The rounds have ended, settled or not; stalled rounds that settled show the rounding.
  void End(bool settled);

  // Whether the rounds so far, the last one's last, have come down to the rounding of the
  // solve: small, and not halved over the last few rounds.
  bool Stalled() const;

 private:
  std::vector<double> disagreements_;  // of each round of the solve under way
  // How far apart, relative to their normal force, the forces of the last rounds that came down
  // to the solve's rounding stayed.
  double rounding_ = 0;
};

}  // namespace yb::dynamics
