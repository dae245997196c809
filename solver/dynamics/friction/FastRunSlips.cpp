// A fast run's friction decisions between its solves of the accelerations: the slow slips its
// kinetic friction would turn back within a frame made to stick, and their friction bounded
// against the slip.

#include "solver/dynamics/friction/FastRunSlips.h"

#include <algorithm>
#include <cstddef>

namespace yb::dynamics {

namespace {

// How near the friction of a manifold made to stick must come to its bound against the slip,
// relative to that bound, to count as held there (what the friction rounds settle to).
constexpr double kTurnedAtBound = 1e-6;

}  // namespace

// A fast step moves by the accelerations of its first evaluation for the whole step: the kinetic
// friction of a manifold that slips slowly would turn its slip back many times over, and what
// the projection of the velocities then took back out of it would tip the bodies. A manifold
// between moving bodies whose slip its accelerations turn back within a frame sticks instead,
// for this evaluation and the step after it, which stops the slip as its friction would have
// early in the step; a body sliding alone on a fixed one is left to slide, its stop is located
// (HeldApproaches::Hold). One that then needs all its friction against the slip and more cannot
// stop: it slides on.
bool FastRunSlips::StickTurning(TurningContacts& contacts) {
  const TurningArrays& arrays = contacts.Arrays();
  bool sliding = false;
  for (const ContactManifold& m : arrays.manifolds)
    sliding = sliding || (m.touching && m.slide != 0 && m.frictionRow >= 0);
  if (!sliding && !AnyTurned()) return false;
  contacts.CountTouchingManifolds();
  bool changed = SlideOnAtBound(arrays);
  if (!sliding) return changed;
  if (StickTurned(contacts)) changed = true;
  return changed;
}

bool FastRunSlips::SlideOnAtBound(const TurningArrays& arrays) {
  bool changed = false;
  for (ContactManifold& m : arrays.manifolds) {
    if (m.slide != 0 || m.frictionRow < 0 || !AnyTurned()) continue;
    const int way = TurnedWay(m.key);
    if (way == 0) continue;
    Row& row = arrays.rows[m.frictionRow];
    const double limit = way > 0 ? -row.lower : row.upper;
    if (!(-way * row.lambda >= limit * (1 - kTurnedAtBound))) continue;
    m.slide = way;
    row.candidate = false;
    CannotStick(m.key);
    changed = true;
  }
  return changed;
}

bool FastRunSlips::StickTurned(TurningContacts& contacts) {
  const TurningArrays& arrays = contacts.Arrays();
  const std::pair<int, double>* entries = arrays.entries;
  // The accelerations of the solve, made at the first slip that may turn: a body sliding alone
  // on a fixed one (a block on a slope) needs none.
  bool accelerated = false;
  bool changed = false;
  for (ContactManifold& m : arrays.manifolds) {
    if (!m.touching || m.slide == 0 || m.frictionRow < 0 || !contacts.MayStopSlip(m)) continue;
    if (CouldNotStick(m.key)) continue;
    if (!accelerated) {
      Accelerate(arrays);
      accelerated = true;
    }
    Row& row = arrays.rows[m.frictionRow];
    double turn = 0, reach = 0;
    for (int k = row.begin; k < row.begin + row.count; ++k) {
      turn += entries[k].second * acceleration_[entries[k].first];
      reach += entries[k].second * entries[k].second * arrays.invMass[entries[k].first];
    }
    // Rounds that did not settle left the sliding manifolds without friction: what their kinetic
    // friction alone would turn is counted in.
    if (m.friction == 0) {
      double normal = 0;
      for (int k = m.first; k < m.first + m.count; ++k)
        normal += arrays.points[k].force;
      turn -= m.slide * m.kineticFriction * normal * reach;
    }
    if (m.slide * (RowRate(row, entries, arrays.velocity) + arrays.frameStep * turn) > 0) continue;
    Turn(m.key, m.slide);
    m.slide = 0;
    row.candidate = true;
    changed = true;
  }
  return changed;
}

void FastRunSlips::Accelerate(const TurningArrays& arrays) {
  acceleration_ = arrays.force;
  for (size_t i = 0; i < arrays.solveRows.size(); ++i) {
    const Row& row = arrays.rows[arrays.solveRows[i]];
    for (int k = row.begin; k < row.begin + row.count; ++k)
      acceleration_[arrays.entries[k].first] +=
          arrays.entries[k].second * arrays.solveX[static_cast<int>(i)];
  }
  acceleration_.array() *= arrays.invMass.array();
}

// The friction of a manifold made to stick while it still slips acts against the slip only:
// held the other way, it would drive the slip on for the whole step.
void FastRunSlips::BoundTurned(std::span<const Row> rows,
                               std::span<const ContactManifold> manifolds,
                               const std::vector<int>& solveRows, Eigen::VectorXd& lower,
                               Eigen::VectorXd& upper) const {
  const int n = static_cast<int>(solveRows.size());
  for (int i = 0; i < n; ++i) {
    const Row& row = rows[solveRows[i]];
    if (!row.friction) continue;
    const int way = TurnedWay(manifolds[row.contact].key);
    if (way == 0) continue;
    if (way > 0)
      upper[i] = std::min(upper[i], 0.0);
    else
      lower[i] = std::max(lower[i], 0.0);
  }
}

// A manifold whose friction an evaluation held at its bound slips over the step that starts from
// it, though it stuck at the state the step starts from (a block let go on a slope steeper than
// its friction holds): the evaluation's kinetic friction is in the step's accelerations already.
// A fast step's projection of the velocities would otherwise hold it stuck with no bound at the
// manifold's centre, and a block sliding on a fixed face alone would be tipped off it at its
// first step and lag behind its slide ever after. Piles keep the projection's grip: their bounds
// come from normal forces that the projection still moves.
void FastRunSlips::RememberSlipped(std::span<const ContactManifold> manifolds,
                                   std::span<const Row> rows, bool fastRun) {
  slipped_.clear();
  if (fastRun)
    for (const ContactManifold& m : manifolds)
      if (m.touching && m.slide == 0 && m.frictionRow >= 0 && rows[m.frictionRow].saturated)
        slipped_.push_back(m.key);
  std::sort(slipped_.begin(), slipped_.end());
}

void FastRunSlips::LetSlippedGo(const SlidingBodies& bodies, ConstantSlides& slides,
                                std::span<const ContactManifold> manifolds,
                                std::span<Row> rows) const {
  if (!AnySlipped()) return;
  slides.FindSlidesAlone(bodies);
  for (const ContactManifold& m : manifolds) {
    if (m.frictionRow < 0 || m.slide != 0) continue;
    const int body = bodies.Immobile(m.a) ? m.b : m.a;
    if (slides.TouchesMoving(body) || bodies.Immobile(m.a) == bodies.Immobile(m.b)) continue;
    if (Slipped(m.key)) rows[m.frictionRow].candidate = false;
  }
}

}  // namespace yb::dynamics
