#include "model/command/CommandHandler.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

#include "core/ClipboardScrap.h"
#include "core/Failure.h"
#include "core/TickCount.h"
#include "model/command/DocumentInUse.h"
#include "model/world/WorldWrites.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/Timer.h"
#include "platform/win32/Window.h"

namespace {

TCommandHandler*& ApplicationSlot() {
  static TCommandHandler* application = nullptr;
  return application;
}

struct IdleWalk {
  int16_t phase;
  int32_t now;
  int32_t nextWait;
};

// One handler's share of an idle pass, and how long until it wants the next one.
void IdleOne(TTargetHandler* handler, void* argument) {
  auto& walk = *static_cast<IdleWalk*>(argument);
  const int32_t frequency = handler->GetIdleFrequency();
  if (frequency == TTargetHandler::kNeverIdle) return;
  const int32_t last = handler->GetLastIdleTime();
  const bool tooSoon = walk.phase == 1 && last != 0 && walk.now - last < frequency;
  if (!tooSoon) {
    if (handler->DoIdle(walk.phase) != 0) return;
    handler->SetLastIdleTime(walk.now);
  }
  const int32_t idled = handler->GetLastIdleTime();
  const int64_t wait =
      idled == 0 ? frequency : std::max<int64_t>(0, int64_t{frequency} + idled - walk.now);
  walk.nextWait = static_cast<int32_t>(std::min<int64_t>(walk.nextWait, wait));
}

// Raises a document's change count by one, to at least 1.
void CountChange(TCommandCore& command) {
  TCommandDocument* const document = command.GetDocument();
  if (command.CausesChange() == 0 || document == nullptr) return;
  const int32_t count = document->GetChangeCount();
  document->SetChangeCount(count < 1 ? 1 : (count == INT32_MAX ? count : count + 1));
}

}  // namespace

TCommandHandler::TCommandHandler(TCommandNesting& nesting)
    : nesting_(nesting), previous_(ApplicationSlot()) {
  InitTargetHandler(nullptr);
  ApplicationSlot() = this;
}

TCommandHandler::~TCommandHandler() {
  if (idleTimer_ != 0) KillTimer(nullptr, idleTimer_);
  DropAllCommands();
  if (ApplicationSlot() == this) ApplicationSlot() = previous_;
}

TCommandHandler* TCommandHandler::Application() {
  return ApplicationSlot();
}

void TCommandHandler::DropCommand(TCommandCore* command) {
  if (command != nullptr && command->IsFreeWhenDone() != 0) delete command;
}

bool TCommandHandler::ForgetLast(const TCommandCore* command) {
  const auto it = std::find(lasts_.begin(), lasts_.end(), command);
  if (command == nullptr || it == lasts_.end()) return false;
  lasts_.erase(it);
  // Nothing can bring back what the command took out any more.
  numbersAside_.erase(command->GetDocument());
  return true;
}

void TCommandHandler::CommitLast(TCommandCore* command) {
  if (!ForgetLast(command)) return;
  if (command->IsPerformed() != 0) command->Commit();
  DropCommand(command);
}

void TCommandHandler::KeepLast(TCommandCore* command) {
  // A command performed inside this one may have become the document's last: this one takes
  // its place (and, where it wants, the inner command with it).
  const auto same = [command](const TCommandCore* last) {
    return last->GetDocument() == command->GetDocument();
  };
  std::vector<TCommandCore*> displaced;
  for (TCommandCore* last : lasts_)
    if (last != command && same(last)) displaced.push_back(last);
  std::erase_if(lasts_, same);
  lasts_.push_back(command);
  ++keptCount_;
  // An inner command that this one does not hold can no longer be undone alone: its work is part
  // of this command's now, so it is committed and let go rather than lost.
  for (TCommandCore* inner : displaced) {
    if (command->HoldsCommand(inner)) continue;
    if (inner->IsPerformed() != 0) inner->Commit();
    DropCommand(inner);
  }
}

const TCommandDocument* TCommandHandler::FrontDocument() const {
  return lasts_.empty() ? nullptr : lasts_.back()->GetDocument();
}

TCommandCore* TCommandHandler::GetLastCommand() {
  const TCommandDocument* const front = FrontDocument();
  for (auto it = lasts_.rbegin(); it != lasts_.rend(); ++it) {
    const TCommandDocument* const document = (*it)->GetDocument();
    if (document == front || document == nullptr) return *it;
  }
  return nullptr;
}

