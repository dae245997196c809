// Contacts of a fast run solved by sweeps: projected Gauss-Seidel over the contact rows, each
// row in turn brought to what it asks within its bounds, friction bounded by the normal forces
// as they are found. Each evaluation starts from the forces of the last one, so that a pile at
// rest costs a bounded number of sweeps, each linear in its contacts, where the exact solve
// costs a factorisation of the whole pile per pivot. A pile the sweeps cannot settle is solved
// exactly.

#include "solver/dynamics/sweeps/SweptSolve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "solver/contact/KeyCursor.h"
#include "solver/dynamics/PlanarMath.h"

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

// The value kept for a key, or 0: the passes over a pile's rows ask for one per row, which
// made in place costs a fraction of a call.
template <class Entry, class List, class Key>
[[gnu::always_inline]] inline double KeptOr0(
    contact::KeyCursor<Entry, contact::FirstOf, List>& cursor, const Key& key) {
  const Entry* found = cursor.Find(key);
  return found != nullptr ? found->second : 0.0;
}

// What a sweep row copies of its row (`index` among all rows): where its entries lie, its
// bounds, and the manifold it belongs to.
void CopyToSweep(const SweptArrays& arrays, int index, SweepRow& s) {
  const Row& row = arrays.rows[index];
  s.row = index;
  s.begin = row.begin;
  s.count = row.count;
  s.friction = row.friction;
  s.lower = row.lower;
  s.upper = row.upper;
  s.manifold = row.friction ? row.contact : arrays.points[row.contact].manifold;
}

// A row's rate at the velocities.
double RateOf(const Row& row, const std::pair<int, double>* entries,
              const Eigen::VectorXd& velocity) {
  double rate = 0;
  for (int i = row.begin; i < row.begin + row.count; ++i)
    rate += entries[i].second * velocity[entries[i].first];
  return rate;
}

}  // namespace

bool SweptSolve::Applies(std::span<const Row> all, const std::vector<int>& rows) {
  if (rows.size() < kFewestSweptRows) return false;
  for (int i : rows)
    if (all[i].contact < 0) return false;
  return true;
}

// A fast step's projection of the velocities that holds points to their gaps has a new set of
// rows at every step, where the factorisation of the exact solve would be made anew each time:
// it is swept however few its rows are.
bool SweptSolve::AppliesAhead(std::span<const Row> all, const std::vector<int>& rows) {
  bool ahead = false;
  for (int i : rows) {
    if (all[i].contact < 0) return false;
    ahead = ahead || all[i].speculative;
  }
  return ahead;
}

