#include "model/command/CommandStates.h"

#include <algorithm>
#include <iterator>

#include "core/Failure.h"
#include "core/MenuCommands.h"
#include "model/command/CommandHandler.h"
#include "model/command/DocumentInUse.h"
#include "model/world/RunCommand.h"
#include "model/world/WorldDoc.h"
#include "platform/win32/Input.h"
#include "platform/win32/Menu.h"

namespace {

using Answer = TCommandStateTable::Answer;
using Row = TCommandStateTable::Row;
using Scope = TCommandStateTable::Scope;
using State = TCommandStateTable::State;

constexpr Answer A = Answer::kAct;
constexpr Answer K = Answer::kAsk;
constexpr Answer S = Answer::kStopThenAct;
constexpr Answer R = Answer::kRefuse;
constexpr Answer G = Answer::kGrey;

constexpr Scope W = Scope::kWorld;
constexpr Scope P = Scope::kProgram;

// While a script runs a world the user's input is looked at between the run's slices: Stop
// (Ctrl+. or the Stop button) stops the run, everything else is refused with a beep, never kept
// for later. That is the fifth answer of every row but Stop's.
//
// An answer other than greyed leaves the item to its handler's own set-up: a command whose
// selection or document is missing is still greyed there.
constexpr Row kRows[] = {
    //  first  last  scope  none start later  run script player in-use
    // File
    {10, 19, P, {A, A, A, G, R, G, R}, "New"},
    {20, 29, P, {A, A, A, G, R, A, R}, "Open"},
    // Close closes the window in front, which may be no document's (the clipboard's).
    {31, 31, W, {A, A, A, S, R, A, R}, "Close"},
    {30, 30, W, {G, A, A, A, R, G, R}, "Save"},
    {32, 32, W, {G, A, A, A, R, G, R}, "Save As"},
    {176, 176, W, {G, A, A, A, R, G, R}, "Page Setup"},
    {178, 178, W, {G, A, A, A, R, G, R}, "Print"},
    // The same page on the default printer, without the print dialog: a script's Print.
    {180, 180, W, {G, A, A, A, R, G, R}, "Print on the default printer"},
    {1753, 1753, W, {G, A, K, S, R, G, R}, "Import"},
    {1700, 1700, W, {G, A, A, S, R, G, R}, "Export"},
    {1701, 1701, W, {G, A, A, A, R, G, R}, "Export Settings"},
    {1710, 1750, W, {G, A, A, S, R, G, R}, "exports of one kind"},
    {57616, 57631, P, {A, A, A, G, R, A, R}, "recent files"},
    // An embedded world's editing in place ends (Escape) and its copy in its container is
    // brought up to date: the world itself is not changed.
    {32768, 32768, W, {A, A, A, A, R, A, A}, "End Editing in Place"},
    {57609, 57609, W, {G, A, A, A, R, A, R}, "Update the Embedding Document"},
    {36, 36, P, {A, A, A, S, R, A, R}, "Quit"},
    // Edit
    {101, 101, W, {A, A, A, A, R, G, R}, "Undo"},
    {103, 103, W, {G, A, K, K, R, G, R}, "Cut"},
    {104, 104, W, {G, A, A, A, R, A, A}, "Copy"},
    {105, 105, W, {G, A, K, K, R, G, R}, "Paste"},
    {106, 106, W, {G, A, K, K, R, G, R}, "Delete"},
    {1045, 1045, W, {G, A, K, K, R, G, R}, "Duplicate"},
    {110, 110, W, {G, A, A, G, R, G, A}, "Select All"},
    {11200, 11200, W, {G, A, A, A, R, G, R}, "Font"},
    {1104, 1104, W, {G, A, A, A, R, G, R}, "New Button"},
    {2541, 2542, W, {G, A, A, A, R, G, R}, "Attach and Detach Picture"},
    // The tools. A world that plays keeps only the selection tool; a placing tool stops the run,
    // since objects are not made while they move, and its press asks at a later frame.
    {2000, 2000, W, {G, A, A, A, R, A, R}, "Select tool"},
    {2001, 2012, W, {G, A, A, A, R, G, R}, "tools that turn, zoom or edit vertices"},
    {2500, 2540, W, {G, A, A, S, R, G, R}, "placing tools"},
    {2543, 2799, W, {G, A, A, S, R, G, R}, "placing tools after the picture commands"},
    {57856, 57856, W, {G, A, K, S, R, G, R}, "Insert Object"},
    {1600, 1600, W, {G, A, A, A, R, G, R}, "Properties of the Selection"},
    {10410, 10416, W, {G, A, A, A, R, G, R}, "properties of a kind of object"},
    {1005, 1005, W, {G, A, A, A, R, G, R}, "World Simulation"},
    {1014, 1014, W, {G, A, A, A, R, G, R}, "Numbers and Units"},
    {1077, 1077, W, {G, A, A, A, R, G, R}, "World View"},
    {1107, 1108, W, {G, A, K, K, R, G, R}, "Collide and Don't Collide"},
    {1801, 1803, W, {G, A, K, K, R, G, R}, "Convert"},
    // A script's Split and Join: the joiner's commands on the selected constraints.
    {1047, 1049, W, {G, A, K, K, R, G, R}, "Split and Join"},
    // World
    {1031, 1031, W, {G, A, A, S, R, A, R}, "Run"},
    {1034, 1034, W, {A, A, A, A, A, A, A}, "Stop"},
    {1032, 1032, W, {G, A, A, S, R, A, R}, "Reset"},
    {1101, 1102, W, {G, A, A, S, R, G, R}, "Step Forward and Back"},
    {1036, 1036, W, {G, A, A, S, R, G, R}, "Back to Start"},
    {1043, 1043, W, {G, A, A, S, R, G, R}, "Back to Frame 0 and Forget the Run"},
    {1100, 1100, W, {G, A, A, S, R, G, R}, "Reload the World into the Solver"},
    {1400, 1499, W, {G, A, A, A, R, G, R}, "Show Every Nth Frame"},
    {1500, 1599, W, {G, A, A, A, R, G, R}, "Tracking"},
    {1006, 1006, W, {G, A, A, A, R, G, A}, "Redraw the World"},
    {1110, 1110, W, {G, A, A, A, R, G, R}, "Snap Turns"},
    {1089, 1089, W, {G, A, A, A, R, G, R}, "Lock the World"},
    {1026, 1026, W, {G, A, A, A, R, G, R}, "Select Controls First"},
    {1084, 1084, W, {G, A, A, A, R, G, A}, "Grid"},
    {1050, 1050, W, {G, A, A, A, R, G, R}, "Snap to Hot Points"},
    {1085, 1085, W, {G, A, A, A, R, G, A}, "Rulers"},
    {1071, 1071, W, {G, A, A, A, R, G, A}, "Coordinates Bar"},
    {1074, 1074, W, {G, A, A, A, R, G, A}, "Scroll Bars"},
    {1072, 1072, W, {G, A, A, A, R, G, A}, "Frame Tape"},
    {1088, 1088, W, {G, A, A, A, R, G, A}, "Help Line"},
    // Player mode is the program's as well as the world's (it is entered with no document too):
    // each offers the item that changes its own mode.
    {1054, 1054, P, {A, A, A, A, R, A, R}, "Player Mode"},
    {1053, 1053, P, {A, A, A, A, R, A, R}, "Leave Player Mode"},
    // Whether the meters keep their values over the run, and their values erased: the record's
    // columns are made again, so a run that records stops first. A script may set them while
    // the world plays, as it sets what the meters show.
    {1161, 1162, W, {G, A, A, S, R, A, R}, "Retain and Erase Meter Values"},
    {1125, 1127, W, {G, A, K, S, R, G, R}, "Read Data Table"},
    {1130, 1135, W, {G, A, A, S, R, G, R}, "Link to External Table"},
    {5700, 5709, W, {G, A, K, K, R, G, R}, "Vectors"},
    {10424, 10425, W, {G, A, A, A, R, G, R}, "Vector Display and Lengths"},
    // The settings of the fields are not changed while the world runs (a field the world lacks
    // is added by its item); the centre of mass is shown or added, asking first as every edit of
    // a world that shows a run does.
    {10420, 10423, W, {G, A, K, G, R, G, R}, "Force Fields"},
    {10430, 10430, W, {G, A, K, G, R, G, R}, "New Custom Constraint"},
    {1076, 1076, W, {G, A, A, A, R, G, R}, "Axes"},
    {1105, 1105, W, {G, A, K, K, R, G, R}, "Centre of Mass"},
    // Script
    {5515, 5515, P, {A, A, A, A, R, G, R}, "Run Script"},
    {5503, 5504, P, {A, A, A, A, R, G, R}, "New Script and Open Script"},
    {5521, 5545, P, {A, A, A, A, R, A, R}, "the scripts of the Scripts menu"},
    // Meter: the selected object's meters.
    {5001, 5099, W, {G, A, K, K, R, G, R}, "meters"},
    // Input: the selected object's inputs (a gear pair's among them), and the kinds an input can
    // be. An input drives what the run reads, so at a later frame it asks first; made during a
    // run it starts at the value the run already reads, and the run goes on with it.
    {5200, 5399, W, {G, A, K, A, R, G, R}, "inputs"},
    {5410, 5419, W, {G, A, K, K, R, G, R}, "inputs of a gear pair"},
    {5420, 5423, W, {G, A, K, K, R, G, R}, "kinds of input"},
    // Window
    {24335, 24335, P, {G, A, A, A, R, G, A}, "Arrange Icons"},
    {24336, 24337, P, {G, A, A, A, R, A, A}, "Tile and Cascade"},
    {24338, 24338, P, {A, A, A, A, R, A, A}, "Show Clipboard"},
    {10000, 10001, W, {G, A, A, A, R, G, A}, "Properties window"},
    {10100, 10101, W, {G, A, A, A, R, G, A}, "Position window"},
    {10200, 10201, W, {G, A, A, A, R, G, A}, "Point Table window"},
    // Help
    {931, 931, P, {A, A, A, A, R, A, A}, "About"},
    // The roads that are not menu items. A tool's press or an object's drag at a later frame
    // asks first, as every edit of a world that shows a run does; a script's change is judged
    // as its menu item's would be, and refused with a word while a script runs the world or
    // something of the user's works on it.
    {TCommandStateTable::kRoadPlacingTool, TCommandStateTable::kRoadPlacingTool, W,
     {G, A, K, K, R, G, R}, "a palette tool's press"},
    {TCommandStateTable::kRoadDrag, TCommandStateTable::kRoadDrag, W, {G, A, K, K, R, G, R},
     "a drag of objects"},
    {TCommandStateTable::kRoadScriptMaker, TCommandStateTable::kRoadScriptMaker, W,
     {G, A, K, K, R, K, R}, "a script's new object"},
    {TCommandStateTable::kRoadScriptEdit, TCommandStateTable::kRoadScriptEdit, W,
     {G, A, K, K, R, K, R}, "a script's change of objects"},
};

bool Active(const TCommand* run) {
  return run != nullptr && run->IsStopped() == 0 && run->IsDone() == 0;
}

}  // namespace

