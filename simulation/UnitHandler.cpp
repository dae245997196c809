/*
 * Converts values between internal and display units, writes and reads them as text, and files the
 * settings that govern both. The array units_ holds one unit index per quantity; ChosenUnit turns
 * an index into a table row, and InternalPerDisplay combines those rows into the size of the
 * display unit for a dimension code. The two conversion factors are that size and its inverse.
 * GetUnitName takes the same path of own unit, torque, then base units, so the two must change
 * together or labels will not match their numbers. Property tags end in the setters, which call
 * Changed(), while ReadBlockContents fills the fields directly.
 */
#include "simulation/UnitHandler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>

#include "core/ClassRegistry.h"
#include "core/geometry/NumberFormat.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "simulation/DimensionCode.h"

namespace {

// The pointer is a function-local static, so it exists from the first call on, whatever the order
// of start-up. It stays null until RegisterUnitHandler fills it.
std::unique_ptr<TWorldUnitHandler>& GlobalHandler() {
  static std::unique_ptr<TWorldUnitHandler> handler;
  return handler;
}

TObject* CreateUnitHandler() {
  return new TWorldUnitHandler();
}

// Strips spaces only; tabs stay. The result is a view into the caller's characters, so it must not
// outlive them.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

// "²", "³" or "^n" after a unit symbol.
void AppendPower(std::string& name, int power) {
  // Callers pass the absolute value of a non-zero power. Power 1 adds nothing, 2 and 3 use the
  // single-byte characters B2 and B3, and 4 gives "^4".
  if (power == 2) {
    name += '\xB2';
  } else if (power == 3) {
    name += '\xB3';
  } else if (power != 1) {
    name += '^' + std::to_string(power);
  }
}

// The format must take a precision and a double, as "%.*f" does: 2 digits and 3.14159 give "3.14".
// The first call only measures and the second writes. The extra byte is for the terminator and is
// cut off again at the end. A failed measurement gives empty text.
std::string PrintfText(const char* format, int digits, double value) {
  const int size = std::snprintf(nullptr, 0, format, digits, value);
  std::string text(static_cast<size_t>(std::max(size, 0)) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, digits, value);
  text.resize(static_cast<size_t>(std::max(size, 0)));
  return text;
}

}  // namespace

TWorldUnitHandler::TWorldUnitHandler() {
  SetUnitSystem(1);
}

// Quantities count from 1 and the array from 0. The result is null for a quantity without a
// definition or when no table row has the stored index, so callers test it.
const TUnitDefinition* TWorldUnitHandler::ChosenUnit(int quantity) const {
  const TUnitQuantity* definition = FindUnitQuantity(quantity);
  return definition != nullptr ? FindUnit(*definition, units_[quantity - 1]) : nullptr;
}

// Unit 0 and a missing unit both count as size 1.0, which leaves a product of sizes unchanged.
double TWorldUnitHandler::BaseSize(int quantity) const {
  const TUnitDefinition* unit = ChosenUnit(quantity);
  return unit != nullptr && unit->index != 0 ? unit->size : 1.0;
}

double TWorldUnitHandler::InternalPerDisplay(uint32_t code) const {
  if (code == kDimensionNone || code == kDimensionNoUnit) return 1.0;
  // A quantity with a unit of its own (a force in pounds, a velocity in miles per hour).
  if (const TUnitQuantity* quantity = FindUnitQuantityByDimension(code)) {
    // Unit 0 means that the quantity has no unit of its own, so its size is derived from the base
    // units below.
    const TUnitDefinition* unit = ChosenUnit(quantity->number);
    if (unit != nullptr && unit->index != 0) return unit->size;
  }
  // Torque goes through force rather than the base exponents, so that a force unit chosen by hand
  // also counts in torques. With a force unit of size 4 and a length unit of size 0.5, the torque
  // unit has size 2.
  if (code == kDimensionTorque)
    return InternalPerDisplay(kDimensionForce) * InternalPerDisplay(kDimensionLength);
  // Otherwise the units it derives from; a current is a charge per time.
  const double time = BaseSize(kQuantityTime);
  // Each base size is raised to its exponent in the code; exponent 0 gives 1 and drops out. With
  // length exponent 1, time exponent -1, a distance unit of 1000 and a time unit of 3600, the
  // result is 1000 / 3600, about 0.278.
  return std::pow(BaseSize(kQuantityMass), DimensionExponent(code, DimensionBase::kMass)) *
         std::pow(BaseSize(kQuantityDistance), DimensionExponent(code, DimensionBase::kLength)) *
         std::pow(time, DimensionExponent(code, DimensionBase::kTime)) *
         std::pow(BaseSize(kQuantityRotation), DimensionExponent(code, DimensionBase::kAngle)) *
         std::pow(BaseSize(kQuantityCharge) / time,
                  DimensionExponent(code, DimensionBase::kCurrent));
}

