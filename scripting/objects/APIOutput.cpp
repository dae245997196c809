/*
 * Lets scripts read and change meters and their columns through the meter's tagged properties. A
 * call that returns an APIResult opens a TAPICallContext, looks up the live object again, and
 * returns the result the context holds, so a failure noted on the way reaches the script. Edits of
 * a meter are wrapped in ApplyObjectEdit. A column object has only its number text as target: it
 * reaches the meter through its parent, searches the meter's list for its own position, and turns
 * that into a tag with MakeColumnTag. The column calls therefore depend on the parent being a
 * TAPIOutput.
 */
#include "scripting/objects/APIOutput.h"

#include <cctype>
#include <cmath>
#include <string>

#include "inout/meters/Output.h"
#include "model/Link.h"
#include "scripting/host/CallFrame.h"
#include "scripting/objects/APICell.h"
#include "scripting/objects/ObjectSupport.h"

IMPLEMENT_DYNAMIC(TAPIOutput, TAPILink)
IMPLEMENT_DYNAMIC(TAPIOutputCollection, TAPIWorldCollection)
IMPLEMENT_DYNAMIC(TAPIOutputColumn, TAPIDispatcher)

namespace {

// Pairs a display flag of the meter with the script's word for it. GetFormat and SetFormat share
// the table, so a word that is read can be written back.
struct FormatWord {
  uint32_t tag;
  const char* word;
};

// The words must stay in lower case, because SetFormat lowers the script's word before it
// compares. The order counts too: GetFormat reports the first entry whose flag is set.
constexpr FormatWord kFormats[] = {
    {MakeTag("  Tx"), "digital"}, {MakeTag("  Br"), "bar"}, {MakeTag("  Gr"), "graph"}};

// Column property kinds of MakeColumnTag.
constexpr int16_t kColumnFormula = 0;

// A meter never takes more columns through a script than a document can keep.
constexpr int32_t kMostColumns = 5;
// These numbers are indexes into kLetters in MakeColumnTag (1 gives 'i', 2 gives 'a') and must
// change together with it.
constexpr int16_t kColumnMinimum = 1;
constexpr int16_t kColumnMaximum = 2;

}  // namespace

namespace {

// Whether a column's scale stays a range with the bound set: a bound past the other is refused,
// as the meter's dialog refuses it, rather than turned round behind the script's back.
bool KeepsOrderedScale(TLink& meter, int16_t kind, int16_t position, double value) {
  // NaN and the infinities are refused for every kind, before the kind is looked at.
  if (!std::isfinite(value)) return false;
  if (kind != kColumnMinimum && kind != kColumnMaximum) return true;
  const int16_t otherKind = kind == kColumnMinimum ? kColumnMaximum : kColumnMinimum;
  double other = 0.0;
  meter.GetNumberProperty(MakeColumnTag(otherKind, position), other, nullptr);
  // Equal bounds pass. With a maximum of 10, a minimum of 10 is accepted and 10.5 is refused.
  return kind == kColumnMinimum ? value <= other : value >= other;
}

}  // namespace

// Builds the four characters and converts them with TagFromString. The digit is the position less
// one, so kind 2 at position 3 gives "o a2" and kind 1 at position 1 gives "o i0". A position of
// -1, which GetColumnIndex returns for a column that is not in the list, gives 0, and the callers
// then leave the meter alone.
uint32_t MakeColumnTag(int16_t kind, int16_t position) {
  if (position < 1 || position > 5) return 0;
  static constexpr char kLetters[] = {'e', 'i', 'a', 'b', 's'};
  // An unknown kind becomes a blank instead of reading outside the array. The tag is then still
  // not 0, so a caller's test for 0 catches bad positions only.
  const char letter = kind >= 0 && kind <= 4 ? kLetters[kind] : ' ';
  const char text[5] = {'o', ' ', letter, static_cast<char>('0' + position - 1), '\0'};
  return TagFromString(text);
}

