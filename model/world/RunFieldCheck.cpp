#include "model/world/RunFieldCheck.h"

#include <cctype>
#include <cstdio>

#include "core/Alert.h"
#include "core/Failure.h"
#include "core/Tag.h"
#include "model/FieldRange.h"
#include "model/Formula.h"
#include "model/Link.h"
#include "model/Thing.h"
#include "model/WorldClassIds.h"
#include "model/world/WorldDoc.h"

namespace {

// The run refuses a world whose mechanical model is not valid.
constexpr int16_t kErrModelNotValid = -28700;

// A constraint's quantity, which the ropes and rods call their length.
constexpr uint32_t kTagLength = MakeTag("a___");

// The fields that carry a range, with the words a message uses for them, and whether only the
// value the run starts from counts (a body's start velocity or place), and whether it is a start
// speed. Each object answers for its own tags; one that does not have the field answers none.
struct RangedField {
  uint32_t tag;
  const char* words;
  bool startOnly = false;
  bool speed = false;
};
constexpr RangedField kRangedFields[] = {
    {MakeTag("m___"), "mass"},
    {MakeTag("mome"), "moment of inertia"},
    {MakeTag("elas"), "elasticity"},
    {MakeTag("sfri"), "static friction"},
    {MakeTag("dfri"), "kinetic friction"},
    {MakeTag("rctW"), "width"},
    {MakeTag("rctH"), "height"},
    {MakeTag("Radu"), "radius"},
    {kTagLength, "length"},
    {MakeTag("v__x"), "start vx", true, true},
    {MakeTag("v__y"), "start vy", true, true},
    {MakeTag("v__r"), "start spin", true, true},
    // A body's place and its centre of mass's, and a point's place on its body.
    {MakeTag("pM_x"), "x", true},
    {MakeTag("pM_y"), "y", true},
    {MakeTag("comX"), "centre of mass x", true},
    {MakeTag("comY"), "centre of mass y", true},
    {MakeTag("p__x"), "x", true},
    {MakeTag("p__y"), "y", true},
};

// The constraints a message names by their own kind, as the class registry numbers them: the
// user finds "gear 12" or "rope 4" in the world where "constraint 4" could be any of a dozen.
constexpr int16_t kGearClass = 436;
constexpr int16_t kLineRopeClass = 680;
constexpr int16_t kRodClass = 681;
constexpr uint32_t kTagRopeType = MakeTag("tyRo");
constexpr uint16_t kSeparatorType = 1;

// The type a rope answers: a separator pushes, a rope pulls.
uint16_t RopeType(TLink& rope) {
  uint16_t type = 0;
  rope.GetShortProperty(kTagRopeType, type, nullptr);
  return type;
}

const char* KindWord(const TLink& object) {
  if (object.IsMemberClass(kGearClass)) return "gear";
  // A rod keeps the word "constraint", which messages have named it by so far.
  if (object.IsMemberClass(kLineRopeClass) && !object.IsMemberClass(kRodClass))
    // The property getters change nothing of the object.
    return RopeType(const_cast<TLink&>(object)) == kSeparatorType ? "separator" : "rope";
  if (object.IsMemberClass(world_class::kBody)) return "body";
  if (object.IsMemberClass(world_class::kPoint)) return "point";
  if (object.IsMemberClass(world_class::kConstraint)) return "constraint";
  if (object.IsMemberClass(world_class::kInput)) return "input";
  if (object.IsMemberClass(world_class::kMeter)) return "meter";
  return "object";
}

std::string NumberText(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// What a message says a value must be to keep its range.
std::string LimitText(int16_t error, const TFieldRange& range) {
  if (error == kErrAboveMaximum) return "at most " + NumberText(range.highest);
  if (error == kErrBelowMinimum)
    return range.lowest == kLowestPositive ? std::string("above zero")
                                           : "at least " + NumberText(range.lowest);
  return "a number from " + NumberText(range.lowest) + " to " + NumberText(range.highest);
}

// A value as a message states it: a value that is no number is said to have none.
std::string StatedValue(double value) {
  return value != value ? std::string("has no value") : "is " + NumberText(value);
}

}  // namespace

std::string DescribeObject(const TLink& object) {
  std::string what = std::string(KindWord(object)) + " " + std::to_string(object.GetIdentifier());
  const auto* named = dynamic_cast<const TNamedLink*>(&object);
  if (named != nullptr && !named->GetName().IsEmpty())
    what += std::string(" (\"") + named->GetName().AsCString() + "\")";
  return what;
}

namespace {

// An object that says it cannot take part in a run as it stands (a gear whose ends are on one
// body) stops it before the solver refuses the whole model without saying which object it is.
void RefuseIfCannotRun(TLink& object) {
  Str255 reason;
  if (object.GetStringProperty(kTagRunRefusal, reason, nullptr) == 0 || reason.IsEmpty()) return;
  std::string detail = DescribeObject(object) + " " + reason.AsCString();
  detail[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(detail[0])));
  FailureDetailText() = Str255(detail.c_str());
  ThrowFailure(kErrModelNotValid, 0);
}

// The first ranged field of the world whose value, as the test takes it, is outside its range:
// fails with the model error and a detail naming the object and the field. The test answers
// whether the formula's value is one to judge, and that value.
void CheckRangedFields(const TWorldDoc& world, const std::string& when,
                       bool (*judged)(const TFormula&, double&), bool duringRun) {
  for (TLink* object : world.Objects()) {
    // The background (0) has no mass of its own: it never moves.
    if (object == nullptr || object->GetIdentifier() <= 0) continue;
    if (!duringRun) RefuseIfCannotRun(*object);
    for (const RangedField& field : kRangedFields) {
      if (duringRun && field.startOnly) continue;
      TFieldRange range;
      double lower = range.lowest;
      double upper = range.highest;
      int32_t dimension = 0;
      uint16_t flag = 1;
      const TFormula* formula =
          object->GetFormulaProperty(field.tag, &lower, &upper, &dimension, &flag);
      if (formula == nullptr) continue;
      range = RangeOfAnswer(lower, upper, static_cast<uint32_t>(dimension));
      double value = 0.0;
      if (!judged(*formula, value)) continue;
      const int16_t error = CheckInRange(value, range);
      if (error == 0) continue;
      const std::string detail = "The " + std::string(field.words) + " of " +
                                 DescribeObject(*object) + " " + StatedValue(value) + when +
                                 "; it must be " + LimitText(error, range) +
                                 ". Change it in its Properties.";
      FailureDetailText() = Str255(detail.c_str());
      ThrowFailure(kErrModelNotValid, 0);
    }
  }
}

// A formula's value as a frame of the run shows it: one that reads the world and has a value.
bool ValueOfTheFrame(const TFormula& formula, double& value) {
  if (!formula.NeedsWorld()) return false;
  value = formula.GetValue();
  return value != TFormula::kNoValue;
}

}  // namespace

