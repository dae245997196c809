// Every item of the File, Edit, World, Meter, Input, Script and Window menus chosen in each state
// a world can be in (no document; at rest at its start; at rest at a later frame; during a run;
// during a script's endless run; player mode), on the spring-and-pin sample with its box
// selected (at a later frame, where the run left it). Whatever opens is answered with Escape.
// At rest at its start the sweep is made again on a main window moved down the screen, for the
// items of the menus that do not fit below their titles there (cut to the room the screen leaves
// and scrolled by the wheel, or opened above their titles); every title there is opened by a
// person's click (press, pause, release), which must choose nothing.
// Each item must leave the program alive and show that it did something: it was greyed (its
// menu stayed open), opened a window (a dialog, a question, an alert), changed the main window's
// title, changed the world as the window shows it, or moved a check mark; Cascade and Tile, whose
// lone window may already stand where they put it, are judged by that window's place read back.
// An item that does nothing fails the sweep, unless it stands in one of two short lists: items
// whose effect lies elsewhere (the clipboard, a file), and faults known to wait for the menu
// set-up, which fail the sweep once they act. Where the command table's row says the item asks first in the state, only a question
// (or a refusal) will do: an item that changes the world without one fails the sweep, unless it
// stands in a third list, of changes to what is shown that no run reads.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/command/CommandStates.h"
#include "platform/win32/Menu.h"
#include "platform/win32/MenuLayout.h"
#include "platform/win32/Resource.h"
#include "platform/win32/Window.h"
#include "resources/ResourceLibraries.h"
#include "tests/scenarios/BodiesSeen.h"
#include "tests/scenarios/Harness.h"
#include "tests/scenarios/ScriptSteps.h"
#include "tests/scenarios/WorldWindowSeen.h"
#include "tools/samples/SampleWorlds.h"

namespace scenario {
namespace {

enum class State { kNoDocument, kAtStart, kLaterFrame, kRunning, kScriptRunning, kPlayerMode };

const char* NameOf(State state) {
  switch (state) {
    case State::kNoDocument:
      return "no document";
    case State::kAtStart:
      return "at rest at the start";
    case State::kLaterFrame:
      return "at a later frame";
    case State::kRunning:
      return "during a run";
    case State::kScriptRunning:
      return "during a script's run";
    case State::kPlayerMode:
      return "player mode";
  }
  return "";
}

bool Runs(State state) {
  return state == State::kRunning || state == State::kScriptRunning;
}

// What choosing an item was seen to do.
enum class Outcome {
  kGreyed,
  kRefused,
  kWindow,
  kTitle,
  kWorld,
  kMark,
  kPlaced,
  kEnded,
  kNothing
};

const char* NameOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::kGreyed:
      return "greyed";
    case Outcome::kRefused:
      return "refused";
    case Outcome::kWindow:
      return "opened a window";
    case Outcome::kTitle:
      return "changed the title";
    case Outcome::kWorld:
      return "changed the world";
    case Outcome::kMark:
      return "moved a check mark";
    case Outcome::kPlaced:
      return "placed the document window";
    case Outcome::kEnded:
      return "ended the program";
    case Outcome::kNothing:
      return "nothing";
  }
  return "";
}

std::string Joined(const MenuPath& path) {
  std::string joined;
  for (const std::string& label : path)
    joined += (joined.empty() ? "" : " > ") + label;
  return joined;
}

// Items whose effect the screen does not show; each says where it goes.
struct Unseen {
  MenuPath path;
  const char* where;
};
const std::vector<Unseen> kUnseen = {
    {{"Edit", "Copy"}, "the clipboard"},
    {{"File", "Save"}, "the world's file"},
    {{"File", "Recent File"}, "the first recent file is the world in front already"},
    {{"World", "Reload the World into the Solver"}, "the solver's copy of the world"},
    {{"World", "Redraw the World"}, "the same picture drawn again"},
    {{"World", "Run"}, "during a run, the run stopped and going on from the frame it stopped at"},
    {{"World", "Back to Start"}, "during a run, the tape playing back where the bodies moved"},
    {{"World", "Show Every Nth Frame", "Every Frame"}, "the setting already"},
    {{"World", "Tracking", "No Tracks"}, "the setting already"},
    {{"World", "Link to External Table..."}, "the table tool, placed by the next click"},
    {{"Window", "Arrange Icons"}, "no window is an icon to arrange"},
};

// Items of rows that ask first whose change here no run reads: what is shown, kept at a later
// frame without a question.
const std::vector<Unseen> kRunNeverReads = {
    {{"World", "Vectors", "Velocity"}, "a body's velocity arrow, drawn from the recorded velocity"},
    {{"World", "Vectors", "Acceleration"},
     "a body's acceleration arrow, drawn from the recorded acceleration"},
};

// The command table's state for the sweep's.
TCommandStateTable::State TableState(State state) {
  using Table = TCommandStateTable::State;
  switch (state) {
    case State::kNoDocument:
      return Table::kNoDocument;
    case State::kAtStart:
      return Table::kAtStart;
    case State::kLaterFrame:
      return Table::kLaterFrame;
    case State::kRunning:
      return Table::kRunning;
    case State::kScriptRunning:
      return Table::kScriptRunning;
    case State::kPlayerMode:
      return Table::kPlayer;
  }
  return Table::kNoDocument;
}

