// The input's value, range, kinds, undo records, replay, cell names, properties and blocks.
#include "inout/inputs/Input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/ClassRegistry.h"
#include "core/Failure.h"
#include "core/geometry/NumberFormat.h"
#include "inout/gadgets/GadgetFinishing.h"
#include "inout/inputs/InputTable.h"
#include "inout/inputs/InputValueCommand.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"
#include "model/world/WorldWrites.h"

namespace {

// The first four tags name kinds and are served by GetChoiceProperty and SelectChoice; the others
// are served by the flag, number, short and colour accessors below.
constexpr uint32_t kTagTextBox = MakeTag("  Tx");
constexpr uint32_t kTagSlider = MakeTag("  Sl");
constexpr uint32_t kTagButton = MakeTag("  Bt");
constexpr uint32_t kTagTable = MakeTag("  DT");
constexpr uint32_t kTagMinimum = MakeTag("  Mi");
constexpr uint32_t kTagMaximum = MakeTag("  Ma");
constexpr uint32_t kTagValue = MakeTag("ipVl");
constexpr uint32_t kTagSnaps = MakeTag("  #d");
constexpr uint32_t kTagCellColumn = MakeTag("iter");
constexpr uint32_t kTagCellRow = MakeTag("itec");
constexpr uint32_t kTagTimeColumn = MakeTag("DTTC");
constexpr uint32_t kTagDataColumn = MakeTag("DTCo");
constexpr uint32_t kTagLogarithmic = MakeTag("    ");
constexpr uint32_t kTagMomentary = MakeTag("  m ");
constexpr uint32_t kTagShowText = MakeTag("  S ");
constexpr uint32_t kTagShowName = MakeTag("shoN");
constexpr uint32_t kTagColour = MakeTag("colr");

// One sink serves every input. It is not owned here, so it must outlive every value change that
// reaches it.
TInputUndoSink* gUndoSink = nullptr;

TObject* CreateTInput() {
  return new TInput();
}

// kReading and kTextLike have no tag and answer 0, so neither can be picked through SelectChoice.
uint32_t TagOfKind(TInputKind kind) {
  switch (kind) {
    case TInputKind::kTextBox:
      return kTagTextBox;
    case TInputKind::kSlider:
      return kTagSlider;
    case TInputKind::kButton:
      return kTagButton;
    case TInputKind::kTable:
      return kTagTable;
    default:
      return 0;
  }
}

// Searches through TagOfKind, so the pairs of kind and tag stand in one place; a new kind with a
// tag must also join the list here. On false, kind is left unset.
bool KindOfTag(uint32_t tag, TInputKind& kind) {
  for (TInputKind k : {TInputKind::kTextBox, TInputKind::kSlider, TInputKind::kButton,
                       TInputKind::kTable}) {
    if (TagOfKind(k) != tag) continue;
    kind = k;
    return true;
  }
  return false;
}

}  // namespace

TInput::~TInput() {
  // The table stays with the world: an input goes with its world or through its removal, and
  // letting go of a table then would remove objects from a world being taken apart.
  DropTextEdit();
}

void TInput::SetUndoSink(TInputUndoSink* sink) {
  gUndoSink = sink;
}

void TInput::Initialize() {
  value_ = 1.0;
  tracking_ = false;
  kind_ = TInputKind::kSlider;
  minimum_ = 0.0;
  maximum_ = 1.0;
  // The span and the logarithm of the minimum are derived from the range and scale. They are
  // written out here to agree with a linear 0 to 1, so a different default range must change them
  // too.
  span_ = 1.0;
  logMinimum_ = 0.0;
  colour_ = RGB16Color{65535, 65535, 65535};
  snaps_ = 0;
  showText_ = false;
  logarithmic_ = false;
  horizontal_ = 0;
  auxByte_ = 0;
  momentary_ = true;
  pressed_ = false;
  textWidth_ = 80;
  valueTextRect_ = MacRect();
  valueText_ = Str255();
  valueTextValid_ = false;
  trackRect_ = MacRect();
  trackThickness_ = 12;
  trackLength_ = 120;
  thumbOffsetValid_ = false;
  thumbRect_ = MacRect();
  thumbOffset_ = 0;
  buttonSize_ = MacPoint(80, 20);
  linkRow_ = 1;
  linkColumn_ = 1;
  dataColumn_ = 2;
  timeColumn_ = 1;
  pending_.reset();
  TInOutput::Initialize();
  Str255 kindName("Input");
  SetDescription(kindName);
}

