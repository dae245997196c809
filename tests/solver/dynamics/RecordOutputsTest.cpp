// What the records report: which records load the bodies or limit their drives, and the forces
// an evaluation sums, reported only once it finishes.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "solver/dynamics/rows/RecordOutputs.h"

namespace yb::dynamics {
namespace {

Goal MakeGoal(GoalType type, uint8_t marking) {
  Goal goal;
  goal.type = type;
  goal.marking = marking;
  return goal;
}

TEST(RecordOutputs, FindsLoadingRecordsAndTheLastLimitOfADrive) {
  Model model;
  model.constraints.resize(2);
  // A motor with two force limits: the last limits it, and limits load nothing.
  model.constraints[0].goals = {MakeGoal(GoalType::Force, kUpperLimit),
                                MakeGoal(GoalType::Velocity, kEquality),
                                MakeGoal(GoalType::Force, kLowerLimit)};
  model.constraints[1].goals = {MakeGoal(GoalType::Power, kEquality)};
  RecordOutputs outputs;
  outputs.SetUp(model);
  EXPECT_EQ(outputs.Loading(), std::vector<int>{1});
  EXPECT_EQ(outputs.DriveLimit(0), 2);
  EXPECT_EQ(outputs.DriveLimit(1), kNone);
}

TEST(RecordOutputs, ReportsAnEvaluationsForcesOnceItFinishes) {
  Model model;
  model.constraints.resize(2);
  RecordOutputs outputs;
  outputs.SetUp(model);
  outputs.StartForces();
  outputs.AddForce(1, Component::Y, 2.0);
  EXPECT_EQ(outputs.Force(1, Component::Y), 0.0);
  // Another sum runs in between and is dropped.
  std::vector<double> summed = outputs.SummedForces();
  outputs.StartForces();
  outputs.AddForce(1, Component::Y, 100.0);
  outputs.RestoreSummedForces(summed);
  outputs.AddForce(1, Component::Y, 0.5);
  outputs.PublishForces();
  EXPECT_EQ(outputs.Force(1, Component::Y), 2.5);
  EXPECT_EQ(outputs.Force(2, Component::X), 0.0);
  EXPECT_EQ(outputs.Force(-1, Component::X), 0.0);
}

}  // namespace
}  // namespace yb::dynamics
