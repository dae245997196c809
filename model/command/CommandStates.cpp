#include "model/command/CommandStates.h"

#include <algorithm>
#include <iterator>

#include "core/Failure.h"
#include "core/MenuCommands.h"
#include "model/command/CommandHandler.h"
#include "model/world/RunCommand.h"
#include "model/world/WorldDoc.h"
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
    //  first  last  scope  none start later  run script player
    // File
    {10, 19, P, {A, A, A, G, R, G}, "New"},
    {20, 29, P, {A, A, A, G, R, A}, "Open"},
    // Close closes the window in front, which may be no document's (the clipboard's).
    {31, 31, W, {A, A, A, S, R, A}, "Close"},
    {30, 30, W, {G, A, A, A, R, G}, "Save"},
    {32, 32, W, {G, A, A, A, R, G}, "Save As"},
    {176, 176, W, {G, A, A, A, R, G}, "Page Setup"},
    {178, 178, W, {G, A, A, A, R, G}, "Print"},
    {1753, 1753, W, {G, A, K, S, R, G}, "Import"},
    {1700, 1700, W, {G, A, A, S, R, G}, "Export"},
    {1701, 1701, W, {G, A, A, A, R, G}, "Export Settings"},
    {1710, 1750, W, {G, A, A, S, R, G}, "exports of one kind"},
    {57616, 57631, P, {A, A, A, G, R, A}, "recent files"},
    {36, 36, P, {A, A, A, S, R, A}, "Quit"},
    // Edit
    {101, 101, W, {A, A, A, A, R, A}, "Undo"},
    {103, 103, W, {G, A, K, K, R, G}, "Cut"},
    {104, 104, W, {G, A, A, A, R, A}, "Copy"},
    {105, 105, W, {G, A, K, K, R, G}, "Paste"},
    {106, 106, W, {G, A, K, K, R, G}, "Delete"},
    {1045, 1045, W, {G, A, K, K, R, G}, "Duplicate"},
    {110, 110, W, {G, A, A, G, R, G}, "Select All"},
    {11200, 11200, W, {G, A, A, A, R, G}, "Font"},
    {1104, 1104, W, {G, A, A, A, R, G}, "New Button"},
    {2541, 2542, W, {G, A, A, A, R, G}, "Attach and Detach Picture"},
    {57856, 57856, W, {G, A, K, S, R, G}, "Insert Object"},
    {1600, 1600, W, {G, A, A, A, R, G}, "Properties of the Selection"},
    {10410, 10416, W, {G, A, A, A, R, G}, "properties of a kind of object"},
    {1005, 1005, W, {G, A, A, A, R, G}, "World Simulation"},
    {1014, 1014, W, {G, A, A, A, R, G}, "Numbers and Units"},
    {1077, 1077, W, {G, A, A, A, R, G}, "World View"},
    {1107, 1108, W, {G, A, K, K, R, G}, "Collide and Don't Collide"},
    {1801, 1803, W, {G, A, K, K, R, G}, "Convert"},
    // World
    {1031, 1031, W, {G, A, A, S, R, A}, "Run"},
    {1034, 1034, W, {A, A, A, A, A, A}, "Stop"},
    {1032, 1032, W, {G, A, A, S, R, A}, "Reset"},
    {1101, 1102, W, {G, A, A, S, R, G}, "Step Forward and Back"},
    {1036, 1036, W, {G, A, A, S, R, G}, "Back to Start"},
    {1043, 1043, W, {G, A, A, S, R, G}, "Back to Frame 0 and Forget the Run"},
    {1100, 1100, W, {G, A, A, S, R, G}, "Reload the World into the Solver"},
    {1400, 1499, W, {G, A, A, A, R, G}, "Show Every Nth Frame"},
    {1500, 1599, W, {G, A, A, A, R, G}, "Tracking"},
    {1006, 1006, W, {G, A, A, A, R, G}, "Redraw the World"},
    {1110, 1110, W, {G, A, A, A, R, G}, "Snap Turns"},
    {1089, 1089, W, {G, A, A, A, R, G}, "Lock the World"},
    {1026, 1026, W, {G, A, A, A, R, G}, "Select Controls First"},
    {1084, 1084, W, {G, A, A, A, R, G}, "Grid"},
    {1050, 1050, W, {G, A, A, A, R, G}, "Snap to Hot Points"},
    {1085, 1085, W, {G, A, A, A, R, G}, "Rulers"},
    {1071, 1071, W, {G, A, A, A, R, G}, "Coordinates Bar"},
    {1074, 1074, W, {G, A, A, A, R, G}, "Scroll Bars"},
    {1072, 1072, W, {G, A, A, A, R, G}, "Frame Tape"},
    {1088, 1088, W, {G, A, A, A, R, G}, "Help Line"},
    // Player mode is the program's as well as the world's (it is entered with no document too):
    // each offers the item that changes its own mode.
    {1054, 1054, P, {A, A, A, A, R, A}, "Player Mode"},
    {1053, 1053, P, {A, A, A, A, R, A}, "Leave Player Mode"},
    {1125, 1127, W, {G, A, A, S, R, G}, "Read Data Table"},
    {1130, 1135, W, {G, A, A, S, R, G}, "Link to External Table"},
    {5700, 5709, W, {G, A, K, K, R, G}, "Vectors"},
    {10424, 10425, W, {G, A, A, A, R, G}, "Vector Display and Lengths"},
    // The settings of the fields are not changed while the world runs (a field the world lacks
    // is added by its item); the centre of mass is shown or added, asking first as every edit of
    // a world that shows a run does.
    {10420, 10423, W, {G, A, K, G, R, G}, "Force Fields"},
    {10430, 10430, W, {G, A, K, G, R, G}, "New Custom Constraint"},
    {1076, 1076, W, {G, A, A, A, R, G}, "Axes"},
    {1105, 1105, W, {G, A, K, K, R, G}, "Centre of Mass"},
    // Script
    {5515, 5515, P, {A, A, A, A, R, G}, "Run Script"},
    {5503, 5504, P, {A, A, A, A, R, G}, "New Script and Open Script"},
    {5521, 5545, P, {A, A, A, A, R, A}, "the scripts of the Scripts menu"},
    // Meter: the selected object's meters.
    {5200, 5399, W, {G, A, A, A, R, G}, "meters"},
    {5410, 5419, W, {G, A, A, A, R, G}, "meters of a gear pair"},
    // Input: the selected object's inputs, and the kinds an input can be.
    {5001, 5099, W, {G, A, K, K, R, G}, "inputs"},
    {5420, 5423, W, {G, A, K, K, R, G}, "kinds of input"},
    // Window
    {24335, 24335, P, {G, A, A, A, R, G}, "Arrange Icons"},
    {24336, 24337, P, {G, A, A, A, R, A}, "Tile and Cascade"},
    {24338, 24338, P, {A, A, A, A, R, A}, "Show Clipboard"},
    {10000, 10001, W, {G, A, A, A, R, G}, "Properties window"},
    {10100, 10101, W, {G, A, A, A, R, G}, "Position window"},
    {10200, 10201, W, {G, A, A, A, R, G}, "Point Table window"},
    // Help
    {931, 931, P, {A, A, A, A, R, A}, "About"},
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

TCommandStateTable::State TCommandStateTable::StateOf(int16_t command, const TWorldDoc* front) {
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