bool TInput::ShowsValueText() const {
  return kind_ == TInputKind::kTextBox || kind_ == TInputKind::kTable ||
         kind_ == TInputKind::kTextLike || (kind_ == TInputKind::kSlider && showText_);
}

// Order matters here: whatever depends on the old kind is finished while kind_ still names it, and
// the new kind is laid out afterwards. Reading a stored input ends in this method as well.
void TInput::SetKind(TInputKind kind) {
  if (kind == kind_) return;
  // The field being typed into belongs to the old kind's layout: the typing ends first, its
  // number taken, rather than leaving an edit control over a kind that has no such field.
  EndTextEdit();
  // This marks the area of the old layout; the second call, after AdjustSize, marks that of the
  // new one.
  Invalidate();
  // Only the table kind holds a table.
  if (kind_ == TInputKind::kTable && kind != TInputKind::kReading) SetDataTable(nullptr);
  kind_ = kind;
  // A momentary button rests at its minimum: a slider at 0.7 in a range of 0 to 1 becomes a button
  // at 0. Dependents are told, and a change still pending is closed.
  if (kind_ == TInputKind::kButton && momentary_) SetValue(minimum_, true, true);
  AdjustSize();
  Invalidate();
  Changed();
}

void TInput::SetShowText(bool on) {
  if (showText_ == on) return;
  showText_ = on;
  // The flag is stored for every kind, but only a slider's layout depends on it, so the other
  // kinds need no new size.
  if (kind_ != TInputKind::kSlider) return;
  InvalidateArea(GetValueTextRect());
  AdjustSize();
  Changed();
}

void TInput::SetLogScale(bool on) {
  if (logarithmic_ == on) return;
  logarithmic_ = on;
  thumbOffsetValid_ = false;
  // A logarithmic scale needs a positive minimum: one at or below zero becomes 1.0, a positive
  // one is kept.
  if (on && minimum_ <= 0.0) {
    SetMinMax(1.0, maximum_);
  } else {
    // The bounds stay, yet SetMinMax must run again because the span is kept in the terms of the
    // scale: 1 to 100 has a span of 99 when linear and of about 4.6 when logarithmic.
    SetMinMax(minimum_, maximum_);
  }
  ForEachLinked(0);
}

void TInput::SetMomentary(bool on) {
  if (momentary_ == on) return;
  momentary_ = on;
  // ButtonValue reads the press state for a momentary button, so a press from before the switch
  // must not survive it.
  pressed_ = false;
  Invalidate();
  SetValue(minimum_, true, false);
}

// Only the number is stored and the linked objects told; the present value is not moved.
void TInput::SetSnaps(uint8_t n) {
  if (snaps_ == n) return;
  snaps_ = n;
  ForEachLinked(0);
}

// A momentary button ignores the requested value: with a range of 0 to 5 it gives 5 while pressed
// and 0 otherwise. Any other button holds the request in range, so 7 gives 5. The clamp needs
// ordered bounds, which SetMinMax provides.
double TInput::ButtonValue(double requested) const {
  if (momentary_) return pressed_ ? maximum_ : minimum_;
  return std::clamp(requested, minimum_, maximum_);
}

// The table kind and the link are ruled out first, since a linked slider must take its cell's
// number even outside its own range. kReading and kTextLike answer false too.
bool TInput::KeepsValueInRange() const {
  if (kind_ == TInputKind::kTable || IsLinked()) return false;
  // A script or cell that sets a button stores a value the button can show: inside its range.
  return kind_ == TInputKind::kTextBox || kind_ == TInputKind::kSlider ||
         kind_ == TInputKind::kButton;
}

