// How a document's world simulates, as scripts set it: the engine's run settings, the view's
// scale, the pause controls and the force fields. Words are lowered and compared whole; a word
// that names nothing changes nothing and is no error. Every change is a command on the object it
// changes, as the dialogs make it: the gate judges it (a world showing a run asks first), the
// document counts it and Undo gives it back. A number the matching dialog would refuse is
// refused here too (kAPIBadParameter), and nothing changes.

#include <string>

#include "constraints/Field.h"
#include "core/Tag.h"
#include "model/FieldRange.h"
#include "model/Formula.h"
#include "model/RangedNumber.h"
#include "model/world/QVDoc.h"
#include "model/world/WorldDoc.h"
#include "scripting/document/APIDocument.h"
#include "scripting/document/UnitNames.h"
#include "scripting/host/CallFrame.h"
#include "scripting/objects/APICell.h"
#include "scripting/objects/ObjectSupport.h"
#include "simulation/DimensionCode.h"
#include "simulation/Engine.h"
#include "simulation/StopWhen.h"

namespace {

// One script word and the tag of the choice it stands for. The same tables serve both directions:
// getters go from the selected tag to the word through SelectedWord, setters from the word to the
// tag through TagOfWord. Words must be written here in lower case, because the script's word is
// lowered before it is compared, and no entry may have the tag 0, which means no match.
struct ChoiceWord {
  const char* word;
  uint32_t tag;
};

// Words are compared whole, underscore included: "Kutta_Merson" is lowered and found, "kutta
// merson" names nothing and leaves the integrator as it was.
constexpr ChoiceWord kIntegrators[] = {{"euler", MakeTag("Eul/")},
                                       {"kutta_merson", MakeTag("KT/M")}};
constexpr ChoiceWord kModes[] = {
    {"fast", MakeTag("Fas/")}, {"accurate", MakeTag("Acc/")}, {"custom", MakeTag("Cus/")}};
constexpr ChoiceWord kGravityWords[] = {
    {"none", kTagGravNone}, {"linear", kTagGravLine}, {"planetary", kTagGravPlanetary}};
// The script words differ from the tag names: "standard" selects the linear choice and "high" the
// quadratic one.
constexpr ChoiceWord kAirWords[] = {
    {"none", kTagAirNone}, {"standard", kTagAirLinear}, {"high", kTagAirQuadratic}};
constexpr ChoiceWord kCustomWords[] = {
    {"off", kTagCustomNone}, {"field", kTagCustomField}, {"pairwise", kTagCustomPairwise}};

// These tags go to different objects: the new pause control is an action of the pause holder, the
// digits and steps are integers of the engine, and the scale and view width are numbers of the
// world itself.
constexpr uint32_t kTagNewPauseControl = MakeTag("PWNs");
constexpr uint32_t kTagSignificantDigits = MakeTag("sigm");
constexpr uint32_t kTagStepsPerFrame = MakeTag("spfr");
constexpr uint32_t kTagScale = MakeTag("zSca");
constexpr uint32_t kTagViewWidth = MakeTag("zWin");

// A double carries 17 significant digits.
constexpr int16_t kMostSignificantDigits = 17;
// The position in this table is the action code kept by the pause holder, so "loop" is 3. The
// order must not change, and a new word also needs the bounds in GetPauseControlType and
// SetPauseControlType raised.
constexpr const char* kPauseActions[] = {"pause", "stop", "reset", "loop"};
constexpr int16_t kAddressablePauseControls = 5;

// True only when the object answers for the tag and reports it selected; a tag it does not answer
// for reads as not selected. The enabled state is fetched because the call returns it, but a
// choice that is selected and disabled still counts.
bool IsSelected(TLink& object, uint32_t tag) {
  int16_t selected = 0;
  uint16_t enabled = 0;
  return object.GetChoiceProperty(tag, selected, &enabled) != 0 && selected != 0;
}

// The word of the first selected choice, "undefined" when none is.
template <size_t N>
const char* SelectedWord(TLink& object, const ChoiceWord (&choices)[N]) {
  // Table order decides if more than one choice reports itself selected.
  for (const ChoiceWord& choice : choices)
    if (IsSelected(object, choice.tag)) return choice.word;
  return "undefined";
}

// The tag the lowered word names, 0 for none.
template <size_t N>
uint32_t TagOfWord(const ChoiceWord (&choices)[N], const char* word) {
  // The word is kept to 31 characters before it is compared.
  const std::string lowered = LoweredWord(std::string(word).substr(0, 31));
  for (const ChoiceWord& choice : choices)
    if (lowered == choice.word) return choice.tag;
  // Callers test for 0 and then leave the object alone, which is how an unknown word ends without
  // an error.
  return 0;
}

// Accepts an engine of a derived class too, unlike FirstOfClass, which wants the exact class. Null
// means the run setting has nothing to act on; the members below then succeed without a change.
TEngine* EngineOf(TQVDoc& document) {
  TLink* engine = document.World().GetEngineObject();
  return IsKindOfSafe(engine, TEngine::kClassID) ? static_cast<TEngine*>(engine) : nullptr;
}

// The world's first object of exactly the class (registered under "Stop", "grvC", "airC",
// "cusC" or "e C "): a derived class does not count.
TLink* FirstOfClass(TQVDoc& document, int16_t classId) {
  // The walk follows the world's object order, so a second object of the same class is never
  // reached by the members here.
  for (TLink* object : document.World().Objects())
    if (object->GetClassID() == classId) return object;
  return nullptr;
}

// The cast needs no check of its own: FirstOfClass returns either null or an object whose class is
// exactly TStopWhen.
TStopWhen* PauseHolderOf(TQVDoc& document) {
  return static_cast<TStopWhen*>(FirstOfClass(document, TStopWhen::kClassID));
}

// Ties the script's field kinds to the exact classes searched for in the world. A new kind needs a
// case here and, if it has words, a table and a line in both GetFieldChoice and SetFieldChoice.
int16_t FieldClassId(TFieldKind field) {
  switch (field) {
    case TFieldKind::kGravity:
      return TGravCnstr::kClassID;
    case TFieldKind::kAirResistance:
      return TAirCnstr::kClassID;
    case TFieldKind::kCustom:
      return TCustomCnstr::kClassID;
    case TFieldKind::kElectrostatics:
      return TElectCnstr::kClassID;
  }
  // Only a value outside the enumeration gets here, as each named kind returns above.
  return 0;
}

TLink* FieldOf(TQVDoc& document, TFieldKind field) {
  return FirstOfClass(document, FieldClassId(field));
}

// The field a setter changes. Every new world holds one of each kind, so a world without it (a
// document written before it had one) lacks the property: the setter is refused, not ignored.
TLink* FieldToSet(TQVDoc* document, TAPICallContext& context, TFieldKind field) {
  // The document check has already put its code in the context, so no second failure is raised for
  // the same cause.
  if (document == nullptr) return nullptr;
  TLink* found = FieldOf(*document, field);
  if (found == nullptr) context.Fail(kAPICannotSet);
  return found;
}

// The tag of pause control 1..5's condition (part 0) or action (part 1); 0 for any other.
uint32_t PauseControlTag(int part, int16_t number) {
  // Tested before the digit is built, because the tag has room for one character only and a number
  // outside 1 to 5 would produce a tag for something else.
  if (number < 1 || number > kAddressablePauseControls) return 0;
  // Scripts count from 1 and the tags from 0: control 3 has the condition tag "PWe2" and the
  // action tag "PWm2". The closing zero ends the string for MakeTag.
  const char text[5] = {'P', 'W', part == 0 ? 'e' : 'm', static_cast<char>('0' + number - 1), 0};
  return MakeTag(text);
}

// Tells whether the control exists, not whether it can be addressed. With six controls, number 6
// passes here but has no tag, so members that need the tag test both. The null test must come
// first, since the holder is read after it.
bool Counts(TStopWhen* holder, int16_t number) {
  return holder != nullptr && number >= 1 && number <= holder->GetConditionCount();
}

// The range the object's field for the number accepts; without one, any finite number.
TFieldRange RangeOfNumber(TLink& object, uint32_t tag) {
  // The bounds are in the units the object stores, so callers convert the script's number before
  // they test it. The current value and unit kind come back from the same call and are dropped; an
  // object without ranged numbers leaves the default range standing.
  TFieldRange range;
  auto* ranged = dynamic_cast<TRangedNumbers*>(&object);
  double value = 0.0;
  int32_t unitKind = 0;
  if (ranged != nullptr) ranged->GetRangedNumber(tag, value, range.lowest, range.highest, unitKind);
  return range;
}


// Whether the value is one the field would take; the script is told when it is not.
bool Accepts(TAPICallContext& context, const TFieldRange& range, double value) {
  // CheckInRange answers 0 for a value within the range; anything else is a reason to refuse. A
  // caller that gets false must return at once, as the failure is already in the context.
  if (CheckInRange(value, range) == 0) return true;
  context.Fail(kAPIBadParameter);
  return false;
}

// The object takes the choice the tag names, as one command.
void ApplyTagChoice(TLink& object, uint32_t tag) {
  // The edit captures the tag by value and works on the object it is handed, so it holds no
  // reference to this call's variables.
  ApplyObjectEdit(object, [tag](TLink& edited) { edited.SelectChoice(tag); });
}

void ApplyIntSetting(TLink& object, uint32_t tag, int32_t value) {
  ApplyObjectEdit(object, [tag, value](TLink& edited) { edited.SetIntProperty(tag, value); });
}

// The pause control's action becomes the code; -1 takes the pause control away.
void ApplyPauseAction(TStopWhen& holder, uint32_t tag, int16_t action) {
  ApplyObjectEdit(holder, [tag, action](TLink& edited) {
    // The cast relies on the edit being handed a TStopWhen, as the holder passed in is one.
    static_cast<TStopWhen&>(edited).SetIndexProperty(tag, action);
  });
}

}  // namespace

