#include "model/FieldRange.h"

#include <limits>

#include <gtest/gtest.h>

#include "model/Formula.h"

namespace {

TFormula Text(const char* text) {
  TFormula formula;
  formula.SetFromPieces(Str255(text));
  return formula;
}

// A constant and a formula that reads nothing of the world are judged by their value; a formula
// that reads the world, or does not compile, is left to the run.
TEST(FieldRangeTest, KnownValuesAreCheckedAndWorldFormulasAreLeftToTheRun) {
  const TFieldRange range{0.0, 10.0};
  EXPECT_EQ(CheckInRange(TFormula(-0.1), range), kErrBelowMinimum);
  EXPECT_EQ(CheckInRange(TFormula(0.0), range), 0);
  EXPECT_EQ(CheckInRange(TFormula(10.0), range), 0);
  EXPECT_EQ(CheckInRange(TFormula(1e300), range), kErrAboveMaximum);
  EXPECT_EQ(CheckInRange(Text("1-2"), range), kErrBelowMinimum);
  EXPECT_EQ(CheckInRange(Text("3*4"), range), kErrAboveMaximum);
  EXPECT_EQ(CheckInRange(Text("1+2"), range), 0);
  EXPECT_EQ(CheckInRange(Text("body[1].p.x - 20"), range), 0);
  EXPECT_EQ(CheckInRange(Text("1 +"), range), 0);
  EXPECT_EQ(CheckInRange(std::numeric_limits<double>::quiet_NaN(), range), kErrNoNumber);
}

// A formula of no object whose evaluation fails has no value any range holds, the unlimited
// one included; one that reads the world may still come to a value during the run.
TEST(FieldRangeTest, AFormulaOfNoObjectWithoutAValueIsNoNumber) {
  const TFieldRange unlimited;
  for (const char* text : {"1/0", "sqrt(-1)", "2*(1/0)", "1e308*10"})
    EXPECT_EQ(CheckInRange(Text(text), unlimited), kErrNoNumber) << text;
  EXPECT_EQ(CheckInRange(Text("1/time"), unlimited), 0);
  EXPECT_EQ(CheckInRange(Text("1e16"), kMagnitudeRange), kErrAboveMaximum);
  EXPECT_EQ(CheckInRange(Text("-1e15"), kMagnitudeRange), 0);
}

// Above zero refuses zero itself; an answer of (0, 0) limits a length to zero and up and leaves
// any other quantity unlimited.
TEST(FieldRangeTest, AnswersBecomeRanges) {
  const TFieldRange positive = RangeOfAnswer(kLowestPositive, 1e308, kLengthUnitKind);
  EXPECT_EQ(CheckInRange(0.0, positive), kErrBelowMinimum);
  EXPECT_EQ(CheckInRange(1e-300, positive), 0);
  const TFieldRange length = RangeOfAnswer(0.0, 0.0, kLengthUnitKind);
  EXPECT_EQ(CheckInRange(-1e-9, length), kErrBelowMinimum);
  EXPECT_EQ(CheckInRange(1e300, length), 0);
  const TFieldRange angle = RangeOfAnswer(0.0, 0.0, 0x00010000);
  EXPECT_EQ(CheckInRange(-1e300, angle), 0);
  TFieldRange narrowed = RangeOfAnswer(-5.0, 5.0, 0);
  narrowed.Narrow(RangeOfAnswer(0.0, 0.0, kLengthUnitKind));
  EXPECT_EQ(narrowed.lowest, 0.0);
  EXPECT_EQ(narrowed.highest, 5.0);
}

}  // namespace
