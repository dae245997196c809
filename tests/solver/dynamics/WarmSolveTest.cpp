// A pile's evaluation answers for its state alone, whether its solve starts from the answer of
// the evaluation before or from nothing.

#include <gtest/gtest.h>

#include "solver/dynamics/Mechanics.h"
#include "tests/solver/dynamics/Scenes.h"

namespace yb::dynamics {
namespace {

// A pile's three evaluations: at rest (`first`), then at a stage where its top box turns at
// `turn`, by one that evaluated the rest before (`atStage`) and by one that did not
// (`fromNothing`). `frameStep`, where set, is the frame within which a resting drift is undone.
struct StageEvaluations {
  int dof = 0;
  Eigen::VectorXd first, atStage, fromNothing;
};

StageEvaluations EvaluateStage(double turn, double frameStep = 0) {
  const Model model = scenes::Pyramid(12, 0.0).model;
  Mechanics warm(model), cold(model);
  if (frameStep > 0) {
    warm.SetFrameStep(frameStep);
    cold.SetFrameStep(frameStep);
  }
  StageEvaluations e;
  const Eigen::VectorXd start = warm.State();
  e.dof = warm.DegreesOfFreedom();
  warm.Derivative(0.0, start, e.first);
  Eigen::VectorXd stage = start;
  stage[2 * e.dof - 1] = turn;
  warm.Derivative(1e-3, stage, e.atStage);
  cold.Derivative(1e-3, stage, e.fromNothing);
  return e;
}

// A state a step's stage evaluation may meet: the pile where it stands, its top box turning a
// little, which asks the rows under it for other forces. Without friction the normal forces are
// the solve's only answer, so two solves of one state can differ by their rounding alone.
TEST(WarmSolve, AStageEvaluationOfAPileAnswersAsOneFromNothing) {
  const StageEvaluations e = EvaluateStage(1e-3);
  ASSERT_EQ(e.atStage.size(), e.fromNothing.size());
  EXPECT_GT((e.atStage - e.first).tail(e.dof).lpNorm<Eigen::Infinity>(), 1e-9);
  EXPECT_LE((e.atStage - e.fromNothing).tail(e.dof).lpNorm<Eigen::Infinity>(),
            1e-9 * scenes::kGravity);
}

// A resting contact's drift is brought back within a frame (Mechanics::RestingDrift): at a stage
// whose top box turns slower than a contact may rest at, its rows ask for an acceleration that
// the state before, at rest, did not. An evaluation after another reads it from its own state.
// The frame is short, so that a drift slower than a contact may rest at asks for a large
// acceleration.
TEST(WarmSolve, AStageEvaluationAsksTheRestingDriftOfItsOwnState) {
  const StageEvaluations e = EvaluateStage(2e-9, 1e-4);
  ASSERT_EQ(e.atStage.size(), e.fromNothing.size());
  EXPECT_GT((e.atStage - e.first).tail(e.dof).lpNorm<Eigen::Infinity>(), 1e-6);
  EXPECT_LE((e.atStage - e.fromNothing).tail(e.dof).lpNorm<Eigen::Infinity>(),
            1e-9 * scenes::kGravity);
}

}  // namespace
}  // namespace yb::dynamics