// ---- Run settings ------------------------------------------------------------------------------

APIResult TAPIDocument::GetIntegrator(Str63* word) {
  // The context comes before the document check because the check writes its failure there, and
  // the result is read last. Without a document or an engine the word is not written, so it keeps
  // what the caller put in it.
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context))
    if (TEngine* engine = EngineOf(*document)) word->Assign(SelectedWord(*engine, kIntegrators));
  return context.Result();
}

// The word is not compared with the present integrator: a known word goes through ApplyTagChoice
// even when it names the current one. A missing engine and an unknown word both return success.
APIResult TAPIDocument::SetIntegrator(const Str63& word) {
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context))
    if (TEngine* engine = EngineOf(*document))
      if (const uint32_t tag = TagOfWord(kIntegrators, word.Chars())) ApplyTagChoice(*engine, tag);
  return context.Result();
}

APIResult TAPIDocument::GetSimulationMode(Str63* word) {
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context))
    if (TEngine* engine = EngineOf(*document)) word->Assign(SelectedWord(*engine, kModes));
  return context.Result();
}

// Works as SetIntegrator does, with the table of modes: "FAST" selects the fast mode, while
// "faster" matches no entry and changes nothing.
APIResult TAPIDocument::SetSimulationMode(const Str63& word) {
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context))
    if (TEngine* engine = EngineOf(*document))
      if (const uint32_t tag = TagOfWord(kModes, word.Chars())) ApplyTagChoice(*engine, tag);
  return context.Result();
}