TCommandCore* TCommandHandler::LastCommandOf(const TCommandDocument* document) const {
  for (TCommandCore* last : lasts_)
    if (last->GetDocument() == document) return last;
  return nullptr;
}

void TCommandHandler::CommitLastCommand() {
  CommitLast(GetLastCommand());
}

void TCommandHandler::CommitLastCommandOf(const TCommandDocument* document) {
  CommitLast(LastCommandOf(document));
}

bool TCommandHandler::CommitEveryLastCommand() {
  const bool any = !lasts_.empty();
  while (!lasts_.empty()) CommitLast(lasts_.front());
  return any;
}

void TCommandHandler::DocumentClosing(const TCommandDocument& document) {
  CommitLastCommandOf(&document);
  CommitLastCommandOf(nullptr);
  numbersAside_.erase(&document);
  DropQueuedCommandsOf(document);
}

void TCommandHandler::DropQueuedCommandsOf(const TCommandDocument& document) {
  // A click's tracker or a menu's command posted before the close works on the document's
  // windows, which go with it. A staying command (a run, a dialog's updater) is owned by what
  // made it and leaves the queue itself when that goes.
  std::vector<TCommandCore*> doomed;
  for (int32_t index = 1; index <= queue_.GetCount(); ++index) {
    TCommandCore* const command = queue_.CommandAt(index);
    if (command->GetDocument() == &document && command->StaysQueued() == 0)
      doomed.push_back(command);
  }
  for (TCommandCore* const command : doomed) {
    queue_.Delete(command);
    DropCommand(command);
  }
}

bool TCommandHandler::HoldsWaitingCommandOf(const TCommandDocument& document) const {
  for (int32_t index = 1; index <= queue_.GetCount(); ++index) {
    const TCommandCore* const command = queue_.CommandAt(index);
    if (command->GetDocument() == &document && command->StaysQueued() == 0) return true;
  }
  return false;
}

void TCommandHandler::NoteNumberAside(const TCommandDocument& document, int32_t number) {
  numbersAside_[&document].insert(number);
}

void TCommandHandler::NumbersBack(const TCommandDocument& document,
                                  const std::vector<int32_t>& numbers) {
  const auto it = numbersAside_.find(&document);
  if (it == numbersAside_.end()) return;
  for (const int32_t number : numbers) it->second.erase(number);
}

const std::set<int32_t>& TCommandHandler::NumbersAside(const TCommandDocument& document) const {
  static const std::set<int32_t> none;
  const auto it = numbersAside_.find(&document);
  return it != numbersAside_.end() ? it->second : none;
}

TCommandCore* TCommandHandler::GetNextCommand() {
  return queue_.TakeNext();
}

void TCommandHandler::HandleCommand(TCommandCore* command) {
  PerformQueuedCommand(command);
}

void TCommandHandler::PostCommand(TCommandCore* command) {
  if (command != nullptr) queue_.Add(command);
}

void TCommandHandler::PerformCommand(TCommandCore* command) {
  // The command's document stays whole while it is tracked and performed.
  const TDocumentInUse inUse(command != nullptr ? command->GetDocument() : nullptr);
  // Tracking shows the change as it goes, and the command then makes it.
  const TSanctionedWorldWrites sanctioned;
  if (command != nullptr && command->IsViewPresent() != 0) {
    command = TrackMouse(command->GetMousePoint(), hysteresisH_, hysteresisV_, command);
  }
  if (command == nullptr) return;
  bool kept = command->CanUndo() != 0 || command->CausesChange() != 0;
  const uint32_t keptBefore = keptCount_;
  claimed_ = false;
  try {
    if (kept) {
      command->CheckEditFirst();
      // Asked first, a command may find that it will neither change nor keep anything (a value
      // its targets hold already): it leaves the last command, its Undo and the document's mark
      // as they were.
      kept = command->CanUndo() != 0 || command->CausesChange() != 0;
      if (kept) CommitLastsBefore(*command);
    }
    command->Perform();
  } catch (...) {
    if (claimed_) {
      // The view the failed command claimed goes: nothing holds it once the one it replaced
      // is current again.
      TClipboardHolder* const claimed = clipboardView_;
      SetClipboardView(savedClipboardView_);
      savedClipboardView_ = nullptr;
      if (claimed != nullptr && claimed != clipboardView_ && claimed != ownClipboardView_ &&
          claimed != &systemClipboardView_)
        claimed->ReleaseClaim();
    }
    ForgetLast(command);
    // A freed command must not stay behind in the queue.
    if (command->IsFreeWhenDone() != 0) queue_.Delete(command);
    DropCommand(command);
    throw;
  }
  // A command that ended without undo after commands performed inside it became the last (the
  // edits of a modal dialog) leaves the last of those in place, so that undo takes it back.
  const bool nestedLast = kept && keptCount_ != keptBefore && command->CanUndo() == 0 &&
                          command->CausesChange() == 0;
  if (!kept || nestedLast) {
    // A staying command still queued has more to do on a later pass.
    if (!queue_.Holds(command)) DropCommand(command);
    return;
  }
  KeepLast(command);
  command->SetPerformed(1);
  CountChange(*command);
}

