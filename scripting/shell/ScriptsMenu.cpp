// The Scripts menu: its script entries, and runs and libraries of script files and text.

#include "scripting/shell/ScriptsMenu.h"

#include <algorithm>
#include <string>

#include "core/Failure.h"
#include "core/MenuCommands.h"
#include "core/MenuSetup.h"
#include "model/command/CommandStates.h"
#include "scripting/shell/ScriptCommands.h"
#include "scripting/shell/ScriptShell.h"

namespace {

// Turns menu entries, script files and plain text into script runs, editing and loaded libraries.
// A menu command becomes a command object tied to this menu and returned to the caller, while the
// calls that take a script, path or text go to the host or the shell and report in a ScriptResult.
// Host and shell are both owned here and the shell works on the host's engine, so Initialize comes
// before any use of scripts. Entries are addressed by a position counted from 1, but each also
// carries a command number that does not follow its position.
ScriptsMenu* g_menu = nullptr;

constexpr int kShortPathLimit = 63;

// The file name of a path: after its last '/' or '\'.
Str255 FileNameOfPath(const Str255& path) {
  // Characters count from 1. In "a\b.ybs", 7 long, the separator is found at 2, and 5 characters
  // from 3 on give "b.ybs".
  for (int i = path.Length(); i >= 1; --i) {
    const char c = static_cast<char>(*path.CharAt(i));
    if (c == '/' || c == '\\') {
      Str255 name;
      path.Substring(name, i + 1, path.Length() - i);
      return name;
    }
  }
  return path;
}

}  // namespace

FSSpec ScriptFileSpecOfPath(const Str255& path) {
  FSSpec spec;
  // A path of 62 characters is kept whole; from 63 on only its file name is. The shell builds its
  // records through this function too, so both get the same record for the same path.
  spec.name = path.Length() < kShortPathLimit ? path : FileNameOfPath(path);
  return spec;
}

ScriptsMenu::ScriptsMenu() { g_menu = this; }

ScriptsMenu::~ScriptsMenu() {
  // The shell goes before the host: its destructor may still save a compiled script, which calls
  // the host to compile, and it holds a plain pointer to the host's engine.
  shell_.reset();
  host_.reset();
  entries_.clear();
  if (g_menu == this) g_menu = nullptr;
}

ScriptsMenu* ScriptsMenu::Current() { return g_menu; }

void ScriptsMenu::Initialize(int16_t, TAPIDispatcher* application) {
  InitTargetHandler(nullptr);
  SetIdleFrequency(kNeverIdle);
  host_ = std::make_unique<TScriptHost>();
  // The engine is started first because the shell takes the engine's pointer in its constructor.
  host_->StartEngine(application);
  shell_ = std::make_unique<TScriptShell>(host_->GetEngine());
  shell_->LoadScriptDialogLibrary(host_.get());
  entries_.clear();
}

TCommandCore* ScriptsMenu::DoMenuCommand(int16_t commandNumber) {
  constexpr int16_t kRunChosen = 5515;
  constexpr int16_t kNewScript = 5503;
  constexpr int16_t kOpenScript = 5504;
  constexpr int16_t kQuit = 1191;
  // An action button names a script by its place in the menu (8241 the first); it runs as the
  // entry's own command does.
  if (commandNumber >= kFirstButtonScriptCommand &&
      commandNumber < kFirstButtonScriptCommand + kMaxEntries) {
    // Command 8243 asks for position 3 (8243 - 8241 + 1). The entry's own number then replaces the
    // button's, so the tests below treat both alike; an entry with command 0 has nothing to run.
    const ScriptsMenuEntry* entry = Entry(commandNumber - kFirstButtonScriptCommand + 1);
    if (entry == nullptr || entry->command == 0) return nullptr;
    commandNumber = entry->command;
  }
  const bool shellOpen = shell_ != nullptr && shell_->IsOpen();
  TScriptCommand* command = nullptr;
  // The menu's commands are the program's: the table answers for them without a world (the
  // application greys what a world in front takes away).
  if (commandNumber == kRunChosen || commandNumber <= 0 ||
      (commandNumber >= kFirstEntryCommand && commandNumber < kFirstEntryCommand + kMaxEntries)) {
    if (!TCommandStateTable::Admits(commandNumber, nullptr)) return nullptr;
    command = new TRunScriptCommand;
  } else if (commandNumber == kNewScript || commandNumber == kOpenScript) {
    if (!TCommandStateTable::Admits(commandNumber, nullptr)) return nullptr;
    // There is one script window: when it is open, both commands only bring it forward, and no
    // command object is made.
    if (shellOpen) {
      shell_->Show();
      return nullptr;
    }
    command = new TEditScriptCommand;
  } else if (commandNumber == kQuit) {
    // With no script window open there is nothing to close, so no command is returned.
    if (!shellOpen) return nullptr;
    command = new TCloseScriptShellCommand;
  } else {
    return TTargetHandler::DoMenuCommand(commandNumber);
  }
  command->InitScriptCommand(commandNumber, this);
  return command;
}