// TAPIOutput ---------------------------------------------------------------------------------

TAPIOutput::TAPIOutput(TAPICallLog* callLog, TLink* target, TAPIDispatcher* parent)
    : TAPILink(callLog, target, parent) {
  // TAPIOutputColumn::Meter looks for this tag on its parent before it casts; without it the
  // columns would find no meter.
  SetTag(kTag);
}

bool TAPIOutput::IsKindOfTag(uint32_t tag) const {
  return tag == kTag || TAPILink::IsKindOfTag(tag);
}

const Str31& TAPIOutput::GetClassName() const {
  static const Str31 name("TAPIOutput");
  return name;
}

// The cast relies on TargetOfClass giving null for a target of another class. No failure is
// recorded here, which lets a column ask for its meter and decide for itself what a missing one
// means.
TOutput* TAPIOutput::LiveMeter() const {
  return static_cast<TOutput*>(TargetOfClass(TOutput::kClassID));
}

// Records kAPINoTarget when there is no live meter, so a caller that gets null only has to return
// the context's result.
TOutput* TAPIOutput::Meter(TAPICallContext& context) const {
  TOutput* meter = LiveMeter();
  if (meter == nullptr) context.Fail(kAPINoTarget);
  return meter;
}

APIResult TAPIOutput::GetTypeName(Str63& name) {
  TAPICallContext context(this, "");
  name = Meter(context) != nullptr ? "output" : "undefined";
  return context.Result();
}

APIResult TAPIOutput::GetFormat(Str63& word) {
  TAPICallContext context(this, "");
  word = "undefined";
  TOutput* meter = Meter(context);
  if (meter == nullptr) return context.Result();
  for (const FormatWord& format : kFormats) {
    // Starts at 0 for each format, so a flag the meter does not answer counts as not set.
    uint16_t chosen = 0;
    meter->GetFlagProperty(format.tag, chosen, nullptr);
    if (chosen != 0) {
      word = format.word;
      break;
    }
  }
  return context.Result();
}

APIResult TAPIOutput::SetFormat(const Str255& word) {
  TAPICallContext context(this, "");
  TOutput* meter = Meter(context);
  if (meter == nullptr) return context.Result();
  Str31 kept;
  kept.Assign(word.Chars());
  std::string key(kept.Chars(), static_cast<size_t>(kept.Length()));
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for accented letters. "Graph" becomes "graph" and matches.
  for (char& c : key)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const FormatWord& format : kFormats) {
    if (key != format.word) continue;
    const uint32_t tag = format.tag;
    // Only the flag of the chosen format is written; the other two are not cleared here. An
    // unknown word never gets this far, so it causes no edit.
    ApplyObjectEdit(*meter, [tag](TLink& object) { object.SetFlagProperty(tag, 1); });
    break;
  }
  return context.Result();
}

APIResult TAPIOutput::GetFlag(uint32_t tag, bool& on) {
  TAPICallContext context(this, "");
  on = false;
  uint16_t value = 0;
  if (TOutput* meter = Meter(context)) meter->GetFlagProperty(tag, value, nullptr);
  on = value != 0;
  return context.Result();
}

APIResult TAPIOutput::SetFlag(uint32_t tag, bool on) {
  TAPICallContext context(this, "");
  if (TOutput* meter = Meter(context))
    ApplyObjectEdit(*meter, [tag, on](TLink& object) { object.SetFlagProperty(tag, on ? 1 : 0); });
  return context.Result();
}

APIResult TAPIOutput::GetColumnCount(int32_t& count) {
  TAPICallContext context(this, "");
  count = 0;
  if (TOutput* meter = Meter(context)) count = meter->GetColumnCount();
  return context.Result();
}

