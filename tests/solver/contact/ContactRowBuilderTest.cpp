// The contacts' rows over arrays of its own: which points and manifolds get a row, their
// Jacobians and compliances, and the last build's rows brought back only at the same search.

#include <gtest/gtest.h>

#include <vector>

#include "solver/dynamics/contacts/ContactFlags.h"
#include "solver/dynamics/contacts/ContactRowBuilder.h"

namespace yb::dynamics {
namespace {

Body Ball(double radius) {
  Body b;
  b.shape.kind = Shape::Kind::Circle;
  b.shape.w = b.shape.h = 2 * radius;
  return b;
}

// A fixed ball under a free one touching it, and a second free ball beside the first, near.
struct Scene {
  Model model;
  Colliders colliders;
  LargeVector<Row> rows;
  LargeVector<std::pair<int, double>> entries;
  int builtRows = 0;
  LargeVector<ContactPoint> points;
  LargeVector<ContactManifold> manifolds;
  std::vector<double> q{0, 0, 0, 0, 0, 0, 0, 1, 0, 1.5, 1, 0};  // per body: x, y, rotation
  std::vector<BodyKin> bodies;
  Eigen::VectorXd invMass{{1.0, 1.0, 4.0, 0.5, 0.5, 2.0}};
  std::vector<char> flags{ContactFlags::kTouching, 0, 0};
  ContactRowBuilder builder;
  const int floor = model.AddBody(Ball(0.5));
  const int low = model.AddBody(Ball(0.5));
  const int side = model.AddBody(Ball(1));

  Scene() {
    colliders.SetUp(model);
    bodies.resize(model.bodies.size());
    bodies[low].dof = 0;
    bodies[side].dof = 3;
    ContactManifold below, beside;
    below.a = floor;
    below.b = low;
    below.first = 0;
    below.count = 2;
    below.centre = {0, 0.5};
    below.staticFriction = 0.5;
    beside.a = low;
    beside.b = side;
    beside.first = 2;
    beside.count = 1;
    beside.normal = {1, 0};
    manifolds = {below, beside};
    points = {{.key = {1, 0}, .point = {0, 0.5}, .manifold = 0},
              {.key = {1, 1}, .point = {0.2, 0.5}, .separation = 0.3, .manifold = 0},
              {.key = {2, 0}, .point = {0.5, 1}, .separation = 0.05, .manifold = 1}};
  }
  void Build(int64_t search) {
    builtRows = 0;
    builder.Build({rows, entries, builtRows, points, manifolds, q, bodies, invMass, colliders},
                  flags, 0.1, {}, {}, search);
  }
};

TEST(ContactRowBuilder, RowsThePointsNearOrTouchingAndTheirManifoldsFriction) {
  Scene s;
  s.Build(1);
  ASSERT_EQ(s.rows.size(), 3u);
  EXPECT_EQ(s.points[0].row, 0);
  EXPECT_EQ(s.points[1].row, -1);  // apart and not touching
  EXPECT_EQ(s.points[2].row, 1);
  EXPECT_EQ(s.manifolds[0].frictionRow, 2);
  EXPECT_EQ(s.manifolds[1].frictionRow, -1);  // frictionless
  EXPECT_TRUE(s.rows[0].candidate && s.manifolds[0].touching && !s.rows[1].candidate);
  // The fixed ball has no entries; the free one's arm lies along the normal: no turn either.
  EXPECT_EQ(s.rows[0].count, 1);
  EXPECT_DOUBLE_EQ(s.rows[0].compliance, 1e-10 * 1.0);
  EXPECT_DOUBLE_EQ(s.rows[0].reachable, 1e-10 * 0.5);
  EXPECT_EQ(s.rows[1].count, 2);
  EXPECT_EQ(s.entries[s.rows[1].begin + 1], (std::pair<int, double>{0, -1.0}));
}

TEST(ContactRowBuilder, BringsBackTheRowsAsMadeOnlyAtTheSameSearch) {
  Scene s;
  s.Build(1);
  const LargeVector<std::pair<int, double>> made = s.entries;
  s.rows[1].lambda = 2;
  s.rows[1].candidate = true;
  s.rows.emplace_back();
  s.entries.emplace_back(5, 1.0);
  s.q[3 * s.side + 1] = 1.25;  // a search at these positions would see the side ball turn it
  s.Build(1);
  ASSERT_EQ(s.rows.size(), 3u);
  EXPECT_EQ(s.entries, made);
  EXPECT_TRUE(s.rows[1].lambda == 0 && !s.rows[1].candidate);
  EXPECT_EQ(s.manifolds[0].frictionRow, 2);
  s.Build(2);
  ASSERT_EQ(s.rows.size(), 3u);
  EXPECT_EQ(s.rows[1].count, 3);
  EXPECT_NE(s.entries, made);
}

// The first build makes room for a row of every point of the search: a point apart that closes
// in a later build of the same search takes its row there, and no row or entry moves.
TEST(ContactRowBuilder, RowsAPointThatClosesWithoutMovingTheRows) {
  Scene s;
  s.Build(1);
  ASSERT_EQ(s.points[1].row, -1);
  const Row* rows = s.rows.data();
  const std::pair<int, double>* entries = s.entries.data();
  s.flags[1] = ContactFlags::kTouching;
  s.Build(2);
  ASSERT_EQ(s.rows.size(), 4u);
  EXPECT_EQ(s.points[1].row, 1);
  EXPECT_EQ(s.rows.data(), rows);
  EXPECT_EQ(s.entries.data(), entries);
}

}  // namespace
}  // namespace yb::dynamics
