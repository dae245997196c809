// Which bodies collide, and with what outline: the places the searches know the colliders by,
// the outlines bodies made alike share, and the pairs the groups and joints let collide.

#include <gtest/gtest.h>

#include "solver/dynamics/contacts/Colliders.h"

namespace yb::dynamics {
namespace {

Body Ball(double x, double radius) {
  Body b;
  b.x = x;
  b.shape.kind = Shape::Kind::Circle;
  b.shape.w = b.shape.h = 2 * radius;
  return b;
}

Body Square(double x, double size) {
  Body b;
  b.x = x;
  b.shape.kind = Shape::Kind::Rectangle;
  b.shape.w = b.shape.h = size;
  return b;
}

CollisionGroup AllCollide() {
  CollisionGroup all;
  all.mode = 1;
  all.includes = false;
  return all;
}

TEST(Colliders, PlacesSkipBodiesWithoutOutlineAndShareAlikeOutlines) {
  Model model;
  const int ball = model.AddBody(Ball(0, 0.5));
  const int bare = model.AddBody(Body{});
  const int first = model.AddBody(Square(1, 1));
  const int second = model.AddBody(Square(3, 1));
  model.collisionGroups.push_back(AllCollide());
  Colliders colliders;
  colliders.SetUp(model);

  ASSERT_EQ(colliders.Count(), 3u);
  EXPECT_EQ(colliders.Bodies(), (std::vector<int>{ball, first, second}));
  EXPECT_FALSE(colliders.InARun());
  EXPECT_EQ(colliders.Of(bare), -1);
  EXPECT_EQ(colliders.Of(kBackground), -1);
  EXPECT_EQ(colliders.Of(second), 2);
  EXPECT_TRUE(colliders.Outline(bare).Empty());
  // Squares alike, where each stands apart, share one outline.
  EXPECT_EQ(&colliders.Outline(first), &colliders.Outline(second));

  const ColliderOutline& round = colliders.Collider(0);
  EXPECT_DOUBLE_EQ(round.radius, 0.5);
  EXPECT_LT(round.cornerReach, 0);
  const ColliderOutline& square = colliders.Collider(colliders.Of(first));
  EXPECT_LT(square.radius, 0);
  EXPECT_DOUBLE_EQ(square.cornerReach, 1.0);  // |x| + |y| of a corner at (0.5, 0.5)
}

TEST(Colliders, RunOfBodiesIsSeen) {
  Model model;
  model.AddBody(Ball(0, 0.5));
  model.AddBody(Ball(2, 0.5));
  model.collisionGroups.push_back(AllCollide());
  Colliders colliders;
  colliders.SetUp(model);
  EXPECT_TRUE(colliders.InARun());
  EXPECT_EQ(&colliders.Outline(1), &colliders.Outline(2));
}

// Three squares in a row, every pair free to collide as far as the groups say.
Model ThreeSquares() {
  Model model;
  for (int i = 0; i < 3; ++i)
    model.AddBody(Square(2.0 * i, 1));
  return model;
}

TEST(Colliders, JointsKeepTheirBodiesApartWhateverTheGroupsSay) {
  Model model = ThreeSquares();
  model.collisionGroups.push_back(AllCollide());
  // A pin named from the later body to the earlier, and a spring, which joins nothing.
  model.AddConstraint(MakePin(model.AddPoint(3, 0, 0), model.AddPoint(1, 1, 0)));
  model.AddConstraint(MakeSpring(model.AddPoint(1, 0, 0), model.AddPoint(2, 0, 0), 1, 1));
  Colliders colliders;
  colliders.SetUp(model);
  EXPECT_FALSE(colliders.MayCollide(1, 3));
  EXPECT_FALSE(colliders.MayCollide(3, 1));
  EXPECT_TRUE(colliders.MayCollide(1, 2));
  EXPECT_TRUE(colliders.MayCollide(2, 3));
}

TEST(Colliders, AnyGroupThatAppliesLetsAPairCollide) {
  Model model = ThreeSquares();
  CollisionGroup withFirst;  // the first body with those listed
  withFirst.mode = 0;
  withFirst.reference = 1;
  withFirst.members = {2};
  model.collisionGroups.push_back(withFirst);
  CollisionGroup pairs;  // listed pairs, either way round
  pairs.mode = 2;
  pairs.members = {3, 2};
  model.collisionGroups.push_back(pairs);
  Colliders colliders;
  colliders.SetUp(model);
  EXPECT_TRUE(colliders.MayCollide(1, 2));
  EXPECT_FALSE(colliders.MayCollide(1, 3));
  EXPECT_TRUE(colliders.MayCollide(2, 3));

  Model excluding = ThreeSquares();
  pairs.includes = false;  // every pair but those listed
  excluding.collisionGroups.push_back(pairs);
  Colliders others;
  others.SetUp(excluding);
  EXPECT_FALSE(others.MayCollide(2, 3));
  EXPECT_TRUE(others.MayCollide(1, 3));
}

}  // namespace
}  // namespace yb::dynamics
