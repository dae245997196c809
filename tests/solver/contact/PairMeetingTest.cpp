// Turning near pairs into manifolds and points: what each appended record holds, and which pairs
// are passed over.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solver/dynamics/contacts/PairMeeting.h"

namespace yb::dynamics {
namespace {

// A unit square at the origin (collider 0) and a ball 0.05 from its right face (collider 1),
// each box grown by half a margin of 0.1.
struct SquareAndBall {
  SquareAndBall() {
    Body square, ball;
    square.shape.kind = Shape::Kind::Rectangle;
    square.shape.w = square.shape.h = 1;
    square.staticFriction = 0.25;
    square.kineticFriction = -0.5;
    ball.x = 1;
    ball.shape.kind = Shape::Kind::Circle;
    ball.shape.w = ball.shape.h = 0.9;
    ball.staticFriction = 1;
    ball.kineticFriction = 0.4;
    square.elasticity = ball.elasticity = 0.3;
    model.AddBody(square);
    model.AddBody(ball);
    CollisionGroup all;
    all.mode = 1;
    all.includes = false;
    model.collisionGroups.push_back(all);
    colliders.SetUp(model);
    pieces.SetUp({&colliders.Outline(colliders.Body(0)), &colliders.Outline(colliders.Body(1))});
    faces.SetUp(colliders.Count(), {0});
    boxes = {contact::Box{-0.55, -0.55, 0.55, 0.55, colliders.Body(0)},
             contact::Box{0.5, -0.5, 1.5, 0.5, colliders.Body(1)}};
  }
  PairMeeting Meeting() {
    return PairMeeting(colliders, boxes, pieces, faces, ++search, manifolds, points);
  }

  Model model;
  Colliders colliders;
  WorldPieces pieces;
  KeptPolygonFaces faces;
  std::vector<contact::Box> boxes;
  int64_t search = 0;
  LargeVector<ContactManifold> manifolds;
  LargeVector<ContactPoint> points;
};

TEST(PairMeeting, AddedManifoldLinksItsPointsAndCombinesCoefficients) {
  SquareAndBall scene;
  scene.manifolds.push_back(ContactManifold{});  // an earlier pair's, which stays first
  scene.points.push_back(ContactPoint{});
  contact::Manifold found;
  found.normal = Eigen::Vector2d(1, 0);
  found.count = 2;
  found.points[0] = contact::ManifoldPoint{Eigen::Vector2d(0.5, 1), 0.01, 3, 0, HUGE_VAL};
  found.points[1] = contact::ManifoldPoint{Eigen::Vector2d(0.5, -1), 0.02, 5, 0, HUGE_VAL};
  scene.Meeting().Add(0, 1, 2, 1, found);

  ASSERT_EQ(scene.manifolds.size(), 2u);
  ASSERT_EQ(scene.points.size(), 3u);
  const ContactManifold& m = scene.manifolds[1];
  EXPECT_EQ(m.first, 1);
  EXPECT_EQ(m.centre, Eigen::Vector2d(0.5, 0));
  EXPECT_EQ(m.key.first, PairKey(scene.colliders.Body(0), scene.colliders.Body(1)));
  EXPECT_EQ(m.key.second, uint64_t{2} << 42 | uint64_t{1} << 21);
  EXPECT_EQ(m.staticFriction, 0.5);   // the geometric mean of 0.25 and 1
  EXPECT_EQ(m.kineticFriction, 0.0);  // a negative coefficient gives none
  EXPECT_EQ(m.elasticity, 0.3);       // equal ones are kept as they are
  EXPECT_EQ(scene.points[2].manifold, 1);
  EXPECT_EQ(scene.points[2].key.second, m.key.second | 5);
}

TEST(PairMeeting, PiecesMeetOnlyWhereBoxesOverlapAndOneBodyMoves) {
  SquareAndBall scene;
  const auto standing = [&scene](size_t k) {
    const Body& body = scene.model.bodies[scene.colliders.Body(k)];
    return StandingOutline{&scene.colliders.Outline(scene.colliders.Body(k)),
                           Eigen::Vector2d(body.x, body.y), 1, 0};
  };
  const auto moving = [](int) { return false; };
  const auto fixed = [](int) { return true; };
  contact::Manifold found;

  scene.Meeting().MeetPieces(0, 1, 0.1, fixed, standing, found);
  EXPECT_TRUE(scene.manifolds.empty());
  scene.Meeting().MeetPieces(0, 1, 0.1, moving, standing, found);
  ASSERT_EQ(scene.manifolds.size(), 1u);
  ASSERT_EQ(scene.manifolds[0].count, 1);
  EXPECT_NEAR(scene.points[0].separation, 0.05, 1e-12);
  // Boxes apart meet nothing, however near the outlines are.
  scene.boxes[1].minX = 0.6;
  scene.Meeting().MeetPieces(0, 1, 0.1, moving, standing, found);
  EXPECT_EQ(scene.manifolds.size(), 1u);
}

}  // namespace
}  // namespace yb::dynamics
