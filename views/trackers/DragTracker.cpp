#include "views/trackers/DragTracker.h"

#include <cstdlib>

#include "core/Failure.h"
#include "core/MouseButton.h"
#include "model/filing/ObjectReader.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/win32/Message.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
#include "views/trackers/ShapeTrackers.h"
#include "views/world/HotPointSnapper.h"

namespace {

// Takes a waiting message of the range from the queue; true when there was one.
bool TakePending(UINT first, UINT last, MSG* taken = nullptr) {
  MSG message{};
  if (!PeekMessage(&message, nullptr, first, last, PM_REMOVE)) return false;
  if (taken != nullptr) *taken = message;
  return true;
}

// Whether a press lies outside the view's extent: on the tool bar, a palette or the menu bar.
bool IsOffView(const MSG& press, const TTrackerView& view) {
  POINT point{static_cast<int16_t>(press.lParam & 0xFFFF),
              static_cast<int16_t>((press.lParam >> 16) & 0xFFFF)};
  const HWND window = view.TrackingWindow();
  if (press.hwnd != window) {
    if (press.hwnd != nullptr) ClientToScreen(press.hwnd, &point);
    if (window != nullptr) ScreenToClient(window, &point);
  }
  const MacRect extent = view.TrackingExtent();
  return point.x < extent.left || point.x >= extent.right || point.y < extent.top ||
         point.y >= extent.bottom;
}

}  // namespace

void TDragTracker::InitDragTracker(int16_t commandNumber, TTrackerView* view,
                                   TActionContext* world, uint16_t worldFeedback,
                                   uint16_t mouseFeedback, std::unique_ptr<TObjectReader> placed,
                                   TLink* object) {
  multiClick_ = 0;
  released_ = 0;
  clicking_ = 0;
  endNotified_ = 0;
  endsAtLastClick_ = 0;
  givenUp_ = 0;
  clickedPoints_ = 0;
  mouseDownTime_ = 0;
  InitPlacing(commandNumber, view, world, 1, 1, std::move(placed));
  object_ = object;
  SetCursorResource(kCursorClickByClick);
  SetRedrawWhenChanged(worldFeedback);
  SetRedrawWhenMoved(mouseFeedback);
  SetFixedView(worldFeedback != 0 ? 0 : 1);
  SetFeedbackArmed(1);
}

void TDragTracker::HandleEvent(TEventRecord& event) {
  TCommandMid::HandleEvent(event);
  mouseDownTime_ = PressTime();
}

bool TDragTracker::TrackingDone() {
  if (TCommandMid::TrackingDoneFlag()) return true;
  // Reading the button lets the desktop deliver what the user did: between clicks the next
  // click comes only that way.
  const bool down = IsMouseButtonDown();
  if (released_ != 0 || clicking_ != 0) return false;
  if (down) return false;
  // A drag ends at its release, with or without multi-click.
  if (IsWaitingForFirstMove() == 0) return true;
  // Released before any movement: the gesture goes on click by click.
  TakePending(WM_LBUTTONUP, WM_LBUTTONUP);
  if (multiClick_ != 0)
    clicking_ = 1;
  else
    released_ = 1;
  return false;
}

THotPointSnapper* TDragTracker::ActiveSnapper() const {
  TActionContext* context = GetContext();
  if (context == nullptr) return nullptr;
  THotPointSnapper* snapper = HotPointSnapperOf(context->FindItem(kHotPointSnapperTag));
  return snapper != nullptr && snapper->IsActive() != 0 ? snapper : nullptr;
}

bool TDragTracker::UsesHotPoints() const {
  return HasTrackingSnapper(GetContext());
}