// A missing engine reads as on, because the null test and the selection are joined before the
// conditional picks 1 or 0. When the document has gone, the value is left untouched.
APIResult TAPIDocument::GetRunSwitch(uint32_t onTag, int16_t* on) {
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context)) {
    TEngine* engine = EngineOf(*document);
    *on = engine == nullptr || IsSelected(*engine, onTag) ? 1 : 0;
  }
  return context.Result();
}

// The switch is a pair of choices, so off is set by selecting the off tag and not by clearing the
// on tag. Any nonzero value means on.
APIResult TAPIDocument::SetRunSwitch(uint32_t onTag, uint32_t offTag, int16_t on) {
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context))
    if (TEngine* engine = EngineOf(*document)) ApplyTagChoice(*engine, on != 0 ? onTag : offTag);
  return context.Result();
}

APIResult TAPIDocument::GetWarning(uint32_t tag, int16_t* on) {
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context)) {
    *on = 1;
    // The 1 set above stands only without an engine. With one, the value starts at 0, so a flag
    // the engine does not fill in reads as off.
    if (TEngine* engine = EngineOf(*document)) {
      uint16_t value = 0;
      engine->GetFlagProperty(tag, value, nullptr);
      *on = value != 0 ? 1 : 0;
    }
  }
  return context.Result();
}

