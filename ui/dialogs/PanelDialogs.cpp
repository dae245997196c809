/*
 * Implements dialogs that show and edit the selected objects, built in layers on WindowBase. One
 * confirms itself and passes a command up the handler chain, one grows and shrinks around a
 * details panel, one insists on a certain class of object in its selection, and one greys its
 * contents while the world is in a player mode. They mostly wrap the base's refresh, update and
 * commit calls, so whether their own step comes before or after the base call matters.
 */
#include "ui/dialogs/PanelDialogs.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/Handle.h"
#include "core/MenuCommands.h"
#include "core/Resources.h"
#include "model/Link.h"
#include "model/world/WorldDoc.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Window.h"
#include "ui/dialogs/DialogFlags.h"
#include "ui/dialogs/OwlDialogs.h"
#include "ui/dialogs/WindowsDialog.h"
#include "ui/items/MacDialogItem.h"

namespace {

constexpr uint32_t kMoreChoicesMenuTag = MakeTag("md_l");

// A control the template does not have is skipped, so callers need not know which buttons a layout
// contains.
void ShowControl(HWND dialog, UINT id, int command) {
  if (const HWND control = GetDlgItem(dialog, static_cast<int>(id)); control != nullptr) {
    ShowWindow(control, command);
  }
}

void EnableControl(HWND dialog, UINT id, bool enabled) {
  if (const HWND control = GetDlgItem(dialog, static_cast<int>(id)); control != nullptr) {
    EnableWindow(control, enabled ? TRUE : FALSE);
  }
}

// A refresh may give back what was greyed, to be greyed again: each is kept once.
template <typename T>
void KeepOnce(std::vector<T>& kept, T value) {
  if (std::find(kept.begin(), kept.end(), value) == kept.end()) kept.push_back(value);
}

}  // namespace

// ---- TPanelDialog -------------------------------------------------------------------------------

void TPanelDialog::Initialize(TWindowObject* parent, intptr_t ignored,
                              const TDialogCreationRecord* record) {
  WindowBase::Initialize(parent, ignored, record);
  SetClassFilter(-1);
}

// ---- TMoreChoicesDialog -------------------------------------------------------------------------

void TMoreChoicesDialog::Initialize(TWindowObject* parent, intptr_t ignored,
                                    const TDialogCreationRecord* record) {
  TPanelDialog::Initialize(parent, ignored, record);
  // The record is read without a null test, so a caller must always supply one.
  commandNumber_ = record->commandNumber;
}

TCommandCore* TMoreChoicesDialog::DoMenuCommand(int16_t commandNumber) {
  if (commandNumber != commandNumber_) return WindowBase::DoMenuCommand(commandNumber);
  // The result is set before the command goes up, so a handler that opens a fuller dialog finds
  // this one already confirmed. When an item does not validate, SetResultTag fails and the command
  // is not passed on.
  SetResultTag(kAcceptedResult);
  if (GetNextHandler() != nullptr) return GetNextHandler()->DoMenuCommand(commandNumber);
  return WindowBase::DoMenuCommand(commandNumber);
}

void TMoreChoicesDialog::DoSetupMenus() {
  WindowBase::DoSetupMenus();
  // Comes after the base setup, so that the base cannot leave this command disabled.
  EnableMenuCommand(commandNumber_, true);
}

// An item tagged md_l stands for the command and never counts as a property, whatever the base
// would answer.
bool TMoreChoicesDialog::IsPropertyTag(uint32_t tag) const {
  return tag != kMoreChoicesMenuTag && WindowBase::IsPropertyTag(tag);
}

// ---- TMoreDetailsDialog -------------------------------------------------------------------------

int32_t TMoreDetailsDialog::DetailsHeight(int16_t dialogNumber) {
  Handle handle = GetResourceHandle(kDetailsResourceType, dialogNumber);
  // A missing resource counts as height 1, which at a line height of 14 is 1 * 14 / 8 = 1 pixel.
  if (handle == nullptr) return 1;
  int32_t height = 1;
  // A resource too short for its height counts as missing.
  if (GetHandleByteSize(handle) >= 2) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(HandleData(handle));
    // The value is a signed little-endian word: the bytes F0 FF give -16. It is copied out before
    // the handle is released.
    height = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
  }
  ReleaseResourceHandle(handle);
  return height;
}

