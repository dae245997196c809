/*
 * Turns a mouse position into a hot point of some object in the world, or into a grid intersection
 * when no object offers one. FindHotPoint is the core: Snap, ProbeHotPoint, FindHotPointFormulas
 * and UpdateHoverMarker run it and differ in what they do with the hit. It sorts the tracked
 * object into a case held in a SearchContext, then tries the neighbours of a joint (SearchHost) or
 * the world's lists (SearchLists), both by way of SearchCandidate. The marker fields mirror the
 * cross on the screen, because drawing it a second time at the same pixel erases it. Refresh
 * derives the working state from world, view and options, so it follows a change to them.
 */
#include "views/world/HotPointSnapper.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "bodies/lines/Line.h"
#include "constraints/Constraint.h"
#include "core/ClassRegistry.h"
#include "core/Failure.h"
#include "core/MenuCommands.h"
#include "core/MenuSetup.h"
#include "model/Formula.h"
#include "model/Thing.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/WorldDoc.h"
#include "platform/win32/Dc.h"
#include "platform/win32/DcDraw.h"
#include "platform/win32/GdiObjects.h"
#include "simulation/UnitHandler.h"

namespace {

// Refresh keeps the view's reference object as a candidate only when it is of this class.
constexpr int16_t kZeroMassClass = 663;
constexpr int16_t kCollectionLinkClass = 520;
// Tools that place objects by points: marking hot points helps them.
constexpr int16_t kFirstMarkingTool = 2500;
// The range is inclusive: 2500 and 2799 are marking tools, 2800 is not.
constexpr int16_t kLastMarkingTool = 2799;
// The unit kind of lengths.
constexpr int32_t kLengthUnitKind = 0x01000000;
// Both the starting tolerance and the cap on the one GetPixelTolerance derives from the grid.
constexpr int16_t kMaxPixelTolerance = 5;
// Half the width of the hover cross, in pixels.
constexpr int32_t kCrossHalfWidth = 5;

// Null and objects that are no things both come out as null, so callers need one test before using
// the result.
TThing* AsThing(TLink* object) {
  return object != nullptr && object->IsThing() != 0 ? static_cast<TThing*>(object) : nullptr;
}

// A constraint's active flag; other objects are never active joints.
bool IsActiveJoint(TThing* object) {
  // A null object answers false too, since dynamic_cast of null gives null.
  const auto* constraint = dynamic_cast<const TCnstr*>(object);
  return constraint != nullptr && constraint->IsActive();
}

// Null stands for three cases alike: the object is no constraint, it has too few attached objects,
// or the one at the index is no thing.
TThing* AttachedAt(TThing* object, size_t index) {
  const auto* constraint = dynamic_cast<const TCnstr*>(object);
  if (constraint == nullptr || constraint->Attached().size() <= index) return nullptr;
  return AsThing(constraint->Attached()[index]);
}

TThing* OtherEndOf(TThing* joint, TThing* end) {
  const auto* constraint = dynamic_cast<const TCnstr*>(joint);
  return constraint != nullptr ? AsThing(constraint->GetOtherObject(end)) : nullptr;
}

bool SamePoint(const POINT& a, const POINT& b) {
  return a.x == b.x && a.y == b.y;
}

bool IsMarkingTool(int16_t tool) {
  return tool >= kFirstMarkingTool && tool <= kLastMarkingTool;
}

bool IsBusy(const TWorldDoc& world) {
  return world.FirstRunningCommand() != nullptr || !world.RunningCommands().empty();
}

}  // namespace

// ---- THotPointRecord ------------------------------------------------------------------------

void THotPointRecord::Fill(TLink* target, const TVector& world, const TVector& own,
                           const POINT& window, int32_t kind, int16_t index) {
  target_ = target;
  world_ = world;
  own_ = own;
  window_ = window;
  kind_ = kind;
  index_ = index;
  // Until the first Fill a record answers 0 to IsValid.
  valid_ = 1;
}

// ---- Life and the world ---------------------------------------------------------------------

TObject* THotPointSnapper::CreateObject() {
  // The nothrow form answers null when memory runs out, instead of throwing.
  return new (std::nothrow) THotPointSnapper();
}

