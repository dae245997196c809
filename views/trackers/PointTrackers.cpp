/*
 * Places a point or an anchor in the world with one press. Mouse positions pass through
 * ScreenToWorld or ConstrainWorldPoint, where a near hot point comes before the grid, and grid
 * rounding is dropped when it would change the body under the mouse. Press attaches the point and
 * keeps the snap record in snapped_, from which Release later takes formulas. For an anchor,
 * FreeAttached applies the drop rules and keeps an image of another anchor on the body, which Undo
 * brings back and Redo takes out again.
 */
#include "views/trackers/PointTrackers.h"

#include <array>
#include <cmath>
#include <span>

#include "bodies/Body.h"
#include "bodies/points/Point.h"
#include "core/Failure.h"
#include "core/Handle.h"
#include "core/MouseButton.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/ObjectNumbering.h"
#include "model/world/WorldDoc.h"
#include "views/trackers/ShapeTrackers.h"
#include "views/world/HotPointSnapper.h"

namespace {

inline constexpr int16_t kErrNoObject = -108;
inline constexpr uint32_t kSnapperTag = MakeTag("hpSn");
// Coordinates nearer to 0 than this part of the snap spacing lie on the axis.
inline constexpr double kAxisTolerance = 0.01;

// Moves each coordinate within the tolerance of 0 onto 0; true when one moved.
bool SnapToAxes(TVector3& position, double tolerance) {
  bool changed = false;
  for (double* value : {&position.x, &position.y}) {
    // A value that is 0 already does not count as moved, so the caller does not write back an
    // unchanged position.
    if (*value != 0.0 && std::fabs(*value) < tolerance) {
      *value = 0.0;
      changed = true;
    }
  }
  return changed;
}

// The document stream of the object, as the world keeps objects aside for undo.
std::vector<uint8_t> ImageOf(TLink& object) {
  return DocumentStreamOf({&object});
}

// Gives null for a missing context and for one that is not a TWorldDoc, so callers have to test
// the result.
TWorldDoc* WorldOf(TActionContext* context) {
  if (context == nullptr) return nullptr;
  TLink& link = context->ContextLink();
  return link.IsMemberClass(TWorldDoc::kClassID) ? static_cast<TWorldDoc*>(&link) : nullptr;
}

// The topmost body under the world point, the background left out.
const TMass* BodyUnder(TWorldDoc& world, const TVector& at) {
  const std::vector<TLink*> objects = world.Objects();
  // Later objects in the list are taken to lie above earlier ones, so the walk starts at the end
  // and the first hit wins.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    TLink* object = *it;
    if (!object->IsMemberClass(TMass::kClassID) || object->GetIdentifier() == kBackgroundIdentifier)
      continue;
    auto* body = static_cast<TMass*>(object);
    // WorldToLocal overwrites its argument, so each body gets a fresh copy of the point.
    TVector local = at;
    body->WorldToLocal(local);
    if (body->HitTestLocal(local)) return body;
  }
  return nullptr;
}

}  // namespace

// Compares the bodies by identity. If a body ends at x = 1.9 and the mouse at 1.8 is rounded to
// 2.0, the two lookups differ and the point goes back to 1.8. Two null results count as equal, so
// over the background the rounding stands.
void KeepRoundingOnBody(TActionContext* context, const TVector& unrounded, TVector& rounded) {
  TWorldDoc* world = WorldOf(context);
  if (world == nullptr || (rounded.x == unrounded.x && rounded.y == unrounded.y)) return;
  if (BodyUnder(*world, rounded) != BodyUnder(*world, unrounded)) rounded = unrounded;
}

// ---------------------------------------------------------------------------------------------
// TPointTracker

TPointTracker::TPointTracker() = default;
TPointTracker::~TPointTracker() = default;

void TPointTracker::InitPointTracker(int16_t commandNumber, TTrackerView* view,
                                     TActionContext* world, std::unique_ptr<TObjectReader> placed,
                                     TPoint* point) {
  // The member is set only after InitDragTracker has returned. If that call fails or calls back
  // into this class, no point is seen yet.
  point_ = nullptr;
  snapped_.reset();
  if (point == nullptr) ThrowFailure(kErrNoObject, 0);
  InitDragTracker(commandNumber, view, world, 1, 0, std::move(placed), point);
  point_ = point;
  SetCursorResource(point->IsLocked() != 0 ? kCursorLockedPoint : kCursorPoint);
}