APIResult TAPIDocument::SetWarning(uint32_t tag, int16_t on) {
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context))
    if (TEngine* engine = EngineOf(*document)) {
      // The value is passed on as given, not reduced to 1: a script's True of -1 arrives as 65535.
      // GetWarning turns any nonzero flag back into 1.
      const auto value = static_cast<uint16_t>(on);
      ApplyObjectEdit(*engine, [tag, value](TLink& object) { object.SetFlagProperty(tag, value); });
    }
  return context.Result();
}

APIResult TAPIDocument::GetRunNumber(uint32_t tag, int32_t dimension, double* value) {
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context))
    if (TEngine* engine = EngineOf(*document)) {
      // The engine keeps the number in the solver's units and the factor turns it into the
      // document's unit. The dimension must be the one given to SetRunNumber for the same tag, or
      // the value read will not match the value set.
      double stored = 0.0;
      engine->GetNumberProperty(tag, stored, nullptr);
      *value = stored * ToDisplayFactor(&document->World(), dimension);
    }
  return context.Result();
}

APIResult TAPIDocument::SetRunNumber(uint32_t tag, int32_t dimension, double value) {
  TAPICallContext context(this, "");
  TQVDoc* document = CheckedDocument(context);
  TEngine* engine = document != nullptr ? EngineOf(*document) : nullptr;
  // Covers two cases with one return: the result carries code 1 when the document has gone, and
  // success when only the engine is missing.
  if (engine == nullptr) return context.Result();
  // Converted first, because both the range and the stored property are in the solver's units;
  // testing the script's own number would make the limits depend on the document's unit.
  const double stored = value * FromDisplayFactor(&document->World(), dimension);
  // The engine's range, the one the Simulation dialog's fields check, in the solver's units.
  if (!Accepts(context, RangeOfNumber(*engine, tag), stored)) return context.Result();
  ApplyNumberProperty(*engine, tag, stored);
  return context.Result();
}

APIResult TAPIDocument::GetSignificantDigits(int16_t* digits) {
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context))
    if (TEngine* engine = EngineOf(*document)) {
      int32_t value = 0;
      engine->GetIntProperty(kTagSignificantDigits, value, nullptr);
      *digits = static_cast<int16_t>(value);
    }
  return context.Result();
}

// Digits outside 1 to 17 are ignored and the call succeeds, so 18 leaves the setting as it was.
// This differs from SetStepsPerFrame, which fails the call for a number out of range.
APIResult TAPIDocument::SetSignificantDigits(int16_t digits) {
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context))
    if (TEngine* engine = EngineOf(*document);
        engine != nullptr && digits >= 1 && digits <= kMostSignificantDigits)
      ApplyIntSetting(*engine, kTagSignificantDigits, digits);
  return context.Result();
}

APIResult TAPIDocument::GetStepsPerFrame(int16_t* steps) {
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context))
    if (TEngine* engine = EngineOf(*document)) {
      int32_t value = 0;
      engine->GetIntProperty(kTagStepsPerFrame, value, nullptr);
      *steps = static_cast<int16_t>(value);
    }
  return context.Result();
}

