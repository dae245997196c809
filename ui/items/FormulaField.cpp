/*
 * Runs the dialog fields that hold a formula or a number in some unit, for one or several objects
 * at once. A round starts with ResetField; each object's answer goes through AddValue, which
 * narrows the range and notes disagreement, and FinishRefresh shows the outcome through ShowField.
 * CommitText works the other way, parsing and checking the typed text before it reaches value_,
 * from where GetFormula and ReadNumber hand it out. start_ keeps the round's first answer for
 * comparison, and keptText_ the text last accepted, so an untouched field is not parsed again. A
 * linked number field also passes a new value to another field.
 */
#include "ui/items/FormulaField.h"

#include <limits>

#include "core/Failure.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/Window.h"
#include "simulation/DimensionCode.h"
#include "simulation/FormulaDisplay.h"
#include "simulation/UnitHandler.h"
#include "ui/controls/MacStatic.h"
#include "ui/dialogs/DialogFlags.h"
#include "ui/dialogs/ItemFactory.h"
#include "ui/dialogs/WindowsDialog.h"
#include "ui/items/ItemRecord.h"
#include "ui/items/SliderItem.h"

namespace {

constexpr int16_t kFormulaKind = 1005;
constexpr int16_t kNumberKind = 1006;
// Marks an unused link; PassOnValue skips it.
constexpr uint32_t kNoLink = 0x20202020;
constexpr double kLargest = std::numeric_limits<double>::max();

// The marker for "no quantity" has to become code 0 before it reaches the unit handler or the
// formatter.
int32_t UnitCode(uint32_t kind) { return kind == kNoUnitKind ? 0 : static_cast<int32_t>(kind); }

// One maker per class for RegisterItemKind; the new item is owned by whoever receives the pointer.
template <class Item>
std::unique_ptr<TMacDialogItem> Make() {
  return std::make_unique<Item>();
}

}  // namespace

TFormulaFieldView::TFormulaFieldView()
    : value_(std::make_unique<TFormula>()), start_(std::make_unique<TFormula>()) {
  ResetField();
}

TFormulaFieldView::~TFormulaFieldView() {
  // The slider is released only if it still points here, so a link it has since made to another
  // field survives.
  if (slider_ != nullptr && slider_->GetField() == this) slider_->LinkField(nullptr);
  TDummyStatic* const label = unitsLabel_;
  unitsLabel_ = nullptr;
  if (label == nullptr) return;
  label->SetWatcher(nullptr);
  if (label->GetSafeHwnd() != nullptr) label->DestroyWindow();
  delete label;
}

void TFormulaFieldView::InitItem(CWnd* parent, uint32_t viewIdentifier,
                                 TItemRecordCursor* cursor) {
  // These defaults go in before the base call, so that whatever is set while the record is read
  // stands.
  digits_ = 0x7FFF;
  constantShown_ = 1;
  labelStale_ = 1;
  TEditTextItem::InitItem(parent, viewIdentifier, cursor);
  SetBindingKind(kFormulaKind);
  // The companion slider: the slider item 49 numbers above the field with the field's tag.
  slider_ = nullptr;
  if (auto* dialog = dynamic_cast<TWindowsDialog*>(parent); dialog != nullptr) {
    // Only items the dialog already holds are searched, so the slider has to be there before its
    // field. With the offset of 49, field 10 looks for slider 59.
    const int32_t sliderNumber = GetItemNumber() + kSliderFieldOffset;
    slider_ = dynamic_cast<TSliderItemView*>(dialog->FirstItemThat([&](TMacDialogItem* item) {
      return item->IsMemberClass(TSliderItemView::kClassID) &&
             item->GetItemNumber() == sliderNumber && item->GetViewIdentifier() == viewIdentifier;
    }));
  }
  if (slider_ != nullptr) slider_->LinkField(this);
  keptText_ = Str255();
  displayedKind_ = kNoUnitKind;
}