void TInput::SetValue(double value, bool notify, bool commit) {
  // With a range of 0 to 10, a value of 12 is stored as 10. A NaN becomes the minimum when the
  // range applies, because the comparison in std::max fails and its first argument is kept.
  const double adjusted =
      KeepsValueInRange() ? std::min(maximum_, std::max(minimum_, value)) : value;
  if (adjusted != value_) {
    value_ = adjusted;
    // Thumb position and text are both derived from the value. They must be marked stale before
    // the edit control or a dependent asks for them, or the old ones would be shown.
    thumbOffsetValid_ = false;
    valueTextValid_ = false;
    InvalidateArea(GetContentFrame());
    ShowValueTextInEdit();
    if (notify) ForEachLinked(1);
  }
  // This stands outside the test for a change: a drag that ends where the value already is must
  // still close its pending record.
  if (commit) CommitValueChange();
}

void TInput::BringValueIntoRange() {
  // A bound moved past the value takes the value with it, in the same change, so that one Undo
  // gives back both; SetValue leaves a table's or a linked input's value as it is.
  SetValue(value_, false, false);
}

// The bounds may come in either order: 5 and 2 give a range of 2 to 5. The value is not touched,
// so a caller that needs it inside the new range calls BringValueIntoRange afterwards. Equal
// bounds give a span of 0.
void TInput::SetMinMax(double a, double b) {
  minimum_ = std::min(a, b);
  maximum_ = std::max(a, b);
  thumbOffsetValid_ = false;
  // For 1 to 1000 the logarithmic minimum is 0 and the span about 6.91. Zero and negative numbers
  // have no real logarithm, so with such a minimum the span is linear even while the flag is set,
  // and logMinimum_ keeps its earlier value.
  if (logarithmic_ && minimum_ > 0.0) {
    logMinimum_ = std::log(minimum_);
    span_ = std::log(maximum_) - logMinimum_;
  } else {
    span_ = maximum_ - minimum_;
  }
}

// The text is built on demand and kept until the value changes. The reference is to the member
// itself, so a later call may change what it shows.
const Str255& TInput::FormatValueText() {
  if (valueTextValid_) return valueText_;
  valueTextValid_ = true;
  FormatNumber(valueText_, 2, value_);
  return valueText_;
}

bool TInput::TakeValueText(const Str255& text) {
  // The characters are copied by their length to give the parser a terminated string. The end
  // pointer points into this copy, which must therefore live until the test below.
  const std::string body(text.Chars(), static_cast<size_t>(text.Length()));
  char* end = nullptr;
  const double parsed = StrtodC(body.c_str(), &end);
  // An end still at the start means that no number was read, as with empty text. Characters after
  // a number are not looked at, and infinities and NaN are refused.
  if (end == body.c_str() || !std::isfinite(parsed)) {
    valueTextValid_ = false;
    return false;
  }
  SetValue(parsed, true, false);
  // SetValue leaves the cached text alone when the number is the same or is clamped back to the
  // present value, so it is marked stale here in any case.
  valueTextValid_ = false;
  return true;
}

void TInput::BeginValueChange() {
  // A record left by a press that was never committed is dropped. From here on an empty pending_
  // means that there is nothing to undo, which is what CommitValueChange and SetNumberProperty
  // test.
  pending_.reset();
  if (gUndoSink == nullptr) return;
  if (gUndoSink->IsInputUndoOff(*this)) {
    // A control moved while its world shows a run drives the run: the run's change, not an edit.
    SanctionWorldWrites();
    return;
  }
  pending_ = std::make_unique<double>(value_);
}