// The id of the item at the labels below the menu, 0 when the labels lead to no item.
UINT ItemIdBelow(HMENU menu, const MenuPath& labels, size_t depth) {
  const MenuRecord* record = FindMenuRecord(menu);
  if (record == nullptr || depth >= labels.size()) return 0;
  for (const MenuItem& item : record->items) {
    if ((item.flags & MF_SEPARATOR) != 0 || MenuLabel(item.text) != labels[depth]) continue;
    if (depth + 1 == labels.size()) return item.submenu == nullptr ? item.id : 0;
    return item.submenu != nullptr ? ItemIdBelow(item.submenu, labels, depth + 1) : 0;
  }
  return 0;
}

// The command an item carries, read from the menu resource its labels were read from: the bar,
// or for the Input and Meter titles the selection's object menu, whose one popup stands for the
// title. 0 when the item is not found.
int16_t CommandOf(const MenuPath& path, const std::string& menuName, bool objectMenu) {
  RegisterResourceLibraries();
  const HMODULE module = LoadResourceLibrary(kMainResourceLibrary);
  const bool number = !menuName.empty() && std::all_of(menuName.begin(), menuName.end(), ::isdigit);
  const HMENU menu =
      LoadMenu(module, number ? MAKEINTRESOURCEA(static_cast<uint16_t>(std::stoi(menuName)))
                              : menuName.c_str());
  UINT id = 0;
  if (menu != nullptr) {
    const MenuRecord* record = FindMenuRecord(menu);
    if (!objectMenu) {
      id = ItemIdBelow(menu, path, 0);
    } else if (record != nullptr && !record->items.empty() && record->items.front().submenu) {
      id = ItemIdBelow(record->items.front().submenu, path, 1);
    }
    DestroyMenu(menu);
  }
  FreeResourceLibrary(module);
  return id == 0 ? 0 : TCommandStateTable::ItemCommand(id);
}

// Whether the program has reported a fault of memory or undefined behaviour.
bool SanitizerSpoke(const std::string& output) {
  return output.find("Sanitizer") != std::string::npos ||
         output.find("runtime error:") != std::string::npos;
}

class CommandSweep : public ScriptScenario {
 protected:
  // Chooses every item in the state, and fails for each that did nothing or ended the program.
  // On a main window moved down by some pixels, only the items of the menus that do not fit
  // below their titles are chosen (the others open as they do at the window's first place), and
  // each title is opened by a person's click.
  void Sweep(State state, int movedDown = 0) {
    state_ = state;
    movedDown_ = movedDown;
    personClicksTitles_ = movedDown > 0;
    menusOverARun_ = Runs(state);
    ASSERT_TRUE(SetState());
    if (movedDown_ > 0) {
      ASSERT_NO_FATAL_FAILURE(TitlesOnlyOpen());
    }
    std::ostringstream seen;
    std::string refusedTitle;
    for (const MenuPath& path : Items()) {
      if (state_ == State::kScriptRunning && path.front() != refusedTitle) {
        // A script's run takes no menu: each title is clicked once, and its items are refused
        // with it.
        ASSERT_NO_FATAL_FAILURE(RefusedDuringTheScript(path.front()));
        refusedTitle = path.front();
      }
      if (state_ == State::kRunning) {
        ASSERT_TRUE(RoomToRun()) << "before " << Joined(path);
      }
      Outcome outcome = state_ == State::kScriptRunning ? Outcome::kRefused : Try(path);
      if (state_ == State::kRunning && outcome != Outcome::kEnded && Misjudged(path, outcome) &&
          RecordingFilled()) {
        ASSERT_TRUE(RoomToRun()) << "after " << Joined(path) << " met the end of the recording";
        outcome = Try(path);
      }
      if (HasFatalFailure()) return;
      seen << "  " << Joined(path) << ": " << NameOf(outcome) << "\n";
      Judge(path, outcome);
      if (outcome == Outcome::kEnded) break;
      if (state_ != State::kScriptRunning) {
        ASSERT_NO_FATAL_FAILURE(Restore(path, outcome));
      }
    }
    if (state_ == State::kScriptRunning) {
      ASSERT_NO_FATAL_FAILURE(NothingKeptForLater());
    }
    if (HasFailure()) std::cout << NameOf(state) << " (" << starts_ << " starts):\n" << seen.str();
  }

 private:
  // The non-empty titles of the shown windows, sorted.
  static std::vector<std::string> Titled() {
    std::vector<std::string> titles;
    for (const std::string& title : Me().Titles())
      if (!title.empty()) titles.push_back(title);
    std::sort(titles.begin(), titles.end());
    return titles;
  }

  MenuShape Shape() const {
    MenuShape shape;
    if (state_ == State::kPlayerMode) shape.bar = "PLAYERMODE";
    if (state_ != State::kNoDocument && state_ != State::kPlayerMode) {
      shape.objectMenu = "InRectangleMenu";
    }
    return shape;
  }
  MenuShape ShapeFor(const MenuPath& path) const {
    MenuShape shape = Shape();
    if (!shape.objectMenu.empty() && path.front() == "Meter") shape.objectMenu = "OutMassMenu";
    return shape;
  }
  const MenuEntry& Bar() const {
    return MenuResource(state_ == State::kPlayerMode ? "PLAYERMODE" : "20000");
  }