void THotPointSnapper::Initialize() {
  THandlerLink::Initialize();
  snapToHotPoints_ = 1;
  // Both options start on; later the menu command flips the first and the flag property sets the
  // second, independently.
  attachByFormula_ = snapToHotPoints_;
  pixelTolerance_ = kMaxPixelTolerance;
  worldTolerance_ = 0.0;
  view_ = nullptr;
  hoverObject_ = nullptr;
  trackedObject_ = nullptr;
  referenceBody_ = nullptr;
  lineHandler_ = nullptr;
  hoverWorld_ = TVector(0.0, 0.0);
  hoverPixel_ = POINT{0, 0};
  hoverKind_ = 0;
  hoverIndex_ = 0;
  // The snapper stays inactive until Refresh finds a world.
  active_ = 0;
  showMarker_ = 0;
  markingOn_ = 0;
  snapToGrid_ = 0;
  toleranceValid_ = 0;
}

// The world is looked up among the links at each call and not stored, so no separate pointer has
// to be kept in step with them.
TWorldDoc* THotPointSnapper::GetWorld() const {
  for (TLink* linked : Linked())
    if (auto* world = dynamic_cast<TWorldDoc*>(linked)) return world;
  return nullptr;
}

void THotPointSnapper::SetView(THotPointView* view) {
  view_ = view;
  // The tolerance was measured on the former view's grid. The marker is forgotten rather than
  // erased, because its cross was drawn in that view and an XOR draw in the new one would leave a
  // stray cross. Refresh comes last since it reads view_.
  toleranceValid_ = 0;
  ClearMarkerState();
  Refresh();
}

void THotPointSnapper::AddDependent(TLink* object) {
  THandlerLink::AddDependent(object);
  // Comes after the base class has taken the link, because Refresh looks for the world among the
  // links.
  if (object != nullptr && object->IsMemberClass(kCollectionLinkClass)) Refresh();
}

void THotPointSnapper::AttachToWorld(TLink* collection) {
  AddDependent(collection);
}

// The pointers cleared here are plain references, so each must go before it can dangle. One object
// may fill several of these roles, hence separate tests with no else.
void THotPointSnapper::ObjectRemoved(TLink* object) {
  THandlerLink::ObjectRemoved(object);
  if (object == nullptr) return;
  if (object == hoverObject_) ClearMarkerState();
  if (object == trackedObject_) trackedObject_ = nullptr;
  if (object == referenceBody_) referenceBody_ = nullptr;
  // A null handler makes the next Refresh look for another one.
  if (object == lineHandler_) lineHandler_ = nullptr;
}

// ---- Candidate lists ------------------------------------------------------------------------

std::vector<TLink*> THotPointSnapper::FirstList() const {
  TWorldDoc* world = GetWorld();
  return world != nullptr ? world->Objects() : std::vector<TLink*>{};
}

std::vector<TLink*> THotPointSnapper::SecondList() const {
  TWorldDoc* world = GetWorld();
  return world != nullptr ? world->ViewObjects() : std::vector<TLink*>{};
}

std::vector<TLink*> THotPointSnapper::LineList() const {
  std::vector<TLink*> lines;
  // The cast holds because Refresh stores here only an object that answers to the line handler's
  // class ID.
  const auto* handler = static_cast<const TLineHandler*>(lineHandler_);
  if (handler == nullptr || handler->GetLines() == nullptr) return lines;
  const TList& list = *handler->GetLines();
  // TList counts from 1: three lines are read at 1, 2 and 3.
  for (int32_t i = 1; i <= list.GetCount(); ++i)
    lines.push_back(static_cast<TLink*>(list.At(i)));
  return lines;
}

// ---- Tolerances -----------------------------------------------------------------------------

int16_t THotPointSnapper::GetPixelTolerance() {
  // The measured values are kept until the view changes or InvalidateTolerance is called. Without
  // a view the earlier values are answered unchanged.
  if (toleranceValid_ == 0 && view_ != nullptr) {
    THotPointView::GridParameters grid;
    view_->GetGridParameters(grid);
    const int32_t minor =
        std::abs(static_cast<int32_t>(view_->HorizontalPixelDistance(grid.minorSpacing)));
    // Stays one pixel short of the next minor grid line: a spacing of 4 pixels gives 3, 1 gives 0,
    // 0 stays 0, and 20 gives 19, which the cap brings down to 5.
    const int32_t pixels = minor < 1 ? minor : minor - 1;
    pixelTolerance_ = static_cast<int16_t>(std::min<int32_t>(pixels, kMaxPixelTolerance));
    // A minor spacing of 1.0 with a fine step of 0.125 gives 0.875. The floor of zero covers a
    // fine step larger than the spacing; the five-pixel cap does not apply here.
    worldTolerance_ = std::max(0.0, grid.minorSpacing - grid.fineStep);
    toleranceValid_ = 1;
  }
  return pixelTolerance_;
}

