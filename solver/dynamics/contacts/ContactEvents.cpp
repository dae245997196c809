#include "solver/dynamics/contacts/ContactEvents.h"

#include <algorithm>
#include <cmath>

#include "solver/contact/KeyCursor.h"

namespace yb::dynamics {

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

}  // namespace yb::dynamics
