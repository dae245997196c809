/*
 * Hosts an edit control inside a view and carries text, style and commands between them. The work
 * has two stages: MakeControl builds the control object and fills it from a record, then
 * CreateControlWindow gives it a window; until then the text and clipboard calls find no window
 * and leave the control alone. Once a window exists it owns the control object, which deletes
 * itself when the window is destroyed. A rich control that loses the focus calls the installed
 * hook with its text owner, unless the view's font dialog flag is up, which ties ChooseFont to the
 * focus handling.
 */
#include "ui/controls/TextEditView.h"

#include <algorithm>
#include <cstring>

#include "core/port/PortText.h"
#include "platform/mfc/CFontDialog.h"
#include "platform/win32/Edit.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPaint.h"
#include "platform/win32/WindowRegion.h"
#include "ui/dialogs/DisplayMetrics.h"

IMPLEMENT_DYNCREATE(GXTEdit, CEdit)
IMPLEMENT_DYNCREATE(QVRichEditCntrl, CRichEditCtrl)

namespace {

// One hook serves all rich controls. While it is null, losing the focus ends no editing.
TEndTextEditing gEndTextEditing = nullptr;

constexpr int32_t kTwipsPerInch = 1440;
// Strikeout is in the mask although no face bit sets it, so the control takes that effect from the
// format instead of keeping its own.
constexpr DWORD kAllFormatFields = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT |
                                   CFM_COLOR | CFM_FACE | CFM_SIZE;
constexpr UINT kRedrawAll = 0x0505;  // invalidate, erase, update now, frame
constexpr DWORD kClipSiblings = 0x04000000;

// Copies the rectangle, so the record's pointer need not outlive the call; null gives an empty
// rectangle at 0, 0.
RECT BoundsOf(const RECT* bounds) {
  return bounds ? *bounds : RECT{0, 0, 0, 0};
}

int32_t ScreenPixelsPerInch() {
  const int32_t perInch = GetScreenLogPixelsY();
  return perInch > 0 ? perInch : 96;
}

// The clipboard and undo commands of the view and both controls all pass through here, so each
// does nothing when there is no control or no window.
void SendToControl(CWnd* control, UINT message) {
  if (control && control->GetSafeHwnd()) ::SendMessage(control->GetSafeHwnd(), message, 0, 0);
}

}  // namespace

void SetEndTextEditingHook(TEndTextEditing hook) {
  gEndTextEditing = hook;
}

CHARFORMAT CharFormatOfStyle(const TextStyle& style, int32_t pixelsPerInch) {
  CHARFORMAT format;
  format.dwMask = kAllFormatFields;
  if (style.face & kStyleBold) format.dwEffects |= CFE_BOLD;
  if (style.face & kStyleItalic) format.dwEffects |= CFE_ITALIC;
  if (style.face & kStyleUnderline) format.dwEffects |= CFE_UNDERLINE;
  format.crTextColor = RGB16ToColorRef(style.color);
  LOGFONT font;
  FontSpecToLogFont(FontSpec{style.font, style.face, style.size}, font);
  std::memcpy(format.szFaceName, font.lfFaceName, LF_FACESIZE);
  // The size is in pixels and yHeight in twips: 12 pixels at 96 per inch give 12 * 1440 / 96 =
  // 180. Multiplying first keeps the precision: at 100 per inch the result is 172, while dividing
  // first would give 12 * 14 = 168.
  format.yHeight = style.size * kTwipsPerInch / (pixelsPerInch > 0 ? pixelsPerInch : 96);
  return format;
}

GXTEdit::GXTEdit(CWnd* parent, int16_t controlId, int32_t left, int32_t top, int32_t width,
                 int32_t height, int16_t extra, int32_t multiLine)
    : parent_(parent),
      style_(kStyle | (multiLine ? kMultiLineStyle : 0)),
      controlId_(controlId),
      bounds_{left, top, left + width, top + height},
      extra_(extra),
      multiLine_(multiLine) {}

// The record's text, justification, resize request and text owner are not used by a plain control;
// its text comes later through the view's SetText.
void GXTEdit::InitFromRecord(const TEditCreationRecord& record) {
  parent_ = record.parent;
  owner_ = record.owner;
  controlId_ = record.controlId;
  bounds_ = BoundsOf(record.bounds);
  multiLine_ = record.multiLine;
  style_ = kStyle | (multiLine_ ? kMultiLineStyle : 0);
}