// The inverse of the unit's size: with a unit of 0.5 internal units the factor is 2, so an
// internal 3 is shown as 6.
void TWorldUnitHandler::GetToDisplayFactor(int32_t code, double& factor) const {
  factor = 1.0 / InternalPerDisplay(static_cast<uint32_t>(code));
}

void TWorldUnitHandler::GetFromDisplayFactor(int32_t code, double& factor) const {
  factor = InternalPerDisplay(static_cast<uint32_t>(code));
}

double TWorldUnitHandler::GetDisplayFactor(int32_t code) {
  double factor = 1.0;
  GetToDisplayFactor(code, factor);
  return factor;
}

void TWorldUnitHandler::ConvertToDisplay(int32_t code, double* value) const {
  if (value == nullptr) return;
  // Wrapping comes before scaling because the full turn of 2 pi is in internal radians. The
  // remainder lies between -pi and pi, so 3 pi / 2 becomes -pi / 2. An infinite value is left
  // alone, since its remainder would be NaN.
  if (wrapAngles_ && static_cast<uint32_t>(code) == kDimensionAngle && std::isfinite(*value))
    *value = std::remainder(*value, 2.0 * std::numbers::pi);
  double factor = 1.0;
  GetToDisplayFactor(code, factor);
  *value *= factor;
}

// Only scales: a typed angle of several turns keeps them, even with wrapping on.
void TWorldUnitHandler::ConvertFromUser(int32_t code, double* value) const {
  if (value == nullptr) return;
  double factor = 1.0;
  GetFromDisplayFactor(code, factor);
  *value *= factor;
}

void TWorldUnitHandler::GetUnitName(int32_t signedCode, Str255& out) const {
  // Cleared first, so that the early return for codes without a unit leaves an empty name.
  out = Str255();
  const auto code = static_cast<uint32_t>(signedCode);
  if (code == kDimensionNone || code == kDimensionNoUnit) return;
  if (const TUnitQuantity* quantity = FindUnitQuantityByDimension(code)) {
    const TUnitDefinition* unit = ChosenUnit(quantity->number);
    if (unit != nullptr && unit->index != 0) {
      out.Assign(unit->symbol);
      return;
    }
  }
  // Joins the names of the force and length units with a raised dot, matching how
  // InternalPerDisplay multiplies their sizes.
  if (code == kDimensionTorque) {
    Str255 force;
    Str255 length;
    GetUnitName(static_cast<int32_t>(kDimensionForce), force);
    GetUnitName(static_cast<int32_t>(kDimensionLength), length);
    out = force;
    out.AppendChar('\xB7');
    out.Append(length);
    return;
  }
  // Base symbols with their powers: mass, length, time, angle, charge (a current is written as
  // a charge per time).
  const int current = DimensionExponent(code, DimensionBase::kCurrent);
  // The current's power moves to charge and is taken from time, so current 1 with time 0 gives
  // charge 1 and time -1, written like "C/s". The order of the rows is the order of the symbols in
  // the name.
  const struct {
    int quantity;
    int power;
  } parts[] = {
      {kQuantityMass, DimensionExponent(code, DimensionBase::kMass)},
      {kQuantityDistance, DimensionExponent(code, DimensionBase::kLength)},
      {kQuantityTime, DimensionExponent(code, DimensionBase::kTime) - current},
      {kQuantityRotation, DimensionExponent(code, DimensionBase::kAngle)},
      {kQuantityCharge, current},
  };
  std::string numerator;
  std::string denominator;
  int below = 0;
  for (const auto& part : parts) {
    if (part.power == 0) continue;
    const TUnitDefinition* unit = ChosenUnit(part.quantity);
    // The sign of the power picks the side of the fraction, and the power is then written without
    // its sign. With kg, m and s chosen, powers 1, 2 and -2 give "kg\xB7m\xB2" above and "s\xB2"
    // below.
    std::string& side = part.power > 0 ? numerator : denominator;
    if (!side.empty()) side += '\xB7';
    side += unit != nullptr ? unit->symbol : "";
    AppendPower(side, std::abs(part.power));
    if (part.power < 0) ++below;
  }
  // A name with nothing above the line starts with "1", as in "1/s". Brackets appear only when two
  // or more symbols stand below, so that the slash covers them all.
  std::string name = numerator.empty() && !denominator.empty() ? "1" : numerator;
  if (!denominator.empty()) name += below > 1 ? "/(" + denominator + ")" : "/" + denominator;
  out.Assign(name.substr(0, static_cast<size_t>(Str255::kCapacity)).c_str());
}

