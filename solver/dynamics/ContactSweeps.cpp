// Contacts of a fast run solved by sweeps: projected Gauss-Seidel over the contact rows, each
// row in turn brought to what it asks within its bounds, friction bounded by the normal forces
// as they are found. Each evaluation starts from the forces of the last one, so that a pile at
// rest costs a bounded number of sweeps, each linear in its contacts, where the exact solve
// costs a factorisation of the whole pile per pivot. A pile the sweeps cannot settle is solved
// exactly.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "solver/contact/KeyCursor.h"
#include "solver/dynamics/Mechanics.h"
#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/sweeps/PileSweeps.h"

namespace yb::dynamics {

using namespace detail;

namespace {

// The sweeps of the accelerations stop once no row's acceleration changed by more than this
// part of the largest one asked for; those of the velocities once none changed by more than
// this part of the speed below which a contact counts as still.
constexpr double kAccelerationSettled = 1e-10;
constexpr double kVelocitySettled = 1e-2;
// What the projection of the velocities settles for where the rounding of a tall pile keeps it
// from the tolerance: still far below the speed below which a contact counts as still.
constexpr double kVelocityReachable = 1e-1;
// Products by the rows' matrix at most in a projection of the velocities by conjugate
// gradients: a pile some hundred rows of bodies high needs a few hundred.
constexpr int kMostProducts = 3000;
// Fewer contact rows than this are solved exactly in a fast run too: a factorisation of them
// costs no more than the sweeps, and a small pile falls asleep the sooner for exact forces.
constexpr size_t kFewestSweptRows = 1500;
// Rounds of sweeps at most in which sticking manifolds that reached their static bound go over
// to kinetic friction, and the kinetic friction of sliding ones follows their normal forces.
constexpr int kMostFrictionRounds = 5;
// Solves that take the compliance back out of an exact start of the sweeps.
constexpr int kComplianceRefinements = 2;
// How near the friction of a manifold made to stick must come to its bound against the slip,
// relative to that bound, to count as held there (what the friction rounds settle to).
constexpr double kTurnedAtBound = 1e-6;

// The value kept for a key, or 0: the passes over a pile's rows ask for one per row, which
// made in place costs a fraction of a call.
template <class Entry, class List, class Key>
[[gnu::always_inline]] inline double KeptOr0(
    contact::KeyCursor<Entry, contact::FirstOf, List>& cursor, const Key& key) {
  const Entry* found = cursor.Find(key);
  return found != nullptr ? found->second : 0.0;
}

}  // namespace

// The bodies, manifolds and rows' keys of a swept pile as the sweeps read them.
class Mechanics::SweptView final : public SweptPile {
 public:
  explicit SweptView(const Mechanics& mechanics)
      : SweptPile(mechanics.entries_.data(), mechanics.invMass_), mechanics_(mechanics) {}
  int BodyCount() const override { return static_cast<int>(mechanics_.bodyKin_.size()); }
  int BodyDof(int body) const override { return mechanics_.bodyKin_[body].dof; }
  bool Immobile(int body) const override { return mechanics_.Immobile(body); }
  std::pair<int, int> Bodies(int manifold) const override {
    const ContactManifold& m = mechanics_.manifolds_[manifold];
    return {m.a, m.b};
  }
  double StaticFriction(int manifold) const override {
    return mechanics_.manifolds_[manifold].staticFriction;
  }
  double KineticFriction(int manifold) const override {
    return mechanics_.manifolds_[manifold].kineticFriction;
  }
  const ContactKey& Key(int row) const override {
    const Row& r = mechanics_.rows_[row];
    return r.friction ? mechanics_.manifolds_[r.contact].key
                      : mechanics_.contactPoints_[r.contact].key;
  }
  bool Speculative(int row) const override { return mechanics_.rows_[row].speculative; }

