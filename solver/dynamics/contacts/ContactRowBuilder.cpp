#include "solver/dynamics/contacts/ContactRowBuilder.h"

#include <algorithm>
#include <cmath>

#include "solver/contact/KeyCursor.h"
#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/contacts/ContactFlags.h"

namespace yb::dynamics {

using Eigen::Vector2d;

namespace {

using Entries = LargeVector<std::pair<int, double>>;

// The compliance of contact rows, relative to their own diagonal: enough that rows repeating
// each other in a stack stay solvable, far below anything a frame shows.
constexpr double kContactCompliance = 1e-10;
// What a contact's projection can reach, relative to the smaller of the two bodies.
constexpr double kReachable = 1e-10;

// Appends the entries of a force along `direction` at a world point of a body, and adds each
// entry's square over the body's mass to `diagonal`. Inline: each contact row's build makes
// two, and a pile builds a row for every point at every step. The diagonal is summed as the
// entries are made, in their order: read back from the list, they cost a pass of their own. The
// arrays are read through their data, taken once per row by the caller.
[[gnu::always_inline]] inline void ContactJacobian(Entries& entries, const BodyKin* bodies,
                                                   const double* q, const double* invMasses,
                                                   int body, const Vector2d& point,
                                                   const Vector2d& direction, double& diagonal) {
  const int dof = bodies[body].dof;
  if (dof < 0) return;
  const Vector2d arm = point - Vector2d(q[3 * body], q[3 * body + 1]);
  const double* invMass = invMasses + dof;
  const double x = direction.x(), y = direction.y(), turn = detail::Cross(arm, direction);
  if (x != 0) {
    entries.emplace_back(dof, x);
    diagonal += x * x * invMass[0];
  }
  if (y != 0) {
    entries.emplace_back(dof + 1, y);
    diagonal += y * y * invMass[1];
  }
  if (turn != 0) {
    entries.emplace_back(dof + 2, turn);
    diagonal += turn * turn * invMass[2];
  }
}

// The velocity-product term of a contact row along `direction` at a world point: what the
// turning of both bodies alone brings to J a.
double ContactProducts(const std::vector<double>& q, const std::vector<double>& v,
                       const ContactManifold& m, const Vector2d& point, const Vector2d& direction) {
  auto term = [&](int body, const Vector2d& along) {
    const Vector2d arm = point - Vector2d(q[3 * body], q[3 * body + 1]);
    const double omega = v[3 * body + 2];
    return along.dot(-omega * omega * arm);
  };
  double c = 0;
  c += term(m.b, direction);
  c += term(m.a, -direction);
  return c;
}

// The part of a contact gap's second derivative that comes from the contact point moving along
// both outlines, beyond what the velocity products of a point fixed on each body give. Each
// outline is taken as its circle of curvature at the point (radius rA, rB; the normal runs from
// a to b): the gap is then the distance of the two centres of curvature, fixed on their bodies,
// less the radii. With s the slip of b against a along the tangent and wA, wB the angular
// velocities, it comes to (s^2 + 2 s (wA rA + wB rB) - rA rB (wA - wB)^2) / (rA + rB), which
// for a straight edge of a (rA infinite) is 2 s wA - rB (wA - wB)^2: a disc rolling on a floor
// keeps its full weight on it, and a corner sliding on a turning face feels its Coriolis part.
double RollingTerm(const std::vector<double>& q, const std::vector<double>& v,
                   const ContactManifold& m, const ContactPoint& p) {
  auto velocity = [&](int body) -> Vector2d {
    const Vector2d arm = p.point - Vector2d(q[3 * body], q[3 * body + 1]);
    return Vector2d(v[3 * body], v[3 * body + 1]) + v[3 * body + 2] * detail::Perp(arm);
  };
  const double s = m.Tangent().dot(velocity(m.b) - velocity(m.a));
  const double wA = v[3 * m.a + 2], wB = v[3 * m.b + 2];
  const double rA = p.radiusA, rB = p.radiusB;
  const bool flatA = !std::isfinite(rA), flatB = !std::isfinite(rB);
  if (flatA && flatB) return 0;  // two straight edges meet only at corners
  if (flatA) return 2 * s * wA - rB * (wA - wB) * (wA - wB);
  if (flatB) return 2 * s * wB - rA * (wA - wB) * (wA - wB);
  if (rA + rB <= 0) return 0;  // two corners: the normal turns with no curvature to follow
  return (s * s + 2 * s * (wA * rA + wB * rB) - rA * rB * (wA - wB) * (wA - wB)) / (rA + rB);
}

// The arrays a build or an append reads and writes, their data taken once: read through the
// references of ContactRowArrays, each would be loaded anew after every write of a row (a
// row's flags are bytes, which may alias anything). Made where it is used, and used by the
// inline functions below alone, it lives in registers.
struct Appending {
  explicit Appending(const ContactRowArrays& arrays)
      : rows(arrays.rows),
        entries(arrays.entries),
        points(arrays.points.data()),
        manifolds(arrays.manifolds.data()),
        bodies(arrays.bodies.data()),
        q(arrays.q.data()),
        invMass(arrays.invMass.data()),
        colliders(arrays.colliders),
        built(arrays.builtRows) {}
  LargeVector<Row>& rows;
  Entries& entries;
  ContactPoint* points;
  ContactManifold* manifolds;
  const BodyKin* bodies;
  const double* q;
  const double* invMass;
  const Colliders& colliders;
  int built;  // rows made so far, handed back with Done
  void Done(const ContactRowArrays& arrays) const { arrays.builtRows = built; }
};

// A contact row along `direction` at a point of the manifold's bodies, appended to the rows.
[[gnu::always_inline]] inline Row& AppendRow(Appending& to, int contactIndex, bool friction,
                                             const Vector2d& direction, const ContactManifold& m,
                                             const Vector2d& point) {
  static const Row blank = [] {
    Row row;
    row.constraint = kNone;
    row.slot = -1;
    return row;
  }();
  Entries& entries = to.entries;
  Row& row = to.rows.emplace_back(blank);
  ++to.built;
  row.contact = contactIndex;
  row.friction = friction;
  row.begin = static_cast<int>(entries.size());
  double diagonal = 0;
  ContactJacobian(entries, to.bodies, to.q, to.invMass, m.b, point, direction, diagonal);
  ContactJacobian(entries, to.bodies, to.q, to.invMass, m.a, point, -direction, diagonal);
  row.count = static_cast<int>(entries.size()) - row.begin;
  row.compliance = kContactCompliance * diagonal;
  return row;
}

[[gnu::always_inline]] inline Row& AppendNormalRow(Appending& to, int point, bool touching) {
  ContactPoint& p = to.points[point];
  ContactManifold& m = to.manifolds[p.manifold];
  Row& row = AppendRow(to, point, false, m.normal, m, p.point);
  row.level = RowLevel::Position;
  row.oneSided = true;
  row.lower = 0;
  row.g = p.separation;
  row.reachable =
      kReachable * std::min(to.colliders.Outline(m.a).reach, to.colliders.Outline(m.b).reach);
  row.candidate = touching;
  m.touching = m.touching || row.candidate;
  p.row = to.built - 1;
  return row;
}

}  // namespace

Row& ContactRowBuilder::AddNormalRow(const ContactRowArrays& arrays, int point, bool touching) {
  Appending to(arrays);
  Row& row = AppendNormalRow(to, point, touching);
  to.Done(arrays);
  return row;
}

// A point well apart, and neither touching, struck nor held by the projection, takes part in
// no solve, no impact and no projection: it has no row (its gap is watched by the event values
// from the point itself). A crowd's near neighbours then cost no rows.
void ContactRowBuilder::FindRowedPoints(LargeVector<ContactPoint>& points,
                                        const std::vector<char>& flags, double apart,
                                        const std::vector<ContactKey>& closedKeys,
                                        const std::vector<ContactKey>& heldKeys) {
  contact::KeyCursor closed(closedKeys), held(heldKeys);
  char* const rowed = manifoldRowed_.data();
  const char* const touchingFlags = flags.data();
  detail::ReserveAtLeast(rowedPoints_, points.size());
  for (size_t k = 0; k < points.size(); ++k) {
    ContactPoint& p = points[k];
    const bool touching = (touchingFlags[k] & ContactFlags::kTouching) != 0;
    p.row = -1;
    if (p.separation > apart && !touching && !closed.Contains(p.key) && !held.Contains(p.key))
      continue;
    rowed[p.manifold] = 1;
    rowedPoints_.push_back(static_cast<int>(k));
  }
}

// The rows of the points Build gave a row and of their manifolds' friction, made anew. Apart
// from Build, whose every call reads the points where most only bring the last rows back.
void ContactRowBuilder::Append(const ContactRowArrays& arrays, const std::vector<char>& flags,
                               int firstRow, int64_t search) {
  if (firstRow == 0) arrays.entries.clear();
  // Room for every row and entry at once, and each row appended as a copy of a blank contact
  // row: the rows of a large pile are many.
  Appending to(arrays);
  const size_t manifoldCount = arrays.manifolds.size();
  const char* const touching = flags.data();
  const char* const rowed = manifoldRowed_.data();
  to.rows.resize(to.built);
  // Room for a row of every point of the search, rowed or not, and of every manifold's
  // friction: a point apart takes a row as soon as it closes, and a pile's first evaluation rows
  // two thirds of its points where the next rows them all. Room for the rowed ones alone was
  // outgrown at once, and the lists moved to twice the size, a pile's first memory left unused
  // and a third of the new never used. Beyond that, made by doubling: a settling crowd finds a few
  // more points at nearly every step, and room made to the count asked for moved every row and
  // entry at each of them.
  const size_t rowsAtMost = arrays.points.size() + manifoldCount;
  detail::ReserveAtLeast(to.rows, to.rows.size() + rowsAtMost);
  detail::ReserveAtLeast(to.entries, to.entries.size() + 6 * rowsAtMost);
  for (int k : rowedPoints_)
    AppendNormalRow(to, k, (touching[k] & ContactFlags::kTouching) != 0);
  for (size_t k = 0; k < manifoldCount; ++k) {
    ContactManifold& m = to.manifolds[k];
    if (!rowed[k] || !(m.staticFriction > 0 || m.kineticFriction > 0)) continue;
    Row& row = AppendRow(to, static_cast<int>(k), true, m.Tangent(), m, m.centre);
    row.level = RowLevel::Velocity;
    row.candidate = m.touching && m.slide == 0;
    m.frictionRow = to.built - 1;
  }
  to.rows.resize(to.built);
  to.Done(arrays);
  made_.search = firstRow == 0 ? search : -1;
  made_.points.swap(rowedPoints_);
  made_.rows = to.rows.size();
  made_.entries = to.entries.size();
}

// The rows of the last build, first in the rows, stand for the same search and points: their
// Jacobians, gaps and compliances are still those of these positions. What solves and
// projections wrote into them is set back as it was made, the rows added since are dropped, and
// the velocity terms and which rows take part are made anew. False when they do not stand.
bool ContactRowBuilder::Restore(const ContactRowArrays& arrays, const std::vector<char>& flags,
                                int firstRow, int64_t search) {
  LargeVector<Row>& rows = arrays.rows;
  if (firstRow != 0 || made_.search != search || rows.size() < made_.rows ||
      arrays.entries.size() < made_.entries || made_.points != rowedPoints_)
    return false;
  static const Row defaults;
  rows.resize(made_.rows);
  arrays.entries.resize(made_.entries);
  const int built = static_cast<int>(made_.rows);
  arrays.builtRows = built;
  Row* const rowData = rows.data();
  ContactPoint* const points = arrays.points.data();
  ContactManifold* const manifolds = arrays.manifolds.data();
  const char* const touching = flags.data();
  for (int r = 0; r < built; ++r) {
    Row& row = rowData[r];
    row.upper = defaults.upper;
    row.velocityTarget = 0;
    row.lambda = 0;
    row.redundant = false;
    row.saturated = false;
    row.speculative = false;
    if (row.friction) {
      ContactManifold& m = manifolds[row.contact];
      row.lower = defaults.lower;
      row.g = defaults.g;
      row.candidate = m.touching && m.slide == 0;
      m.frictionRow = r;
      continue;
    }
    ContactPoint& p = points[row.contact];
    ContactManifold& m = manifolds[p.manifold];
    row.lower = 0;
    row.g = p.separation;
    row.candidate = (touching[row.contact] & ContactFlags::kTouching) != 0;
    m.touching = m.touching || row.candidate;
    p.row = r;
  }
  return true;
}

// What the velocities alone bring to the accelerations of the contact rows to solve (gamma): the
// rows are built for the projections and the event values too, several times a step, but only
// the solve of the accelerations reads it.
void ContactRowBuilder::AccelerationTerms(const ContactRowArrays& arrays,
                                          const std::vector<double>& v,
                                          const std::vector<int>& selected) {
  const std::vector<double>& q = arrays.q;
  for (int r : selected) {
    Row& row = arrays.rows[r];
    if (row.contact < 0) continue;
    if (row.friction) {
      const ContactManifold& m = arrays.manifolds[row.contact];
      row.gamma = -ContactProducts(q, v, m, m.centre, m.Tangent());
      continue;
    }
    const ContactPoint& p = arrays.points[row.contact];
    const ContactManifold& m = arrays.manifolds[p.manifold];
    row.gamma = -ContactProducts(q, v, m, p.point, m.normal);
    row.gamma -= RollingTerm(q, v, m, p);
  }
}

}  // namespace yb::dynamics