bool TCommandStateTable::WorldRuns(const TWorldDoc& world) {
  const std::vector<TCommand*>& runs = world.RunningCommands();
  return std::any_of(runs.begin(), runs.end(), Active);
}

std::span<const Row> TCommandStateTable::Rows() {
  return kRows;
}

const Row* TCommandStateTable::Find(int16_t command) {
  const auto number = static_cast<uint16_t>(command);
  const auto found = std::find_if(std::begin(kRows), std::end(kRows), [number](const Row& row) {
    return number >= row.first && number <= row.last;
  });
  return found != std::end(kRows) ? &*found : nullptr;
}

bool TCommandStateTable::ScriptRuns() {
  const TCommand* const run = CurrentRunCommandInProgress();
  if (!Active(run)) return false;
  const TCommandHandler* const application = TCommandHandler::Application();
  return application == nullptr || !application->IsQueued(run);
}

bool TCommandStateTable::AnyRunGoesOn() {
  return Active(CurrentRunCommandInProgress());
}

namespace {

bool UsersCommandWaits(const TCommandDocument& document) {
  const TCommandHandler* const application = TCommandHandler::Application();
  return application != nullptr && application->HoldsWaitingCommandOf(document);
}

// Only a script's call can reach a world the user's open dialog or question works on: the
// user's own input goes to what is open. A change of the user's that waits in the queue (a
// value a property window sent) still holds its objects: a script's command performed at once
// would go ahead of it, and might take them away. A quit holds every world, and the program.
bool ScriptCallMeetsTheUsersWork(const TWorldDoc* front) {
  if (!ScriptCalls()) return false;
  if (TQuitInProgress::Stands()) return true;
  const TCommandDocument* const document = front != nullptr ? front->GetDocument() : nullptr;
  return document != nullptr &&
         (DocumentInUseOutsideTheScript(*document) || UsersCommandWaits(*document));
}

int& QuitScopes() {
  static int scopes = 0;
  return scopes;
}

}  // namespace