void TInput::CommitValueChange() {
  if (!pending_) return;
  const double old = *pending_;
  // Cleared before the sink is called, so a commit reached again from within it finds nothing
  // pending and records nothing twice.
  pending_.reset();
  // A drag from 3 to 8 and back to 3 ends with no difference and leaves no undo record.
  if (std::fabs(old - value_) < kUndoThreshold || gUndoSink == nullptr) return;
  // A change begun at the start and finished once a run was under way went to the run.
  if (gUndoSink->IsInputUndoOff(*this)) {
    SanctionWorldWrites();
    return;
  }
  gUndoSink->ValueChanged(*this, old, false);
}

void TInput::ShowRecordedValue(double recorded) {
  if (tracking_) return;
  // Showing a frame is neither an edit nor news for dependents, so nothing is notified and a
  // pending record stays as it is.
  SetValue(recorded, false, false);
}

// The count must match what WriteElements writes: the input's own element first, then those of the
// base.
int32_t TInput::CountElements() { return 1 + TInOutput::CountElements(); }

void TInput::WriteElements(TObjectWriter& writer) {
  writer.WriteFormulaText(InputFormulaName(*this));
  TInOutput::WriteElements(writer);
}

void TInput::FrameChanged(int16_t frame, int16_t first, int16_t last) {
  // Only frames from first to last can be read: with 10 to 50 held, frame 5 leaves the shown value
  // alone.
  if (frame < 0 || frame < first || frame > last) return;
  TWorldDoc* world = WorldOf(*this);
  TFrameStore* store = world != nullptr ? world->GetStore() : nullptr;
  if (store == nullptr) return;
  const int32_t offset = world->RecordedValueOffset(this);
  // Frames recorded before the input was there hold no value of it.
  if (offset < 0 || world->RecordLayout().RecordedCount(this) < 1) return;
  ShowRecordedValue(store->Value(frame, offset));
}

void TInput::GetLinkItemName(int16_t n, const Str255& documentName) {
  // A name already present is kept; only an empty one is filled in, and only when there is a
  // document to link to.
  if (documentName.IsEmpty() || !Target().name.IsEmpty()) return;
  char text[64];
  // Item n counts from 1. For Matlab, item 2 becomes "u21"; otherwise the row moves on with n, so
  // row 3 and column 2 give "R4C2" for item 2.
  if (NamesMatlab(documentName)) {
    std::snprintf(text, sizeof text, "u%d%d", n, 1);
  } else {
    std::snprintf(text, sizeof text, "R%dC%d", static_cast<int>(linkRow_ + n - 1),
                  static_cast<int>(linkColumn_));
  }
  Target().name.Assign(text);
}

// The data flows from the cell into the input. A link of another type is passed over, and a read
// error is thrown before the value is touched. Neither way of taking the value commits, so reading
// a cell closes no undo record.
void TInput::WriteLinkedValue() {
  auto* link = dynamic_cast<TCellLink*>(GetLinkItem());
  if (!IsLinked() || link == nullptr) return;
  bool got = false;
  double value = 0.0;
  Str255 text;
  const int16_t error = link->ReadCell(Target().name, got, value, text);
  if (error != 0) ThrowFailure(error, 0);
  if (got) {
    SetValue(value, true, false);
  } else {
    // Text that is no number leaves the value as it was; the answer is not needed here.
    TakeValueText(text);
  }
}

// Properties ---------------------------------------------------------------------------------

uint16_t TInput::HasAction(uint32_t tag) {
  return tag == MakeTag("DTGo") ? 1 : TInOutput::HasAction(tag);
}

void TInput::DoAction(uint32_t tag) {
  if (tag != MakeTag("DTGo")) {
    TInOutput::DoAction(tag);
    return;
  }
  // The action goes to the first world among the linked objects, and the loop is left at once, so
  // it does not depend on the list staying unchanged during the action. Without a world nothing
  // happens.
  for (TLink* object : Linked()) {
    if (auto* world = dynamic_cast<TWorldDoc*>(object)) {
      world->DoAction(tag);
      return;
    }
  }
}

bool TInput::HasProperty(uint32_t tag) {
  switch (tag) {
    case kTagMinimum:
    case kTagMaximum:
    case kTagValue:
    case kTagSnaps:
    case kTagLogarithmic:
    case kTagMomentary:
    case kTagShowText:
    case kTagColour:
      return true;
    default:
      return TInOutput::HasProperty(tag);
  }
}