double THotPointSnapper::GetWorldTolerance() {
  // Called for its side effect: it brings worldTolerance_ up to date along with the pixel value.
  GetPixelTolerance();
  return worldTolerance_;
}

// ---- The search -----------------------------------------------------------------------------

struct THotPointSnapper::SearchContext {
  // The state of one search. The hit belongs to the caller and is overwritten as candidates are
  // tried, so its contents count only once a search step has answered true.
  POINT mousePixel{0, 0};
  TVector mouseWorld{0.0, 0.0};
  THotPointHit* hit = nullptr;
  TThing* tracked = nullptr;
  int16_t pixelTolerance = 0;
  double worldTolerance = 0.0;
  bool attachable = false;   // the tracked object carries attachments
  bool joining = false;      // the tracked object is an inactive joint between two objects
  bool joinedPoint = false;  // one of its attachments is such a joint
};

// The single test that every object passes through in the search. The tracked object is refused,
// so that it cannot snap to itself.
bool THotPointSnapper::SearchCandidate(SearchContext& search, TLink* object) {
  TThing* candidate = AsThing(object);
  if (candidate == nullptr || candidate->OffersHotPoints() == 0 || candidate == search.tracked)
    return false;
  if (candidate->IsAttachable() != 0) {
    if (search.attachable) {
      // Refuses a candidate that already shares an attachment with the tracked object. If P is
      // tracked and its attachment C lists P and Q, then Q is no candidate.
      for (TThing* attachment : search.tracked->GetAttachments()) {
        const std::vector<TThing*> listed = attachment->GetAttachments();
        if (std::find(listed.begin(), listed.end(), candidate) != listed.end()) return false;
      }
    }
    // A joint being placed may not land on an object it already joins.
    if (search.joining && search.tracked->IsJoinedTo(candidate) != 0) return false;
  }
  THotPointHit& hit = *search.hit;
  // Clears what a candidate tried earlier may have left, so that a kind or index cannot pass from
  // one object to the next.
  hit.kind = 0;
  hit.index = 0;
  if (candidate->FindHotPoint(search.worldTolerance, search.mouseWorld, hit.world, hit.own,
                              hit.kind, hit.index) == 0)
    return false;
  hit.window = view_ != nullptr ? view_->WorldToWindow(hit.world) : POINT{0, 0};
  // The target is set only after success; a refused candidate leaves it as it was.
  hit.target = candidate;
  return true;
}

// Tries the parts from the last to the first and stops at the first hit. The owner itself is not
// tried; callers do that beforehand.
bool THotPointSnapper::SearchParts(SearchContext& search, TThing* owner) {
  if (owner == nullptr) return false;
  const std::vector<TThing*> parts = owner->GetSubObjects();
  for (auto part = parts.rbegin(); part != parts.rend(); ++part)
    if (SearchCandidate(search, *part)) return true;
  return false;
}

// Limits the search for a joint, or for a point held by one, to a single owner and its parts. The
// host chosen here is the object whose owner is searched.
bool THotPointSnapper::SearchHost(SearchContext& search) {
  TThing* host = nullptr;
  if (search.joining) {
    host = AttachedAt(search.tracked, 0);
    if (host == nullptr) host = AttachedAt(search.tracked, 1);
    // With neither end attached the joint has no host. Clearing the flag also lets FindHotPoint go
    // on to the general lists, unless joinedPoint is set.
    if (host == nullptr) search.joining = false;
  }
  if (!search.joining && search.joinedPoint) {
    host = search.tracked;
    for (TThing* joint : search.tracked->GetAttachments()) {
      // The first inactive joint decides and the loop then ends; active joints and attachments
      // that cannot join are passed over.
      if (joint->CanJoin() == 0 || IsActiveJoint(joint)) continue;
      TThing* other = OtherEndOf(joint, search.tracked);
      if (other == nullptr) break;
      TThing* otherOwner = other->GetOwnerThing();
      // Suppose tracked P belongs to A and the joint's other end Q belongs to B. If B accepts A,
      // the host becomes Q and B is searched; otherwise the host stays P and A is searched.
      if (otherOwner != nullptr && otherOwner->AcceptsOwner(search.tracked->GetOwnerThing()) != 0)
        host = other;
      break;
    }
  }
  if (!search.joining && !search.joinedPoint) return false;
  TThing* owner = host != nullptr ? host->GetOwnerThing() : nullptr;
  if (owner == nullptr) return false;
  return SearchCandidate(search, owner) || SearchParts(search, owner);
}

