#include "solver/dynamics/friction/FrictionRounds.h"

#include <algorithm>
#include <cmath>

#include "solver/contact/KeyCursor.h"
#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {
namespace {

using detail::kInfinity;
using detail::SetFlags;

// How near a manifold's friction must come to its bound, relative to its normal force, for the
// rounds to count it as there. The normal forces of a statically indeterminate stack are fixed
// only through the rows' compliance, and move by about this much from round to round as friction
// is bounded: asking for more, the rounds would never settle.
constexpr double kFrictionSettled = 1e-6;
// Rounds after this many start from the mixing of the rounds before (ForceMixing).
constexpr int kPlainRounds = 3;
// Rounds of a solve that starts from no force at all that go to the fixed point of their held
// friction even when they pivoted. Its first round leaves friction unbounded, which spreads the
// normal forces most evenly; the round after bounds friction by those forces and holds tens of
// a large pile's friction rows, whose fixed point is a fifth away from them. Taken as it is, each
// round after would pivot tens of rows again, at a factorisation of the pile for every few. The
// next rounds still pivot a few rows each and, left to close a quarter to a third of their
// disagreement a round, took the 100-row pyramid's first solve to eight rounds where going to the
// fixed point takes five. Past these rounds the held rows are nearly those of the answer and the
// rounds go as a warm solve's, which settle where it would.
constexpr int kColdFixedPointRounds = 4;
// The most rounds a solve makes before it counts as unsettled.
constexpr int kMostRounds = 30;
// The part of the acceleration error allowed that one manifold's disagreement may take. The
// rounds shrink a disagreement about fivefold each, so the forces kept are off by a fraction of
// the last change; a body pressed by a few manifolds sums their errors.
constexpr double kShareOfAllowed = 0.25;

}  // namespace

const RoundContacts::ContactKey* RoundContacts::ContactOfSolveRow(size_t i, bool& friction) const {
  const dynamics::Row& row = rows_[solveRows_[i]];
  if (row.contact < 0) return nullptr;
  friction = row.friction;
  return row.friction ? &manifolds_[row.contact].key : &points_[row.contact].key;
}

