// The applied forces asked at another state and time than the last evaluation's: whether they
// stand over later times, and the accelerations they alone give.

#include <gtest/gtest.h>

#include <Eigen/Core>

#include "solver/dynamics/FormulaValues.h"
#include "solver/dynamics/Mechanics.h"
#include "tests/solver/dynamics/Scenes.h"

namespace yb::dynamics {
namespace {

// A 2 kg disk under gravity, pushed along x by `push`.
Model PushedDisk(Value push) {
  Model model;
  const int disk = model.AddBody(scenes::Disk(0, 0, 2, 0.1));
  model.AddConstraint(MakeForce(model.AddPoint(disk, 0, 0), push, 0.0));
  model.AddField(MakeLineGravity({disk}, scenes::kGravity));
  return model;
}

TEST(AppliedForces, StandUnlessAForceChangesWithTime) {
  Mechanics steady(PushedDisk(3.0));
  EXPECT_TRUE(steady.ForcesStand(steady.State(), 0, {0.5, 1}));
  // A push that grows with time is the same at no two times; one that turns back to where it
  // was stands at the times it has the same value.
  Mechanics growing(PushedDisk(CompileFormula("time")));
  EXPECT_FALSE(growing.ForcesStand(growing.State(), 0, {0.5}));
  Mechanics turning(PushedDisk(CompileFormula("abs(time - 1)")));
  EXPECT_TRUE(turning.ForcesStand(turning.State(), 0.5, {1.5}));
  EXPECT_FALSE(turning.ForcesStand(turning.State(), 0.5, {1.5, 1}));
}

TEST(AppliedForces, AskedElsewhereKeepTheLastEvaluation) {
  Mechanics mechanics(PushedDisk(CompileFormula("time")));
  Eigen::VectorXd derivative;
  mechanics.Derivative(1, mechanics.State(), derivative);
  const Eigen::VectorXd last = derivative;
  Eigen::VectorXd free;
  mechanics.FreeAccelerations(4, mechanics.State(), free);
  ASSERT_EQ(free.size(), 3);
  EXPECT_NEAR(free[0], 2.0, 1e-12);
  EXPECT_NEAR(free[1], -scenes::kGravity, 1e-12);
  EXPECT_FALSE(mechanics.ForcesStand(mechanics.State(), 2, {3}));
  EXPECT_EQ(mechanics.Time(), 1.0);
  EXPECT_EQ(mechanics.ConstraintForce(0, Component::X), 1.0);
  mechanics.Derivative(1, mechanics.State(), derivative);
  EXPECT_EQ(derivative, last);
}

}  // namespace
}  // namespace yb::dynamics
