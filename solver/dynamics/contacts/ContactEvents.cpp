#include "solver/dynamics/contacts/ContactEvents.h"

#include <algorithm>
#include <cmath>

#include "solver/contact/KeyCursor.h"

namespace yb::dynamics {

using detail::kContactSpeed;
using detail::Perp;
using Eigen::Vector2d;

// Two event values: the nearest approach of points not in contact (a collision when it closes),
// and the slowest slip of sliding manifolds along their direction (they stop when it closes;
// those a fast step stopped already are left out).
void ContactEvents::Values(const EventBodies& bodies, const EventContacts& contacts,
                           const std::vector<char>& flags, double gap,
                           std::vector<double>& values) {
  leftOutSlowReturn_ = false;
  // A collision is located where the outlines meet. Points that were within the contact gap
  // and leaving when the step began are left out: they must not hide the approach of others.
  // A point a fast step held to its gap may end it closed: it is a collision to locate only
  // where it went deeper than a located one may.
  // An impact of two bodies alone is located where they meet, held or not.
  contact::KeyCursor held(contacts.approaches.Held(), contact::FirstOf{});
  contact::KeyCursor exact(contacts.approaches.ExactImpacts());
  for (size_t k = 0; k < contacts.points.size(); ++k) {
    const ContactPoint& p = contacts.points[k];
    const bool leaving = (flags[k] & ContactFlags::kLeaving) != 0;
    if (flags[k] != 0 && !leaving) continue;
    // A point that was leaving its contact and is closing again has left and come back within
    // the step (a ball's last small bounces): that return is a collision like any other, which
    // would otherwise end the step deep in the floor and bounce from there. Only a return fast
    // enough to bounce counts, and in an accurate run only such a new contact: in a step no
    // longer than a frame a slower one closes by less than the overlap allowed, and the impact at
    // the step's end stops it where the step left it, as a located one would. (Located, a pile
    // that a blow sets rocking closes hundreds of its contacts a frame at some millimetres a
    // second each, every one a search of its own.)
    // In an accurate run a point still opening out of the overlap it was left with is no
    // return: every search for a real collision would end at its first trial on it, each a
    // step shorter than the one before, until the run stalls. A fast run's searches land in a
    // band of overlap and end where they did.
    if ((leaving || !contacts.fastRun) && !ClosingAgain(bodies, contacts, p)) {
      if (p.separation < 0 && (contacts.fastRun || Returning(bodies, contacts, p)))
        leftOutSlowReturn_ = true;
      continue;
    }
    const bool deeper = held.Contains(p.key) && !exact.Contains(p.key);
    gap = std::min(gap, deeper ? p.separation + contacts.locatedOverlap : p.separation);
  }
  double slip = 1.0;
  slipEventStops_ = 0;
  for (const ContactManifold& m : contacts.manifolds) {
    if (!m.touching || m.slide == 0 || contacts.approaches.SlipStopped(m.key, m.a, m.b)) continue;
    const double value = m.slide * ManifoldSlip(bodies, m);
    if (value >= slip) continue;
    slip = value;
    slipEventStops_ = m.count == 1 ? -m.slide * SlipAcceleration(bodies, m) : 0;
  }
  values.push_back(gap);
  values.push_back(slip);
}

// Only a return fast enough to bounce counts: a slower one the impact at the step's end stops
// where the step left it, as a located one would.
bool ContactEvents::ClosingAgain(const EventBodies& bodies, const EventContacts& contacts,
                                 const ContactPoint& p) {
  const ContactManifold& m = contacts.manifolds[p.manifold];
  const double rate =
      m.normal.dot(VelocityAt(bodies, m.b, p.point) - VelocityAt(bodies, m.a, p.point));
  return rate < -std::max(kContactSpeed, contacts.restSpeed);
}

bool ContactEvents::Returning(const EventBodies& bodies, const EventContacts& contacts,
                              const ContactPoint& p) {
  const ContactManifold& m = contacts.manifolds[p.manifold];
  return m.normal.dot(VelocityAt(bodies, m.b, p.point) - VelocityAt(bodies, m.a, p.point)) < 0;
}

double ContactEvents::SlipEventStopSpeed(double distance) const {
  return std::min(ContactFlags::kSlideSpeed,
                  std::sqrt(2 * std::max(slipEventStops_, 0.0) * distance));
}

bool ContactEvents::StopSlidesWithin(const EventBodies& bodies,
                                     const LargeVector<ContactPoint>& points,
                                     const LargeVector<ContactManifold>& manifolds, double distance,
                                     ContactFlags& flags) {
  return flags.StopSlides(manifolds, [&](const ContactManifold& m) {
    return SlideStopsWithin(bodies, points, m, distance);
  });
}

// Whether a sliding manifold of one point that presses comes to rest within `distance`, slowed
// as the last evaluation slows it (by its kinetic friction, and whatever else acts along it), or
// has just turned back by as little. Such a slide is as good as stopped: its stop, searched out
// inside the next step, would be placed closer than the error of any step, and the contacts of
// a settling heap of balls stop and slip again thousands of times a second, most of them some
// micrometres a second apart. Left alone are a slide that presses with nothing (no friction
// slows it, and stopped it would be held by a friction impulse that nothing presses), and one
// on a face: the impulse that stops a box's slip at its base tips it onto a corner, where
// friction over the time it takes to stop would not.
bool ContactEvents::SlideStopsWithin(const EventBodies& bodies,
                                     const LargeVector<ContactPoint>& points,
                                     const ContactManifold& m, double distance) {
  if (!m.touching || m.slide == 0 || m.count != 1 || m.frictionRow < 0) return false;
  const double slowing = -m.slide * SlipAcceleration(bodies, m);
  const double slip = ManifoldSlip(bodies, m);
  return slowing > 0 && slip * slip <= 2 * slowing * distance && points[m.first].force > 0;
}

double ContactEvents::SlipAcceleration(const EventBodies& bodies, const ContactManifold& m) {
  const Eigen::VectorXd& acceleration = bodies.acceleration;
  if (acceleration.size() != bodies.dofCount) return 0;
  const std::vector<double>& q = bodies.q;
  const std::vector<double>& v = bodies.v;
  auto at = [&](int body) -> Vector2d {
    const int dof = bodies.FirstDof(body);
    if (dof < 0) return Vector2d::Zero();
    const Vector2d arm = m.centre - Vector2d(q[3 * body], q[3 * body + 1]);
    const double spin = v[3 * body + 2];
    return Vector2d(acceleration[dof], acceleration[dof + 1]) + acceleration[dof + 2] * Perp(arm) -
           spin * spin * arm;
  };
  return m.Tangent().dot(at(m.b) - at(m.a));
}

}  // namespace yb::dynamics
