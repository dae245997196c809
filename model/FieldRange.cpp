#include "model/FieldRange.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/Formula.h"
#include "model/Link.h"

void TFieldRange::Narrow(const TFieldRange& other) {
  lowest = std::max(lowest, other.lowest);
  highest = std::min(highest, other.highest);
}

TFieldRange RangeOfAnswer(double lower, double upper, uint32_t unitKind) {
  TFieldRange range;
  if (lower == 0.0 && upper == 0.0) {
    if (unitKind == kLengthUnitKind) range.lowest = 0.0;
    return range;
  }
  range.lowest = lower;
  range.highest = upper;
  return range;
}

TFieldRange FormulaPropertyRange(TLink& object, uint32_t tag) {
  TFieldRange unlimited;
  double lower = unlimited.lowest;
  double upper = unlimited.highest;
  int32_t dimension = 0;
  uint16_t flag = 1;
  if (object.GetFormulaProperty(tag, &lower, &upper, &dimension, &flag) == nullptr)
    return unlimited;
  return RangeOfAnswer(lower, upper, static_cast<uint32_t>(dimension));
}

bool KnownValue(const TFormula& formula, double& value) {
  if (!formula.IsFormula()) {
    value = formula.GetValue();
    return true;
  }
  if (formula.CompileError() != 0 || formula.NeedsWorld()) return false;
  value = formula.GetValue();
  // A formula that reads nothing of the world has its value as soon as it compiles; one that
  // still has none failed to evaluate (1/0, sqrt(-1)), and never will have one.
  if (value == TFormula::kNoValue) value = std::numeric_limits<double>::quiet_NaN();
  return true;
}

int16_t CheckInRange(double value, const TFieldRange& range) {
  // A value that is no number is in no range: nothing can hold it.
  if (std::isnan(value)) return kErrNoNumber;
  if (value < range.lowest) return kErrBelowMinimum;
  if (value > range.highest) return kErrAboveMaximum;
  return 0;
}

int16_t CheckInRange(const TFormula& formula, const TFieldRange& range) {
  double value = 0.0;
  if (!KnownValue(formula, value)) return 0;
  return CheckInRange(value, range);
}
