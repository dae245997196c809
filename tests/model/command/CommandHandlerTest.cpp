#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/CommandNesting.h"
#include "core/Failure.h"
#include "model/command/CommandHandler.h"
#include "model/command/DocumentInUse.h"
#include "platform/win32/Clock.h"
#include "tests/model/command/TestWorld.h"

namespace command_test {
namespace {

class TRecordingReporter : public TFailureReporter {
 public:
  void ShowError(int16_t error, int32_t message) override { shown.push_back({error, message}); }
  std::vector<std::pair<int16_t, int32_t>> shown;
};

// A command that logs what happens to it.
class TLoggedCommand : public TCommandCore {
 public:
  TLoggedCommand(std::vector<std::string>& log, std::string name, uint16_t undoable,
                 TCommandDocument* document = nullptr)
      : log_(log), name_(std::move(name)) {
    InitCommand(20, document, nullptr, nullptr);
    SetCanUndo(undoable);
    SetCausesChange(undoable);
  }
  ~TLoggedCommand() override { log_.push_back(name_ + " deleted"); }
  void Perform() override {
    log_.push_back(name_ + " performed");
    if (during) during();
    if (failWith != kErrNone + 1) ThrowFailure(failWith, 3);
  }
  void Undo() override { log_.push_back(name_ + " undone"); }
  void Redo() override { log_.push_back(name_ + " redone"); }
  void Commit() override { log_.push_back(name_ + " committed"); }
  // Asked first: a command that finds it will keep and change nothing, or one refused at once.
  void CheckEditFirst() override {
    if (keepsNothing) {
      SetCanUndo(0);
      SetCausesChange(0);
    }
    if (refusedFirst) ThrowFailure(kErrNone, 0);
  }
  bool keepsNothing = false;
  bool refusedFirst = false;
  std::function<void()> during;
  int16_t failWith = kErrNone + 1;  // no failure

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

class CommandHandlerTest : public ::testing::Test {
 protected:
  TRecordingReporter reporter;
  TCommandNesting nesting{reporter};
  TCommandHandler handler{nesting};
  std::vector<std::string> log;
  TTestDocument document;
};

// A handler told which document is in front, as the application is.
class TFrontHandler : public TCommandHandler {
 public:
  using TCommandHandler::TCommandHandler;
  const TCommandDocument* front = nullptr;