void TWorldUnitHandler::FormatNumberWithDigits(double value, int16_t digits, Str255& out) const {
  // The count is clamped here, at the point of use, because SetDigits stores whatever it is given.
  const int kept = std::clamp<int>(digits, 0, kMaxFormatDigits);
  if (format_ == kNumberFormatAutomatic) {
    FormatNumber(out, static_cast<int16_t>(kept), value);
    return;
  }
  // Text stays empty for the floating format, which sends it to the exponent form below. Fixed
  // text that is too long ends there too: 1e300 with 4 digits would take 306 characters.
  std::string text;
  if (format_ == kNumberFormatFixed) text = PrintfText("%.*f", kept, value);
  // A number too large for a counted string in fixed notation is written with its exponent,
  // rather than cut.
  if (text.empty() || text.size() > static_cast<size_t>(Str255::kCapacity))
    text = PrintfText("%.*e", kept, value);
  out.Assign(text.c_str());
}

void TWorldUnitHandler::FormatValue(int32_t code, int16_t option, int16_t maxDigits, double value,
                                    Str255& out) const {
  // The value is a copy, so converting it in place does not touch the caller's number.
  ConvertToDisplay(code, &value);
  // The smaller count wins: a setting of 4 with a limit of 2 writes 2 digits.
  const int16_t digits = std::min(digits_, maxDigits);
  if (option != 0) {
    FormatNumberWithDigits(value, digits, out);
    return;
  }
  // Labels (rulers, marks) take the compact automatic form whatever the document's format.
  FormatNumber(out, static_cast<int16_t>(std::clamp<int>(digits, 0, kMaxFormatDigits)), value);
}

void TWorldUnitHandler::GetFormattedValue(int32_t code, int16_t option, int16_t maxDigits,
                                          double value, Str255& out) {
  FormatValue(code, option, maxDigits, value, out);
}

bool TWorldUnitHandler::ReadQuantity(const Str255& text, int32_t code, double& value) const {
  std::string_view rest = Trim(std::string_view(text.Chars(), static_cast<size_t>(text.Length())));
  // std::from_chars does not accept a leading plus sign, so it is removed first.
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  double number = 0.0;
  const auto [end, error] =
      std::from_chars(rest.data(), rest.data() + rest.size(), number, std::chars_format::general);
  // The finite test is needed because from_chars also reads "inf" and "nan" as numbers.
  if (error != std::errc() || !std::isfinite(number)) return false;
  const std::string_view word = Trim(rest.substr(static_cast<size_t>(end - rest.data())));
  // A bare number is taken to be in the unit now shown.
  if (word.empty()) {
    ConvertFromUser(code, &number);
    value = number;
    return true;
  }
  if (const TUnitQuantity* quantity = FindUnitQuantityByDimension(static_cast<uint32_t>(code))) {
    // A named unit converts by its own size, whatever unit is chosen: "3 ft" with a size of 0.3048
    // gives 0.9144. Unit 0 is refused here because it has no size of its own to apply.
    const TUnitDefinition* unit = FindUnit(*quantity, FindUnitByWord(*quantity, word));
    if (unit != nullptr && unit->index != 0) {
      value = number * unit->size;
      return true;
    }
  }
  // The last resort is the label GetUnitName gives, which lets composed names such as
  // "kg\xB7m\xB2" be read back. It must match exactly, and the number is then in display units.
  Str255 shown;
  GetUnitName(code, shown);
  if (shown.IsEmpty() ||
      word != std::string_view(shown.Chars(), static_cast<size_t>(shown.Length())))
    return false;
  ConvertFromUser(code, &number);
  value = number;
  return true;
}

