// Input controls on constraints: each command of a kind's input menu binds the quantity it names
// to the new input, so that the input drives the quantity in the runs that follow. The kinds map
// their commands onto the root's (activation condition, second quantity) and the two-point
// base's (its quantity), or bind quantities of their own.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "constraints/Forces.h"
#include "constraints/Gear.h"
#include "constraints/Pin.h"
#include "constraints/Pistons.h"
#include "constraints/Ropes.h"
#include "constraints/Slot.h"
#include "constraints/Springs.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"
#include "simulation/UnitHandler.h"

namespace {

constexpr int32_t kUnitNone = 0;
constexpr int32_t kUnitLengthCode = 0x01000000;
constexpr int32_t kUnitAngleCode = 0x00010000;
// Angles are in radians here, so half a turn is pi.
constexpr double kHalfTurn = std::numbers::pi;

// Null when the object is in no world, or when the world's handler is of another class. ToDisplay
// accepts that null and leaves values unconverted.
TWorldUnitHandler* UnitsOf(const TLink& object) {
  TWorldDoc* world = WorldOf(object);
  return world != nullptr ? dynamic_cast<TWorldUnitHandler*>(world->GetUnitHandler()) : nullptr;
}

double ToDisplay(const TWorldUnitHandler* units, int32_t unit, double value) {
  if (units == nullptr) return value;
  double factor = 1.0;
  units->GetToDisplayFactor(unit, factor);
  return value * factor;
}

}  // namespace

// ---- Root -------------------------------------------------------------------------------------

bool TCnstr::AttachInputControls(int16_t command, const Str255& first, const Str255& second,
                                 double& firstValue, double& secondValue, double& firstMinimum,
                                 double& firstMaximum, double& secondMinimum,
                                 double& secondMaximum) {
  TInputBinding inputs{{first, firstValue, firstMinimum, firstMaximum},
                       {second, secondValue, secondMinimum, secondMaximum}};
  // The first input decides: without it nothing is bound, even if a second one was made.
  if (!inputs.first.IsMade()) return false;
  return BindInputs(command, inputs);
}

// The end of the chain for the kinds' overrides, which translate their own command numbers into
// these two before passing them up. False tells the caller that no kind took the command.
bool TCnstr::BindInputs(int16_t command, TInputBinding& inputs) {
  if (command == kCmdEditActivation) {
    // The condition as it acts now: a constraint that always acts starts its input at 1.
    if (IsAlwaysActive()) activation_->SetConstant(1.0);
    BindInput(inputs.first, *activation_, kTagActivation, kUnitNone, kUnitRange);
    return true;
  }
  if (command == kCmdEditSecond) {
    // Tag 0 makes BindInput assign to the quantity directly instead of going through a property.
    BindInput(inputs.first, *second_, 0, kUnitNone, kUnitRange);
    return true;
  }
  return false;
}

// Makes the input's name the text of the quantity, then gives the control a start value and a
// range in display units. The range comes in the quantity's own units. A side whose input was not
// made is skipped, so callers may pass an optional second side unchecked.
void TCnstr::BindInput(TInputSide& side, TFormula& quantity, uint32_t tag, int32_t unit,
                       TInputRange range) {
  if (!side.IsMade()) return;
  TWorldUnitHandler* units = UnitsOf(*this);
  // Read before the binding, which replaces the text this value comes from.
  const double before = quantity.GetValue();
  // The text is set on a copy, so the quantity stays as it was until the finished formula is put
  // in as a whole.
  TFormula bound(quantity);
  bound.SetFormattedText(side.name, units, unit);
  // If the new text yields no value yet, the old one is stored in its place: a quantity of 5 goes
  // on answering 5. With no old value either, nothing is stored.
  if (bound.GetValue() == TFormula::kNoValue && before != TFormula::kNoValue)
    bound.StoreConstant(before);
  if (tag != 0) {
    // Setting through the tag lets the kind's own SetFormulaProperty do whatever that property
    // needs. The branch without a tag has to mark the change itself.
    SetFormulaProperty(tag, bound);
  } else {
    quantity.Assign(bound);
    MarkChanged();
  }
  // A quantity that had no value leaves the control's start value as the caller gave it.
  if (before != TFormula::kNoValue) side.value = ToDisplay(units, unit, before);
  const double low = ToDisplay(units, unit, range.low);
  const double high = ToDisplay(units, unit, range.high);
  // A negative display factor would turn the range round: 0 to 3 with a factor of -2 gives 0 and
  // -6, sorted here to -6 and 0.
  side.minimum = std::min(low, high);
  side.maximum = std::max(low, high);
}

