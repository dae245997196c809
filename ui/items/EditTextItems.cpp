/*
 * Builds the text and number fields of a dialog from their records, keeps an optional label in
 * step with its field, and checks and collects the texts. Creating and attaching share MakeItem,
 * which reads the label's part before the base reads the field's, because the cursor only moves
 * forward through the record. To show several objects, BeginCollecting comes first, then Collect
 * for each text, then ShowCollected; TextChanged later compares the typed text with the common
 * text that round left. The number field turns its values into decimal texts to use the same path,
 * and adds a range check.
 */
#include "ui/items/EditTextItems.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Failure.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/Window.h"
#include "ui/controls/MacEdit.h"
#include "ui/controls/MacStatic.h"
#include "ui/items/ItemRecord.h"

namespace {

constexpr uint16_t kFieldOnly = 1;
constexpr uint16_t kLabelledField = 2;

// The value of a text that reads as one number, spaces around it allowed.
bool ReadsAsNumber(const Str255& text, double& out) {
  std::string whole(text.AsCString(), static_cast<size_t>(text.Length()));
  while (!whole.empty() && whole.back() == ' ') whole.pop_back();
  if (whole.empty()) return false;
  char* end = nullptr;
  // strtod skips leading blanks itself, which is why only the trailing ones are stripped above.
  const double value = std::strtod(whole.c_str(), &end);
  // An end at the start means no number was read, and an end before the terminator means something
  // follows it: "1e3" gives 1000, "12 ft" is refused.
  if (end == whole.c_str() || *end != '\0') return false;
  out = value;
  return true;
}

// to_chars writes no terminator, so the zeroed buffer keeps its last byte back for one. The
// longest result, "-2147483648", takes 11 of the 16 bytes.
Str255 Decimal(int32_t value) {
  char text[16] = {};
  std::to_chars(text, text + sizeof text - 1, value);
  return Str255(text);
}

}  // namespace

// Text fields -----------------------------------------------------------------------------------

TEditTextItem::~TEditTextItem() {
  // The member is cleared and the watcher removed before the window goes, so nothing that runs
  // during DestroyWindow finds the label through this item.
  TLabelStatic* const label = label_;
  label_ = nullptr;
  if (label == nullptr) return;
  label->SetWatcher(nullptr);
  if (label->GetSafeHwnd() != nullptr) label->DestroyWindow();
  delete label;
}

void TEditTextItem::InitItem(CWnd* parent, uint32_t viewIdentifier, TItemRecordCursor* cursor) {
  TMacEditItem::InitItem(parent, viewIdentifier, cursor);
  SetBindingKind(item_kind::kText);
}

void TEditTextItem::CreateControl(CWnd* parent, uint16_t headerWord, TItemRecordCursor* cursor) {
  MakeItem(parent, headerWord, cursor, false);
}

void TEditTextItem::AttachControl(CWnd* parent, uint16_t headerWord, TItemRecordCursor* cursor) {
  MakeItem(parent, headerWord, cursor, true);
}

void TEditTextItem::MakeItem(CWnd* parent, uint16_t headerWord, TItemRecordCursor* cursor,
                             bool attach) {
  const uint16_t kind = headerWord == 0 ? kFieldOnly : headerWord;
  // Checked before anything is read or made, so a bad header word leaves no half-built field.
  if (kind != kFieldOnly && kind != kLabelledField) ThrowFailure(kErrNone, 0);
  if (kind == kLabelledField && cursor != nullptr) ReadLabel(parent, *cursor, attach);
  if (attach) {
    // The base gets 1 whatever the header said: the label's part is already consumed, and what
    // remains reads as a lone field.
    TMacEditItem::AttachControl(parent, kFieldOnly, cursor);
  } else {
    TMacEditItem::CreateControl(parent, kFieldOnly, cursor);
  }
  // Clicking the label gives the field the focus.
  if (label_ != nullptr && dynamic_cast<TMacEdit*>(GetControl()) != nullptr)
    label_->SetLinkedItem(GetItemNumber());
}

