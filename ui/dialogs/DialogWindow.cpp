/*
 * Manages a TWindowsDialog on behalf of a window object, from its creation through modal or
 * modeless showing, validation and error reports to its deletion. Initialize comes first: it
 * creates the dialog that suits the window's class and links this object into the command chain
 * behind its parent. The other methods work through dialog_, which turns null when the dialog
 * reports that it has gone, so most of them test it. Before a dialog is deleted here its owner is
 * set to null, because the destructor of a modeless dialog would otherwise free this object too.
 */
#include "ui/dialogs/DialogWindow.h"

#include "core/Alert.h"
#include "core/Failure.h"
#include "core/Resources.h"
#include "model/command/CommandHandler.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/win32/Input.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/DisplayMetrics.h"
#include "ui/dialogs/OwlDialogs.h"
#include "ui/dialogs/WindowsDialog.h"
#include "ui/items/MacDialogItem.h"

namespace {

constexpr int16_t kCompositeItemClass = 539;
constexpr int16_t kFormulaFieldClass = 617;

// The main frame window: the active window, else the program's main frame.
CWnd* MainFrameWindow() {
  // FromHandlePermanent finds only windows that already have a CWnd object. An active window
  // without one falls through to the main frame.
  if (const HWND active = GetActiveWindow(); active != nullptr) {
    if (CWnd* const window = CWnd::FromHandlePermanent(active); window != nullptr) return window;
  }
  return GetMainFrame();
}

}  // namespace

TDialogWindow::~TDialogWindow() {
  SafeDelete(companion_);
  companion_ = nullptr;
  TWindowsDialog* const dialog = dialog_;
  // The member is cleared before the delete, so nothing that runs during it can reach the dying
  // dialog through this object.
  dialog_ = nullptr;
  if (dialog == nullptr) return;
  dialog->SetDialogOwner(nullptr);
  delete dialog;
}

// Takes ownership of the companion. Passing the one already held keeps it, and passing null frees
// it.
void TDialogWindow::SetCompanion(TObject* companion) {
  if (companion_ != companion) SafeDelete(companion_);
  companion_ = companion;
}

void TDialogWindow::Initialize(TWindowObject* parent, intptr_t,
                               const TDialogCreationRecord* record) {
  // The parent has to be set before CreateDialog, which reads it to find the window to stand over.
  // The pointers are cleared without freeing anything, so this is for an object that holds no
  // dialog or companion yet.
  parent_ = parent;
  companion_ = nullptr;
  dialog_ = nullptr;
  FailIfNull(record);
  templateNumber_ = record->templateNumber;
  cancelResult_ = record->cancelResult;
  dialog_ = CreateDialog(*record);
  FailIfNull(dialog_);
  // From here on a failure deletes the new dialog and leaves dialog_ null before passing the
  // failure on; this object itself is left to the caller.
  try {
    companion_ = nullptr;
    reserved_ = 0;
    resultSet_ = 0;
    resultTag_ = kNoResultTag;
    InitTargetHandler(nullptr);
    SetParentWindow(parent);
  } catch (...) {
    TWindowsDialog* const dialog = dialog_;
    dialog_ = nullptr;
    dialog->SetDialogOwner(nullptr);
    delete dialog;
    throw;
  }
}

// A parent that has no window yet is treated like no parent at all.
CWnd* TDialogWindow::DialogParentWindow() const {
  if (parent_ == nullptr) return MainFrameWindow();
  CWnd* const window = parent_->GetObjectWindow();
  return window != nullptr ? window : MainFrameWindow();
}

TWindowsDialog* TDialogWindow::CreateDialog(const TDialogCreationRecord& record) {
  CWnd* const parent = DialogParentWindow();
  const TDialogWindow* const window = record.window != nullptr ? record.window : this;
  const auto templateId = static_cast<int16_t>(record.templateNumber);
  TWindowsDialog* made = nullptr;
  // The first matching class wins. A window of none of these classes gets a plain TWindowsDialog,
  // which is not given the record's command number.
  if (window->IsMemberClass(kFloatingWindowClass)) {
    int32_t floating = static_cast<uint16_t>(templateId);
    // On such a display the floating dialog uses a second template, kLargeLayoutOffset above its
    // usual number.
    if (ReportedVersionMinor() == 95 && IsLargeFontDisplay()) floating += kLargeLayoutOffset;
    made = new TOwlFloatDialog(parent, static_cast<int16_t>(floating), this, record.commandNumber);
  } else if (window->IsMemberClass(kMoreChoicesWindowClass)) {
    made = new TOwlMoreChoicesDialog(parent, templateId, this, record.commandNumber);
  } else if (window->IsMemberClass(kMoreDetailsWindowClass)) {
    made = new TOwlMoreDetailsDialog(parent, templateId, this, record.commandNumber);
  } else {
    made = new TWindowsDialog(parent, templateId, this);
  }
  return AdoptDialog(made);
}

