/*
 * Turns work on a scroll-bar control into scrolling of a world view, and the view's state back
 * into the control's range and thumb. A user's action arrives as a notification in OnChildNotify,
 * goes through Request and the stepping methods, and ends in the virtual ScrollTo, which for a
 * world bar hands the target a difference. The way back is ScrollStateChanged, which compares the
 * reported state with what the bar holds and calls SetScrollValues. That first report also opens
 * the bar to requests, because ScrollTo ignores them until then. The container owns the target and
 * the bar borrows it, while the bar object belongs to its own window.
 */
#include "views/furniture/ScrollBarContainer.h"

#include <algorithm>

#include "core/geometry/Rounding.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/ScrollBar.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
#include "views/world/MainWorldView.h"

IMPLEMENT_DYNAMIC(TSSScrollBar, CScrollBar)
IMPLEMENT_DYNAMIC(TWorldScrollBar, TSSScrollBar)

// ---------------------------------------------------------------------------------------------
// Stepping bars

void TSSScrollBar::ScrollTo(int32_t position) {
  int32_t minimum = 0;
  int32_t maximum = 0;
  GetScrollRange(&minimum, &maximum);
  // std::clamp needs its lower bound not to exceed its upper one, so a range whose maximum lies
  // below its minimum is treated as the single value `minimum`. In a range of 0 to 100, a request
  // for 130 becomes 100.
  position = std::clamp(position, minimum, std::max(minimum, maximum));
  if (position != GetScrollPos()) SetScrollPos(position, TRUE);
}

// Goes through the virtual ScrollTo, so the same step moves the thumb of a plain bar and scrolls
// the target of a world bar. The position is read back afterwards because ScrollTo may limit or
// ignore the request.
int32_t TSSScrollBar::StepBy(int32_t delta) {
  if (delta != 0) ScrollTo(GetScrollPos() + delta);
  return GetScrollPos();
}

void TSSScrollBar::ToTop() {
  int32_t minimum = 0;
  int32_t maximum = 0;
  GetScrollRange(&minimum, &maximum);
  ScrollTo(minimum);
}

void TSSScrollBar::ToBottom() {
  int32_t minimum = 0;
  int32_t maximum = 0;
  GetScrollRange(&minimum, &maximum);
  ScrollTo(maximum);
}

BOOL TSSScrollBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_CREATE) return CScrollBar::OnWndMsg(message, wParam, lParam, result);
  // The base class creates first. A result of -1 tells Windows to abandon the window, so it is
  // passed on before the range is touched.
  if (CScrollBar::OnWndMsg(message, wParam, lParam, result) && *result == -1) return TRUE;
  SetScrollRange(0, 100, FALSE);
  // The call is virtual: a plain bar starts in the middle of its range, while a world bar, not yet
  // initialised, ignores it.
  ScrollTo(50);
  *result = 0;
  return TRUE;
}

// MFC calls this last, when the window is gone. The bar must therefore be made with new, and no
// pointer to it may be used afterwards.
void TSSScrollBar::PostNcDestroy() {
  delete this;
}

// ---------------------------------------------------------------------------------------------
// World bars

void TWorldScrollBar::AttachToView(int32_t orientation, TScrollTarget* target) {
  orientation_ = orientation;
  target_ = target;
}

void TWorldScrollBar::ScrollTo(int32_t position) {
  // The wanted position is not limited to the range here; just its distance from the thumb counts.
  // With the thumb at 100, a line down of 12 asks for 112, and a horizontal bar sends (12, 0).
  const int32_t delta = position - GetScrollPos();
  // Until the world has told its state the bar shows nothing of it, and scrolls nothing.
  if (delta == 0 || initialised_ == 0 || !target_) return;
  const auto step = static_cast<int16_t>(delta);
  target_->ScrollBy(orientation_ == kHorizontal ? MacPoint(step, 0) : MacPoint(0, step));
  target_->RecomputeWorldExtent();
}

void TWorldScrollBar::SetRangeMin(int32_t minimum, bool redraw) {
  minimum_ = minimum;
  // The control takes both ends in one call, so the end that does not change comes from the stored
  // copy.
  SetScrollRange(minimum_, maximum_, redraw ? TRUE : FALSE);
}

