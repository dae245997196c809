#include "app/shell/ApplicationHandler.h"

#include <string>

#include "app/shell/ApplicationCommands.h"
#include "app/shell/MenuBar.h"
#include "core/ClipboardScrap.h"
#include "core/Failure.h"
#include "core/MenuCommands.h"
#include "core/MenuSetup.h"
#include "core/NumberText.h"
#include "core/Resources.h"
#include "model/command/CommandStates.h"
#include "model/world/QVDoc.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/win32/Message.h"
#include "views/world/ObjectMenus.h"

namespace {

// Disabled before the chain enables what applies, in this order.
constexpr int16_t kFixedDisables[] = {10, 20, 31, 32, 178, 176, 36, 101, 103, 104, 105, 1035, 1032};

// The application's window commands and the MDI arrangement each stands for.
enum class Arrangement { kIcons, kTile, kCascade };

void Arrange(Arrangement how) {
  auto* frame = dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandlePermanent(GetMainFrameHwnd()));
  if (frame == nullptr) return;
  switch (how) {
    case Arrangement::kIcons:
      frame->MDIIconArrange();
      break;
    case Arrangement::kTile:
      frame->MDITile();
      break;
    case Arrangement::kCascade:
      frame->MDICascade();
      break;
  }
}

// Whether the frame holds a document window of any kind (a world's, the clipboard's).
bool AnyDocumentWindow() {
  auto* frame = dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandlePermanent(GetMainFrameHwnd()));
  return frame != nullptr && frame->MDIGetActive() != nullptr;
}

bool IsThisHandler(TTargetHandler* handler, void* self) {
  return handler == self;
}

// What the Undo item calls a command: its own name when it has one (commands that no menu item
// names, and dialogs, whose items end in dots), else its menu item's text.
std::string UndoName(int16_t command) {
  Str255 name;
  if (CommandResourceName(command, name)) return name.AsCString();
  return MenuCommandName(command);
}

// The world of the front document window, or null.
TWorldDoc* FrontWorld(const TApplicationHandler::Services& services) {
  TCommandDocument* const front = services.frontDocument ? services.frontDocument() : nullptr;
  auto* const document = dynamic_cast<TQVDoc*>(front);
  return document != nullptr ? &document->World() : nullptr;
}

// Whether the world in front plays. It takes no edits then, so Undo gives nothing back and takes
// nothing again; its history stays for when it is edited once more.
bool FrontWorldPlays(const TApplicationHandler::Services& services) {
  const TWorldDoc* const front = FrontWorld(services);
  return front != nullptr && front->GetPlayerMode() != 0;
}

// Whether the command goes on to be made, as the command table says for the state of the front
// world: a greyed command is dropped, a refused one says why, and one that stops the run first
// finds the world at rest. A handler that is told of no front document leaves the question to
// the world's own switch.
bool Admitted(int16_t command, const TApplicationHandler::Services& services) {
  if (!services.frontDocument) return true;
  return TCommandStateTable::Admits(command, FrontWorld(services));
}

}  // namespace

TApplicationHandler::TApplicationHandler(TCommandNesting& nesting) : TCommandHandler(nesting) {}

bool TApplicationHandler::OnTargetChain() {
  TTargetHandler* const target = GetTarget();
  return target != nullptr && target->FirstInChain(IsThisHandler, this) != nullptr;
}

TCommandCore* TApplicationHandler::MenuIdToCommand(int32_t packed) {
  const auto menu = static_cast<int16_t>(static_cast<uint32_t>(packed) >> 16);
  const auto item = static_cast<int16_t>(packed & 0xFFFF);
  const int16_t command = CommandFromMenuItem(menu, item);
  if (command < 0 && menu == 5) return nullptr;
  try {
    if (!Admitted(command, services_)) return nullptr;
    // A chain that does not end here still reaches the application's own commands.
    TTargetHandler* const target = GetTarget();
    if (target != nullptr && target != this) {
      TCommandCore* const answer = target->DoMenuCommand(command);
      if (answer != nullptr || OnTargetChain()) return answer;
    }
    return DoMenuCommand(command);
  } catch (const QVException& failure) {
    ThrowFailure(failure.error(), failure.message() != 0 ? failure.message() : command);
  }
}

bool TApplicationHandler::HandleFrameworkCommand(UINT id) {
  constexpr UINT kFirstRecentFile = 57616;
  constexpr UINT kLastRecentFile = 57631;
  constexpr UINT kAppExit = 57665;
  if (id >= kFirstRecentFile && id <= kLastRecentFile) {
    if (services_.openRecentFile) {
      const int index = static_cast<int>(id - kFirstRecentFile);
      // A recent file that the table greys stays in the list, unopened.
      const auto command = static_cast<int16_t>(id);
      Nesting().Perform([this, index, command] {
        if (Admitted(command, services_)) services_.openRecentFile(index);
      });
    }
    return true;
  }
  if (id == kAppExit) {
    Nesting().Perform([this] {
      if (Admitted(36, services_)) DoMenuCommand(36);
    });
    return true;
  }
  return false;
}