 protected:
  const TCommandDocument* FrontDocument() const override { return front; }
};

// Undo belongs to the document a command changed: another document's commands, opening and
// closing it leave it alone, and the document's own Undo goes with the document.
TEST_F(CommandHandlerTest, EachDocumentKeepsItsOwnLastCommand) {
  TFrontHandler application{nesting};
  TTestDocument other;
  auto* mine = new TLoggedCommand(log, "mine", 1, &document);
  application.front = &document;
  application.PerformCommand(mine);
  auto* theirs = new TLoggedCommand(log, "theirs", 1, &other);
  application.front = &other;
  application.PerformCommand(theirs);
  EXPECT_EQ(application.GetLastCommand(), theirs);
  // Back in front of the first document its own command is the one Undo takes back.
  application.front = &document;
  EXPECT_EQ(application.GetLastCommand(), mine);
  application.UndoOrRedoLast();
  EXPECT_EQ(mine->IsPerformed(), 0);
  EXPECT_EQ(theirs->IsPerformed(), 1);
  // A document with no command of its own offers none.
  TTestDocument empty;
  application.front = &empty;
  EXPECT_EQ(application.GetLastCommand(), nullptr);

  // A closing document's last command is committed while its world is there; the other stays.
  application.DocumentClosing(other);
  EXPECT_EQ(application.LastCommandOf(&other), nullptr);
  EXPECT_EQ(application.LastCommandOf(&document), mine);
  // The next command of the document replaces its own last command only.
  application.PerformCommand(new TLoggedCommand(log, "next", 1, &document));
  EXPECT_EQ(log, (std::vector<std::string>{"mine performed", "theirs performed", "mine undone",
                                           "theirs committed", "theirs deleted", "mine deleted",
                                           "next performed"}));
}

// What a document's last command took out of its world holds its number until the command goes.
TEST_F(CommandHandlerTest, NumbersSetAsideLastAsLongAsTheDocumentsLastCommand) {
  TTestDocument other;
  handler.PerformCommand(new TLoggedCommand(log, "mine", 1, &document));
  handler.NoteNumberAside(document, 7);
  handler.NoteNumberAside(document, 9);
  handler.NoteNumberAside(other, 8);
  handler.NumbersBack(document, {9});
  EXPECT_EQ(handler.NumbersAside(document), (std::set<int32_t>{7}));
  // Another document's command leaves them.
  handler.PerformCommand(new TLoggedCommand(log, "theirs", 1, &other));
  EXPECT_EQ(handler.NumbersAside(document), (std::set<int32_t>{7}));
  handler.PerformCommand(new TLoggedCommand(log, "next", 1, &document));
  EXPECT_TRUE(handler.NumbersAside(document).empty());
  handler.NoteNumberAside(other, 8);
  handler.DocumentClosing(other);
  EXPECT_TRUE(handler.NumbersAside(other).empty());
  handler.CommitEveryLastCommand();
}

// A command of no document may reach into any: it ends every document's Undo, and goes when
// any document closes.
TEST_F(CommandHandlerTest, ACommandOfNoDocumentStandsForAll) {
  TTestDocument other;
  handler.PerformCommand(new TLoggedCommand(log, "first", 1, &document));
  handler.PerformCommand(new TLoggedCommand(log, "second", 1, &other));
  auto* global = new TLoggedCommand(log, "global", 1);
  handler.PerformCommand(global);
  EXPECT_EQ(handler.LastCommandOf(&document), nullptr);
  EXPECT_EQ(handler.LastCommandOf(&other), nullptr);
  EXPECT_EQ(handler.GetLastCommand(), global);
  auto* third = new TLoggedCommand(log, "third", 1, &document);
  handler.PerformCommand(third);
  EXPECT_EQ(handler.LastCommandOf(nullptr), nullptr);
  handler.PerformCommand(new TLoggedCommand(log, "global again", 1));
  handler.DocumentClosing(other);
  EXPECT_EQ(handler.GetLastCommand(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "first performed", "second performed", "first committed", "first deleted",
                     "second committed", "second deleted", "global performed", "global committed",
                     "global deleted", "third performed", "third committed", "third deleted",
                     "global again performed", "global again committed",
                     "global again deleted"}));
}

TEST_F(CommandHandlerTest, TheLastUndoableCommandIsKeptUntilTheNextOneCommitsIt) {
  EXPECT_EQ(TCommandHandler::Application(), &handler);
  auto* first = new TLoggedCommand(log, "first", 1, &document);
  handler.PerformCommand(first);
  EXPECT_EQ(handler.GetLastCommand(), first);
  EXPECT_EQ(first->IsPerformed(), 1);
  EXPECT_EQ(document.changes, 1);
  // A command that neither undoes nor changes anything is dropped and leaves the last alone.
  handler.PerformCommand(new TLoggedCommand(log, "plain", 0, &document));
  EXPECT_EQ(handler.GetLastCommand(), first);
  handler.UndoOrRedoLast();
  handler.UndoOrRedoLast();
  handler.PerformCommand(new TLoggedCommand(log, "second", 1, &document));
  EXPECT_EQ(log, (std::vector<std::string>{"first performed", "plain performed", "plain deleted",
                                           "first undone", "first redone", "first committed",
                                           "first deleted", "second performed"}));
  EXPECT_EQ(document.changes, 4);
  // An undone last command is deleted without being committed.
  handler.UndoOrRedoLast();
  handler.CommitLastCommand();
  EXPECT_EQ(log.back(), "second deleted");
  EXPECT_EQ(handler.GetLastCommand(), nullptr);
}

// A command that finds, when asked first, that it keeps and changes nothing (a value already
// held), or that is refused there, leaves the last command, its Undo and the document's mark
// as they were.
TEST_F(CommandHandlerTest, ACommandThatKeepsNothingOrIsRefusedFirstLeavesTheLastCommand) {
  auto* first = new TLoggedCommand(log, "first", 1, &document);
  handler.PerformCommand(first);
  auto* held = new TLoggedCommand(log, "held", 1, &document);
  held->keepsNothing = true;
  handler.PerformCommand(held);
  EXPECT_EQ(handler.GetLastCommand(), first);
  auto* refused = new TLoggedCommand(log, "refused", 1, &document);
  refused->refusedFirst = true;
  EXPECT_THROW(handler.PerformCommand(refused), QVException);
  EXPECT_EQ(handler.GetLastCommand(), first);
  EXPECT_EQ(first->IsPerformed(), 1);
  EXPECT_EQ(document.changes, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"first performed", "held performed", "held deleted",
                                           "refused deleted"}));
  handler.UndoOrRedoLast();
  EXPECT_EQ(log.back(), "first undone");
  handler.CommitEveryLastCommand();
}