  // The items of the swept menus, as the state's bar and the box's object menus lay them out;
  // Quit last, since it ends the program.
  std::vector<MenuPath> Items() const {
    std::vector<MenuPath> items;
    for (const char* title : {"File", "Edit", "World", "Meter", "Input", "Script", "Window"}) {
      const MenuEntry* menu = TitleEntry(title);
      if (menu && (movedDown_ == 0 || !FitsBelowItsTitle(title)))
        AddLeaves(*menu, {title}, items);
    }
    const auto quit = std::find(items.begin(), items.end(), MenuPath{"File", "Quit"});
    if (quit != items.end()) std::rotate(quit, quit + 1, items.end());
    return items;
  }
  // A title's menu as the state's bar and the box's object menus lay it out.
  const MenuEntry* TitleEntry(const std::string& title) const {
    const MenuShape shape = ShapeFor({title});
    if ((title == "Input" || title == "Meter") && !shape.objectMenu.empty())
      return &MenuResource(shape.objectMenu).items.front();
    for (const MenuEntry& entry : Bar().items)
      if (entry.label == title) return &entry;
    return nullptr;
  }

  bool FitsBelowItsTitle(const std::string& title) const {
    return MenuHeight(title, ShapeFor({title})) <= Me().Screen().Bottom() - MenuBarBottom();
  }

  // Each swept title, clicked as a person clicks it, opens its menu beside the title and
  // chooses nothing.
  void TitlesOnlyOpen() {
    for (const char* title : {"File", "Edit", "World", "Meter", "Input", "Script", "Window"}) {
      Box popup;
      ASSERT_TRUE(OpenTitle(title, ShapeFor({title}), popup)) << title;
      EXPECT_TRUE(popup.y >= MenuBarBottom() || popup.Bottom() <= MenuBarTop())
          << "the " << title << " menu covers its title";
      CloseMenus(1);
      EXPECT_TRUE(Intact()) << "a click on " << title << " changed the world";
    }
  }

  static void AddLeaves(const MenuEntry& menu, const MenuPath& above,
                        std::vector<MenuPath>& items) {
    for (const MenuEntry& entry : menu.items) {
      if (entry.separator) continue;
      MenuPath path = above;
      path.push_back(entry.label);
      if (entry.items.empty()) {
        items.push_back(path);
      } else {
        AddLeaves(entry, path, items);
      }
    }
  }

  // --- The states ---------------------------------------------------------------------------

  // A world that an item set running never idles, so the items are waited for to settle.
  static ::testing::AssertionResult Wait() { return Me().Settle(); }

  // A fresh program in the state, with the box selected.
  ::testing::AssertionResult SetState() {
    ++starts_;
    popups_.clear();
    Me().MoveTo(0, 0);
    if (::testing::AssertionResult started =
            Start(state_ == State::kNoDocument ? "" : "spring-and-pin.yb");
        !started)
      return started << " (exit " << (Program() ? Program()->ExitCode() : -2) << ")";
    if (!Me().WaitUntil([] { return Me().ShownWindows() == 1; }))
      return ::testing::AssertionFailure() << "the splash window stayed";
    if (movedDown_ > 0) {
      if (::testing::AssertionResult moved = MoveMainWindowDown(movedDown_); !moved) return moved;
    }
    if (state_ != State::kNoDocument) {
      const Box frame = Frame();
      Me().Click(frame.x + spring_and_pin::kBoxX - 10, frame.y + spring_and_pin::kObjectsY + 9);
      Me().MoveTo(0, 0);
      if (::testing::AssertionResult idle = Me().Idle(); !idle) return idle;
    }
    switch (state_) {
      case State::kLaterFrame:
        if (::testing::AssertionResult stopped = StopWithTheBoxSelected(); !stopped) return stopped;
        break;
      case State::kRunning:
        return StartRun();
      case State::kScriptRunning:
        return StartScript();
      case State::kPlayerMode:
        if (!Choose({"World", "Player Mode"}))
          return ::testing::AssertionFailure() << "the World menu did not offer Player Mode";
        break;
      default:
        break;
    }
    if (::testing::AssertionResult idle = Me().Idle(); !idle) return idle;
    baseline_ = Look();
    return ::testing::AssertionSuccess();
  }

  // Runs the world a while and stops it. The run took the selection: the box is chosen again
  // where the run left it, so that the editing items act on it here too. While the wheel passes
  // over it the world runs on a little and stops again.
  ::testing::AssertionResult StopWithTheBoxSelected() {
    ::testing::AssertionResult selected = ::testing::AssertionFailure();
    for (int tries = 0; tries < 5 && !selected; ++tries) {
      if (::testing::AssertionResult ran = StartRun(); !ran) return ran;
      Me().Control("period");
      if (::testing::AssertionResult idle = Me().Idle(); !idle) return idle;
      selected = SelectTheBoxWhereItStands();
    }
    return selected;
  }

  // The box moves along its row as the world runs; it is found there by its outline.
  ::testing::AssertionResult SelectTheBoxWhereItStands() {
    using namespace spring_and_pin;
    const SavedWorld sample = ReadSavedWorld(Home().Sample("spring-and-pin.yb"));
    const std::vector<SavedBody> boxes = sample.BodiesOfKind("TRectangle");
    if (boxes.size() != 1)
      return ::testing::AssertionFailure() << "the sample holds no one box " << sample.failure;
    // The window's scale: the box's centre stands kBoxStart right of the spring's anchor.
    const double pixelsPerMetre = (kBoxX - kAnchorX) / sample_worlds::kBoxStart;
    const int side = static_cast<int>(std::lround(boxes[0].width * pixelsPerMetre));
    if (side < 4) return ::testing::AssertionFailure() << "the box is " << side << " pixels";
    const Box frame = Frame();
    const Box row{frame.x + kAnchorX, frame.y + kObjectsY - 2 * side, kBoxX - kAnchorX + 2 * side,
                  4 * side};
    const Box box = FindOutline(Me().Grab(row), side, side);
    if (box.Empty())
      return ::testing::AssertionFailure() << "the box is not seen where the run stopped";
    // Clear of the spring's end at its centre.
    Me().Click(box.x + box.width / 2 - 10, box.y + box.height / 2 + 9);
    Me().MoveTo(0, 0);
    return Me().Idle();
  }