void TWorldScrollBar::SetRangeMax(int32_t maximum, bool redraw) {
  maximum_ = maximum;
  SetScrollRange(minimum_, maximum_, redraw ? TRUE : FALSE);
}

void TWorldScrollBar::SetPosition(int32_t position, bool redraw) {
  // Stored as given, even if the control limits its thumb to the range, so later comparisons are
  // made with what the world reported.
  position_ = position;
  SetScrollPos(position_, redraw ? TRUE : FALSE);
}

void TWorldScrollBar::SetScrollValues(int32_t position, int32_t minimum, int32_t maximum,
                                      bool redraw) {
  const bool positionChanged = position != position_;
  const bool minimumChanged = minimum != minimum_;
  // The range goes in before the position because the control limits the thumb to its current
  // range. Going from 0 to 100 at 50 to 0 to 300 at 250, the reverse order would stop the thumb at
  // 100.
  if (maximum != maximum_) SetRangeMax(maximum, redraw && !positionChanged && !minimumChanged);
  if (minimumChanged) SetRangeMin(minimum, redraw && !positionChanged);
  if (positionChanged) SetPosition(position, redraw);
  initialised_ = 1;
}

void TWorldScrollBar::Request(WORD code, int16_t thumb) {
  switch (code) {
    case SB_LINEUP:
    case SB_LINEDOWN:
      // Line and page steps are fetched from the target at each request, so a page follows the
      // view's present size: a view 400 wide scrolls by 400.
      if (target_) SetLineStep(static_cast<int16_t>(target_->GetLineStep()));
      if (code == SB_LINEUP)
        LineUp();
      else
        LineDown();
      return;
    case SB_PAGEUP:
    case SB_PAGEDOWN:
      // A page is what the view shows along the bar.
      if (target_) {
        const TViewPoint size = target_->GetViewSize();
        SetPageStep(static_cast<int16_t>(orientation_ == kHorizontal ? size.h : size.v));
      }
      if (code == SB_PAGEUP)
        PageUp();
      else
        PageDown();
      return;
    case SB_THUMBPOSITION:
      ThumbPosition(thumb);
      return;
    case SB_THUMBTRACK:
      ThumbTrack(thumb);
      return;
    case SB_TOP:
      ToTop();
      return;
    case SB_BOTTOM:
      ToBottom();
      return;
    default:
      return;
  }
}

BOOL TWorldScrollBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam,
                                    LRESULT* result) {
  if (message != WM_HSCROLL && message != WM_VSCROLL)
    return CWnd::OnChildNotify(message, wParam, lParam, result);
  // The low word holds the scroll code and the high word the thumb position. The signed cast keeps
  // positions left of or above zero: 0xFFF6 becomes -10.
  const auto words = static_cast<uintptr_t>(wParam);
  Request(LOWORD(words), static_cast<int16_t>(HIWORD(words)));
  if (result) *result = 0;
  return TRUE;
}

BOOL TWorldScrollBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_ERASEBKGND:
      *result = 1;
      return TRUE;
    case WM_SETFOCUS:
    // Default passes the message straight to the control's own window procedure, past the handling
    // in the base classes.
    case WM_KILLFOCUS:
      *result = Default();
      return TRUE;
    default:
      return TSSScrollBar::OnWndMsg(message, wParam, lParam, result);
  }
}

// ---------------------------------------------------------------------------------------------
// Containers

void TScrollBarContainer::InitScrollBarContainer(CDocument* document, TWrappedWindow* superview,
                                                 TViewPoint location, int32_t length,
                                                 int32_t orientation, TOffScreenViewBase* master,
                                                 std::unique_ptr<TScrollTarget> target) {
  orientation_ = orientation;
  target_ = std::move(target);
  const bool horizontal = orientation == TWorldScrollBar::kHorizontal;
  const TViewPoint size = horizontal ? TViewPoint{length, GetSystemMetrics(SM_CYHSCROLL)}
                                     : TViewPoint{GetSystemMetrics(SM_CXVSCROLL), length};
  InitOffScreenView(document, superview, location, size, horizontal ? kRuleFollow : kRuleStored,
                    horizontal ? kRuleStored : kRuleFollow, master, nullptr);
  CWnd* parent = GetMFCWindow();
  if (!parent) return;
  TWorldScrollBar* bar = MakeScrollBar();
  // Done before Create, which already sends messages to the bar.
  bar->AttachToView(orientation, target_.get());
  const TViewPoint& made = GetStoredSize();
  const DWORD style = WS_CHILD | WS_VISIBLE | (horizontal ? SBS_HORZ : SBS_VERT);
  // A bar whose window could not be made has deleted itself.
  if (!bar->Create(style, RECT{0, 0, made.h, made.v}, parent, TWorldScrollBar::kControlId)) return;
  // Set after creation has succeeded, so scrollBar_ is either null or a bar with a window. The
  // methods that use it test for null.
  scrollBar_ = bar;
}

