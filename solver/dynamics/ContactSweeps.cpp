// A fast run's pile of contacts solved by sweeps (the stage itself in sweeps/SweptSolve.h), and
// what else a fast run decides of its contacts' friction and sunk points between solves.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "solver/contact/KeyCursor.h"
#include "solver/dynamics/Mechanics.h"
#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/sweeps/SweptSolve.h"

namespace yb::dynamics {

using namespace detail;

// The rows, contacts and bodies of a swept pile as the sweeps read them, and what they ask of
// the solve.
class Mechanics::SweptView final : public SweptContacts {
 public:
  explicit SweptView(Mechanics& mechanics)
      : SweptContacts(SweptArrays{mechanics.rows_, mechanics.contactPoints_, mechanics.manifolds_,
                                  mechanics.entries_.data(), mechanics.invMass_, mechanics.force_,
                                  mechanics.baseForce_}),
        mechanics_(mechanics) {}
  int BodyCount() const override { return static_cast<int>(mechanics_.bodyKin_.size()); }
  int BodyDof(int body) const override { return mechanics_.bodyKin_[body].dof; }
  bool Immobile(int body) const override { return mechanics_.Immobile(body); }
  void ApplyKineticFriction() override { mechanics_.ApplyKineticFriction(); }
  Terms SolveTerms() override {
    mechanics_.ComputeB();
    return {mechanics_.solveB_, mechanics_.solveLower_, mechanics_.solveUpper_};
  }
  void SolveToStart(const std::vector<int>& rows, const Eigen::VectorXd& b,
                    const Eigen::VectorXd& lower, const Eigen::VectorXd& upper, Eigen::VectorXd& x,
                    std::vector<Bound>& state) override {
    mechanics_.SolveBounded(rows, b, lower, upper, x, &state, Pivoting::StartForSweeps);
  }
  void Multiply(const std::vector<int>& rows, const Eigen::VectorXd& x,
                Eigen::VectorXd& out) override {
    mechanics_.MulJWJt(rows, x, out);
  }
  FactorCache& Factors() override { return mechanics_.factors_; }

 private:
  Mechanics& mechanics_;
};

bool Mechanics::SweepsApply(const std::vector<int>& rows) const {
  return sweptContacts_ && SweptSolve::Applies(rows_, rows);
}

bool Mechanics::SweepsApplyAhead(const std::vector<int>& rows) const {
  return sweptContacts_ && SweptSolve::AppliesAhead(rows_, rows);
}

bool Mechanics::SweepAccelerations() {
  SweptView pile(*this);
  return sweeps_.Accelerations(pile, selection_.Rows(), rounds_, time_, solveX_);
}

// As in the exact projection, a fast step's push may be taken back (SolveVelocities).
bool Mechanics::SweepVelocities(const std::vector<int>& rows, Eigen::VectorXd& state) {
  const SweptView pile(*this);
  if (!sweeps_.Velocities(pile, rows, state, dofCount_, velocity_, RestSpeed(),
                          velocities_.ForcedStep(), velocities_.SweptStep(), rounds_))
    return false;
  velocitiesSwept_ = true;
  return true;
}

// A fast step may leave a point sunk in by up to its overlap and opening, too slowly to be out of
// it within a frame: it counts as opening, so no solve takes part in it, yet the projection of
// the positions must still bring it out. Left out, it would be pressed further in at every
// step by the bodies the projection moves off their other contacts, while its neighbours took
// its load. Answers whether any point is sunk so, with their rows in `sunk`, which the projection
// then holds.
bool Mechanics::FindSunkPoints(std::vector<int>& sunk) {
  sunkAtStart_.clear();
  // A point sunk in and not touching is one of those the flags found leaving.
  if (!sweptContacts_ || !(frameStep_ > 0) || leaving_.empty()) return false;
  sunk.clear();
  for (const ContactPoint& p : contactPoints_) {
    if (p.row < 0) continue;
    const Row& row = rows_[p.row];
    if (row.candidate || row.g >= -contactGap_) continue;
    sunkAtStart_.emplace_back(p.key, row.g);
    if (RowRate(row) * frameStep_ >= -row.g) continue;
    sunk.push_back(p.row);
  }
  if (sunkAtStart_.empty()) return false;
  contact::SortKept(sunkAtStart_);
  return !sunk.empty();
}

// The points the projection's own steps have driven in (apart where it began, or deeper than
// they were), held from then on as the sunk ones are: it moves the bodies to bring their other
// contacts onto their surfaces, and would otherwise push them into one it had not yet met.
bool Mechanics::FindDrivenIn(std::vector<int>& driven) {
  if (contactPoints_.empty()) return false;
  driven.clear();
  contact::KeyCursor before(sunkAtStart_, contact::FirstOf{});
  for (const ContactPoint& p : contactPoints_) {
    if (p.row < 0) continue;
    const Row& row = rows_[p.row];
    if (row.candidate || row.g >= -contactGap_ || HeldInProjection(row)) continue;
    if (before.Contains(p.key) && row.g >= contact::ValueOr0(before, p.key) - contactGap_) continue;
    driven.push_back(p.row);
  }
  return !driven.empty();
}

// The rows of held points that no solve takes part in (FindSunkPoints).
void Mechanics::SunkRows(std::vector<int>& out) const {
  out.clear();
  for (const ContactPoint& p : contactPoints_)
    if (p.row >= 0 && !rows_[p.row].candidate && HeldInProjection(rows_[p.row]))
      out.push_back(p.row);
}

}  // namespace yb::dynamics