void TEditTextItem::ReadLabel(CWnd* parent, TItemRecordCursor& cursor, bool attach) {
  labelId_ = cursor.ReadShort();
  const uint32_t style = cursor.ReadLong();
  TItemBounds bounds;
  bounds.top = cursor.ReadShort();
  bounds.left = cursor.ReadShort();
  bounds.bottom = cursor.ReadShort();
  bounds.right = cursor.ReadShort();
  // The title is the template's or set later: the record's is skipped.
  cursor.ReadText();
  MapItemRect(parent, bounds);
  // The whole label part has been read by now, so the cursor stands at the field's part even if no
  // label comes of it. A label from an earlier call is removed before it is replaced.
  ForgetLabel();
  if (attach) {
    label_ = new TLabelStatic(parent, labelId_, this, 0);
    commonText_ = Str255();
    labelTextPending_ = 0;
    return;
  }
  if (parent == nullptr || parent->GetSafeHwnd() == nullptr) return;
  auto* label = new TLabelStatic(parent, this, labelId_, "", bounds.left, bounds.top,
                                 bounds.right - bounds.left, bounds.bottom - bounds.top, 0);
  label->SetStyle(style);
  if (label->CreateControl() == nullptr) {
    // Without a window the label is given up and label_ stays null; the other methods test for
    // that and work on the field alone.
    label->SetWatcher(nullptr);
    delete label;
    return;
  }
  label_ = label;
}

void TEditTextItem::ForgetLabel() {
  TLabelStatic* const label = label_;
  label_ = nullptr;
  if (label == nullptr) return;
  label->SetWatcher(nullptr);
  if (label->GetSafeHwnd() != nullptr) label->DestroyWindow();
  delete label;
}

void TEditTextItem::ControlGone(CWnd* control) {
  if (label_ != nullptr && control == label_) {
    label_->SetWatcher(nullptr);
    label_ = nullptr;
  }
  TMacEditItem::ControlGone(control);
}

void TEditTextItem::Show(int16_t shown) {
  // IsShown is asked before the base call below takes the new state. Values other than 0 and 1
  // leave the label alone.
  if (label_ != nullptr && label_->GetSafeHwnd() != nullptr && shown != IsShown() &&
      (shown == 0 || shown == 1))
    label_->ShowWindow(shown != 0 ? SW_SHOW : SW_HIDE);
  TMacEditItem::Show(shown);
}

void TEditTextItem::SetEnabled(bool enabled) {
  if (label_ != nullptr && label_->GetSafeHwnd() != nullptr)
    label_->EnableWindow(enabled ? TRUE : FALSE);
  TMacEditItem::SetEnabled(enabled);
}

void TEditTextItem::FinishRefresh(int16_t objectFlag, int16_t refreshFlag) {
  const bool enabled = objectFlag != 0;
  // SetEnabled is virtual, so a derived field greys its further controls here too.
  if (enabled != IsEnabled()) SetEnabled(enabled);
  TMacEditItem::FinishRefresh(objectFlag, refreshFlag);
}

int16_t TEditTextItem::CheckText() {
  const int16_t error = TMacEditItem::CheckText();
  if (error != 0) return error;
  Str255 text;
  GetControlText(text);
  return text.Length() == 0 ? EmptyTextCheck() : 0;
}

void TEditTextItem::BeginCollecting() {
  // The flag lets the first text be stored even when it is empty; an empty common text alone could
  // not tell "none yet" from "they differ".
  firstText_ = 1;
  commonText_ = Str255();
}

void TEditTextItem::Collect(const Str255& text) {
  if (firstText_ != 0) {
    commonText_ = text;
    firstText_ = 0;
    return;
  }
  // Once emptied, the common text stays empty for the round: "5", "6", "5" ends empty, since the
  // last "5" is compared with the empty text.
  if (!(text == commonText_)) commonText_ = Str255();
}

void TEditTextItem::ShowCollected(bool enabled, bool redraw) {
  if (enabled != IsEnabled()) SetEnabled(enabled);
  if (labelTextPending_ != 0 && label_ != nullptr) {
    if (label_->GetSafeHwnd() != nullptr) label_->SetWindowText(labelText_.AsCString());
    labelTextPending_ = 0;
  }
  SetHighlight(enabled ? 0 : 1, redraw);
  SetControlText(commonText_, redraw);
}

