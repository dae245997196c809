/*
 * Turns mouse gestures in a world view into calls on TTrackerWorld, which holds the selection; the
 * trackers keep only what one gesture needs. TrackStep receives the gesture as phase 0 for the
 * press, 1 for movement and 2 for the release. The rubber band gathers the covered objects at each
 * movement, derives the selection from them and redraws its frame, so the selection is up to date
 * before the release. The press tracker does its selecting in HandleEvent, while its TrackStep
 * acts only on the press of a double click. Each tracker must be initialised before it gets
 * events, because that sets the world pointer its methods use without a check.
 */
#include "views/trackers/SelectionTrackers.h"

#include <algorithm>

#include "core/Failure.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"
#include "platform/win32/WindowMessages.h"
#include "views/trackers/FeedbackPen.h"
#include "views/trackers/TrackerWorld.h"

namespace {

// A null context fails with -108 just like one of the wrong class, since dynamic_cast gives null
// for both.
TTrackerWorld* WorldOf(TActionContext* context) {
  auto* world = dynamic_cast<TTrackerWorld*>(context);
  if (world == nullptr) ThrowFailure(-108, 0);
  return world;
}

TFeedbackPort* PortOf(TTrackerView* view) { return dynamic_cast<TFeedbackPort*>(view); }

bool Contains(const std::vector<TLink*>& list, const TLink* object) {
  return std::find(list.begin(), list.end(), object) != list.end();
}

}  // namespace

// ---- Rubber band -------------------------------------------------------------------------------

void TRubberBandTracker::InitRubberBand(TTrackerView* view, TActionContext* world) {
  InitTracker(kCmdSelectTracking, view, world, 0, 0);
  world_ = WorldOf(world);
  SetCausesChange(0);
  SetFixedView(1);
  inside_.clear();
  selectedAtPress_.clear();
  framed_ = false;
  SetFeedbackPending(1);
  SetFeedbackArmed(1);
}

TCommandCore* TRubberBandTracker::TrackStep(int16_t phase, const QV_CPoint& anchor,
                                            const QV_CPoint&, const QV_CPoint& next,
                                            bool mouseMoved, const TVector&, const TVector&,
                                            const TVector&, bool moved) {
  try {
    if (phase == 0) Press(anchor);
    if (phase == 1 && (mouseMoved || moved)) Move(anchor, next, mouseMoved, moved);
    if (phase == 2) Release(anchor);
  } catch (...) {
    // A failed gesture leaves neither the frame nor the pacing timer behind.
    if (pacing_) world_->StopPacing();
    pacing_ = false;
    EraseFrame(anchor);
    throw;
  }
  return this;
}

void TRubberBandTracker::Press(const QV_CPoint& anchor) {
  inside_.clear();
  selectedAtPress_.clear();
  // Without Shift the old selection goes at once, so a press released without movement leaves
  // nothing selected. With Shift the world's selection stays as it is and is only noted, as the
  // base for ApplySelection.
  if (ShiftKey() == 0) {
    world_->DeselectAll();
  } else {
    for (TLink* object : world_->ScreenPositionedObjects())
      if (world_->IsSelected(object)) selectedAtPress_.push_back(object);
    for (TLink* object : world_->WorldPositionedObjects())
      if (world_->IsSelected(object)) selectedAtPress_.push_back(object);
  }
  world_->StartPacing(kPacingTicks);
  // Set only after StartPacing has returned, so the handler in TrackStep stops the timer only if
  // it was started.
  pacing_ = true;
  TFeedbackPen pen(PortOf(TrackerView()), TFeedbackPen::kDashed);
  pen.FrameBetween(anchor, anchor);
  framed_ = true;
  framedAt_ = anchor;
}

// Appends without looking for duplicates, so the caller must first take the objects of the
// requested kind out of inside_.
void TRubberBandTracker::GatherInside(const MacRect& rect, bool screenPositioned,
                                      bool worldPositioned) {
  if (screenPositioned) {
    for (TLink* object : world_->ScreenPositionedObjects())
      if (world_->LiesInRect(object, rect)) inside_.push_back(object);
  }
  if (worldPositioned) {
    for (TLink* object : world_->WorldPositionedObjects())
      if (world_->LiesInRect(object, rect)) inside_.push_back(object);
  }
}

void TRubberBandTracker::Move(const QV_CPoint& anchor, const QV_CPoint& next, bool mouseMoved,
                              bool moved) {
  const MacRect rect = RectBetween(anchor, next);
  const bool gadgets = world_->GadgetSelectionOn();
  // The band lies in the view: when its corner moved, the world's objects are judged again
  // even where the world point, snapped to the grid, stayed on its step.
  moved = moved || mouseMoved;
  if (mouseMoved && gadgets && moved) {
    inside_.clear();
    GatherInside(rect, true, true);
  } else if (moved) {
    // Only world-positioned objects are judged again here; screen-positioned ones already in
    // inside_ keep their place.
    std::erase_if(inside_, [this](TLink* o) { return world_->IsWorldPositioned(o); });
    GatherInside(rect, false, true);
  } else if (mouseMoved && gadgets) {
    std::erase_if(inside_, [this](TLink* o) { return world_->IsScreenPositioned(o); });
    GatherInside(rect, true, false);
  }
  if (moved || (gadgets && mouseMoved)) ApplySelection();
  if (!mouseMoved) return;
  TFeedbackPen pen(PortOf(TrackerView()), TFeedbackPen::kDashed);
  // Drawing the same rectangle again removes it, so the old frame must be redrawn at exactly
  // framedAt_ before the new one is drawn.
  if (framed_) pen.FrameBetween(anchor, framedAt_);
  pen.FrameBetween(anchor, next);
  framed_ = true;
  framedAt_ = next;
}