void TFormulaFieldView::CreateControl(CWnd* parent, uint16_t headerWord,
                                      TItemRecordCursor* cursor) {
  const uint16_t variant = headerWord == 0 ? 1 : headerWord;
  if (variant > 4) ThrowFailure(kErrNone, 0);
  // The record is read in its own order: the field's part, then, for variants 3 and 4, the units
  // label.
  if (cursor != nullptr) ReadRecord(parent, *cursor);
  MakeControl(parent, false);
  if (variant >= 3) ReadUnitsLabel(parent, cursor, false);
}

void TFormulaFieldView::AttachControl(CWnd* parent, uint16_t headerWord,
                                      TItemRecordCursor* cursor) {
  const uint16_t variant = headerWord == 0 ? 1 : headerWord;
  if (variant > 4) ThrowFailure(kErrNone, 0);
  if (cursor != nullptr) ReadRecord(parent, *cursor);
  MakeControl(parent, true);
  if (variant >= 3) ReadUnitsLabel(parent, cursor, true);
}

void TFormulaFieldView::ReadUnitsLabel(CWnd* parent, TItemRecordCursor* cursor, bool attach) {
  if (cursor == nullptr) return;
  const int16_t id = cursor->ReadShort();
  const uint32_t style = cursor->ReadLong();
  TItemBounds bounds;
  // The order here is left, top, right, bottom, unlike the label of a text field, which starts
  // with top.
  bounds.left = cursor->ReadShort();
  bounds.top = cursor->ReadShort();
  bounds.right = cursor->ReadShort();
  bounds.bottom = cursor->ReadShort();
  const Str255 title = cursor->ReadText();
  MapItemRect(parent, bounds);
  // An attached label uses the existing control, so the style and title are read only to move the
  // cursor past them.
  if (attach) {
    unitsLabel_ = new TDummyStatic(parent, id, this);
    return;
  }
  auto* label = new TDummyStatic(parent, this, id, title.AsCString(), bounds.left, bounds.top,
                                 bounds.right - bounds.left, bounds.bottom - bounds.top);
  label->SetStyle(style);
  if (label->CreateControl() == nullptr) {
    label->SetWatcher(nullptr);
    delete label;
    return;
  }
  unitsLabel_ = label;
}

void TFormulaFieldView::ControlGone(CWnd* control) {
  if (unitsLabel_ != nullptr && control == unitsLabel_) unitsLabel_ = nullptr;
  TEditTextItem::ControlGone(control);
}

void TFormulaFieldView::Show(int16_t shown) {
  TEditTextItem::Show(shown);
  if (unitsLabel_ != nullptr && unitsLabel_->GetSafeHwnd() != nullptr && (shown == 0 || shown == 1)) {
    unitsLabel_->ShowWindow(shown != 0 ? SW_SHOW : SW_HIDE);
  }
}

int16_t TFormulaFieldView::CheckRange(const TFormula& formula) const {
  return CheckInRange(formula, TFieldRange{minimum_, maximum_});
}

int16_t TFormulaFieldView::ReadTyped(const Str255& text, TFormula& out) const {
  const int32_t code = UnitCode(displayedKind_);
  double value = 0.0;
  // A number, alone or with the name of another unit of its quantity ("3 ft").
  if (units_ != nullptr && units_->ReadQuantity(text, code, value)) {
    out.SetConstant(value);
    return 0;
  }
  // Reached by any text ReadQuantity does not take, and by every text while no unit handler is
  // set.
  return out.SetFormattedText(text, units_, code);
}

