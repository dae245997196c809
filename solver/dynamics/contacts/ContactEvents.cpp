#include "solver/dynamics/contacts/ContactEvents.h"

#include <algorithm>
#include <cmath>

#include "solver/contact/KeyCursor.h"

namespace yb::dynamics {

using detail::kContactSpeed;
using detail::Perp;
using Eigen::Vector2d;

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