APIResult TAPIOutput::GetColumn(int16_t index, TAPIDispatcher** column) {
  TAPICallContext context(this, "");
  *column = nullptr;
  // Script indexes start at 0 and the meter's list at 1.
  const auto position = static_cast<int16_t>(index + 1);
  TOutput* meter = Meter(context);
  if (meter == nullptr) return context.Result();
  // A meter with 2 columns asked for index 3 needs position 4 and grows to 4 columns. Index 5
  // needs position 6, which is above the limit, so the meter keeps its size.
  if (meter->GetColumnCount() < position && position <= kMostColumns) {
    ApplyObjectEdit(*meter, [position](TLink& object) {
      static_cast<TOutput&>(object).SetColumnCount(position);
    });
  }
  // Looked up after the growth, so that a column just added is found.
  TNumberText* text = meter->Column(position);
  if (text == nullptr) return context.Result();
  // This object is passed as the parent, through which the column later finds its meter.
  auto* made = static_cast<TAPIOutputColumn*>(text->GetAPIObject(this));
  if (made == nullptr) return context.Result();
  // Stored as the position GetColumnIndex falls back on once the meter can no longer be reached.
  made->SetColumnIndex(position);
  *column = made;
  return context.Result();
}

// TAPIOutputCollection -----------------------------------------------------------------------

TAPIOutputCollection::TAPIOutputCollection(TAPICallLog* callLog, TWorldDoc* world,
                                           TAPIDispatcher* parent)
    : TAPIWorldCollection(callLog, world, parent, kTag) {}

const Str31& TAPIOutputCollection::GetClassName() const {
  static const Str31 name("TAPIOutputCollection");
  return name;
}

// Tests the same class as WrapItem; the two must agree, or the collection would hold objects it
// cannot wrap.
bool TAPIOutputCollection::Holds(const TLink& object) const {
  return object.IsMemberClass(TOutput::kClassID);
}

TAPIDispatcher* TAPIOutputCollection::WrapItem(TObject* element) {
  return WrapAs(element, TOutput::kClassID, TAPIOutput::kTag, false);
}

// TAPIOutputColumn ---------------------------------------------------------------------------

TAPIOutputColumn::TAPIOutputColumn(TAPICallLog* callLog, TNumberText* target,
                                   TAPIDispatcher* parent)
    : TAPIDispatcher(callLog, target, parent) {
  SetTag(kTag);
}

// Tells a column that still lives to drop its link to this object, which would otherwise point to
// freed memory. The tests cover an object that is unbound or whose column went first.
TAPIOutputColumn::~TAPIOutputColumn() {
  if (bound() && Column() != nullptr) Column()->ForgetAPIObject();
}

bool TAPIOutputColumn::IsKindOfTag(uint32_t tag) const {
  return tag == kTag || TAPIDispatcher::IsKindOfTag(tag);
}

const Str31& TAPIOutputColumn::GetClassName() const {
  static const Str31 name("TAPIOutputColumn");
  return name;
}

// The parent's tag is checked before the cast. The result is null without a parent, with a parent
// of another kind, or when the meter itself is gone.
TOutput* TAPIOutputColumn::Meter() const {
  if (parent() == nullptr || !parent()->HasTag(TAPIOutput::kTag)) return nullptr;
  return static_cast<TAPIOutput*>(parent())->LiveMeter();
}

int16_t TAPIOutputColumn::GetColumnIndex() {
  TOutput* meter = Meter();
  if (meter == nullptr) return static_cast<int16_t>(index_);
  // Cleared before the search, so a column no longer in the list ends at -1 and not at its old
  // position. The search compares pointers: when the second of three columns is removed, the third
  // is found at 2.
  index_ = -1;
  for (int32_t i = 1; i <= meter->GetColumnCount(); ++i) {
    if (meter->Column(i) == Column()) {
      index_ = i;
      break;
    }
  }
  return static_cast<int16_t>(index_);
}