int16_t TEditTextItem::TextChanged() {
  Str255 text;
  GetControlText(text);
  // The common text takes the new one below, so a second call without further typing answers 0. In
  // a number field an emptied text does not count and leaves the common text alone.
  if (!CountsAsEntered(text) || text == commonText_) return 0;
  commonText_ = text;
  return 1;
}

void TEditTextItem::SetLabelText(const Str255& text) {
  labelText_ = text;
  labelTextPending_ = 1;
}

// Number fields ---------------------------------------------------------------------------------

void TNumberEditItem::InitItem(CWnd* parent, uint32_t viewIdentifier, TItemRecordCursor* cursor) {
  // The widest range is set before the base runs, because ReadAfterBounds stores the record's
  // range during that call and must not be overwritten.
  minimum_ = kLeast;
  maximum_ = kMost;
  TEditTextItem::InitItem(parent, viewIdentifier, cursor);
  SetKindMarker(kKindMarker);
}

void TNumberEditItem::ReadAfterBounds(TItemRecordCursor& cursor) {
  // The cast restores the sign: 0xFFFFFFFF in the record becomes -1.
  minimum_ = static_cast<int32_t>(cursor.ReadLong());
  maximum_ = static_cast<int32_t>(cursor.ReadLong());
}

bool TNumberEditItem::ParseWholeNumber(const Str255& text, int32_t& out) {
  std::string_view view(text.AsCString(), static_cast<size_t>(text.Length()));
  while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
  while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
  // from_chars accepts neither blanks nor a plus sign in front, so both are removed first.
  if (!view.empty() && view.front() == '+') view.remove_prefix(1);
  if (view.empty()) return false;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  // Fails on overflow ("2147483648") and on leftover characters ("12a"); out is then untouched.
  if (error != std::errc() || end != view.data() + view.size()) return false;
  out = value;
  return true;
}

int16_t TNumberEditItem::CheckText() {
  // The text field's own check (which also notes a change) comes first.
  const int16_t error = TMacEditItem::CheckText();
  if (error != 0) return error;
  Str255 text;
  GetControlText(text);
  if (text.Length() == 0) return 0;
  int32_t value = 0;
  if (ParseWholeNumber(text, value)) {
    if (value < minimum_) return kErrBelowMinimum;
    if (value > maximum_) return kErrAboveMaximum;
    return 0;
  }
  // A number written otherwise ("1e300", or too long for a whole number) that the range would
  // refuse anyway is told so; the field takes only whole numbers written as such.
  double number = 0.0;
  if (ReadsAsNumber(text, number)) {
    // With a range of 1 to 10, "0.5" gives 2 and "1e300" gives 3, while "2.5" lies inside and
    // falls through to 4.
    if (number < minimum_) return kErrBelowMinimum;
    if (number > maximum_) return kErrAboveMaximum;
  }
  return kErrNotANumber;
}

int32_t TNumberEditItem::Value() const {
  Str255 text;
  GetControlText(text);
  int32_t value = 0;
  StringToNum(text, value);
  return value;
}

void TNumberEditItem::SetValueClamped(int32_t value) {
  // std::clamp needs a lower bound no greater than the upper, hence the min: a range of 10 to 5
  // turns every value into 5. Objects are compared after clamping, so with 0 to 100 the values 150
  // and 200 agree on 100.
  Collect(Decimal(std::clamp(value, std::min(minimum_, maximum_), maximum_)));
}

int16_t TNumberEditItem::ValueIfChanged(int32_t& out) {
  if (TextChanged() == 0) return 0;
  out = Value();
  return 1;
}

void TNumberEditItem::SetNumber(int32_t value, bool redraw) {
  SetControlText(Decimal(value), redraw);
}

void TNumberEditItem::ReceiveInteger(int32_t value) {
  ReceiveText(Decimal(value));
}

bool TNumberEditItem::ReadInteger(int32_t& value) const {
  Str255 text;
  // The range is not looked at here; that is left to CheckText.
  if (!ReadText(text)) return false;
  return ParseWholeNumber(text, value);
}