uint16_t TInput::GetChoiceProperty(uint32_t tag, int16_t& value, void* extra) {
  TInputKind kind;
  if (!KindOfTag(tag, kind)) return TInOutput::GetChoiceProperty(tag, value, extra);
  // Each of the four kind tags is answered, with 1 for the present kind alone. An input of kind
  // kTextLike gives 0 for all of them.
  value = kind == kind_ ? 1 : 0;
  return 1;
}

void TInput::SelectChoice(uint32_t tag) {
  TInputKind kind;
  if (!KindOfTag(tag, kind)) {
    TInOutput::SelectChoice(tag);
    return;
  }
  SetKind(kind);
}

uint16_t TInput::GetFlagProperty(uint32_t tag, uint16_t& value, void* extra) {
  switch (tag) {
    case kTagLogarithmic:
      value = logarithmic_ ? 1 : 0;
      return 1;
    case kTagMomentary:
      value = momentary_ ? 1 : 0;
      return 1;
    case kTagShowText:
      value = showText_ ? 1 : 0;
      return 1;
    case kTagShowName:
      // A button always reports its name as shown and puts 0 into the extra word; other kinds
      // leave the answer to the base.
      if (kind_ != TInputKind::kButton) break;
      value = 1;
      if (extra != nullptr) *static_cast<uint16_t*>(extra) = 0;
      return 1;
    default:
      break;
  }
  return TInOutput::GetFlagProperty(tag, value, extra);
}

void TInput::SetFlagProperty(uint32_t tag, uint16_t value) {
  switch (tag) {
    case kTagLogarithmic:
      SetLogScale(value != 0);
      return;
    case kTagMomentary:
      SetMomentary(value != 0);
      return;
    case kTagShowText:
      SetShowText(value != 0);
      return;
    default:
      TInOutput::SetFlagProperty(tag, value);
  }
}

uint16_t TInput::GetNumberProperty(uint32_t tag, double& value, void* extra) {
  switch (tag) {
    case kTagMinimum:
      value = minimum_;
      if (logarithmic_ && extra != nullptr) *static_cast<double*>(extra) = 0.0;
      return 1;
    case kTagMaximum:
      value = maximum_;
      return 1;
    case kTagValue:
      value = value_;
      return 1;
    default:
      return TInOutput::GetNumberProperty(tag, value, extra);
  }
}

uint16_t TInput::GetRangedNumber(uint32_t tag, double& value, double& lowest, double& highest,
                                int32_t&) {
  if (tag != kTagValue) return 0;
  value = value_;
  // When the value is not held in a range, lowest and highest stay as the caller set them.
  if (KeepsValueInRange()) {
    lowest = minimum_;
    highest = maximum_;
  }
  return 1;
}

void TInput::SetNumberProperty(uint32_t tag, const double& value) {
  switch (tag) {
    case kTagMinimum:
      // A minimum above the maximum swaps the two: 8 given to a range of 0 to 5 makes it 5 to 8,
      // and a value of 3 then moves up to 5.
      SetMinMax(value, maximum_);
      BringValueIntoRange();
      Changed();
      return;
    case kTagMaximum:
      SetMinMax(minimum_, value);
      BringValueIntoRange();
      Changed();
      return;
    case kTagValue: {
      BeginValueChange();
      // Nothing is committed here, so that pending_ survives and the change can go to the sink as
      // immediate. CommitValueChange would queue it instead.
      SetValue(value, false, false);
      if (!pending_) return;
      const double old = *pending_;
      pending_.reset();
      if (std::fabs(old - value_) >= kUndoThreshold && gUndoSink != nullptr)
        gUndoSink->ValueChanged(*this, old, true);
      return;
    }
    default:
      TInOutput::SetNumberProperty(tag, value);
  }
}