TQuitInProgress::TQuitInProgress() { ++QuitScopes(); }

TQuitInProgress::~TQuitInProgress() { --QuitScopes(); }

bool TQuitInProgress::Stands() { return QuitScopes() > 0; }

TCommandStateTable::State TCommandStateTable::StateOf(int16_t command, const TWorldDoc* front) {
  if (ScriptCallMeetsTheUsersWork(front)) return State::kInUse;
  if (ScriptRuns()) return State::kScriptRunning;
  const Row* const row = Find(command);
  const bool program = row != nullptr && row->scope == Scope::kProgram;
  if (program && AnyRunGoesOn()) return State::kRunning;
  if (front == nullptr) return State::kNoDocument;
  // A world that plays takes no edits, running or not.
  if (front->GetPlayerMode() != 0) return State::kPlayer;
  if (WorldRuns(*front)) return State::kRunning;
  return front->CurrentFrame() > 0 ? State::kLaterFrame : State::kAtStart;
}

TCommandStateTable::Answer TCommandStateTable::AnswerIn(int16_t command, State state) {
  const Row* const row = Find(command);
  if (row == nullptr) return Answer::kAct;
  return row->answers[static_cast<size_t>(state)];
}

TCommandStateTable::Answer TCommandStateTable::Admit(int16_t command, TWorldDoc* front) {
  const Answer answer = AnswerFor(command, front);
  if (answer != Answer::kStopThenAct) return answer;
  if (front != nullptr) StopAndEndRuns(*front);
  const Row* const row = Find(command);
  if (row != nullptr && row->scope == Scope::kProgram) {
    const TCommand* const run = CurrentRunCommandInProgress();
    if (run != nullptr && run->GetWorld() != nullptr) StopAndEndRuns(*run->GetWorld());
  }
  return answer;
}

