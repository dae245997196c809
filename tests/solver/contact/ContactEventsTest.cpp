// The contacts' event values: which points the collision value leaves out, and which slide sets
// the slip value and how soon it stops. Body 0 is fixed at the origin, body 1 free above it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solver/dynamics/contacts/ContactEvents.h"

namespace yb::dynamics {
namespace {

constexpr char kT = ContactFlags::kTouching, kL = ContactFlags::kLeaving;

struct Bodies {
  EventBodies Events() const { return {position, velocity, kinematics, accelerations, 3}; }
  std::vector<double> position{0, 0, 0, 0, 1, 0}, velocity{0, 0, 0, 0, 0, 0};
  std::vector<BodyKin> kinematics = [] {
    std::vector<BodyKin> bodies(2);
    bodies[1].dof = 0;
    return bodies;
  }();
  Eigen::VectorXd accelerations = Eigen::VectorXd::Zero(3);
};

// Manifolds of b = 1 on a = 0 with the normal up (their tangent points left), with a point at
// each separation given.
struct World {
  void Add(int slide, const std::vector<double>& separations) {
    ContactManifold& m = manifolds.emplace_back();
    m.a = 0, m.b = 1, m.normal = {0, 1}, m.centre = {0, 0.5};
    m.key = {manifolds.size(), 0};
    m.first = static_cast<int>(points.size());
    m.count = static_cast<int>(separations.size());
    m.slide = slide, m.touching = slide != 0, m.frictionRow = 0;
    for (double separation : separations) {
      ContactPoint& p = points.emplace_back();
      p.key = {m.key.first, points.size()};
      p.manifold = static_cast<int>(manifolds.size() - 1);
      p.point = {0, 0.5}, p.separation = separation, p.force = 1;
    }
  }
  std::vector<double> Values(const std::vector<char>& flags, bool fastRun = false) {
    const EventContacts contacts{points, manifolds, approaches, fastRun, 0.1, 0.0};
    std::vector<double> values;
    events.Values(bodies.Events(), contacts, flags, 1.0, values);
    return values;
  }
  Bodies bodies;
  LargeVector<ContactPoint> points;
  LargeVector<ContactManifold> manifolds;
  HeldApproaches approaches;
  ContactEvents events;
};

TEST(ContactEventsTest, CollisionLeavesOutTouchingPointsAndSlowReturns) {
  World world;
  world.Add(0, {-0.5, -0.01, 0.3});
  // Body 1 approaches slower than the rest speed: an accurate run counts no point, and the
  // leaving one was overlapped; a fast run counts the new one.
  world.bodies.velocity[4] = -1e-3;
  EXPECT_EQ(world.Values({kT, kL, 0}), (std::vector<double>{1.0, 1.0}));
  EXPECT_TRUE(world.events.LeftOutSlowReturn());
  EXPECT_EQ(world.Values({kT, kL, 0}, true), (std::vector<double>{0.3, 1.0}));
  // Fast enough to bounce: the leaving point's return is a collision.
  world.bodies.velocity[4] = -1;
  EXPECT_EQ(world.Values({kT, kL, 0}), (std::vector<double>{-0.01, 1.0}));
  EXPECT_FALSE(world.events.LeftOutSlowReturn());
}

TEST(ContactEventsTest, SlipValueTakesTheSlowestSlideAndItsSlowing) {
  World world;
  world.Add(1, {0});
  world.bodies.velocity[3] = -0.5;    // slips at 0.5 along the tangent
  world.bodies.accelerations[0] = 1;  // and slows at 1
  EXPECT_EQ(world.Values({kT}), (std::vector<double>{1.0, 0.5}));
  EXPECT_EQ(world.events.SlipEventStopSpeed(1e-16), std::sqrt(2 * 1e-16));
  EXPECT_TRUE(ContactEvents::SlideStopsWithin(world.bodies.Events(), world.points,
                                              world.manifolds[0], 0.2));
  EXPECT_FALSE(ContactEvents::SlideStopsWithin(world.bodies.Events(), world.points,
                                               world.manifolds[0], 0.1));
  // A slide of two points the other way is slower along its direction: it stops only on a face,
  // found to the last rounding.
  world.Add(-1, {0, 0});
  EXPECT_EQ(world.Values({kT, kT, kT}), (std::vector<double>{1.0, -0.5}));
  EXPECT_EQ(world.events.SlipEventStopSpeed(1.0), 0.0);
}

// While a stop is searched out, the slip value reads only the slides that had stopped at the
// step's end: one still slipping beyond it must not hold the value.
TEST(ContactEventsTest, SlipValueFollowsTheStoppedSlidesAlone) {
  World world;
  world.Add(1, {0});
  world.Add(-1, {0});
  world.bodies.velocity[3] = -0.5;  // the first slides on at 0.5, the second has turned back
  EXPECT_EQ(world.Values({kT, kT}), (std::vector<double>{1.0, -0.5}));
  EXPECT_EQ(world.events.StoppedSlips(), (std::vector<ContactKey>{world.manifolds[1].key}));
  world.events.FollowSlips({world.manifolds[0].key});
  EXPECT_EQ(world.Values({kT, kT}), (std::vector<double>{1.0, 0.5}));
  EXPECT_EQ(world.events.StoppedSlips(), (std::vector<ContactKey>{world.manifolds[1].key}));
  // None of those followed is there: every slide counts again.
  world.events.FollowSlips({ContactKey{7, 0}});
  EXPECT_EQ(world.Values({kT, kT}), (std::vector<double>{1.0, -0.5}));
  world.events.FollowSlips({});
  world.bodies.velocity[3] = 0.25;
  EXPECT_EQ(world.Values({kT, kT}), (std::vector<double>{1.0, -0.25}));
  EXPECT_EQ(world.events.StoppedSlips(), (std::vector<ContactKey>{world.manifolds[0].key}));
}

}  // namespace
}  // namespace yb::dynamics