uint16_t TInput::GetShortProperty(uint32_t tag, uint16_t& value, void* extra) {
  switch (tag) {
    case kTagSnaps:
      value = snaps_;
      return 1;
    case kTagCellColumn:
      // Without a link the answer is still 1, but value stays as the caller set it; the row below
      // works the same way.
      if (IsLinked() && GetLinkItem() != nullptr) value = static_cast<uint16_t>(linkColumn_);
      return 1;
    case kTagCellRow:
      if (IsLinked() && GetLinkItem() != nullptr) value = static_cast<uint16_t>(linkRow_);
      return 1;
    case kTagTimeColumn:
      value = static_cast<uint16_t>(timeColumn_);
      return 1;
    case kTagDataColumn:
      value = static_cast<uint16_t>(dataColumn_);
      return 1;
    default:
      return TInOutput::GetShortProperty(tag, value, extra);
  }
}

void TInput::SetShortProperty(uint32_t tag, uint16_t value) {
  switch (tag) {
    case kTagSnaps:
      // The limit is applied before narrowing: 300 becomes 255, where a bare cast would give 44.
      SetSnaps(static_cast<uint8_t>(std::min<uint16_t>(value, 255)));
      return;
    case kTagCellColumn:
      // The word is read as signed first, so 65535 counts as -1 and becomes column 1, not a very
      // large column.
      linkColumn_ = std::max<int32_t>(1, static_cast<int16_t>(value));
      InvalidateLabel();
      ForEachLinked(1);
      return;
    case kTagCellRow:
      linkRow_ = std::max<int32_t>(1, static_cast<int16_t>(value));
      InvalidateLabel();
      ForEachLinked(1);
      return;
    case kTagTimeColumn: {
      // With a table the columns stay inside it; 0 takes the values by row.
      TInputTable* table = Table();
      int16_t column = static_cast<int16_t>(value);
      // In a table of 4 columns a request for 9 gives 4 and -1 gives 0; an empty table gives 0.
      // The comparison comes after the clamp, so a request that ends at the present column tells
      // nobody.
      if (table != nullptr)
        column = std::clamp<int16_t>(column, 0, std::max<int16_t>(table->TableColumnCount(), 0));
      if (timeColumn_ == column) return;
      timeColumn_ = column;
      if (table != nullptr) table->SetKeyColumn(column);
      ForEachLinked(1);
      return;
    }
    case kTagDataColumn: {
      TInputTable* table = Table();
      int16_t column = static_cast<int16_t>(value);
      // Unlike the time column, the data column starts at 1, and it stays 1 even for a table
      // without columns.
      if (table != nullptr)
        column = std::clamp<int16_t>(column, 1, std::max<int16_t>(table->TableColumnCount(), 1));
      if (dataColumn_ == column) return;
      dataColumn_ = column;
      ForEachLinked(1);
      return;
    }
    default:
      TInOutput::SetShortProperty(tag, value);
  }
}

uint16_t TInput::GetColourProperty(uint32_t tag, RGB16Color& value, void* extra) {
  if (tag != kTagColour) return TInOutput::GetColourProperty(tag, value, extra);
  value = colour_;
  return 1;
}

void TInput::SetColourProperty(uint32_t tag, const RGB16Color& value) {
  if (tag != kTagColour) {
    TInOutput::SetColourProperty(tag, value);
    return;
  }
  colour_ = value;
  Invalidate();
}

// Filing -------------------------------------------------------------------------------------

uint16_t TInput::CanReadBlock(int16_t code) {
  switch (code) {
    // The input block opens every input's record and makes a new input of it: taken by an input
    // already there, a pasted or duplicated slider would only overwrite that one.
    case kBlockInput:
      return 0;
    case kBlockInputCell:
    case kBlockInputTarget:
    case kBlockInputOldTarget:
    case kBlockInputTable:
      return 1;
    default:
      return TInOutput::CanReadBlock(code);
  }
}

