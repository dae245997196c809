// What the contact formula functions read of a run, the overlap warning, shapes that are not
// convex, and runs that repeat bit for bit.

#include <algorithm>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "solver/dynamics/contacts/ContactReports.h"
#include "tests/solver/contact/ContactScenes.h"

namespace yb::stream::testing {
namespace {

constexpr double kG = 9.81;

// A world of three bodies and `elements` formula values run ten frames of 0.1 s under gravity,
// every pair colliding; element(frame, k) reads the k-th formula value of a frame.
class TenFrames {
 public:
  TenFrames(ContactWorld& w, int elements) : history(8, kFirstElement + elements) {
    w.Gravity(kG).AllCollide(20);
    EngineRun run(w.Finish(0.1));
    EXPECT_EQ(run.readResult, kEngineOk);
    if (run.readResult == kEngineOk) {
      EXPECT_EQ(run.RunTo(history, 11), kEngineOk);
    }
  }
  double operator()(int frame, int k) const { return history.Value(frame, kFirstElement + k); }

  static constexpr int kFirstElement = 3 * 8;  // after the three bodies' values
  History history;
};

// A ball (mass 2, no bounce) dropped 0.5 m onto a floor, then resting; a box on the floor held
// by static friction against a push of 3 N.
TEST(ContactFormula, FunctionsReportCollisionsContactsAndFriction) {
  ContactWorld w;
  w.Box(10, 0, -0.5, 0, 10, 1, 1, {0.5, 0.4, 0}, 1);
  w.Ball(11, 0, 0.6, 0.1, 2, {0.5, 0.4, 0});
  w.s.Elements({"collisionpairs(Body[11])", "collisionimpulsepair(Body[11],1).y",
                "contactpairs(Body[11])", "contactforcepair(Body[11],1).y",
                "contactpair(Body[11],1).y", "contactforcepair(Body[11],2).y"});
  w.Box(12, 3, 0.25, 0, 0.5, 0.5, 1, {0.5, 0.4, 0});
  w.s.Elements({"frictionforcepair(Body[12],1).x", "contactpairs(Body[12])"});
  w.s.Point(30, 12, 0.0, 0.0);
  w.s.Constraint(31, {30}, {{0, 0, 0, F(3.0)}});
  const TenFrames element(w, 8);
  const double impact = std::sqrt(2 * 0.5 / kG);  // s
  const int impactFrame = static_cast<int>(std::ceil(impact / 0.1));
  for (int f = 1; f <= 10; ++f) {
    const bool struck = f == impactFrame;
    EXPECT_EQ(element(f, 0), struck ? 1 : 0) << f;
    EXPECT_NEAR(element(f, 1), struck ? 2 * kG * impact : 0.0, 1e-6) << f;
    EXPECT_EQ(element(f, 2), f >= impactFrame ? 1 : 0) << f;
    if (f > impactFrame) {
      EXPECT_NEAR(element(f, 3), 2 * kG, 1e-9) << f;
      EXPECT_NEAR(element(f, 4), 0.0, 1e-9) << f;
    }
    EXPECT_EQ(element(f, 5), 0.0) << f;  // a pair beyond the count answers zero
    EXPECT_NEAR(element(f, 6), -3.0, 1e-9) << f;
    EXPECT_EQ(element(f, 7), 1) << f;
  }
  EXPECT_NEAR(Value(element.history, 10, 2, 0), 3.0, 1e-9);  // the box held still
}

// Two frictionless boxes, the second a copy of the first a metre to its right, land tilted on a
// corner at the same instant without bouncing: each is reported struck as the other is, by its
// own corners alone.
TEST(ContactFormula, BoxesLandingTogetherAreEachReportedAsTheOther) {
  const double tilt = 0.02, bottom = 0.25 * (std::cos(tilt) + std::sin(tilt));
  ContactWorld w;
  w.Box(10, 0, -0.5, 0, 10, 1, 1, {0, 0, 0}, 1);
  w.Box(11, 0, 0.3 + bottom, tilt, 0.5, 0.5, 1, {0, 0, 0});
  w.Box(12, 1, 0.3 + bottom, tilt, 0.5, 0.5, 1, {0, 0, 0});
  w.s.Elements({"collisionpairs(Body[11])", "collisionpairs(Body[12])",
                "collisionimpulsepair(Body[11],1).y", "collisionimpulsepair(Body[12],1).y"});
  const TenFrames element(w, 4);
  int struck = 0;
  for (int f = 1; f <= 10; ++f) {
    struck += element(f, 0) > 0 ? 1 : 0;
    EXPECT_EQ(element(f, 0), element(f, 1)) << f;
    EXPECT_NEAR(element(f, 2), element(f, 3), 1e-9) << f;
  }
  EXPECT_GT(struck, 0);
}

TEST(ContactFormula, OverlapBeyondTheOverlapErrorIsReported) {
  for (const double sunk : {0.05, 0.0005}) {
    ContactWorld w;
    w.Box(10, 0, -0.5, 0, 10, 1, 1, {0, 0, 0}, 1);
    w.Box(11, 0, 0.25 - sunk, 0, 0.5, 0.5, 1, {0, 0, 0});
    w.Gravity(kG).AllCollide(20);
    EngineRun run(w.Finish(0.1));  // overlap error 1e-3, its warning on
    ASSERT_EQ(run.readResult, kEngineOk);
    History history(8, 16);
    const int32_t result = run.RunTo(history, 5);
    EXPECT_EQ(result, sunk > 1e-3 ? kEngineWarnOverlap : kEngineOk) << sunk;
    if (result == kEngineWarnOverlap) {
      // The user is told which bodies to move apart.
      EXPECT_EQ(std::min(run.status[1], run.status[2]), 10);
      EXPECT_EQ(std::max(run.status[1], run.status[2]), 11);
      ASSERT_EQ(run.RunTo(history, 5), kEngineOk);
    }
    EXPECT_NEAR(Value(history, 4, 1, 1), 0.25, 1e-9) << sunk;  // pushed out, then resting
  }
}

// A ball dropped into the notch of an anchored L-shaped body lands on the notch's floor, not on
// the L's convex hull; a curved polygon through eight points of a circle rests on its curve.
TEST(ContactFormula, ConcaveAndCurvedOutlinesCollideWithTheirOwnShape) {
  ContactWorld w;
  w.Polygon(10, 9, 0, 0, 1, 1, {0, 0, 0}, {0, 0, 2, 0, 2, 0.2, 0.2, 0.2, 0.2, 2, 0, 2}, false, 1);
  w.Ball(11, 1.0, 1.0, 0.1, 1, {0, 0, 0});
  std::vector<double> ring;
  for (int k = 0; k < 8; ++k) {
    ring.push_back(0.5 * std::cos(k * std::acos(-1.0) / 4));
    ring.push_back(0.5 * std::sin(k * std::acos(-1.0) / 4));
  }
  w.Box(12, 5, -0.5, 0, 4, 1, 1, {0, 0, 0}, 1);
  w.Polygon(13, 8, 5, 0.6, 1, 0.125, {0.5, 0.5, 0}, ring, true);
  w.Gravity(kG).AllCollide(20);
  EngineRun run(w.Finish(0.1));
  ASSERT_EQ(run.readResult, kEngineOk);
  History history(8, 32);
  ASSERT_EQ(run.RunTo(history, 21), kEngineOk);
  EXPECT_NEAR(Value(history, 20, 1, 1), 0.3, 1e-9);
  EXPECT_NEAR(Value(history, 20, 1, 0), 1.0, 1e-9);
  EXPECT_NEAR(Value(history, 20, 3, 1), 0.5, 2e-3);
  EXPECT_NEAR(Value(history, 20, 3, 4), 0.0, 1e-9);
}

TEST(ContactFormula, RunsRepeatBitForBit) {
  auto run = [] {
    ContactWorld w;
    w.Box(10, 0, -0.5, 0.1, 10, 1, 1, {0.4, 0.3, 0.5}, 1);
    for (int k = 0; k < 4; ++k)
      w.Ball(static_cast<int16_t>(11 + k), 0.25 * k, 1 + 0.3 * k, 0.1, 1, {0.4, 0.3, 0.5});
    w.Gravity(kG).AllCollide(20);
    EngineRun engine(w.Finish(1.0 / 30));
    History history(8, 40);
    EXPECT_EQ(engine.RunTo(history, 60), kEngineOk);
    return history.bytes;
  };
  EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace yb::stream::testing

namespace yb::dynamics {
namespace {

using Eigen::Vector2d;

// A touching manifold is reported to both its bodies, at the mean of its points with the sum of
// their forces on its second body and the opposite on its first; one that does not touch is not
// reported, and what sleeps is reported after. The contacts of another world, taken, come after
// this world's own, and go with the next evaluation's report.
TEST(ContactReports, EachBodyReadsItsOwnSideAndTakenTouchesFollowOwnOnes) {
  LargeVector<ContactManifold> manifolds(2);
  LargeVector<ContactPoint> points(3);
  manifolds[0].a = 1;
  manifolds[0].b = 2;
  manifolds[0].count = 2;
  manifolds[0].friction = 0.5;
  manifolds[0].touching = true;
  points[0].force = 1;
  points[1].point = Vector2d(2, 0);
  points[1].force = 3;
  manifolds[1].a = 2;
  manifolds[1].b = 3;
  manifolds[1].first = 2;
  manifolds[1].count = 1;
  const Touch asleep{4, 5, Vector2d(7, 7), Vector2d(0, 1), Vector2d::Zero()};
  ContactReports own, other;
  own.Report(manifolds, points, {asleep});
  other.ReportSleeping({Touch{2, 6, Vector2d(9, 0), Vector2d(1, 0), Vector2d::Zero()}});
  own.Take(other);

  EXPECT_EQ(own.ContactPairCount(2), 2);
  EXPECT_EQ(own.ContactPairCount(3), 0);
  EXPECT_EQ(own.ContactPairCount(5), 1);
  ContactReport report;
  ASSERT_TRUE(own.ContactPair(2, 1, report));
  EXPECT_EQ(report.other, 1);
  EXPECT_EQ(report.location, Vector2d(1, 0));
  EXPECT_EQ(report.force, Vector2d(0, 4));
  EXPECT_EQ(report.friction, Vector2d(-0.5, 0));
  ASSERT_TRUE(own.ContactPair(1, 1, report));
  EXPECT_EQ(report.other, 2);
  EXPECT_EQ(report.force, Vector2d(0, -4));
  EXPECT_EQ(report.friction, Vector2d(0.5, 0));
  ASSERT_TRUE(own.ContactPair(2, 2, report));
  EXPECT_EQ(report.other, 6);
  EXPECT_EQ(report.force, Vector2d(-1, 0));
  EXPECT_FALSE(own.ContactPair(2, 3, report));
  EXPECT_EQ(other.ContactPairCount(2), 1);

  own.Report(manifolds, points, {});
  EXPECT_EQ(own.ContactPairCount(2), 1);
  EXPECT_EQ(own.ContactPairCount(5), 0);
}

// A collision is reported to both its bodies, with the impulse on each.
TEST(ContactReports, ACollisionGivesEachBodyItsOwnImpulse) {
  const std::vector<Impacts::Impact> recorded{{1, 2, Vector2d(0, 1), Vector2d(0, 2)},
                                              {2, 3, Vector2d(1, 1), Vector2d(3, 0)}};
  EXPECT_EQ(ContactReports::CollisionPairCount(recorded, 2), 2);
  ContactReport report;
  ASSERT_TRUE(ContactReports::CollisionPair(recorded, 1, 1, report));
  EXPECT_EQ(report.other, 2);
  EXPECT_EQ(report.impulse, Vector2d(0, -2));
  ASSERT_TRUE(ContactReports::CollisionPair(recorded, 2, 2, report));
  EXPECT_EQ(report.other, 3);
  EXPECT_EQ(report.location, Vector2d(1, 1));
  EXPECT_EQ(report.impulse, Vector2d(-3, 0));
  EXPECT_FALSE(ContactReports::CollisionPair(recorded, 3, 2, report));
}

}  // namespace
}  // namespace yb::dynamics