TLandedPoint TDragTracker::Land(TVector& world) {
  TLandedPoint landed;
  THotPointSnapper* snapper = UsesHotPoints() ? ActiveSnapper() : nullptr;
  if (snapper == nullptr) {
    // A world without a snapper of its own may still answer through the tracker's.
    if (Snapper() == nullptr || !UsesHotPoints() || !SnapToHotPoint(world, world, world))
      SnapToGrid(world);
    landed.world = world;
    return landed;
  }
  MacPoint screen;
  WorldToScreen(world, screen);
  std::unique_ptr<THotPointRecord> record;
  if (snapper->Snap(POINT{screen.h, screen.v}, world, SnapExcluded(), record) == 0 || !record) {
    snapper->MarkHotPoint(nullptr);
    SnapToGrid(world);
    landed.world = world;
    return landed;
  }
  const TVector3 found = record->GetWorldPosition();
  world = TVector(found.x, found.y);
  landed.target = record->GetTarget();
  landed.world = world;
  landed.own = record->GetOwnPosition();
  landed.window = record->GetWindowPoint();
  record->GetKindAndIndex(landed.kind, landed.index);
  snapper->MarkHotPoint(record.get());
  return landed;
}

void TDragTracker::ScreenToWorld(const Transform2D& transform, const QV_CPoint& screen,
                                 TVector& world) {
  world = Transform2D::ApplyToVector(transform, TVector(screen.h, -screen.v));
  nowLanded_ = Land(world);
  clickLanded_ = nowLanded_;
}

void TDragTracker::ConstrainWorldPoint(const TVector&, const TVector&, TVector& next) {
  nowLanded_ = Land(next);
}

void TDragTracker::DrawFeedback() {
  if (TrackerView() != nullptr) TrackerView()->DrawFeedback();
}

void TDragTracker::EraseCross() {
  TActionContext* context = GetContext();
  if (context == nullptr) return;
  if (THotPointSnapper* snapper = HotPointSnapperOf(context->FindItem(kHotPointSnapperTag)))
    snapper->EraseHoverMarkerIf(1);
}

TCommandCore* TDragTracker::TrackStep(int16_t phase, const QV_CPoint& anchor, const QV_CPoint&,
                                      const QV_CPoint& next, bool, const TVector&,
                                      const TVector&, const TVector& nextWorld, bool) {
  if (phase == 0) {
    StartTracking();
    clickAnchor_ = anchor;
    lastPointWorld_ = nextWorld;
  }
  if (phase == 1) MoveStep(next);
  if (phase == 2) NotifyEnd();
  return this;
}

TCommandCore* TDragTracker::TrackMouse(int16_t phase, const QV_CPoint& anchor,
                                       const QV_CPoint& previous, const QV_CPoint& next,
                                       bool moved) {
  TCommandCore* const result = TCommandMid::TrackMouse(phase, anchor, previous, next, moved);
  if (phase != 2 || givenUp_ == 0) return result;
  // Performed, the work refuses and the objects placed at the press are taken out again, as
  // for a refused object; the handler never sees the command, so it commits nothing before it.
  try {
    Perform();
  } catch (const QVException& failure) {
    if (failure.error() != kErrNone) throw;
  }
  return nullptr;
}

bool TDragTracker::WaitsForSecondPoint() const {
  return released_ != 0 || (clicking_ != 0 && clickedPoints_ == 0);
}

bool TDragTracker::KeyOrCommandWaits() {
  MSG waiting{};
  return PeekMessage(&waiting, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) ||
         PeekMessage(&waiting, nullptr, WM_COMMAND, WM_COMMAND, PM_NOREMOVE);
}

bool TDragTracker::PressWaitsOffView() const {
  MSG press{};
  return TrackerView() != nullptr &&
         PeekMessage(&press, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE) &&
         IsOffView(press, *TrackerView());
}

void TDragTracker::EndAtLastClick() {
  endsAtLastClick_ = 1;
  SetEndsAtOnce(1);
}