// The rows of a sweep: each one's diagonal with its compliance, its bounds, and the manifold it
// belongs to.
void SweptSolve::PrepareVelocities(const SweptContacts& pile, const std::vector<int>& rows) {
  const SweptArrays& arrays = pile.Arrays();
  const std::pair<int, double>* entries = arrays.entries;
  const Eigen::VectorXd& invMass = arrays.invMass;
  sweeps_.Rows().resize(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = arrays.rows[rows[r]];
    SweepRow& s = sweeps_.Rows()[r];
    CopyToSweep(arrays, rows[r], s);
    s.compliance = row.compliance;
    double diagonal = row.compliance;
    for (int k = row.begin; k < row.begin + row.count; ++k)
      diagonal += entries[k].second * entries[k].second * invMass[entries[k].first];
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
int SweptSolve::PrepareAccelerations(const SweptContacts& pile, const std::vector<int>& rows,
                                     const FrictionRounds::KeptForces& frictionForces,
                                     double& largest) {
  const SweptArrays& arrays = pile.Arrays();
  const int n = static_cast<int>(rows.size());
  sweeps_.Rows().resize(rows.size());
  sweeps_.Targets().resize(n);
  sweeps_.Forces().resize(n);
  sweeps_.Measured() = arrays.invMass.cwiseProduct(arrays.force);
  sweeps_.Normal().assign(arrays.manifolds.size(), 0.0);
  contact::KeyCursor frictionForce(frictionForces, contact::FirstOf{});
  const std::pair<int, double>* entries = arrays.entries;
  const double* invMass = arrays.invMass.data();
  const double* applied = arrays.baseForce.data();
  double* x = sweeps_.Measured().data();
  int warm = 0;
  largest = 0;
  for (int r = 0; r < n; ++r) {
    const Row& row = arrays.rows[rows[r]];
    SweepRow& s = sweeps_.Rows()[r];
    CopyToSweep(arrays, rows[r], s);
    double lambda = 0;
    if (row.friction) {
      lambda = KeptOr0(frictionForce, arrays.manifolds[row.contact].key);
    } else {
      lambda = arrays.points[row.contact].force;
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
void SweptSolve::RefineWithoutCompliance(SweptContacts& pile, const std::vector<int>& rows,
                                         const Eigen::VectorXd& b,
                                         const std::vector<Bound>& state, Eigen::VectorXd& x) {
  const int n = static_cast<int>(rows.size());
  FactorCache& factors = pile.Factors();
  if (n == 0 || !factors.Regularised()) return;
  Eigen::VectorXd pushed, rhs(n), change;
  for (int round = 0; round < kComplianceRefinements; ++round) {
    pile.Multiply(rows, x, pushed);
    for (int i = 0; i < n; ++i)
      rhs[i] = state[static_cast<size_t>(i)] == Bound::Free ? b[i] - pushed[i] : 0.0;
    factors.Solve(rhs, change);
    for (int i = 0; i < n; ++i)
      if (state[static_cast<size_t>(i)] == Bound::Free) x[i] += change[i];
  }
}

// The start of the sweeps by one exact solve without friction. Friction left free there would
// take up whatever spreads the normal forces most evenly, far beyond its bounds in a tall pile;
// without it, a pile that can stand on its normal forces alone already stands, and the sweeps
// add only the friction that it needs.
void SweptSolve::StartExactly(SweptContacts& pile, const std::vector<int>& rows) {
  const std::span<const Row> all = pile.Arrays().rows;
  const int n = static_cast<int>(rows.size());
  const SweptContacts::Terms terms = pile.SolveTerms();
  std::vector<int>& normalRows = normalRows_;
  normalRows.clear();
  for (int r = 0; r < n; ++r)
    if (!all[rows[r]].friction) normalRows.push_back(r);
  const int count = static_cast<int>(normalRows.size());
  Eigen::VectorXd b(count), lower(count), upper(count), x;
  std::vector<int> normal(count);
  for (int k = 0; k < count; ++k) {
    normal[k] = rows[normalRows[k]];
    b[k] = terms.b[normalRows[k]];
    lower[k] = terms.lower[normalRows[k]];
    upper[k] = terms.upper[normalRows[k]];
  }
  std::vector<Bound>& state = startBounds_;
  state.clear();
  // Every row that would pull is clamped at once, and a clamped row that should push after all
  // is left to the sweeps: each pivot of the exact solve costs a factorisation of the pile.
  pile.SolveToStart(normal, b, lower, upper, x, state);
  RefineWithoutCompliance(pile, normal, b, state, x);
  sweeps_.Forces().setZero();
  for (int k = 0; k < count; ++k)
    sweeps_.Forces()[normalRows[k]] = x[k];
}

// The accelerations: normal rows push, friction rows of sticking manifolds hold within the
// static bound, and a manifold whose friction reaches that bound goes over to kinetic friction;
// sliding manifolds drag by kinetic friction.
bool SweptSolve::Accelerations(SweptContacts& pile, const std::vector<int>& rows,
                               FrictionRounds& rounds, double time, Eigen::VectorXd& answer) {
  const SweptArrays& arrays = pile.Arrays();
  const int n = static_cast<int>(rows.size());
  // Kinetic friction starts from the normal forces the sweeps start from, and follows those
  // found between rounds of sweeps (made to follow them within a sweep, a manifold jammed by
  // its own friction would drive them up without end).
  {
    contact::KeyCursor pointForce(rounds.PointForces(), contact::FirstOf{});
    for (ContactPoint& p : arrays.points)
      p.force = KeptOr0(pointForce, p.key);
  }
  arrays.force = arrays.baseForce;
  pile.ApplyKineticFriction();
  // Whether any manifold's friction can go over from static to a lower kinetic friction.
  bool mayTurnKinetic = false;
  sweeps_.FrictionBounds().resize(arrays.manifolds.size());
  for (size_t k = 0; k < arrays.manifolds.size(); ++k) {
    const ContactManifold& m = arrays.manifolds[k];
    sweeps_.FrictionBounds()[k] = m.staticFriction;
    mayTurnKinetic = mayTurnKinetic || m.kineticFriction < m.staticFriction;
  }
  double largest = 0;
  const int warm = PrepareAccelerations(pile, rows, rounds.FrictionForces(), largest);
  const double tolerance = kAccelerationSettled * std::max(largest, 1e-300);
  // A pile met for the first time has no forces to start from: sweeps from nothing would take
  // thousands to carry its weight down. Its weight carried down body by body starts them where
  // that holds the pile still; else one exact solve without friction does.
  if (2 * warm < n) {
    sweeps_.CarryWeightDown(pile, arrays.force);
    sweeps_.Start(pile, arrays.force, arrays.manifolds.size());
    if (sweeps_.Sweep(pile, tolerance, PileSweeps::kMostSweeps) > tolerance) {
      StartExactly(pile, rows);
      sweeps_.Start(pile, arrays.force, arrays.manifolds.size());
    }
  }
  auto largestForce = [&] { return n > 0 ? sweeps_.Forces().cwiseAbs().maxCoeff() : 0.0; };
  for (int round = 0; round <= kMostFrictionRounds; ++round) {
    if (!sweeps_.SweepToSettle(pile, tolerance)) return false;
    const bool switched = mayTurnKinetic && sweeps_.TurnKinetic(pile);
    const bool dragged = FollowKineticFriction(pile, rows, kAccelerationSettled * largestForce());
    if (!switched && !dragged) break;
  }
  // Rounds that still move the friction are a pile jammed by it; what the last round found
  // stands, as bounded as the exact solve leaves it.
  Store(pile, rows, rounds, answer);
  sweeps_.SetForcesFoundAt(time);
  return true;
}

// What the sweeps found, as the exact solve leaves it: each row's force, each point's and each
// manifold's, and the forces the next sweeps start from.
void SweptSolve::Store(const SweptContacts& pile, const std::vector<int>& rows,
                       FrictionRounds& rounds, Eigen::VectorXd& answer) {
  const SweptArrays& arrays = pile.Arrays();
  const int n = static_cast<int>(rows.size());
  FrictionRounds::KeptForces& pointForces = rounds.PointForces();
  FrictionRounds::KeptForces& frictionForces = rounds.FrictionForces();
  answer = sweeps_.Forces();
  for (ContactPoint& p : arrays.points)
    p.force = 0;
  for (ContactManifold& m : arrays.manifolds)
    if (m.frictionRow >= 0 && arrays.rows[m.frictionRow].candidate) m.friction = 0;
  frictionForces.clear();
  ReserveAtLeast(frictionForces, arrays.manifolds.size());
  for (int r = 0; r < n; ++r) {
    Row& row = arrays.rows[rows[r]];
    const double lambda = sweeps_.Forces()[r];
    row.lambda = lambda;
    if (!row.friction) {
      arrays.points[row.contact].force = lambda;
      continue;
    }
    ContactManifold& m = arrays.manifolds[row.contact];
    m.friction = lambda;
    if (lambda != 0) frictionForces.emplace_back(m.key, lambda);
  }
  contact::SortKept(frictionForces);
  pointForces.clear();
  ReserveAtLeast(pointForces, arrays.points.size());
  for (const ContactPoint& p : arrays.points)
    if (p.force > 0) pointForces.emplace_back(p.key, p.force);
  contact::SortKept(pointForces);
  // No row is held at a bound the next exact solve would start from.
  rounds.BoundStart().assign(n, Bound::Free);
  rounds.ForgetBounds();
}

// Kinetic friction made from the normal forces the sweeps have just found, where they moved by
// more than the tolerance from those it was made from; the accelerations follow. Answers
// whether it changed.
bool SweptSolve::FollowKineticFriction(SweptContacts& pile, const std::vector<int>& rows,
                                       double tolerance) {
  const SweptArrays& arrays = pile.Arrays();
  const std::span<ContactPoint> points = arrays.points;
  const std::span<const ContactManifold> manifolds = arrays.manifolds;
  // A pile where nothing slides with kinetic friction has none to follow.
  if (std::none_of(manifolds.begin(), manifolds.end(), [](const ContactManifold& m) {
        return m.touching && m.slide != 0 && m.kineticFriction > 0;
      }))
    return false;
  std::vector<double>& found = pointForce_;
  found.assign(points.size(), 0.0);
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = arrays.rows[rows[r]];
    if (!row.friction) found[row.contact] = sweeps_.Forces()[static_cast<int>(r)];
  }
  bool moved = false;
  for (const ContactManifold& m : manifolds) {
    if (!m.touching || m.slide == 0 || !(m.kineticFriction > 0)) continue;
    for (int k = m.first; k < m.first + m.count && !moved; ++k)
      moved = std::abs(found[k] - points[k].force) > tolerance;
  }
  if (!moved) return false;
  forceBefore_ = arrays.force;
  for (size_t k = 0; k < points.size(); ++k)
    points[k].force = found[k];
  arrays.force = arrays.baseForce;
  pile.ApplyKineticFriction();
  sweeps_.Measured() += arrays.invMass.cwiseProduct(arrays.force - forceBefore_);
  return true;
}

// The velocities onto the contact rows: normal rows stop approaching, friction rows of
// sticking manifolds stop slipping, by impulses swept as the forces are.
bool SweptSolve::Velocities(const SweptContacts& pile, const std::vector<int>& rows,
                            Eigen::VectorXd& state, int coordinates,
                            const Eigen::VectorXd& velocity, double restSpeed, double forcedStep,
                            double sweptStep, FrictionRounds& rounds) {
  const SweptArrays& arrays = pile.Arrays();
  const int n = static_cast<int>(rows.size());
  PrepareVelocities(pile, rows);
  sweeps_.Measured() = state.tail(coordinates);
  sweeps_.Targets().resize(n);
  sweeps_.Forces() = Eigen::VectorXd::Zero(n);
  for (int r = 0; r < n; ++r) {
    const Row& row = arrays.rows[rows[r]];
    sweeps_.Targets()[r] = row.velocityTarget;
    sweeps_.Rows()[r].lower = row.oneSided ? 0.0 : -kInfinity;
    // As in the exact projection, a fast step's push may be taken back.
    if (forcedStep > 0 && row.oneSided && !row.speculative &&
        RateOf(row, arrays.entries, velocity) <= restSpeed)
      sweeps_.Rows()[r].lower = -forcedStep * arrays.points[row.contact].force;
    sweeps_.Rows()[r].upper = kInfinity;
  }
  if (!sweeps_.ProjectVelocities(pile, kVelocitySettled * kContactSpeed,
                                 kVelocityReachable * kContactSpeed, kMostProducts))
    return false;
  state.tail(coordinates) = sweeps_.Measured();
  if (sweeps_.Forces().isZero(0)) return true;
  sweeps_.CorrectCarriedForces(pile, sweptStep, rounds.PointForces(), rounds.FrictionForces());
  sweeps_.KeepImpulses(pile);
  return true;
}

}  // namespace yb::dynamics
