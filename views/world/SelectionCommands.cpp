/*
 * Builds the commands and drags that act on the world's selection or on a pressed object.
 * MakeSelectionCommand tries the vertex command first and otherwise hands the selection to a
 * dependents action, whose keeper moves objects between the world and a stored stream. The
 * keeper's identifiers and stream belong together: detaching fills both, attaching reads both, and
 * committing drops the stream. The two drag makers differ in how they find their target, then
 * share one helper that delivers the press and starts the drag.
 */
#include "views/world/SelectionCommands.h"

#include <algorithm>
#include <utility>

#include "bodies/Polygon.h"
#include "constraints/CurvedSlot.h"
#include "core/Keys.h"
#include "model/filing/ChangeRecorder.h"
#include "model/world/WorldDeleteCommand.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"
#include "views/world/ClipboardCommands.h"
#include "views/world/MainWorldView.h"

namespace {

// The object comes from the world's selection, which is what makes it selected; its own
// selected-vertex query also asks for a display mark that the world does not keep, so the
// vertex index itself is read.
int32_t SelectedVertexOf(TThing& thing) {
  if (auto* polygon = dynamic_cast<TPolygon*>(&thing)) return polygon->GetSelectedVertex();
  if (auto* slot = dynamic_cast<TCurvedSlot*>(&thing)) return slot->GetSelectedVertex();
  return thing.HasSelectedVertex();
}

// Index 0 counts as no selected vertex, so an object with vertices but none selected does not
// qualify.
bool EditsVertices(TLink* object) {
  auto* thing = dynamic_cast<TThing*>(object);
  return thing != nullptr && thing->HasVertices() != 0 && SelectedVertexOf(*thing) != 0;
}

// Takes the press and starts the drag on the grabbed object at the press's world point.
template <class Tracker>
std::unique_ptr<Tracker> StartGeometryDrag(std::unique_ptr<Tracker> tracker,
                                           const TGeometryDragPlace& place, const MacPoint& point,
                                           TLink* grabbed, bool freeMouse,
                                           const TEventRecord& press) {
  // Set before the press and the start of the drag, so that the mouse is free from the first
  // movement.
  if (freeMouse) tracker->SetConstrainsWhileTracking(0);
  // The press selects what it lands on, as every press on an object does: the tracker knows the
  // object before it takes the press.
  tracker->SetHitObject(grabbed);
  // The press is const here, while HandleEvent gets an event of its own to work on.
  TEventRecord copy = press;
  tracker->HandleEvent(copy);
  tracker->StartDrag(place.view.ViewToWorld(point), grabbed);
  return tracker;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TWorldObjectKeeper

void TWorldObjectKeeper::DetachObjects(std::vector<TLink*>& objects) {
  // In the world's order, so that reading them back keeps it; the background never goes.
  std::vector<TLink*> going;
  // With 0, 3, 5 and 8 in the world and 8, 0 and 3 asked for, going becomes 3, 8: the world's
  // order, without the background.
  for (TLink* object : world_.Objects())
    if (object->GetIdentifier() != 0 &&
        std::find(objects.begin(), objects.end(), object) != objects.end())
      going.push_back(object);
  // The identifiers are read while the objects are still in the world; BringObjectsBack needs them
  // in the same order as the stream.
  identifiers_.clear();
  for (TLink* object : going) identifiers_.push_back(static_cast<int16_t>(object->GetIdentifier()));
  aside_ = TakeObjectsOut(world_, going);
  objects.clear();
}

// The list is replaced by the objects that come back, so callers must use these pointers and not
// ones kept from before the detach.
void TWorldObjectKeeper::AttachObjects(std::vector<TLink*>& objects) {
  objects = BringObjectsBack(world_, aside_, identifiers_);
}

// After this there is nothing left to attach, so it must not run while undo may still be asked
// for.
void TWorldObjectKeeper::CommitAttached(const std::vector<TLink*>&) { aside_.Clear(); }

void TWorldObjectKeeper::RefreshDependents() { world_.WorldChanged(); }

TWorldHost& TWorldObjectKeeper::Host() { return world_.Host(); }

// ---------------------------------------------------------------------------------------------
// TVertexEditCommand

void TVertexEditCommand::InitVertexEdit(int16_t commandNumber, TWorldDoc& world) {
  const bool copies = commandNumber == kCmdCopy;
  InitAction(commandNumber, nullptr, &world, copies ? 0 : 1);
  // Copying changes nothing that undo would take back.
  if (copies) SetCausesChange(0);
  SetKeepsSelection(0);
  objects_.clear();
  // The selection is captured here; later steps use this list and do not look at the selection
  // again. The cast holds because EditsVertices has already found a TThing.
  for (TLink* object : world.Selection())
    if (EditsVertices(object)) objects_.push_back(static_cast<TThing*>(object));
}

void TVertexEditCommand::BeforePrepare() {
  NoteChangeOfAll(std::vector<TLink*>(objects_.begin(), objects_.end()),
                  TChangeRecorder::kWholeObject);
}

void TVertexEditCommand::DoWork() {
  const int16_t command = GetCommandNumber();
  // The list is copied before any vertex is deleted, so a cut still includes the vertices about to
  // go. Cut (103) copies and deletes, copy (104) returns after copying, and clear (106) skips
  // straight to deleting. Just the first object's list is copied, though every object loses its
  // selected vertex.
  if ((command == kCmdCut || command == kCmdCopy) && !objects_.empty()) {
    if (auto* polygon = dynamic_cast<TPolygon*>(objects_.front()))
      polygon->CopyVerticesAsText();
    else if (auto* slot = dynamic_cast<TCurvedSlot*>(objects_.front()))
      slot->CopyPointTable();
  }
  if (command == kCmdCopy) return;
  for (TThing* object : objects_) object->DeleteSelectedVertex();
}

// ---------------------------------------------------------------------------------------------
// Factories

std::unique_ptr<TCommandCore> MakeVertexEditCommand(int16_t commandNumber, TWorldDoc& world) {
  if (world.GetCurrentTool() != TWorldDoc::kPartTool || world.Selection().empty()) return nullptr;
  const std::vector<TLink*>& selection = world.Selection();
  // At least one object must qualify, so a command made here does not start with an empty list.
  if (std::none_of(selection.begin(), selection.end(), EditsVertices)) return nullptr;
  auto command = std::make_unique<TVertexEditCommand>();
  command->InitVertexEdit(commandNumber, world);
  return command;
}

std::unique_ptr<TCommandCore> MakeSelectionCommand(int16_t commandNumber, TWorldDoc& world) {
  // The edit check stands here because MakeVertexEditCommand makes none itself; a caller that uses
  // that one directly must check first.
  CheckWorldEdit(world);
  if (auto vertices = MakeVertexEditCommand(commandNumber, world)) return vertices;
  auto action = std::make_unique<TTracker488>();
  // The action takes ownership of the keeper, which holds a reference to the world: the world must
  // outlive the action.
  action->InitDependents(commandNumber, &world, std::make_unique<TWorldObjectKeeper>(world), 1, 0);
  // The world takes the objects out and gives them back; the selection goes with them.
  action->SetState(1);
  action->SetKeepsSelection(0);
  *action->AttachList() = world.Selection();
  return action;
}

std::unique_ptr<TGeometryDragTracker> MakeTool2002Tracker(const TGeometryDragPlace& place,
                                                          const MacPoint& point, TLink* object,
                                                          bool freeMouse, TLink* start,
                                                          const TEventRecord& press) {
  // With a starting object S, S is grabbed whatever lies under the point. Without S, the object
  // found there is grabbed, and the one passed in serves when nothing is found.
  TLink* found = place.view.FindObjectAt(point);
  TLink* const target = found != nullptr ? found : object;
  TLink* const grabbed = start != nullptr ? start : target;
  if (grabbed == nullptr) return nullptr;
  auto tracker = std::make_unique<TGeometryDragTracker>();
  tracker->InitGeometryDrag(kCmdGeometryDrag, place.trackerView, place.context);
  return StartGeometryDrag(std::move(tracker), place, point, grabbed, freeMouse, press);
}

std::unique_ptr<TGeometryRefDragTracker> MakeTool2003Tracker(const TGeometryDragPlace& place,
                                                             const MacPoint& point, TLink* object,
                                                             bool freeMouse, TLink* start,
                                                             const TEventRecord& press) {
  // Taking the pending object uses it up, so it is asked for just when Control is down; without
  // the key it stays for a later drag. When none is pending, the search goes on as for a plain
  // press.
  TLink* target = IsControlKeyDown() ? place.world.TakePendingObject() : nullptr;
  if (target == nullptr) target = place.view.FindObjectAt(point);
  if (target == nullptr) target = object;
  TLink* const grabbed = start != nullptr ? start : target;
  if (grabbed == nullptr) return nullptr;
  auto tracker = std::make_unique<TGeometryRefDragTracker>();
  tracker->InitGeometryRefDrag(kCmdGeometryRefDrag, place.trackerView, place.context);
  // The reference is the target even when a different starting object is grabbed, and it is set
  // before the helper starts the drag.
  tracker->SetReferenceObject(target);
  return StartGeometryDrag(std::move(tracker), place, point, grabbed, freeMouse, press);
}