void TWorldUnitHandler::SetDigits(int16_t digits) {
  digits_ = digits;
  Changed();
}

void TWorldUnitHandler::SetNumberFormat(int16_t format) {
  format_ = format;
  Changed();
}

void TWorldUnitHandler::SetUnitSystem(int16_t code) {
  const TUnitSystemDefinition* system = FindUnitSystem(code);
  if (system == nullptr) {
    system_ = 0;
    return;
  }
  // Replaces all the units at once; the table lists them in quantity order, like units_.
  std::copy(std::begin(system->units), std::end(system->units), units_);
  system_ = code;
  Changed();
}

int16_t TWorldUnitHandler::GetUnit(int quantity) const {
  return quantity >= 1 && quantity <= kUnitQuantityCount ? units_[quantity - 1] : 0;
}

void TWorldUnitHandler::SetUnit(int quantity, int16_t index) {
  if (quantity < 1 || quantity > kUnitQuantityCount) return;
  units_[quantity - 1] = index;
  // Applies even when the index equals the present one, so setting any unit ends a named system.
  system_ = 0;
  Changed();
}

uint16_t TWorldUnitHandler::GetIntProperty(uint32_t tag, int32_t& value, void* extra) {
  if (tag != kTagDigits) return TLink::GetIntProperty(tag, value, extra);
  value = digits_;
  return 1;
}

void TWorldUnitHandler::SetIntProperty(uint32_t tag, int32_t value) {
  if (tag != kTagDigits) {
    TLink::SetIntProperty(tag, value);
    return;
  }
  SetDigits(static_cast<int16_t>(value));
}

namespace {

// Answers -1 for a tag that is no format. Zero could not serve, as it is the floating format.
int16_t FormatOfChoice(uint32_t tag) {
  if (tag == kTagFormatFixed) return kNumberFormatFixed;
  if (tag == kTagFormatFloating) return kNumberFormatFloating;
  if (tag == kTagFormatAutomatic) return kNumberFormatAutomatic;
  return -1;
}

}  // namespace

// The three format tags act as one group: each answers 1 only while its own format is in use.
uint16_t TWorldUnitHandler::GetChoiceProperty(uint32_t tag, int16_t& value, void* extra) {
  const int16_t format = FormatOfChoice(tag);
  if (format < 0) return TLink::GetChoiceProperty(tag, value, extra);
  value = format_ == format ? 1 : 0;
  return 1;
}

void TWorldUnitHandler::SelectChoice(uint32_t tag) {
  const int16_t format = FormatOfChoice(tag);
  if (format < 0) {
    TLink::SelectChoice(tag);
    return;
  }
  SetNumberFormat(format);
}

// Answers 0 for a tag that is neither the unit system nor a quantity, which the short properties
// use to decide whether to pass the tag to TLink.
uint16_t TWorldUnitHandler::GetIndexProperty(uint32_t tag, int16_t& value) {
  if (tag == kTagUnitSystem) {
    value = system_;
    return 1;
  }
  const TUnitQuantity* quantity = FindUnitQuantityByTag(tag);
  if (quantity == nullptr) return 0;
  value = units_[quantity->number - 1];
  return 1;
}

void TWorldUnitHandler::SetIndexProperty(uint32_t tag, int16_t value) {
  if (tag == kTagUnitSystem) {
    SetUnitSystem(value);
    return;
  }
  if (const TUnitQuantity* quantity = FindUnitQuantityByTag(tag)) SetUnit(quantity->number, value);
}