// The fields have no names in the record, so they must be read in exactly the order in which
// WriteBlockContents writes them; a change to one side needs the same change to the other.
void TInput::ReadInputBlock(TObjectReader& reader) {
  const int32_t storedKind = reader.ReadInt();
  const double value = reader.ReadReal();
  const double minimum = reader.ReadReal();
  const double maximum = reader.ReadReal();
  // Assigned directly, because SetValue would hold the stored number to the range in force before
  // the stored one is known.
  value_ = value;
  snaps_ = static_cast<uint8_t>(reader.ReadInt());
  momentary_ = reader.ReadInt() != 0;
  showText_ = reader.ReadInt() != 0;
  logarithmic_ = reader.ReadInt() != 0;
  // The range is set once the scale is known, so that the span follows the stored scale.
  SetMinMax(minimum, maximum);
  auxByte_ = static_cast<uint8_t>(reader.ReadInt());
  reader.ReadColor(colour_);
  trackThickness_ = static_cast<int16_t>(reader.ReadInt());
  trackLength_ = static_cast<int16_t>(reader.ReadInt());
  textWidth_ = static_cast<int16_t>(reader.ReadInt());
  reader.ReadIntPoint(buttonSize_);
  horizontal_ = reader.ReadInt() != 0 ? 1 : 0;
  valueTextValid_ = false;
  FormatValueText();
  // The number is checked before it is cast, so a kind outside 0 to 5 fails the reading and never
  // reaches SetKind.
  reader.FailIfBadFormat(storedKind < 0 || storedKind > 5);
  // SetKind returns at once when the kind is unchanged. Starting from kReading makes even a stored
  // slider, the default kind, pass through its layout.
  kind_ = TInputKind::kReading;
  SetKind(static_cast<TInputKind>(storedKind));
}

uint16_t TInput::ReadBlockContents(int16_t code, TObjectReader& reader) {
  switch (code) {
    case kBlockInput:
      ReadInputBlock(reader);
      return 1;
    case kBlockInputCell: {
      const int32_t row = reader.ReadLong();
      const int32_t column = reader.ReadLong();
      // Rows and columns count from 1, so a stored 0 is taken as 1.
      linkRow_ = row == 0 ? 1 : row;
      linkColumn_ = column == 0 ? 1 : column;
      if (reader.IsUnversioned()) {
        SetLinked(true);
        char text[64];
        std::snprintf(text, sizeof text, "R%dC%d", static_cast<int>(linkColumn_),
                      static_cast<int>(linkRow_));
        Target().name.Assign(text);
      }
      return 1;
    }
    case kBlockInputTarget:
      reader.ReadString(Target().name);
      SetLinked(reader.ReadInt() != 0);
      spareFlag2_ = 1;
      return 1;
    case kBlockInputOldTarget:
      // This older block holds just the name; whether the input is linked is left as it was.
      reader.ReadString(Target().name);
      return 1;
    case kBlockInputTable:
      // Both columns are read ahead of the reference, because SetDataTable hands timeColumn_ to
      // the table once ResolveReference delivers it.
      dataColumn_ = static_cast<int16_t>(reader.ReadInt());
      timeColumn_ = static_cast<int16_t>(reader.ReadInt());
      reader.ReadReference(*this, 0);
      return 1;
    default:
      return TInOutput::ReadBlockContents(code, reader);
  }
}

void TInput::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  switch (code) {
    case kBlockInput:
      writer.WriteCode(static_cast<int32_t>(kind_));
      writer.WriteDouble(value_);
      writer.WriteDouble(minimum_);
      writer.WriteDouble(maximum_);
      writer.WriteCode(snaps_);
      writer.WriteCode(momentary_ ? 1 : 0);
      writer.WriteCode(showText_ ? 1 : 0);
      writer.WriteCode(logarithmic_ ? 1 : 0);
      // A byte of 200 is written as -56, and the cast to an unsigned byte on reading gives 200
      // again.
      writer.WriteCode(static_cast<int8_t>(auxByte_));
      writer.WriteColor(colour_);
      writer.WriteCode(trackThickness_);
      writer.WriteCode(trackLength_);
      writer.WriteCode(textWidth_);
      writer.WriteIntPoint(buttonSize_);
      writer.WriteCode(horizontal_ != 0 ? 1 : 0);
      return;
    case kBlockInputCell:
      writer.WriteLong(linkRow_);
      writer.WriteLong(linkColumn_);
      return;
    case kBlockInputTarget:
      writer.WriteString(Target().name);
      writer.WriteCode(Target().linked);
      return;
    case kBlockInputTable:
      writer.WriteCode(dataColumn_);
      writer.WriteCode(timeColumn_);
      writer.WriteCode(GetDataTable() != nullptr ? GetDataTable()->GetIdentifier() : 0);
      return;
    default:
      TInOutput::WriteBlockContents(code, writer);
  }
}