void ScriptsMenu::DoSetupMenus() {
  if (host_ && host_->GetEngine() != nullptr) {
    const bool low = IsMemoryLow();
    const auto offered = [](int16_t command) {
      return TCommandStateTable::Offered(command, nullptr);
    };
    EnableMenuCommand(5515, !low && offered(5515));
    // Opening a script needs the shell just as a new one does; nothing else enables it.
    const bool shellReady = shell_ != nullptr && shell_->Available() && !low;
    EnableMenuCommand(5503, shellReady && offered(5503));
    EnableMenuCommand(5504, shellReady && offered(5504));
  }
  TTargetHandler::DoSetupMenus();
}

void ScriptsMenu::EditScriptObject(ScriptResult& result, TScriptText* script) {
  if (script == nullptr) {
    result = {4, 5};
    return;
  }
  if (!shell_) {
    result = {4, 6};
    return;
  }
  shell_->EditScript(result, script);
}

// Searches by command number, not by position, since the two can differ. Each call makes a new
// script that the caller must delete; an unknown command gives null.
TScriptText* ScriptsMenu::ScriptFromMenuEntry(int16_t command) const {
  if (command < kFirstEntryCommand || command >= kFirstEntryCommand + kMaxEntries) return nullptr;
  for (const auto& entry : entries_) {
    if (entry->command != command) continue;
    auto script = std::make_unique<TScriptText>();
    script->Reset();
    script->SetPath(entry->path);
    script->SetFileSpec(ScriptFileSpecOfPath(entry->path), true);
    return script.release();
  }
  return nullptr;
}

void ScriptsMenu::SetItemCommand(int32_t index, int16_t command) {
  if (index >= 1 && index <= CountItems()) entries_[static_cast<size_t>(index - 1)]->command = command;
}

// Position count + 1 appends; a smaller one moves the later entries down, and they keep their
// command numbers.
bool ScriptsMenu::InsertItem(int16_t position, const Str255& itemText, const Str255& path) {
  const int32_t count = CountItems();
  // A 26th entry would carry no command the menu answers: it could never run.
  if (position < 1 || position > kMaxEntries || position > count + 1 || count >= kMaxEntries)
    return false;
  auto entry = std::make_unique<ScriptsMenuEntry>();
  entry->itemText = itemText;
  entry->path = path;
  int32_t place = count + 1;
  // The first entry with command 0 gives the place, otherwise the one after the last. With three
  // entries that all have commands, the place is 4 and the new command is kFirstEntryCommand + 3,
  // wherever the entry is inserted.
  for (int32_t p = 1; p <= count; ++p) {
    if (entries_[static_cast<size_t>(p - 1)]->command == 0) {
      place = p;
      break;
    }
  }
  entry->command = static_cast<int16_t>(kFirstEntryCommand + place - 1);
  entries_.insert(entries_.begin() + (position - 1), std::move(entry));
  RedrawMenuBar();
  InvalidateMenuSetup();
  return true;
}

bool ScriptsMenu::DeleteItem(int16_t position) {
  if (position < 1 || position > CountItems()) return false;
  // The entries behind it move up one position and keep their command numbers.
  entries_.erase(entries_.begin() + (position - 1));
  InvalidateMenuSetup();
  return true;
}

void ScriptsMenu::EnableItem(int16_t position, uint16_t enable) {
  if (position < 1 || position > CountItems()) return;
  ScriptsMenuEntry& entry = *entries_[static_cast<size_t>(position - 1)];
  // An unchanged value returns before the menu is touched, which spares a new menu setup.
  if (entry.enabled == enable) return;
  entry.enabled = enable;
  // The script entries follow kFixedItems other rows, so the menu row is the position plus that
  // number.
  const auto item = static_cast<int16_t>(position + kFixedItems);
  if (enable != 0) {
    EnableMenuItemByPosition(kMenuNumber, item);
  } else {
    DisableMenuItemByPosition(kMenuNumber, item);
  }
  InvalidateMenuSetup();
}

void ScriptsMenu::GetItem(int16_t position, Str255& itemText, Str255& path,
                          int16_t* command) const {
  // Emptied first, so a position out of range gives empty strings; the command is then left as the
  // caller had it.
  itemText = Str255();
  path = Str255();
  const ScriptsMenuEntry* entry = Entry(position);
  if (entry == nullptr) return;
  itemText = entry->itemText;
  path = entry->path;
  if (command != nullptr) *command = entry->command;
}