// Replaces the no-value marker by 0, so that the range helpers do not calculate with the marker as
// if it were a number.
double TCnstr::StartValue(const TFormula& quantity) {
  const double value = quantity.GetValue();
  return value == TFormula::kNoValue ? 0.0 : value;
}

// Keeps the sign of the value and puts it in the middle of the range: 5 gives 0 to 10, -3 gives -6
// to 0. Zero has no size to go by and gets -1 to 1, so that the control can still move.
TInputRange TCnstr::RangeAround(double value) {
  if (value > 0.0) return {0.0, 2.0 * value};
  if (value < 0.0) return {2.0 * value, 0.0};
  return {-1.0, 1.0};
}

// For quantities without a meaningful sign: both 4 and -4 give 0 to 8, and 0 gives 0 to 1 instead
// of an empty range.
TInputRange TCnstr::RangeOfMagnitude(double value) {
  const double size = std::fabs(value);
  return {0.0, size > 0.0 ? 2.0 * size : 1.0};
}

TInputRange TCnstr::RangeOfLength(double length) const {
  // At least ten snapping steps wide, so a short length still leaves room: with a step of 0.5, a
  // length of 2 gives 0 to 5 and a length of 4 gives 0 to 8.
  return {0.0, std::max(10.0 * WorldLengthStep(), 2.0 * std::fabs(length))};
}

TInputRange TCnstr::RangeOfAngle(double angle) {
  // Exactly one full turn, with the present angle in the middle.
  return {angle - kHalfTurn, angle + kHalfTurn};
}

// The result is above zero even without a world or with a snapping distance of 0, as the ranges
// built from it would otherwise collapse.
double TCnstr::WorldLengthStep() const {
  const TWorldDoc* world = WorldOf(*this);
  const double step = world != nullptr ? world->SnappingDistance() : 1.0;
  return step > 0.0 ? step : 1.0;
}

bool TTwoPointConstraint::BindInputs(int16_t command, TInputBinding& inputs) {
  // Commands other than the quantity's, the activation among them, go on towards the root.
  if (command != kCmdEditQuantity) return TConstraint::BindInputs(command, inputs);
  BindInput(inputs.first, Quantity(), kTagQuantity, QuantityUnit(),
            RangeAround(StartValue(Quantity())));
  return true;
}

// ---- Pins and slots ---------------------------------------------------------------------------

bool TPin::BindInputs(int16_t command, TInputBinding& inputs) {
  // The unqualified name is the pin's own command number, which the root would not recognize; the
  // qualified one is the root's. Other commands pass through unchanged.
  if (command == kCmdEditActivation) command = TCnstr::kCmdEditActivation;
  return TConstraint::BindInputs(command, inputs);
}

bool TSlot::BindInputs(int16_t command, TInputBinding& inputs) {
  if (command == kCmdEditActivation) command = TCnstr::kCmdEditActivation;
  return TLockableCnstr::BindInputs(command, inputs);
}

// ---- Forces and torques -----------------------------------------------------------------------