// Maps the vertical dialog base unit to the line height used for the details part: 16 gives 14, 20
// gives 17, and another value such as 13 gives 11.
int32_t TMoreDetailsDialog::LineHeight(int32_t verticalBaseUnit) {
  if (verticalBaseUnit == 16) return 14;
  if (verticalBaseUnit == 20) return 17;
  return verticalBaseUnit - 2;
}

// Opens or closes the details panel and resizes the window by its height; other panels go straight
// to the base. The old state is kept in a local, because the base call changes what DetailsShown
// answers while the later steps still depend on where the panel started.
void TMoreDetailsDialog::ShowPanel(int16_t panel, int16_t show) {
  TChangingControls bracket;
  const int32_t line = LineHeight(HIWORD(static_cast<uintptr_t>(GetDialogBaseUnits())));
  if (panel != DetailsPanel()) {
    TPanelDialog::ShowPanel(panel, show);
    return;
  }
  TWindowsDialog* const dialog = GetDialog();
  if (dialog == nullptr) return;
  const int32_t height = DetailsHeight(GetDialogNumber());
  const bool shown = DetailsShown();
  // A request for the present state ends here; otherwise the window would grow or shrink again on
  // each repeat.
  if (shown == (show != 0)) return;
  // Integer division truncates toward zero, as the growth must for negative heights too.
  int32_t dy = shown ? -(height * line / 8) : 0;
  if (shown) {
    dialog->EachItem([](TMacDialogItem* item) {
      if (item->IsRemoved() == 0) item->Show(0);
    });
  }
  TPanelDialog::ShowPanel(panel, show);
  // Growth is worked out after the base call, so the window keeps its height if the panel did not
  // open. A height of 40 with a line of 14 adds 40 * 14 / 8 = 70 pixels, and closing takes the
  // same 70 away.
  if (!shown) dy = DetailsShown() ? height * line / 8 : 0;

  const HWND window = dialog->GetSafeHwnd();
  RECT frame{};
  ::GetWindowRect(window, &frame);
  const int32_t width = frame.right - frame.left;
  const int32_t newHeight = frame.bottom - frame.top + dy;
  dialog->PlaceNewItems();
  // The local still holds the state before the change: after closing, the more button appears, and
  // after opening, the less button.
  ShowControl(window, kMoreButtonId, shown ? SW_SHOW : SW_HIDE);
  ShowControl(window, kLessButtonId, shown ? SW_HIDE : SW_SHOW);
  ::MoveWindow(window, frame.left, frame.top, width, newHeight, TRUE);
  ClearFirstRefreshPending();
  dialog->EachItem([](TMacDialogItem* item) {
    if (item->IsRemoved() == 0) item->Show(1);
  });
  // Fills the newly shown items. The base version is named because this class's own RefreshAll
  // would decide about the panel again.
  if (!shown) WindowBase::RefreshAll();
}

void TMoreDetailsDialog::RefreshAll() {
  TChangingControls bracket;
  const HWND window = GetDialogHandle();
  const std::vector<TLink*>* const selection = Binding().Selection();
  if (window != nullptr && GetDlgItem(window, static_cast<int>(kMoreButtonId)) != nullptr &&
      selection != nullptr && selection->size() == 1) {
    uint16_t more = 0;
    // Only the answer of the call counts, not the flag it fills in. An object without the property
    // gets the details opened for good, with both buttons disabled; with none or several objects
    // selected, panel and buttons stay as they are.
    if ((*selection)[0]->GetFlagProperty(kMoreTag, more, nullptr) != 0) {
      EnableControl(window, kMoreButtonId, true);
      EnableControl(window, kLessButtonId, true);
    } else {
      ShowPanel(DetailsPanel(), 1);
      EnableControl(window, kMoreButtonId, false);
      EnableControl(window, kLessButtonId, false);
    }
  }
  WindowBase::RefreshAll();
}

bool TMoreDetailsDialog::IsPropertyTag(uint32_t tag) const {
  return tag != kMoreTag || WindowBase::IsPropertyTag(tag);
}

int16_t TMoreDetailsDialog::AcceptValue(TMacDialogItem* item) {
  // The item with this tag works as a switch: each accepted value turns the panel to its other
  // state, and the value still goes on to the base.
  if (item != nullptr && item->GetPropertyTag() == kMoreTag) {
    ShowPanel(DetailsPanel(), DetailsShown() ? 0 : 1);
    RequestUpdate(false);
  }
  return TPanelDialog::AcceptValue(item);
}