const ScriptsMenuEntry* ScriptsMenu::Entry(int32_t position) const {
  if (position < 1 || position > CountItems()) return nullptr;
  return entries_[static_cast<size_t>(position - 1)].get();
}

void ScriptsMenu::RunScriptObject(ScriptResult& result, TScriptText* script) {
  if (script == nullptr) {
    result = {2, 5};
    return;
  }
  if (!host_) {
    result = {2, 7};
    return;
  }
  // The first number is 1 whenever the host was called, even if the script failed; the outcome is
  // in the second, cut to 16 bits.
  result = {1, static_cast<uint16_t>(host_->CompileAndRun(script))};
}

void ScriptsMenu::LoadLibraryScript(ScriptResult& result, const Str255& path) {
  bool found = false;
  TScriptText* script = ScriptFromPath(path, false, &found);
  if (script == nullptr) {
    result = {6, 5};
    return;
  }
  // A script made here belongs to the host once loaded, and is deleted otherwise.
  auto keptByHost = [&] {
    // The host's list is searched when this is called, so after AddScript it gives the right
    // answer whether the script was taken, refused or the call threw. A script that was found is
    // never deleted here.
    return found || (host_ && std::find(host_->Scripts().begin(), host_->Scripts().end(),
                                        script) != host_->Scripts().end());
  };
  if (!host_) {
    if (!found) delete script;
    result = {6, 7};
    return;
  }
  try {
    result = host_->AddScript(script);
  } catch (...) {
    if (!keptByHost()) delete script;
    throw;
  }
  if (!keptByHost()) delete script;
}

void ScriptsMenu::UnloadLibraryScript(ScriptResult& result, const Str255& path) {
  bool found = false;
  TScriptText* script = ScriptFromPath(path, false, &found);
  if (script == nullptr) {
    result = {8, 5};
    return;
  }
  if (!found) {
    // Not a loaded library: nothing to unload, and the new script goes at once.
    delete script;
    result = host_ ? ScriptResult{8, 5} : ScriptResult{8, 7};
    return;
  }
  result = host_ ? host_->RemoveScript(script) : ScriptResult{8, 7};
}

void ScriptsMenu::RunScriptText(ScriptResult& result, const char* text, int32_t length) {
  auto script = std::make_unique<TScriptText>();
  script->Reset();
  // The length bounds the copy, so the text needs no closing zero; a null text or a length of 0 or
  // less gives an empty script. A zero byte inside the text ends it early, as it is passed on as a
  // C string.
  script->SetText(std::string(text != nullptr ? text : "", text != nullptr && length > 0
                                                              ? static_cast<size_t>(length)
                                                              : 0).c_str());
  // The host only borrows the script, which is deleted on return. Without a host the result stays
  // as the caller passed it.
  if (host_) result.code = static_cast<uint16_t>(host_->CompileAndRun(script.get()));
}

// The found flag tells that a script of this name exists, not which one is returned: with
// alwaysNew it can be true for a new script. A new script belongs to the caller; an existing one
// stays with the host or the shell.
TScriptText* ScriptsMenu::ScriptFromFile(const FSSpec& file, bool alwaysNew, bool* found) {
  *found = false;
  TScriptText* script = nullptr;
  if (!file.name.IsEmpty() && host_) script = host_->FindScriptByName(file.name);
  if (!file.name.IsEmpty() && script == nullptr && shell_) script = shell_->FindByName(file.name);
  if (script != nullptr) *found = true;
  if (script != nullptr && !alwaysNew) return script;
  auto fresh = std::make_unique<TScriptText>();
  fresh->Reset();
  fresh->SetFileSpec(file, true);
  return fresh.release();
}

TScriptText* ScriptsMenu::ScriptFromPath(const Str255& path, bool alwaysNew, bool* found) {
  *found = false;
  TScriptText* script = nullptr;
  // The shell's script is not offered here: a library loaded from it would have two owners.
  if (!path.IsEmpty() && host_) script = host_->FindScriptByName(path);
  // Set even when alwaysNew leads to a new script below, so a caller that deletes by this flag
  // must pass false for alwaysNew, as both library methods do.
  if (script != nullptr) *found = true;
  if (script != nullptr && !alwaysNew) return script;
  auto fresh = std::make_unique<TScriptText>();
  fresh->Reset();
  fresh->SetFileSpec(ScriptFileSpecOfPath(path), true);
  // A long path's file record holds only the file name: the script still reads the whole path.
  fresh->SetPath(path);
  return fresh.release();
}
