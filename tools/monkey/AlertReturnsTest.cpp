#include "tools/monkey/AlertReturns.h"

#include <gtest/gtest.h>

#include <string>

namespace monkey {
namespace {

// The steps of a run as the monkey sees them: each says whether it went to the program and
// which alert stood in front after it.
class AlertSteps {
 public:
  std::string Step(bool programInput, AlertWindow alert, const std::string& look = "") {
    return watch_.Watch(++step_, programInput, alert, look);
  }

 private:
  AlertReturns<std::string> watch_;
  int step_ = 0;
};

TEST(AlertReturns, AnAlertThatReopensItselfWhenAnsweredIsALoop) {
  AlertSteps steps;
  EXPECT_EQ(steps.Step(true, 1, "recording full"), "");
  // Each answer closes the window and a new one of the same look stands at once.
  EXPECT_EQ(steps.Step(false, 2, "recording full"), "");
  EXPECT_NE(steps.Step(false, 3, "recording full"), "");
}

TEST(AlertReturns, AnAlertBackAfterADialogsAnswerWithNoInputToTheProgramIsALoop) {
  AlertSteps steps;
  steps.Step(true, 1, "bad value");
  EXPECT_EQ(steps.Step(false, 0), "");  // answered
  EXPECT_EQ(steps.Step(false, 2, "bad value"), "");
  EXPECT_EQ(steps.Step(false, 0), "");
  EXPECT_NE(steps.Step(false, 3, "bad value"), "");
}

TEST(AlertReturns, TheSameQuestionAskedAgainByNewInputIsNoLoop) {
  AlertSteps steps;
  // A placing tool clicked at a later frame asks once per press; each No is followed by a key
  // and another click.
  for (int round = 0; round < 6; ++round) {
    const auto window = static_cast<AlertWindow>(round + 1);
    EXPECT_EQ(steps.Step(true, window, "later frame"), "") << round;  // the click asks
    EXPECT_EQ(steps.Step(false, 0), "") << round;                      // n
    EXPECT_EQ(steps.Step(true, 0), "") << round;                       // Page Up
  }
}

TEST(AlertReturns, AnotherAlertAfterTheAnswerIsNoReturn) {
  AlertSteps steps;
  steps.Step(true, 1, "first");
  steps.Step(false, 2, "second");
  steps.Step(false, 3, "first");
  EXPECT_EQ(steps.Step(false, 4, "second"), "");
}

}  // namespace
}  // namespace monkey
