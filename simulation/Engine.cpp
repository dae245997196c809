/*
 * Wraps one solver world together with the settings its runs use, and offers those settings to the
 * program as tagged properties. The choice, flag, whole-number and number properties pass tags
 * they do not know to TLink. An accepted property change is written to settings_ and ends in
 * SettingsChanged, while property reads ask the solver for automatic numbers on a copy. The calls
 * that read, clear, run and unlock the world turn the solver's codes into 16-bit error numbers.
 * The settings are filed as one block, and LoadEngineLibrary starts the solver library before it
 * registers the class.
 */
#include "simulation/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/Alert.h"
#include "core/ClassRegistry.h"
#include "core/Failure.h"
#include "model/FieldRange.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "simulation/DimensionCode.h"
#include "solver/dynamics/AutomaticStep.h"

namespace {

using yb::dynamics::IntegratorKind;
using yb::dynamics::RunMode;

constexpr uint32_t kTagEuler = MakeTag("Eul/");
constexpr uint32_t kTagKuttaMerson = MakeTag("KT/M");
// The place in this array is the mode's number: ModeOfTag returns the index and SetRunMode casts
// it to RunMode, so the order has to follow that enumeration.
constexpr uint32_t kTagModes[] = {MakeTag("Fas/"), MakeTag("Std/"), MakeTag("Acc/"),
                                  MakeTag("Cus/")};
constexpr uint32_t kTagVariableStep = MakeTag("VrT/");
constexpr uint32_t kTagFixedStep = MakeTag("LkT/");
constexpr uint32_t kTagAutoStep = MakeTag("dtA/");
constexpr uint32_t kTagManualStep = MakeTag("dtM/");
constexpr uint32_t kTagAutoError = MakeTag("erA/");
constexpr uint32_t kTagManualError = MakeTag("erM/");
constexpr uint32_t kTagAutoOverlap = MakeTag("vari");
// This tag, like kTagAssembly and kTagDigits, has two uses: as a choice it turns the automatic
// switch off, and as a number property it names the value itself.
constexpr uint32_t kTagOverlap = MakeTag("fixd");
constexpr uint32_t kTagAutoAssembly = MakeTag("asvr");
constexpr uint32_t kTagAssembly = MakeTag("asfx");
constexpr uint32_t kTagAutoDigits = MakeTag("siga");
constexpr uint32_t kTagDigits = MakeTag("sigm");
constexpr uint32_t kTagWarnInaccurate = MakeTag("lV^/");
constexpr uint32_t kTagWarnOverlap = MakeTag("lO^/");
constexpr uint32_t kTagWarnRedundant = MakeTag("R#C/");
constexpr uint32_t kTagWarnInconsistent = MakeTag("I#C/");
constexpr uint32_t kTagStepsPerFrame = MakeTag("spfr");
constexpr uint32_t kTagAnimationStep = MakeTag("dt_/");
// "dt_/" reads the animation step the run takes (the solver's while the step is automatic);
// "dtF/" the fixed step kept for when it is not, the Simulation dialog's Fixed field. Writing
// either keeps a fixed step and leaves the automatic switch as it is.
constexpr uint32_t kTagFixedAnimationStep = MakeTag("dtF/");
constexpr uint32_t kTagFrameRate = MakeTag("/dt/");
constexpr uint32_t kTagIntegratorError = MakeTag("err/");
constexpr uint32_t kTagIntegrationStep = MakeTag("dtI/");

TObject* CreateEngine() {
  return new TEngine();
}

// A switch pair: the tag that turns it on, the one that turns it off, and for an automatic
// number whose fixed value is the one it showed once made fixed, the number the solver suggests
// while the switch is on. The animation step keeps the fixed step given for it, automatic or not.
using RunSettings = yb::dynamics::RunSettings;
struct SwitchPair {
  uint32_t on;
  uint32_t off;
  bool RunSettings::*field;
  // Null means that SelectChoice copies no number when the switch goes off.
  double RunSettings::*suggested = nullptr;
};
// Member pointers let one table serve both reading and selecting. The digits have no suggested
// number because suggest_external_dt answers only a step and three errors.
constexpr SwitchPair kSwitches[] = {
    {kTagVariableStep, kTagFixedStep, &RunSettings::variableStep},
    {kTagAutoStep, kTagManualStep, &RunSettings::autoAnimationStep},
    {kTagAutoError, kTagManualError, &RunSettings::autoIntegratorError,
     &RunSettings::integratorError},
    {kTagAutoOverlap, kTagOverlap, &RunSettings::autoOverlapError, &RunSettings::overlapError},
    {kTagAutoAssembly, kTagAssembly, &RunSettings::autoAssemblyError, &RunSettings::assemblyError},
    {kTagAutoDigits, kTagDigits, &RunSettings::autoSignificantDigits},
};

// Finds the pair by either of its tags; callers compare the tag with pair->on to learn which side
// was meant.
const SwitchPair* FindSwitch(uint32_t tag) {
  for (const SwitchPair& pair : kSwitches)
    if (tag == pair.on || tag == pair.off) return &pair;
  return nullptr;
}

// Returns a pointer into the settings passed in, so the same lookup serves reading and writing.
// Null means that the tag is not a warning.
int16_t* FindWarning(yb::dynamics::RunSettings& settings, uint32_t tag) {
  if (tag == kTagWarnInaccurate) return &settings.warnInaccurate;
  if (tag == kTagWarnOverlap) return &settings.warnOverlap;
  if (tag == kTagWarnRedundant) return &settings.warnRedundant;
  if (tag == kTagWarnInconsistent) return &settings.warnInconsistent;
  return nullptr;
}

int ModeOfTag(uint32_t tag) {
  for (int mode = 0; mode < 4; ++mode)
    if (tag == kTagModes[mode]) return mode;
  return -1;
}

// Steps, rates and errors are positive numbers below this one; anything else would stop every
// run.
constexpr double kBeyondSettings = 1e300;

// Also refuses NaN, which fails both comparisons, and infinity. The upper bound itself is already
// too large.
bool Usable(double value) {
  return value > 0.0 && value < kBeyondSettings;
}

// The enabled argument of the property getters is an untyped pointer to a uint16_t and may be null
// when the caller does not want the answer.
void SetEnabled(void* enabled, uint16_t value) {
  if (enabled != nullptr) *static_cast<uint16_t*>(enabled) = value;
}

// Takes 64 bits so that the callers' subtraction cannot overflow for a code near the lowest
// int32_t; a number beyond 16 bits stops at the nearest limit instead of wrapping round.
int16_t ClampToError(int64_t number) {
  return static_cast<int16_t>(std::clamp<int64_t>(number, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

}  // namespace

// Moves solver codes into a range of their own: code 1 becomes -29998 and code 5 becomes -29994.
// Running out of memory is the exception and gets the program's own number for it.
int16_t MapEngineError(int32_t code) {
  if (code == kEngineOk) return 0;
  if (code == kEngineOutOfMemory) return kErrOutOfMemory;
  return ClampToError(int64_t{code} - 29999);
}

// Differs from MapEngineError in one case: out of memory keeps its shifted solver number here and
// does not become kErrOutOfMemory.
int16_t RunErrorNumber(int32_t code) {
  return code == kEngineOk ? 0 : ClampToError(int64_t{code} - 29999);
}

// Identifier 0 marks the end of the list, so it is refused as an input. A full list refuses as
// well, and in both cases the records stay as they were.
bool TInputRecords::Add(int32_t identifier, double value) {
  if (identifier == 0 || count_ >= kMostInputs) return false;
  uint8_t* record = bytes_ + count_ * kInputRecordBytes;
  // The value follows the identifier directly, at byte 4 of the record, where a double need not be
  // aligned; copying bytes avoids a misaligned store.
  std::memcpy(record, &identifier, sizeof identifier);
  std::memcpy(record + sizeof identifier, &value, sizeof value);
  ++count_;
  // Zeroes the record after the new one so that the list stays terminated after every addition.
  // The buffer therefore needs room for one record more than kMostInputs.
  std::memset(bytes_ + count_ * kInputRecordBytes, 0, kInputRecordBytes);
  return true;
}

// ---- The engine ----

TEngine::TEngine() {
  new_world(&world_);
}

TEngine::~TEngine() {
  free_world(world_);
}

int16_t TEngine::ClearWorld() {
  return MapEngineError(clear_world(world_));
}

int16_t TEngine::ReadWorld(const uint8_t* bytes, int32_t count) {
  // Bad arguments are answered as an unreadable model without calling the library, so the world is
  // not touched.
  if (bytes == nullptr || count < 0) return MapEngineError(kEngineCannotRead);
  const int32_t code = read_world(world_, bytes, count);
  // A model refused names what it refuses and why (a goal it cannot hold, a formula naming an
  // object it does not hold): the alert about it says so.
  char refusal[256];
  // The detail text is replaced only when the read failed and the library has words for it;
  // otherwise the earlier text stands.
  if (code != kEngineOk && world_refusal(world_, refusal, sizeof refusal) > 0)
    FailureDetailText() = Str255(refusal);
  return MapEngineError(code);
}

int16_t TEngine::Run(const uint8_t* inputs, int32_t inputBytes, Handle history,
                     int32_t historyBytes, EngineProgressCallback progress, int32_t* status) {
  // The order of the tests matters: the handle is checked for null before its size is asked, and a
  // negative count is ruled out before the cast to unsigned.
  if (history == nullptr || historyBytes < 0 ||
      static_cast<uint32_t>(historyBytes) > GetHandleByteSize(history))
    return RunErrorNumber(kEngineBadArgument);
  // The solver writes through a raw pointer for the whole run, so the block must not move
  // meanwhile. The earlier lock state is remembered so that a lock set by the caller is still
  // there afterwards.
  const bool wasLocked = IsHandleLocked(history);
  LockHandle(history);
  const int32_t code =
      run_world(world_, inputs, inputBytes, reinterpret_cast<uint8_t*>(HandleData(history)),
                historyBytes, progress, status);
  if (!wasLocked) UnlockHandle(history);
  return RunErrorNumber(code);
}

int16_t TEngine::Unlock() {
  return MapEngineError(unlock_world(world_));
}

// The step the run takes; asking keeps nothing, so the fixed step kept beside an automatic one
// stays for when the step is made fixed.
double TEngine::GetTimeStep() {
  RunSettings taken = settings_;
  SuggestInto(taken);
  return taken.animationStep;
}

// A number the library does not answer reads as 0.0, which the caller cannot tell from a true
// zero.
double TEngine::GetEngineValue(int32_t which) const {
  double value = 0.0;
  return engine_value(world_, which, &value) == kEngineOk ? value : 0.0;
}

// Unlike GetTimeStep, this keeps the suggestions: the automatic numbers in settings_ are
// overwritten. SettingsChanged is not called for it.
void TEngine::SuggestTimeStep() {
  SuggestInto(settings_);
}

void TEngine::SuggestInto(yb::dynamics::RunSettings& settings) const {
  // An automatic step is the one every automatic run takes, whether or not the library answers.
  settings.animationStep = yb::dynamics::EffectiveAnimationStep(settings);
  double step = 0.0;
  double error = 0.0;
  double overlap = 0.0;
  double assembly = 0.0;
  // Without an answer, the step set above stays and the three errors keep the values they came
  // with.
  if (suggest_external_dt(world_, &step, &error, &overlap, &assembly) != kEngineOk) return;
  // Each suggestion counts only while its own switch is on and the number is usable. A suggested
  // step of 0, for example, leaves the effective step in place.
  if (settings.autoAnimationStep && Usable(step)) settings.animationStep = step;
  if (settings.autoIntegratorError && Usable(error)) settings.integratorError = error;
  if (settings.autoOverlapError && Usable(overlap)) settings.overlapError = overlap;
  if (settings.autoAssemblyError && Usable(assembly)) settings.assemblyError = assembly;
}

void TEngine::SetRunMode(int16_t mode) {
  // Other numbers are ignored, so the cast below only meets the modes 0 to 3.
  if (mode < 0 || mode > 3) return;
  settings_.SetRunMode(static_cast<RunMode>(mode));
}

// Writes the mode field alone rather than going through SetRunMode, so no other setting changes
// along with it.
void TEngine::ChangedToCustom() {
  settings_.mode = RunMode::Custom;
}

// The common end of every accepted property change. It comes after the new values are in
// settings_, so whatever these two calls reach already finds them there.
void TEngine::SettingsChanged() {
  Changed();
  ForEachLinked(0);
}

// Answers 1 when the tag is a choice known here, with value telling whether that choice is the
// current one. The enabled flag is always 1 for these tags.
uint16_t TEngine::GetChoiceProperty(uint32_t tag, int16_t& value, void* enabled) {
  if (tag == kTagEuler || tag == kTagKuttaMerson) {
    const IntegratorKind kind =
        tag == kTagEuler ? IntegratorKind::Euler : IntegratorKind::KuttaMerson;
    value = settings_.integrator == kind ? 1 : 0;
  } else if (const int mode = ModeOfTag(tag); mode >= 0) {
    value = static_cast<int>(settings_.mode) == mode ? 1 : 0;
  } else if (const SwitchPair* pair = FindSwitch(tag)) {
    // Exactly one tag of a pair reads 1. With the field false, the off tag compares false with
    // false and gives 1, while the on tag compares false with true and gives 0.
    value = (settings_.*(pair->field)) == (tag == pair->on) ? 1 : 0;
  } else {
    return TLink::GetChoiceProperty(tag, value, enabled);
  }
  SetEnabled(enabled, 1);
  return 1;
}

void TEngine::ReportPropertyBlocks(uint32_t tag, uint16_t& found, BlockCallback blockCallback,
                                   ObjectCallback objectCallback, void* blockContext,
                                   void* objectContext) {
  int16_t choice = 0;
  uint16_t flag = 0;
  int32_t whole = 0;
  double number = 0.0;
  // Finds out whether the tag is a setting by trying the four getters in turn and dropping their
  // values; the first that answers ends the search. Since those getters fall back to TLink, a tag
  // answered there counts as well.
  const bool setting = GetChoiceProperty(tag, choice, nullptr) != 0 ||
                       GetFlagProperty(tag, flag, nullptr) != 0 ||
                       GetIntProperty(tag, whole, nullptr) != 0 ||
                       GetNumberProperty(tag, number, nullptr) != 0;
  if (!setting) {
    TLink::ReportPropertyBlocks(tag, found, blockCallback, objectCallback, blockContext,
                                objectContext);
    return;
  }
  blockCallback(kBlockRunSettings, blockContext);
}

void TEngine::SelectChoice(uint32_t tag) {
  const int mode = ModeOfTag(tag);
  const SwitchPair* pair = FindSwitch(tag);
  if (tag == kTagEuler) {
    settings_.SelectEuler();
  } else if (tag == kTagKuttaMerson) {
    settings_.SelectKuttaMerson();
  } else if (mode >= 0) {
    SetRunMode(static_cast<int16_t>(mode));
  } else if (pair != nullptr) {
    // An automatic number made fixed keeps the value it showed, the library's suggestion.
    if (tag == pair->off && pair->suggested != nullptr && settings_.*(pair->field)) {
      // The suggestion must be taken while the switch is still on, because SuggestInto fills only
      // automatic numbers. It goes to a copy and one number is taken over, so the other automatic
      // settings keep their stored values.
      RunSettings shown = settings_;
      SuggestInto(shown);
      settings_.*(pair->suggested) = shown.*(pair->suggested);
    }
    settings_.*(pair->field) = tag == pair->on;
  } else {
    TLink::SelectChoice(tag);
    return;
  }
  // A mode tag has just set the mode itself, and the switches for the integrator error and the
  // animation step belong to no mode. The integrator and the remaining switches turn the mode to
  // Custom.
  const bool keepsMode = mode >= 0 || tag == kTagAutoError || tag == kTagManualError ||
                         tag == kTagAutoStep || tag == kTagManualStep;
  if (!keepsMode) ChangedToCustom();
  SettingsChanged();
}

// The automatic error and automatic step can be read both as a choice and as a flag, by the same
// tag.
uint16_t TEngine::GetFlagProperty(uint32_t tag, uint16_t& value, void* enabled) {
  if (int16_t* warning = FindWarning(settings_, tag)) {
    value = *warning != 0 ? 1 : 0;
  } else if (tag == kTagAutoError) {
    value = settings_.autoIntegratorError ? 1 : 0;
  } else if (tag == kTagAutoStep) {
    value = settings_.autoAnimationStep ? 1 : 0;
  } else {
    return TLink::GetFlagProperty(tag, value, enabled);
  }
  SetEnabled(enabled, 1);
  return 1;
}

void TEngine::SetFlagProperty(uint32_t tag, uint16_t value) {
  if (int16_t* warning = FindWarning(settings_, tag)) {
    *warning = value != 0 ? 1 : 0;
    // Only the warnings turn the mode to Custom here; the two automatic switches leave it alone,
    // as they do in SelectChoice.
    ChangedToCustom();
  } else if (tag == kTagAutoError) {
    settings_.autoIntegratorError = value != 0;
  } else if (tag == kTagAutoStep) {
    settings_.autoAnimationStep = value != 0;
  } else {
    TLink::SetFlagProperty(tag, value);
    return;
  }
  SettingsChanged();
}

uint16_t TEngine::GetIntProperty(uint32_t tag, int32_t& value, void* enabled) {
  if (tag == kTagStepsPerFrame) {
    // With a variable step the count reads as 1 and is disabled, but the stored count is kept and
    // shows again once the step is fixed.
    value = settings_.variableStep ? 1 : settings_.stepsPerFrame;
    SetEnabled(enabled, settings_.variableStep ? 0 : 1);
    return 1;
  }
  if (tag == kTagDigits) {
    value = settings_.significantDigits;
    // The stored digits are shown even while they are automatic; only editing is disabled.
    SetEnabled(enabled, settings_.autoSignificantDigits ? 0 : 1);
    return 1;
  }
  return TLink::GetIntProperty(tag, value, enabled);
}

void TEngine::SetIntProperty(uint32_t tag, int32_t value) {
  if (tag == kTagStepsPerFrame) {
    settings_.SetStepsPerFrame(value);
    ChangedToCustom();
  } else if (tag == kTagDigits) {
    // Seventeen significant digits are enough to tell any two doubles apart, so more would add
    // nothing. A value of 40 becomes 17 and 0 becomes 1.
    settings_.significantDigits = static_cast<int16_t>(std::clamp(value, 1, 17));
  } else {
    TLink::SetIntProperty(tag, value);
    return;
  }
  SettingsChanged();
}

// The shared source of GetNumberProperty and GetRangedNumber. It returns 0 for a tag that is not a
// number setting and then leaves value and dimension untouched.
uint16_t TEngine::GetNumberSetting(uint32_t tag, double& value, int32_t& dimension,
                                   uint16_t& enabled) {
  enabled = 1;
  // The automatic settings read as the library suggests them for the world as it is now, but
  // reading keeps nothing: looking at a setting leaves the document as it was.
  yb::dynamics::RunSettings shown = settings_;
  // Only tags whose value can depend on a suggestion ask the library. The fixed animation step is
  // left out and is read from settings_ below, since the copy may hold the automatic step instead.
  if (tag == kTagAnimationStep || tag == kTagFrameRate || tag == kTagIntegratorError ||
      tag == kTagIntegrationStep || tag == kTagOverlap || tag == kTagAssembly)
    SuggestInto(shown);
  if (tag == kTagAnimationStep) {
    value = shown.animationStep;
    dimension = static_cast<int32_t>(kDimensionTime);
  } else if (tag == kTagFixedAnimationStep) {
    value = settings_.animationStep;
    dimension = static_cast<int32_t>(kDimensionTime);
  } else if (tag == kTagFrameRate) {
    // The rate is not stored but derived from the step: a step of 0.02 s reads as 50 frames per
    // second.
    value = 1.0 / shown.animationStep;
    dimension = static_cast<int32_t>(kDimensionFrequency);
  } else if (tag == kTagIntegratorError) {
    value = shown.integratorError;
    dimension = static_cast<int32_t>(kDimensionLength);
  } else if (tag == kTagOverlap || tag == kTagAssembly) {
    value = tag == kTagOverlap ? shown.overlapError : shown.assemblyError;
    dimension = static_cast<int32_t>(kDimensionLength);
  } else if (tag == kTagIntegrationStep) {
    value = shown.IntegrationStep();
    dimension = static_cast<int32_t>(kDimensionTime);
    // A variable step is chosen during the run, so the field is shown but cannot be edited.
    enabled = settings_.variableStep ? 0 : 1;
  } else {
    return 0;
  }
  return 1;
}

uint16_t TEngine::GetNumberProperty(uint32_t tag, double& value, void* extra) {
  int32_t dimension = 0;
  uint16_t enabled = 0;
  // The dimension and the enabled state are dropped here; extra is used only when the tag goes on
  // to TLink.
  if (GetNumberSetting(tag, value, dimension, enabled) != 0) return 1;
  return TLink::GetNumberProperty(tag, value, extra);
}

uint16_t TEngine::GetRangedNumber(uint32_t tag, double& value, double& lowest, double& highest,
                                  int32_t&) {
  int32_t dimension = 0;
  uint16_t enabled = 0;
  // A tag unknown here has no range, and the base class is not asked.
  if (GetNumberSetting(tag, value, dimension, enabled) == 0) return 0;
  // The fields show the settings in the solver's own units, so the range stays in them too.
  lowest = kLowestPositive;
  // The largest double below the bound, because Usable excludes the bound itself.
  highest = std::nextafter(kBeyondSettings, 0.0);
  // A time step the solver's clock cannot tell from rounding, or the frame rate of one, would
  // record frames in which nothing moves.
  if (tag == kTagAnimationStep || tag == kTagFixedAnimationStep || tag == kTagIntegrationStep)
    lowest = kShortestTimeStep;
  // Rate and step are reciprocal, so the shortest step limits the rate from above, not from below.
  if (tag == kTagFrameRate) highest = 1.0 / kShortestTimeStep;
  return 1;
}

void TEngine::SetNumberProperty(uint32_t tag, const double& value) {
  // Steps, rates and errors are positive numbers; anything else would stop every run, so it is
  // not taken.
  const bool known = tag == kTagAnimationStep || tag == kTagFixedAnimationStep ||
                     tag == kTagFrameRate ||
                     tag == kTagIntegratorError || tag == kTagOverlap || tag == kTagAssembly ||
                     tag == kTagIntegrationStep;
  if (!known) {
    TLink::SetNumberProperty(tag, value);
    return;
  }
  // An unusable value is dropped without a message: the old number stays and SettingsChanged is
  // not called.
  if (!Usable(value)) return;
  if (tag == kTagAnimationStep || tag == kTagFixedAnimationStep) {
    settings_.animationStep = value;
  } else if (tag == kTagFrameRate) {
    // A tiny rate passes the first test but may give too long a step: 1e-301 would make 1e301,
    // beyond the bound, and is refused.
    if (!Usable(1.0 / value)) return;
    settings_.animationStep = 1.0 / value;
  } else if (tag == kTagIntegratorError) {
    settings_.integratorError = value;
  } else if (tag == kTagOverlap) {
    settings_.overlapError = value;
    // The overlap and assembly errors count as part of the mode, so setting one makes it Custom;
    // the animation step and the integrator error do not.
    ChangedToCustom();
  } else if (tag == kTagAssembly) {
    settings_.assemblyError = value;
    ChangedToCustom();
  } else {
    // Only the integration step is left at this point, since unknown tags have already gone to
    // TLink.
    settings_.SetIntegrationStep(value);
  }
  SettingsChanged();
}

uint16_t TEngine::CanReadBlock(int16_t code) {
  return code == kBlockRunSettings ? 1 : TLink::CanReadBlock(code);
}

uint16_t TEngine::ReadBlockContents(int16_t code, TObjectReader& reader) {
  if (code != kBlockRunSettings) return TLink::ReadBlockContents(code, reader);
  // Everything is read into a local first, so a block that fails a check does not leave settings_
  // half replaced. The values carry no names, so their order must match WriteBlockContents
  // exactly.
  yb::dynamics::RunSettings read;
  const int32_t integrator = reader.ReadInt();
  const int32_t mode = reader.ReadInt();
  // Both numbers are checked before they are cast, so that no value outside the enumerations gets
  // into the settings.
  reader.FailIfBadFormat(integrator != static_cast<int32_t>(IntegratorKind::Euler) &&
                         integrator != static_cast<int32_t>(IntegratorKind::KuttaMerson));
  reader.FailIfBadFormat(mode < 0 || mode > 3);
  read.integrator = static_cast<IntegratorKind>(integrator);
  // A filed mode 1 is taken as mode 2; 0, 2 and 3 are read as they stand.
  read.mode = static_cast<RunMode>(mode == 1 ? 2 : mode);
  read.variableStep = reader.ReadInt() != 0;
  read.autoAnimationStep = reader.ReadInt() != 0;
  read.animationStep = reader.ReadReal();
  read.SetStepsPerFrame(reader.ReadInt());
  read.autoIntegratorError = reader.ReadInt() != 0;
  read.integratorError = reader.ReadReal();
  read.autoOverlapError = reader.ReadInt() != 0;
  read.overlapError = reader.ReadReal();
  read.autoAssemblyError = reader.ReadInt() != 0;
  read.assemblyError = reader.ReadReal();
  read.autoSignificantDigits = reader.ReadInt() != 0;
  // A digit count out of range is brought back to 1 to 17 rather than refused, unlike the steps
  // and errors below.
  read.significantDigits = static_cast<int16_t>(std::clamp(reader.ReadInt(), 1, 17));
  read.warnInaccurate = reader.ReadInt() != 0 ? 1 : 0;
  read.warnOverlap = reader.ReadInt() != 0 ? 1 : 0;
  read.warnRedundant = reader.ReadInt() != 0 ? 1 : 0;
  read.warnInconsistent = reader.ReadInt() != 0 ? 1 : 0;
  // The same test that the setters apply, so a file cannot bring in a number that
  // SetNumberProperty would refuse.
  reader.FailIfBadFormat(!Usable(read.animationStep) || !Usable(read.integratorError) ||
                         !Usable(read.overlapError) || !Usable(read.assemblyError));
  settings_ = read;
  return 1;
}

void TEngine::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code != kBlockRunSettings) {
    TLink::WriteBlockContents(code, writer);
    return;
  }
  // Files the stored settings as they are, without asking for suggestions, so saving does not
  // change the automatic numbers. A field added here must be read at the same place in
  // ReadBlockContents.
  const yb::dynamics::RunSettings& s = settings_;
  writer.WriteCode(static_cast<int32_t>(s.integrator));
  writer.WriteCode(static_cast<int32_t>(s.mode));
  writer.WriteCode(s.variableStep ? 1 : 0);
  writer.WriteCode(s.autoAnimationStep ? 1 : 0);
  writer.WriteDouble(s.animationStep);
  writer.WriteCode(s.stepsPerFrame);
  writer.WriteCode(s.autoIntegratorError ? 1 : 0);
  writer.WriteDouble(s.integratorError);
  writer.WriteCode(s.autoOverlapError ? 1 : 0);
  writer.WriteDouble(s.overlapError);
  writer.WriteCode(s.autoAssemblyError ? 1 : 0);
  writer.WriteDouble(s.assemblyError);
  writer.WriteCode(s.autoSignificantDigits ? 1 : 0);
  writer.WriteCode(s.significantDigits);
  writer.WriteCode(s.warnInaccurate);
  writer.WriteCode(s.warnOverlap);
  writer.WriteCode(s.warnRedundant);
  writer.WriteCode(s.warnInconsistent);
}

void TEngine::WriteFields(TObjectWriter& writer) {
  // The settings block comes ahead of what TLink writes, and files rely on that order.
  writer.WriteBlock(*this, kBlockRunSettings);
  TLink::WriteFields(writer);
}

void TEngine::WriteClassTag(TObjectWriter& writer) {
  writer.WriteTag(kEngineTag);
}

void LoadEngineLibrary() {
  // The library's start is checked before the class is registered. CreateEngine calls new_world
  // through the constructor, so the library has to be running before an engine can be made from
  // its tag.
  FailIfError(MapEngineError(init_engine()));
  RegisterClassInfo("TEngine", kEngineTag, TEngine::kClassID, CreateEngine, sizeof(TEngine));
}

void FreeEngineLibrary() {
  free_engine();
}
