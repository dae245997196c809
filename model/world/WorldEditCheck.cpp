// The edit check every editing command of a world runs first.

#include "model/world/WorldEditCheck.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "core/Failure.h"
#include "model/WorldClassIds.h"
#include "model/command/CommandStates.h"
#include "model/command/DocumentInUse.h"
#include "model/world/RunCommand.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldSettings.h"

TWorldDoc* WorldOf(const TLink& object) {
  for (TLink* linked : object.Linked()) {
    if (auto* world = dynamic_cast<TWorldDoc*>(linked)) return world;
  }
  return nullptr;
}

namespace {

// Asks whether to edit the recorded world. A script sent while the question stands is served
// from its loop: it must not close the document the edit goes on with after Yes.
bool AskToEditRecordedWorld(TWorldDoc& world, EditRoad road) {
  const TDocumentInUse asking(world.GetDocument());
  // Whatever member a script's change comes through, Yes fails its call: the question says so.
  return world.Host().AskYesNo(RecordedWorldAlert(ScriptCalls() ? EditRoad::kScript : road));
}

}  // namespace

int16_t RecordedWorldAlert(EditRoad road) {
  switch (road) {
    case EditRoad::kToolPress:
      return kPlaceInRecordedWorldAlert;
    case EditRoad::kDrag:
      return kDragInRecordedWorldAlert;
    case EditRoad::kTypedValue:
      return kTypeInRecordedWorldAlert;
    case EditRoad::kScript:
      return kScriptInRecordedWorldAlert;
    case EditRoad::kCommand:
      break;
  }
  return kEditRecordedWorldAlert;
}

bool ShowsARun(const TWorldDoc& world) {
  return world.GetRunState() != 0 || world.CurrentFrame() > 0;
}

void RefuseEditOfRun(TWorldDoc& world, EditRoad road) {
  if (!ShowsARun(world)) return;
  // A script's call hears of the answer at once: a reset queued for later would leave it
  // going on at the later frame with its change silently dropped.
  if (ScriptCalls()) {
    CheckWorldEditThenAct(world, EditRoad::kScript);
    return;
  }
  if (AskToEditRecordedWorld(world, road))
    world.Host().PostCommand(world.MakeRunCommand(kCmdReset, 1).release());
  ThrowFailure(kErrNone, 0);
}

namespace {

void RefuseScriptEdit(const TWorldDoc& world) {
  if (TCommandStateTable::RefusesScript(TCommandStateTable::kRoadScriptEdit, &world))
    ThrowFailure(kErrNone, 0);
}

// An edit at the start makes the frames recorded from it stale. A world whose solver holds it
// forgets them when it changes; frames the solver has not taken since they were read or kept
// would otherwise be replayed, or their first state handed to the solver over the edit.
void ForgetStaleFrames(TWorldDoc& world) {
  if (world.LastFrame() > 0 && world.IsSolverWorldLoaded() == 0) world.ResetHistory(1);
}

// The world's runs stop and it shows its first frame now, not on a later pass.
void ResetNow(TWorldDoc& world) {
  StopAndEndRuns(world);
  std::unique_ptr<TCommand> reset = world.MakeRunCommand(kCmdReset, 1);
  if (reset) reset->Perform();
  if (ShowsARun(world)) ThrowFailure(kErrNone, 0);
}

}  // namespace

void CheckWorldEditThenAct(TWorldDoc& world, EditRoad road) {
  RefuseScriptEdit(world);
  if (ShowsARun(world)) {
    if (!AskToEditRecordedWorld(world, road)) {
      // A script's change the user said No to fails the script's call.
      NoteScriptRefused();
      ThrowFailure(kErrNone, 0);
    }
    ResetNow(world);
    // A script may have read the later frame before this change (a position it adds to):
    // going on would carry those values into the start. Its call fails instead, telling the
    // script the world went back to its start, so that it is run again there.
    if (ScriptCalls()) {
      NoteScriptWentToStart();
      ThrowFailure(kErrNone, 0);
    }
  }
  ForgetStaleFrames(world);
}

void CheckWorldEdit(TWorldDoc& world, EditRoad road) {
  RefuseScriptEdit(world);
  RefuseEditOfRun(world, road);
  ForgetStaleFrames(world);
}

namespace {

// Not a class the model knows by name: the export settings live further up.
constexpr int16_t kExportSettingsClass = 407;

// The classes whose objects no run reads.
constexpr int16_t kClassesRunNeverReads[] = {
    world_class::kGadget,        // texts, pictures, buttons, meters and controls
    world_class::kUnitHandler,   // units and number format
    kExportSettingsClass,        // what an export writes
    world_class::kVectorHandler  // the look of the vector arrows
};

// What is shown of an object, and of the world, and never read by a run.
constexpr uint32_t kTagsRunNeverReads[] = {
    // Any object: its name, whether it and its name are shown, its colour.
    MakeTag("name"), MakeTag("show"), MakeTag("shoN"), MakeTag("hidN"), MakeTag("colr"),
    // A body's fill colour, its outline track, its centre mark and its pen.
    MakeTag("fiCo"), MakeTag("trkO"), MakeTag("shwG"), MakeTag("thik"),
    // A gear's icons and rod lines.
    MakeTag("SGcg"), MakeTag("SGRd"),
    // The world's frames shown (every Nth), how often its tracks are stamped, the velocity
    // handles it offers to drag, its scale, the width it shows and the zoom to fit.
    MakeTag("sk p"), MakeTag("st b"), MakeTag("svvP"), MakeTag("zSca"), MakeTag("zWin"),
    MakeTag("zExt"),
    // The world window's furniture, its tracks and its background.
    kTagScrollBars, kTagInlineHelp, kTagFrameIndicator, kTagHelpLine, kTagGridLines, kTagRulers,
    kTagCoordinates, kTagOutputDisplay, kTagTrackThreads, kTagBackground};

}  // namespace

bool SolverTakes(const TWorldDoc&, const TLink* object) {
  if (object == nullptr) return false;
  return std::none_of(std::begin(kClassesRunNeverReads), std::end(kClassesRunNeverReads),
                      [object](int16_t id) { return object->IsMemberClass(id); });
}

bool RunNeverReadsTag(uint32_t tag) {
  return std::find(std::begin(kTagsRunNeverReads), std::end(kTagsRunNeverReads), tag) !=
         std::end(kTagsRunNeverReads);
}