bool TForce::BindInputs(int16_t command, TInputBinding& inputs) {
  constexpr int16_t kCmdActivation = 5300;
  if (command == kCmdActivation) return TForceBase::BindInputs(kCmdEditActivation, inputs);
  // One unit comes back for each quantity the command edits. An empty list means that the command
  // is not one of the force's own and goes to the base.
  const std::vector<int32_t> units = ApplyCommand(command);
  if (units.empty()) return TForceBase::BindInputs(command, inputs);
  // The quantities of the command in order: the pair in force, or one of its cartesian pair.
  constexpr int16_t kCmdOnlyY = 5303;
  // Under a cartesian force the command for y alone makes y the first quantity, so the first input
  // drives it; the other commands start with x.
  const uint32_t firstTag =
      IsPolar() ? kTagForceLength : (command == kCmdOnlyY ? kTagForceY : kTagForceX);
  // Used only when the command edits two quantities, which is when a second unit came back.
  const uint32_t secondTag = IsPolar() ? kTagForceAngle : kTagForceY;
  // A polar force's magnitude is never negative; its direction and the components are signed.
  const auto bind = [this](TInputSide& side, uint32_t tag, int32_t unit) {
    // The result is used unchecked, so bind may only be given tags that the force answers with a
    // formula.
    TFormula& quantity = *GetFormulaProperty(tag, nullptr, nullptr, nullptr, nullptr);
    const double value = StartValue(quantity);
    // A magnitude of 6 gets 0 to 12, a component of -6 gets -12 to 0, and an angle gets half a
    // turn to either side.
    const TInputRange range = tag == kTagForceAngle    ? RangeOfAngle(value)
                              : tag == kTagForceLength ? RangeOfMagnitude(value)
                                                       : RangeAround(value);
    BindInput(side, quantity, tag, unit, range);
  };
  bind(inputs.first, firstTag, units[0]);
  if (units.size() > 1) bind(inputs.second, secondTag, units[1]);
  return true;
}

bool TTorque::BindInputs(int16_t command, TInputBinding& inputs) {
  constexpr int16_t kCmdActivation = 5290;
  constexpr int16_t kCmdMoment = 5291;
  // The torque's menu numbers are turned into the shared ones, and the two-point base does the
  // binding with the unit of the torque's quantity.
  if (command == kCmdActivation) command = kCmdEditActivation;
  if (command == kCmdMoment) command = kCmdEditQuantity;
  return TTwoPointConstraint::BindInputs(command, inputs);
}

// ---- Ropes ------------------------------------------------------------------------------------

bool TLRope::BindInputs(int16_t command, TInputBinding& inputs) {
  if (command == kCmdEditActivation) command = TCnstr::kCmdEditActivation;
  // A rope's elasticity is the root's second quantity, so the root binds it.
  if (command == kCmdEditElasticity) command = TCnstr::kCmdEditSecond;
  if (command != kCmdEditLength) return TTwoPointConstraint::BindInputs(command, inputs);
  const double step = WorldLengthStep();
  const double length = StartValue(Quantity());
  // The range starts at one step, not at 0, so the input cannot shrink the rope to nothing. With a
  // step of 0.1, a length of 3 gives 0.1 to 6, and a length of 0.2 gives 0.1 to 1.
  BindInput(inputs.first, Quantity(), kTagQuantity, QuantityUnit(),
            {step, std::max(10.0 * step, 2.0 * length)});
  return true;
}

bool TRRope::BindInputs(int16_t command, TInputBinding& inputs) {
  if (command == kCmdEditActivation) command = TCnstr::kCmdEditActivation;
  if (command == kCmdEditElasticity) command = TCnstr::kCmdEditSecond;
  if (command != kCmdEditMaxRotation) return TConstraint::BindInputs(command, inputs);
  // The limit belongs to this kind and not to the two-point base, so it is bound here under its
  // own tag and with the angle unit.
  BindInput(inputs.first, MaxRotation(), kTagMaxRotation, kUnitAngleCode,
            RangeOfAngle(StartValue(MaxRotation())));
  return true;
}

// ---- Springs and dampers ----------------------------------------------------------------------

bool TSpringBase::BindInputs(int16_t command, TInputBinding& inputs) {
  // Linear and rotational springs have separate runs of commands in the same order: activation,
  // constant, rest value. The offset lets one set of tests serve both.
  const int16_t first = IsRotational() ? kCommandRotationalInputs : kCommandLinearInputs;
  const int offset = command - first;
  if (offset == 0) return TXCnstr::BindInputs(kCmdEditActivation, inputs);
  if (offset == 1) {
    // A stiffness is never negative: a negative one would push the ends apart ever harder.
    const double constant = StartValue(Quantity());
    // A linear spring's present constant becomes the top of the range, so the input can only
    // soften it: 50 gives 0.5 to 50. A rotational spring, or a constant that is not positive, gets
    // 0 to twice its size.
    const TInputRange range = IsRotational() || constant <= 0.0
                                  ? RangeOfMagnitude(constant)
                                  : TInputRange{constant / 100.0, constant};
    BindInput(inputs.first, Quantity(), kTagQuantity, QuantityUnit(), range);
    return true;
  }
  if (offset != 2) return TXCnstr::BindInputs(command, inputs);
  // Without a positive exponent the rest value is not offered to an input: the command is reported
  // as not taken and nothing is changed.
  if (GetExponent() <= 0) return false;
  const double rest = StartValue(RestValue());
  if (IsRotational()) {
    BindInput(inputs.first, RestValue(), kTagRestValue, kUnitAngleCode, RangeOfAngle(rest));
  } else {
    BindInput(inputs.first, RestValue(), kTagRestValue, kUnitLengthCode, RangeOfLength(rest));
  }
  return true;
}