// The rounds start from the normal forces of the solve before, where the same points were there:
// a resting stack then needs one round. A new manifold's first round lets friction hold whatever
// it must, which is the answer wherever it sticks within its bound; the rounds after bound it by
// the normal forces found, and slide it where it reaches that bound. A bound from the solve before
// that holds a manifold is only a start: the round after moves it to the normal force found.
// The answer may depend on the start: where the normal forces grow with the friction, a manifold
// can both stick within its bound and be held at a bound low enough that the normal force it
// leaves keeps it there. Inside an integrator step every evaluation therefore starts from the
// normal forces the step's first one found, so that the step's evaluations are of their states
// alone; a variable step offered a derivative that changes with the evaluations before it
// shrinks to nothing.
// Where even that is not enough (a step's own evaluations cross from one answer to the other, and
// the steps shrink), the rounds start from no force at all, with every sticking manifold's
// friction unbounded: the answer is then one of the state alone, at the cost of the rounds a
// resting pile would otherwise not need.
void FrictionRounds::Solve(RoundContacts& contacts, bool fromNothing, bool holdStart,
                           double allowedAcceleration) {
  SetFlags(kinetic_, contacts.ManifoldCount(), 0);
  const bool cold = Cold(contacts, fromNothing);
  AllowForceChanges(contacts, allowedAcceleration);
  for (size_t k = 0; k < contacts.ManifoldCount(); ++k) {
    const RoundContacts::Manifold m = contacts.ManifoldAt(k);
    *m.friction = 0;
    if (m.frictionRow < 0) continue;
    double normal = 0;
    for (int j = m.first; j < m.first + m.count; ++j)
      normal += *contacts.PointAt(j).force;
    const double bound = normal > 0 ? m.staticFriction * normal : kInfinity;
    const RoundContacts::Row row = contacts.RowAt(m.frictionRow);
    *row.lower = -bound;
    *row.upper = bound;
  }
  bool settled = false;
  StartFromLastBounds(contacts);
  mixing_.Reset();
  settling_.Begin();
  bool afterFixedPoint = false;
  for (int round = 0; round < kMostRounds && !settled; ++round) {
    ++roundsMade_;
    contacts.PrepareRound(true);
    // Each round starts its pivoting where the last one ended: the bounds of a few rows change
    // from round to round, the rest of the answer does not.
    const bool pivoted = contacts.SolveRound(boundStart_);
    // The forces the round started from, which only the mixing of the later rounds reads: a
    // resting pile's evaluations settle in their first round.
    if (round + 1 >= kPlainRounds) {
      in_.resize(static_cast<int>(contacts.PointCount()));
      for (size_t k = 0; k < contacts.PointCount(); ++k)
        in_[static_cast<int>(k)] = *contacts.PointAt(k).force;
    }
    double disagreement = 0;
    const bool agreed = !StoreForces(contacts, disagreement);
    settled = settling_.Round(agreed, disagreement, afterFixedPoint && !pivoted);
    afterFixedPoint = false;
    if (settled) break;
    // A manifold that began to slide makes the rounds a new map.
    if (disagreement == kInfinity) mixing_.Reset();
    // Rounds that hold and free no row only approach the fixed point of the held friction:
    // solved for at once, the next round checks it. The first rounds of a solve from no force
    // at all go to it after a pivot as well (kColdFixedPointRounds).
    const bool fixedPoint = !pivoted || (cold && round < kColdFixedPointRounds);
    if (fixedPoint && disagreement > RoundSettling::kFixedPointFrom &&
        contacts.PredictHeldFriction(boundStart_, kinetic_)) {
      BoundFrictionByPointForces(contacts, kinetic_);
      afterFixedPoint = true;
      mixing_.Reset();
      continue;
    }
    // The first rounds go as they are: most solves settle in them.
    if (round + 1 >= kPlainRounds) MixForces(contacts);
  }
  settling_.End(settled);
  if (!settled) SolveUnsettled(contacts);
  // Where the rows ended is where the next pivoting starts, held or not: a pile's stage
  // evaluations then repeat none of the pivots the one before made.
  RememberBounds(contacts);
  if (holdStart) return;
  // The forces found are where the next solve (and the sweeps of a fast run's next pile solve)
  // start. Forces that did not settle are no start: carried on from one solve to the next, a pile
  // whose friction drives its normal forces up would grow them without end.
  pointForces_.clear();
  for (size_t k = 0; k < contacts.PointCount(); ++k) {
    const RoundContacts::Point p = contacts.PointAt(k);
    if (settled && *p.force > 0) pointForces_.emplace_back(*p.key, *p.force);
  }
  contact::SortKept(pointForces_);
  frictionForces_.clear();
}

// Starts every point from the force carried for it, or from none; whether no point starts with a
// force: the first evaluation of a pile, or one from nothing. The points are looked up in the
// order of their keys: a manifold's two points may have come out the other way round, and the
// cursor would go back for the second and on again past the first.
bool FrictionRounds::Cold(RoundContacts& contacts, bool fromNothing) {
  contact::KeyCursor lastForces(pointForces_, contact::FirstOf{});
  bool cold = true;
  for (size_t k = 0; k < contacts.ManifoldCount(); ++k) {
    const RoundContacts::Manifold m = contacts.ManifoldAt(k);
    const bool reversed =
        m.count == 2 && *contacts.PointAt(m.first + 1).key < *contacts.PointAt(m.first).key;
    for (int j = 0; j < m.count; ++j) {
      const RoundContacts::Point p = contacts.PointAt(m.first + (reversed ? 1 - j : j));
      *p.force = fromNothing ? 0.0 : contact::ValueOr0(lastForces, *p.key);
      cold = cold && *p.force == 0;
    }
  }
  return cold;
}