CWnd* GXTEdit::CreateControl() {
  if (!CEdit::Create(style_, bounds_, parent_, static_cast<UINT>(controlId_))) return nullptr;
  return this;
}

void GXTEdit::Cut() { SendToControl(this, WM_CUT); }
void GXTEdit::Copy() { SendToControl(this, WM_COPY); }
void GXTEdit::Clear() { SendToControl(this, WM_CLEAR); }
void GXTEdit::Undo() { SendToControl(this, EM_UNDO); }
void GXTEdit::Paste() { SendToControl(this, WM_PASTE); }

void QVRichEditCntrl::InitFromRecord(const TEditCreationRecord& record) {
  parent_ = record.parent;
  // The record holds an untyped pointer and the cast is unchecked, so a rich control's record must
  // name a TTextEditView or null.
  ownerView_ = static_cast<TTextEditView*>(record.owner);
  controlId_ = record.controlId;
  bounds_ = BoundsOf(record.bounds);
  justification_ = record.justification;
  requestResize_ = record.requestResize;
  // Copied, because the text is not put into the window until CreateControl runs.
  text_ = record.text ? record.text : "";
  textOwner_ = record.textOwner;
  style_ = kStyle;
}

BOOL QVRichEditCntrl::PreCreateWindow(CREATESTRUCT& create) {
  // The rich edit window class has to be registered before the window is made.
  AfxInitRichEdit();
  create.lpszName = "";
  create.style |= kClipSiblings;
  return CRichEditCtrl::PreCreateWindow(create);
}

CWnd* QVRichEditCntrl::CreateControl() {
  if (!AfxInitRichEdit()) return nullptr;
  if (!CRichEditCtrl::Create(style_, bounds_, parent_, static_cast<UINT>(controlId_))) return nullptr;
  // Adds to the event mask, so notifications already asked for stay on.
  if (requestResize_) SetEventMask(GetEventMask() | ENM_REQUESTRESIZE);
  CHARFORMAT format = CharFormatOfStyle(
      ownerView_ ? ownerView_->GetTextStyle() : DefaultTextStyle(), ScreenPixelsPerInch());
  // The format and alignment are set before the text goes in, so the text appears in the view's
  // style from the start.
  SetDefaultCharFormat(format);
  PARAFORMAT paragraph;
  paragraph.dwMask = PFM_ALIGNMENT;
  paragraph.wAlignment = justification_ == -1 ? PFA_RIGHT
                         : justification_ == 0 ? PFA_CENTER
                                               : PFA_LEFT;
  SetParaFormat(paragraph);
  SetModify(TRUE);
  SetOptions(ECOOP_OR, ECO_AUTOWORDSELECTION);
  SetWindowText(text_.c_str());
  return this;
}

void QVRichEditCntrl::Cut() { SendToControl(this, WM_CUT); }
void QVRichEditCntrl::Copy() { SendToControl(this, WM_COPY); }
void QVRichEditCntrl::Clear() { SendToControl(this, WM_CLEAR); }
void QVRichEditCntrl::Undo() { SendToControl(this, EM_UNDO); }
void QVRichEditCntrl::Paste() { SendToControl(this, WM_PASTE); }

// Ending the editing destroys the control, and this object with its window: the control's own
// handling of the focus loss comes first, and nothing of the object is touched after the hook.
BOOL QVRichEditCntrl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_KILLFOCUS) return CRichEditCtrl::OnWndMsg(message, wParam, lParam, result);
  // This method reports the message as handled, so if the base class did not handle it, the
  // control's default processing has to be called here or it would miss the focus loss.
  if (!CRichEditCtrl::OnWndMsg(message, wParam, lParam, result))
    *result = DefWindowProc(message, wParam, lParam);
  void* const textOwner = textOwner_;
  // Opening the font dialog takes the focus away too; ending the editing then would destroy the
  // control the dialog is working for.
  const bool choosingFont = ownerView_ != nullptr && ownerView_->IsFontDialogOpen();
  if (gEndTextEditing != nullptr && textOwner != nullptr && !choosingFont)
    gEndTextEditing(textOwner);
  return TRUE;
}

void TTextEditView::InitTextEditView(TWrappedWindow* owner, TWrappedWindow* superview,
                                     TViewPoint& location, TViewPoint& size,
                                     int32_t horizontalRule, int32_t verticalRule,
                                     int32_t placementH, int32_t placementV) {
  placementH_ = placementH;
  placementV_ = placementV;
  cleared1_ = 0;
  cleared2_ = 0;
  fontDialogOpen_ = 0;
  InitFromParent(owner, superview, location, size, horizontalRule, verticalRule);
}

