#pragma once
// What every command of the menus does in each state the program can be in: one table that the
// menu set-up and the command switches both read, so that an item is offered exactly when its
// command does something, a key never reaches a greyed command, and a command chosen during a
// run stops the run (and waits for it to end) before it acts.

#include <array>
#include <cstdint>
#include <span>

#include "platform/win32/WindowTypes.h"

class TWorldDoc;

// The program's quit, from its first question (an unsaved script, a changed world) until the
// program ends or the user cancels it. Quit asks about each world once, in turn: a world that a
// script changed after its answer, or opened or made meanwhile, would end unasked and its work
// be lost. So while a quit stands the command table judges every script's call as under the
// user's dialogs (refused, whatever world it reaches or none). Scopes nest.
class TQuitInProgress {
 public:
  TQuitInProgress();
  ~TQuitInProgress();
  TQuitInProgress(const TQuitInProgress&) = delete;
  TQuitInProgress& operator=(const TQuitInProgress&) = delete;

  // Whether a quit stands now.
  static bool Stands();
};

class TCommandStateTable {
 public:
  // The states a command can be chosen in, in the order of a row's answers.
  enum class State : uint8_t {
    kNoDocument,     // no world in front
    kAtStart,        // the front world at rest at its first frame
    kLaterFrame,     // the front world at rest at a later frame: its run is kept
    kRunning,        // the front world runs (for the program's own commands: any world runs)
    kScriptRunning,  // a script runs a world: the user's input is looked at between its slices
    kPlayer,         // the front world plays: nothing is edited
    // A script's call reaches a world that a dialog, question, file dialog, drag or close
    // question of the user's works on: what is open goes on with the world once the script is
    // done, so the script is refused and the world is left as the user sees it. While the
    // program quits every script's call is in this state, whatever world it reaches or none.
    kInUse,
  };
  static constexpr int kStateCount = 7;

  // The roads by which a change reaches a world other than a menu item, with rows of their own
  // (numbers no menu item carries).
  enum Road : uint16_t {
    kRoadPlacingTool = 60001,  // a palette tool's press that makes an object
    kRoadDrag = 60002,         // a drag that moves, resizes, turns or reshapes objects
    kRoadScriptMaker = 60003,  // a script's member that makes an object
    kRoadScriptEdit = 60004,   // a script's property set or other change of a world's objects
  };

  enum class Answer : uint8_t {
    kAct,          // the command works
    kAsk,          // the command works, asking first before a change the solver sees
    kStopThenAct,  // the world's runs stop and leave its running list, then the command works
    kRefuse,       // the command is refused with a word why
    kGrey,         // the item is greyed, its key does nothing and the command is dropped
  };

  // Whose run decides the running state: the front world's, or any world's (the program's own
  // commands, which open, make or end documents).
  enum class Scope : uint8_t { kWorld, kProgram };

  struct Row {
    // Command numbers as the menu items carry them (the framework's go beyond 32767).
    uint16_t first;
    uint16_t last;
    Scope scope;
    std::array<Answer, kStateCount> answers;
    const char* what;  // the item or family, for the reader and for messages of tests
  };

  static std::span<const Row> Rows();
  // The row that holds the command, or null for a command no menu names.
  static const Row* Find(int16_t command);
  // The command of a menu item's id as the table names it: the id may carry the alternate bit.
  static int16_t ItemCommand(UINT id);

  // The state the command is chosen in with that world in front (null for none).
  static State StateOf(int16_t command, const TWorldDoc* front);
  // The answer of the command's row in the state; a command without a row acts (its own
  // handler decides).
  static Answer AnswerIn(int16_t command, State state);
  static Answer AnswerFor(int16_t command, const TWorldDoc* front) {
    return AnswerIn(command, StateOf(command, front));
  }
  static bool Offered(int16_t command, const TWorldDoc* front) {
    return AnswerFor(command, front) != Answer::kGrey;
  }

  // The switch's answer before it makes the command: the command's cell now. For a cell that
  // stops the run, the runs (the front world's; for the program's own commands the program's
  // run too) have stopped and left their world's running list when this returns, so that the
  // command then finds the world at rest. The caller drops a greyed command and refuses a
  // refused one.
  static Answer Admit(int16_t command, TWorldDoc* front);
  // A refused command's word why: the failure that says the command is not available now.
  [[noreturn]] static void Refuse();
  // Admit for a switch that has no refusal command of its own: false for a dropped command,
  // the failure of Refuse for a refused one, true for a command that goes on to be made.
  static bool Admits(int16_t command, TWorldDoc* front);

  // Greys every item of the program's menu bar (or of the menu and its submenus) whose command
  // the table greys now; run after the handlers have enabled what applies, so that nothing they
  // enabled offers what its command would drop.
  static void GreyWhatIsNotOffered(const TWorldDoc* front);
  static void GreyWhatIsNotOffered(HMENU menu, const TWorldDoc* front);

  // The gate of a road that is no menu item, for the user's own hand (a tool's press, a drag):
  // false when the row drops it (a world that plays) or refuses it (with a beep: a script runs
  // a world); true when it goes on, asking first where the row says so.
  static bool AdmitsHand(int16_t road, const TWorldDoc* world);

  // The gate of a script's call: true when the command's (or road's) row refuses it in the
  // world's state now. The call is then noted as refused, so that the script gets the failure
  // that says a document is in use (whatever level the refusal is caught at), and nothing
  // changes. False while no script calls.
  static bool RefusesScript(int16_t command, const TWorldDoc* world);

  // Whether a script runs a world now (a run performed at once, never queued).
  static bool ScriptRuns();
  // Whether any run of the program goes on.
  static bool AnyRunGoesOn();
  // Whether a run of that world goes on.
  static bool WorldRuns(const TWorldDoc& world);
};