  ::testing::AssertionResult StartRun() {
    ++runs_;
    const Picture still = Me().Grab(Watched());
    Me().Control("r");
    if (!Me().WaitUntil([&] { return Me().Grab(Watched()) != still; }))
      return ::testing::AssertionFailure() << "the world did not run";
    return Settled();
  }

  // A run records a limited number of frames and stops at the last: on a fast machine the
  // sample's run gets there while the sweep goes on, and an item meant for a running world would
  // meet one at rest at a later frame. So before each item the program is asked (by a script sent
  // to it, served between frames) which frame the run has reached, and the run is begun again
  // from its start when the world no longer runs or fewer frames are left than the most an item
  // has taken yet (at first a guess): however fast the machine, the run has room for it. An item
  // that meets the end of the recording all the same is tried again.
  ::testing::AssertionResult RoomToRun() {
    for (int tries = 0; tries < 5; ++tries) {
      const int frame = RunningFrame();
      // The frames the last item took, when the run it began in still runs (one that filled
      // its recording says only that the item took more than it had left).
      if (runs_ == runBefore_ && frame > frameBefore_ && frame < kLastRecordedFrame - 1)
        framesPerItem_ = std::clamp(frame - frameBefore_, framesPerItem_, kLastRecordedFrame / 3);
      if (frame >= 0 && frame + framesPerItem_ < kLastRecordedFrame && Moving()) {
        frameBefore_ = frame;
        runBefore_ = runs_;
        return ::testing::AssertionSuccess();
      }
      // Begun again in the same program first; a program that does not answer, or whose run is
      // not begun again that way (an item left it in another mode), starts afresh.
      const bool again = frame >= 0 && tries % 2 == 0;
      ::testing::AssertionResult set = again ? RunAgain() : SetState();
      if (!set && again) set = SetState();
      if (!set) return set;
    }
    return ::testing::AssertionFailure()
           << "the run fills its recording as soon as it is begun (" << framesPerItem_
           << " frames an item)";
  }

  // The run stopped, taken back to frame 0 and forgotten, and begun again with the box selected
  // where it starts: the same state as a fresh program's, and the same parts of the picture
  // move, but in a few seconds rather than the twenty a fresh program takes, in which a fast
  // machine fills the whole recording.
  ::testing::AssertionResult RunAgain() {
    // A run that filled its recording says so.
    AnswerWindows(1);
    Me().Control("period");
    if (::testing::AssertionResult idle = Me().Idle(); !idle) return idle;
    Me().Control("t");
    if (::testing::AssertionResult idle = Me().Idle(); !idle) return idle;
    if (::testing::AssertionResult forgot = Choose({"World", "Back to Frame 0 and Forget the Run"});
        !forgot)
      return forgot;
    const Box frame = Frame();
    Me().Click(frame.x + spring_and_pin::kBoxX - 10, frame.y + spring_and_pin::kObjectsY + 9);
    Me().MoveTo(0, 0);
    if (::testing::AssertionResult idle = Me().Idle(); !idle) return idle;
    ++runs_;
    const Picture still = Me().Grab(Watched());
    Me().Control("r");
    if (!Me().WaitUntil([&] { return Me().Grab(Watched()) != still; }))
      return ::testing::AssertionFailure() << "the world did not run again";
    if (::testing::AssertionResult settled = Me().Settle(); !settled) return settled;
    baseline_ = Look();
    return ::testing::AssertionSuccess();
  }

  // Whether the item would fail the sweep: then whether the run reached the end of its
  // recording while it was tried is asked, and if so the item met a world at rest and is tried
  // again in a run with room.
  bool Misjudged(const MenuPath& path, Outcome outcome) const {
    return outcome == Outcome::kNothing || (AsksFirst(path) && !AskedOrRefused(outcome));
  }
  bool RecordingFilled() { return RunningFrame() >= kLastRecordedFrame - 1; }

  // The frame the front world shows, as a sent script reads it; -1 when it is not told.
  int RunningFrame() {
    const std::string asked = "question " + std::to_string(++questions_) + " at frame ";
    const std::string answer =
        Shell(ExecuteCommand("Print \"" + asked + "\"; YB.ActiveDocument.CurrentFrame"));
    if (answer != "acknowledged\n") return -1;
    size_t at = std::string::npos;
    std::string output;
    const bool told = Me().WaitUntil([&] {
      output = Program()->Output();
      at = output.find(asked);
      return at != std::string::npos && output.find('\n', at) != std::string::npos;
    });
    return told ? std::atoi(output.c_str() + at + asked.size()) : -1;
  }