// A change of a manifold's normal forces by dN moves its friction by up to its coefficient times
// dN at each point, and that force accelerates its bodies by the manifold's mobility: the rounds
// agree once no manifold's forces change by more than what keeps that within its share of the
// error allowed. A manifold that no force can move (between fixed bodies) allows nothing more.
// Only a sliding manifold's or one with friction in the solve is asked (StoreForces): the others,
// often most of a pile's near points, are passed over.
void FrictionRounds::AllowForceChanges(RoundContacts& contacts, double allowedAcceleration) {
  allowedChange_.assign(contacts.ManifoldCount(), 0.0);
  if (!(allowedAcceleration > 0)) return;
  for (size_t k = 0; k < contacts.ManifoldCount(); ++k) {
    const RoundContacts::Manifold m = contacts.ManifoldAt(k);
    const bool sliding = m.touching && m.slide != 0;
    if (!sliding && (m.frictionRow < 0 || !contacts.RowAt(m.frictionRow).candidate)) continue;
    const double mobility = contacts.Mobility(k);
    if (!(mobility > 0)) continue;
    const double friction = std::max(m.staticFriction, m.kineticFriction) * m.count;
    allowedChange_[k] = kShareOfAllowed * allowedAcceleration / (mobility * std::max(1.0, friction));
  }
}

// Rounds that do not settle are a pile whose sliding friction presses it together harder the
// more it presses (a wedge jammed by its own friction): the normal forces grow round by round
// without end. The sliding manifolds then slide without friction for this evaluation, which keeps
// the accelerations bounded; the sticking ones keep the bounds of the last round.
void FrictionRounds::SolveUnsettled(RoundContacts& contacts) {
  ++unsettled_;
  contacts.PrepareRound(false);
  contacts.SolveRound(boundStart_);
  double disagreement = 0;
  StoreForces(contacts, disagreement);
  for (size_t k = 0; k < contacts.ManifoldCount(); ++k) {
    const RoundContacts::Manifold m = contacts.ManifoldAt(k);
    if (m.touching && m.slide != 0) *m.friction = 0;
  }
}

// Store: the normal forces and friction of the solve just made. Answers whether another round
// is needed: a sticking manifold reached its static bound and now slides with kinetic friction,
// or a force that depends on the normal forces was made from ones that have since changed (the
// friction of a manifold held at its bound, or kinetic friction). A sticking manifold whose
// friction lies within its bound is indifferent to its normal force: a stack whose normal forces
// are fixed only by the rows' small compliance settles in one round, where waiting for all of
// them to agree to the last digits would take many. `disagreement` receives how far the forces
// that ask for another round are from agreeing, relative to their normal force (infinite where
// a manifold went over to kinetic friction).
bool FrictionRounds::StoreForces(RoundContacts& contacts, double& disagreement) {
  double largest = 0;
  bool switched = false;
  std::vector<double>& normal = normal_;
  std::vector<double>& change = change_;
  normal.assign(contacts.ManifoldCount(), 0.0);
  change.assign(contacts.ManifoldCount(), 0.0);
  for (size_t k = 0; k < contacts.PointCount(); ++k) {
    const RoundContacts::Point p = contacts.PointAt(k);
    const double f =
        p.row >= 0 && contacts.RowAt(p.row).candidate ? contacts.RowAt(p.row).lambda : 0.0;
    change[p.manifold] = std::max(change[p.manifold], std::abs(f - *p.force));
    largest = std::max(largest, std::abs(f));
    *p.force = f;
    normal[p.manifold] += f;
  }
  const double tolerance = 1e-12 * std::max(1.0, largest);
  bool stale = false;
  disagreement = 0;
  auto disagree = [&](double by, size_t k) {
    disagreement = std::max(disagreement, by / std::max(std::abs(normal[k]), tolerance));
  };
  for (size_t k = 0; k < contacts.ManifoldCount(); ++k) {
    const RoundContacts::Manifold m = contacts.ManifoldAt(k);
    if (m.touching && m.slide != 0 && change[k] > std::max(tolerance, allowedChange_[k])) {
      stale = true;
      disagree(change[k], k);
    }
    if (m.frictionRow < 0) continue;
    const RoundContacts::Row row = contacts.RowAt(m.frictionRow);
    if (!row.candidate) continue;
    *m.friction = row.lambda;
    const bool held = (*row.lower > -kInfinity && row.lambda <= *row.lower) ||
                      (*row.upper < kInfinity && row.lambda >= *row.upper);
    // A manifold whose friction comes to its static bound within what the rounds settle to
    // slides. Held at a bound made from normal forces that rise towards their own a little each
    // round, it would otherwise settle a hair short of it, and slip held by static friction.
    const double bound = m.staticFriction * normal[k];
    if (!kinetic_[k] && bound > 0 && std::abs(row.lambda) >= bound * (1 - kFrictionSettled)) {
      kinetic_[k] = 1;
      // Kinetic friction as large as static leaves the bound where it was.
      switched = switched || m.kineticFriction != m.staticFriction;
    }
    const double limit = (kinetic_[k] ? m.kineticFriction : m.staticFriction) * normal[k];
    *row.lower = -limit;
    *row.upper = limit;
    // A friction within its limit and not held at a bound asks for no other round: the slack
    // below, positive, only widens what the friction may miss its limit by.
    if (!held && !(std::abs(row.lambda) > limit)) continue;
    // The solve leaves a row at its bound to its rounding, which for a manifold that presses
    // with nothing is more than no force at all.
    const double slack =
        std::max(tolerance + kFrictionSettled * std::abs(normal[k]), allowedChange_[k]);
    if (held && change[k] > slack) {
      stale = true;
      disagree(change[k], k);
    }
    if (std::abs(row.lambda) > limit + slack) {
      stale = true;
      disagree(std::abs(row.lambda) - limit, k);
    }
  }
  if (switched) disagreement = kInfinity;
  return switched || stale;
}

