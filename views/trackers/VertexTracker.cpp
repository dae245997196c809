/*
 * Handles the press of a vertex edit and its undo: phase 0 either selects the vertex given or
 * inserts one at the press point and selects that, while later phases are left to the base.
 * inserted_ records whether this command added a vertex; redo, undo and a refused drag use it with
 * insertAfter_ to put that vertex in or take it out. Before the edit the body and the objects tied
 * to it are noted, and afterwards a geometry refresh runs where one is needed.
 */
#include "views/trackers/VertexTracker.h"

#include <algorithm>
#include <utility>

#include "core/Failure.h"
#include "model/filing/ChangeRecorder.h"
#include "views/trackers/GeometryRefreshCommand.h"

void TVertexTracker::InitVertexTracker(TTrackerView* view, TActionContext* world, TLink* body,
                                       int16_t insertAfter, int16_t vertex,
                                       const TVector& start) {
  // The cast gives null for a body that is no TVertexBody, which the other overload then turns
  // into a failure.
  InitVertexTracker(view, world, body, dynamic_cast<TVertexBody*>(body), insertAfter, vertex,
                    start);
}

void TVertexTracker::InitVertexTracker(TTrackerView* view, TActionContext* world, TLink* body,
                                       TVertexBody* vertices, int16_t insertAfter,
                                       int16_t vertex, const TVector& start) {
  InitDrag(kCmdEditVertices, view, world);
  vertex_ = vertex;
  start_ = start;
  insertAfter_ = insertAfter;
  inserted_ = 0;
  if (vertices == nullptr || !vertices->AllowsVertexEditing()) ThrowFailure(0, 0);
  bodyLink_ = body;
  body_ = vertices;
  SetRedrawWhenChanged(1);
  SetHitObject(body);
}

TCommandCore* TVertexTracker::TrackStep(int16_t phase, const QV_CPoint& anchor,
                                        const QV_CPoint& previous, const QV_CPoint& next,
                                        bool mouseMoved, const TVector& anchorWorld,
                                        const TVector& previousWorld, const TVector& nextWorld,
                                        bool moved) {
  TCommandCore* const result = TSelectionDragTracker::TrackStep(
      phase, anchor, previous, next, mouseMoved, anchorWorld, previousWorld, nextWorld, moved);
  if (phase != 0) return result;
  if (vertex_ != 0) {
    body_->SelectVertex(vertex_);
    return result;
  }
  // The member itself is passed, so a position the body moves on is kept; with insertAfter_ at 2
  // after the call, the new vertex is number 3.
  body_->InsertVertex(insertAfter_, anchorWorld);
  body_->SelectVertex(static_cast<int16_t>(insertAfter_ + 1));
  insertedPoint_ = anchorWorld;
  inserted_ = 1;
  MarkChanged();
  return result;
}

void TVertexTracker::Redo() {
  TSelectionDragTracker::Redo();
  if (inserted_ == 0 || body_ == nullptr) return;
  // A copy is passed, so that insertAfter_ keeps the position from the press and undo still
  // removes vertex insertAfter_ + 1.
  int16_t after = insertAfter_;
  body_->InsertVertex(after, insertedPoint_);
  body_->SelectVertex(static_cast<int16_t>(insertAfter_ + 1));
}

void TVertexTracker::Undo() {
  TSelectionDragTracker::Undo();
  if (inserted_ == 0 || body_ == nullptr) return;
  body_->RemoveVertex(static_cast<int16_t>(insertAfter_ + 1));
}

bool TVertexTracker::AdmitsTrackedChange() {
  if (TSelectionDragTracker::AdmitsTrackedChange()) return true;
  if (inserted_ != 0 && body_ != nullptr) {
    body_->RemoveVertex(static_cast<int16_t>(insertAfter_ + 1));
    // Clearing the flag keeps a later undo from removing a vertex that is already gone.
    inserted_ = 0;
  }
  return false;
}

void TVertexTracker::BeforePrepare() {
  TSelectionDragTracker::BeforePrepare();
  std::vector<TLink*> noted{bodyLink_};
  const auto note = [&noted](TLink* object) {
    if (std::find(noted.begin(), noted.end(), object) == noted.end()) noted.push_back(object);
  };
  for (TLink* object : body_->AttachedObjects())
    note(object);
  for (TLink* object : TGeometryRefreshCommand::JoinedTo({bodyLink_}))
    note(object);
  NoteChangeOfAll(noted, TChangeRecorder::kWholeObject);
}

void TVertexTracker::DoWork() {
  TSelectionDragTracker::DoWork();
  if (HasChanged() == 0 || bodyLink_ == nullptr) return;
  // The selection, or else the body reshaped, which vertex editing need not select.
  std::vector<TLink*> objects = TGeometryRefreshCommand::SelectionOf(GetContext());
  if (objects.empty()) objects.push_back(bodyLink_);
  if (!TGeometryRefreshCommand::IsNeededFor(GetContext(), objects)) return;
  TGeometryRefreshCommand refresh;
  refresh.InitRefresh(kCmdEditVertices, GetContext(), GetView(), std::move(objects));
  // The edit's own images hold the selection and what the refresh moves.
  refresh.SetKeepsSelection(0);
  // Performed here directly and not posted, so the refresh is finished within this edit.
  refresh.Perform();
}
