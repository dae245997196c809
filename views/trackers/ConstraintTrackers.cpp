/*
 * Turns mouse gestures into constraints attached to bodies: a press puts the points of a new
 * constraint down, a drag moves the last one, and the release snaps and attaches the ends and then
 * sets what depends on them, such as a rope's length or a gear's ratio. MakeConstraintTracker
 * chooses and initialises the tracker that suits the constraint's class. TCnstrTracker::TrackStep
 * runs the general drag step and then acts on the phase, 0 for press, 1 for move and 2 for
 * release, through Press, MovePoint and Finish, which the special trackers replace where they
 * differ. Further clicks of a gesture arrive through AddPoint. New objects belong to the placed
 * set until the command is carried out, so a failed release drops them together.
 */
#include "views/trackers/ConstraintTrackers.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "bodies/Body.h"
#include "bodies/Shapes.h"
#include "bodies/Table.h"
#include "bodies/points/Point.h"
#include "constraints/Constraint.h"
#include "constraints/CurvedSlot.h"
#include "constraints/Forces.h"
#include "constraints/Gear.h"
#include "constraints/Pistons.h"
#include "constraints/Ropes.h"
#include "constraints/Slot.h"
#include "core/Failure.h"
#include "model/filing/ChangeRecorder.h"
#include "model/filing/ObjectReader.h"
#include "model/world/WorldDoc.h"
#include "views/trackers/PointTrackers.h"
#include "views/trackers/ShapeTrackers.h"
#include "views/trackers/TrackerWorld.h"
#include "views/world/HotPointSnapper.h"
#include "views/world/TemplateLink.h"