// The normal forces the next round starts from: the mixing of the rounds so far, in place of the
// forces the last round found, and the friction bounds made from them. A point never pulls.
void FrictionRounds::MixForces(RoundContacts& contacts) {
  const int n = static_cast<int>(contacts.PointCount());
  out_.resize(n);
  for (int k = 0; k < n; ++k)
    out_[k] = *contacts.PointAt(k).force;
  mixing_.Add(in_, out_, next_);
  for (int k = 0; k < n; ++k)
    *contacts.PointAt(k).force = std::max(next_[k], 0.0);
  BoundFrictionByPointForces(contacts, kinetic_);
}

void FrictionRounds::BoundFrictionByPointForces(RoundContacts& contacts,
                                                const std::vector<char>& kinetic) {
  for (size_t k = 0; k < contacts.ManifoldCount(); ++k) {
    const RoundContacts::Manifold m = contacts.ManifoldAt(k);
    if (m.frictionRow < 0) continue;
    const RoundContacts::Row row = contacts.RowAt(m.frictionRow);
    if (!row.candidate) continue;
    double normal = 0;
    for (int j = m.first; j < m.first + m.count; ++j)
      normal += *contacts.PointAt(j).force;
    const double limit = (kinetic[k] ? m.kineticFriction : m.staticFriction) * normal;
    *row.lower = -limit;
    *row.upper = limit;
  }
}

// Where the pivoting of the accelerations starts: each contact row clamped where it ended in the
// last evaluation (see CarriedBounds), the rows of the records free.
void FrictionRounds::StartFromLastBounds(RoundContacts& contacts) {
  carriedBounds_.Start(
      contacts.SolveRowCount(),
      [&](size_t i, bool& friction) { return contacts.ContactOfSolveRow(i, friction); },
      boundStart_);
}

void FrictionRounds::RememberBounds(RoundContacts& contacts) {
  carriedBounds_.Remember(
      contacts.SolveRowCount(),
      [&](size_t i, bool& friction) { return contacts.ContactOfSolveRow(i, friction); },
      boundStart_);
}

}  // namespace yb::dynamics