  // The running world's baseline: what it shows, and which blocks of the picture move as it
  // runs. A settle is a frame or a few, and a fast build runs thousands of frames while an item
  // is tried: the moving blocks are first learnt until the run has gone a good way, then kept
  // for the program's later states (the sample moves the same way each time) and added to when
  // a state is set. Never after an item: what it left repainting would be taken for the run.
  ::testing::AssertionResult Settled() {
    if (::testing::AssertionResult settled = Me().Settle(); !settled) return settled;
    baseline_ = Look();
    const Box frame = Watched();
    const int across = (frame.width + kBlock - 1) / kBlock;
    const size_t blocks = static_cast<size_t>(across * ((frame.height + kBlock - 1) / kBlock));
    const bool learnt = across == blocksAcross_ && moving_.size() == blocks;
    if (!learnt) {
      blocksAcross_ = across;
      moving_.assign(blocks, false);
    }
    // Only a run begun by the user is asked its frame; a script's run is left to its script.
    const int first = !learnt && state_ == State::kRunning ? RunningFrame() : -1;
    for (int round = 0; round < kLearningRounds; ++round) {
      if (::testing::AssertionResult seen = LearnMoving(12); !seen) return seen;
      if (first < 0) break;
      const int now = RunningFrame();
      if (now < first || now - first >= kLearntFrames) break;
    }
    return ::testing::AssertionSuccess();
  }

  // Marks the blocks that change over a number of settles of the running world, and the blocks
  // around them: what moved near a place may move there later.
  ::testing::AssertionResult LearnMoving(int settles) {
    const Box frame = Watched();
    std::vector<bool> seen(moving_.size(), false);
    Picture last = Me().Grab(frame);
    for (int sample = 0; sample < settles; ++sample) {
      if (::testing::AssertionResult settled = Me().Settle(); !settled) return settled;
      const Picture next = Me().Grab(frame);
      if (next.box != last.box) return ::testing::AssertionFailure() << "the window changed size";
      for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
          if (next.At(x, y) != last.At(x, y)) seen[BlockOf(x, y)] = true;
      last = next;
    }
    const int blocksDown = static_cast<int>(moving_.size()) / blocksAcross_;
    for (int by = 0; by < blocksDown; ++by)
      for (int bx = 0; bx < blocksAcross_; ++bx) {
        if (!seen[static_cast<size_t>(by * blocksAcross_ + bx)]) continue;
        for (int y = std::max(0, by - kReach); y <= std::min(blocksDown - 1, by + kReach); ++y)
          for (int x = std::max(0, bx - kReach); x <= std::min(blocksAcross_ - 1, bx + kReach); ++x)
            moving_[static_cast<size_t>(y * blocksAcross_ + x)] = true;
      }
    return ::testing::AssertionSuccess();
  }
  size_t BlockOf(int x, int y) const {
    return static_cast<size_t>(y / kBlock * blocksAcross_ + x / kBlock);
  }
  // Whether the picture differs from the baseline's where the running world stood still.
  bool ChangedWhereStill(const Picture& now) const {
    const Picture& then = baseline_.frame;
    if (now.box != then.box) return true;
    for (int y = 0; y < now.box.height; ++y)
      for (int x = 0; x < now.box.width; ++x)
        if (!moving_[BlockOf(x, y)] && now.At(x, y) != then.At(x, y)) return true;
    return false;
  }

  ::testing::AssertionResult StartScript() {
    const std::string script =
        WriteScript("endless.ybs", {"Sub Main()", "  Print \"running\"",
                                    "  Print \"ran \"; YB.ActiveDocument.Run()", "End Sub"});
    if (::testing::AssertionResult ran = RunScript(script); !ran) return ran;
    if (!Me().WaitUntil([] { return Said("running\n"); }))
      return ::testing::AssertionFailure() << "the script did not start";
    const Picture before = Me().Grab(Watched());
    if (!Me().WaitUntil([&] { return Me().Grab(Watched()) != before; }))
      return ::testing::AssertionFailure() << "the script's run did not start";
    return Settled();
  }

  // --- Looking --------------------------------------------------------------------------------

  struct Look_ {
    std::vector<std::string> titles;
    int shown = 0;
    Picture frame;
  };
  Look_ Look() const { return {Titled(), Me().ShownWindows(), Me().Grab(Watched())}; }

  // The main window without its status bar, whose words follow the pointer and the menus, as
  // much of it as the screen shows.
  Box Watched() const {
    Box box = Frame();
    box.height -= kStatusBar;
    box.height = std::min(box.height, Me().Screen().Bottom() - box.y);
    return box;
  }

  // Whether the world moves: two pictures a settled frame apart differ.
  bool Moving(int milliseconds = 5000) const {
    const Picture before = Me().Grab(Watched());
    return Me().WaitUntil([&] { return Me().Grab(Watched()) != before; }, milliseconds);
  }

  // Whether a world at rest was set running by an item: its picture changes from one settle to
  // another (a running world settles between its frames), where a world at rest answers each
  // settle at once and stays as it is: no wait of seconds for a change that does not come.
  bool MovesOverSettles(int settles = 8) const {
    const Picture before = Me().Grab(Watched());
    for (int settle = 0; settle < settles; ++settle) {
      if (!Me().Settle()) return false;
      if (Me().Grab(Watched()) != before) return true;
    }
    return false;
  }

  // Whether the state is as it was set: the same windows and titles, and at rest the same
  // picture; while running a moving world, the same where it stood still (where its bodies go is
  // not foretold).
  bool Intact() const {
    const Look_ now = Look();
    if (now.titles != baseline_.titles || now.shown != baseline_.shown) return false;
    if (Runs(state_)) return Moving() && !ChangedWhereStill(Me().Grab(Watched()));
    return now.frame == baseline_.frame;
  }

