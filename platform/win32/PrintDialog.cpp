/*
 * Builds a small dialog in memory, runs it modally and turns an accepted answer into a printer
 * context. PrintDlg waits in the modal call while PrintProcedure handles the messages. The two
 * share one DialogState on PrintDlg's stack, handed over as the creation parameter and then kept
 * in the window's DWLP_USER slot. Confirm stores the chosen path there before it ends the dialog,
 * so the path counts only after a result of 1. The folder functions at the end supply the name
 * first offered and also serve settings that name no printer.
 */
#include "platform/win32/PrintDialog.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/win32/Button.h"
#include "platform/win32/DcPrinter.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Edit.h"
#include "platform/win32/FileQuestions.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/DialogTemplate.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"

namespace {

constexpr uint16_t kButtonClass = kTemplateButtonClass;
constexpr uint16_t kEditClass = kTemplateEditClass;
constexpr uint16_t kStaticClass = kTemplateStaticClass;
// The two captions share this id, since they need no telling apart.
constexpr uint16_t kNoIdentifier = 0xFFFF;

// Set at WM_INITDIALOG and cleared at WM_DESTROY by the dialog it names.
HWND& DialogWindow() {
  static HWND window = nullptr;
  return window;
}

// The bytes follow the order of a Win32 dialog template: style, extended style, item count,
// position and size, menu, class, title, then the items. Positions and sizes are in dialog units,
// not pixels.
std::vector<uint8_t> PrintTemplate() {
  TemplateWriter w;
  w.Long(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  w.Long(0);
  // Must equal the number of Item calls below; a control added or removed changes it too.
  w.Word(6);
  for (int16_t value : {int16_t{20}, int16_t{20}, int16_t{240}, int16_t{70}})
    w.Word(static_cast<uint16_t>(value));
  // Zero words stand for no menu and the standard dialog class.
  w.Word(0);
  w.Word(0);
  w.Text("Print");
  w.Item(0, kNoIdentifier, kStaticClass, "Printer:", 8, 8, 50, 10);
  w.Item(0, kPrintPrinterName, kStaticClass, kPdfPrinterName, 62, 8, 170, 10);
  w.Item(0, kNoIdentifier, kStaticClass, "Output file:", 8, 26, 50, 10);
  w.Item(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kPrintOutputFile, kEditClass, "", 62, 24, 170,
         12);
  w.Item(WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, kButtonClass, "Print", 122, 48, 52, 14);
  w.Item(WS_TABSTOP, IDCANCEL, kButtonClass, "Cancel", 180, 48, 52, 14);
  return w.bytes;
}

struct DialogState {
  PRINTDLG* record = nullptr;
  std::string output;
};

// Null until WM_INITDIALOG has stored the pointer. The state belongs to PrintDlg and outlives the
// window, so nothing here frees it.
DialogState* StateOf(HWND dialog) {
  return reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, DWLP_USER));
}

// The file the typed name stands for: a relative name is taken from the folder of the file
// the dialog offered, the folder the user saw.
std::filesystem::path OutputPath(const std::string& typed) {
  const std::filesystem::path path(typed);
  // Normalizing works on the text alone, without touching the disk: with /home/u/Documents
  // offered, "a/../b.pdf" becomes /home/u/Documents/b.pdf.
  if (path.is_absolute()) return path.lexically_normal();
  return (std::filesystem::path(DefaultPrintOutput()).parent_path() / path).lexically_normal();
}