// Walks the list from its end and lets the first hit target lying at the hot point decide. When
// none lies there the point counts as uncovered.
bool THotPointSnapper::IsCovered(const SearchContext& search) {
  const THotPointHit& hit = *search.hit;
  const std::vector<TLink*> first = FirstList();
  MacPoint window(static_cast<int16_t>(hit.window.x), static_cast<int16_t>(hit.window.y));
  for (auto object = first.rbegin(); object != first.rend(); ++object) {
    TThing* thing = AsThing(*object);
    if (thing == nullptr || thing->IsHitTarget() == 0) continue;
    // Either test is enough to count as lying over the point: the one in window pixels or the one
    // in world coordinates.
    if (thing->HitTestWindowPoint(window) == 0 && thing->ContainsWorldPoint(hit.world) == 0)
      continue;
    // The tracked object and the hot point's own object do not hide it. The walk stops here even
    // then, so objects earlier in the list are not examined.
    return thing != search.tracked && thing != hit.target;
  }
  return false;
}

bool THotPointSnapper::SearchLists(SearchContext& search, TLink* underMouse) {
  // Another object under the mouse settles the search: it and its parts are tried and nothing
  // else, even when they offer no hot point.
  if (underMouse != nullptr && underMouse != search.tracked) {
    return SearchCandidate(search, underMouse) || SearchParts(search, AsThing(underMouse));
  }
  const std::vector<TLink*> first = FirstList();
  for (auto object = first.rbegin(); object != first.rend(); ++object) {
    if (!SearchCandidate(search, *object)) continue;
    if (!IsCovered(search)) return true;
    // Another object lies over the hot point: the user cannot see it, so it does not count.
    *search.hit = THotPointHit{};
    // The dropped hit keeps the mouse's world position instead of the default (0, 0).
    search.hit->world = search.mouseWorld;
    // A covered hit ends this list, yet the reference body, the second list and the lines still
    // get their turn.
    break;
  }
  // May be null; SearchCandidate then simply refuses it.
  if (SearchCandidate(search, referenceBody_)) return true;
  const std::vector<TLink*> second = SecondList();
  for (auto object = second.rbegin(); object != second.rend(); ++object)
    if (SearchCandidate(search, *object)) return true;
  for (TLink* line : LineList())
    if (SearchCandidate(search, line)) return true;
  return false;
}

// Decides the tracked object's case first, then searches objects, and last the grid. Callers that
// do not go through Snap search with whatever trackedObject_ holds at the time.
uint16_t THotPointSnapper::FindHotPoint(const POINT& mousePixel, const TVector& mouseWorld,
                                        THotPointHit& hit) {
  hit = THotPointHit{};
  // Without a world the hit stays at its defaults.
  if (GetWorld() == nullptr) return 0;
  SearchContext search;
  search.mousePixel = mousePixel;
  search.mouseWorld = mouseWorld;
  search.hit = &hit;
  search.tracked = AsThing(trackedObject_);
  search.pixelTolerance = GetPixelTolerance();
  search.worldTolerance = GetWorldTolerance();
  if (TThing* tracked = search.tracked) {
    search.attachable = tracked->IsAttachable() != 0 && !tracked->GetAttachments().empty();
    // The three flags may overlap: a two-ended joint can itself carry attachments, so SearchHost
    // looks at joining before joinedPoint.
    search.joining =
        tracked->IsTwoEnded() != 0 && tracked->CanJoin() != 0 && !IsActiveJoint(tracked);
    if (search.attachable) {
      for (TThing* attachment : tracked->GetAttachments())
        if (attachment->CanJoin() != 0 && !IsActiveJoint(attachment)) search.joinedPoint = true;
    }
  }

  bool found = false;
  TLink* underMouse = nullptr;
  // With all lists empty no hit test is made and underMouse stays null, which leaves the way open
  // for the grid.
  if (!FirstList().empty() || !SecondList().empty() || !LineList().empty()) {
    if (view_ != nullptr) {
      underMouse = view_->FindObjectAt(mousePixel, 0);
      TThing* thing = AsThing(underMouse);
      // Something under the pixel that is no hit target is ignored, and the area search within the
      // world tolerance gets a chance instead.
      if (thing == nullptr || thing->IsHitTarget() == 0) underMouse = nullptr;
      if (underMouse == nullptr) {
        underMouse = view_->FindObjectInRect(mouseWorld, search.worldTolerance);
      }
    }
    if (search.attachable || search.joining) found = SearchHost(search);
    // The flags are read again because SearchHost may have cleared joining. While one still holds,
    // the point is tied to its host and the general lists are not consulted.
    if (!found && !search.joining && !search.joinedPoint) found = SearchLists(search, underMouse);
  }
  // The grid applies in free space: another object under the mouse blocks it even when that object
  // gave no hot point, while the tracked object does not.
  if (!found && snapToGrid_ != 0 && view_ != nullptr &&
      (underMouse == nullptr || underMouse == search.tracked)) {
    // Removes what refused candidates wrote before the view fills in the intersection.
    hit = THotPointHit{};
    if (view_->SnapPointToView(search.pixelTolerance, mousePixel, hit.world, hit.window,
                               hit.kind) != 0) {
      // The target must not be null, since the hover code takes a null hoverObject_ to mean that
      // no cross is shown.
      hit.target = GetWorld();
      hit.index = 0;
      found = true;
    }
  }
  // After a failure the other fields may still hold values from refused candidates, so callers
  // must go by the result.
  if (!found) hit.target = nullptr;
  return found ? 1 : 0;
}