namespace {

inline constexpr int16_t kErrNoObject = -108;
inline constexpr uint32_t kSnapperTag = MakeTag("hpSn");

// Null both for a missing context and for one whose link is not a world, so callers test the
// result once.
TWorldDoc* WorldOf(TActionContext* context) {
  if (context == nullptr) return nullptr;
  TLink& link = context->ContextLink();
  return link.IsMemberClass(TWorldDoc::kClassID) ? static_cast<TWorldDoc*>(&link) : nullptr;
}

THotPointSnapper* SnapperOf(TActionContext* context) {
  if (context == nullptr) return nullptr;
  auto* snapper = dynamic_cast<THotPointSnapper*>(context->FindItem(kSnapperTag));
  // An inactive snapper counts as none, which spares callers a second test.
  return snapper != nullptr && snapper->IsActive() != 0 ? snapper : nullptr;
}

TPoint* AsPoint(TLink* object) { return dynamic_cast<TPoint*>(object); }

// Whether another attached point of the constraint is on the body already.
bool BodyTaken(const TCnstr& constraint, const TPoint& point, const TMass* body) {
  for (TLink* object : constraint.Attached()) {
    const TPoint* other = AsPoint(object);
    // The point itself is left out, or a point already on the body would bar itself from staying
    // there.
    if (other != nullptr && other != &point && other->GetBody() == body) return true;
  }
  return false;
}

// Moves the point but keeps its turn, since SetWorldPosition sets the rotation along with the
// place.
void PutAt(TPoint& point, const TVector& world) {
  point.SetWorldPosition(TVector3(world.x, world.y, point.GetWorldRotation()));
}

// The radius of a circle, or 0 for any other body.
double CircleRadius(TMass* body) {
  // A null body gives 0 as well, because the cast of a null pointer is null. An oval with unequal
  // sides is no circle.
  auto* oval = dynamic_cast<TOval*>(body);
  if (oval == nullptr || !oval->HasEqualSides()) return 0.0;
  return oval->GetShapeRadius();
}

// A rope, separator or pulley line made by dragging its ends starts at the length its points
// span, neither slack nor under strain. A pulley line's wheel points, left on the first end by the
// press, are spread along the line between the ends and raised above it by half the ends' span,
// so that no piece of the line has no length.
void FitNewRope(TCnstr& constraint) {
  // Finish calls this for every new constraint, and those that are not ropes leave here unchanged.
  auto* rope = dynamic_cast<TLRope*>(&constraint);
  if (rope == nullptr || rope->AttachedCount() < 2) return;
  TPoint* first = AsPoint(rope->Attached().front());
  TPoint* last = AsPoint(rope->Attached().back());
  if (first == nullptr || last == nullptr) return;
  const TVector from = first->GetWorldXY();
  const TVector to = last->GetWorldXY();
  const double span = std::hypot(to.x - from.x, to.y - from.y);
  // One piece fewer than points, so the loop from 1 to pieces - 1 visits just the points between
  // the two ends.
  const size_t pieces = rope->Attached().size() - 1;
  for (size_t i = 1; i < pieces; ++i) {
    // Points the user clicked into place stay there.
    TPoint* wheel = AsPoint(rope->Attached()[i]);
    // With both ends in one place there is no line to spread the wheels along, so they stay where
    // they are.
    if (wheel == nullptr || span == 0.0) continue;
    const TVector at = wheel->GetWorldXY();
    // Only wheels still on the first end are moved. The limit scales with the span, so rounding is
    // forgiven alike in small and large worlds.
    if (std::hypot(at.x - from.x, at.y - from.y) > 1e-9 * span) continue;
    // With four points and ends at (0, 0) and (9, 0) there are three pieces, and the wheels go to
    // (3, 4.5) and (6, 4.5).
    const double along = static_cast<double>(i) / static_cast<double>(pieces);
    PutAt(*wheel, TVector(from.x + (to.x - from.x) * along,
                          from.y + (to.y - from.y) * along + span / 2.0));
  }
  // A length given by a formula is the user's and is not replaced by a measured number.
  if (rope->Quantity().IsFormula()) return;
  // Measured after the wheels are spread, so the length covers the raised path and not the
  // straight line.
  rope->Quantity().SetConstant(rope->PathLength());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TCnstrTracker

TCnstrTracker::TCnstrTracker() = default;
TCnstrTracker::~TCnstrTracker() = default;

void TCnstrTracker::InitCnstrTracker(int16_t commandNumber, TTrackerView* view,
                                     TActionContext* world,
                                     std::unique_ptr<TObjectReader> placed, TCnstr* constraint) {
  // Stays null until the base set-up has succeeded. The other methods test it, so a step or query
  // that comes before then does nothing with the constraint.
  constraint_ = nullptr;
  if (constraint == nullptr) ThrowFailure(kErrNoObject, 0);
  // Must be read before placed is moved into the base class, after which the pointer is empty.
  // Placed objects mean a new constraint; without them an existing one is being dragged.
  creating_ = placed != nullptr ? 1 : 0;
  InitDragTracker(commandNumber, view, world, 1, 0, std::move(placed), constraint);
  constraint_ = constraint;
  started_ = 1;
  showFeedback_ = 1;
}

// Null for an index past the end and also for an attached object that is not a point, so callers
// must test the result even when the count is large enough.
TPoint* TCnstrTracker::AttachedPoint(size_t index) const {
  if (constraint_ == nullptr || index >= constraint_->Attached().size()) return nullptr;
  return AsPoint(constraint_->Attached()[index]);
}

TPoint* TCnstrTracker::LastPoint() const {
  if (constraint_ == nullptr || constraint_->Attached().empty()) return nullptr;
  return AsPoint(constraint_->Attached().back());
}

TCommandCore* TCnstrTracker::TrackStep(int16_t phase, const QV_CPoint& anchor,
                                       const QV_CPoint& previous, const QV_CPoint& next,
                                       bool mouseMoved, const TVector& anchorWorld,
                                       const TVector& previousWorld, const TVector& nextWorld,
                                       bool moved) {
  // The drag tracker goes first because it updates the clicks and landings that are read below.
  // Its answer is returned unchanged.
  TCommandCore* const result = TDragTracker::TrackStep(
      phase, anchor, previous, next, mouseMoved, anchorWorld, previousWorld, nextWorld, moved);
  if (constraint_ == nullptr) return result;
  // A gesture ended by a key or off the view leaves the following point at the last click.
  const bool back = EndsAtLastClick();
  currentScreen_ = back ? LastClick() : next;
  if (phase == 0) {
    pressScreen_ = anchor;
    // The landing is kept from the press because the first point is attached only at the release,
    // when LandedAtClick may describe a later click.
    pressLanded_ = LandedAtClick();
    Press(anchorWorld);
  }
  // The dragged point and the constraint are drawn again at every step, and the objects made
  // are shown where they landed at the release.
  if (phase == 1 && (moved || back)) {
    MovePoint(back ? LastClickWorld() : nextWorld);
    ShowChanges();
  }
  if (phase == 2) {
    // Finish can fail with one end attached and the other not. The objects of a new constraint are
    // then dropped, and the failure goes on to the caller.
    try {
      Finish();
    } catch (...) {
      DiscardCreated();
      throw;
    }
    ShowChanges();
  }
  return result;
}

void TCnstrTracker::Press(const TVector& world) {
  // All points of a new constraint start at the press, and the drag then pulls the last one away.
  // An existing constraint keeps its points where they are.
  if (!IsCreating()) return;
  for (TLink* object : constraint_->Attached())
    if (TPoint* point = AsPoint(object)) PutAt(*point, world);
}

void TCnstrTracker::MovePoint(const TVector& world) {
  // For a constraint with a single point the last point is also the first, so the drag moves that
  // one.
  if (TPoint* last = LastPoint()) PutAt(*last, world);
  constraint_->MarkChanged();
}

void TCnstrTracker::ShowChanges() {
  if (auto* shown = dynamic_cast<TTrackerWorld*>(GetContext())) shown->ShowChanges();
}

void TCnstrTracker::Finish() {
  TPoint* first = AttachedPoint(0);
  // This also covers a missing constraint, for which AttachedPoint gives null, so the uses of
  // constraint_ below need no test of their own.
  if (first == nullptr) return;
  SnapAndAttach(*first, pressLanded_);
  TPoint* last = LastPoint();
  // A constraint with one point has the same point first and last, and attaching it a second time
  // with the release's landing would undo the first.
  if (constraint_->AttachedCount() > 1 && last != nullptr && last != first)
    SnapAndAttach(*last, EndsAtLastClick() ? LandedAtClick() : LandedNow());
  // The reference objects are chosen only after both ends have found their bodies.
  for (TLink* object : constraint_->Attached()) constraint_->ChooseReferenceObject(object);
  // Snapping may have moved the ends, so a rope is measured after it.
  if (IsCreating()) FitNewRope(*constraint_);
  constraint_->MarkChanged();
}

bool TCnstrTracker::UsesHotPoints() const { return HasTrackingSnapper(GetContext()); }

void TCnstrTracker::SnapToGrid(TVector& point) {
  // The place before rounding is kept because KeepRoundingOnBody compares it with the rounded one.
  const TVector unrounded = point;
  TDragTracker::SnapToGrid(point);
  KeepRoundingOnBody(GetContext(), unrounded, point);
}

// The last point follows the pointer, so it would otherwise be found beneath it as something to
// snap to.
TLink* TCnstrTracker::SnapExcluded() const {
  return LastPoint();
}

// Puts one point where the gesture left it and attaches it to what lies there. A usable body from
// the landing or the snapper is taken directly; in other cases the world is searched at the chosen
// place.
void TCnstrTracker::SnapAndAttach(TPoint& point, const TLandedPoint& landed) {
  const TVector stands = point.GetWorldXY();
  TLandedPoint where = landed;
  // The landing holds only for a point that still stands there. With a tolerance of 0.1, a point
  // 0.05 away uses it, while one 0.5 away, perhaps moved since by a subclass, is looked up afresh
  // at its own place.
  if (std::hypot(stands.x - landed.world.x, stands.y - landed.world.y) > Tolerance()) {
    where = TLandedPoint{};
    where.world = stands;
    std::unique_ptr<THotPointRecord> snapped;
    THotPointSnapper* snapper = UsesHotPoints() ? SnapperOf(GetContext()) : nullptr;
    MacPoint screen;
    WorldToScreen(stands, screen);
    if (snapper != nullptr &&
        snapper->Snap(POINT{screen.h, screen.v}, stands, &point, snapped) != 0) {
      where.target = snapped->GetTarget();
      where.own = snapped->GetOwnPosition();
      const TVector3 spot = snapped->GetWorldPosition();
      where.world = TVector(spot.x, spot.y);
    }
  }
  TLink* target = where.target;
  // A hot point of a body keeps the point on that body, also one of the body it already lies
  // on: a hot point on the outline may lie a pixel outside it, where nothing but the background
  // would be found.
  if (IsKindOfSafe(target, TMass::kClassID) && target->GetIdentifier() != kBackgroundIdentifier &&
      !BodyTaken(*constraint_, point, static_cast<TMass*>(target))) {
    // Attaching comes before the local position, which is measured on the body the point is then
    // attached to. A point already on that body is not attached again.
    if (target != point.GetBody()) point.AttachToBody(static_cast<TMass*>(target));
    point.SetLocalPosition(TVector3(where.own.x, where.own.y, 0.0));
    point.ForEachLinked(1);
    return;
  }
  // A target that could not be used above, such as the background or a body another end is on,
  // still gives its spot. Without a target the point stays where it stands.
  const TVector at = target != nullptr ? where.world : stands;
  // The point lands on the body under it, one that no other end of the constraint is on.
  if (TWorldDoc* doc = WorldOf(GetContext()))
    PlacePointInWorld(*doc, point, TVector3(at.x, at.y, point.GetWorldRotation()), 0);
  else
    PutAt(point, at);
  point.ForEachLinked(1);
}

void TCnstrTracker::KeepAddedPoint(std::unique_ptr<TLink> point) {
  // Points added before the constraint is placed go with it; later ones join the world at once.
  if (AddPlaced(point)) return;
  TWorldDoc* doc = WorldOf(GetContext());
  if (doc == nullptr) return;
  // Undo takes the point out again with the constraint.
  if (TChangeRecorder* undo = UndoRecorder()) undo->NoteObject(point.get(), true);
  // The recorder was told first because this move leaves the pointer empty.
  doc->AdoptObject(std::move(point));
}

void TCnstrTracker::DiscardCreated() {
  // An existing constraint belongs to the world and is not dropped.
  if (!IsCreating()) return;
  // The constraint and its points are still the placed objects' own: they go with them.
  SetPlaced(nullptr);
  // The constraint has just gone with the placed objects. Clearing the pointer makes later steps
  // stop at their null test and not reach for it.
  constraint_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TCnstrTracker672

void TCnstrTracker672::InitCnstrTracker672(int16_t commandNumber, TTrackerView* view,
                                           TActionContext* world,
                                           std::unique_ptr<TObjectReader> placed,
                                           TCnstr* constraint) {
  InitCnstrTracker(commandNumber, view, world, std::move(placed), constraint);
  flag_ = 0;
  // Lets further clicks add points through AddPoint. Set after the base set-up so that it has the
  // last word.
  SetMultiClick(1);
}

// Adds a point at a further click and answers 1, or answers 0 when nothing was added because there
// is no constraint or the click fell on the last point.
int16_t TCnstrTracker672::AddPoint(const QV_CPoint& screen, const TVector& world) {
  TCnstr* constraint = Constraint();
  if (constraint == nullptr) return 0;
  const int32_t count = constraint->AttachedCount();
  // With two points or fewer a click near the last one still adds a point, and past
  // kMaxEndTestPoints the nearness is no longer tested.
  if (count > 2 && count <= kMaxEndTestPoints) {
    if (TPoint* last = LastPoint()) {
      MacPoint previous;
      WorldToScreen(last->GetWorldXY(), previous);
      // Both distances must be below the limit. Were it 5 pixels, a click 3 across and 4 down
      // would count as on the last point, and one 3 across and 5 down would add a new point.
      if (std::abs(previous.h - screen.h) < kEndDistance &&
          std::abs(previous.v - screen.v) < kEndDistance)
        return 0;
    }
  }
  TActionContext* context = GetContext();
  // Checked before anything is made or attached, so this failure leaves the constraint as it was.
  if (context == nullptr) ThrowFailure(kErrOutOfMemory, 0);
  // The point template's first object; a missing template, or one that holds no point, fails as
  // memory running out does.
  std::unique_ptr<TLink> owned;
  try {
    owned = LoadTemplateLink(kPointTemplate, &context->ContextLink());
  } catch (const QVException&) {
    ThrowFailure(kErrOutOfMemory, 0);
  }
  if (AsPoint(owned.get()) == nullptr) ThrowFailure(kErrOutOfMemory, 0);
  TPoint& point = *AsPoint(owned.get());
  PutAt(point, world);
  // The constraint now refers to the point while owned still owns it, which is why each way out
  // below must settle both.
  constraint->AttachObject(&point);
  try {
    SnapAndAttach(point, LandedNow());
  } catch (...) {
    // The point is destroyed with owned as the failure leaves this method, so the constraint has
    // to let go of it first.
    constraint->DetachObject(&point);
    throw;
  }
  // Ownership moves on only now that the point has its place and body.
  KeepAddedPoint(std::move(owned));
  constraint->MarkChanged();
  ShowChanges();
  return 1;
}

// ---------------------------------------------------------------------------------------------
// TCnstrTracker673

void TCnstrTracker673::InitCnstrTracker673(int16_t commandNumber, TTrackerView* view,
                                           TActionContext* world,
                                           std::unique_ptr<TObjectReader> placed,
                                           TCnstr* constraint) {
  // A null constraint raises its failure here, so the lines below run only with a real one.
  InitCnstrTracker(commandNumber, view, world, std::move(placed), constraint);
  value_ = 0;
  const auto* lockable = dynamic_cast<const TLockableCnstr*>(constraint);
  // The cursor shows the lock as it stands when the tracker is made. A constraint that cannot be
  // locked gets the unlocked one.
  cursor_ = lockable != nullptr && lockable->IsLocked() != 0 ? kCursorLocked : kCursorUnlocked;
  trackingStarted_ = 0;
  SetCursorResource(cursor_);
}

TCommandCore* TCnstrTracker673::TrackStep(int16_t phase, const QV_CPoint& anchor,
                                          const QV_CPoint& previous, const QV_CPoint& next,
                                          bool mouseMoved, const TVector& anchorWorld,
                                          const TVector& previousWorld,
                                          const TVector& nextWorld, bool moved) {
  // Set before the base step, so whatever that step calls during the press already sees the
  // tracking as started.
  if (phase == 0) trackingStarted_ = 1;
  return TCnstrTracker::TrackStep(phase, anchor, previous, next, mouseMoved, anchorWorld,
                                  previousWorld, nextWorld, moved);
}

// ---------------------------------------------------------------------------------------------
// TGearTracker

void TGearTracker::InitGearTracker(int16_t commandNumber, TTrackerView* view,
                                   TActionContext* world, std::unique_ptr<TObjectReader> placed,
                                   TGear* gear) {
  gear_ = nullptr;
  InitCnstrTracker672(commandNumber, view, world, std::move(placed), gear);
  // Set after the base set-up, so gear_ stays null if that fails and TrackStep then leaves the
  // gear alone.
  gear_ = gear;
  ClearFlag();
  // The two ends are all a gear has: no clicks add to them.
  SetMultiClick(0);
}

TCommandCore* TGearTracker::TrackStep(int16_t phase, const QV_CPoint& anchor,
                                      const QV_CPoint& previous, const QV_CPoint& next,
                                      bool mouseMoved, const TVector& anchorWorld,
                                      const TVector& previousWorld, const TVector& nextWorld,
                                      bool moved) {
  // The base step comes first: at the release it attaches both ends through Finish, and only then
  // can the second be centred and the radii be read.
  TCommandCore* const result = TCnstrTracker672::TrackStep(
      phase, anchor, previous, next, mouseMoved, anchorWorld, previousWorld, nextWorld, moved);
  if (gear_ == nullptr || gear_->AttachedCount() < 2) return result;
  // SetRatioFromCircles relies on this test, since it uses both points without checking them
  // again.
  if (AttachedPoint(0) == nullptr || AttachedPoint(1) == nullptr) return result;
  // The first end is centred at the press, so the gear is drawn from the middle of its body during
  // the drag. If that is farther from the press than the tolerance, Finish looks up what lies at
  // the centre and not at the click.
  if (phase == 0) ToBodyCentre(*AttachedPoint(0), LandedAtClick());
  if (phase == 2) {
    ToBodyCentre(*AttachedPoint(1), EndsAtLastClick() ? LandedAtClick() : LandedNow());
    SetRatioFromCircles();
  }
  return result;
}

void TGearTracker::ToBodyCentre(TPoint& point, const TLandedPoint& landed) {
  // A new gear's end lands on the body under it first; another end's body is not taken.
  if (IsCreating()) SnapAndAttach(point, landed);
  TMass* body = point.GetBody();
  // An end on no body or on the background has no centre to go to and stays where it landed.
  if (body == nullptr || body->GetIdentifier() == kBackgroundIdentifier) return;
  TVector centre(0.0, 0.0);
  body->GetPosition(centre);
  // Only the place changes; the point's present rotation is handed back to it.
  point.SetWorldPosition(TVector3(centre.x, centre.y, point.GetWorldRotation()));
  point.ForEachLinked(1);
}

void TGearTracker::SetRatioFromCircles() {
  const double r1 = CircleRadius(AttachedPoint(0)->GetBody());
  const double r2 = CircleRadius(AttachedPoint(1)->GetBody());
  // Both must be circles; a second radius of 0 would give no finite ratio.
  if (r1 <= 0.0 || r2 <= 0.0) return;
  // Radii of 2 and 0.5 give a ratio of 4: the first end's circle is divided by the second's.
  const double ratio = r1 / r2;
  // A huge radius over a tiny one can still overflow to infinity, and the gear then keeps the
  // ratio it had.
  if (!std::isfinite(ratio)) return;
  gear_->Ratio().SetConstant(ratio);
  gear_->Quantity().SetConstant(ratio);
  gear_->MarkChanged();
}

// ---------------------------------------------------------------------------------------------
// TCurvedSlotTracker

TCurvedSlotTracker::~TCurvedSlotTracker() {
  // Ends the tracking state of a gesture that never reached its release. After a release tracking_
  // is 0, so a slot that a failed finish destroyed is not touched here.
  if (slot_ != nullptr && tracking_ != 0) slot_->SetTracking(0);
}

void TCurvedSlotTracker::InitCurvedSlotTracker(int16_t commandNumber, TTrackerView* view,
                                               TActionContext* world,
                                               std::unique_ptr<TObjectReader> placed,
                                               TCurvedSlot* slot) {
  slot_ = nullptr;
  start_ = TVector(0.0, 0.0);
  end_ = TVector(0.0, 0.0);
  InitCnstrTracker(commandNumber, view, world, std::move(placed), slot);
  // A null slot has raised its failure in the set-up above, so slot_ can be used without a test
  // from here on.
  slot_ = slot;
  SetShowFeedback(1);
  // A curve is sketched click by click as well as by a drag: each further click adds a control
  // point, and a click on the last one ends the sketch.
  SetMultiClick(1);
  slot_->SetTracking(1);
  tracking_ = 1;
}

void TCurvedSlotTracker::Press(const TVector& world) {
  TCnstrTracker::Press(world);
  // A new slot's curve is the sketch alone.
  if (IsCreating()) slot_->DeleteAllControlPoints();
  slot_->InvalidateCurve(0);
  // Two points go in at the same place: the first stays as the start, and the second is the
  // follower that MovePoint drags along. An existing slot gets them after the points it has.
  AppendControlPoint(world);
  AppendControlPoint(world);
}

TCommandCore* TCurvedSlotTracker::TrackStep(int16_t phase, const QV_CPoint& anchor,
                                            const QV_CPoint& previous, const QV_CPoint& next,
                                            bool mouseMoved, const TVector& anchorWorld,
                                            const TVector& previousWorld,
                                            const TVector& nextWorld, bool moved) {
  if (slot_ != nullptr && phase == 0) ShowPrompt(kSketchPrompt);
  // Only the release needs work ahead of the base step, so the other phases go straight through.
  if (slot_ == nullptr || phase != 2)
    return TCnstrTracker::TrackStep(phase, anchor, previous, next, mouseMoved, anchorWorld,
                                    previousWorld, nextWorld, moved);
  // The release: the point that followed the mouse goes, and the gesture's ends are kept for
  // the finish.
  ClearPrompt();
  // Tracking ends before the base step because that step may destroy a new slot if the finish
  // fails.
  slot_->SetTracking(0);
  tracking_ = 0;
  // Control points are numbered from 1, so the count is also the number of the last one, the
  // follower.
  slot_->DeleteControlPoint(slot_->ControlPointCount());
  start_ = anchorWorld;
  end_ = nextWorld;
  endScreen_ = next;
  slot_->InvalidateCurve(0);
  // Runs last because it calls Finish, which reads the ends and the shortened curve prepared
  // above.
  return TCnstrTracker::TrackStep(phase, anchor, previous, next, mouseMoved, anchorWorld,
                                  previousWorld, nextWorld, moved);
}

int16_t TCurvedSlotTracker::AddPoint(const QV_CPoint&, const TVector& world) {
  if (slot_ == nullptr) return 0;
  // A click can come in the same step as the pointer's move to it, before the follower has
  // followed: the click's own place is the one kept.
  MovePoint(world);
  // The follower becomes a fixed point and a new follower is laid on top. A press at A gives A A,
  // a click at B makes that A B B, and dropping the follower at the release leaves A B.
  AppendControlPoint(world);
  return 1;
}

void TCurvedSlotTracker::AppendControlPoint(const TVector& world) {
  slot_->InsertControlPoint(slot_->ControlPointCount(), world);
}

// Moves the last control point in place of the last attached point, which stays at the press
// during the sketch.
void TCurvedSlotTracker::MovePoint(const TVector& world) {
  TTable* table = slot_ != nullptr ? slot_->GetPointTable() : nullptr;
  // With fewer than two control points there is no follower, and moving the last would shift the
  // start.
  if (table == nullptr || slot_->ControlPointCount() < 2) return;
  // WorldToLocal converts in place, so it works on a copy. The table holds the points in the
  // slot's own coordinates.
  TVector local = world;
  slot_->WorldToLocal(local);
  table->SetPoint(slot_->ControlPointCount(), local);
  slot_->InvalidateCurve(0);
}

void TCurvedSlotTracker::Finish() {
  if (slot_ == nullptr) return;
  TCnstrTracker::Finish();
  if (slot_->AttachedCount() == 0) return;
  // The curve closes only where the sketch comes back to its start, whatever body it lies on.
  if (slot_->IsClosed()) return;
  // Nearness is judged in pixels, so closing a curve takes the same care at each zoom. The start
  // is converted at the release, in the view as it then stands.
  MacPoint startScreen;
  WorldToScreen(start_, startScreen);
  // Equal world places close the curve at once. Otherwise both distances must be below the limit:
  // were it 6 pixels, 4 across and 5 down would close it, while 4 and 6 would leave it open.
  if (end_ == start_ || (std::abs(endScreen_.h - startScreen.h) < kCloseDistance &&
                         std::abs(endScreen_.v - startScreen.v) < kCloseDistance))
    slot_->SetSplineType(TCurvedSlot::kClosed);
}

// ---------------------------------------------------------------------------------------------
// TCurvedSlotVertexTracker

// The control points as the vertex tracker edits them; undo and redo take the whole table back
// from its images.
class TCurvedSlotVertexTracker::TControlPoints : public TVertexBody {
 public:
  explicit TControlPoints(TCurvedSlot& slot) : slot_(slot) {}
  bool AllowsVertexEditing() const override { return slot_.GetPointTable() != nullptr; }
  void InsertVertex(int16_t& after, const TVector& point) override {
    if (live) slot_.InsertControlPoint(after, point);
  }
  void RemoveVertex(int16_t number) override {
    if (live) slot_.DeleteControlPoint(number);
  }
  void SelectVertex(int16_t number) override { slot_.SelectVertex(1, number); }
  std::vector<TLink*> AttachedObjects() override { return slot_.Attached(); }

  // Cleared at the release. From then on inserting and removing do nothing, so a vertex edit
  // repeated by undo or redo cannot alter a table that is restored whole.
  bool live = true;

 private:
  TCurvedSlot& slot_;
};

TCurvedSlotVertexTracker::TCurvedSlotVertexTracker() = default;

// Covers a tracker that goes away before its release, so the slot does not stay suspended.
TCurvedSlotVertexTracker::~TCurvedSlotVertexTracker() { EndSuspension(); }

void TCurvedSlotVertexTracker::InitCurvedSlotVertex(TTrackerView* view, TActionContext* world,
                                                    TCurvedSlot* slot, int16_t vertex,
                                                    const TVector& start) {
  slot_ = nullptr;
  if (slot == nullptr) ThrowFailure(kErrNoObject, 0);
  // Made before InitVertexTracker, which gets a bare pointer to it, and kept by this tracker for
  // as long as that pointer is in use.
  points_ = std::make_unique<TControlPoints>(*slot);
  InitVertexTracker(view, world, slot, points_.get(), 0, vertex, start);
  slot_ = slot;
  // Started only after the set-up has succeeded, so a failure there leaves nothing to end. The
  // earlier state is kept and handed back by EndSuspension.
  previousSuspension_ = slot_->BeginSuspend();
  suspended_ = 1;
}

void TCurvedSlotVertexTracker::EndSuspension() {
  // Both the release and the destructor call this, and the flag makes the second call do nothing.
  if (slot_ == nullptr || suspended_ == 0) return;
  slot_->EndSuspend(previousSuspension_);
  suspended_ = 0;
}

TCommandCore* TCurvedSlotVertexTracker::TrackStep(int16_t phase, const QV_CPoint& anchor,
                                                  const QV_CPoint& previous,
                                                  const QV_CPoint& next, bool mouseMoved,
                                                  const TVector& anchorWorld,
                                                  const TVector& previousWorld,
                                                  const TVector& nextWorld, bool moved) {
  TCommandCore* const result = TVertexTracker::TrackStep(
      phase, anchor, previous, next, mouseMoved, anchorWorld, previousWorld, nextWorld, moved);
  if (slot_ == nullptr) return result;
  const int16_t index = GrabbedVertex();
  TTable* table = slot_->GetPointTable();
  // The table is written only for a real move with a vertex in hand; index 0 means none is
  // grabbed. Equal world places are skipped, so a step without progress does not mark a change.
  if (phase == 1 && moved && index != 0 && table != nullptr && !(previousWorld == nextWorld)) {
    TVector local = nextWorld;
    slot_->WorldToLocal(local);
    table->SetPoint(index, local);
    // Asked only while the curve is open, so a closed curve is not tested again as its vertex
    // moves.
    if (!slot_->IsClosed()) slot_->CloseIfEnded();
    slot_->InvalidateCurve(1);
    slot_->SnapRequest();
    MarkChanged();
  }
  if (phase == 2) {
    // A press and release without a change leaves the slot unmarked.
    if (HasChanged() != 0) {
      slot_->SnapRequest();
      slot_->MarkChanged();
    }
    // Switched off only after the base step, so that edits made by that step at the release still
    // reach the slot.
    points_->live = false;
    EndSuspension();
  }
  return result;
}

bool TCurvedSlotVertexTracker::UsesHotPoints() const {
  return HasTrackingSnapper(GetContext());
}

void TCurvedSlotVertexTracker::BeforePrepare() {
  TVertexTracker::BeforePrepare();
  // The whole table is noted before the gesture's result is recorded as done, which gives undo and
  // redo the images they restore from.
  if (slot_ != nullptr && slot_->GetPointTable() != nullptr)
    NoteChangeOfAll({slot_->GetPointTable()}, TChangeRecorder::kWholeObject);
}

void TCurvedSlotVertexTracker::Undo() {
  TVertexTracker::Undo();
  // The base class has just put the table back, so the curve computed from the old points must be
  // given up afterwards, not before.
  if (slot_ != nullptr) slot_->InvalidateCurve(1);
}

void TCurvedSlotVertexTracker::Redo() {
  TVertexTracker::Redo();
  if (slot_ != nullptr) slot_->InvalidateCurve(1);
}

// ---------------------------------------------------------------------------------------------
// TSlotTracker

void TSlotTracker::InitSlotTracker(TTrackerView* view, TActionContext* world,
                                   std::unique_ptr<TObjectReader> placed, TSlot* slot) {
  slot_ = nullptr;
  // The command number is the class's own, so unlike the other set-ups this one takes none.
  InitCnstrTracker(kCommandNumber, view, world, std::move(placed), slot);
  slot_ = slot;
  pressed_ = 0;
}

TCommandCore* TSlotTracker::TrackStep(int16_t phase, const QV_CPoint& anchor,
                                      const QV_CPoint& previous, const QV_CPoint& next,
                                      bool mouseMoved, const TVector& anchorWorld,
                                      const TVector& previousWorld, const TVector& nextWorld,
                                      bool moved) {
  TCommandCore* const result = TCnstrTracker::TrackStep(
      phase, anchor, previous, next, mouseMoved, anchorWorld, previousWorld, nextWorld, moved);
  // The angle is settled once, at the press; moves and the release pass through with the base
  // result.
  if (phase != 0 || slot_ == nullptr) return result;
  pressed_ = 1;
  TPoint* primary = AsPoint(slot_->GetPrimaryObject());
  if (primary == nullptr) return result;
  // The slot takes its body's angle, and the point keeps its own turn on top of it.
  const double bodyAngle = primary->GetBody() != nullptr ? primary->GetBody()->GetRotationValue() : 0.0;
  const double ownAngle = primary->LocalRotation() != nullptr ? primary->LocalRotation()->GetValue() : 0.0;
  // With a body at 0.5 and an own turn of 0.2, the slot gets 0.5 and the point 0.7. Both angles
  // are read before either is set, so the sum uses the values from before the change.
  slot_->SetSlotAngle(bodyAngle);
  primary->SetRotation(ownAngle + bodyAngle);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Force trackers

void TForceTracker669::InitForceTracker(int16_t commandNumber, TTrackerView* view,
                                        TActionContext* world,
                                        std::unique_ptr<TObjectReader> placed, TForce* force) {
  force_ = nullptr;
  InitCnstrTracker(commandNumber, view, world, std::move(placed), force);
  force_ = force;
  if (!IsCreating()) return;
  // A new force pushes at one point: any further point it came with is not placed.
  while (force->AttachedCount() > force->RequiredAttachments()) {
    TLink* extra = force->Attached().back();
    // The force lets go of the point before it is taken from the placed objects, so it does not
    // keep a pointer to something it no longer has.
    force->DetachObject(extra);
    TakePlaced(extra);
  }
}

void TForceTracker669::MovePoint(const TVector& world) {
  // Replaces the base movement entirely: the force decides how to follow the pointer, and
  // MovesApplicationPoint tells it whether its point of application goes along.
  if (force_ != nullptr) force_->MoveTo(world, MovesApplicationPoint());
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<TCommandCore> MakeConstraintTracker(int16_t tool, TTrackerView* view,
                                                    TActionContext* world,
                                                    std::unique_ptr<TObjectReader> placed,
                                                    TCnstr& constraint) {
  // The tests run from top to bottom and the first match wins, so a constraint that answers to two
  // of them gets the earlier tracker. Each branch moves placed into its tracker and returns, which
  // leaves it whole for the branches after.
  if (constraint.IsMemberClass(TGear::kClassID)) {
    auto tracker = std::make_unique<TGearTracker>();
    tracker->InitGearTracker(tool, view, world, std::move(placed),
                             static_cast<TGear*>(&constraint));
    return tracker;
  }
  if (constraint.IsMemberClass(TCurvedSlot::kClassID)) {
    auto tracker = std::make_unique<TCurvedSlotTracker>();
    tracker->InitCurvedSlotTracker(tool, view, world, std::move(placed),
                                   static_cast<TCurvedSlot*>(&constraint));
    return tracker;
  }
  if (constraint.IsMemberClass(TSlot::kClassID)) {
    auto tracker = std::make_unique<TSlotTracker>();
    // The tool number is not passed on, as the slot tracker brings its own.
    tracker->InitSlotTracker(view, world, std::move(placed), static_cast<TSlot*>(&constraint));
    return tracker;
  }
  if (constraint.IsMemberClass(TForce::kClassID)) {
    auto tracker = std::make_unique<TForceTracker669>();
    tracker->InitForceTracker(tool, view, world, std::move(placed),
                              static_cast<TForce*>(&constraint));
    return tracker;
  }
  // A motor has a tracker of its own kind, handed the motor.
  if (constraint.IsMemberClass(TRPiston::kClassID)) {
    auto tracker = std::make_unique<TMotorTracker>();
    tracker->InitCnstrTracker(tool, view, world, std::move(placed), &constraint);
    return tracker;
  }
  const auto* drawn = dynamic_cast<const TConstraint*>(&constraint);
  // A constraint that is not a TConstraint makes the cast null and falls through to the general
  // tracker.
  if (drawn != nullptr && drawn->IsRotational()) {
    auto tracker = std::make_unique<TCnstrTracker673>();
    tracker->InitCnstrTracker673(tool, view, world, std::move(placed), &constraint);
    return tracker;
  }
  // What matched nothing above gets the tracker that accepts further clicks, so points can be
  // added to it one by one.
  auto tracker = std::make_unique<TCnstrTracker672>();
  tracker->InitCnstrTracker672(tool, view, world, std::move(placed), &constraint);
  return tracker;
}
