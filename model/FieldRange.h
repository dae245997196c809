#pragma once
// The range a typed value must keep: one rule for every place that takes a number or a formula
// for an object's field (dialogs, the floating windows, the coordinates bar, the point table,
// a script). The range is the object's own answer to its field query; the value checked is the
// constant typed, or the value of a formula that reads nothing of the world, which is known as
// soon as it is typed. A formula that reads the world is checked by the run, frame by frame.

#include <cstdint>
#include <limits>

class TFormula;
class TLink;

// Errors of a value outside its range (texts 2 and 3 of the entry error list), and of a value
// that is no number at all (text 5): a formula of no object whose evaluation fails, as 1/0 does.
inline constexpr int16_t kErrBelowMinimum = 2;
inline constexpr int16_t kErrAboveMaximum = 3;
inline constexpr int16_t kErrNoNumber = 5;

// The lowest value of a quantity that must be above zero: a body's size, mass, moment or
// density. Zero itself would make a body without area or inertia, which nothing can move.
inline constexpr double kLowestPositive = std::numeric_limits<double>::min();

// The largest magnitude of a place (a body's or a point's coordinate) and of a force field's
// constant, and the largest size of a body: beyond it the products a run forms of them (a mass
// times a distance squared, a constant times two masses over a distance) leave no room in a
// number, and no run could take the world.
inline constexpr double kLargestMagnitude = 1e15;

// The unit kind of a length, whose range is never below zero when the object sets no limit.
inline constexpr uint32_t kLengthUnitKind = 0x01000000;

struct TFieldRange {
  double lowest = -std::numeric_limits<double>::max();
  double highest = std::numeric_limits<double>::max();

  // Narrowed to what another object also allows.
  void Narrow(const TFieldRange& other);
  bool Contains(double value) const { return value >= lowest && value <= highest; }
};

// The range of a place or a field's constant: either way up to kLargestMagnitude.
inline constexpr TFieldRange kMagnitudeRange{-kLargestMagnitude, kLargestMagnitude};

// The range an object's answer gives. A range of (0, 0) is an answer that sets no limit; a length
// so answered (a rope's) is still never below zero, which no rope, rod or separator can keep.
TFieldRange RangeOfAnswer(double lower, double upper, uint32_t unitKind);

// The range of the object's formula property, as its field query answers it.
TFieldRange FormulaPropertyRange(TLink& object, uint32_t tag);

// The value a check can judge now: the constant, or the value of a formula that compiled and
// reads nothing of the world, which is not a number (NaN) when its evaluation failed. False for
// any other formula.
bool KnownValue(const TFormula& formula, double& value);

// 0 when the value is in the range or cannot be known before a run; else kErrBelowMinimum,
// kErrAboveMaximum, or kErrNoNumber for a value that is no number.
int16_t CheckInRange(const TFormula& formula, const TFieldRange& range);
int16_t CheckInRange(double value, const TFieldRange& range);
