/*
 * Connects the mouse trackers to one world and its main view. Selection, formula and undo calls go
 * on to the world, while scale, extent, transforms and feedback drawing come from the view, and
 * hot points from the snapper the view holds. An edit goes to the world or its objects first and
 * the view is invalidated afterwards, so that the redraw covers what the edit changed. A list of
 * the open contexts, shared by all of them, lets a world find the grid spacings of its main view.
 * ChangeEnded judges an edit by the current selection, so the edited objects must still be
 * selected when it is called.
 */
#include "views/world/WorldTracking.h"

#include <algorithm>
#include <memory>

#include "bodies/Background.h"
#include "bodies/Body.h"
#include "bodies/points/Point.h"
#include "constraints/Constraint.h"
#include "core/Failure.h"
#include "core/TimerServices.h"
#include "model/Thing.h"
#include "model/world/WorldParticipants.h"
#include "model/command/CommandCore.h"
#include "model/handler/TargetHandler.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"
#include "ui/views/ViewServices.h"
#include "views/world/HotPointSnapper.h"
#include "views/world/MainWorldView.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
#include "platform/win32/WindowPaint.h"

namespace {

// A point in a slot runs along it: a press does not pull it to the mouse.
constexpr int16_t kSlotClass = 616;
// The view's timer that paces a band.
constexpr UINT_PTR kPacingTimer = 0x7A11;

// The contexts of the open main views: a world finds its main view's spacings through them.
std::vector<const TWorldTrackerContext*>& OpenContexts() {
  // Made at the first call. The pointers are not owned: each context enters itself when
  // constructed and removes itself when destroyed.
  static std::vector<const TWorldTrackerContext*> contexts;
  return contexts;
}

}  // namespace

// ---- The view ----------------------------------------------------------------------------------

HWND TWorldTrackerView::TrackingWindow() const { return view_.GetWindowHandle(); }

bool TWorldTrackerView::IsInsideAutoscrolling(const MacPoint& point) {
  return view_.AutoScroll(point) != 0;
}

// The extent starts at 0,0 and is cut to 16 bits, so the stored size has to stay within 32767
// pixels either way.
MacRect TWorldTrackerView::TrackingExtent() const {
  const TViewPoint size = view_.GetStoredSize();
  return MacRect(0, 0, static_cast<int16_t>(size.h), static_cast<int16_t>(size.v));
}

double TWorldTrackerView::TrackingScale() const { return view_.GetScale(); }

void TWorldTrackerView::SetToolCursor(uint16_t cursorResource) {
  view_.SetToolCursor(cursorResource);
}

// Pairs with EndFeedbackDrawing, which gives the same HDC back to the view.
HDC TWorldTrackerView::BeginFeedbackDrawing() { return view_.BeginHotPointDrawing(); }

void TWorldTrackerView::EndFeedbackDrawing(HDC dc) { view_.EndHotPointDrawing(dc); }