// The limits are given here directly instead of being asked of the engine through RangeOfNumber,
// and a number outside them is reported as a bad parameter.
APIResult TAPIDocument::SetStepsPerFrame(int16_t steps) {
  TAPICallContext context(this, "");
  TQVDoc* document = CheckedDocument(context);
  TEngine* engine = document != nullptr ? EngineOf(*document) : nullptr;
  if (engine == nullptr) return context.Result();
  // Below one there is no step; the engine would keep one without a word.
  if (!Accepts(context, {kFewestStepsPerFrame, kMostStepsPerFrame}, steps)) return context.Result();
  ApplyIntSetting(*engine, kTagStepsPerFrame, steps);
  return context.Result();
}

// The scale is a ratio, so it passes through without a unit factor. It belongs to the world, and
// no engine is needed to read or set it.
APIResult TAPIDocument::GetScaleFactor(double* factor) {
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context))
    document->World().GetNumberProperty(kTagScale, *factor, nullptr);
  return context.Result();
}

APIResult TAPIDocument::SetScaleFactor(double factor) {
  TAPICallContext context(this, "");
  TQVDoc* document = CheckedDocument(context);
  if (document == nullptr) return context.Result();
  TWorldDoc& world = document->World();
  // The range comes from the world object, and SetViewWidth tests against the same one, so the two
  // ways of setting the scale share their limits.
  if (!Accepts(context, RangeOfNumber(world, kTagScale), factor)) return context.Result();
  ApplyNumberProperty(world, kTagScale, factor);
  return context.Result();
}

APIResult TAPIDocument::GetViewWidth(double* width) {
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context)) {
    // Kept in metres by the world; the length factor gives it in the document's unit.
    double stored = 0.0;
    document->World().GetNumberProperty(kTagViewWidth, stored, nullptr);
    *width = stored * ToDisplayFactor(&document->World(), static_cast<int32_t>(kDimensionLength));
  }
  return context.Result();
}

APIResult TAPIDocument::SetViewWidth(double width) {
  TAPICallContext context(this, "");
  TQVDoc* document = CheckedDocument(context);
  if (document == nullptr) return context.Result();
  TWorldDoc& world = document->World();
  // Without a main view there is no width to fit; the value is ignored.
  if (world.GetViewWidth() <= 0) return context.Result();
  // In a document that measures in centimetres, a width of 50 becomes 0.5 here.
  const double metres = width * FromDisplayFactor(&world, static_cast<int32_t>(kDimensionLength));
  // The width gives the view a scale, which must be one the View dialog takes.
  const double factor =
      metres > 0.0 ? world.GetViewWidth() / metres / TWorldDoc::kPixelsPerMetre : 0.0;
  // A view 800 pixels wide asked to show 8 metres needs 100 pixels to a metre, and the factor is
  // 100 divided by kPixelsPerMetre. A smaller width gives a larger factor, so the top of the scale
  // range limits how narrow the view can get. A width of 0, below 0 or not a number gives the
  // factor 0 without a division, and the range judges that.
  if (!Accepts(context, RangeOfNumber(world, kTagScale), factor)) return context.Result();
  // The width itself is what the world is given; the factor above serves only the test.
  ApplyNumberProperty(world, kTagViewWidth, metres);
  return context.Result();
}

// ---- Pause controls ----------------------------------------------------------------------------

APIResult TAPIDocument::NewPauseControl() {
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context))
    if (TStopWhen* holder = PauseHolderOf(*document)) ApplyTagAction(*holder, kTagNewPauseControl);
  return context.Result();
}

// The count is cleared before the document check, so it is 0 even when the call fails. It includes
// controls past the fifth, so a script looping up to it can meet numbers that GetPauseControl
// answers with null.
APIResult TAPIDocument::GetPauseControlCount(int32_t* count) {
  *count = 0;
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context))
    if (TStopWhen* holder = PauseHolderOf(*document)) *count = holder->GetConditionCount();
  return context.Result();
}