// A script run from a message loop inside a command (its dialog, its tracking) finds the
// command's document in use, and a failed command leaves it free again.
TEST_F(CommandHandlerTest, ACommandsDocumentIsInUseWhileItIsPerformedAndFreeAfter) {
  TTestDocument other;
  std::vector<bool> seen;
  auto* command = new TLoggedCommand(log, "dialog", 0, &document);
  command->during = [&] {
    seen = {DocumentInUse(document), DocumentInUse(other)};
    // A command performed inside it, on the same document, does not free it when it ends.
    auto* nested = new TLoggedCommand(log, "nested", 0, &document);
    handler.PerformCommand(nested);
    seen.push_back(DocumentInUse(document));
  };
  handler.PerformCommand(command);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(DocumentInUse(document));

  auto* failing = new TLoggedCommand(log, "failing", 0, &document);
  failing->failWith = kErrNone;
  EXPECT_ANY_THROW(handler.PerformCommand(failing));
  EXPECT_FALSE(DocumentInUse(document));
}

// A script sent while a dialog works on the document finds it in use; what the script's own
// call performs does not count against it, and a refusal inside that is told to the call.
TEST_F(CommandHandlerTest, AScriptCallSeesOnlyWhatWasOpenBeforeItBegan) {
  std::vector<bool> seen;
  auto* dialog = new TLoggedCommand(log, "dialog", 0, &document);
  dialog->during = [&] {
    const TScriptCall sent;
    seen.push_back(DocumentInUseOutsideTheScript(document));
    NoteScriptRefused();
    seen.push_back(sent.Refused());
  };
  handler.PerformCommand(dialog);

  const TScriptCall call;
  auto* own = new TLoggedCommand(log, "own", 0, &document);
  own->during = [&] {
    seen.push_back(DocumentInUse(document));
    seen.push_back(DocumentInUseOutsideTheScript(document));
  };
  handler.PerformCommand(own);
  seen.push_back(call.Refused());
  EXPECT_EQ(seen, (std::vector<bool>{true, true, true, false, false}));
}

TEST_F(CommandHandlerTest, FailuresAreShownOnceAtTheOutermostLevel) {
  auto* failing = new TLoggedCommand(log, "failing", 1);
  failing->failWith = -25001;
  auto* outer = new TLoggedCommand(log, "outer", 0);
  outer->during = [&] { handler.HandleCommand(failing); };
  handler.HandleCommand(outer);
  EXPECT_EQ(reporter.shown, (std::vector<std::pair<int16_t, int32_t>>{{-25001, 3}}));
  EXPECT_EQ(handler.GetLastCommand(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"outer performed", "failing performed",
                                           "failing deleted", "outer deleted"}));
  auto* silent = new TLoggedCommand(log, "silent", 1);
  silent->failWith = kErrNone;
  handler.HandleCommand(silent);
  EXPECT_EQ(reporter.shown.size(), 1u);
  EXPECT_EQ(nesting.Depth(), 0);
}

TEST_F(CommandHandlerTest, QueuedCommandsArePerformedAtTheOutermostLevelOnly) {
  auto* outer = new TLoggedCommand(log, "outer", 0);
  outer->during = [&] {
    handler.PostCommand(new TLoggedCommand(log, "posted", 0));
    EXPECT_FALSE(handler.PerformNextQueued());
  };
  handler.PostCommand(outer);
  ASSERT_NE(handler.PeekNextCommand(), nullptr);
  EXPECT_TRUE(handler.PerformNextQueued());
  EXPECT_TRUE(handler.PerformNextQueued());
  EXPECT_FALSE(handler.PerformNextQueued());
  EXPECT_EQ(log, (std::vector<std::string>{"outer performed", "outer deleted", "posted performed",
                                           "posted deleted"}));
}

TEST_F(CommandHandlerTest, CommandsLeftInTheQueueAreDeletedWithTheHandler) {
  {
    TCommandNesting inner(reporter);
    TCommandHandler application(inner);
    application.PostCommand(new TLoggedCommand(log, "queued", 0));
  }
  EXPECT_EQ(log, std::vector<std::string>{"queued deleted"});
  EXPECT_EQ(TCommandHandler::Application(), &handler);
}

TEST_F(CommandHandlerTest, TheQueueRunsBySmallerPriorityThenPostingOrder) {
  auto* first64 = new TLoggedCommand(log, "64a", 0);
  auto* urgent = new TLoggedCommand(log, "10", 0);
  urgent->SetPriority(10);
  auto* second64 = new TLoggedCommand(log, "64b", 0);
  handler.PostCommand(first64);
  handler.PostCommand(urgent);
  handler.PostCommand(second64);
  while (handler.PerformNextQueued()) {
  }
  EXPECT_EQ(log, (std::vector<std::string>{"10 performed", "10 deleted", "64a performed",
                                           "64a deleted", "64b performed", "64b deleted"}));
}