bool TDamperBase::BindInputs(int16_t command, TInputBinding& inputs) {
  // The damper has two commands in a row, activation and then damping; anything else goes to the
  // base.
  if (command == kCommandInputs) return TXCnstr::BindInputs(kCmdEditActivation, inputs);
  if (command != kCommandInputs + 1) return TXCnstr::BindInputs(command, inputs);
  // A negative damping would feed the motion instead of taking it away.
  BindInput(inputs.first, Quantity(), kTagQuantity, QuantityUnit(),
            RangeOfMagnitude(StartValue(Quantity())));
  return true;
}

// ---- Motors and actuators ---------------------------------------------------------------------

TInputRange TPiston::PositionRange() const {
  // Does not depend on the present position: with a step of 0.5 the range is 0.5 to 5, which keeps
  // the length above zero.
  const double step = WorldLengthStep();
  return {step, 10.0 * step};
}

TInputRange TRPiston::PositionRange() const {
  return {-kHalfTurn, kHalfTurn};
}

bool TPiston::BindInputs(int16_t command, TInputBinding& inputs) {
  // Handled before ApplyCommand, which therefore does not see the activation command.
  if (command == CommandBase()) return TTwoPointConstraint::BindInputs(kCmdEditActivation, inputs);
  constexpr int16_t kFirstLimitOffset = 6;
  // Offsets from 6 on name the limit of a drive, lower ones the drive itself. A command from
  // outside the menu may pass this test too, but its unit of 0 sends it to the base before the
  // result is used.
  const bool limit = command - CommandBase() >= kFirstLimitOffset;
  const int32_t unit = ApplyCommand(command);
  if (unit == 0) return TTwoPointConstraint::BindInputs(command, inputs);
  if (limit) {
    // The limit bounds the drive's size whatever its sign: it is a magnitude.
    BindInput(inputs.first, Limit(), kTagLimit, unit, RangeOfMagnitude(StartValue(Limit())));
    return true;
  }
  // A position gets the fixed range of the kind, which the rotational piston replaces by half a
  // turn either way. Other drives are ranged around their present value, so 3 gives 0 to 6.
  const TInputRange range =
      driveKind_ == kPosition ? PositionRange() : RangeAround(StartValue(Quantity()));
  BindInput(inputs.first, Quantity(), kTagQuantity, unit, range);
  return true;
}

// ---- Gears ------------------------------------------------------------------------------------

bool TGear::BindInputs(int16_t command, TInputBinding& inputs) {
  if (command == kCmdEditActivation) command = TCnstr::kCmdEditActivation;
  // Only the ratio and rod commands may go further, because the pointer from QuantityForCommand is
  // used unchecked below.
  if (command != kCmdEditRatio && command != kCmdEditRod)
    return TTwoPointConstraint::BindInputs(command, inputs);
  // Binding ends the automatic ratio, or the rod that always acts, as editing does.
  int32_t unit = 0;
  // This call also fills in the unit, so it has to come before either binding.
  TFormula& quantity = *QuantityForCommand(command, unit);
  if (command == kCmdEditRod) {
    BindInput(inputs.first, quantity, kTagGearRod, unit, kUnitRange);
  } else {
    // The ratio keeps its sense of rotation: 2 gives 0 to 4, and -2 gives -4 to 0. The rod above
    // takes the same fixed range as an activation condition, whatever its present value.
    BindInput(inputs.first, quantity, kTagGearRatio, unit, RangeAround(StartValue(quantity)));
  }
  return true;
}