void TDragTracker::MoveStep(const QV_CPoint& next) {
  // Between clicks a key, or a press off the view, is no point of the gesture. A press off the
  // view (a menu's title, Run on the tool bar) leaves the gesture for something else: it is given
  // up with what it placed, and the press stays queued, so that once the view lets the mouse go
  // it does what it does there. A key or command ends the gesture at its last click, what
  // followed the pointer going back to it.
  if ((released_ != 0 || clicking_ != 0) && (PressWaitsOffView() || KeyOrCommandWaits())) {
    // Waiting for its second point, the gesture has nothing the user placed but its press: any
    // key or command gives it up too.
    if (PressWaitsOffView() || WaitsForSecondPoint()) {
      givenUp_ = 1;
      SetEndsAtOnce(1);
      return;
    }
    TakePending(WM_KEYFIRST, WM_KEYLAST);
    EndAtLastClick();
    return;
  }
  if (released_ == 0 && multiClick_ != 0) {
    // A click's release means nothing between clicks. Left waiting (it comes in after its press
    // when the desktop is slow), it would look like a button forever pending to the loop.
    if (clicking_ != 0) TakePending(WM_LBUTTONUP, WM_LBUTTONUP);
    MSG down{};
    if (TakePending(WM_LBUTTONDOWN, WM_LBUTTONDOWN, &down)) {
      QV_CPoint point(static_cast<int16_t>(down.lParam & 0xFFFF),
                      static_cast<int16_t>((down.lParam >> 16) & 0xFFFF));
      const QV_CPoint previous = clickAnchor_;
      TrackConstrain(clickAnchor_, previous, point);
      MacPoint last;
      MacPoint now;
      WorldToScreen(lastPointWorld_, last);
      WorldToScreen(NextWorld(), now);
      if (ClickEndsGesture(last, now) || AddPoint(point, NextWorld()) == 0) {
        SetEndsAtOnce(1);
      } else {
        ++clickedPoints_;
        lastPointWorld_ = NextWorld();
        clickAnchor_ = point;
        clickLanded_ = nowLanded_;
        TakePending(WM_LBUTTONUP, WM_LBUTTONUP);
      }
    }
    const bool doubleClick = TakePending(WM_LBUTTONDBLCLK, WM_LBUTTONDBLCLK);
    if (TakePending(WM_KEYFIRST, WM_KEYLAST) || doubleClick) SetEndsAtOnce(1);
    return;
  }
  if (released_ != 0) {
    const bool ended = TakePending(WM_LBUTTONDBLCLK, WM_LBUTTONDBLCLK);
    if (TakePending(WM_LBUTTONDOWN, WM_LBUTTONDOWN) || ended) SetEndsAtOnce(1);
  }
  (void)next;
}

void TDragTracker::ShowPrompt(uint32_t text) {
  if (CFrameWnd* frame = GetMainFrame()) frame->SetMessageText(static_cast<UINT>(text));
}

void TDragTracker::ClearPrompt() {
  if (CFrameWnd* frame = GetMainFrame()) frame->ResetMessageText();
}

int16_t TDragTracker::AddPoint(const QV_CPoint&, const TVector&) { return 1; }

bool TDragTracker::ClickEndsGesture(const MacPoint& last, const MacPoint& now) const {
  return std::abs(last.h - now.h) < kEndDistance && std::abs(last.v - now.v) < kEndDistance;
}

void TDragTracker::NotifyEnd() {
  if (endNotified_ != 0) return;
  endNotified_ = 1;
  // No cross outlives the gesture; it goes before the changes are shown, while the window still
  // holds it.
  EraseCross();
  if (TTrackingWorld* world = World()) world->TrackingEnded();
}

void TDragTracker::CheckEditFirst() {
  TCommandMid::CheckEditFirst();
  if (givenUp_ == 0 && IsObjectAcceptable()) return;
  // Performed, the work refuses with a silent failure and the objects placed at the press are
  // taken out again.
  Perform();
}

void TDragTracker::DoWork() {
  if (givenUp_ == 0 && IsObjectAcceptable()) return;
  Cancel();
  ThrowFailure(0, 0);
}

void TDragTracker::AfterWork() {
  NotifyEnd();
  TCommandMid::AfterWork();
}