// Takes the typed text into value_. On an error, value_ and keptText_ stay as they were, so
// RestorePreviousText can put back a text that still matches the value.
int16_t TFormulaFieldView::CommitText() {
  Str255 text;
  GetControlText(text);
  if (text == keptText_) return 0;
  // Called for noting the change; its result is not used, as the checks of this field follow
  // below.
  TEditTextItem::CheckText();
  if (text == ShownText()) {
    valueChanged_ = 0;
    return 0;
  }
  if (text.Length() == 0) {
    valueChanged_ = 1;
    return 0;
  }
  TFormula typed;
  if (const int16_t error = ReadTyped(text, typed); error != 0) {
    // Text that is not a number is a formula, whether it compiles or not.
    return AcceptsFormulas() ? error : kErrFormulaRefused;
  }
  if (const int16_t error = CheckRange(typed); error != 0) return error;
  // Remembered before undefined_ is cleared, because the comparison with start_ needs it.
  const bool wasUndefined = undefined_ != 0;
  TakeValue(typed);
  keptText_ = text;
  const uint16_t constant = value_->IsFormula() ? 0 : 1;
  if (constant != constantShown_) {
    constantShown_ = constant;
    UpdateUnitsLabel();
  }
  // A value typed into a field of differing objects is one value for all of them now.
  undefined_ = 0;
  // start_ is only the first object's value. With objects at 2 and 5, typing 2 equals start_ but
  // is still a change for the second object, which wasUndefined catches.
  if (wasUndefined || !value_->Equals(*start_)) {
    valueChanged_ = 1;
    SetChanged(1);
    return 0;
  }
  // The starting value typed again: shown as the field shows it.
  Str255 shown;
  FormatValue(*value_, shown);
  SetControlText(shown, true);
  // The rewritten text is kept as well, or the next commit would take it for new typing.
  keptText_ = shown;
  return 0;
}

void TFormulaFieldView::TakeValue(const TFormula& formula) { value_->Assign(formula); }

void TFormulaFieldView::RestorePreviousText() { SetControlText(keptText_, true); }

void TFormulaFieldView::ReceiveFormula(const TFormula* formula, double lower, double upper,
                                       uint32_t extra) {
  // An object without a formula adds nothing: it neither narrows the range nor makes the values
  // differ.
  if (formula != nullptr) AddValue(*formula, lower, upper, extra);
}

void TFormulaFieldView::ReceiveNumber(double value, double lower, double upper, uint32_t extra) {
  AddValue(TFormula(value), lower, upper, extra);
}

// A field of one quantity that no selected object answers would send a typed value nowhere: it
// is greyed. Other fields stay open, for properties an object takes without showing them (the
// condition of a constraint that always acts).
void TFormulaFieldView::FinishRefresh(int16_t, int16_t) {
  ShowField(added_ || oneKind_ == kNoUnitKind, true);
  // Comes after ShowField, so that filling the control does not leave the item marked as changed
  // by the user.
  SetChanged(0);
}

bool TFormulaFieldView::ReadFormula(TFormula& formula) const { return GetFormula(formula); }

bool TFormulaFieldView::ReadNumber(double& value) const {
  // Gives a number only for a typed constant that holds for all objects; otherwise value is left
  // untouched.
  if (undefined_ != 0 || valueChanged_ == 0 || value_->IsFormula()) return false;
  value = value_->GetValue();
  return true;
}

void TFormulaFieldView::ResetField() {
  // Starts at the widest range, since NarrowRange can only shrink it.
  minimum_ = -kLargest;
  maximum_ = kLargest;
  valueKind_ = kNoUnitKind;
  undefined_ = 1;
  valueChanged_ = 0;
  added_ = false;
}

void TFormulaFieldView::NarrowRange(double low, double high) {
  // Keeps the overlap of all answers: 0 to 10 and then 5 to 20 leaves 5 to 10.
  if (low > minimum_) minimum_ = low;
  if (high < maximum_) maximum_ = high;
}

void TFormulaFieldView::SetUnitKind(uint32_t kind, bool force) {
  if (force) {
    valueKind_ = kind;
    return;
  }
  // Equal numbers of different quantities do not agree, so the field becomes undefined. The kind
  // then stays at none, and a later answer cannot bring the first one back.
  if (kind != valueKind_) {
    undefined_ = 1;
    valueKind_ = kNoUnitKind;
  }
}

