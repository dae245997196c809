// The bodies' coordinates and kinematics: how the free coordinates are numbered, how a state is
// taken apart and put back, and when the bodies count as standing at a state.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include <Eigen/Core>

#include "solver/dynamics/kinematics/Kinematics.h"

namespace yb::dynamics {
namespace {

// The background, a free body whose centre of mass is off its reference point, an anchored body
// and another free body.
Model ThreeBodies() {
  Model model;
  model.bodies.resize(4);
  Body& offset = model.bodies[1];
  offset.x = 1;
  offset.y = 2;
  offset.r = 0.5;
  offset.vx = 0.25;
  offset.vy = -1;
  offset.vr = 2;
  offset.comX = 0.3;
  offset.comY = -0.1;
  offset.mass = 2;
  offset.moment = 0.5;
  model.bodies[2].anchored = 1;
  model.bodies[2].x = 7;
  model.bodies[3].x = -3;
  model.bodies[3].mass = 4;
  model.points.push_back(Point{1, 0.5, 0.5, 0.25});
  model.points.push_back(Point{2, 0, 1, 0});
  return model;
}

TEST(Kinematics, NumbersOnlyTheFreeBodiesCoordinates) {
  const Model model = ThreeBodies();
  const Kinematics kin(model);
  EXPECT_EQ(kin.DofCount(), 6);
  EXPECT_EQ(kin.bodies[0].dof, -1);
  EXPECT_EQ(kin.bodies[1].dof, 0);
  EXPECT_EQ(kin.bodies[2].dof, -1);
  EXPECT_EQ(kin.bodies[3].dof, 3);
  EXPECT_EQ(kin.invMass[1], 0.5);
  EXPECT_EQ(kin.invMass[2], 2.0);
  EXPECT_EQ(kin.invMass[3], 0.25);
  // The anchored body stands where the model puts it, without a velocity of its own.
  EXPECT_EQ(kin.q[6], 7.0);
  const Eigen::VectorXd state = kin.State();
  ASSERT_EQ(state.size(), 12);
  EXPECT_EQ(state[3], -3.0);
  EXPECT_EQ(state.tail(6), kin.velocity);
}

TEST(Kinematics, RefusesModelsWithoutBackgroundOrMass) {
  Model model = ThreeBodies();
  Model empty = model;
  empty.bodies.clear();
  EXPECT_THROW(Kinematics{empty}, DynamicsError);
  model.bodies[3].moment = 0;
  EXPECT_THROW(Kinematics{model}, DynamicsError);
  // A fixed body needs no mass.
  model.bodies[3].anchored = 1;
  EXPECT_EQ(Kinematics(model).DofCount(), 3);
}

TEST(Kinematics, GivesBackTheModelsReferencePointsAndTheirPoints) {
  const Model model = ThreeBodies();
  Kinematics kin(model);
  kin.Update(model);
  const BodyState s = kin.Body(model, 1);
  EXPECT_NEAR(s.x, 1, 1e-12);
  EXPECT_NEAR(s.y, 2, 1e-12);
  EXPECT_NEAR(s.vx, 0.25, 1e-12);
  EXPECT_NEAR(s.vy, -1, 1e-12);
  EXPECT_EQ(s.vr, 2.0);
  EXPECT_THROW(kin.Body(model, 4), DynamicsError);
  // The point is half a unit from the reference point along both axes of the body, turned by
  // its angle, and its own direction adds its turn.
  const double c = std::cos(0.5), sn = std::sin(0.5);
  const Eigen::Vector2d pos = kin.PointPosition(0);
  EXPECT_NEAR(pos.x(), 1 + 0.5 * c - 0.5 * sn, 1e-12);
  EXPECT_NEAR(pos.y(), 2 + 0.5 * sn + 0.5 * c, 1e-12);
  EXPECT_NEAR(kin.PointVelocity(0).x(), 0.25 - 2 * (0.5 * sn + 0.5 * c), 1e-12);
  EXPECT_EQ(kin.points[0].angle, 0.75);
  EXPECT_EQ(kin.points[1].dof, -1);
  EXPECT_THROW(kin.PointPosition(2), std::out_of_range);
}

TEST(Kinematics, AStateRoundTripsAndTellsWhetherTheBodiesMoved) {
  const Model model = ThreeBodies();
  Kinematics kin(model);
  kin.Update(model);
  const Eigen::VectorXd start = kin.State();
  Eigen::VectorXd state = start;
  state[8] = 5;  // a velocity alone
  EXPECT_FALSE(kin.Unpack(state));
  EXPECT_EQ(kin.State(), state);
  EXPECT_EQ(kin.v[3 * 1 + 2], 5.0);
  state[1] += 1;
  EXPECT_TRUE(kin.Unpack(state));
  kin.Update(model);
  EXPECT_EQ(kin.points[0].pos.y(), kin.q[3 * 1 + 1] + kin.points[0].arm.y());
  // Back at the start, every body and point is as it was.
  EXPECT_TRUE(kin.Unpack(start));
  kin.Update(model);
  Kinematics fresh(model);
  fresh.Update(model);
  EXPECT_EQ(kin.points[0].pos, fresh.points[0].pos);
  EXPECT_EQ(kin.points[0].vel, fresh.points[0].vel);
  EXPECT_EQ(kin.KineticEnergy(model), fresh.KineticEnergy(model));
}

TEST(Kinematics, StandsAtAStateBitForBitUntilMoved) {
  const Model model = ThreeBodies();
  Kinematics kin(model);
  Eigen::VectorXd state = kin.State();
  state[3] = 0.0;
  EXPECT_FALSE(kin.StandsAt(state));
  kin.StandAt(state);
  EXPECT_TRUE(kin.StandsAt(state));
  // A zero of the other sign compares equal, but is another state.
  Eigen::VectorXd other = state;
  other[3] = -0.0;
  EXPECT_FALSE(kin.StandsAt(other));
  kin.Unpack(state);
  EXPECT_FALSE(kin.StandsAt(state));
  kin.StandAt(state);
  kin.Update(model);
  EXPECT_FALSE(kin.StandsAt(state));
}

}  // namespace
}  // namespace yb::dynamics