uint16_t THotPointSnapper::Snap(const POINT& mousePixel, const TVector& mouseWorld,
                                TLink* trackedObject, std::unique_ptr<THotPointRecord>& record) {
  // The tracked object is the caller's for this one search; the previous one comes back even
  // when the search or the record fails.
  struct Restore {
    TLink*& slot;
    TLink* previous;
    ~Restore() { slot = previous; }
  } restore{trackedObject_, trackedObject_};
  // Must follow the guard's construction, which has copied the former value by then.
  trackedObject_ = trackedObject;
  THotPointHit hit;
  if (FindHotPoint(mousePixel, mouseWorld, hit) == 0) return 0;
  auto made = std::unique_ptr<THotPointRecord>(new (std::nothrow) THotPointRecord());
  FailIfNull(made.get());
  made->Fill(hit.target, hit.world, hit.own, hit.window, hit.kind, hit.index);
  // Handed over only once filled; until this point a failure leaves the caller's record as it was.
  record = std::move(made);
  return 1;
}

uint16_t THotPointSnapper::ProbeHotPoint(const POINT& mousePixel, const TVector& mouseWorld,
                                         TVector& outWorld) {
  THotPointHit hit;
  // When nothing is found outWorld keeps the value the caller gave it.
  if (FindHotPoint(mousePixel, mouseWorld, hit) == 0) return 0;
  outWorld = hit.world;
  return 1;
}

// ---- Formulas -------------------------------------------------------------------------------

uint16_t THotPointSnapper::FindHotPointFormulas(const POINT& mousePixel, const TVector& mouseWorld,
                                                Str255& textX, Str255& textY) {
  if (attachByFormula_ == 0 || active_ == 0) return 0;
  THotPointHit hit;
  if (FindHotPoint(mousePixel, mouseWorld, hit) == 0) return 0;
  TThing* target = AsThing(hit.target);
  // A target that is no thing, or a kind of 0, has no formulas, and the texts are left untouched.
  if (target == nullptr || target->OffersHotPoints() == 0 || hit.kind == 0) return 0;
  return target->GetHotPointFormulas(hit.kind, hit.index, textX, textY);
}

uint16_t THotPointSnapper::GetRecordFormulas(const THotPointRecord& record, Str255& textX,
                                             Str255& textY) {
  // Applies the same conditions as FindHotPointFormulas but makes no new search. The record holds
  // a plain pointer, so its target must still exist.
  if (attachByFormula_ == 0 || active_ == 0) return 0;
  TThing* target = AsThing(record.GetTarget());
  int32_t kind = 0;
  int16_t index = 0;
  record.GetKindAndIndex(kind, index);
  if (target == nullptr || target->OffersHotPoints() == 0 || kind == 0) return 0;
  return target->GetHotPointFormulas(kind, index, textX, textY);
}