void TWorldTrackerView::UpdateBeforeFeedback() {
  // The view's picture is painted by the windows around it: all of them paint what is stale.
  const HWND window = view_.GetWindowHandle();
  // RDW_UPDATENOW without RDW_INVALIDATE paints only what is already stale. The null test matters
  // because RedrawWindow takes a null handle to mean the desktop.
  if (window != nullptr)
    RedrawWindow(GetAncestorTopLevel(window), nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// ---- The world ---------------------------------------------------------------------------------

THotPointSnapper* TWorldTrackingSnapper::HeldSnapper() const { return view_.GetSnapper(); }

// A view that holds no snapper counts as one whose snapper is switched off.
bool TWorldTrackingSnapper::IsSnapperActive() const {
  const THotPointSnapper* snapper = HeldSnapper();
  return snapper != nullptr && snapper->IsActive() != 0;
}

void TWorldTrackingSnapper::ForgetHotPoint() {
  if (THotPointSnapper* snapper = HeldSnapper()) snapper->EraseHoverMarkerIf(1);
}

// Writes `world` only when it returns true; on every other path the caller's value stays as it
// was. The snapper must both report a hit and deliver a record, and of the record's position only
// x and y are passed on.
bool TWorldTrackingSnapper::FindHotPointNear(const MacPoint& screen, TVector& world) {
  THotPointSnapper* snapper = HeldSnapper();
  if (snapper == nullptr || snapper->IsActive() == 0) return false;
  std::unique_ptr<THotPointRecord> record;
  if (snapper->Snap(POINT{screen.h, screen.v}, view_.ViewToWorld(screen),
                    snapper->GetTrackedObject(), record) == 0 ||
      !record)
    return false;
  const TVector3 found = record->GetWorldPosition();
  world = TVector(found.x, found.y);
  return true;
}

void TWorldTrackingSnapper::DrawHotPointMark(const MacPoint& screen) {
  if (THotPointSnapper* snapper = HeldSnapper())
    snapper->UpdateHoverMarker(POINT{screen.h, screen.v}, 1, 0);
}

// Every context sets the same static function as the hook, so setting it again changes nothing.
// The hook stays set after the last context has gone; MainViewSpacings then finds an empty list
// and answers false.
TWorldTrackerContext::TWorldTrackerContext(TWorldDoc& world, TMainWorldView& view)
    : world_(world), view_(view) {
  OpenContexts().push_back(this);
  TWorldDoc::SetViewSpacingHook(&TWorldTrackerContext::MainViewSpacings);
}

// Without this, MainViewSpacings would follow a pointer to a destroyed context.
TWorldTrackerContext::~TWorldTrackerContext() { std::erase(OpenContexts(), this); }

// The context that was entered first answers when several show the same world. With none open for
// it the result is false and both outputs keep their values.
bool TWorldTrackerContext::MainViewSpacings(const TWorldDoc& world, double& spacing,
                                            double& fine) {
  for (const TWorldTrackerContext* context : OpenContexts()) {
    if (&context->world_ != &world) continue;
    double minor = 0.0;
    int16_t count = 0;
    // The view fills four values at once; the minor spacing and the count are taken only to be
    // dropped.
    context->view_.GetGridParameters(spacing, minor, fine, count);
    return true;
  }
  return false;
}

TActionContext& TWorldTrackerContext::Context() { return world_; }

TLink& TWorldTrackerContext::ContextLink() { return Context().ContextLink(); }
TCommandDocument* TWorldTrackerContext::GetDocument() { return Context().GetDocument(); }
TEditState& TWorldTrackerContext::EditState() { return Context().EditState(); }
std::vector<TLink*> TWorldTrackerContext::Objects() { return Context().Objects(); }
TObject* TWorldTrackerContext::FindItem(uint32_t classTag) {
  // The hot-point snapper belongs to the main view.
  if (classTag == kHotPointSnapperTag && view_.GetSnapper() != nullptr) return &snapper_;
  // Also reached for the snapper's own tag while the view holds no snapper.
  return Context().FindItem(classTag);
}
TList* TWorldTrackerContext::CurrentSelection() { return Context().CurrentSelection(); }
TList* TWorldTrackerContext::SwapSelection(TList* selection) {
  return Context().SwapSelection(selection);
}
int16_t TWorldTrackerContext::SwapStateWord(int16_t value) { return Context().SwapStateWord(value); }
uint16_t TWorldTrackerContext::OwnsSelections() const {
  // Context() is not const, so this const method gets to the same base class by its own cast.
  return static_cast<const TActionContext&>(world_).OwnsSelections();
}
void TWorldTrackerContext::DiscardSelection(TList* selection) {
  Context().DiscardSelection(selection);
}
void TWorldTrackerContext::KeepSelection(TList* selection) { Context().KeepSelection(selection); }
void TWorldTrackerContext::ForgetSelection(TList* selection) {
  Context().ForgetSelection(selection);
}
void TWorldTrackerContext::Changed(int16_t flag) {
  // The world hears of the change first, so that whatever it alters in answer falls within the
  // redraw that follows.
  Context().Changed(flag);
  RedrawChanges();
}
void TWorldTrackerContext::RedrawAll(int16_t first, int16_t second) {
  Context().RedrawAll(first, second);
  RedrawChanges();
}
void TWorldTrackerContext::EndUpdate() { Context().EndUpdate(); }
void TWorldTrackerContext::RefreshToolColours() { Context().RefreshToolColours(); }
void TWorldTrackerContext::RecomputeFormulas(const std::vector<TLink*>& first,
                                             const std::vector<TLink*>& second,
                                             TGeometryObjectCache* cache,
                                             RecomputeProgress progress, void* progressState) {
  Context().RecomputeFormulas(first, second, cache, progress, progressState);
}

// Without a window the answer is 1 whatever is stored. With one, 1 and 2 stand for themselves and
// any other value becomes 0: a stored 2 gives 2 with a window and 1 without.
int16_t TWorldTrackerContext::DragDelayPreference() const {
  if (storedDragDelay_ == 1 || view_.GetWindowHandle() == nullptr) return 1;
  return storedDragDelay_ == 2 ? 2 : 0;
}

double TWorldTrackerContext::TrackingSnappingDistance() const { return world_.SnappingDistance(); }

void TWorldTrackerContext::TrackingEnded() { RedrawChanges(); }

double TWorldTrackerContext::TurnStep() const { return world_.RotationStep(); }

// Worked out from the view's transform at each call, so it follows a scroll or a change of scale;
// a copy kept by a caller does not.
Transform2D TWorldTrackerContext::ScreenToWorldTransform() const {
  return view_.GetViewTransform().Inverse();
}

Transform2D TWorldTrackerContext::WorldToScreenTransform() const {
  return view_.GetViewTransform();
}

void TWorldTrackerContext::DeselectAll() { world_.DeselectAll(); }
void TWorldTrackerContext::SelectObject(TLink* object) { world_.Select(object); }
void TWorldTrackerContext::DeselectObject(TLink* object) { world_.Deselect(object); }

bool TWorldTrackerContext::IsSelected(TLink* object) const {
  const std::vector<TLink*>& selection = world_.Selection();
  return std::find(selection.begin(), selection.end(), object) != selection.end();
}

// Objects already selected are not skipped here; SelectAll in the world's menus leaves them out
// before it calls.
void TWorldTrackerContext::SelectObjects(const std::vector<TLink*>& objects, bool extend) {
  if (!extend) world_.DeselectAll();
  for (TLink* object : objects) world_.Select(object);
}

void TWorldTrackerContext::RefreshSelectionDisplay() { view_.InvalidateForeground(); }

// A hidden gadget is left out, so a band or Select All cannot pick what does not show.
// WorldPositionedObjects makes no such test.
std::vector<TLink*> TWorldTrackerContext::ScreenPositionedObjects() {
  std::vector<TLink*> gadgets;
  for (TLink* object : world_.Objects()) {
    const auto* shown = dynamic_cast<const TDisplayLink*>(object);
    if (IsScreenPositioned(object) && shown != nullptr && shown->IsShown() != 0)
      gadgets.push_back(object);
  }
  return gadgets;
}

std::vector<TLink*> TWorldTrackerContext::WorldPositionedObjects() {
  std::vector<TLink*> objects;
  for (TLink* object : world_.Objects())
    if (IsWorldPositioned(object)) objects.push_back(object);
  return objects;
}

bool TWorldTrackerContext::IsScreenPositioned(const TLink* object) const {
  return dynamic_cast<const TWindowGadget*>(object) != nullptr;
}

// An object that is not a gadget gets a default rectangle, not an error.
MacRect TWorldTrackerContext::ScreenBoundsOf(const TLink* object) {
  const auto* gadget = dynamic_cast<const TWindowGadget*>(object);
  return gadget != nullptr ? gadget->WindowFrame() : MacRect();
}

void TWorldTrackerContext::OffsetScreenObject(TLink* object, int16_t dh, int16_t dv) {
  if (auto* gadget = dynamic_cast<TWindowGadget*>(object)) gadget->OffsetOnWindow(dh, dv);
}

bool TWorldTrackerContext::IsWorldPositioned(const TLink* object) const {
  // The background is everywhere: no band takes it, as no click does.
  return dynamic_cast<const TThing*>(object) != nullptr &&
         !object->IsMemberClass(TZeroMass::kClassID);
}

bool TWorldTrackerContext::LiesInRect(TLink* object, const MacRect& rect) {
  // A control's frame is in the view's pixels already.
  const auto* gadget = dynamic_cast<const TWindowGadget*>(object);
  auto* thing = dynamic_cast<TThing*>(object);
  if (gadget == nullptr && thing == nullptr) return false;
  // A constraint lies in the band when its points do, whatever its figure covers.
  if (auto* constraint = dynamic_cast<TCnstr*>(object)) return constraint->LiesInRect(rect);
  const MacRect bounds = gadget != nullptr ? gadget->WindowFrame() : view_.ObjectRect(thing);
  // The whole frame must lie inside, though touching edges count. For a band from 10,10 to 50,50,
  // an object with just those bounds is in, and one whose right edge is at 51 is out.
  return bounds.left >= rect.left && bounds.top >= rect.top && bounds.right <= rect.right &&
         bounds.bottom <= rect.bottom;
}

MacPoint TWorldTrackerContext::WindowExtent() {
  const TViewPoint& size = view_.GetStoredSize();
  return MacPoint(static_cast<int16_t>(size.h), static_cast<int16_t>(size.v));
}

bool TWorldTrackerContext::GadgetSelectionOn() const {
  // Gadgets do not turn: the rotating tool leaves them out of a band.
  return world_.GetCurrentTool() != TWorldDoc::kDragSelectionTool;
}

// The target may do the work at once and answer null. Only a command that comes back is posted,
// and to the same target.
void TWorldTrackerContext::SendToCurrentTarget(int16_t command) {
  TTargetHandler* target = CurrentTarget();
  if (target == nullptr) return;
  if (TCommandCore* answer = target->DoMenuCommand(command)) target->PostCommand(answer);
}

void TWorldTrackerContext::CheckLowSpace() { FailIfMemoryLow(); }

// A run that was told to stop still refuses edits for as long as the world lists its command as
// running.
bool TWorldTrackerContext::RefusesEditing() const {
  return world_.FirstRunningCommand() != nullptr || world_.GetPlayerMode() != 0;
}

std::vector<TLink*> TWorldTrackerContext::SelectedObjects() { return world_.Selection(); }

// An object that is no thing and carries no points gives 0,0,0. A constraint whose points all move
// on their own account falls through to its own placement, if it has one.
TVector3 TWorldTrackerContext::PositionOf(const TLink* object) {
  TVector3 placement(0.0, 0.0, 0.0);
  // A constraint stands where the first of the points it carries stands.
  if (const std::vector<TLink*> carried = MovedWith(object); !carried.empty())
    return static_cast<TPoint*>(carried.front())->GetWorldPosition();
  if (auto* thing = dynamic_cast<TThing*>(const_cast<TLink*>(object))) thing->GetPlacement(placement);
  return placement;
}

void TWorldTrackerContext::PlaceObject(TLink* object, const TVector3& position) {
  if (const std::vector<TLink*> carried = MovedWith(object); !carried.empty()) {
    // Read before the loop, because the position is that of the first carried point, which the
    // loop moves. All points shift by the same amount and keep their distances: with points at 2,3
    // and 5,3 and a target of 4,4, the shift is 2,1 and the second lands at 7,4. The rotation in
    // `position` is not used here.
    const TVector3 from = PositionOf(object);
    const TVector by(position.x - from.x, position.y - from.y);
    for (TLink* point : carried) {
      static_cast<TPoint*>(point)->MoveBy(by);
      point->Changed();
    }
    RedrawChanges();
    return;
  }
  auto* thing = dynamic_cast<TThing*>(object);
  if (thing == nullptr) return;
  thing->SetPlacement(position);
  RedrawChanges();
}

// Empty for anything but a constraint, which tells PositionOf and PlaceObject to use the object's
// own placement. If one end sits on a selected body and the other is free, only the free point is
// listed; the first would otherwise move twice, with its body and again here.
std::vector<TLink*> TWorldTrackerContext::MovedWith(const TLink* object) {
  std::vector<TLink*> carried;
  const auto* constraint = dynamic_cast<const TConstraint*>(object);
  if (constraint == nullptr) return carried;
  for (TLink* attached : constraint->Attached()) {
    auto* point = dynamic_cast<TPoint*>(attached);
    // A point selected itself, or on a selected body, moves on its own account.
    if (point == nullptr || IsSelected(point) ||
        (point->GetBody() != nullptr && IsSelected(point->GetBody())))
      continue;
    carried.push_back(point);
  }
  return carried;
}

void TWorldTrackerContext::DragEnded(TLink*) { RedrawChanges(); }

void TWorldTrackerContext::ChangeEnded() {
  // Comes before the early return, so that an edit to a world showing a run is drawn too.
  RedrawChanges();
  // Moving or reshaping what the solver takes changes the world's start: frames recorded from
  // the old start (a run, or a run declined at its first step) and the solver's copy of the
  // world are stale, or the next run would start from where the objects stood before. A world
  // that shows a run keeps it (the edit went to the frame shown), as it does for other edits.
  if (ShowsARun(world_)) return;
  // A copy, so the test does not depend on the world's own list staying unchanged. One selected
  // object that the solver takes is enough to make the recorded start stale.
  const std::vector<TLink*> selection = world_.Selection();
  if (std::any_of(selection.begin(), selection.end(),
                  [this](const TLink* object) { return SolverTakes(world_, object); }))
    world_.WorldChanged();
}

void TWorldTrackerContext::RedrawChanges() {
  // Shapes stand in the view's background while the world is edited: where a changed object
  // stood and where it stands now are drawn again there, and the marks over them.
  view_.InvalidateChangedAreas();
  view_.InvalidateForeground();
}

void TWorldTrackerContext::ShowChanges() {
  // Invalidating goes first, so that UpdateNow finds the changed areas stale.
  RedrawChanges();
  view_.UpdateNow();
}

void TWorldTrackerContext::AdoptPlacedObjects(std::vector<std::unique_ptr<TLink>> objects) {
  const TViewPoint& size = view_.GetStoredSize();
  const MacPoint viewSize(static_cast<int16_t>(size.h), static_cast<int16_t>(size.v));
  // The view size is set while this method still owns the objects; after the std::move below, the
  // vector must not be used. Null entries are passed over here but still handed on.
  for (const auto& object : objects)
    if (object && object->IsThing() != 0) static_cast<TThing*>(object.get())->SetViewSize(viewSize);
  world_.AdoptPlacedObjects(std::move(objects));
  RedrawChanges();
}

void TWorldTrackerContext::AfterPlacing() { world_.AfterPlacing(); }

void TWorldTrackerContext::HandOverTrackedObject(TLink* object) {
  world_.HandOverTrackedObject(object);
}

void TWorldTrackerContext::PlacingUndone() {
  world_.PlacingUndone();
  RedrawChanges();
}

void TWorldTrackerContext::PlacingRedone(int16_t first, int16_t second) {
  world_.PlacingRedone(first, second);
  RedrawChanges();
}

// Gives the constraint to open in place of the pressed point, or `hit` itself when it is no point,
// has no constraints, or none of them is hit.
TLink* TWorldTrackerContext::ObjectOpenedAt(TLink* hit, const MacPoint& at) {
  auto* point = dynamic_cast<TPoint*>(hit);
  const TList* constraints = point != nullptr ? point->Constraints() : nullptr;
  if (constraints == nullptr) return hit;
  // A pin joins two points at one place and stands on the first: the press may have found
  // either of them.
  for (int32_t i = constraints->GetCount(); i >= 1; --i) {
    // The list counts from 1 and is walked from its end, so where several constraints are hit the
    // last one wins: of three, number 3 is asked first.
    auto* constraint = dynamic_cast<TConstraint*>(constraints->At(i));
    if (constraint != nullptr && constraint->HitsAt(at.h, at.v)) return constraint;
  }
  return hit;
}

// A point without constraints can be grabbed. Otherwise the first constraint alone decides, and a
// slot further down the list has no effect.
bool TWorldTrackerContext::IsGrabbablePoint(const TLink* object) const {
  const auto* point = dynamic_cast<const TPoint*>(object);
  if (point == nullptr) return false;
  const TList* constraints = point->Constraints();
  if (constraints == nullptr || constraints->GetCount() == 0) return true;
  const TObject* first = constraints->At(1);
  return first == nullptr || !first->IsMemberClass(kSlotClass);
}

// Each way of returning false comes before the point is attached or moved, so the caller can go on
// with an ordinary placement.
bool TWorldTrackerContext::AttachToHotPointNear(TLink* object, const MacPoint& screen) {
  auto* point = dynamic_cast<TPoint*>(object);
  THotPointSnapper* snapper = FindHotPointSnapper(world_);
  if (point == nullptr || snapper == nullptr || snapper->IsActive() == 0) return false;
  const POINT pixel{screen.h, screen.v};
  std::unique_ptr<THotPointRecord> record;
  if (snapper->Snap(pixel, view_.ViewToWorld(screen), point, record) == 0 || !record) return false;
  TLink* target = record->GetTarget();
  // A point cannot be attached to itself, and a record without a target offers nothing to attach
  // to.
  if (target == point || target == nullptr) return false;
  const TVector3 at = record->GetWorldPosition();
  // The hot point supplies x and y only; the point keeps the rotation it had.
  const TVector3 position(at.x, at.y, point->GetWorldRotation());
  // The point goes onto the body that offers the hot point, even where the hot point lies on
  // the body's outline.
  if (auto* body = dynamic_cast<TMass*>(target)) {
    point->AttachToBody(body);
    // Set after attaching, so that the point ends on the hot point wherever attaching leaves it.
    point->SetWorldPosition(position);
  } else {
    // A target that is not a TMass only lends its position; the point is not attached to it.
    point->MoveToWorldPosition(position);
  }
  Str255 textX, textY;
  // Has to come after the placement, since LocalX and LocalY are read here as the point's new
  // coordinates.
  if (snapper->GetRecordFormulas(*record, textX, textY) != 0)
    snapper->ApplyPointFormulas(point, textX, textY, {point->LocalX(), point->LocalY()});
  RedrawChanges();
  return true;
}

void TWorldTrackerContext::FixPointQuantities(TLink* object, bool force) {
  auto* point = dynamic_cast<TPoint*>(object);
  if (point == nullptr) return;
  // With `force` the formulas are frozen without asking whether the point has any.
  if (force || point->HasAnyFormula()) point->FreezeFormulas();
}

void TWorldTrackerContext::StartPacing(int32_t ticks) {
  const HWND window = view_.GetWindowHandle();
  if (window == nullptr) return;
  // Ticks are sixtieths of a second, turned into milliseconds by whole-number division after the
  // multiplication: 3 ticks give 50 ms and 1 tick gives 16. Zero or less counts as one tick, so
  // the interval is never 0.
  StartTimer(window, kPacingTimer, static_cast<UINT>(std::max(ticks, 1) * 1000 / 60), nullptr);
  pacing_ = true;
}

// Does nothing unless StartPacing got as far as starting the timer, so a second call is harmless.
// The flag is cleared even if the window has gone in the meantime.
void TWorldTrackerContext::StopPacing() {
  if (!pacing_) return;
  pacing_ = false;
  if (const HWND window = view_.GetWindowHandle()) StopTimer(window, kPacingTimer);
}