// An inactive snapper counts as none. It is looked up at each use, so switching it off between
// press and release takes effect.
THotPointSnapper* TPointTracker::FindSnapper() const {
  TActionContext* context = GetContext();
  if (context == nullptr) return nullptr;
  THotPointSnapper* snapper = HotPointSnapperOf(context->FindItem(kSnapperTag));
  return snapper != nullptr && snapper->IsActive() != 0 ? snapper : nullptr;
}

void TPointTracker::ScreenToWorld(const Transform2D& transform, const QV_CPoint& screen,
                                  TVector& world) {
  // Screen v grows downwards, so its sign is turned before the transform: the pixel (40, 30)
  // enters as (40, -30).
  world = Transform2D::ApplyToVector(transform, TVector(screen.h, -screen.v));
  if (!SnapToNearHotPoint(*this, point_, world)) SnapToGrid(world);
}

void TPointTracker::ConstrainWorldPoint(const TVector& anchor, const TVector& previous,
                                        TVector& next) {
  if (!SnapToNearHotPoint(*this, point_, next))
    TDragTracker::ConstrainWorldPoint(anchor, previous, next);
}

void TPointTracker::SnapToGrid(TVector& point) {
  const TVector unrounded = point;
  TDragTracker::SnapToGrid(point);
  KeepRoundingOnBody(GetContext(), unrounded, point);
}

TLink* TPointTracker::SnappedObject() const {
  return snapped_ != nullptr ? snapped_->GetTarget() : nullptr;
}

TCommandCore* TPointTracker::TrackStep(int16_t phase, const QV_CPoint& anchor,
                                       const QV_CPoint& previous, const QV_CPoint& next,
                                       bool mouseMoved, const TVector& anchorWorld,
                                       const TVector& previousWorld, const TVector& nextWorld,
                                       bool moved) {
  TCommandCore* const result = TDragTracker::TrackStep(
      phase, anchor, previous, next, mouseMoved, anchorWorld, previousWorld, nextWorld, moved);
  // After ForgetPoint has cleared the pointer, the base still gets its steps, but neither Press
  // nor Release touches a point.
  if (point_ == nullptr) return result;
  if (phase == 0) Press(anchor, nextWorld);
  if (phase == 2) Release();
  return result;
}

void TPointTracker::Press(const QV_CPoint& screen, const TVector& world) {
  TWorldDoc* doc = point_->GetWorld();
  THotPointSnapper* snapper = FindSnapper();
  // The record of an earlier press is dropped first, so that Release cannot take formulas from it.
  snapped_.reset();
  takeFormulas_ = 0;
  // The point itself is left out of the search: it must not snap onto itself.
  if (snapper != nullptr &&
      snapper->Snap(POINT{screen.h, screen.v}, world, point_, snapped_) != 0 &&
      IsKindOfSafe(snapped_->GetTarget(), TMass::kClassID)) {
    // Attaching comes first, because the position set next is read as local to the point's body.
    point_->AttachToBody(static_cast<TMass*>(snapped_->GetTarget()));
    const TVector own = snapped_->GetOwnPosition();
    point_->SetLocalPosition(TVector3(own.x, own.y, 0.0));
    // Only this branch lets Release take formulas. A snap whose target is not a body leaves its
    // record in snapped_ but the flag at 0.
    takeFormulas_ = 1;
  } else if (doc != nullptr) {
    PlacePointInWorld(*doc, *point_, TVector3(world.x, world.y, 0.0), 0);
  } else {
    point_->SetWorldPosition(TVector3(world.x, world.y, 0.0));
  }
  if (doc != nullptr) {
    TVector3 local = point_->GetLocalPosition();
    // The test uses local coordinates, so the axes are those of the point's body. With a snapping
    // distance of 0.5 the tolerance is 0.005: a coordinate of 0.004 becomes 0 and one of 0.006
    // stays.
    if (SnapToAxes(local, kAxisTolerance * doc->SnappingDistance()))
      point_->SetLocalPosition(local);
  }
  point_->ForEachLinked(1);
  placed_ = 1;
}