// Whether the output file may be written: a file another window shows is refused, a place where
// none can be written is told with its cause, and an existing file is replaced only when the
// user agrees. A refusal keeps the dialog up for another name.
bool MayWrite(HWND dialog, const std::filesystem::path& path) {
  const std::string title = GetWindowTextString(dialog);
  std::string refusal;
  if (const std::string window = WindowShowingFile(path.string()); !window.empty())
    refusal = ShownFileRefusal("The page was not printed to \"" + path.string() + "\"", window);
  else
    refusal = WhyNoFileCanBeWritten(path);
  if (!refusal.empty()) {
    MessageBox(dialog, refusal.c_str(), title.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // Asked last, so the user is not questioned about replacing a file that would be refused anyway.
  return MayReplaceFile(dialog, path, title);
}

// Ends the dialog with 1 only when the name is filled in and MayWrite agrees; otherwise focus goes
// back to the name field for another try.
void Confirm(HWND dialog, DialogState& state) {
  const std::string output = GetDlgItemTextString(dialog, kPrintOutputFile);
  const HWND field = GetDlgItem(dialog, kPrintOutputFile);
  if (output.empty()) {
    MessageBeep(0);
    SetFocus(field);
    return;
  }
  const std::filesystem::path path = OutputPath(output);
  if (!MayWrite(dialog, path)) {
    // The message boxes run their own message loop, in which the dialog may have been destroyed,
    // so the field is checked first.
    if (IsWindow(field)) SetFocus(field);
    return;
  }
  // Stored before EndDialog, because PrintDlg reads it once the modal call returns.
  state.output = path.string();
  EndDialog(dialog, 1);
}

intptr_t PrintProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* state = reinterpret_cast<DialogState*>(lParam);
      SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      DialogWindow() = dialog;
      SetDlgItemText(dialog, kPrintOutputFile, state->output.c_str());
      // Makes Return act as the Print button.
      SendMessage(dialog, DM_SETDEFID, IDOK, 0);
      SetFocus(GetDlgItem(dialog, kPrintOutputFile));
      // FALSE tells the dialog manager that the focus was set here; TRUE would let it move the
      // focus to the first tab stop.
      return FALSE;
    }
    case WM_COMMAND: {
      DialogState* const state = StateOf(dialog);
      // Controls can send commands while they are being created, before the state is stored.
      if (state == nullptr) return FALSE;
      if (LOWORD(wParam) == IDOK) Confirm(dialog, *state);
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 0);
      return TRUE;
    }
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_DESTROY:
      // The comparison keeps one dialog's end from clearing the handle of another.
      if (DialogWindow() == dialog) DialogWindow() = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

// The error_code overload makes a path that cannot be examined count as no folder instead of
// throwing.
bool IsFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

}  // namespace

HWND GetPrintDialogWindow() { return DialogWindow(); }

// The caller must fill in lStructSize, which starts at 0 and would be refused.
BOOL PrintDlg(PRINTDLG* record) {
  if (record == nullptr || record->lStructSize != kPrintDialogRecordSize) return FALSE;
  // Cleared first, so a cancelled dialog never leaves an old context in the record.
  record->hDC = nullptr;
  DialogState state;
  state.record = record;
  state.output = DefaultPrintOutput();
  const std::vector<uint8_t> bytes = PrintTemplate();
  const intptr_t result =
      DialogBoxIndirectParam(bytes.data(), static_cast<uint32_t>(bytes.size()), record->hwndOwner,
                             PrintProcedure, reinterpret_cast<LPARAM>(&state));
  // Covers both a cancel (0) and a dialog that could not be created (-1).
  if (result != 1) return FALSE;
  if ((record->Flags & PD_RETURNDC) != 0) {
    record->hDC = CreateDC(kPdfPrinterName, kPdfPrinterName, state.output.c_str(), nullptr);
    // A printer whose context cannot be made cannot print.
    if (record->hDC == nullptr) return FALSE;
  }
  return TRUE;
}

// A variable that is set but names no existing folder is passed over. The home folder itself is
// returned unchecked.
std::string DocumentsFolder() {
  if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents && IsFolder(documents))
    return documents;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return ".";
  const std::string inHome = (std::filesystem::path(home) / "Documents").string();
  return IsFolder(inHome) ? inHome : std::string(home);
}

std::string DefaultPrintOutput() {
  return (std::filesystem::path(DocumentsFolder()) / "print.pdf").string();
}

// Device, driver and port separated by commas, for example "PDF,PDF,/home/u/Documents/print.pdf".
std::string DefaultPrinterDevice() {
  return std::string(kPdfPrinterName) + "," + kPdfPrinterName + "," + DefaultPrintOutput();
}