void TScrollBarContainer::ScrollStateChanged(uint32_t packedPosition, const TDoubleRect& bounds) {
  if (!scrollBar_) return;
  // The upper half is the horizontal position, the lower half the vertical one, both signed:
  // 0x0064FFF6 gives h = 100 and v = -10.
  const auto h = static_cast<int16_t>(packedPosition >> 16);
  const auto v = static_cast<int16_t>(packedPosition & 0xFFFF);
  const bool horizontal = orientation_ == TWorldScrollBar::kHorizontal;
  // The world's y axis points up: its top is the vertical bar's start. The edges are turned
  // before they are rounded: a world reaching past the bar's range rounds to its least value,
  // which has no negative.
  const int32_t minimum = RoundToLong(horizontal ? bounds.left : -bounds.top);
  // A world with top 300 and bottom -200 gives a vertical bar the range -300 to 200.
  const int32_t maximum = RoundToLong(horizontal ? bounds.right : -bounds.bottom);
  const int32_t position = horizontal ? h : v;
  if (scrollBar_->GetRangeMin() == minimum && scrollBar_->GetRangeMax() == maximum &&
      scrollBar_->GetPosition() == position)
    return;
  scrollBar_->SetScrollValues(position, minimum, maximum, true);
}

void TScrollBarContainer::Resize(int32_t width, int32_t height, bool invalidate) {
  // The control is painted whole at its new size: a part it grew by would otherwise keep what
  // was there (the world, or a help line gone).
  if (scrollBar_) scrollBar_->MoveWindow(0, 0, width, height, TRUE);
  TOffScreenViewBase::Resize(width, height, invalidate);
}

// `change` is a difference, so a superview 20 pixels taller moves a horizontal bar down by 20, and
// a shorter one moves it up.
void TScrollBarContainer::SuperviewResized(const TViewPoint& change, bool invalidate) {
  TOffScreenViewBase::SuperviewResized(change, invalidate);
  // The bars keep to the bottom and right edges.
  if (orientation_ == TWorldScrollBar::kHorizontal)
    OffsetBy(0, change.v, invalidate);
  else
    OffsetBy(change.h, 0, invalidate);
}

bool TScrollBarContainer::HandleMouseDown(const TViewPoint&, TMouseEvent*, int32_t,
                                          TCommandCore** command) {
  // The control takes its own presses.
  if (command) *command = nullptr;
  return false;
}

void TScrollBarContainer::Update() {
  if (scrollBar_) scrollBar_->UpdateWindow();
}

// ---------------------------------------------------------------------------------------------
// The main world view as a scroll target

namespace {

// Adapts the main view to what a bar needs. It holds a reference, so the view must outlive the
// target and the container that owns it.
class TMainViewScrollTarget final : public TScrollTarget {
 public:
  explicit TMainViewScrollTarget(TMainWorldView& view) : view_(view) {}
  void ScrollBy(const MacPoint& delta) override { view_.ScrollBy(delta); }
  void RecomputeWorldExtent() override { view_.RecomputeWorldExtent(); }
  int32_t GetLineStep() const override { return kLineStep; }
  TViewPoint GetViewSize() const override { return view_.GetStoredSize(); }

 private:
  static constexpr int32_t kLineStep = 12;
  TMainWorldView& view_;
};

}  // namespace

std::unique_ptr<TScrollTarget> MakeMainViewScrollTarget(TMainWorldView& view) {
  return std::make_unique<TMainViewScrollTarget>(view);
}