// Makes the dialog the current one and deletes the one it replaces. Adopting the current dialog
// again changes nothing.
TWindowsDialog* TDialogWindow::AdoptDialog(TWindowsDialog* made) {
  if (dialog_ != nullptr && dialog_ != made) {
    dialog_->SetDialogOwner(nullptr);
    delete dialog_;
  }
  dialog_ = made;
  return made;
}

bool TDialogWindow::IsActive() const { return IsDialogFocused(); }

// Without a dialog there is nothing to refuse, so the answer is true.
bool TDialogWindow::Validate() { return dialog_ == nullptr || dialog_->ValidateAllItems(); }

void TDialogWindow::ReportItemError(TMacDialogItem* item, int16_t error) {
  if (error == 0) return;
  Str255 text;
  // Errors 1 to 5 choose the string of that number and others fall back to string 1, so 7 reads
  // string 1. Error -1 loads no text: the refusal then shows no alert but still puts the item's
  // old text back.
  if (error != -1) GetIndString(text, kItemErrorList, error >= 1 && error <= 5 ? error : 1);
  ReportItemRefusal(item, text);
}

void TDialogWindow::ReportItemRefusal(TMacDialogItem* item, const Str255& text) {
  if (text.Length() != 0) {
    SetAlertTexts(text, Str255(), Str255(), Str255());
    ShowAlert(kItemErrorAlert);
    if (const HWND dialog = GetDialogHandle(); dialog != nullptr) {
      // Activating the dialog can itself move the focus, so the item gets it afterwards, and only
      // when it does not have it already.
      SetActiveWindow(dialog);
      if (item != nullptr && item->HasControlWindow() &&
          item->ControlWindow()->GetSafeHwnd() != GetFocus()) {
        SetFocus(item->ControlWindow()->GetSafeHwnd());
      }
    }
    AlertAnswered();
  }
  if (item != nullptr &&
      (item->IsMemberClass(kEditTextItemClass) || item->IsMemberClass(kFormulaFieldClass))) {
    item->RestorePreviousText();
  }
}

void TDialogWindow::AlertAnswered() {
  // A refusal made as the focus left a field keeps the confirm of the press that moved the
  // focus from closing the dialog. Once the alert is answered that press is over (the alert
  // took its release), so the next confirm is the user's own, on the value put back or mended,
  // and must not be spent on the refusal. A refusal met while a confirm checks the fields is
  // that confirm's to lift, and a button still held keeps the block for its release.
  if (dialog_ == nullptr || dialog_->IsValidating()) return;
  // The high bit of GetKeyState is set while the button is down.
  if ((GetKeyState(VK_LBUTTON) & 0x8000) != 0) return;
  dialog_->SetAcceptOnClose(1);
}

// The first accepted tag stands until ResetResult; later calls return at once. A failed validation
// leaves by a failure before anything is stored, so the tag can be set again after the entry is
// mended.
void TDialogWindow::SetResultTag(uint32_t tag) {
  if (resultSet_ != 0) return;
  if (!Validate()) ThrowFailure(kErrNone, 0);
  resultSet_ = 1;
  resultTag_ = tag;
}

void TDialogWindow::ShowModeless() {
  if (dialog_ == nullptr) return;
  // The local copy is needed because a failing creation can clear dialog_ through DialogGone while
  // the handler below still has to decide about the dialog.
  TWindowsDialog* const dialog = dialog_;
  try {
    if (dialog->GetSafeHwnd() == nullptr) dialog->CreateModeless();
  } catch (...) {
    // A dialog that went has said so (dialog_ is cleared). A floating dialog goes with its
    // window; one whose window was never made, and any other, is deleted here.
    if (dialog_ != nullptr) {
      dialog_ = nullptr;
      const bool floating = dialog->IsMemberClass(TOwlFloatDialog::kOwlClassID);
      if (!floating || dialog->GetSafeHwnd() == nullptr) {
        dialog->SetDialogOwner(nullptr);
        delete dialog;
      }
    }
    throw;
  }
  dialog->ShowWindow(SW_SHOW);
}