CWnd* TTextEditView::MakeControl(const CRuntimeClass* controlClass,
                                 const TEditCreationRecord& record) {
  // Only the object is made here, not its window. The old control_ is overwritten, so call
  // DestroyControl before making another.
  if (!controlClass) return nullptr;
  control_ = dynamic_cast<CWnd*>(controlClass->CreateObject());
  if (auto* plain = dynamic_cast<GXTEdit*>(control_)) plain->InitFromRecord(record);
  if (auto* rich = dynamic_cast<QVRichEditCntrl*>(control_)) rich->InitFromRecord(record);
  return control_;
}

CWnd* TTextEditView::CreateControlWindow() {
  CWnd* made = nullptr;
  if (auto* plain = dynamic_cast<GXTEdit*>(control_)) made = plain->CreateControl();
  if (auto* rich = dynamic_cast<QVRichEditCntrl*>(control_)) made = rich->CreateControl();
  // A control whose window could not be made has nothing to delete it: it goes now.
  if (!made && control_ && !control_->GetSafeHwnd()) {
    delete control_;
    control_ = nullptr;
  }
  return made;
}

// The control object goes with its window.
void TTextEditView::DestroyControl() {
  CWnd* const control = control_;
  // Cleared first, because destroying the window can send a focus loss and so run the hook; a
  // second call to DestroyControl from there finds nothing to do.
  control_ = nullptr;
  if (!control) return;
  if (control->GetSafeHwnd()) {
    // PostNcDestroy deletes the object during this call, so a delete here as well would free it
    // twice. Only a control without a window is deleted directly.
    control->DestroyWindow();
  } else {
    delete control;
  }
}

void TTextEditView::SetText(const char* text) {
  text_ = text ? text : "";
  // Lets Refresh know there is stored text to put back. text_ holds the last text set, not what
  // the user types since.
  textSet_ = 1;
  if (control_ && control_->GetSafeHwnd()) control_->SetWindowText(text_.c_str());
}

std::string TTextEditView::GetText() const {
  // Read from the window rather than text_, so typed changes are included.
  if (!control_ || !control_->GetSafeHwnd()) return {};
  return GetWindowTextString(control_->GetSafeHwnd());
}

int32_t TTextEditView::TextLength() const {
  if (!control_ || !control_->GetSafeHwnd()) return 0;
  return GetWindowTextLength(control_->GetSafeHwnd());
}

bool TTextEditView::IsPlain() const {
  // False until the window exists, even when the control object is already made.
  return GetWindowHandle() && dynamic_cast<CEdit*>(control_) != nullptr;
}

bool TTextEditView::IsRich() const {
  return GetWindowHandle() && dynamic_cast<CRichEditCtrl*>(control_) != nullptr;
}

void TTextEditView::Cut() { SendToControl(control_, WM_CUT); }
void TTextEditView::Copy() { SendToControl(control_, WM_COPY); }
void TTextEditView::Clear() { SendToControl(control_, WM_CLEAR); }
void TTextEditView::Undo() { SendToControl(control_, EM_UNDO); }
void TTextEditView::Paste() { SendToControl(control_, WM_PASTE); }

void TTextEditView::SelectAll() {
  if (auto* plain = dynamic_cast<CEdit*>(control_)) {
    if (!plain->GetSafeHwnd()) return;
    plain->SetSel(0, -1);
    ::SendMessage(plain->GetSafeHwnd(), EM_SCROLLCARET, 0, 0);
  } else if (auto* rich = dynamic_cast<CRichEditCtrl*>(control_)) {
    rich->SetSel(0, -1);
  }
}

void TTextEditView::GetBounds(int16_t bounds[4]) const {
  RECT area{0, 0, 0, 0};
  if (control_ && control_->GetSafeHwnd()) {
    const HWND window = control_->GetSafeHwnd();
    if (dynamic_cast<CEdit*>(control_)) {
      GetClientRect(window, &area);
    } else {
      // The window rectangle is in screen coordinates, so the parent's client origin is taken off:
      // a left edge at 300 with that origin at 250 becomes 50.
      GetWindowRect(window, &area);
      POINT corner{0, 0};
      ClientToScreen(GetParent(window), &corner);
      OffsetRect(&area, -corner.x, -corner.y);
    }
  }
  bounds[0] = static_cast<int16_t>(area.top);
  bounds[1] = static_cast<int16_t>(area.left);
  bounds[2] = static_cast<int16_t>(area.bottom);
  bounds[3] = static_cast<int16_t>(area.right);
}

