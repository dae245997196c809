#pragma once
// The edit check every editing command of a world runs first, and the world an object is in.

#include <cstdint>
#include <vector>

class TLink;
class TWorldDoc;

// The roads an edit of a world comes by. The question before an edit of a world that holds
// recorded frames ends by saying what happens after Yes, which differs by road.
enum class EditRoad : uint8_t {
  kCommand,     // a menu command, Undo or Redo: abandoned, to be chosen again
  kToolPress,   // a palette tool's press: the press places nothing
  kDrag,        // a drag in the world: the drag moves nothing
  kTypedValue,  // a value typed in a dialog or the coordinates bar: made at the start at once
  kScript       // a script's change: refused, the script to be run again
};

// Asked of the user before an edit of a world that holds recorded frames, one per road.
inline constexpr int16_t kEditRecordedWorldAlert = 1503;
inline constexpr int16_t kPlaceInRecordedWorldAlert = 1505;
inline constexpr int16_t kDragInRecordedWorldAlert = 1506;
inline constexpr int16_t kTypeInRecordedWorldAlert = 1507;
inline constexpr int16_t kScriptInRecordedWorldAlert = 1508;
int16_t RecordedWorldAlert(EditRoad road);

// The world an object is linked with, or null.
TWorldDoc* WorldOf(const TLink& object);
// Whether the world runs or shows a frame past its start: its bodies then hold a frame of the
// run, not the start, so an edit now would make that frame the world's start.
bool ShowsARun(const TWorldDoc& world);
// While the world shows a run the user is asked whether to reset it (a yes queues the reset),
// and the edit is abandoned silently (error 0) either way; at the start nothing happens. What
// asks before an edit begins (a dialog before it opens) runs this alone.
void RefuseEditOfRun(TWorldDoc& world, EditRoad road = EditRoad::kCommand);
// The one check before any change of a world's objects, whatever road it comes by. A script's
// change is refused (the script gets the general failure, and nothing changes) while a script
// runs the world or something of the user's (a dialog, a question, a drag, the close question)
// works on it. Otherwise RefuseEditOfRun; an edit at the start goes ahead and the world
// forgets the frames recorded from it.
void CheckWorldEdit(TWorldDoc& world, EditRoad road = EditRoad::kCommand);
// CheckWorldEdit for a change the user's hand is making now, which a reset must not lose (a
// tool's press, a value typed in a dialog): Yes takes the world back to its start at once and
// the change goes on there; No abandons it silently. The road only chooses the question's text.
void CheckWorldEditThenAct(TWorldDoc& world, EditRoad road = EditRoad::kTypedValue);
// Whether a run may read the object. Decided by what a run never reads, so that an object no one
// thought of counts as read and an edit of it at a later frame asks: the world window's gadgets
// (texts, pictures, buttons, meters, and the controls, which a run reads as it goes and which may
// change during it), the units, the export settings and the look of the vector arrows. The world
// itself counts as read: its own view and frame display settings are told by their tags.
bool SolverTakes(const TWorldDoc& world, const TLink* object);
// Whether a property is only what is shown of an object, which no run reads: its name, its
// colours and lines, whether it and its parts are shown, and the world's view, window and frame
// display settings. A change of any other property may reach a run.
bool RunNeverReadsTag(uint32_t tag);
// Document blocks are numbered from this on; the copy the solver is handed leaves them out.
inline constexpr int16_t kFirstDocumentBlock = 5000;