void TFormulaFieldView::AddValue(const TFormula& formula, double low, double high,
                                 uint32_t unitKind) {
  const TFieldRange range = RangeOfAnswer(low, high, unitKind);
  NarrowRange(range.lowest, range.highest);
  if (!added_) {
    added_ = true;
    // The first answer sets value and kind outright; later ones are compared with it and can only
    // turn the field undefined.
    start_->Assign(formula);
    undefined_ = 0;
    SetUnitKind(unitKind, true);
    return;
  }
  if (!formula.Equals(*start_)) undefined_ = 1;
  SetUnitKind(unitKind, false);
}

void TFormulaFieldView::FormatValue(const TFormula& formula, Str255& out) const {
  FormatFormulaForDisplay(formula, units_, UnitCode(displayedKind_), digits_, out);
}

void TFormulaFieldView::SetFormula(const TFormula& formula, bool redraw) {
  value_->Assign(formula);
  Str255 text;
  // The text is written in the unit of displayedKind_, so a caller changing the quantity must set
  // that first, as ShowField does.
  FormatValue(formula, text);
  constantShown_ = formula.IsFormula() ? 0 : 1;
  SetControlText(text, redraw);
  keptText_ = text;
}

void TFormulaFieldView::ShowUndefined(const Str255& text) {
  SetControlText(text, true);
  if (constantShown_ == 0) {
    constantShown_ = 1;
    UpdateUnitsLabel();
  }
  // A blank instead of the empty text, so that an empty control gets past the first test in
  // CommitText and is judged against ShownText.
  keptText_ = Str255(" ");
  if (slider_ != nullptr) slider_->ShowUndefined(true);
}

void TFormulaFieldView::SetEnabled(bool enabled) {
  TEditTextItem::SetEnabled(enabled);
  if (unitsLabel_ != nullptr && unitsLabel_->GetSafeHwnd() != nullptr) {
    TChangingControls bracket;
    unitsLabel_->EnableWindow(enabled ? TRUE : FALSE);
  }
}

void TFormulaFieldView::ShowField(bool enabled, bool redraw) {
  TChangingControls bracket;
  SetEnabled(enabled);
  if (HasControlWindow()) ControlWindow()->EnableWindow(enabled ? TRUE : FALSE);
  if (!added_) {
    ShowUndefined(Str255());
    SetShownText(Str255());
    // Nothing to show: the label names the unit of the field's own quantity, or of the value
    // it showed last, in the world's units as they are now.
    if (oneKind_ != kNoUnitKind) displayedKind_ = oneKind_;
    if (displayedKind_ != kNoUnitKind) UpdateUnitsLabel();
    return;
  }
  bool unitsChanged = false;
  if (valueKind_ != displayedKind_) {
    // Has to precede SetFormula below, which would otherwise write the value in the previous
    // quantity's unit.
    displayedKind_ = valueKind_;
    unitsChanged = true;
  }
  if (undefined_ != 0) {
    ShowUndefined(Str255());
  } else {
    SetFormula(*start_, redraw);
  }
  Str255 shown;
  // Read back from the control, so CommitText later compares with what the control really holds.
  GetControlText(shown);
  SetShownText(shown);
  if (unitsChanged || labelStale_ != 0) UpdateUnitsLabel();
  if (slider_ != nullptr) slider_->AttachField(this, redraw);
}

void TFormulaFieldView::UpdateUnitsLabel() {
  // Without a handler labelStale_ stays set, and a later ShowField tries again.
  if (units_ == nullptr) return;
  Str255 name;
  if (displayedKind_ != kNoUnitKind) units_->GetUnitName(UnitCode(displayedKind_), name);
  // A quantity without a unit name leaves the label's text as it is.
  if (name.Length() > 0 && unitsLabel_ != nullptr && unitsLabel_->GetSafeHwnd() != nullptr) {
    unitsLabel_->SetWindowText(name.AsCString());
  }
  labelStale_ = 0;
}

