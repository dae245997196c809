/*
 * Flattens the touching manifolds into one list of touches, then answers lookups for a body by
 * walking that list from the front. Report must run before the contact lookups, which read what it
 * stored; the collision lookups keep no state and walk the list they are handed.
 */
#include "solver/dynamics/contacts/ContactReports.h"

#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

using Eigen::Vector2d;

void ContactReports::Report(const LargeVector<ContactManifold>& manifolds,
                            const LargeVector<ContactPoint>& points,
                            const std::vector<Touch>& sleeping) {
  touches_.clear();
  detail::ReserveAtLeast(touches_, manifolds.size() + sleeping.size());
  for (const ContactManifold& m : manifolds) {
    if (!m.touching) continue;
    Touch t{m.a, m.b, Vector2d::Zero(), Vector2d::Zero(), m.friction * m.Tangent()};
    double total = 0;
    for (int k = m.first; k < m.first + m.count; ++k) {
      const ContactPoint& p = points[k];
      total += p.force;
      t.location += p.point;
    }
    // Needs at least one point in a touching manifold, as the count divides here.
    t.location /= m.count;
    t.force = total * m.normal;
    touches_.push_back(t);
  }
  touches_.insert(touches_.end(), sleeping.begin(), sleeping.end());
}

int ContactReports::ContactPairCount(int body) const {
  int count = 0;
  for (const Touch& t : touches_)
    count += t.a == body || t.b == body ? 1 : 0;
  return count;
}

bool ContactReports::ContactPair(int body, int pair, ContactReport& out) const {
  for (const Touch& t : touches_) {
    if (t.a != body && t.b != body) continue;
    // Counts down over this body's touches: for pair 2 the first match leaves 1 and is skipped,
    // the second leaves 0 and is reported.
    if (--pair > 0) continue;
    // Touches hold the force on b, along the normal from a to b: a stored (0, 5) reads (0, -5) for
    // a.
    const double sign = t.b == body ? 1.0 : -1.0;
    out = ContactReport{t.b == body ? t.a : t.b, t.location, sign * t.force, sign * t.friction,
                        Vector2d::Zero()};
    return true;
  }
  return false;
}

int ContactReports::CollisionPairCount(const std::vector<Impacts::Impact>& recorded, int body) {
  int count = 0;
  for (const Impacts::Impact& i : recorded)
    count += i.a == body || i.b == body ? 1 : 0;
  return count;
}

// Returns false, leaving out as it was, when the body has fewer impacts than pair.
bool ContactReports::CollisionPair(const std::vector<Impacts::Impact>& recorded, int body, int pair,
                                   ContactReport& out) {
  for (const Impacts::Impact& i : recorded) {
    if (i.a != body && i.b != body) continue;
    if (--pair > 0) continue;
    const double sign = i.b == body ? 1.0 : -1.0;
    out = ContactReport{i.b == body ? i.a : i.b, i.location, Vector2d::Zero(), Vector2d::Zero(),
                        sign * i.impulse};
    return true;
  }
  return false;
}

}  // namespace yb::dynamics