APIResult TAPIDocument::GetPauseControl(int16_t number, TAPIDispatcher** cell) {
  *cell = nullptr;
  TAPICallContext context(this, "");
  TQVDoc* document = CheckedDocument(context);
  if (document == nullptr) return context.Result();
  TStopWhen* holder = PauseHolderOf(*document);
  // Part 0 is the condition, so the cell stands for the formula that triggers the control and not
  // for its action.
  const uint32_t tag = PauseControlTag(0, number);
  // A number that is not in the list, or is past the fifth, gives a null cell and no error.
  if (!Counts(holder, number) || tag == 0) return context.Result();
  *cell = CellOfProperty(holder, tag, ScriptObjectOf(*holder, this));
  return context.Result();
}

APIResult TAPIDocument::DeletePauseControl(int16_t number) {
  TAPICallContext context(this, "");
  if (TQVDoc* document = CheckedDocument(context)) {
    TStopWhen* holder = PauseHolderOf(*document);
    const uint32_t tag = PauseControlTag(1, number);
    // Taking a control away goes through its action tag with the code -1: number 2 sends -1 to
    // "PWm1". Numbers that do not exist are ignored without an error.
    if (Counts(holder, number) && tag != 0) ApplyPauseAction(*holder, tag, -1);
  }
  return context.Result();
}

APIResult TAPIDocument::GetPauseControlType(int16_t number, Str63* type) {
  TAPICallContext context(this, "");
  TQVDoc* document = CheckedDocument(context);
  if (document == nullptr) return context.Result();
  TStopWhen* holder = PauseHolderOf(*document);
  // A number outside the list leaves the word as the caller set it; "undefined" is given only for
  // a control that exists but whose action cannot be named.
  if (!Counts(holder, number)) return context.Result();
  // A control past the fifth has no tag: its action cannot be read, and it is not claimed to
  // be pause.
  int16_t action = -1;
  uint16_t enabled = 0;
  // Without a tag the action stays -1, which falls outside 0 to 3 and reads "undefined". That is
  // the answer for number 6 when six controls exist.
  if (const uint32_t tag = PauseControlTag(1, number))
    holder->GetIndexProperty(tag, action, enabled);
  type->Assign(action >= 0 && action <= 3 ? kPauseActions[action] : "undefined");
  return context.Result();
}

APIResult TAPIDocument::SetPauseControlType(int16_t number, const Str31& type) {
  TAPICallContext context(this, "");
  TQVDoc* document = CheckedDocument(context);
  if (document == nullptr) return context.Result();
  TStopWhen* holder = PauseHolderOf(*document);
  const uint32_t tag = PauseControlTag(1, number);
  if (!Counts(holder, number) || tag == 0) return context.Result();
  // The start value is what a word without a match leaves in place. The comparison keeps case,
  // unlike the other words here, so "Stop" sets pause while "stop" sets code 1.
  int16_t action = kPauseActionPause;
  for (int16_t i = 0; i < 4; ++i)
    if (std::string(type.Chars()) == kPauseActions[i]) {
      action = i;
      break;
    }
  ApplyPauseAction(*holder, tag, action);
  return context.Result();
}

// ---- Force fields ------------------------------------------------------------------------------

APIResult TAPIDocument::GetFieldChoice(TFieldKind kind, Str255* word) {
  TAPICallContext context(this, "");
  TQVDoc* document = CheckedDocument(context);
  TLink* field = document != nullptr ? FieldOf(*document, kind) : nullptr;
  if (field == nullptr) return context.Result();
  // Each kind has its own table, so exactly one of these lines can apply. Electrostatics has no
  // words, and its call leaves the word untouched.
  if (kind == TFieldKind::kGravity) word->Assign(SelectedWord(*field, kGravityWords));
  if (kind == TFieldKind::kAirResistance) word->Assign(SelectedWord(*field, kAirWords));
  if (kind == TFieldKind::kCustom) word->Assign(SelectedWord(*field, kCustomWords));
  return context.Result();
}