uint16_t TWorldUnitHandler::GetShortProperty(uint32_t tag, uint16_t& value, void* extra) {
  int16_t index = 0;
  if (GetIndexProperty(tag, index) == 0) return TLink::GetShortProperty(tag, value, extra);
  value = static_cast<uint16_t>(index);
  return 1;
}

void TWorldUnitHandler::SetShortProperty(uint32_t tag, uint16_t value) {
  // The index read here is dropped; the call only asks whether the tag belongs to this class.
  int16_t index = 0;
  if (GetIndexProperty(tag, index) == 0) {
    TLink::SetShortProperty(tag, value);
    return;
  }
  SetIndexProperty(tag, static_cast<int16_t>(value));
}

namespace {

// A unit's name as a menu offers it; a derived quantity's unit 0 has no name of its own.
const char* UnitMenuName(const TUnitDefinition& unit) {
  return unit.index == 0 ? "(none)" : unit.name;
}

constexpr const char* kCustomSystemName = "custom";

}  // namespace

uint16_t TWorldUnitHandler::GetMenuProperty(uint32_t tag, std::vector<TMenuEntry>& entries,
                                            int16_t& chosen, void*) {
  entries.clear();
  // The chosen value is a position in the list, not a unit index or system code. It stays -1 when
  // the stored unit is in no row of the table.
  chosen = -1;
  if (tag == kTagUnitSystem) {
    for (const TUnitSystemDefinition& system : UnitSystems()) {
      // Taken before the entry is added, so the present size is the position the entry will get.
      if (system.code == system_) chosen = static_cast<int16_t>(entries.size());
      entries.push_back({Str255(system.name), false});
    }
    // Reached with system 0 and also with a stored code that has no definition.
    if (chosen < 0) {
      chosen = static_cast<int16_t>(entries.size());
      entries.push_back({Str255(kCustomSystemName), false});
    }
    return 1;
  }
  const TUnitQuantity* quantity = FindUnitQuantityByTag(tag);
  if (quantity == nullptr) return 0;
  for (const TUnitDefinition& unit : quantity->units) {
    const bool current = unit.index == units_[quantity->number - 1];
    if (current) chosen = static_cast<int16_t>(entries.size());
    entries.push_back({Str255(UnitMenuName(unit)), false});
  }
  return 1;
}

void TWorldUnitHandler::SetMenuProperty(uint32_t tag, const Str255& text) {
  const std::string_view word(text.AsCString());
  if (tag == kTagUnitSystem) {
    for (const TUnitSystemDefinition& system : UnitSystems()) {
      if (word == system.name) SetUnitSystem(system.code);
    }
    return;
  }
  const TUnitQuantity* quantity = FindUnitQuantityByTag(tag);
  if (quantity == nullptr) return;
  // A negative index means that the word names no unit of this quantity, and the present unit
  // stays.
  const int16_t index = FindUnitByWord(*quantity, word);
  if (index >= 0) SetUnit(quantity->number, index);
}

void TWorldUnitHandler::ReportPropertyBlocks(uint32_t tag, uint16_t& found,
                                             BlockCallback blockCallback,
                                             ObjectCallback objectCallback, void* blockContext,
                                             void* objectContext) {
  // The test must cover every tag the property methods handle; a setting left out would go to
  // TLink and its block would not be reported.
  const bool setting = tag == kTagDigits || FormatOfChoice(tag) >= 0 ||
                       tag == kTagUnitSystem || FindUnitQuantityByTag(tag) != nullptr;
  if (!setting) {
    TLink::ReportPropertyBlocks(tag, found, blockCallback, objectCallback, blockContext,
                                objectContext);
    return;
  }
  blockCallback(kBlockUnitSettings, blockContext);
}

uint16_t TWorldUnitHandler::CanReadBlock(int16_t code) {
  return code == kBlockUnitSettings ? 1 : TLink::CanReadBlock(code);
}