std::string DescribeStartSpeeds(TLink& object) {
  std::string speeds;
  for (const RangedField& field : kRangedFields) {
    if (!field.speed) continue;
    const TFormula* formula = object.GetFormulaProperty(field.tag, nullptr, nullptr, nullptr,
                                                        nullptr);
    double value = 0.0;
    if (formula == nullptr || !KnownValue(*formula, value) || value == 0.0) continue;
    if (!speeds.empty()) speeds += " and ";
    speeds += std::string("its ") + field.words + " is " + NumberText(value);
  }
  return speeds;
}

std::string ConcernedFieldNote(TLink& object, const TLink* load) {
  // A rope or rod whose length comes to zero has no direction left to hold its ends along; a
  // separator only keeps its ends apart, which any length allows.
  if (!object.IsMemberClass(kLineRopeClass)) return "";
  if (!object.IsMemberClass(kRodClass) && RopeType(object) == kSeparatorType) return "";
  const TFormula* length =
      object.GetFormulaProperty(kTagLength, nullptr, nullptr, nullptr, nullptr);
  if (length == nullptr || !length->NeedsWorld()) return "";
  Str255 text;
  length->GetText(text);
  const std::string given = std::string("Its length is ") + text.AsCString();
  if (load != nullptr)
    return given + ", which changes as the run goes: shortened, it drew " +
           DescribeObject(*load) +
           " onto a pulley, over which no load can pass. Keep the length long enough to reach "
           "over its pulleys in its Properties.";
  return given +
         ", which changes as the run goes: a length that comes to zero or below leaves it no "
         "direction to pull along. Keep the length above zero in its Properties.";
}

void CheckFieldsForRun(const TWorldDoc& world) {
  // A body whose shape cannot be measured (a polygon that encloses no area) has no mass or
  // moment of its own to move by: the run refuses it, naming it, as it names a body of no moment.
  for (TLink* object : world.Objects()) {
    auto* thing = dynamic_cast<TThing*>(object);
    if (thing == nullptr || object->GetIdentifier() <= 0) continue;
    const auto error = static_cast<int16_t>(thing->GetShapeError(1));
    if (error == 0) continue;
    const std::string detail = "It is " + DescribeObject(*object) + ".";
    FailureDetailText() = Str255(detail.c_str());
    ThrowFailure(error, 0);
  }
  CheckRangedFields(world, "", KnownValue, false);
}

void CheckShownFieldsOfRun(const TWorldDoc& world, int32_t frame) {
  CheckRangedFields(world, " at frame " + std::to_string(frame), ValueOfTheFrame, true);
}