void TApplicationHandler::KeepChosenName(int32_t packed) {
  const auto menu = static_cast<int16_t>(static_cast<uint32_t>(packed) >> 16);
  const auto item = static_cast<int16_t>(packed & 0xFFFF);
  const int16_t command = CommandFromMenuItem(menu, item);
  if (command <= 0) return;
  chosenNames_[command] = UndoName(command);
}

std::string TApplicationHandler::NameOfCommand(int16_t command) const {
  const auto chosen = chosenNames_.find(command);
  if (chosen != chosenNames_.end() && !chosen->second.empty()) return chosen->second;
  return UndoName(command);
}

bool TApplicationHandler::ChooseMenuItem(int32_t packed) {
  // The item's name is read while the menus still hold it: the command may change them.
  KeepChosenName(packed);
  TCommandCore* command = nullptr;
  Nesting().Perform([&] { command = MenuIdToCommand(packed); });
  if (command == nullptr) return false;
  if (command->StaysQueued() != 0) {
    PostCommand(command);
  } else {
    HandleCommand(command);
  }
  InvalidateMenuSetup();
  return true;
}

TCommandCore* TApplicationHandler::DoMenuCommand(int16_t command) {
  TCommandCore* const own = OwnMenuCommand(command);
  if (own != nullptr) return own;
  // A command the application does not make goes to its window-less handlers (the Scripts
  // menu heads them).
  TTargetHandler* const coHandlers = IdleChainHead();
  return coHandlers != nullptr ? coHandlers->DoMenuCommand(command) : nullptr;
}

TCommandCore* TApplicationHandler::OwnMenuCommand(int16_t command) {
  if (command == 1) return new TFirstApplicationCommand(*this);
  if (command >= 10 && command <= 19) return new TNewDocumentCommand(*this, command);
  if (command >= 20 && command <= 29) return new TOpenFileCommand(*this, command);
  // The export items of one kind each.
  if (command >= 1710 && command <= 1750)
    return services_.exportFrontWorld ? services_.exportFrontWorld(command) : nullptr;
  if (command >= 1125 && command <= 1127)
    return services_.loadTableFrontWorld ? services_.loadTableFrontWorld(command) : nullptr;
  if (command >= 1130 && command <= 1135)
    return services_.linkExternalFrontWorld ? services_.linkExternalFrontWorld(command) : nullptr;
  switch (command) {
    case 31:
      if (services_.closeFrontWindow) services_.closeFrontWindow();
      return nullptr;
    case 30:
    case 32:
      if (services_.saveFrontDocument) services_.saveFrontDocument(command == 32);
      return nullptr;
    case 35:
      return nullptr;
    case 1700:
    case 1701:
      return services_.exportFrontWorld ? services_.exportFrontWorld(command) : nullptr;
    case kAboutCommand:
      if (services_.showAbout) services_.showAbout();
      return nullptr;
    case kShowClipboardCommand & ~kAlternateCommandBit:  // what the chosen item arrives as
    case kShowClipboardCommand:
      if (services_.showClipboard) services_.showClipboard();
      return nullptr;
    case 36:
      if (CommandBusyFlag() != 0) {
        if (services_.stopRunning) services_.stopRunning();
      } else if (services_.exitProgram) {
        services_.exitProgram();
      }
      return nullptr;
    case kUndoCommand:
      // Its key as much as its item: the item is grey, and the key must not go round it.
      if (FrontWorldPlays(services_)) return nullptr;
      return new TUndoRedoCommand(*this);
    case 3995:
      InvalidateMenuSetup();
      return nullptr;
    case 3996:
      toggle3996_ = toggle3996_ != 0 ? 0 : 1;
      InvalidateMenuSetup();
      return nullptr;
    case 7951:
    case 24335:
      Arrange(Arrangement::kIcons);
      return nullptr;
    case 7952:
    case 24336:
      Arrange(Arrangement::kTile);
      return nullptr;
    case 7953:
    case 24337:
      Arrange(Arrangement::kCascade);
      return nullptr;
    default:
      return TCommandHandler::DoMenuCommand(command);
  }
}

bool TApplicationHandler::AskBeforeQuitting() {
  // A script sent while the shell asks would otherwise change a world that the quit has yet to
  // ask about, and on a Cancel scripts work again.
  const TQuitInProgress quit;
  // As for a chosen item, a chain that does not end here still reaches the application and its
  // window-less handlers (the script shell, which asks about an unsaved script, closes first).
  TTargetHandler* const target = GetTarget();
  TCommandCore* last = nullptr;
  if (target != nullptr && target != this) last = target->DoMenuCommand(kQuitNoticeCommand);
  if (last == nullptr && (target == nullptr || target == this || !OnTargetChain()))
    last = DoMenuCommand(kQuitNoticeCommand);
  return last == nullptr || PerformQueuedCommand(last);
}

void TApplicationHandler::DoQuit() {
  if (!AskBeforeQuitting()) return;
  if (services_.closeAllDocuments) services_.closeAllDocuments();
  PostQuitMessage(0);
}

