// A run stopped by a value too large for a number says so and names the object that holds it:
// a spring too stiff, a body too light or a body that cannot turn.

#include <limits>
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "bodies/BodyTags.h"
#include "bodies/Shapes.h"
#include "constraints/Field.h"
#include "constraints/Ropes.h"
#include "constraints/Springs.h"
#include "core/Alert.h"
#include "core/Failure.h"
#include "model/Formula.h"
#include "tests/app/SampleFixture.h"
#include "tools/samples/SampleBuilder.h"
#include "tools/samples/SampleWorlds.h"

namespace {

struct RunStop {
  int16_t error = 0;
  std::string detail;
};

class RunOverflowTest : public SampleFixture {
 protected:
  // Runs the world a second and keeps what stopped it.
  static RunStop RunOneSecond(TWorldDoc& world) {
    FailureDetailText() = Str255();
    RunStop stop;
    try {
      world.RunToFrame(static_cast<int16_t>(1.0 / world.GetEngine()->TimeStep()), nullptr);
    } catch (const QVException& failure) {
      stop.error = failure.error();
      stop.detail = FailureDetailText().AsCString();
    }
    FailureDetailText() = Str255();
    return stop;
  }
};

// The error numbers of a value that grew too large to hold, as the alert shows them.
constexpr int16_t kErrValueNotANumber = -28701;
constexpr int16_t kErrBadModel = -28700;
constexpr int16_t kErrCannotSolve = -28702;
constexpr int16_t kErrFormulaTooLarge = -28804;
constexpr int16_t kErrOutOfDomain = -28807;

TEST_F(RunOverflowTest, ASpringTooStiffStopsTheRunNamingTheSpring) {
  std::unique_ptr<TQVDoc> document = sample_worlds::MakeSpringAndPin();
  TWorldDoc& world = document->World();
  auto* spring = dynamic_cast<TLSpring*>(world.FindObject(sample_worlds::kSpringId));
  ASSERT_NE(spring, nullptr);
  spring->SetFormulaProperty(kTagQuantity, TFormula(1e300));
  const RunStop stop = RunOneSecond(world);
  EXPECT_EQ(stop.error, kErrValueNotANumber);
  EXPECT_EQ(stop.detail, "A value of constraint " + std::to_string(sample_worlds::kSpringId) +
                             " grew too large to hold.");
}

TEST_F(RunOverflowTest, ABodyTooLightStopsTheRunNamingTheSpringItFlewOffAndItsName) {
  std::unique_ptr<TQVDoc> document = sample_worlds::MakeSpringAndPin();
  TWorldDoc& world = document->World();
  auto* box = dynamic_cast<TMass*>(world.FindObject(sample_worlds::kBoxId));
  auto* spring = dynamic_cast<TLSpring*>(world.FindObject(sample_worlds::kSpringId));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(spring, nullptr);
  spring->SetName("Coil");
  box->SetFormulaProperty(body_tags::kTagMass, TFormula(1e-300));
  const RunStop stop = RunOneSecond(world);
  // The spring's length is the first value too large to hold: the box has flown off along it.
  EXPECT_EQ(stop.error, kErrValueNotANumber);
  EXPECT_EQ(stop.detail, "A value of constraint " + std::to_string(sample_worlds::kSpringId) +
                             " (\"Coil\") grew too large to hold.");
}

// A moment out of its range, infinite or zero, is refused before the run, naming the body, the
// field and its range.
TEST_F(RunOverflowTest, AnInfiniteOrZeroMomentIsRefusedBeforeTheRunNamingTheBodyAndTheField) {
  std::unique_ptr<TQVDoc> document = sample_worlds::MakeSpringAndPin();
  TWorldDoc& world = document->World();
  auto* wheel = dynamic_cast<TMass*>(world.FindObject(sample_worlds::kWheelId));
  ASSERT_NE(wheel, nullptr);
  const std::string body =
      "The moment of inertia of body " + std::to_string(sample_worlds::kWheelId);
  wheel->SetFormulaProperty(body_tags::kTagMoment,
                            TFormula(std::numeric_limits<double>::infinity()));
  RunStop stop = RunOneSecond(world);
  EXPECT_EQ(stop.error, kErrBadModel);
  EXPECT_EQ(stop.detail.rfind(body + " is inf; it must be at most", 0), 0u) << stop.detail;

  wheel->SetFormulaProperty(body_tags::kTagMoment, TFormula(0.0));
  world.ResetHistory(1);
  stop = RunOneSecond(world);
  EXPECT_EQ(stop.error, kErrBadModel);
  EXPECT_EQ(stop.detail, body + " is 0; it must be above zero. Change it in its Properties.");
}

// A start velocity beyond its range, held by a world read from a document written before the
// range was kept, is refused before the run, naming the body and the field: the solver would
// stop at its first steps saying only that its equations cannot be solved.
TEST_F(RunOverflowTest, AStartVelocityBeyondItsRangeIsRefusedBeforeTheRunNamingTheBody) {
  std::unique_ptr<TQVDoc> document = sample_worlds::MakeSpringAndPin();
  TWorldDoc& world = document->World();
  auto* box = dynamic_cast<TMass*>(world.FindObject(sample_worlds::kBoxId));
  ASSERT_NE(box, nullptr);
  const std::string body = "of body " + std::to_string(sample_worlds::kBoxId);
  box->SetFormulaProperty(body_tags::kTagVelRot, TFormula(-1e300));
  RunStop stop = RunOneSecond(world);
  EXPECT_EQ(stop.error, kErrBadModel);
  EXPECT_EQ(stop.detail, "The start spin " + body +
                             " is -1e+300; it must be at least -1e+150. Change it in its "
                             "Properties.");

  box->SetFormulaProperty(body_tags::kTagVelRot, TFormula(0.0));
  box->SetFormulaProperty(body_tags::kTagVelX, TFormula(1e300));
  world.ResetHistory(1);
  stop = RunOneSecond(world);
  EXPECT_EQ(stop.error, kErrBadModel);
  EXPECT_EQ(stop.detail.rfind("The start vx " + body + " is 1e+300; it must be at most", 0), 0u)
      << stop.detail;

  // A speed inside the range starts the run.
  box->SetFormulaProperty(body_tags::kTagVelX, TFormula(1e3));
  world.ResetHistory(1);
  EXPECT_EQ(RunOneSecond(world).error, 0);
}

// A place or a gravity beyond what a run can hold, or a mass whose formula has no value, held by
// a world read from a document written before they were kept, is refused before the run naming
// the object and the field: the solver would name whatever object it met the value in first.
TEST_F(RunOverflowTest, APlaceAGravityOrAMassNoRunCanHoldIsRefusedNamingItsField) {
  std::unique_ptr<TQVDoc> document = sample_worlds::MakeSpringAndPin();
  TWorldDoc& world = document->World();
  auto* box = dynamic_cast<TMass*>(world.FindObject(sample_worlds::kBoxId));
  ASSERT_NE(box, nullptr);
  const std::string body = " of body " + std::to_string(sample_worlds::kBoxId);
  const TFormula place = *box->GetFormulaProperty(body_tags::kTagPosX, nullptr, nullptr, nullptr,
                                                  nullptr);
  box->SetFormulaProperty(body_tags::kTagPosX, TFormula(1e308));
  RunStop stop = RunOneSecond(world);
  EXPECT_EQ(stop.error, kErrBadModel);
  EXPECT_EQ(stop.detail, "The x" + body +
                             " is 1e+308; it must be at most 1e+15. Change it in its Properties.");
  box->SetFormulaProperty(body_tags::kTagPosX, place);

  TFormula noValue;
  noValue.SetFromPieces(Str255("1/0"));
  const TFormula mass = *box->GetFormulaProperty(body_tags::kTagMass, nullptr, nullptr, nullptr,
                                                 nullptr);
  box->SetFormulaProperty(body_tags::kTagMass, noValue);
  world.ResetHistory(1);
  stop = RunOneSecond(world);
  EXPECT_EQ(stop.error, kErrBadModel);
  EXPECT_EQ(stop.detail.rfind("The mass" + body + " has no value; it must be", 0), 0u)
      << stop.detail;
  box->SetFormulaProperty(body_tags::kTagMass, mass);

  constexpr int16_t kGravityId = 40;
  TGravCnstr& gravity = sample_worlds::AddGravity(world, kGravityId, 41, -1e308);
  world.ResetHistory(1);
  stop = RunOneSecond(world);
  EXPECT_EQ(stop.error, kErrBadModel);
  EXPECT_EQ(stop.detail.rfind("Constraint " + std::to_string(kGravityId), 0), 0u) << stop.detail;
  EXPECT_NE(stop.detail.find(" has a gravity of -1e+308; it must be from -1e+15 to 1e+15."),
            std::string::npos)
      << stop.detail;
  // A constant its kind does not use stops nothing.
  gravity.SelectChoice(kTagGravNone);
  world.ResetHistory(1);
  EXPECT_EQ(RunOneSecond(world).error, 0);
}

// A start speed inside the range that the run's steps still cannot follow (a wheel pinned at its
// rim spinning at 1e30 radians a second, a box thrown at 1e30 metres a second) stops the run at
// its first frame naming the body and the speeds it starts with, whether the steps shrank to
// nothing or the accelerations overflowed.
TEST_F(RunOverflowTest, AStartTooFastToFollowStopsTheRunNamingTheBodyAndItsStartSpeed) {
  struct Case {
    int16_t body;
    uint32_t tag;
    double speed;
    const char* words;
  };
  const Case cases[] = {
      {sample_worlds::kWheelId, body_tags::kTagVelRot, 1e30, "its start spin is 1e+30"},
      {sample_worlds::kWheelId, body_tags::kTagVelRot, 1e100, "its start spin is 1e+100"},
      {sample_worlds::kBoxId, body_tags::kTagVelX, 1e30, "its start vx is 1e+30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    std::unique_ptr<TQVDoc> document = sample_worlds::MakeSpringAndPin();
    TWorldDoc& world = document->World();
    auto* body = dynamic_cast<TMass*>(world.FindObject(c.body));
    ASSERT_NE(body, nullptr);
    body->SetFormulaProperty(c.tag, TFormula(c.speed));
    const RunStop stop = RunOneSecond(world);
    EXPECT_TRUE(stop.error == kErrValueNotANumber || stop.error == kErrCannotSolve) << stop.error;
    EXPECT_TRUE(std::regex_search(stop.detail, std::regex("body " + std::to_string(c.body) + "\\b")))
        << stop.detail;
    EXPECT_NE(stop.detail.find(c.words), std::string::npos) << stop.detail;
  }
}

// A law whose own arithmetic overflows in a world of finite values is the formula's overflow;
// a law that fails otherwise keeps its own error and names nothing.
TEST_F(RunOverflowTest, ALawTooLargeIsTheFormulasOverflowAndOtherFaultsStayTheirOwn) {
  std::unique_ptr<TQVDoc> document = sample_worlds::MakeSpringAndPin();
  TWorldDoc& world = document->World();
  auto* spring = dynamic_cast<TLSpring*>(world.FindObject(sample_worlds::kSpringId));
  ASSERT_NE(spring, nullptr);
  TFormula law;
  law.SetFromPieces(Str255("1e200 * 1e200 * (time + 1)"));
  spring->SetFormulaProperty(kTagQuantity, law);
  RunStop stop = RunOneSecond(world);
  EXPECT_EQ(stop.error, kErrFormulaTooLarge);
  EXPECT_EQ(stop.detail, "A value of constraint " + std::to_string(sample_worlds::kSpringId) +
                             " grew too large to hold.");

  law.SetFromPieces(Str255("sqrt(time - 0.5)"));
  spring->SetFormulaProperty(kTagQuantity, law);
  world.ResetHistory(1);
  stop = RunOneSecond(world);
  EXPECT_EQ(stop.error, kErrOutOfDomain);
  EXPECT_EQ(stop.detail, "");
}

// A rod given the length 0 has no direction to hold its disk along: the run stops at once and
// names the rod, instead of grinding on at ever shorter steps.
TEST_F(RunOverflowTest, ARodOfNoLengthStopsTheRunNamingTheRod) {
  std::unique_ptr<TQVDoc> document = sample_worlds::MakePendulum();
  TWorldDoc& world = document->World();
  auto* rod = dynamic_cast<TRod*>(world.FindObject(sample_worlds::pendulum::kRodId));
  ASSERT_NE(rod, nullptr);
  rod->Quantity().SetConstant(0.0);
  const RunStop stop = RunOneSecond(world);
  EXPECT_EQ(stop.error, kErrCannotSolve);
  EXPECT_EQ(stop.detail,
            "It concerns constraint " + std::to_string(sample_worlds::pendulum::kRodId) + ".");
}

}  // namespace