void TRubberBandTracker::ApplySelection() {
  // Shift is read at every step, not remembered from the press. If it goes down only during the
  // drag, selectedAtPress_ is empty and the result is simply what the band covers.
  if (ShiftKey() == 0) {
    world_->SelectObjects(inside_, false);
    return;
  }
  // Shift turns over the selected state of what the band covers now, against the selection at
  // the press: an object the band has left is as it was before the gesture.
  std::vector<TLink*> result;
  // With A and B selected at the press and the band over B and C, this loop keeps A and the next
  // adds C, giving A and C. Once the band leaves B, the result is A, B and C.
  for (TLink* object : selectedAtPress_)
    if (!Contains(inside_, object)) result.push_back(object);
  for (TLink* object : inside_)
    if (!Contains(selectedAtPress_, object)) result.push_back(object);
  world_->SelectObjects(result, false);
}

void TRubberBandTracker::EraseFrame(const QV_CPoint& anchor) {
  // Without this test a second call, such as one from the failure handler after Release has erased
  // the frame, would draw it again.
  if (!framed_) return;
  TFeedbackPen pen(PortOf(TrackerView()), TFeedbackPen::kDashed);
  pen.FrameBetween(anchor, framedAt_);
  framed_ = false;
}

void TRubberBandTracker::Release(const QV_CPoint& anchor) {
  EraseFrame(anchor);
  if (pacing_) world_->StopPacing();
  pacing_ = false;
  world_->RefreshSelectionDisplay();
}

// ---- Press on an object ------------------------------------------------------------------------

void TTracker480::InitObjectTracker(int16_t commandNumber, TTrackerView* view,
                                    TActionContext* world, uint16_t canUndo, int32_t kind) {
  // Initialising drops the hit object and turns select-on-press back on, so SetHitObject and
  // SetSelectOnPress have to be called afterwards.
  hit_ = nullptr;
  world_ = WorldOf(world);
  InitTracker(commandNumber, view, world, canUndo, kind);
  SetCausesChange(0);
  doubleClick_ = 0;
  selectOnPress_ = 1;
}

bool TTracker480::AdmitsTrackedChange() {
  const TWorldDoc* world = ContextWorld();
  if (world == nullptr || hit_ == nullptr) return true;
  std::vector<TLink*> dragged = world_ != nullptr ? world_->SelectedObjects() : std::vector<TLink*>{};
  // The hit object may not be part of the selection, so it is added; if it is there already, the
  // duplicate does not alter the any_of result.
  dragged.push_back(hit_);
  const bool solverSees = std::any_of(dragged.begin(), dragged.end(), [world](const TLink* object) {
    return SolverTakes(*world, object);
  });
  return !solverSees || TCommandBase::AdmitsTrackedChange();
}

void TTracker480::HandleEvent(TEventRecord& event) {
  // Noted before the selection step, which reads it, and kept for TrackStep, which opens the
  // object on phase 0.
  doubleClick_ = event.message == WM_LBUTTONDBLCLK ? 1 : 0;
  TCommandBase::HandleEvent(event);
  SelectHitObject();
}

void TTracker480::SelectHitObject() {
  if (selectOnPress_ == 0) return;
  world_->CheckLowSpace();
  // An unselected object replaces the selection, or joins it with Shift; a press on nothing clears
  // it unless Shift is down. A plain press on an object already selected changes nothing, so a
  // group stays selected when one of its members is pressed.
  if (hit_ == nullptr || !world_->IsSelected(hit_)) {
    if (ShiftKey() == 0) world_->DeselectAll();
    if (hit_ != nullptr) world_->SelectObject(hit_);
    return;
  }
  // The second press of a double click does not deselect, so an object that the first Shift press
  // added stays selected.
  if (ShiftKey() != 0 && doubleClick_ == 0) world_->DeselectObject(hit_);
}

void TTracker480::OpenHitObject(const MacPoint& at) {
  TLink* const opened = hit_ != nullptr ? world_->ObjectOpenedAt(hit_, at) : nullptr;
  const int16_t dialog = opened != nullptr ? world_->PropertiesDialogNumber(opened) : 0;
  const bool plainClick = CommandKey() == 0 && ControlKey() == 0;
  // The dialog needs a nonzero number, neither Command nor Control held, and a world that accepts
  // editing. Otherwise control falls through to the open command, and with either key held the
  // selection is left as it is.
  if (dialog != 0 && plainClick && !world_->RefusesEditing()) {
    world_->DeselectAll();
    world_->SelectObject(opened);
    world_->QueuePropertiesDialog(dialog, opened);
    return;
  }
  // The object that stands for the hit one is what the Properties window shows.
  if (opened != hit_ && plainClick) {
    world_->DeselectAll();
    world_->SelectObject(opened);
  }
  world_->SendToCurrentTarget(kCmdOpenSelection);
}

TCommandCore* TTracker480::TrackStep(int16_t phase, const QV_CPoint& anchor, const QV_CPoint&,
                                     const QV_CPoint&, bool, const TVector&, const TVector&,
                                     const TVector&, bool) {
  if (phase == 0 && doubleClick_ != 0) OpenHitObject(anchor);
  return this;
}