void TApplicationHandler::DoSetupMenus() {
  // The window-less handlers enable their items before the application's own enabling.
  if (TTargetHandler* const coHandlers = IdleChainHead()) coHandlers->DoSetupMenus();
  TCommandHandler::DoSetupMenus();
  EnableMenuCommand(1, true);
  EnableMenuCommand(36, true);
  EnableMenuCommand(35, true);
  // The About box is always there to read.
  EnableMenuCommand(kAboutCommand, true);
  const bool memoryLow = services_.memoryLow && services_.memoryLow();
  TWorldDoc* const front = FrontWorld(services_);
  // What the command table offers in the front world's state (a world in front can be saved and
  // exported; while it runs a file is not opened), while memory lasts.
  const auto offer = [front](int16_t command, bool applies) {
    EnableMenuCommand(command, applies && TCommandStateTable::Offered(command, front));
  };
  for (const int32_t command : {10, 20, 24335, 24336, 24337, int32_t{kShowClipboardCommand}})
    offer(static_cast<int16_t>(command), !memoryLow);
  offer(30, true);
  offer(32, true);
  // The drawing exports of the File menu go with Export.
  for (const int16_t command : {1700, 1701, 1711, 1712, 1125})
    offer(command, !memoryLow);
  offer(1130, !memoryLow);
  // Linking to a document of another kind links the selection: with nothing selected there is
  // nothing to link, so no file is asked for.
  const bool selected = front != nullptr && !front->Selection().empty();
  for (int16_t link = 1131; link <= 1135; ++link)
    offer(link, !memoryLow && selected);
  if (services_.setUpFrameworkItems) services_.setUpFrameworkItems();
  EnableCheckMenuCommand(3996, true, toggle3996_ != 0);
  EnableCheckMenuCommand(3995, false, flag3995_ != 0);
}

const TCommandDocument* TApplicationHandler::FrontDocument() const {
  if (!services_.frontDocument) return TCommandHandler::FrontDocument();
  return services_.frontDocument();
}

void TApplicationHandler::SetupTheMenus() {
  RunMenuSetup([this] { EnableStandardCommands(); });
}

void TApplicationHandler::EnableStandardCommands() {
  TCommandDocument* const front = services_.frontDocument ? services_.frontDocument() : nullptr;
  ClearPendingScrap();
  // Without a world in front nothing is selected: the Input and Meter menus of the last
  // selection (whose items the set-up leaves as they are) go, and their titles grey. A handler
  // that is told of no front document leaves them to the world's own set-up.
  if (services_.frontDocument && front == nullptr) SetUpObjectMenus({}, false);
  for (const int16_t command : kFixedDisables) EnableMenuCommand(command, false);

  TTargetHandler* const target = GetTarget();
  if (target != nullptr && target != this) target->DoSetupMenus();
  if (target == nullptr || target == this || !OnTargetChain()) DoSetupMenus();

  const bool busy = CommandBusyFlag() != 0;
  bool undo = true;
  int16_t command = 0;
  if (busy) {
    for (const int16_t editing : {101, 103, 104, 105, 106}) EnableMenuCommand(editing, true);
  } else if (TCommandCore* const last = GetLastCommand(); last != nullptr && last->CanUndo()) {
    undo = last->IsPerformed() != 0;
    command = last->GetCommandNumber();
    // A world that plays keeps the label, greyed, until it is edited again.
    const bool ours = last->GetDocument() == nullptr || last->GetDocument() == front;
    if (ours && !FrontWorldPlays(services_)) EnableMenuCommand(kUndoCommand, true);
  } else {
    command = -1;
  }
  SetUndoLabel(undo, command);
  if (!busy) EnableMenuCommand(105, HasPendingScrap());
  // Last, so that no handler's enabling offers what the command table drops now.
  if (services_.frontDocument) TCommandStateTable::GreyWhatIsNotOffered(FrontWorld(services_));
  // The windows are arranged whatever is in front: a window that is no world's (the clipboard's)
  // still has documents beside it to tile.
  const bool memoryLow = services_.memoryLow && services_.memoryLow();
  if (FrontWorld(services_) == nullptr && AnyDocumentWindow() && !memoryLow)
    for (const int16_t arrange : {24335, 24336, 24337}) EnableMenuCommand(arrange, true);
}

void TApplicationHandler::SetUndoLabel(bool undo, int16_t command) {
  const std::string name = command != 0 && command != -1 ? NameOfCommand(command) : std::string();
  if (undoLabelShown_ && undo == cachedUndo_ && command == cachedCommand_ && name == cachedName_)
    return;
  const int16_t entry = command == -1 ? kCannotUndoPrefix : (undo ? kUndoPrefix : kRedoPrefix);
  Str255 prefix;
  GetIndString(prefix, kUndoPrefixList, entry);
  std::string label = prefix.AsCString();
  label += name;
  label += "\bCtrl+Z";
  SetMenuCommandText(kUndoCommand, Str255(label.c_str()));
  cachedUndo_ = undo;
  cachedCommand_ = command;
  cachedName_ = name;
  undoLabelShown_ = true;
}

void TApplicationHandler::ResetUndoLabelCache() {
  cachedUndo_ = true;
  cachedCommand_ = 0;
  cachedName_.clear();
}