void TPointTracker::Release() {
  if (takeFormulas_ == 0 || snapped_ == nullptr) return;
  // The snapper has to be active at the release too; otherwise the point keeps the plain position
  // it got at the press.
  THotPointSnapper* snapper = FindSnapper();
  if (snapper == nullptr || !IsKindOfSafe(snapped_->GetTarget(), TThing::kClassID)) return;
  Str255 textX;
  Str255 textY;
  if (snapper->GetRecordFormulas(*snapped_, textX, textY) == 0) return;
  snapper->ApplyPointFormulas(point_, textX, textY, {point_->LocalX(), point_->LocalY()});
}

// ---------------------------------------------------------------------------------------------
// TAnchorTracker

void TAnchorTracker::InitAnchorTracker(int16_t commandNumber, TTrackerView* view,
                                       TActionContext* world, std::unique_ptr<TObjectReader> placed,
                                       TAnchor* anchor) {
  anchor_ = nullptr;
  // Has to be read before the next call, which moves the reader away and leaves this pointer null.
  creating_ = placed != nullptr ? 1 : 0;
  InitPointTracker(commandNumber, view, world, std::move(placed), anchor);
  anchor_ = anchor;
  // Replaces the cursor that InitPointTracker has just chosen.
  SetCursorResource(static_cast<uint16_t>(anchor->TrackerFeedbackCode()));
}

// Refuses only a newly created anchor that has no body or sits on the background. An existing
// anchor passes, and so does a tracker that no longer holds one.
bool TAnchorTracker::IsObjectAcceptable() const {
  if (creating_ == 0 || anchor_ == nullptr) return true;
  const TMass* body = anchor_->GetBody();
  return body != nullptr && body->GetIdentifier() != kBackgroundIdentifier;
}

void TAnchorTracker::FreeAttached() {
  TPointTracker::FreeAttached();
  // A refused anchor goes with the command's undo, not by the drop.
  if (anchor_ == nullptr || !IsObjectAcceptable()) return;
  if (TAnchor* other = anchor_->FindOtherAnchor()) {
    // The image is taken before FinishDrop, which may free the other anchor and leave nothing to
    // read.
    removedImage_ = ImageOf(*other);
    removedIdentifier_ = other->GetIdentifier();
  }
  stayed_ = anchor_->FinishDrop() ? 1 : 0;
  if (stayed_ != 0) return;
  // The anchor and perhaps another have left the world and are freed: keep no way to them.
  anchor_ = nullptr;
  // The base class points to the same object through point_, so both pointers have to be cleared.
  ForgetPoint();
}

void TAnchorTracker::Undo() {
  TPointTracker::Undo();
  TWorldDoc* world = WorldOf(GetContext());
  // Nothing to do when no other anchor was kept or when it is in the world already; a second
  // object with the same identifier must not be made.
  if (removedImage_.empty() || world == nullptr || world->FindObject(removedIdentifier_)) return;
  NumbersComeBack(*world, {removedIdentifier_});
  // The image is only read, not used up, so undo and redo can be repeated.
  auto reader =
      ReadObjects(std::span<const uint8_t>(removedImage_), 2, 0, world, nullptr, nullptr, {});
  reader->Complete(0);
  world->AdoptObjects(reader->TakeObjects());
}

void TAnchorTracker::Redo() {
  TPointTracker::Redo();
  TWorldDoc* world = WorldOf(GetContext());
  if (removedImage_.empty() || world == nullptr) return;
  TLink* back = world->FindObject(removedIdentifier_);
  if (back == nullptr || !back->IsMemberClass(TAnchor::kClassID)) return;
  // Detached before it is removed, so that the body is not left linked to an anchor outside the
  // world.
  static_cast<TAnchor*>(back)->DetachFromBody();
  world->RemoveObject(back);
}

bool TPointTracker::TrackingDone() {
  return TrackingDoneFlag() || !IsMouseButtonDown();
}