TEST_F(CommandHandlerTest, CommandsThatCannotPerformWaitAndStayingCommandsRunEveryPass) {
  auto* waiting = new TLoggedCommand(log, "waiting", 0);
  waiting->SetEnabled(0);
  handler.PostCommand(waiting);
  EXPECT_FALSE(handler.PerformNextQueued());
  EXPECT_EQ(handler.QueuedCount(), 1);

  TLoggedCommand staying(log, "staying", 0);
  staying.SetFreeWhenDone(0);
  staying.SetStaysQueued(1);
  handler.PostCommand(&staying);
  EXPECT_TRUE(handler.PerformNextQueued());
  EXPECT_TRUE(handler.PerformNextQueued());
  EXPECT_EQ(handler.QueuedCount(), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "staying performed"), 2);
  // A change count of 0 or below becomes 1.
  document.changes = -4;
  handler.PerformCommand(new TLoggedCommand(log, "changing", 1, &document));
  EXPECT_EQ(document.changes, 1);
  handler.CommitLastCommand();
  handler.FreeQueuedCommands();
  EXPECT_EQ(handler.QueuedCount(), 0);
  EXPECT_EQ(log.back(), "waiting deleted");
}

TEST_F(CommandHandlerTest, APassPerformsAStayingCommandOnceAndKeepsItUntilItLeavesTheQueue) {
  // Freed when done, it takes itself out of the queue on its third turn.
  auto* staying = new TLoggedCommand(log, "staying", 0);
  staying->SetStaysQueued(1);
  int turns = 0;
  staying->during = [&] {
    if (++turns == 3) handler.RemoveQueued(staying);
  };
  handler.PostCommand(staying);
  handler.PostCommand(new TLoggedCommand(log, "behind", 0));
  EXPECT_TRUE(handler.HasReadyCommand());
  // The command queued behind the staying one is not held up by it.
  EXPECT_EQ(handler.PerformQueuedPass(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"staying performed", "behind performed",
                                           "behind deleted"}));
  EXPECT_TRUE(handler.IsQueued(staying));
  EXPECT_EQ(handler.PerformQueuedPass(), 1);
  EXPECT_EQ(handler.PerformQueuedPass(), 1);
  EXPECT_EQ(log.back(), "staying deleted");
  EXPECT_EQ(handler.QueuedCount(), 0);
  EXPECT_FALSE(handler.HasReadyCommand());
  EXPECT_EQ(handler.PerformQueuedPass(), 0);
}

TEST_F(CommandHandlerTest, AFailingStayingCommandThatIsFreedLeavesTheQueue) {
  auto* staying = new TLoggedCommand(log, "staying", 0);
  staying->SetStaysQueued(1);
  staying->failWith = -108;
  handler.PostCommand(staying);
  EXPECT_EQ(handler.PerformQueuedPass(), 1);
  ASSERT_EQ(reporter.shown.size(), 1u);
  EXPECT_EQ(reporter.shown[0].first, -108);
  EXPECT_EQ(log.back(), "staying deleted");
  EXPECT_EQ(handler.QueuedCount(), 0);
}

// A click's tracker posted before its document closed works on the closed windows: it goes
// with the document, and the other document's commands and a staying command stay queued.
TEST_F(CommandHandlerTest, AClosingDocumentTakesItsQueuedCommandsWithIt) {
  TTestDocument other;
  handler.PostCommand(new TLoggedCommand(log, "tracker", 0, &document));
  handler.PostCommand(new TLoggedCommand(log, "theirs", 0, &other));
  TLoggedCommand staying(log, "staying", 0, &document);
  staying.SetFreeWhenDone(0);
  staying.SetStaysQueued(1);
  handler.PostCommand(&staying);
  handler.DocumentClosing(document);
  EXPECT_EQ(log, (std::vector<std::string>{"tracker deleted"}));
  EXPECT_EQ(handler.QueuedCount(), 2);
  EXPECT_TRUE(handler.IsQueued(&staying));
  handler.RemoveQueued(&staying);
  EXPECT_EQ(handler.PerformQueuedPass(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"tracker deleted", "theirs performed",
                                           "theirs deleted"}));
}