TMacDialogItem* TDialogWindow::FindItem(uint32_t identifier) const {
  return dialog_ != nullptr ? dialog_->ItemOfViewIdentifier(identifier) : nullptr;
}

// Lets SetResultTag store a tag again. It also shows the dialog modeless, making its window if
// there is none.
void TDialogWindow::ResetResult() {
  resultSet_ = 0;
  resultTag_ = kNoResultTag;
  ShowModeless();
}

int32_t TDialogWindow::PoseModally() {
  FailIfNull(dialog_);
  PrepareModalRun();
  const intptr_t result = dialog_->RunModal();
  // A dialog whose window could not be made ran nothing: it is refused as a dialog that could
  // not be made at all, never taken as accepted.
  if (result == CDialog::kNotMade) ThrowFailure(kErrOutOfMemory, 0);
  // A cancelled run answers cancelResult_, which the factory sets to the dialog's number:
  // cancelling 1009 returns 1009. Other endings return the stored tag, or kNoResultTag when none
  // was set.
  return result == IDCANCEL ? cancelResult_ : static_cast<int32_t>(resultTag_);
}

// Moves only the existing window; parent_ and the next handler stay as they are and are changed by
// SetParentWindow. With no parent window the dialog becomes a child of the desktop.
void TDialogWindow::Reparent(TWindowObject* parent) {
  if (dialog_ == nullptr || dialog_->GetSafeHwnd() == nullptr) return;
  CWnd* const window = parent != nullptr ? parent->GetObjectWindow() : nullptr;
  ::SetParent(dialog_->GetSafeHwnd(), window != nullptr ? window->GetSafeHwnd() : nullptr);
}

void TDialogWindow::EachItem(void (*function)(TMacDialogItem*, void*), void* data) const {
  if (dialog_ == nullptr) return;
  dialog_->EachItem([&](TMacDialogItem* item) { function(item, data); });
}

TMacDialogItem* TDialogWindow::FirstItemThat(bool (*test)(TMacDialogItem*, void*),
                                             void* data) const {
  if (dialog_ == nullptr) return nullptr;
  return dialog_->FirstItemThat([&](TMacDialogItem* item) { return test(item, data); });
}

TMacDialogItem* TDialogWindow::LastItemThat(bool (*test)(TMacDialogItem*, void*),
                                            void* data) const {
  if (dialog_ == nullptr) return nullptr;
  return dialog_->LastItemThat([&](TMacDialogItem* item) { return test(item, data); });
}

void TDialogWindow::EachEditItem(void (*function)(TMacDialogItem*, void*), void* data) const {
  if (dialog_ == nullptr) return;
  dialog_->EachItem([&](TMacDialogItem* item) {
    if (item->IsMemberClass(kEditTextItemClass) || item->IsMemberClass(kCompositeItemClass)) {
      function(item, data);
    }
  });
}

HWND TDialogWindow::GetDialogHandle() const {
  return dialog_ != nullptr ? dialog_->GetSafeHwnd() : nullptr;
}

// True only when the focus is on the dialog window itself; a focused control inside it answers
// false, and so does IsActive then.
bool TDialogWindow::IsDialogFocused() const {
  const HWND dialog = GetDialogHandle();
  return dialog != nullptr && GetFocus() == dialog;
}

// Commands not handled here go on to the parent's handler, or to the application's when there is
// no parent. The window itself is not moved.
void TDialogWindow::SetParentWindow(TWindowObject* parent) {
  parent_ = parent;
  if (parent != nullptr) {
    SetNextHandler(parent->GetHandlerPart());
  } else {
    SetNextHandler(TCommandHandler::Application());
  }
}

TTargetHandler* TDialogWindow::ParentHandler() const {
  return parent_ != nullptr ? parent_->GetHandlerPart() : nullptr;
}

void TDialogWindow::DialogGone(TWindowsDialog* dialog) {
  // A notice from a dialog that is no longer the current one must not clear its successor.
  if (dialog_ == dialog) dialog_ = nullptr;
}

// The dialog object exists before its window is made, so a non-null answer may still have no
// handle.
CWnd* TDialogWindow::GetObjectWindow() { return dialog_; }