bool TCommandStateTable::Admits(int16_t command, TWorldDoc* front) {
  switch (Admit(command, front)) {
    case Answer::kGrey:
      return false;
    case Answer::kRefuse:
      Refuse();
    default:
      return true;
  }
}

bool TCommandStateTable::AdmitsHand(int16_t road, const TWorldDoc* world) {
  switch (AnswerFor(road, world)) {
    case Answer::kGrey:
      return false;
    case Answer::kRefuse:
      MessageBeep(0);
      return false;
    default:
      return true;
  }
}

bool TCommandStateTable::RefusesScript(int16_t command, const TWorldDoc* world) {
  if (!ScriptCalls() || AnswerFor(command, world) != Answer::kRefuse) return false;
  NoteScriptRefused();
  return true;
}

void TCommandStateTable::Refuse() {
  constexpr int16_t kErrNotAvailable = -1720;
  constexpr int32_t kNotAvailableMessage = (32609 << 16) | 17;
  ThrowFailure(kErrNotAvailable, kNotAvailableMessage);
}

int16_t TCommandStateTable::ItemCommand(UINT id) {
  const auto command = static_cast<int16_t>(static_cast<uint16_t>(id));
  if (Find(command) != nullptr || (id & kAlternateCommandBit) == 0) return command;
  // The other variant of an item carries the alternate bit (the Window menu's carry it always).
  return static_cast<int16_t>(id & ~UINT{kAlternateCommandBit});
}

void TCommandStateTable::GreyWhatIsNotOffered(HMENU menu, const TWorldDoc* front) {
  if (menu == nullptr) return;
  const int32_t count = GetMenuItemCount(menu);
  for (int32_t position = 0; position < count; ++position) {
    if (const HMENU submenu = GetSubMenu(menu, position)) {
      GreyWhatIsNotOffered(submenu, front);
      continue;
    }
    const UINT id = GetMenuItemID(menu, position);
    if (id == kMenuNotFound || id == 0) continue;
    if (!Offered(ItemCommand(id), front))
      EnableMenuItem(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_GRAYED);
  }
}

void TCommandStateTable::GreyWhatIsNotOffered(const TWorldDoc* front) {
  const HWND frame = GetMenuFrame();
  if (frame != nullptr) GreyWhatIsNotOffered(GetMenu(frame), front);
}