void TTextEditView::SetBounds(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  if (!control_ || !control_->GetSafeHwnd()) return;
  if (dynamic_cast<CEdit*>(control_)) {
    // A plain control's window is moved within its parent, while for a rich one only the
    // formatting rectangle changes and the window stays where it is.
    control_->MoveWindow(left, top, right - left, bottom - top, TRUE);
  } else if (auto* rich = dynamic_cast<CRichEditCtrl*>(control_)) {
    rich->SetRect(RECT{left, top, right, bottom});
  }
}

bool TTextEditView::HasFocus() const {
  return control_ && control_->GetSafeHwnd() && GetFocus() == control_->GetSafeHwnd();
}

bool TTextEditView::IsShown() const {
  // Without a control window the base class answers; otherwise the window's real state is stored
  // in shown_, which is mutable for this reason.
  if (!control_ || !control_->GetSafeHwnd()) return TWrappedWindow::IsShown();
  shown_ = IsWindowVisible(control_->GetSafeHwnd()) != FALSE;
  return shown_;
}

// A plain control takes the stored text again; a selection that was not empty runs on to the
// end of the text.
void TTextEditView::Refresh() {
  if (!textSet_ || !control_ || !control_->GetSafeHwnd()) {
    RedrawExtent();
    return;
  }
  if (auto* plain = dynamic_cast<CEdit*>(control_)) {
    int32_t start = 0;
    int32_t end = 0;
    // Read before the text is replaced, since that resets the selection. A selection of 3 to 7
    // comes back as 3 to the end, a bare caret at 5 stays at 5.
    plain->GetSel(start, end);
    plain->SetWindowText(text_.c_str());
    plain->SetSel(start, start == end ? start : -1);
    return;
  }
  RedrawWindow(control_->GetSafeHwnd(), nullptr, kRedrawAll);
}

void TTextEditView::ChooseFont() {
  auto* rich = dynamic_cast<CRichEditCtrl*>(control_);
  if (!rich || !rich->GetSafeHwnd()) return;
  // Raised before the dialog can take the focus, and lowered only after the focus is back in the
  // control, so OnWndMsg does not end the editing in between.
  fontDialogOpen_ = 1;
  LOGFONT font;
  // Starts from the view's style; after OK only the face name and height are replaced before the
  // font is turned back into a number and size.
  FontSpecToLogFont(FontSpec{textStyle_.font, textStyle_.face, textStyle_.size}, font);
  CHARFORMAT current;
  rich->GetSelectionCharFormat(current);
  CFontDialog dialog(current, CF_SCREENFONTS | CF_PRINTERFONTS | CF_NOVECTORFONTS, nullptr, rich);
  // On cancel the format and style stay as they were, but the focus still returns to the control.
  if (dialog.DoModal() == IDOK) {
    CHARFORMAT chosen;
    dialog.GetCharFormat(chosen);
    rich->SetDefaultCharFormat(chosen);
    CopyFaceName(font.lfFaceName, dialog.m_lf.lfFaceName);
    font.lfHeight = dialog.m_lf.lfHeight;
    FontSpec chosenFont;
    LogFontToFontSpec(font, chosenFont);
    textStyle_.font = chosenFont.fontNumber;
    textStyle_.size = chosenFont.size;
    // Built afresh from the three effects, so any other face bit the style had is dropped.
    textStyle_.face = static_cast<uint8_t>((dialog.IsBold() ? kStyleBold : 0) |
                                           (dialog.IsItalic() ? kStyleItalic : 0) |
                                           (dialog.IsUnderline() ? kStyleUnderline : 0));
    const COLORREF colour = dialog.GetColor();
    // A COLORREF keeps red in its lowest byte. Each 8-bit part moves to the high byte of a 16-bit
    // one, so 0xFF becomes 0xFF00.
    textStyle_.color.red = static_cast<uint16_t>((colour & 0xFF) << 8);
    textStyle_.color.green = static_cast<uint16_t>(((colour >> 8) & 0xFF) << 8);
    textStyle_.color.blue = static_cast<uint16_t>(((colour >> 16) & 0xFF) << 8);
  }
  ::SetFocus(rich->GetSafeHwnd());
  fontDialogOpen_ = 0;
}