void THotPointSnapper::ApplyPointFormulas(TLink* object, const Str255& textX, const Str255& textY,
                                          const std::array<TFormula*, 2>& formulaPair) {
  TThing* thing = AsThing(object);
  if (thing == nullptr) return;
  TWorldDoc* world = GetWorld();
  auto* units = world != nullptr ? dynamic_cast<TUnitHandler*>(world->GetUnitHandler()) : nullptr;
  const Str255* texts[2] = {&textX, &textY};
  for (size_t i = 0; i < formulaPair.size(); ++i) {
    TFormula* target = formulaPair[i];
    // A null entry leaves that coordinate alone, and its text is not even compiled.
    if (target == nullptr) continue;
    std::unique_ptr<TFormula> scratch = TFormula::New();
    // Compiled into a scratch formula first, so that a text with an error never reaches this
    // target.
    const int16_t error = scratch->SetFormattedText(*texts[i], units, kLengthUnitKind);
    // A text that does not compile would leave the point on no position at all.
    if (error != 0) ThrowFailure(error, 0);
    // Until the formula is next evaluated the point stays where it is; a plain number is its
    // own value and must not be overwritten by the old one.
    if (scratch->IsFormula()) scratch->StoreConstant(target->GetValue());
    thing->AssignFormula(*scratch, *target);
  }
}

// ---- Hover feedback -------------------------------------------------------------------------

void THotPointSnapper::ClearMarkerState() {
  // A null hoverObject_ is the sign that no cross is on the screen. The world position and index
  // are left stale, as they mean something only while it is set.
  hoverObject_ = nullptr;
  hoverKind_ = 0;
  hoverPixel_ = POINT{-1, -1};
}

void THotPointSnapper::ClearHoverMarker() {
  ClearMarkerState();
}

void THotPointSnapper::ForgetObject(TLink* object) {
  if (object != nullptr && object == hoverObject_) ClearMarkerState();
}

void THotPointSnapper::EraseHoverMarkerIf(int32_t flag) {
  if (hoverObject_ == nullptr || flag == 0) return;
  // The second XOR draw removes the cross. It must come before the state is cleared, which
  // overwrites hoverPixel_ with (-1, -1).
  DrawHotPointMarker(hoverPixel_);
  ClearMarkerState();
}

void THotPointSnapper::MarkHotPoint(const THotPointRecord* record) {
  const bool wanted = record != nullptr && showMarker_ != 0 && snapToHotPoints_ != 0;
  const bool shown = hoverObject_ != nullptr;
  // Drawing again at the same pixel would erase the cross, so nothing is done and the marked
  // target and kind stay too.
  if (wanted && shown && SamePoint(hoverPixel_, record->GetWindowPoint())) return;
  // An existing cross is taken away even when no new one is wanted, which is how a null record
  // removes the mark.
  if (shown) {
    DrawHotPointMarker(hoverPixel_);
    ClearMarkerState();
  }
  if (!wanted) return;
  hoverObject_ = record->GetTarget();
  hoverWorld_ = TVector(record->GetWorldPosition().x, record->GetWorldPosition().y);
  hoverPixel_ = record->GetWindowPoint();
  record->GetKindAndIndex(hoverKind_, hoverIndex_);
  DrawHotPointMarker(hoverPixel_);
}

// Toggles the cross: one call shows it, the next at the same pixel restores the picture. Callers
// must therefore keep their calls paired with the marker state.
void THotPointSnapper::DrawHotPointMarker(const POINT& pixel) {
  if (view_ == nullptr) return;
  HDC dc = view_->BeginHotPointDrawing();
  if (dc == nullptr) return;
  // With a black pen this mode inverts the pixels beneath, and inverting twice gives back the
  // original.
  const int32_t previousMode = SetROP2(dc, R2_NOTXORPEN);
  HGDIOBJ previousPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  // Lines leave out their end pixel: one step further reaches (h + 5, v + 5) and (h - 5, v + 5).
  const int32_t h = pixel.x;
  const int32_t v = pixel.y;
  // For a pixel at (100, 50) the first stroke starts at (95, 45) and aims at (106, 56), so its
  // last drawn pixel is (105, 55). The second runs from (105, 45) towards (94, 56) and ends at
  // (95, 55).
  MoveToEx(dc, h - kCrossHalfWidth, v - kCrossHalfWidth, nullptr);
  LineTo(dc, h + kCrossHalfWidth + 1, v + kCrossHalfWidth + 1);
  MoveToEx(dc, h + kCrossHalfWidth, v - kCrossHalfWidth, nullptr);
  LineTo(dc, h - kCrossHalfWidth - 1, v + kCrossHalfWidth + 1);
  // The context goes back with its former pen and mode. A stock pen needs no deleting.
  SelectObject(dc, previousPen);
  SetROP2(dc, previousMode);
  view_->EndHotPointDrawing(dc);
}