APIResult TAPIOutputColumn::GetLabel(Str255& label) {
  TAPICallContext context(this, "");
  label = "";
  if (Column() == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  label = Column()->GetLabel();
  return context.Result();
}

APIResult TAPIOutputColumn::SetLabel(const Str255& label) {
  TAPICallContext context(this, "");
  if (Column() == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  // The column is the meter's: the meter is recorded whole around the change.
  TOutput* meter = Meter();
  TNumberText* column = Column();
  // Without a meter there is nothing to record, so the label is changed directly.
  if (meter == nullptr) {
    column->SetLabel(label);
    return context.Result();
  }
  // The edit is made on the meter but the change goes to the captured column, which is why the
  // lambda ignores its argument.
  ApplyObjectEdit(*meter, [column, label](TLink&) { column->SetLabel(label); });
  return context.Result();
}

APIResult TAPIOutputColumn::GetCell(TAPIDispatcher** cell) {
  TAPICallContext context(this, "");
  *cell = nullptr;
  if (Column() == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  const uint32_t tag = MakeColumnTag(kColumnFormula, GetColumnIndex());
  TOutput* meter = Meter();
  // A missing meter or a position without a tag gives a null cell and no failure. Otherwise the
  // cell is bound to the meter, with the meter's script object as its parent, because the formula
  // is a property of the meter.
  if (meter == nullptr || tag == 0) return context.Result();
  *cell = CellOfProperty(meter, tag, parent());
  return context.Result();
}

APIResult TAPIOutputColumn::GetNumber(int16_t kind, double& value) {
  TAPICallContext context(this, "");
  value = 0.0;
  if (Column() == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  const uint32_t tag = MakeColumnTag(kind, GetColumnIndex());
  // When the meter is missing or the position has no tag, the value stays 0.0 and the call does
  // not fail; only a lost column is a failure.
  if (TOutput* meter = Meter(); meter != nullptr && tag != 0)
    meter->GetNumberProperty(tag, value, nullptr);
  return context.Result();
}

APIResult TAPIOutputColumn::SetNumber(int16_t kind, double value) {
  TAPICallContext context(this, "");
  if (Column() == nullptr || parent() == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  // Kept in a variable because both the tag and the scale check need the same position.
  const int16_t position = GetColumnIndex();
  const uint32_t tag = MakeColumnTag(kind, position);
  TOutput* meter = Meter();
  if (meter == nullptr || tag == 0) return context.Result();
  // Checked before the edit begins, so a refused value leaves the meter untouched and adds no undo
  // step.
  if (!KeepsOrderedScale(*meter, kind, position, value)) {
    context.Fail(kAPIBadParameter);
    return context.Result();
  }
  ApplyObjectEdit(*meter, [tag, value](TLink& object) { object.SetNumberProperty(tag, value); });
  return context.Result();
}

APIResult TAPIOutputColumn::GetFlag(int16_t kind, bool& on) {
  TAPICallContext context(this, "");
  on = true;
  if (Column() == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  const uint32_t tag = MakeColumnTag(kind, GetColumnIndex());
  TOutput* meter = Meter();
  if (meter == nullptr || tag == 0) return context.Result();
  uint16_t value = 1;
  // A nonzero return means the meter answered the tag; only then does its value replace the
  // default of true.
  if (meter->GetFlagProperty(tag, value, nullptr) != 0) on = value != 0;
  return context.Result();
}

APIResult TAPIOutputColumn::SetFlag(int16_t kind, bool on) {
  TAPICallContext context(this, "");
  if (Column() == nullptr || parent() == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  const uint32_t tag = MakeColumnTag(kind, GetColumnIndex());
  // A column beyond the fifth position has no tag, so the call changes nothing and reports no
  // failure.
  if (TOutput* meter = Meter(); meter != nullptr && tag != 0)
    ApplyObjectEdit(*meter, [tag, on](TLink& object) { object.SetFlagProperty(tag, on ? 1 : 0); });
  return context.Result();
}
