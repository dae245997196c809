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

namespace {

// How near the friction of a manifold made to stick must come to its bound against the slip,
// relative to that bound, to count as held there (what the friction rounds settle to).
constexpr double kTurnedAtBound = 1e-6;

}  // namespace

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

// A fast step moves by the accelerations of its first evaluation for the whole step: the kinetic
// friction of a manifold that slips slowly would turn its slip back many times over, and what
// the projection of the velocities then took back out of it would tip the bodies. A manifold
// between moving bodies whose slip its accelerations turn back within a frame sticks instead,
// for this evaluation and the step after it, which stops the slip as its friction would have
// early in the step; a body sliding alone on a fixed one is left to slide, its stop is located
// (HeldApproaches::Hold). One that then needs all its friction against the slip and more cannot
// stop: it slides on. Answers whether any manifold changed, and the solve is to be made again.
bool Mechanics::StickTurningSlips() {
  if (!sweptContacts_ || !(frameStep_ > 0)) return false;
  bool sliding = false;
  for (const ContactManifold& m : manifolds_)
    sliding = sliding || (m.touching && m.slide != 0 && m.frictionRow >= 0);
  if (!sliding && !slips_.AnyTurned()) return false;
  CountTouchingManifolds();
  bool changed = false;
  for (ContactManifold& m : manifolds_) {
    if (m.slide != 0 || m.frictionRow < 0 || !slips_.AnyTurned()) continue;
    const int way = slips_.TurnedWay(m.key);
    if (way == 0) continue;
    Row& row = rows_[m.frictionRow];
    const double limit = way > 0 ? -row.lower : row.upper;
    if (!(-way * row.lambda >= limit * (1 - kTurnedAtBound))) continue;
    m.slide = way;
    row.candidate = false;
    slips_.CannotStick(m.key);
    changed = true;
  }
  if (!sliding) return changed;
  // The accelerations of the solve, made at the first slip that may turn: a body sliding alone
  // on a fixed one (a block on a slope) needs none.
  Eigen::VectorXd& acceleration = turningAcceleration_;
  bool accelerated = false;
  for (ContactManifold& m : manifolds_) {
    if (!m.touching || m.slide == 0 || m.frictionRow < 0 || !MayStopSlip(m)) continue;
    if (slips_.CouldNotStick(m.key)) continue;
    if (!accelerated) {
      acceleration = force_;
      for (size_t i = 0; i < selection_.Rows().size(); ++i) {
        const Row& row = rows_[selection_.Rows()[i]];
        for (int k = row.begin; k < row.begin + row.count; ++k)
          acceleration[entries_[k].first] += entries_[k].second * solveX_[static_cast<int>(i)];
      }
      acceleration.array() *= invMass_.array();
      accelerated = true;
    }
    Row& row = rows_[m.frictionRow];
    double turn = 0, reach = 0;
    for (int k = row.begin; k < row.begin + row.count; ++k) {
      turn += entries_[k].second * acceleration[entries_[k].first];
      reach += entries_[k].second * entries_[k].second * invMass_[entries_[k].first];
    }
    // Rounds that did not settle left the sliding manifolds without friction: what their kinetic
    // friction alone would turn is counted in.
    if (m.friction == 0) {
      double normal = 0;
      for (int k = m.first; k < m.first + m.count; ++k)
        normal += contactPoints_[k].force;
      turn -= m.slide * m.kineticFriction * normal * reach;
    }
    if (m.slide * (RowRate(row) + frameStep_ * turn) > 0) continue;
    slips_.Turn(m.key, m.slide);
    m.slide = 0;
    row.candidate = true;
    changed = true;
  }
  return changed;
}

// The friction of a manifold made to stick while it still slips acts against the slip only:
// held the other way, it would drive the slip on for the whole step.
void Mechanics::BoundTurnedFriction() {
  const int n = static_cast<int>(selection_.Rows().size());
  for (int i = 0; i < n; ++i) {
    const Row& row = rows_[selection_.Rows()[i]];
    if (!row.friction) continue;
    const int way = slips_.TurnedWay(manifolds_[row.contact].key);
    if (way == 0) continue;
    if (way > 0)
      solveUpper_[i] = std::min(solveUpper_[i], 0.0);
    else
      solveLower_[i] = std::max(solveLower_[i], 0.0);
  }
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