  int BarY() const {
    return Frame().y + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) +
           GetSystemMetrics(SM_CYMENU) / 2;
  }

  // The popup that holds the item, opened and pictured, then closed; empty when it does not
  // open.
  Picture PopupOf(const MenuPath& path) {
    const std::vector<XWindowId> before = Me().Shown();
    const MenuPath parent(path.begin(), path.end() - 1);
    if (parent.size() == 1 && movedDown_ > 0) {
      if (!ShowInItsMenu(path)) {
        CloseMenus(before.size());
        return {};
      }
    } else if (parent.size() == 1) {
      const int x = MenuTitleX(Bar(), parent.front());
      Me().Click(Frame().x + x, BarY());
    } else if (!Click(parent, ShapeFor(path))) {
      CloseMenus(before.size());
      return {};
    }
    Me().MoveTo(0, 0);
    if (!Wait()) return {};
    Box newest;
    for (const XWindowId window : Me().Shown())
      if (std::find(before.begin(), before.end(), window) == before.end()) {
        const Box place = Me().Place(window);
        if (place.x >= newest.x) newest = place;
      }
    const Picture popup = newest.Empty() ? Picture{} : Me().Grab(newest);
    CloseMenus(before.size());
    return popup;
  }

  // Opens the item's menu and scrolls it, when the screen cuts it, until the item shows: its
  // check mark is seen only there.
  ::testing::AssertionResult ShowInItsMenu(const MenuPath& path) {
    Box popup;
    const MenuShape shape = ShapeFor(path);
    if (::testing::AssertionResult opened = OpenTitle(path.front(), shape, popup); !opened)
      return opened;
    const MenuEntry* menu = TitleEntry(path.front());
    if (menu == nullptr) return ::testing::AssertionFailure() << "no menu " << path.front();
    const auto item = std::find_if(menu->items.begin(), menu->items.end(),
                                   [&](const MenuEntry& e) { return e.label == path[1]; });
    if (item == menu->items.end()) return ::testing::AssertionFailure() << "no " << path[1];
    const int top = MenuItemMiddle(*menu, static_cast<size_t>(item - menu->items.begin())) - 1 -
                    kMenuItemHeight / 2;
    int scroll = 0;
    return ScrollToShow(popup, MenuHeight(path.front(), shape), top, top + kMenuItemHeight,
                        scroll);
  }
  // Where the popups of an item's menu are kept: by its menu, or by the item itself in a menu
  // scrolled to show it.
  std::string PopupKey(const MenuPath& path) const {
    return movedDown_ > 0 && path.size() == 2 ? Joined(path)
                                              : Joined(MenuPath(path.begin(), path.end() - 1));
  }

  void CloseMenus(size_t shown) const {
    for (int i = 0; i < 4 && Me().ShownWindows() > static_cast<int>(shown); ++i) {
      Me().Key("Escape");
      (void)Wait();
    }
  }

  // --- A script's run ------------------------------------------------------------------------

  // A click on the title opens no menu, and the world runs on.
  void RefusedDuringTheScript(const std::string& title) {
    const int shown = Me().ShownWindows();
    Me().Click(Frame().x + MenuTitleX(Bar(), title), BarY());
    Me().MoveTo(0, 0);
    ASSERT_TRUE(Me().Settle()) << title;
    EXPECT_EQ(Me().ShownWindows(), shown) << "the " << title << " menu opened";
    EXPECT_TRUE(Moving()) << "the script's run stopped at a click on " << title;
    EXPECT_FALSE(Program()->WaitForExit(0)) << title;
  }

  // Once the run is stopped the script ends, and nothing clicked during it happens then.
  void NothingKeptForLater() {
    Me().Control("period");
    ASSERT_TRUE(Me().WaitUntil([] { return Said("ran 0\n"); }))
        << "Ctrl+period did not stop the script's run: " << Program()->Output();
    ASSERT_TRUE(Me().Idle());
    EXPECT_EQ(Titled(), baseline_.titles) << "a command chosen during the run came afterwards";
    EXPECT_EQ(Me().ShownWindows(), baseline_.shown)
        << "a menu clicked during the run opened afterwards";
  }

  // --- One item -------------------------------------------------------------------------------

  Outcome Try(const MenuPath& path) {
    if (!popups_.count(PopupKey(path))) popups_[PopupKey(path)] = PopupOf(path);
    // A grey title opens nothing; a world running meanwhile never lets the click be waited for.
    if (TitleGreyed(path.front())) return Outcome::kGreyed;
    const Look_ before = Look();
    const ::testing::AssertionResult clicked = Click(path, ShapeFor(path));
    Me().MoveTo(0, 0);
    if (Program() == nullptr || Program()->WaitForExit(0)) return Ended();
    if (!clicked) {
      // A greyed title or submenu opens nothing.
      CloseMenus(static_cast<size_t>(before.shown));
      const std::string why = ::testing::PrintToString(clicked.message());
      if (why.find("did not open") != std::string::npos) return Outcome::kGreyed;
      ADD_FAILURE() << Joined(path) << ": " << clicked.message();
      return Outcome::kNothing;
    }
    if (path == MenuPath{"File", "Quit"}) {
      // Quit ends the program, or asks first.
      Me().WaitUntil(
          [&] { return Program()->WaitForExit(0) || Titled().size() > before.titles.size(); });
    }
    if (Program()->WaitForExit(0)) return Ended();
    const ::testing::AssertionResult waited = AfterTheItem(path, before);
    if (Program()->WaitForExit(0)) return Ended();
    EXPECT_TRUE(waited) << Joined(path);
    const std::vector<std::string> titles = Titled();
    if (titles.size() > before.titles.size()) {
      opened_.clear();
      std::set_difference(titles.begin(), titles.end(), before.titles.begin(), before.titles.end(),
                          std::back_inserter(opened_));
      AnswerWindows(before.titles.size());
      // A question answered No (a dialog closed with Escape) leaves the world as it was, once
      // the window under it is drawn again.
      answeredUnchanged_ = Me().WaitUntil(
          [&] {
            const Picture after = Me().Grab(Watched());
            return Runs(state_) ? !ChangedWhereStill(after) : after == before.frame;
          },
          kRedrawPatience);
      return Outcome::kWindow;
    }
    if (Me().ShownWindows() > before.shown) {
      CloseMenus(static_cast<size_t>(before.shown));
      return Outcome::kGreyed;
    }
    if (titles != before.titles) return Outcome::kTitle;
    // What Cascade and Tile change is the document window's place: a lone window may stand
    // there already, and during a run its picture changes anyway.
    if (Arranges(path)) return LoneWindowArranged() ? Outcome::kPlaced : Outcome::kNothing;
    if (!Runs(state_) && Me().Grab(Watched()) != before.frame) return Outcome::kWorld;
    if (Runs(state_) && (ChangedWhereStill(Me().Grab(Watched())) || !Moving()))
      return Outcome::kWorld;
    if (PopupOf(path) != popups_[PopupKey(path)]) return Outcome::kMark;
    return Outcome::kNothing;
  }

  static bool Arranges(const MenuPath& path) {
    return path == MenuPath{"Window", "Cascade"} || path == MenuPath{"Window", "Tile"};
  }

  // Whether the lone document window stands where Cascade and Tile put it: over the whole
  // workspace, inside the main window. The workspace's top depends on the bars a mode shows
  // (player mode adds its run bar), so the window is judged by the other three sides.
  bool LoneWindowArranged() const {
    const window_seen::DocumentWindow document = window_seen::FindDocumentWindow(Me(), Frame());
    const Box& outline = document.outline;
    const Box workspace = Workspace();
    const Box frame = Frame();
    const bool covers = outline.x <= workspace.x && outline.Right() >= workspace.Right() &&
                        outline.Bottom() >= workspace.Bottom();
    const bool inside = outline.x >= frame.x && outline.y >= frame.y &&
                        outline.Right() <= frame.Right() && outline.Bottom() <= frame.Bottom();
    if (covers && inside) return true;
    ADD_FAILURE() << "the document window stands at " << outline.x << "," << outline.y << " "
                  << outline.width << "x" << outline.height << ", not over the workspace at "
                  << workspace.x << "," << workspace.y << " " << workspace.width << "x"
                  << workspace.height;
    return false;
  }

  // Whether a title of the menu bar shows grey letters.
  bool TitleGreyed(const std::string& title) const {
    const int x = Frame().x + MenuTitleX(Bar(), title);
    const Picture letters = Me().Grab({x - 10, BarY() - 5, 20, 10});
    return letters.Count([](uint32_t pixel) { return pixel == 0x808080; }) > 0;
  }

  // At rest the program is idle once the item is done, unless it set the world running; a
  // running world only settles, and a dialog an item opens may come a few settles later.
  ::testing::AssertionResult AfterTheItem(const MenuPath& path, const Look_& before) const {
    if (!Runs(state_) && path.back() != "Run") return Me().Idle();
    for (int settle = 0; settle < 4; ++settle) {
      if (::testing::AssertionResult settled = Me().Settle(); !settled) return settled;
      if (Titled().size() > before.titles.size()) break;
    }
    return ::testing::AssertionSuccess();
  }

  Outcome Ended() {
    const std::string output = Program() ? Program()->Output() : std::string();
    EXPECT_FALSE(SanitizerSpoke(output)) << output;
    return Outcome::kEnded;
  }

  // Escape to each window the item opened, until only the windows before it are shown.
  void AnswerWindows(size_t titled) const {
    // A question without Cancel takes No.
    for (const char* key : {"Escape", "Escape", "n", "Escape"}) {
      if (Titled().size() <= titled) return;
      Me().Key(key);
      (void)Wait();
    }
  }

  void Judge(const MenuPath& path, Outcome outcome) {
    if (Program() != nullptr && !Program()->WaitForExit(0)) {
      const std::string output = Program()->Output();
      EXPECT_FALSE(SanitizerSpoke(output)) << NameOf(state_) << ", " << Joined(path) << ":\n"
                                           << output;
    }
    if (outcome == Outcome::kEnded && path != MenuPath{"File", "Quit"})
      ADD_FAILURE() << NameOf(state_) << ", " << Joined(path) << " ended the program";
    const bool unseen = std::any_of(kUnseen.begin(), kUnseen.end(),
                                    [&](const Unseen& u) { return u.path == path; });
    if (outcome == Outcome::kNothing && !unseen)
      ADD_FAILURE() << NameOf(state_) << ", " << Joined(path) << " did nothing";
    if (AsksFirst(path) && !AskedOrRefused(outcome))
      ADD_FAILURE() << NameOf(state_) << ", " << Joined(path)
                    << ": its row asks first, but it changed the world unasked: " << NameOf(outcome)
                    << (outcome == Outcome::kWindow
                            ? " (" + Joined(opened_) + ") and left it changed"
                            : "");
  }

  // Whether the item's row in the command table says it asks before it acts in the state.
  bool AsksFirst(const MenuPath& path) const {
    if (std::any_of(kRunNeverReads.begin(), kRunNeverReads.end(),
                    [&](const Unseen& item) { return item.path == path; }))
      return false;
    const MenuShape shape = ShapeFor(path);
    const bool object =
        (path.front() == "Input" || path.front() == "Meter") && !shape.objectMenu.empty();
    const int16_t command = CommandOf(
        path, object ? shape.objectMenu : (shape.bar.empty() ? "20000" : shape.bar), object);
    // A placeholder ("Nothing Selected") carries no command, and has no row.
    return command != 0 && TCommandStateTable::AnswerIn(command, TableState(state_)) ==
                               TCommandStateTable::Answer::kAsk;
  }
  // A question, or a refusal: the item greyed or refused, or a window opened (the question, a
  // refusal's alert, a dialog whose changes ask) after whose answer the world is as it was.
  bool AskedOrRefused(Outcome outcome) const {
    if (outcome == Outcome::kGreyed || outcome == Outcome::kRefused) return true;
    return outcome == Outcome::kWindow && answeredUnchanged_;
  }

  // Sets the state again after an item: what is left open is answered; a world the item
  // changed is reselected, undone or toggled back; failing that, the program starts again.
  void Restore(const MenuPath& path, Outcome outcome) {
    // Player mode chosen during a run lets the world run on, as the state had it, but the items
    // after it are meant for the editing menus and a world whose box is where the state put it.
    if (Runs(state_) && path == MenuPath{"World", "Player Mode"} && outcome != Outcome::kGreyed) {
      ASSERT_TRUE(SetState()) << "after " << Joined(path);
      return;
    }
    if (outcome == Outcome::kGreyed || outcome == Outcome::kNothing) {
      if (Program() != nullptr && Intact()) return;
    }
    if (Program() != nullptr && !Program()->WaitForExit(0)) {
      AnswerWindows(baseline_.titles.size());
      popups_.clear();
      if (Intact()) return;
      const bool setRunning = !Runs(state_) && outcome == Outcome::kWorld && MovesOverSettles();
      if (!Runs(state_) && state_ != State::kNoDocument && !setRunning) {
        if (outcome != Outcome::kMark) {
          Me().Control("z");
          (void)Me().Idle();
          if (Intact()) return;
        }
        if (outcome == Outcome::kMark || outcome == Outcome::kWorld) {
          (void)Choose(path, ShapeFor(path));
          AnswerWindows(baseline_.titles.size());
          if (Intact()) return;
        }
      }
      // A switch of what is shown, chosen during a run, is chosen again; the run goes on.
      if (Runs(state_) && outcome == Outcome::kWorld && Moving(1500)) {
        (void)Click(path, ShapeFor(path));
        Me().MoveTo(0, 0);
        (void)Wait();
        AnswerWindows(baseline_.titles.size());
        if (Intact()) return;
      }
    }
    ASSERT_TRUE(SetState()) << "after " << Joined(path);
  }

  // Milliseconds a world's window is given to be drawn again once a window over it has gone.
  static constexpr int kRedrawPatience = 2000;
  // The last frame a run records.
  static constexpr int kLastRecordedFrame = 32765;
  static constexpr int kBlock = 16;
  static constexpr int kStatusBar = 26;
  static constexpr int kReach = 3;
  // What moves is first learnt over this many frames of a run, or this many dozens of settles.
  static constexpr int kLearntFrames = 4000;
  static constexpr int kLearningRounds = 20;
  State state_ = State::kNoDocument;
  int movedDown_ = 0;
  int starts_ = 0;
  int questions_ = 0;
  // The runs begun, the run and frame an item began in, and the most frames an item has taken.
  int runs_ = 0;
  int runBefore_ = -1;
  int frameBefore_ = 0;
  int framesPerItem_ = 4000;
  int blocksAcross_ = 0;
  std::vector<bool> moving_;
  Look_ baseline_;
  std::map<std::string, Picture> popups_;
  // The titles of the windows the last item opened, and whether the world stood as before once
  // they were answered.
  std::vector<std::string> opened_;
  bool answeredUnchanged_ = false;
};

