#include "platform/win32/OpenFileDialog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/win32/ComboBox.h"
#include "platform/win32/Control.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Edit.h"
#include "platform/win32/FileQuestions.h"
#include "platform/win32/Input.h"
#include "platform/win32/ListBox.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/ModalWindows.h"
#include "platform/win32/Static.h"
#include "platform/win32/Window.h"

namespace {

constexpr char kDialogClass[] = "YbOpenFileDialog";
constexpr int32_t kWidth = 420;
constexpr int32_t kGap = 8;
constexpr int32_t kLineHeight = 20;
constexpr int32_t kButtonWidth = 80;
constexpr int32_t kLabelWidth = 90;
// The rows the file list has room for, and their height; it scrolls to the others.
constexpr int32_t kShownFiles = 10;
constexpr int32_t kFileRowHeight = 20;
constexpr int32_t kNameId = 100;
constexpr int32_t kFileListId = 200;

struct DialogState {
  std::filesystem::path folder;
  std::vector<std::string> files;
  // The folders the list offers to move into after the files: the parent first ("..") unless
  // the folder is the root, then the folder's own, each listed with a slash after its name.
  std::vector<std::string> folders;
  std::string pattern;
  std::string initialName;
  HWND folderText = nullptr;
  HWND nameField = nullptr;
  std::optional<std::string> chosen;
  bool done = false;
  HWND dialog = nullptr;
  bool save = false;
  std::string defaultExtension;
  uint32_t flags = 0;
  int32_t extraTop = 0;
  std::function<void(HWND, int32_t, int32_t)> onCommand;
  std::function<std::optional<std::string>(HWND, const std::string&)> onAccept;
  std::string filter;
  HWND fileList = nullptr;
};

HWND& OpenDialog() {
  static HWND dialog = nullptr;
  return dialog;
}

DialogState* StateOf(HWND dialog) {
  return reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, 0));
}

// The filter's texts, split at its bars: descriptions and patterns in turn.
std::vector<std::string> FilterParts(const std::string& filter) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (size_t bar = filter.find('|'); bar != std::string::npos; bar = filter.find('|', at)) {
    parts.push_back(filter.substr(at, bar - at));
    at = bar + 1;
  }
  if (at < filter.size()) parts.push_back(filter.substr(at));
  return parts;
}

// The filter's pattern of the index ("*.yb" of "World files (*.yb)|*.yb"); "*.*" when it has
// none.
std::string PatternAt(const std::string& filter, int32_t index) {
  const std::vector<std::string> parts = FilterParts(filter);
  const size_t at = 2 * static_cast<size_t>(std::max(index, 0)) + 1;
  return at < parts.size() && !parts[at].empty() ? parts[at] : "*.*";
}

// The filter's text of the index ("World files (*.yb)"); the pattern when there is none.
std::string DescriptionAt(const std::string& filter, int32_t index) {
  const std::vector<std::string> parts = FilterParts(filter);
  const size_t at = 2 * static_cast<size_t>(std::max(index, 0));
  return at + 1 < parts.size() && !parts[at].empty() ? parts[at] : PatternAt(filter, index);
}

// Names match without regard to ASCII case, as on the file systems the patterns come from.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool Matches(const std::string& name, const std::string& pattern) {
  if (pattern == "*.*" || pattern == "*") return true;
  if (pattern.size() > 1 && pattern[0] == '*') {
    const std::string_view ending = std::string_view(pattern).substr(1);
    return name.size() >= ending.size() &&
           SameText(std::string_view(name).substr(name.size() - ending.size()), ending);
  }
  return SameText(name, pattern);
}

// The folders to move into from the folder: its parent and its own, hidden ones left out.
std::vector<std::string> ListFolders(const std::filesystem::path& folder) {
  std::vector<std::string> folders;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.' || !it->is_directory(ignored)) continue;
    folders.push_back(name);
  }
  std::sort(folders.begin(), folders.end());
  if (folder.has_parent_path() && folder.parent_path() != folder)
    folders.insert(folders.begin(), "..");
  return folders;
}