TEST_F(CommandHandlerTest, RemovingAQueuedCommandRemovesThatOneAmongEqualPriorities) {
  TLoggedCommand first(log, "first", 0);
  TLoggedCommand second(log, "second", 0);
  TLoggedCommand third(log, "third", 0);
  for (TLoggedCommand* command : {&first, &second, &third}) {
    command->SetFreeWhenDone(0);
    handler.PostCommand(command);
  }
  handler.RemoveQueued(&third);
  EXPECT_TRUE(handler.IsQueued(&first));
  EXPECT_TRUE(handler.IsQueued(&second));
  EXPECT_FALSE(handler.IsQueued(&third));
  handler.RemoveQueued(&first);
  EXPECT_EQ(handler.PeekNextCommand(), &second);
  handler.RemoveQueued(&second);
  EXPECT_EQ(handler.QueuedCount(), 0);
}

class TTestClipboardView : public TClipboardHolder {
 public:
  int32_t GetScrapData(Handle, uint32_t) override { return 7; }
  void ReleaseClaim() override { released = true; }
  bool released = false;
};

TEST_F(CommandHandlerTest, AFailedCopyPutsBackTheClipboardViewItReplaced) {
  EXPECT_TRUE(handler.OwnClipboardViewIsCurrent());
  TTestClipboardView failedScrap;
  auto* failingCopy = new TLoggedCommand(log, "copy", 1);
  failingCopy->during = [&] { handler.ClaimClipboard(&failedScrap); };
  failingCopy->failWith = -108;
  EXPECT_THROW(handler.PerformCommand(failingCopy), QVException);
  EXPECT_TRUE(handler.OwnClipboardViewIsCurrent());
  EXPECT_TRUE(failedScrap.released) << "the failed copy's view was kept by no one";
  EXPECT_EQ(handler.GetLastCommand(), nullptr);

  // A successful copy keeps the view it replaced until the next claim releases it.
  TTestClipboardView firstScrap;
  TTestClipboardView secondScrap;
  auto* copy = new TLoggedCommand(log, "copy 1", 0);
  copy->during = [&] { handler.ClaimClipboard(&firstScrap); };
  handler.PerformCommand(copy);
  EXPECT_EQ(handler.GetClipboardView(), &firstScrap);
  handler.ClaimClipboard(&secondScrap);
  handler.ClaimClipboard(nullptr);
  EXPECT_TRUE(firstScrap.released);
  EXPECT_FALSE(secondScrap.released);
  EXPECT_EQ(handler.GetClipboardView(), &secondScrap);

  // A view of the application's own takes the own view's place, wherever that stands.
  handler.ClaimClipboard(handler.OwnClipboardView());
  TTestClipboardView own;
  handler.SetOwnClipboardView(&own);
  EXPECT_EQ(handler.GetClipboardView(), &own);
  EXPECT_TRUE(handler.OwnClipboardViewIsCurrent());
  handler.SetOwnClipboardView(nullptr);
  EXPECT_NE(handler.GetClipboardView(), &own);
  EXPECT_TRUE(handler.OwnClipboardViewIsCurrent());
}

class TCountingIdler : public TTargetHandler {
 public:
  TCountingIdler(int32_t frequency, TTargetHandler* next) {
    InitTargetHandler(next);
    SetIdleFrequency(frequency);
  }
  int16_t DoIdle(int16_t) override {
    ++calls;
    return 0;
  }
  int calls = 0;
};

TEST_F(CommandHandlerTest, ANewTargetGetsAnIdleWalkAtOnceAndHandlersThatNeverIdleAreLeftOut) {
  UseVirtualClock(1000);
  TCountingIdler slow(600, nullptr);
  TCountingIdler never(TTargetHandler::kNeverIdle, nullptr);
  handler.InstallIdleHandler(&never, true);
  handler.InstallIdleHandler(&slow, true);
  handler.IdleChains(1);
  EXPECT_EQ(slow.calls, 1);
  AdvanceVirtualClock(400);
  TCountingIdler eager(0, &handler);
  // The same target again changes nothing: the walk is not due before 600 ticks.
  handler.SetTarget(handler.GetTarget());
  handler.IdleChains(1);
  EXPECT_EQ(eager.calls, 0);
  handler.SetTarget(&eager);
  handler.IdleChains(1);
  EXPECT_EQ(eager.calls, 1) << "a new target is given idle time at once";
  EXPECT_EQ(slow.calls, 1) << "a handler still gets time only as often as it asks";
  EXPECT_EQ(never.calls, 0);
  handler.SetTarget(&handler);
  handler.InstallIdleHandler(&slow, false);
  handler.InstallIdleHandler(&never, false);
  UseProcessClock();
}

}  // namespace
}  // namespace command_test