bool TFormulaFieldView::GetFormula(TFormula& formula) const {
  if (undefined_ != 0) return false;
  // The value is copied even when the answer is false because nothing changed; only an undefined
  // field leaves formula untouched.
  formula.Assign(*value_);
  return valueChanged_ != 0;
}

void TFormulaFieldView::SetUnitHandler(TLink* handler) {
  // Null, or a link of another class, leaves the field without units. The label is marked stale
  // because the unit names may differ under the new handler.
  units_ = dynamic_cast<TWorldUnitHandler*>(handler);
  labelStale_ = 1;
}

void TFormulaFieldView::TakePassedValue(const TFormula& formula) {
  SetFormula(formula, true);
  // A passed value counts like a typed one: changed, and one value for all objects. start_ keeps
  // the round's first answer.
  valueChanged_ = 1;
  undefined_ = 0;
  SetChanged(1);
}

void TClearableFieldView::Clear() {
  SetControlText(Str255(" "), true);
  CommitText();
}

void TNumberFieldView::InitItem(CWnd* parent, uint32_t viewIdentifier,
                                TItemRecordCursor* cursor) {
  TFormulaFieldView::InitItem(parent, viewIdentifier, cursor);
  // Must follow the base call, which sets the formula kind.
  SetBindingKind(kNumberKind);
}

int16_t TNumberFieldView::CheckRange(const TFormula& formula) const {
  // CommitText reaches this through the virtual call, so even a formula that compiles is refused
  // before its range matters.
  if (formula.IsFormula()) return kErrFormulaRefused;
  return TFormulaFieldView::CheckRange(formula);
}

void TLinkedNumberFieldView::InitItem(CWnd* parent, uint32_t viewIdentifier,
                                      TItemRecordCursor* cursor) {
  // Filled first, so that without a record every link is unused. The tags lie behind the field's
  // own part and are read after the base has consumed it.
  links_.fill(kNoLink);
  TNumberFieldView::InitItem(parent, viewIdentifier, cursor);
  if (cursor == nullptr) return;
  for (uint32_t& tag : links_) tag = cursor->ReadTag();
}

int16_t TLinkedNumberFieldView::CommitText() {
  const uint16_t before = IsValueChanged();
  const int16_t error = TNumberFieldView::CommitText();
  // Only the step from unchanged to changed passes the value on; a second value typed in the same
  // round stays in this field.
  if (error == 0 && IsValueChanged() != 0 && before == 0) PassOnValue();
  return error;
}

bool TLinkedNumberFieldView::PassOnValue() {
  auto* const dialog = dynamic_cast<TWindowsDialog*>(GetParentWindow());
  if (dialog == nullptr) return false;
  for (uint32_t tag : links_) {
    if (tag == kNoLink) continue;
    auto* const field = dynamic_cast<TFormulaFieldView*>(dialog->ItemOfViewIdentifier(tag));
    // Skips tags with no formula field, this field itself, and fields without a window or greyed
    // out.
    if (field == nullptr || field == this || !field->HasControlWindow() ||
        field->ControlWindow()->IsWindowEnabled() == 0) {
      continue;
    }
    // The first usable field takes the value and then the focus, and the search ends there; later
    // links get nothing.
    field->TakePassedValue(Value());
    ::SetFocus(field->ControlWindow()->GetSafeHwnd());
    return true;
  }
  return false;
}

void RegisterFormulaFieldKinds() {
  RegisterItemKind(3, Make<TFormulaFieldView>);
  RegisterItemKind(4, Make<TClearableFieldView>);
  RegisterItemKind(5, Make<TNumberFieldView>);
  RegisterItemKind(6, Make<TLinkedNumberFieldView>);
}