void THotPointSnapper::UpdateHoverMarker(const POINT& mousePixel, uint16_t overFreeSpace,
                                         int32_t /*unused*/) {
  const bool shown = hoverObject_ != nullptr;
  // A cross is showing but a condition for it has lapsed: it is erased and no search is made.
  if (shown && !(overFreeSpace != 0 && snapToHotPoints_ != 0 && showMarker_ != 0)) {
    DrawHotPointMarker(hoverPixel_);
    ClearMarkerState();
    return;
  }
  if (showMarker_ == 0 || view_ == nullptr) return;
  // Copied because the fields below are overwritten before the old cross is erased.
  TLink* const previousObject = hoverObject_;
  const POINT previousPixel = hoverPixel_;
  THotPointHit hit;
  const bool found = FindHotPoint(mousePixel, view_->WindowToWorld(mousePixel), hit) != 0;
  if (found) {
    hoverObject_ = hit.target;
    hoverWorld_ = hit.world;
    hoverPixel_ = hit.window;
    hoverKind_ = hit.kind;
    hoverIndex_ = hit.index;
  } else if (previousObject != nullptr) {
    ClearMarkerState();
  }
  // Compares pixels, not objects. If another object offers a hot point at the same pixel, say (40,
  // 40), the fields take the new target while the cross stays untouched and does not flicker.
  const bool moved = found ? previousObject == nullptr || !SamePoint(previousPixel, hit.window)
                           : previousObject != nullptr;
  if (!moved) return;
  if (previousObject != nullptr) DrawHotPointMarker(previousPixel);
  if (found) DrawHotPointMarker(hit.window);
}

// ---- Options and state ----------------------------------------------------------------------

void THotPointSnapper::ShowHotPoints() {
  // While snapping is inactive this shows nothing, but markingOn_ remembers the wish and Refresh
  // turns the marker on once snapping is active.
  showMarker_ = active_;
  markingOn_ = 1;
}

// Draws nothing itself: a cross still showing is erased by the next UpdateHoverMarker or
// MarkHotPoint, which find showMarker_ at 0.
void THotPointSnapper::HideHotPoints() {
  showMarker_ = 0;
  markingOn_ = 0;
}

void THotPointSnapper::Refresh() {
  TWorldDoc* world = GetWorld();
  if (world == nullptr) {
    active_ = 0;
    showMarker_ = 0;
    markingOn_ = 0;
    referenceBody_ = nullptr;
    return;
  }
  // Recomputed from the user's option, which is what puts snapping back in force after
  // UpdateForWorldState suspended it.
  active_ = snapToHotPoints_;
  if (markingOn_ != 0) showMarker_ = active_;
  TLink* reference = view_ != nullptr ? view_->GetReferenceObject() : nullptr;
  referenceBody_ =
      reference != nullptr && reference->IsMemberClass(kZeroMassClass) ? reference : nullptr;
  UpdateGridSnap();
  // Looked up once and then kept; ObjectRemoved clears it when the handler goes.
  if (lineHandler_ == nullptr) {
    for (TLink* object : world->Objects()) {
      if (!object->IsMemberClass(TLineHandler::kClassID)) continue;
      lineHandler_ = object;
      break;
    }
  }
}

void THotPointSnapper::UpdateGridSnap() {
  TWorldDoc* world = GetWorld();
  if (world == nullptr || view_ == nullptr) return;
  // Needs both the view's visible grid and the world's angle snap. Without a world or view the
  // former value stays, and FindHotPoint tests both again itself.
  snapToGrid_ = view_->GetShowGrid() != 0 && world->GetAngleSnap() != 0 ? 1 : 0;
}

void THotPointSnapper::UpdateForTool() {
  // Comes first because ShowHotPoints copies active_, which Refresh sets.
  Refresh();
  TWorldDoc* world = GetWorld();
  if (world != nullptr && IsMarkingTool(world->GetCurrentTool())) {
    ShowHotPoints();
  } else {
    HideHotPoints();
  }
}

void THotPointSnapper::NoteOptionChanged(int32_t, int32_t) {
  Refresh();
  TWorldDoc* world = GetWorld();
  // Unlike UpdateForTool, a tool outside the range leaves the marking as it is instead of
  // switching it off.
  if (world != nullptr && IsMarkingTool(world->GetCurrentTool())) ShowHotPoints();
}