 private:
  const Mechanics& mechanics_;
};

bool Mechanics::SweepsApply(const std::vector<int>& rows) const {
  if (!sweptContacts_ || rows.size() < kFewestSweptRows) return false;
  for (int i : rows)
    if (rows_[i].contact < 0) return false;
  return true;
}

// A fast step's projection of the velocities that holds points to their gaps has a new set of
// rows at every step, where the factorisation of the exact solve would be made anew each time:
// it is swept however few its rows are.
bool Mechanics::SweepsApplyAhead(const std::vector<int>& rows) const {
  if (!sweptContacts_) return false;
  bool ahead = false;
  for (int i : rows) {
    if (rows_[i].contact < 0) return false;
    ahead = ahead || rows_[i].speculative;
  }
  return ahead;
}

// What a sweep row copies of its row: where its entries lie, its bounds, and the manifold it
// belongs to.
void Mechanics::CopyToSweep(int index, SweepRow& s) const {
  const Row& row = rows_[index];
  s.row = index;
  s.begin = row.begin;
  s.count = row.count;
  s.friction = row.friction;
  s.lower = row.lower;
  s.upper = row.upper;
  s.manifold = row.friction ? row.contact : contactPoints_[row.contact].manifold;
}

// The rows of a sweep: each one's diagonal with its compliance, its bounds, and the manifold it
// belongs to.
void Mechanics::PrepareSweep(const std::vector<int>& rows) {
  sweeps_.Rows().resize(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows_[rows[r]];
    SweepRow& s = sweeps_.Rows()[r];
    CopyToSweep(rows[r], s);
    s.compliance = row.compliance;
    double diagonal = row.compliance;
    for (int k = row.begin; k < row.begin + row.count; ++k)
      diagonal += entries_[k].second * entries_[k].second * invMass_[entries_[k].first];
    s.inverse = diagonal > 0 ? 1 / diagonal : 0.0;
  }
}

// The rows of the accelerations' sweeps, and where the sweeps start, in one pass over them:
// a pile's rows are far too many to stay in the cache from one pass to the next. Each row is
// swept without its compliance: the sweeps need none to settle where rows repeat each other,
// and with it the accelerations would let the pile sink by its forces at every step, which
// the velocities' projection then has to carry back up through the whole pile. Each starts
// from the force it had at the last evaluation (its point's, which the caller has read, or its
// manifold's friction), and what the rows measure and the manifolds' normal forces from those.
// `largest` receives the largest acceleration the rows must undo: one asked for, or the free
// fall the applied forces give a row. Answers how many rows start from a force.
int Mechanics::PrepareAccelerationSweep(const std::vector<int>& rows, double& largest) {
  const int n = static_cast<int>(rows.size());
  sweeps_.Rows().resize(rows.size());
  sweeps_.Targets().resize(n);
  sweeps_.Forces().resize(n);
  sweeps_.Measured() = invMass_.cwiseProduct(force_);
  sweeps_.Normal().assign(manifolds_.size(), 0.0);
  contact::KeyCursor frictionForce(rounds_.FrictionForces(), contact::FirstOf{});
  const std::pair<int, double>* entries = entries_.data();
  const double* invMass = invMass_.data();
  const double* applied = baseForce_.data();
  double* x = sweeps_.Measured().data();
  int warm = 0;
  largest = 0;
  for (int r = 0; r < n; ++r) {
    const Row& row = rows_[rows[r]];
    SweepRow& s = sweeps_.Rows()[r];
    CopyToSweep(rows[r], s);
    double lambda = 0;
    if (row.friction) {
      lambda = KeptOr0(frictionForce, manifolds_[row.contact].key);
    } else {
      lambda = contactPoints_[row.contact].force;
      sweeps_.Normal()[s.manifold] += lambda;
    }
    double diagonal = row.compliance, fall = 0;
    for (int k = row.begin; k < row.begin + row.count; ++k) {
      const auto [dof, value] = entries[k];
      diagonal += value * value * invMass[dof];
      const double pushed = invMass[dof] * value;
      fall += pushed * applied[dof];
      x[dof] += pushed * lambda;
    }
    // The diagonal without the compliance, as it comes out of the one with it.
    const double inverse = diagonal > 0 ? 1 / diagonal : 0.0;
    const double bare = inverse > 0 ? 1 / inverse - row.compliance : 0.0;
    s.inverse = bare > 0 ? 1 / bare : 0.0;
    s.compliance = 0;
    sweeps_.Targets()[r] = row.gamma;
    sweeps_.Forces()[r] = lambda;
    largest = std::max({largest, std::abs(row.gamma), std::abs(fall)});
    warm += lambda != 0 ? 1 : 0;
  }
  return warm;
}

// The exact solve factorises rows that repeat each other with their small compliance, so the
// forces it finds let a tall pile sink by that compliance times its weight: far less than a frame
// shows, yet thousands of times what the sweeps, which hold the rows without compliance, settle
// to, and a change they carry down the pile only one row of bodies per sweep. Solves with the
// factorisation at hand take what the rows still measure without compliance back off the free
// rows; each leaves about the compliance over the pile's stiffness of what it found.
void Mechanics::RefineWithoutCompliance(const std::vector<int>& rows, const Eigen::VectorXd& b,
                                        const std::vector<Bound>& state, Eigen::VectorXd& x) {
  const int n = static_cast<int>(rows.size());
  if (n == 0 || !factors_.Regularised()) return;
  Eigen::VectorXd pushed, rhs(n), change;
  for (int round = 0; round < kComplianceRefinements; ++round) {
    MulJWJt(rows, x, pushed);
    for (int i = 0; i < n; ++i)
      rhs[i] = state[static_cast<size_t>(i)] == Bound::Free ? b[i] - pushed[i] : 0.0;
    factors_.Solve(rhs, change);
    for (int i = 0; i < n; ++i)
      if (state[static_cast<size_t>(i)] == Bound::Free) x[i] += change[i];
  }
}

// The start of the sweeps by one exact solve without friction. Friction left free there would
// take up whatever spreads the normal forces most evenly, far beyond its bounds in a tall pile;
// without it, a pile that can stand on its normal forces alone already stands, and the sweeps
// add only the friction that it needs.
void Mechanics::StartExactly(const std::vector<int>& rows) {
  const int n = static_cast<int>(rows.size());
  ComputeB();
  std::vector<int>& normalRows = sweepNormalRows_;
  normalRows.clear();
  for (int r = 0; r < n; ++r)
    if (!rows_[rows[r]].friction) normalRows.push_back(r);
  const int count = static_cast<int>(normalRows.size());
  Eigen::VectorXd b(count), lower(count), upper(count), x;
  std::vector<int> normal(count);
  for (int k = 0; k < count; ++k) {
    normal[k] = rows[normalRows[k]];
    b[k] = solveB_[normalRows[k]];
    lower[k] = solveLower_[normalRows[k]];
    upper[k] = solveUpper_[normalRows[k]];
  }
  std::vector<Bound>& state = sweepStartBounds_;
  state.clear();
  // Every row that would pull is clamped at once, and a clamped row that should push after all
  // is left to the sweeps: each pivot of the exact solve costs a factorisation of the pile.
  SolveBounded(normal, b, lower, upper, x, &state, Pivoting::StartForSweeps);
  RefineWithoutCompliance(normal, b, state, x);
  sweeps_.Forces().setZero();
  for (int k = 0; k < count; ++k)
    sweeps_.Forces()[normalRows[k]] = x[k];
}

// The accelerations: normal rows push, friction rows of sticking manifolds hold within the
// static bound, and a manifold whose friction reaches that bound goes over to kinetic friction;
// sliding manifolds drag by kinetic friction. Answers false, having changed nothing the exact
// solve starts from, where the sweeps cannot settle.
bool Mechanics::SweepAccelerations() {
  const std::vector<int>& rows = selection_.Rows();
  const int n = static_cast<int>(rows.size());
  // Kinetic friction starts from the normal forces the sweeps start from, and follows those
  // found between rounds of sweeps (made to follow them within a sweep, a manifold jammed by
  // its own friction would drive them up without end).
  {
    contact::KeyCursor pointForce(rounds_.PointForces(), contact::FirstOf{});
    for (ContactPoint& p : contactPoints_)
      p.force = KeptOr0(pointForce, p.key);
  }
  force_ = baseForce_;
  ApplyKineticFriction();
  // Whether any manifold's friction can go over from static to a lower kinetic friction.
  bool mayTurnKinetic = false;
  sweeps_.FrictionBounds().resize(manifolds_.size());
  for (size_t k = 0; k < manifolds_.size(); ++k) {
    const ContactManifold& m = manifolds_[k];
    sweeps_.FrictionBounds()[k] = m.staticFriction;
    mayTurnKinetic = mayTurnKinetic || m.kineticFriction < m.staticFriction;
  }
  double largest = 0;
  const int warm = PrepareAccelerationSweep(rows, largest);
  const SweptView pile(*this);
  const double tolerance = kAccelerationSettled * std::max(largest, 1e-300);
  // A pile met for the first time has no forces to start from: sweeps from nothing would take
  // thousands to carry its weight down. Its weight carried down body by body starts them where
  // that holds the pile still; else one exact solve without friction does.
  if (2 * warm < n) {
    sweeps_.CarryWeightDown(pile, force_);
    sweeps_.Start(pile, force_, manifolds_.size());
    if (sweeps_.Sweep(pile, tolerance, PileSweeps::kMostSweeps) > tolerance) {
      StartExactly(rows);
      sweeps_.Start(pile, force_, manifolds_.size());
    }
  }
  auto largestForce = [&] { return n > 0 ? sweeps_.Forces().cwiseAbs().maxCoeff() : 0.0; };
  for (int round = 0; round <= kMostFrictionRounds; ++round) {
    if (!sweeps_.SweepToSettle(pile, tolerance)) return false;
    const bool switched = mayTurnKinetic && sweeps_.TurnKinetic(pile);
    const bool dragged = FollowKineticFriction(rows, kAccelerationSettled * largestForce());
    if (!switched && !dragged) break;
  }
  // Rounds that still move the friction are a pile jammed by it; what the last round found
  // stands, as bounded as the exact solve leaves it.
  StoreSweptForces(rows);
  sweeps_.SetForcesFoundAt(time_);
  return true;
}

// What the sweeps found, as the exact solve leaves it: each row's force, each point's and each
// manifold's, and the forces the next sweeps start from.
void Mechanics::StoreSweptForces(const std::vector<int>& rows) {
  const int n = static_cast<int>(rows.size());
  FrictionRounds::KeptForces& pointForces = rounds_.PointForces();
  FrictionRounds::KeptForces& frictionForces = rounds_.FrictionForces();
  solveX_ = sweeps_.Forces();
  for (ContactPoint& p : contactPoints_)
    p.force = 0;
  for (ContactManifold& m : manifolds_)
    if (m.frictionRow >= 0 && rows_[m.frictionRow].candidate) m.friction = 0;
  frictionForces.clear();
  ReserveAtLeast(frictionForces, manifolds_.size());
  for (int r = 0; r < n; ++r) {
    Row& row = rows_[rows[r]];
    const double lambda = sweeps_.Forces()[r];
    row.lambda = lambda;
    if (!row.friction) {
      contactPoints_[row.contact].force = lambda;
      continue;
    }
    ContactManifold& m = manifolds_[row.contact];
    m.friction = lambda;
    if (lambda != 0) frictionForces.emplace_back(m.key, lambda);
  }
  contact::SortKept(frictionForces);
  pointForces.clear();
  ReserveAtLeast(pointForces, contactPoints_.size());
  for (const ContactPoint& p : contactPoints_)
    if (p.force > 0) pointForces.emplace_back(p.key, p.force);
  contact::SortKept(pointForces);
  // No row is held at a bound the next exact solve would start from.
  rounds_.BoundStart().assign(n, Bound::Free);
  rounds_.ForgetBounds();
}

// Kinetic friction made from the normal forces the sweeps have just found, where they moved by
// more than the tolerance from those it was made from; the accelerations follow. Answers
// whether it changed.
bool Mechanics::FollowKineticFriction(const std::vector<int>& rows, double tolerance) {
  // A pile where nothing slides with kinetic friction has none to follow.
  if (std::none_of(manifolds_.begin(), manifolds_.end(), [](const ContactManifold& m) {
        return m.touching && m.slide != 0 && m.kineticFriction > 0;
      }))
    return false;
  std::vector<double>& found = sweepPointForce_;
  found.assign(contactPoints_.size(), 0.0);
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows_[rows[r]];
    if (!row.friction) found[row.contact] = sweeps_.Forces()[static_cast<int>(r)];
  }
  bool moved = false;
  for (const ContactManifold& m : manifolds_) {
    if (!m.touching || m.slide == 0 || !(m.kineticFriction > 0)) continue;
    for (int k = m.first; k < m.first + m.count && !moved; ++k)
      moved = std::abs(found[k] - contactPoints_[k].force) > tolerance;
  }
  if (!moved) return false;
  sweepForceBefore_ = force_;
  for (size_t k = 0; k < contactPoints_.size(); ++k)
    contactPoints_[k].force = found[k];
  force_ = baseForce_;
  ApplyKineticFriction();
  sweeps_.Measured() += invMass_.cwiseProduct(force_ - sweepForceBefore_);
  return true;
}