std::vector<std::string> ListFiles(const std::filesystem::path& folder, const std::string& pattern) {
  std::vector<std::string> files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (!it->is_regular_file(ignored)) continue;
    const std::string name = it->path().filename().string();
    if (Matches(name, pattern)) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The list shows the folder's files of the pattern, then the folders to move into.
void FillList(DialogState& state) {
  state.files = ListFiles(state.folder, state.pattern);
  state.folders = ListFolders(state.folder);
  if (state.fileList == nullptr) return;
  SendMessage(state.fileList, LB_RESETCONTENT, 0, 0);
  for (const std::string& file : state.files)
    SendMessage(state.fileList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(file.c_str()));
  for (const std::string& folder : state.folders) {
    const std::string shown = folder + "/";
    SendMessage(state.fileList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
}

// The dialog looks in another folder: its files and folders are listed, and the name goes back
// to the one the dialog started with.
void MoveInto(DialogState& state, const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::weakly_canonical(folder, error);
  state.folder = error ? folder.lexically_normal() : full;
  if (state.folderText != nullptr) SetWindowText(state.folderText, state.folder.string().c_str());
  FillList(state);
  SetWindowText(state.nameField, state.initialName.c_str());
  SendMessage(state.nameField, EM_SETSEL, 0, -1);
}

void Finish(DialogState& state, std::optional<std::string> chosen) {
  state.chosen = std::move(chosen);
  state.done = true;
}

// Gives the keyboard back to the control that had it when a message shown on the way (a
// refusal, a question) took it and the dialog stays.
class KeepFocus {
 public:
  explicit KeepFocus(const DialogState& state) : state_(state), focus_(GetFocus()) {}
  ~KeepFocus() {
    if (!state_.done && focus_ != nullptr && IsWindow(focus_) && GetFocus() != focus_)
      SetFocus(focus_);
  }
  KeepFocus(const KeepFocus&) = delete;
  KeepFocus& operator=(const KeepFocus&) = delete;

 private:
  const DialogState& state_;
  const HWND focus_;
};

void ChooseName(DialogState& state, const std::string& name) {
  if (name.empty()) return;
  const KeepFocus keep(state);
  std::filesystem::path path(name);
  if (path.is_relative()) path = state.folder / path;
  // A folder named is moved into, as one picked in the list is.
  if (std::error_code notFolder; std::filesystem::is_directory(path, notFolder)) {
    MoveInto(state, path);
    return;
  }
  // The dialog's messages are titled as the dialog is, so that they name the command that asked
  // (Export, Import), not the file dialog's defaults.
  const std::string title = GetWindowTextString(state.dialog);
  std::error_code missing;
  if ((state.flags & OFN_PATHMUSTEXIST) &&
      !std::filesystem::is_directory(path.parent_path(), missing)) {
    const std::string message = path.parent_path().string() + "\nThis folder does not exist.";
    MessageBox(state.dialog, message.c_str(), title.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (state.onAccept) {
    const std::optional<std::string> accepted = state.onAccept(state.dialog, path.string());
    if (!accepted) return;
    path = *accepted;
  }
  if (state.save) {
    if (!path.has_extension() && !state.defaultExtension.empty()) path += "." + state.defaultExtension;
    if (!MayReplaceFile(state.dialog, path, title)) return;
  }
  Finish(state, path.lexically_normal().string());
}

// A file picked in the list is the name to open; a double click opens it, and a double click on
// a folder moves into it.
void FileListNotice(DialogState& state, HWND list, WORD notice) {
  const auto index = static_cast<size_t>(SendMessage(list, LB_GETCURSEL, 0, 0));
  if (index >= state.files.size()) {
    const size_t folder = index - state.files.size();
    if (notice == LBN_DBLCLK && folder < state.folders.size())
      MoveInto(state, state.folder / state.folders[folder]);
    return;
  }
  if (notice == LBN_SELCHANGE) SetWindowText(state.nameField, state.files[index].c_str());
  if (notice == LBN_DBLCLK) ChooseName(state, state.files[index]);
}

LRESULT DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogState* state = StateOf(dialog);
  if (state != nullptr && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int32_t id = LOWORD(wParam);
    if (id == IDOK) ChooseName(*state, GetWindowTextString(state->nameField));
    if (id == IDCANCEL) Finish(*state, std::nullopt);
  }
  if (state != nullptr && message == WM_COMMAND && LOWORD(wParam) == kFileListId)
    FileListNotice(*state, reinterpret_cast<HWND>(lParam), HIWORD(wParam));
  if (state != nullptr && message == WM_COMMAND) {
    const int32_t id = LOWORD(wParam);
    const bool own = id == IDOK || id == IDCANCEL || id == kNameId || id == kFileListId;
    if (!own && state->onCommand) state->onCommand(dialog, id, HIWORD(wParam));
    return 0;
  }
  // The dialog itself given the keyboard hands it to the name.
  if (state != nullptr && message == WM_SETFOCUS) {
    SetFocus(state->nameField);
    return 0;
  }
  if (state != nullptr && message == WM_CLOSE) {
    Finish(*state, std::nullopt);
    return 0;
  }
  return DefWindowProc(dialog, message, wParam, lParam);
}

void EnsureClass() {
  RegisterStandardControls();
  if (GetClassInfo(kDialogClass, nullptr)) return;
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = DialogProc;
  windowClass.lpszClassName = kDialogClass;
  windowClass.cbWndExtra = static_cast<int32_t>(sizeof(LONG_PTR));
  windowClass.background = 0x00F0F0F0;
  RegisterClass(&windowClass);
}

void PutLast(HWND control) {
  SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Each control goes behind the ones before it, so that Tab follows the order they are made in.
HWND MakeChild(HWND dialog, const char* className, const char* text, DWORD style, int32_t x,
               int32_t y, int32_t width, int32_t id) {
  const HWND control =
      CreateWindowEx(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, kLineHeight,
                     dialog, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr);
  if (control != nullptr) PutLast(control);
  return control;
}

// Tab reaches the caller's controls in reading order (row by row, left to right) after the
// dialog's own, and the buttons that end the dialog last.
void OrderForTab(HWND dialog, const std::vector<HWND>& own, HWND ok, HWND cancel) {
  std::vector<std::pair<POINT, HWND>> added;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (std::find(own.begin(), own.end(), child) != own.end()) continue;
    RECT box;
    GetWindowRect(child, &box);
    added.push_back({POINT{box.left, box.top}, child});
  }
  std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) {
    return a.first.y != b.first.y ? a.first.y < b.first.y : a.first.x < b.first.x;
  });
  for (const auto& [place, control] : added) PutLast(control);
  PutLast(ok);
  PutLast(cancel);
}

// The dialog's window, should a handler throw out of the dialog's loop (or out of its making):
// the window is taken down with the state it points at, as an answered dialog's is, so that no
// later key reaches the list of a dialog whose state is gone. An answered dialog's window is gone
// already, taken down in its own order.
class LeftBehind {
 public:
  explicit LeftBehind(HWND dialog) : dialog_(dialog), previous_(OpenDialog()) {}
  ~LeftBehind() {
    if (!IsWindow(dialog_)) return;
    OpenDialog() = previous_;
    EnableOthersOf(dialog_);
    SetWindowLongPtr(dialog_, 0, 0);
    DestroyWindow(dialog_);
  }
  LeftBehind(const LeftBehind&) = delete;
  LeftBehind& operator=(const LeftBehind&) = delete;

 private:
  const HWND dialog_;
  const HWND previous_;
};

// The documents folder that the desktop's user-dirs file names (XDG_DOCUMENTS_DIR, a path that
// may begin with $HOME), else Documents in the home folder.
std::filesystem::path DocumentsFolder(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path configFolder =
      config != nullptr && *config != '\0' ? std::filesystem::path(config)
                                           : std::filesystem::path(home) / ".config";
  std::ifstream dirs(configFolder / "user-dirs.dirs");
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
  for (std::string line; std::getline(dirs, line);) {
    if (line.rfind(kKey, 0) != 0) continue;
    std::string value = line.substr(kKey.size());
    const size_t close = value.find('"');
    if (close == std::string::npos) break;
    value.resize(close);
    constexpr std::string_view kHome = "$HOME";
    if (value.rfind(kHome, 0) == 0) value = home + value.substr(kHome.size());
    // Only a whole path is a folder: anything else in the file is not the desktop's.
    if (!value.empty() && value[0] == '/') return value;
    break;
  }
  return std::filesystem::path(home) / "Documents";
}

std::filesystem::path DefaultDialogFolder() {
  const char* home = std::getenv("HOME");
  std::error_code error;
  if (home == nullptr || *home == '\0' || !std::filesystem::is_directory(home, error))
    return std::filesystem::current_path(error);
  const std::filesystem::path documents = DocumentsFolder(home);
  if (!documents.empty() && std::filesystem::is_directory(documents, error)) return documents;
  return home;
}

}  // namespace

int32_t FileDialogExtraTop(HWND dialog) {
  const DialogState* state = StateOf(dialog);
  return state != nullptr ? state->extraTop : 0;
}

void ShowFilesOfPattern(HWND dialog, int32_t index) {
  DialogState* state = StateOf(dialog);
  if (state == nullptr) return;
  state->pattern = PatternAt(state->filter, index);
  FillList(*state);
}

HWND GetOpenFileDialogWindow() {
  return OpenDialog();
}

std::optional<std::string> RunOpenFileDialog(const OpenFileRequest& request) {
  EnsureClass();
  DialogState state;
  // Never the folder the program was started from, which may be anything (a source tree): a
  // document's own folder when the caller names one, else where the user keeps documents.
  state.folder = request.folder.empty() ? DefaultDialogFolder()
                                        : std::filesystem::path(request.folder);
  state.pattern = PatternAt(request.filter, request.pattern);
  state.filter = request.filter;
  state.initialName = request.initialName;

  // A list has room for its ten rows however few files it holds, so that every file dialog
  // shows one shape, and a folder without a file of the pattern still lists the folders to
  // move into. The list's rows and its one-pixel border:
  const int32_t listHeight = kShownFiles * kFileRowHeight + 2;
  const int32_t rows = 4 + std::max(request.extraRows, 0);
  const int32_t clientHeight =
      kGap + rows * (kLineHeight + kGap) + kLineHeight + kGap + listHeight + kGap;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  RECT frame{0, 0, kWidth, clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  const HWND owner = request.owner != nullptr && IsWindow(request.owner) ? request.owner
                                                                          : GetActiveWindow();
  RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner != nullptr) GetWindowRect(owner, &around);
  const int32_t width = frame.right - frame.left;
  const int32_t height = frame.bottom - frame.top;
  const HWND dialog = CreateWindowEx(
      WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, kDialogClass,
      request.title.empty() ? (request.save ? "Save As" : "Open") : request.title.c_str(), style,
      around.left + ((around.right - around.left) - width) / 2,
      around.top + ((around.bottom - around.top) - height) / 2, width, height, owner, nullptr,
      nullptr);
  if (dialog == nullptr) return std::nullopt;
  SetWindowLongPtr(dialog, 0, reinterpret_cast<LONG_PTR>(&state));
  const LeftBehind leftBehind(dialog);
  state.dialog = dialog;
  state.save = request.save;
  state.defaultExtension = request.defaultExtension;
  state.flags = request.flags;
  state.onCommand = request.onCommand;
  state.onAccept = request.onAccept;

  int32_t y = kGap;
  const int32_t fieldLeft = kGap + kLabelWidth;
  const int32_t fieldWidth = kWidth - fieldLeft - kGap;
  MakeChild(dialog, kStaticClass, "Look &in:", SS_LEFT, kGap, y, kLabelWidth, kFolderLabelId);
  // Paths, names and descriptions are shown as they are: an "&" in them is no mnemonic.
  state.folderText = MakeChild(dialog, kStaticClass, state.folder.string().c_str(),
                               SS_LEFT | SS_NOPREFIX, fieldLeft, y, fieldWidth, -1);
  y += kLineHeight + kGap;
  state.fileList =
      MakeChild(dialog, kListBoxClass, "", WS_BORDER | WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP,
                kGap * 2, y, kWidth - 4 * kGap, kFileListId);
  if (state.fileList != nullptr) {
    SetWindowPos(state.fileList, nullptr, 0, 0, kWidth - 4 * kGap, listHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessage(state.fileList, LB_SETITEMHEIGHT, 0, kFileRowHeight);
  }
  FillList(state);
  y += listHeight + kGap;
  MakeChild(dialog, kStaticClass, "File &name:", SS_LEFT, kGap, y, kLabelWidth,
            kFileNameLabelId);
  state.nameField = MakeChild(dialog, kEditClass, request.initialName.c_str(),
                              ES_AUTOHSCROLL | WS_TABSTOP, fieldLeft, y, fieldWidth, kNameId);
  y += kLineHeight + kGap;
  MakeChild(dialog, kStaticClass, "Files of &type:", SS_LEFT, kGap, y, kLabelWidth,
            kFileTypeLabelId);
  MakeChild(dialog, kStaticClass, DescriptionAt(request.filter, request.pattern).c_str(),
            SS_LEFT | SS_NOPREFIX, fieldLeft, y, fieldWidth, -1);
  y += kLineHeight + kGap;
  state.extraTop = y;
  y += std::max(request.extraRows, 0) * (kLineHeight + kGap);
  const HWND ok = MakeChild(dialog, kButtonClass, request.save ? "Save" : "Open",
                           BS_DEFPUSHBUTTON | WS_TABSTOP, kWidth - 2 * (kButtonWidth + kGap), y,
                           kButtonWidth, IDOK);
  const HWND cancel = MakeChild(dialog, kButtonClass, "Cancel", BS_PUSHBUTTON | WS_TABSTOP,
                                kWidth - (kButtonWidth + kGap), y, kButtonWidth, IDCANCEL);

  std::vector<HWND> own;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    own.push_back(child);
  if (request.onInit) request.onInit(dialog);
  OrderForTab(dialog, own, ok, cancel);

  const HWND previous = OpenDialog();
  OpenDialog() = dialog;
  // As under any modal dialog, no input reaches the other windows, the floating ones included,
  // and the keyboard goes back where it was once it is answered.
  const ModalScope modal(dialog);
  ShowWindow(dialog, SW_SHOW);
  // The name takes the keys first, the whole of it chosen so that typing replaces it.
  SetFocus(state.nameField);
  SendMessage(state.nameField, EM_SETSEL, 0, -1);

  MSG message;
  while (!state.done && IsWindow(dialog)) {
    const BOOL got = GetMessage(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int32_t>(message.wParam));
      break;
    }
    // Keys go to the focused control; Tab moves on, Return is the open button, Escape cancels.
    // A dropped list keeps Return and Escape, which pick from it or close it.
    if (IsDialogMessage(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessage(&message);
  }

  OpenDialog() = previous;
  EnableOthersOf(dialog);
  if (IsWindow(dialog)) {
    SetWindowLongPtr(dialog, 0, 0);
    DestroyWindow(dialog);
  }
  if (owner != nullptr && IsWindow(owner)) SetActiveWindow(owner);
  return state.chosen;
}

std::optional<std::string> RunSaveFileDialog(OpenFileRequest request) {
  request.save = true;
  return RunOpenFileDialog(request);
}
