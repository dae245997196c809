#pragma once
// The contacts' two event values, and the slips of sliding manifolds: the nearest approach of
// points not in contact (a collision where it closes) and the slowest slip of sliding manifolds
// along their direction (a stop where it closes), with what the last values left out and how
// fast the slide that set the slip value slows; and which slides are as good as stopped.

#include <cstddef>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/contacts/ContactFlags.h"
#include "solver/dynamics/contacts/ContactSet.h"
#include "solver/dynamics/contacts/HeldApproaches.h"

namespace yb::dynamics {

// The bodies as the events read them: positions and velocities per body (x, y, rotation of the
// centre of mass), and the accelerations of the last evaluation per free coordinate (of another
// size where there is none). Velocities are read per point, in place; where a body's free
// coordinates begin is asked only of the few sliding manifolds.
class EventBodies {
 public:
  EventBodies(const std::vector<double>& q, const std::vector<double>& v,
              const Eigen::VectorXd& acceleration, int dofCount)
      : q(q), v(v), acceleration(acceleration), dofCount(dofCount) {}
  EventBodies(const EventBodies&) = delete;
  EventBodies& operator=(const EventBodies&) = delete;

  // The first of a free body's coordinates, or -1 for a fixed one.
  virtual int FirstDof(int body) const = 0;

  const std::vector<double>& q;
  const std::vector<double>& v;
  const Eigen::VectorXd& acceleration;
  const int dofCount;

 protected:
  ~EventBodies() = default;
};

// The contacts as the event values read them. `fastRun`: they are a fast run's, which holds
// its approaches (`approaches`); `restSpeed`: below this approach speed an impact does not
// bounce; `locatedOverlap`: how deep a fast run's located collision may overlap.
struct EventContacts {
  const LargeVector<ContactPoint>& points;
  const LargeVector<ContactManifold>& manifolds;
  const HeldApproaches& approaches;
  bool fastRun;
  double restSpeed;
  double locatedOverlap;
};

class ContactEvents {
 public:
  // Appends the two values, the collision first, to `values`: the approach starts from `gap`
  // (how far apart the pairs without points are at least); `flags`, per point, its
  // ContactFlags flags.
  void Values(const EventBodies& bodies, const EventContacts& contacts,
              const std::vector<char>& flags, double gap, std::vector<double>& values);
  // Whether the collision value of the last Values left out a point returning into its
  // contact too slowly to bounce.
  bool LeftOutSlowReturn() const { return leftOutSlowReturn_; }
  // The slip within which the slide that last set the slip value comes to rest within
  // `distance`, slowed as the last evaluation slows it, and no more than the flags take for a
  // stop: zero for a slide on a face.
  double SlipEventStopSpeed(double distance) const;

  // Has the flags stop the sliding manifolds that SlideStopsWithin `distance`; false where none.
  static bool StopSlidesWithin(const EventBodies& bodies, const LargeVector<ContactPoint>& points,
                               const LargeVector<ContactManifold>& manifolds, double distance,
                               ContactFlags& flags);
  static bool SlideStopsWithin(const EventBodies& bodies, const LargeVector<ContactPoint>& points,
                               const ContactManifold& m, double distance);
  // The velocity of the world point as a point fixed on the body.
  static Eigen::Vector2d VelocityAt(const EventBodies& bodies, int body,
                                    const Eigen::Vector2d& point) {
    const std::vector<double>& q = bodies.q;
    const std::vector<double>& v = bodies.v;
    const Eigen::Vector2d arm = point - Eigen::Vector2d(q[3 * body], q[3 * body + 1]);
    return Eigen::Vector2d(v[3 * body], v[3 * body + 1]) + v[3 * body + 2] * detail::Perp(arm);
  }
  // The tangential speed of b against a at the manifold's centre.
  static double ManifoldSlip(const EventBodies& bodies, const ContactManifold& m) {
    return m.Tangent().dot(VelocityAt(bodies, m.b, m.centre) - VelocityAt(bodies, m.a, m.centre));
  }
  // How fast the slip of a manifold grows, from the accelerations of the last evaluation.
  static double SlipAcceleration(const EventBodies& bodies, const ContactManifold& m);

 private:
  // Whether the point's bodies approach each other there as they stand, fast enough to bounce.
  static bool ClosingAgain(const EventBodies& bodies, const EventContacts& contacts,
                           const ContactPoint& p);
  // Whether the point's bodies approach each other there at all.
  static bool Returning(const EventBodies& bodies, const EventContacts& contacts,
                        const ContactPoint& p);

  double slipEventStops_ = 0;  // how fast the slide that set the slip value slows
  bool leftOutSlowReturn_ = false;
};

}  // namespace yb::dynamics