void THotPointSnapper::UpdateForWorldState() {
  TWorldDoc* world = GetWorld();
  if (world == nullptr) return;
  const bool busy = IsBusy(*world);
  // Running commands suspend snapping, which also stops the formula texts.
  if (active_ != 0 && busy) {
    active_ = 0;
    HideHotPoints();
  } else if (snapToHotPoints_ != 0 && !busy) {
    // Snapping resumes, but HideHotPoints had cleared markingOn_, so the marker stays off until
    // ShowHotPoints is called again.
    Refresh();
  }
}

// ---- Properties and menus -------------------------------------------------------------------

uint16_t THotPointSnapper::GetFlagProperty(uint32_t tag, uint16_t& value, void* extra) {
  if (tag != kAttachByFormulaTag) return THandlerLink::GetFlagProperty(tag, value, extra);
  value = attachByFormula_;
  return 1;
}

void THotPointSnapper::SetFlagProperty(uint32_t tag, uint16_t value) {
  if (tag != kAttachByFormulaTag) return THandlerLink::SetFlagProperty(tag, value);
  // Any nonzero value is stored as 1.
  attachByFormula_ = value != 0 ? 1 : 0;
}

TCommandCore* THotPointSnapper::DoMenuCommand(int16_t command, uint16_t& handled) {
  handled = 0;
  if (command != kCmdSnapToHotPoints) return nullptr;
  snapToHotPoints_ = snapToHotPoints_ != 0 ? 0 : 1;
  // Carries the flipped option into active_ and, while marking is on, into showMarker_.
  Refresh();
  InvalidateMenuSetup();
  handled = 1;
  return nullptr;
}

void THotPointSnapper::DoSetupMenus() {
  EnableCheckMenuCommand(kCmdSnapToHotPoints, true, snapToHotPoints_ != 0);
}

// ---- Filing ---------------------------------------------------------------------------------

uint16_t THotPointSnapper::CanReadBlock(int16_t code) {
  return code == kBlockHotPointSnapper ? 1 : THandlerLink::CanReadBlock(code);
}

uint16_t THotPointSnapper::ReadBlockContents(int16_t code, TObjectReader& reader) {
  if (code != kBlockHotPointSnapper) return THandlerLink::ReadBlockContents(code, reader);
  // The reading order must match WriteBlockContents: snapping, attaching by formula, closing code.
  snapToHotPoints_ = reader.ReadBoolean() ? 1 : 0;
  attachByFormula_ = reader.ReadBoolean() ? 1 : 0;
  reader.ReadInt();  // the closing code
  // The option just read takes effect only through active_, which is recomputed here.
  Refresh();
  return 1;
}

void THotPointSnapper::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code != kBlockHotPointSnapper) return THandlerLink::WriteBlockContents(code, writer);
  writer.WriteCode(snapToHotPoints_);
  writer.WriteCode(attachByFormula_);
  // The closing code, which ReadBlockContents reads and discards; leaving it out would shift
  // whatever is read next.
  writer.WriteCode(0);
}

void THotPointSnapper::WriteFields(TObjectWriter& writer) {
  writer.WriteBlock(*this, kBlockHotPointSnapper);
  THandlerLink::WriteFields(writer);
}

// ---- Lookup and registration ----------------------------------------------------------------

THotPointSnapper* FindHotPointSnapper(TWorldDoc& world) {
  // Walked from the end so that the last snapper in the collection is the one found.
  const std::vector<TLink*> objects = world.Objects();
  for (auto object = objects.rbegin(); object != objects.rend(); ++object)
    if ((*object)->IsMemberClass(THotPointSnapper::kClassID))
      return static_cast<THotPointSnapper*>(*object);
  return nullptr;
}

THotPointSnapper* HotPointSnapperOf(TObject* item) {
  // The item itself is tried before the holder. A null item fails both casts and gives null.
  if (auto* snapper = dynamic_cast<THotPointSnapper*>(item)) return snapper;
  if (auto* holder = dynamic_cast<THotPointSnapperHolder*>(item)) return holder->HeldSnapper();
  return nullptr;
}

void RegisterHotPointSnapper() {
  RegisterClassInfo("THotPointSnapper", kHotPointSnapperTag, THotPointSnapper::kClassID,
                    THotPointSnapper::CreateObject, sizeof(THotPointSnapper));
}
