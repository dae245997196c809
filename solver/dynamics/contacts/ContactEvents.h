#pragma once
// The contacts' two event values, and the slips of sliding manifolds: the nearest approach of
// points not in contact (a collision where it closes) and the slowest slip of sliding manifolds
// along their direction (a stop where it closes), with what the last values left out and how
// fast the slide that set the slip value slows; and which slides are as good as stopped.

#include <algorithm>
#include <cstddef>
#include <vector>

#include <Eigen/Core>

#include "solver/contact/KeyCursor.h"
#include "solver/dynamics/BodyKin.h"
#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/contacts/ContactFlags.h"
#include "solver/dynamics/contacts/ContactKey.h"
#include "solver/dynamics/contacts/ContactSet.h"
#include "solver/dynamics/contacts/HeldApproaches.h"

namespace yb::dynamics {

// The bodies as the events read them: positions and velocities per body (x, y, rotation of the
// centre of mass), each body's kinematics (where its free coordinates begin), and the
// accelerations of the last evaluation per free coordinate (of another size than `dofCount`
// where there is none). All are read in place.
struct EventBodies {
  const std::vector<double>& q;
  const std::vector<double>& v;
  const std::vector<BodyKin>& kinematics;
  const Eigen::VectorXd& acceleration;
  int dofCount;

  // The first of a free body's coordinates, or -1 for a fixed one.
  int FirstDof(int body) const { return kinematics[body].dof; }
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

  // The sliding manifolds whose slip the last Values found stopped or turned (at most zero).
  const std::vector<ContactKey>& StoppedSlips() const { return stoppedSlips_; }
  // While a stop is searched out inside a step, the slip value reads only the manifolds given
  // (sorted), those that had stopped by the step's end: a slide that goes on slipping beyond the
  // step holds the least slip until the stopping one overtakes it, and the value then has a
  // kink that no curve through the trials follows. The crossing of the least slip is the same.
  // Where none of them is found, every slide counts as before. Empty: every slide counts.
  void FollowSlips(const std::vector<ContactKey>& keys) { followed_ = keys; }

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
  std::vector<ContactKey> stoppedSlips_;  // see StoppedSlips
  std::vector<ContactKey> followed_;      // see FollowSlips
};

// Only a return fast enough to bounce counts: a slower one the impact at the step's end stops
// where the step left it, as a located one would. (This and the two below are inline with the
// event values: the views those are made of, read by them alone, then live in registers.)
inline bool ContactEvents::ClosingAgain(const EventBodies& bodies, const EventContacts& contacts,
                                        const ContactPoint& p) {
  const ContactManifold& m = contacts.manifolds[p.manifold];
  const double rate =
      m.normal.dot(VelocityAt(bodies, m.b, p.point) - VelocityAt(bodies, m.a, p.point));
  return rate < -std::max(detail::kContactSpeed, contacts.restSpeed);
}

inline bool ContactEvents::Returning(const EventBodies& bodies, const EventContacts& contacts,
                                     const ContactPoint& p) {
  const ContactManifold& m = contacts.manifolds[p.manifold];
  return m.normal.dot(VelocityAt(bodies, m.b, p.point) - VelocityAt(bodies, m.a, p.point)) < 0;
}

inline double ContactEvents::SlipAcceleration(const EventBodies& bodies, const ContactManifold& m) {
  const Eigen::VectorXd& acceleration = bodies.acceleration;
  if (acceleration.size() != bodies.dofCount) return 0;
  const std::vector<double>& q = bodies.q;
  const std::vector<double>& v = bodies.v;
  auto at = [&](int body) -> Eigen::Vector2d {
    const int dof = bodies.FirstDof(body);
    if (dof < 0) return Eigen::Vector2d::Zero();
    const Eigen::Vector2d arm = m.centre - Eigen::Vector2d(q[3 * body], q[3 * body + 1]);
    const double spin = v[3 * body + 2];
    return Eigen::Vector2d(acceleration[dof], acceleration[dof + 1]) +
           acceleration[dof + 2] * detail::Perp(arm) - spin * spin * arm;
  };
  return m.Tangent().dot(at(m.b) - at(m.a));
}

// Two event values: the nearest approach of points not in contact (a collision when it closes),
// and the slowest slip of sliding manifolds along their direction (they stop when it closes;
// those a fast step stopped already are left out). Inline: the integrator asks for them at every
// trial of a step, and a small scene's points are few, where making the views and calling out
// would cost as much as the values.
[[gnu::always_inline]] inline void ContactEvents::Values(const EventBodies& bodies,
                                                         const EventContacts& contacts,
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
  double slip = 1.0, followedSlip = 1.0;
  double stops = 0, followedStops = 0;
  bool followedFound = false;
  stoppedSlips_.clear();
  for (const ContactManifold& m : contacts.manifolds) {
    if (!m.touching || m.slide == 0 || contacts.approaches.SlipStopped(m.key, m.a, m.b)) continue;
    const double value = m.slide * ManifoldSlip(bodies, m);
    if (value <= 0) stoppedSlips_.push_back(m.key);
    const bool followed =
        !followed_.empty() && std::binary_search(followed_.begin(), followed_.end(), m.key);
    followedFound = followedFound || followed;
    if (followed && value < followedSlip) {
      followedSlip = value;
      followedStops = m.count == 1 ? -m.slide * SlipAcceleration(bodies, m) : 0;
    }
    if (value >= slip) continue;
    slip = value;
    stops = m.count == 1 ? -m.slide * SlipAcceleration(bodies, m) : 0;
  }
  slipEventStops_ = followedFound ? followedStops : stops;
  values.push_back(gap);
  values.push_back(followedFound ? followedSlip : slip);
}

}  // namespace yb::dynamics