void TInput::ResolveReference(TObjectReader& reader, int16_t code, uint16_t kind,
                              TLink* object) {
  if (code != kBlockInputTable) {
    TInOutput::ResolveReference(reader, code, kind, object);
    return;
  }
  SetDataTable(object);
}

void TInput::WriteFields(TObjectWriter& writer) {
  // The input block comes first because it is the one that makes the new input on reading; the
  // blocks after it fill in that object.
  writer.WriteBlock(*this, kBlockInput);
  writer.WriteBlock(*this, kBlockInputCell);
  writer.WriteBlock(*this, kBlockInputTarget);
  if (GetDataTable() != nullptr) writer.WriteBlock(*this, kBlockInputTable);
  TInOutput::WriteFields(writer);
}

void TInput::ObjectRemoved(TLink* object) {
  // The pointer alone is cleared: the table is already being removed, so it is neither unlinked
  // nor told that a user has gone.
  if (object != nullptr && object == table_) table_ = nullptr;
  TInOutput::ObjectRemoved(object);
}

// The table kind ---------------------------------------------------------------------------

TInputTable* TInput::Table() const {
  // A table deleted without notice has left the input's links.
  if (table_ == nullptr || GetIdentityIndex(table_) == -1) return nullptr;
  return dynamic_cast<TInputTable*>(table_);
}

TLink* TInput::GetDataTable() const {
  return Table() != nullptr ? table_ : nullptr;
}

void TInput::SetDataTable(TLink* table) {
  if (table != nullptr && dynamic_cast<TInputTable*>(table) == nullptr) return;
  // Setting the held table again must stop here, or it would be attached a second time and then
  // detached as the old one.
  if (table == GetDataTable()) return;
  // Both forms of the old table are taken before table_ is overwritten, since Table() looks at
  // that field.
  TInputTable* const old = Table();
  TLink* const oldLink = table_;
  table_ = table;
  if (table_ != nullptr) {
    // The link must be made first: Table() answers null for a table that is not among the input's
    // links, and the next two calls go through it.
    AddDependent(table_);
    Table()->AttachUser();
    Table()->SetKeyColumn(timeColumn_);
  }
  if (old != nullptr) {
    // Letting go may delete the table: it is unlinked first.
    RemoveDependent(oldLink);
    old->DetachUser();
  }
  Invalidate();
  ForEachLinked(1);
}

void TInput::TakeTableValue(double time, int32_t frame) {
  TInputTable* const table = Table();
  if (kind_ != TInputKind::kTable || table == nullptr) return;
  // The key column is kept in the table, so it is set before each lookup, in case it was changed
  // there since.
  table->SetKeyColumn(timeColumn_);
  // Rows count from 1 and frames from 0, so frame 0 asks for row 1. Dependents are told, but no
  // undo record is closed.
  SetValue(table->Lookup(time, frame + 1, dataColumn_), true, false);
}

void TInput::WriteClassTag(TObjectWriter& writer) {
  writer.WriteTag(kInputTag);
}

// Besides registering the class this installs the undo sink; until it has run, value changes are
// made without a record.
void RegisterInputClass() {
  RegisterClassInfo("TInput", kInputTag, TInput::kClassID, CreateTInput, sizeof(TInput));
  TInput::SetUndoSink(&TWorldInputUndo::Instance());
}