// The velocities onto the contact rows: normal rows stop approaching, friction rows of
// sticking manifolds stop slipping, by impulses swept as the forces are.
bool Mechanics::SweepVelocities(const std::vector<int>& rows, Eigen::VectorXd& state) {
  const int n = static_cast<int>(rows.size());
  PrepareSweep(rows);
  sweeps_.Measured() = state.tail(dofCount_);
  sweeps_.Targets().resize(n);
  sweeps_.Forces() = Eigen::VectorXd::Zero(n);
  for (int r = 0; r < n; ++r) {
    const Row& row = rows_[rows[r]];
    sweeps_.Targets()[r] = row.velocityTarget;
    sweeps_.Rows()[r].lower = row.oneSided ? 0.0 : -kInfinity;
    // As in the exact projection, a fast step's push may be taken back (SolveVelocities).
    if (velocities_.ForcedStep() > 0 && row.oneSided && !row.speculative &&
        RowRate(row) <= RestSpeed())
      sweeps_.Rows()[r].lower = -velocities_.ForcedStep() * contactPoints_[row.contact].force;
    sweeps_.Rows()[r].upper = kInfinity;
  }
  const SweptView pile(*this);
  if (!sweeps_.ProjectVelocities(pile, kVelocitySettled * kContactSpeed,
                                 kVelocityReachable * kContactSpeed, kMostProducts))
    return false;
  state.tail(dofCount_) = sweeps_.Measured();
  velocitiesSwept_ = true;
  if (sweeps_.Forces().isZero(0)) return true;
  sweeps_.CorrectCarriedForces(pile, velocities_.SweptStep(), rounds_.PointForces(),
                               rounds_.FrictionForces());
  sweeps_.KeepImpulses(pile);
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