uint16_t TWorldUnitHandler::ReadBlockContents(int16_t code, TObjectReader& reader) {
  if (code != kBlockUnitSettings) return TLink::ReadBlockContents(code, reader);
  // A damaged or hand-made document may hold any number here; what no dialog could have set is
  // brought into range and told, so that no dialog later refuses a value the user never typed.
  // Any unit system code is in range: one without a definition reads as custom.
  system_ = static_cast<int16_t>(reader.ReadInt());
  const int32_t digits = reader.ReadInt();
  digits_ = static_cast<int16_t>(std::clamp<int32_t>(digits, kFewestDecimalDigits, kMostDecimalDigits));
  // Compared with the full number as read: 40 becomes 17 and 0 becomes 1, and both are noted.
  if (digits_ != digits)
    reader.NoteMendedSetting("the decimal digits " + std::to_string(digits) + " became " +
                             std::to_string(digits_));
  const int32_t format = reader.ReadInt();
  format_ = static_cast<int16_t>(format);
  // Tests the 32-bit number, not the narrowed one: 65537 would narrow to 1 and pass as fixed.
  if (format != kNumberFormatFloating && format != kNumberFormatFixed &&
      format != kNumberFormatAutomatic) {
    format_ = kNumberFormatAutomatic;
    reader.NoteMendedSetting("the number format " + std::to_string(format) + " became automatic");
  }
  for (int quantity = 1; quantity <= kUnitQuantityCount; ++quantity)
    ReadUnit(quantity, reader);
  wrapAngles_ = reader.ReadInt() != 0;
  return 1;
}

void TWorldUnitHandler::ReadUnit(int quantity, TObjectReader& reader) {
  const int32_t index = reader.ReadInt();
  int16_t& unit = units_[quantity - 1];
  unit = static_cast<int16_t>(index);
  const TUnitQuantity* definition = FindUnitQuantity(quantity);
  // An index found in the table is kept as read, and so is one whose quantity has no definition to
  // check against.
  if (definition == nullptr || FindUnit(*definition, index) != nullptr) return;
  // The unit of the SI system stands in for one no table holds.
  const TUnitSystemDefinition* si = FindUnitSystem(1);
  const TUnitDefinition* replacement =
      si != nullptr ? FindUnit(*definition, si->units[quantity - 1]) : nullptr;
  // With no SI row either, the first unit of the table is used, so a quantity's table must not be
  // empty.
  if (replacement == nullptr) replacement = &definition->units.front();
  unit = replacement->index;
  // The units no longer match the system named in the block, so it becomes custom.
  system_ = 0;
  reader.NoteMendedSetting("the unit " + std::to_string(index) + " of quantity " +
                           std::to_string(quantity) + " became " + replacement->name);
}

void TWorldUnitHandler::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code != kBlockUnitSettings) {
    TLink::WriteBlockContents(code, writer);
    return;
  }
  // The values carry no labels, so their order and count are the format: three settings, one unit
  // per quantity, then the wrapping flag. A change here needs the same change in
  // ReadBlockContents.
  writer.WriteCode(system_);
  writer.WriteCode(digits_);
  writer.WriteCode(format_);
  for (const int16_t unit : units_)
    writer.WriteCode(unit);
  writer.WriteCode(wrapAngles_ ? 1 : 0);
}

void TWorldUnitHandler::WriteFields(TObjectWriter& writer) {
  writer.WriteBlock(*this, kBlockUnitSettings);
  TLink::WriteFields(writer);
}

void TWorldUnitHandler::WriteClassTag(TObjectWriter& writer) {
  writer.WriteTag(kUnitHandlerTag);
}

void RegisterUnitHandler() {
  RegisterClassInfo("TUnitHandler", kUnitHandlerTag, TWorldUnitHandler::kClassID, CreateUnitHandler,
                    sizeof(TWorldUnitHandler));
  // The constructor looks up system 1, so the unit tables must be usable by now. A second call
  // would delete the earlier handler and leave pointers to it dangling.
  GlobalHandler() = std::make_unique<TWorldUnitHandler>();
}

void FreeUnitHandler() {
  GlobalHandler().reset();
}

// The caller gets a borrowed pointer and must not delete it; it is valid until FreeUnitHandler
// runs.
TWorldUnitHandler* GetGlobalUnitHandler() {
  return GlobalHandler().get();
}
