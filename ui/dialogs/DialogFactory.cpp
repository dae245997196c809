/*
 * Builds a dialog object from its number in three steps: a switch turns the number into a class, a
 * second switch makes the object of that class, and CreateDialogById fills a creation record and
 * initialises the object from it. The record carries the number as template, cancel result and
 * layout. A number without a class stops before the record is made and gives null. Floating
 * dialogs also get their window here and are then hidden.
 */
#include "ui/dialogs/DialogFactory.h"

#include <memory>

#include "platform/win32/Window.h"
#include "ui/periphery/ActionChooser.h"
#include "ui/dialogs/FloatingWindows.h"
#include "ui/dialogs/PanelDialogs.h"
#include "ui/dialogs/PositionWindow.h"
#include "ui/periphery/PointTableWindow.h"

// A plain lookup: 1009 gives kPanel, 10410 gives kMoreChoices. A number that is not listed gives
// kNone, so a new dialog has to be entered here before CreateDialogById will build it.
TDialogClass DialogClassOf(int16_t dialogNumber) {
  switch (dialogNumber) {
    case 1005: case 1009: case 1014: case 1056: case 1077: case 1137: case 1400: case 1500: case 1711:
    case 1712: case 1713: case 1725: case 10420: case 10421: case 10422: case 10423: case 10425:
      return TDialogClass::kPanel;
    case 1015: case 1039:
      return TDialogClass::kMoreDetails;
    case 1600: case 10410: case 10411: case 10412: case 10413: case 10414: case 10416:
      return TDialogClass::kMoreChoices;
    case 10424:
      return TDialogClass::kVectorSettings;
    case 1104:
      return TDialogClass::kAction;
    case 10000: case 10100:
      return TDialogClass::kFloating;
    case 10200:
      return TDialogClass::kPointTable;
    default:
      return TDialogClass::kNone;
  }
}

namespace {

std::unique_ptr<TDialogWindow> MakeDialogObject(TDialogClass kind, int16_t dialogNumber) {
  switch (kind) {
    case TDialogClass::kPanel: return std::make_unique<TPanelDialog>();
    case TDialogClass::kMoreDetails: return std::make_unique<TMoreDetailsDialog>();
    case TDialogClass::kMoreChoices: return std::make_unique<TMoreChoicesDialog>();
    case TDialogClass::kVectorSettings: return std::make_unique<TVectorSettingsDialog>();
    case TDialogClass::kAction: return std::make_unique<TActionDialogWindow>();
    case TDialogClass::kFloating:
      // The class alone does not settle the object here, so the number is looked at again.
      if (dialogNumber == kShowPositionWindow) return std::make_unique<TPositionWindow>();
      return std::make_unique<WindowBase2>();
    case TDialogClass::kPointTable: return std::make_unique<TPointTableWindow>();
    case TDialogClass::kNone: break;
  }
  return nullptr;
}

}  // namespace

TDialogWindow* CreateDialogById(int16_t dialogNumber, TWindowObject* owner) {
  const TDialogClass kind = DialogClassOf(dialogNumber);
  std::unique_ptr<TDialogWindow> dialog = MakeDialogObject(kind, dialogNumber);
  if (dialog == nullptr) return nullptr;
  TDialogCreationRecord record;
  // TDialogWindow::CreateDialog tests the class of this window to choose the kind of
  // TWindowsDialog.
  record.window = dialog.get();
  record.templateNumber = dialogNumber;
  record.cancelResult = dialogNumber;
  record.layoutNumber = dialogNumber;
  if (kind == TDialogClass::kMoreDetails || kind == TDialogClass::kMoreChoices ||
      kind == TDialogClass::kAction) {
    record.commandNumber = kMoreChoicesCommand;
  }
  // A failing initialisation frees the object itself (WindowBase) or leaves it to us.
  TDialogWindow* const made = dialog.release();
  try {
    made->Initialize(owner, 0, &record);
  } catch (...) {
    if (!made->IsMemberClass(WindowBase::kClassID)) delete made;
    throw;
  }
  if (kind == TDialogClass::kFloating) {
    // TDialogWindow's ResetResult ends by showing the dialog, which makes its window when there is
    // none. Hiding has to come after it, once there is a handle.
    made->ResetResult();
    if (const HWND window = made->GetDialogHandle(); window != nullptr) ShowWindow(window, SW_HIDE);
  }
  return made;
}