// The long states are groups of their own, so that each runs as its own entry of the test list;
// the states where most items are greyed or refused share one.
class CommandSweepMostlyGreyed : public CommandSweep {};
class CommandSweepAtTheStart : public CommandSweep {};
class CommandSweepAtALaterFrame : public CommandSweep {};
class CommandSweepDuringARun : public CommandSweep {};

TEST_F(CommandSweepMostlyGreyed, NoDocument) {
  Sweep(State::kNoDocument);
}
TEST_F(CommandSweepMostlyGreyed, DuringAScriptsRun) {
  Sweep(State::kScriptRunning);
}
TEST_F(CommandSweepMostlyGreyed, InPlayerMode) {
  Sweep(State::kPlayerMode);
}
TEST_F(CommandSweepAtTheStart, EveryItem) {
  Sweep(State::kAtStart);
}
// Moved down so far that the World menu is cut to the room below its title and scrolled; the
// other menus open below their titles as they do at the window's first place.
TEST_F(CommandSweepAtTheStart, EveryItemOfTheMenusAMovedWindowCuts) {
  Sweep(State::kAtStart, 150);
}
TEST_F(CommandSweepAtALaterFrame, EveryItem) {
  Sweep(State::kLaterFrame);
}
TEST_F(CommandSweepDuringARun, EveryItem) {
  Sweep(State::kRunning);
}

}  // namespace
}  // namespace scenario
