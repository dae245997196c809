// When the friction rounds of a solve have settled.

#include "solver/dynamics/friction/RoundSettling.h"

#include <algorithm>

namespace yb::dynamics {

namespace {

// Friction rounds whose forces still disagree by at most this part of a normal force, and have
// not halved that disagreement over the last few rounds, have come down to what the solve can
// resolve: the normal forces of a tall indeterminate stack carry more of the solve's rounding
// than the rounds' own settling asks for, and further rounds only pass it to and fro. A pile
// jammed by its own friction disagrees by far more, and keeps doing so.
constexpr double kFrictionStalled = 1e-4;
constexpr int kStallRounds = 3;
// Forces that disagree by no more than this many times the rounding that stalled rounds last
// showed are as settled as the solve can make them. The rounding is measured where a pile's
// factorisation is fresh; its later evaluations solve against a factorisation kept from other
// positions and refined, and their rounds stall at up to twice that rounding (1.4 to 2 times on
// the 100-row pyramid), so that at twice it they would take one more round in four to pass
// a disagreement to and fro.
constexpr double kRoundingsSettled = 3;

}  // namespace

bool RoundSettling::Round(bool agreed, double disagreement, bool checksFixedPoint) {
  disagreements_.push_back(disagreement);
  // Forces that disagree by no more than the rounding the last stalled rounds showed are as
  // settled as this solve can make them.
  if (agreed || Stalled() ||
      (disagreement <= kFrictionStalled && disagreement <= kRoundingsSettled * rounding_))
    return true;
  if (!checksFixedPoint || !(disagreement <= kFixedPointFrom)) return false;
  rounding_ = disagreement;
  return true;
}

void RoundSettling::End(bool settled) {
  if (!settled || !Stalled()) return;
  rounding_ = 0;
  const size_t n = disagreements_.size();
  for (size_t k = n - 1 - kStallRounds; k < n; ++k)
    rounding_ = std::max(rounding_, disagreements_[k]);
}

bool RoundSettling::Stalled() const {
  const size_t n = disagreements_.size();
  if (n <= kStallRounds || !(disagreements_.back() <= kFrictionStalled)) return false;
  return disagreements_.back() > 0.5 * disagreements_[n - 1 - kStallRounds];
}

}  // namespace yb::dynamics