void TCommandHandler::CommitLastsBefore(const TCommandCore& command) {
  if (command.GetDocument() == nullptr) {
    CommitEveryLastCommand();
    return;
  }
  CommitLastCommandOf(command.GetDocument());
  CommitLastCommandOf(nullptr);
}

bool TCommandHandler::PerformQueuedCommand(TCommandCore* command) {
  return nesting_.Perform([this, command] { PerformCommand(command); });
}

void TCommandHandler::PerformForCaller(TCommandCore* command) {
  // One level deeper than the outermost, the command's failure passes on instead of being
  // shown; it is carried past the outer level by hand.
  std::exception_ptr failure;
  nesting_.Perform([&] {
    try {
      PerformQueuedCommand(command);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
}

bool TCommandHandler::PerformNextQueued() {
  if (nesting_.Depth() != 0) return false;
  TCommandCore* const command = GetNextCommand();
  if (command == nullptr) return false;
  PerformQueuedCommand(command);
  return true;
}

int32_t TCommandHandler::PerformQueuedPass() {
  // The staying commands performed in this pass. A freed one's address may come back for a
  // command queued meanwhile, which then waits for the next pass: no harm.
  std::vector<TCommandCore*> performedStaying;
  int32_t performed = 0;
  while (nesting_.Depth() == 0) {
    TCommandCore* const command = queue_.TakeNext(performedStaying);
    if (command == nullptr) break;
    if (command->StaysQueued() != 0) performedStaying.push_back(command);
    PerformQueuedCommand(command);
    ++performed;
  }
  return performed;
}

void TCommandHandler::DropAllCommands() {
  while (TObject* command = queue_.PopLast())
    DropCommand(static_cast<TCommandCore*>(command));
  // The documents may be gone already: nothing is committed and no document is told.
  const std::vector<TCommandCore*> lasts = std::exchange(lasts_, {});
  for (TCommandCore* const last : lasts) DropCommand(last);
}

void TCommandHandler::RemoveQueued(TCommandCore* command) {
  queue_.Delete(command);
}

void TCommandHandler::FreeQueuedCommands() {
  if (nesting_.Depth() != 0) return;
  while (TObject* command = queue_.PopLast())
    DropCommand(static_cast<TCommandCore*>(command));
}

void TCommandHandler::ClaimClipboard(TClipboardHolder* view) {
  if (savedClipboardView_ != nullptr) savedClipboardView_->ReleaseClaim();
  savedClipboardView_ = clipboardView_;
  if (view != nullptr) SetClipboardView(view);
  claimed_ = true;
}

void TCommandHandler::SetOwnClipboardView(TClipboardHolder* view) {
  TClipboardHolder* const replacement = view != nullptr ? view : &systemClipboardView_;
  if (clipboardView_ == ownClipboardView_) clipboardView_ = replacement;
  if (savedClipboardView_ == ownClipboardView_) savedClipboardView_ = replacement;
  ownClipboardView_ = replacement;
}

void TCommandHandler::SetClipboardView(TClipboardHolder* view) {
  clipboardView_ = view;
}

int32_t TCommandHandler::GetScrap(Handle destination, uint32_t* scrapType) {
  if (!HasPendingScrap() || clipboardView_ == nullptr) return kErrClipboard;
  const uint32_t type = PendingScrapType();
  if (scrapType != nullptr) *scrapType = type;
  const int32_t answer = clipboardView_->GetScrapData(destination, type);
  if (answer < 0) ThrowFailure(static_cast<int16_t>(answer), 0);
  return answer;
}

void TCommandHandler::UndoOrRedoLast() {
  nesting_.Perform([this] {
    TCommandCore* const last = GetLastCommand();
    if (last == nullptr) return;
    last->CheckUndoOfRun();
    const TSanctionedWorldWrites sanctioned;
    if (last->IsPerformed() != 0) {
      last->Undo();
      last->SetPerformed(0);
    } else {
      last->Redo();
      last->SetPerformed(1);
    }
    CountChange(*last);
  });
}

void TCommandHandler::SetTarget(TTargetHandler* handler) {
  if (handler == target_) return;
  TTargetHandler* const old = target_;
  if (old != nullptr) old->DoTargetChange(1, 0);
  if (handler != nullptr) handler->DoTargetChange(0, 1);
  target_ = handler;
  InvalidateMenuSetup();
  // The new target may want idle time at once.
  nextWait_ = 0;
  idleDueSet_ = false;
  ScheduleIdle();
  TargetChanged();
}

void TCommandHandler::InstallIdleHandler(TTargetHandler* handler, bool install) {
  if (handler == nullptr) return;
  if (install) {
    handler->SetNextHandler(idleHead_);
    idleHead_ = handler;
    // The new handler gets its idle time from the next pass of the event loop.
    nextWait_ = 0;
    idleDueSet_ = false;
    ScheduleIdle();
    return;
  }
  idleHead_ = handler->RemoveFromChain(idleHead_);
}

void TCommandHandler::IdleChains(int16_t phase) {
  const int32_t now = GetTickCount60();
  if (phase == 1 && idleDueSet_ && !TickDeadlineReached(now, nextIdleDue_)) return;
  IdleWalk walk{phase, now, kNeverIdle};
  if (idleHead_ != nullptr) idleHead_->ForEachInChain(IdleOne, &walk);
  TTargetHandler* const chain = target_ != nullptr ? target_ : this;
  chain->ForEachInChain(IdleOne, &walk);
  nextWait_ = walk.nextWait;
  idleDueSet_ = nextWait_ != kNeverIdle;
  nextIdleDue_ = idleDueSet_ ? now + nextWait_ : 0;
  ScheduleIdle();
}

void TCommandHandler::ScheduleIdle() {
  if (idleTimer_ != 0) KillTimer(nullptr, idleTimer_);
  idleTimer_ = 0;
  if (nextWait_ == kNeverIdle) return;
  const int64_t milliseconds = int64_t{nextWait_} * 1000 / 60;
  const auto interval =
      static_cast<UINT>(std::min<int64_t>(milliseconds, std::numeric_limits<UINT>::max()));
  idleTimer_ = SetTimer(nullptr, 0, interval, IdleTimerFired);
}

void TCommandHandler::IdleTimerFired(HWND, UINT, UINT_PTR, DWORD) {
  TCommandHandler* application = Application();
  if (application == nullptr) return;
  // A failure of an idle handler is shown once and the program goes on.
  application->nesting_.Perform([application] { application->IdleChains(1); });
}

bool TCommandHandler::TrackWithPeek(int16_t, QV_CPoint& point) {
  MSG message;
  const bool taken = PeekMessage(&message, nullptr, 0, 0, PM_REMOVE) != 0;
  if (taken) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int32_t>(message.wParam));
    } else {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }
  POINT cursor;
  GetCursorPos(&cursor);
  point = QV_CPoint(cursor);
  return taken;
}

void TCommandHandler::BeginModalState() {
  if (modalDepth_++ == 0 && mainFrame_ != nullptr) EnableWindow(mainFrame_, FALSE);
}

void TCommandHandler::EndModalState() {
  if (modalDepth_ == 0) return;
  if (--modalDepth_ == 0 && mainFrame_ != nullptr) EnableWindow(mainFrame_, TRUE);
}

void TCommandHandler::RunOneLoopPass() {
  MSG message;
  const BOOL result = GetMessage(&message, nullptr, 0, 0);
  if (result == 0) {
    PostQuitMessage(static_cast<int32_t>(message.wParam));
    return;
  }
  if (result < 0) return;
  TranslateMessage(&message);
  DispatchMessage(&message);
}