APIResult TAPIDocument::SetFieldChoice(TFieldKind kind, const Str63& word) {
  TAPICallContext context(this, "");
  // The field is looked for before the word is read, so a world without it fails the call even for
  // a word that names nothing. With the field present, an unknown word is no error.
  TLink* field = FieldToSet(CheckedDocument(context), context, kind);
  if (field == nullptr) return context.Result();
  uint32_t tag = 0;
  if (kind == TFieldKind::kGravity) tag = TagOfWord(kGravityWords, word.Chars());
  if (kind == TFieldKind::kAirResistance) tag = TagOfWord(kAirWords, word.Chars());
  if (kind == TFieldKind::kCustom) tag = TagOfWord(kCustomWords, word.Chars());
  if (tag != 0) ApplyTagChoice(*field, tag);
  return context.Result();
}

APIResult TAPIDocument::GetFieldNumber(TFieldKind kind, uint32_t tag, int32_t dimension,
                                       double* value) {
  TAPICallContext context(this, "");
  TQVDoc* document = CheckedDocument(context);
  TLink* field = document != nullptr ? FieldOf(*document, kind) : nullptr;
  if (field == nullptr) return context.Result();
  double stored = 0.0;
  // The call fills this in along with the number, but only the number is used.
  FieldNumberInfo info;
  field->GetNumberProperty(tag, stored, &info);
  *value = stored * ToDisplayFactor(&document->World(), dimension);
  return context.Result();
}

APIResult TAPIDocument::SetFieldNumber(TFieldKind kind, uint32_t tag, int32_t dimension,
                                       double value) {
  TAPICallContext context(this, "");
  TQVDoc* document = CheckedDocument(context);
  TLink* field = FieldToSet(document, context, kind);
  if (field == nullptr) return context.Result();
  // The document cannot be null here: FieldToSet returns a field only when it was given a
  // document.
  const double stored = value * FromDisplayFactor(&document->World(), dimension);
  // The limits are those of the field object itself; a field that offers no ranged numbers takes
  // any finite value.
  if (!Accepts(context, RangeOfNumber(*field, tag), stored)) return context.Result();
  ApplyNumberProperty(*field, tag, stored);
  return context.Result();
}

APIResult TAPIDocument::GetElectrostaticsOn(int16_t* on) {
  TAPICallContext context(this, "");
  TQVDoc* document = CheckedDocument(context);
  TLink* field = document != nullptr ? FieldOf(*document, TFieldKind::kElectrostatics) : nullptr;
  // A world without the field leaves the value as the caller set it, where GetRunSwitch would
  // report a missing engine as on.
  if (field != nullptr) *on = IsSelected(*field, kTagElectOn) ? 1 : 0;
  return context.Result();
}

APIResult TAPIDocument::SetElectrostaticsOn(int16_t on) {
  TAPICallContext context(this, "");
  TLink* field = FieldToSet(CheckedDocument(context), context, TFieldKind::kElectrostatics);
  // On and off are two choices of one field, so turning it off selects the off tag.
  if (field != nullptr) ApplyTagChoice(*field, on != 0 ? kTagElectOn : kTagElectOff);
  return context.Result();
}

APIResult TAPIDocument::GetForceFieldCell(uint32_t tag, TAPIDispatcher** cell) {
  *cell = nullptr;
  TAPICallContext context(this, "");
  // The document is tested directly instead of through CheckedDocument, which would put code 1 in
  // the context; this member reports a document that has gone as a property that cannot be read.
  if (!IsKindOfSafe(static_cast<TObject*>(Document()), TQVDoc::kClassID)) {
    // A cell is a property the object no longer has.
    context.Fail(kAPICannotGet);
    return context.Result();
  }
  TLink* field = FieldOf(*Document(), TFieldKind::kCustom);
  // A world without a custom field gives a null cell and success, so a script must test the cell
  // as well as the result.
  if (field != nullptr) *cell = CellOfProperty(field, tag, ScriptObjectOf(*field, this));
  return context.Result();
}