// ---- TVectorSettingsDialog ----------------------------------------------------------------------

void TVectorSettingsDialog::Initialize(TWindowObject* parent, intptr_t ignored,
                                       const TDialogCreationRecord* record) {
  vectorSettings_ = nullptr;
  TPanelDialog::Initialize(parent, ignored, record);
}

void TVectorSettingsDialog::SetSelection(const std::vector<TLink*>* selection,
                                         TWindowObject* owner, TWorldDoc* world, int16_t attach) {
  TPanelDialog::SetSelection(selection, owner, world, attach);
  // Cleared on each change of selection, so an object of the earlier selection is not kept.
  // Detaching (attach 0) ends there without an error.
  vectorSettings_ = nullptr;
  if (attach == 0) return;
  if (selection != nullptr) {
    for (TLink* object : *selection) {
      // The first matching object wins. If none matches, or the selection is null, the call fails,
      // though the base has already taken the new selection.
      if (object->IsMemberClass(kVectorSettingsClass)) {
        vectorSettings_ = object;
        break;
      }
    }
  }
  FailIfNull(vectorSettings_);
}

// ---- WindowBase2 --------------------------------------------------------------------------------

bool WindowBase2::WorldPlays() const {
  return GetWorld() != nullptr && GetWorld()->GetPlayerMode() != 0;
}

void WindowBase2::RefreshItem(TMacDialogItem* item, int16_t flag) {
  // The base refresh may enable the item again, so the greying is repeated after it.
  WindowBase::RefreshItem(item, flag);
  if (WorldPlays()) GreyForPlayerMode();
}

void WindowBase2::Update(bool full) {
  // Ungreying has to come before the base update, whose refresh then disables what the selection
  // does not allow; in the other order it would enable those items again.
  if (!WorldPlays()) UngreyAfterPlayerMode();
  WindowBase::Update(full);
  // An update that refreshed no item (nothing selected) greys all the same.
  if (WorldPlays()) GreyForPlayerMode();
}

void WindowBase2::GreyForPlayerMode() {
  TWindowsDialog* const dialog = GetDialog();
  if (dialog == nullptr || dialog->GetSafeHwnd() == nullptr) return;
  TChangingControls bracket;
  // Walks a copy, so that a change to the dialog's list while an item is being disabled cannot
  // upset the loop.
  for (TMacDialogItem* item : std::vector<TMacDialogItem*>(dialog->Items())) {
    // Items that are already disabled are not recorded, so leaving the player mode does not enable
    // them. The native controls below follow the same rule.
    if (!item->IsEnabled()) continue;
    KeepOnce(greyedItems_, item);
    item->SetEnabled(false);
  }
  for (HWND child = GetWindow(dialog->GetSafeHwnd(), GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowEnabled(child) == 0) continue;
    KeepOnce(greyedControls_, child);
    EnableWindow(child, FALSE);
  }
}

void WindowBase2::UngreyAfterPlayerMode() {
  std::vector<TMacDialogItem*> items;
  std::vector<HWND> controls;
  // Swapping empties the kept lists at once, so a second call has nothing to undo. The kept item
  // pointers are only compared with the dialog's present items and never followed, since an item
  // may have been deleted in the meantime.
  items.swap(greyedItems_);
  controls.swap(greyedControls_);
  TWindowsDialog* const dialog = GetDialog();
  if (dialog == nullptr) return;
  TChangingControls bracket;
  for (const HWND control : controls)
    if (IsWindow(control) != 0) EnableWindow(control, TRUE);
  // The refresh that follows disables again what the selection does not allow.
  for (TMacDialogItem* item : dialog->Items())
    if (std::find(items.begin(), items.end(), item) != items.end()) item->SetEnabled(true);
}

// While the world plays, an entry is refused: its changed mark is cleared, the answer is false,
// and the requested update brings the stored value back.
bool WindowBase2::CommitItem(TMacDialogItem* item) {
  if (!WorldPlays()) return WindowBase::CommitItem(item);
  if (item != nullptr) item->SetChanged(0);
  // Shown again at the next update: the item may be going grey at this very moment.
  RequestUpdate(false);
  return false;
}
