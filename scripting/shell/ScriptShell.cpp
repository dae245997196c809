// The script shell: its window, the script it edits and the rules for dropping that script.

#include "scripting/shell/ScriptShell.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "basic/editor/ScriptEditWindow.h"
#include "core/Failure.h"
#include "core/MenuSetup.h"
#include "core/Resources.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Mdi.h"
#include "platform/win32/Menu.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/OpenFileDialog.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPaint.h"
#include "scripting/shell/ScriptEditor.h"
#include "scripting/shell/ScriptsMenu.h"

namespace {

// Keeps one script open for editing in a window of its own and asks about unsaved text before that
// script is replaced. The script object belongs to the shell, while the window handles, the
// modified mark and the remembered rectangle sit in one shared static state. Text goes from the
// script into the edit window when it is shown, and back into the script before a save, since the
// edit window holds the newer text. LoadScriptDialogLibrary must run first: it sets the
// availability flag that window creation and editing test, and the host that compiles.
TScriptShell* g_shell = nullptr;

constexpr int32_t kShortName = 63;

std::string StringOf(const Str255& text) { return std::string(text.Chars(), static_cast<size_t>(text.Length())); }

std::string EditorString(int16_t index) {
  Str255 text;
  GetIndString(text, kScriptEditorStrings, index);
  return StringOf(text);
}

// The text of the edit window.
std::string EditText(HWND edit) {
  const auto length = static_cast<size_t>(ScriptEditCommand(edit, kEditTextLength, 0, 0));
  // One byte more than the text, for the closing zero: 5 characters are fetched with a buffer of
  // 6. The resize then cuts the string to the count the command returns, so no stray zeros end up
  // in the script.
  std::string text(length + 1, '\0');
  text.resize(static_cast<size_t>(ScriptEditCommand(edit, kEditGetText, text.size(), reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

bool IsCompiledType(uint32_t type) { return type == kScriptFileCompiled || type == kScriptFileLibrary; }

// The file record of a path: the path, or its file name for a long one (the script keeps the
// whole path as its path).
FSSpec SpecOfPath(const std::string& path) { return ScriptFileSpecOfPath(Str255(path.c_str())); }

// The shell window's place, restored from a minimised or maximised state, for its next opening.
void KeepWindowRect(HWND window) {
  // OnWindowClosed passes whatever handle the state holds, which is null once Destroy has cleared
  // it; the rectangle kept earlier then stays.
  if (window == nullptr) return;
  // Must come before the measuring: the rectangle of a minimised window is its off-screen icon
  // place, and the next window would open there.
  ShowWindow(window, SW_SHOWNORMAL);
  RECT rect;
  GetWindowRect(window, &rect);
  int16_t* saved = ShellState().savedRect;
  saved[0] = static_cast<int16_t>(rect.left);
  saved[1] = static_cast<int16_t>(rect.top);
  // Width and height rather than the right and bottom edges, as MoveWindow takes them: edges at
  // 100 and 740 are kept as left 100 and width 640.
  saved[2] = static_cast<int16_t>(rect.right - rect.left);
  saved[3] = static_cast<int16_t>(rect.bottom - rect.top);
}

bool RegisterScriptShellClasses() {
  // The main class stands for both: once it is known, nothing is registered again, since
  // RegisterClass fails for a name already taken.
  if (GetClassInfo(kScriptShellMainClass, nullptr)) return true;
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = ScriptShellWndProc;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kScriptShellMainClass;
  if (!RegisterClass(&windowClass)) return false;
  // The second class reuses the procedure and cursor set above and adds 4 bytes of storage to each
  // of its windows.
  windowClass.cbWndExtra = 4;
  windowClass.lpszClassName = kScriptShellViewClass;
  return RegisterClass(&windowClass) != FALSE;
}

}  // namespace

// Takes whichever separator comes last, so "a\b/c.ybs" gives "c.ybs"; a path that ends in a
// separator gives an empty name.
std::string ScriptFileNameOfPath(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Made on the first call and kept until the program ends, so the remembered rectangle outlives
// both the window and the shell object.
ScriptShellState& ShellState() {
  static ScriptShellState state;
  return state;
}

TScriptShell::TScriptShell(ScriptEngine* engine) : engine_(engine) {}

// A started script is told to stop before anything is asked. If the run state is still 2 only
// closeRequested is set; otherwise the user may still save. The answer cannot keep the shell
// alive: the window and the script go in either case.
TScriptShell::~TScriptShell() {
  ScriptShellState& state = ShellState();
  if (state.editWindow != nullptr && IsWindow(state.editWindow)) {
    ScriptEditCommand(state.editWindow, kEditStop, 0, 0);
    if (ScriptEditCommand(state.editWindow, kEditRunState, 0, 0) == 2) {
      state.closeRequested = true;
    } else {
      bool agreed = true;
      try {
        agreed = ConfirmDiscardGuarded();
      } catch (...) {
        agreed = true;  // the program is ending: nothing may escape a destructor
      }
      (void)agreed;
    }
  }
  if (state.mainWindow != nullptr && IsWindow(state.mainWindow)) DestroyWindow(state.mainWindow);
  state.mainWindow = nullptr;
  state.editWindow = nullptr;
  delete current_;
  current_ = nullptr;
  // Another shell may have registered itself since; its place must not be cleared.
  if (g_shell == this) g_shell = nullptr;
}

TScriptShell* TScriptShell::Current() { return g_shell; }

// The return value is 0 even when a window class cannot be registered. That failure shows only in
// available_, which makes CreateWindow, Show and EditScript return at once.
int16_t TScriptShell::LoadScriptDialogLibrary(TScriptHost* host) {
  ShellState().mainWindow = nullptr;
  available_ = 1;
  current_ = nullptr;
  if (!ScriptRegisterEditWindowClass() || !RegisterScriptShellClasses()) available_ = 0;
  ScriptEditor::LocateHelpFiles();
  ScriptEditor::PrepareFindReplace();
  g_shell = this;
  host_ = host;
  return 0;
}

namespace {

// Where the owner's documents stand: its MDI client, below its menu bar and tool bars; the
// whole owner when it has none.
RECT DocumentArea(HWND top) {
  RECT area{};
  GetWindowRect(top, &area);
  for (HWND child = GetWindow(top, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    char name[32] = "";
    if (GetClassName(child, name, sizeof name) > 0 && std::strcmp(name, kMdiClientClass) == 0) {
      GetWindowRect(child, &area);
      break;
    }
  }
  return area;
}

// A window never placed before opens a little inside its owner's documents, keeping its size:
// the owner's tool bars (Run, Stop, Reset) stay in sight above it.
void PlaceOverOwner(HWND window, HWND owner) {
  constexpr int32_t kInset = 40;
  const HWND top = owner != nullptr ? GetAncestorTopLevel(owner) : nullptr;
  if (top == nullptr) return;
  const RECT over = DocumentArea(top);
  RECT own{};
  GetWindowRect(window, &own);
  // Only the corner moves: a document area starting at 200,150 puts the window at 240,190 with its
  // width and height unchanged.
  MoveWindow(window, over.left + kInset, over.top + kInset, own.right - own.left,
             own.bottom - own.top, TRUE);
}

}  // namespace

void TScriptShell::CreateWindow() {
  if (!available_) return;
  ScriptShellState& state = ShellState();
  // Read before the window is made, because the new window can become the active one and would
  // then be recorded as its own owner.
  state.owner = GetActiveWindow();
  const HWND window = CreateWindowEx(0, kScriptShellMainClass, "Yarrowby Script", WS_OVERLAPPEDWINDOW,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                     state.owner, nullptr, nullptr);
  if (window == nullptr) return;
  state.mainWindow = window;
  const int16_t* saved = state.savedRect;
  // Size and place are judged apart. A kept 0, 0, 600, 400 is sized to 600 by 400 here, and then,
  // as a corner of 0,0 counts as no place, moved over the owner with that size.
  if (saved[2] > 0 && saved[3] > 0) MoveWindow(window, saved[0], saved[1], saved[2], saved[3], TRUE);
  // No place saved (a size may be): the shell opens over the main window.
  if (saved[0] == 0 && saved[1] == 0) PlaceOverOwner(window, state.owner);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  // This method does not create the edit window itself; it can be given its notification procedure
  // only if the shared state holds it by now.
  if (state.editWindow != nullptr)
    ScriptEditCommand(state.editWindow, kEditSetNotify, 0, reinterpret_cast<LPARAM>(&ScriptEditorNotifyProc));
}

bool TScriptShell::IsOpen() const { return ShellState().editWindow != nullptr; }

void TScriptShell::Show() {
  if (!available_) return;
  ScriptShellState& state = ShellState();
  if (state.editWindow != nullptr) ShowWindow(state.editWindow, SW_SHOW);
  if (state.mainWindow != nullptr) ShowWindow(state.mainWindow, SW_SHOW);
  // Focus comes last, once both windows are shown, so that typing goes to the text and not to the
  // frame.
  if (state.editWindow != nullptr) SetFocus(state.editWindow);
}

// Takes over the script: the shell deletes it when another replaces it. If the user keeps unsaved
// text, the old script stays and the result is left empty.
void TScriptShell::EditScript(ScriptResult& result, TScriptText* script) {
  result = ScriptResult{};
  if (!available_ || engine_ == nullptr) return;
  ScriptShellState& state = ShellState();
  if (state.mainWindow == nullptr || state.editWindow == nullptr) CreateWindow();
  if (current_ != nullptr && !ConfirmDiscard()) return;
  // Editing the script already held must not delete it; it is kept and loaded again.
  if (current_ != script) delete current_;
  current_ = script;
  if (current_ != nullptr) current_->Load();
  ShowScript();
}

void TScriptShell::ShowScript() {
  if (current_ == nullptr) return;
  std::string text;
  current_->GetText(text);
  ScriptShellState& state = ShellState();
  const HWND edit = state.editWindow;
  if (edit == nullptr) return;
  // A compiled file is handed over as code instead of text, so the source steps below do not apply
  // to it.
  if (current_->FileType() == kScriptFileCompiled) {
    ScriptEditCommand(edit, kEditAttachCode, 0, reinterpret_cast<LPARAM>(current_->GetCode(kScriptCodeVersion)));
    return;
  }
  ScriptEditCommand(edit, kEditSetText, 0, reinterpret_cast<LPARAM>(text.c_str()));
  ScriptEditCommand(edit, kEditSetCaret, 0, 0x1FFFF);
  if (current_->EntryFound()) {
    current_->FindEntry("Main", 0, nullptr, false);
    ScriptEditCommand(edit, kEditEntry, 0, reinterpret_cast<LPARAM>(current_->Entry()));
    ScriptEditCommand(edit, kEditAttachCode, 0, 0);
  }
  // Cleared after the text is in place, so that a change flagged while the window was being filled
  // does not count as the user's.
  state.modified = 0;
  state.readOnly = current_->IsReadOnly() ? 1 : 0;
  ScriptEditCommand(edit, kEditSetReadOnly, state.readOnly, 0);
  ScriptEditor::SetTitle(state.mainWindow, current_->IsFileBacked() ? current_->Path().AsCString() : nullptr);
  Show();
}

void TScriptShell::StoreScript() {
  if (current_ == nullptr || ShellState().editWindow == nullptr) return;
  const std::string text = EditText(ShellState().editWindow);
  current_->SetText(text.c_str());
  if (!IsCompiledType(current_->FileType())) return;
  // A compiled file holds the code of the text it was saved from: the host compiles the text
  // just stored, and without code the save refuses and the old file stays.
  current_->SetCode(nullptr, kScriptCodeVersion, false);
  current_->SetLibraryCode(nullptr);
  // Without a host the code stays cleared, which leads to the same refusal by the save as a failed
  // compile.
  if (host_ == nullptr) return;
  try {
    host_->Compile(current_);
  } catch (const QVException&) {
    // No code: the save that follows refuses and says why.
  }
}

// Compares with the script's path, so a bare file name matches only when that is all the path
// holds.
TScriptText* TScriptShell::FindByName(const Str255& name) {
  return current_ != nullptr && current_->Path() == name ? current_ : nullptr;
}

TScriptText* TScriptShell::FindBySpec(const FSSpec& file) {
  if (current_ == nullptr) return nullptr;
  FSSpec mine;
  current_->GetFileSpec(mine);
  return mine == file ? current_ : nullptr;
}

void TScriptShell::NewScript() {
  if (!ConfirmDiscard()) return;
  delete current_;
  current_ = new TScriptText;
  current_->Reset();
  ShowScript();
  const HWND edit = ShellState().editWindow;
  if (edit == nullptr) return;
  char name[81] = {};
  // Empties the watch list by asking for its first name until none is left. The buffer holds 80
  // characters and a closing zero. A delete that returns 0 ends the loop, because the same name
  // would otherwise come back for ever.
  while (ScriptEditCommand(edit, kEditFirstWatch, sizeof name, reinterpret_cast<LPARAM>(name)) != 0) {
    if (ScriptEditCommand(edit, kEditDeleteWatch, 0, reinterpret_cast<LPARAM>(name)) == 0) break;
  }
  ScriptEditCommand(edit, kEditReset, 0, 0);
}

bool TScriptShell::OpenScript(const char*) {
  if (!ConfirmDiscard()) return false;
  OpenFileRequest request;
  request.owner = ShellState().mainWindow;
  request.title = EditorString(1);
  request.filter = "*.ybs|*.ybs||";
  const std::optional<std::string> chosen = RunOpenFileDialog(request);
  if (!chosen) return false;
  // Built and loaded apart from current_: if the load fails, the new script is dropped here and
  // the one being edited remains.
  auto script = std::make_unique<TScriptText>();
  script->Reset();
  script->SetFileSpec(SpecOfPath(*chosen), true);
  script->SetPath(Str255(chosen->c_str()));
  script->SetFileType(ScriptFileTypeOfName(chosen->c_str()));
  if (script->Load() == 0) return false;
  delete current_;
  current_ = script.release();
  ShowScript();
  return true;
}

// False means either that nothing was modified or that the save failed or was cancelled.
// ConfirmDiscard calls this only with the modified mark set, so there it means the text is not
// saved.
bool TScriptShell::SaveScript() {
  if (current_ == nullptr || ShellState().modified == 0) return false;
  StoreScript();
  if (!current_->IsFileBacked()) return SaveScriptFileAs(nullptr);
  if (current_->Save() == 0) return false;
  ShellState().modified = 0;
  return true;
}

// The new name and type are set before the save, because StoreScript decides by the type whether
// to compile. The old record, path and type are put back when the save fails or throws.
bool TScriptShell::SaveScriptFileAs(const char* path) {
  if (current_ == nullptr) return false;
  FSSpec oldSpec;
  current_->GetFileSpec(oldSpec);
  const Str255 oldPath = current_->Path();
  const uint32_t oldType = current_->FileType();
  std::string chosen;
  if (path == nullptr) {
    OpenFileRequest request;
    request.owner = ShellState().mainWindow;
    request.title = EditorString(2);
    request.filter = "*.ybs|*.ybs||";
    request.defaultExtension = "YBS";
    const std::optional<std::string> answer = RunSaveFileDialog(request);
    if (!answer) return false;
    chosen = *answer;
  } else {
    // The whole path: cut short, it would name another file.
    chosen = path;
  }
  current_->SetFileSpec(SpecOfPath(chosen), true);
  current_->SetPath(Str255(chosen.c_str()));
  current_->SetFileType(ScriptFileTypeOfName(chosen.c_str()));
  bool saved = false;
  try {
    StoreScript();
    saved = current_->Save() != 0;
  } catch (...) {
    current_->SetFileSpec(oldSpec, false);
    current_->SetPath(oldPath);
    current_->SetFileType(oldType);
    throw;
  }
  // A compiled copy that was saved also lands here: the result is true, but the title and the
  // modified mark stay as they were, since the source text was not written.
  if (!saved || current_->FileType() != kScriptFileText) {
    // The editor stays on its source under the old name.
    current_->SetFileSpec(oldSpec, false);
    current_->SetPath(oldPath);
    current_->SetFileType(oldType);
    return saved;
  }
  ScriptEditor::SetTitle(ShellState().mainWindow, chosen.c_str());
  ShellState().modified = 0;
  return true;
}

void TScriptShell::StoreAndCompile() {
  StoreScript();
  if (current_ != nullptr) current_->NoOperation();
}

int32_t TScriptShell::AskSaveChanges() {
  std::string text;
  if (current_ != nullptr && current_->IsFileBacked()) {
    FSSpec file;
    current_->GetFileSpec(file);
    const std::string name = ScriptFileNameOfPath(StringOf(file.name).substr(0, kShortName));
    text = EditorString(3);
    const size_t at = text.find("%s");
    // Only the first marker is replaced, and a text without one is shown as it is. Plain
    // replacement also keeps a percent sign in the file name from being read as a format.
    if (at != std::string::npos) text.replace(at, 2, name);
  } else {
    text = EditorString(4);
  }
  return MessageBox(ShellState().mainWindow, text.c_str(), kScriptEditorCaption, MB_YESNOCANCEL);
}

bool TScriptShell::ConfirmDiscard() {
  ScriptShellState& state = ShellState();
  if (state.modified == 0) return true;
  const int32_t answer = AskSaveChanges();
  if (answer == IDYES) {
    if (!SaveScript()) return false;
  } else if (answer != IDNO) {
    return false;  // Cancel, or the box could not ask
  }
  // Cleared after No as well as after a save, so that a later step of the same close does not ask
  // again.
  state.modified = 0;
  return true;
}

bool TScriptShell::ConfirmDiscardGuarded() {
  if (ShellState().modified == 0) return true;
  try {
    return ConfirmDiscard();
  } catch (const QVException& failure) {
    // The silent refusal counts as Cancel; other failures go on to the caller.
    if (failure.message() == kScriptShellSilentAbort) return false;
    throw;
  }
}

bool TScriptShell::Close() {
  const HWND edit = ShellState().editWindow;
  if (edit != nullptr && ScriptEditCommand(edit, kEditRunState, 0, 0) != 0) {
    // Set before the stop is sent, so that a run ending during that command already finds the
    // request.
    ShellState().quitRequested = true;
    ScriptEditCommand(edit, kEditStop, 0, 0);
    return false;
  }
  if (!ConfirmDiscard()) return false;
  Destroy();
  return true;
}

void TScriptShell::Destroy() {
  delete current_;
  current_ = nullptr;
  ScriptShellState& state = ShellState();
  const HWND window = state.mainWindow;
  // The handles leave the shared state before the window is destroyed. If OnWindowClosed is
  // reached from DestroyWindow, it then finds no edit window and does not delete the script a
  // second time.
  state.mainWindow = nullptr;
  state.editWindow = nullptr;
  // The window keeps its place for the next time however it closes.
  if (window != nullptr && IsWindow(window)) {
    KeepWindowRect(window);
    DestroyWindow(window);
  }
  InvalidateMenuSetup();
  // The shell stays the current one: the quit that closed it may yet be cancelled, and the
  // shell's next window needs its engine.
}

int16_t TScriptShell::OnWindowClosed(uint16_t flag) {
  ScriptShellState& state = ShellState();
  if (flag == 0 && state.editWindow != nullptr) {
    delete current_;
    // Must be null from here on, because Destroy and the destructor delete the pointer too, and
    // deleting null does nothing.
    current_ = nullptr;
  }
  KeepWindowRect(state.mainWindow);
  return 0;
}
