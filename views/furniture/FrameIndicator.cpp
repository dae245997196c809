/*
 * Draws a strip with two buttons at each end and a slider between them whose thumb carries the
 * current frame number, and turns presses on it into commands or frame changes. Init comes first:
 * it measures the thumb and starts the timer that watches the pointer. FrameChanged and SetRunMode
 * store the new state and invalidate, and the drawing methods paint from it. DoMouseCommand
 * answers a tracker: a button's tracker posts a menu command on release, and the thumb's tracker
 * reports frames through ShowFrame. The timer finds its strip in a static map, which the strip
 * must leave before it dies.
 */
#include "views/furniture/FrameIndicator.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "core/Handle.h"
#include "core/PString.h"
#include "core/Resources.h"
#include "core/Tag.h"
#include "core/TickCount.h"
#include "core/port/Port.h"
#include "core/port/PortRegion.h"
#include "core/port/PortShapes.h"
#include "model/command/CommandHandler.h"
#include "model/handler/TargetHandler.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/win32/Bitmap.h"
#include "platform/win32/Dc.h"
#include "platform/win32/GdiObjects.h"
#include "platform/win32/Window.h"
#include "platform/win32/Font.h"
#include "platform/win32/Input.h"
#include "platform/win32/Resource.h"
#include "platform/win32/Timer.h"
#include "platform/win32/WindowDc.h"
#include "platform/win32/WindowRegion.h"
#include "ui/views/ViewServices.h"

namespace {

constexpr int16_t kTextStyleResource = 3140;
constexpr int16_t kThumbPadding = 8;
// Shade values of the port's fills: black, grey, light grey, white.
constexpr int16_t kShadeBlack = 0;
constexpr int16_t kShadeGrey = 1;
constexpr int16_t kShadeLight = 3;
constexpr int16_t kShadeWhite = 5;

// How often a strip looks where the pointer is, and after how many looks at a resting pointer
// a button's tip shows (half a second, as on the tool bar).
constexpr UINT kPointerWatchMilliseconds = 100;
constexpr int32_t kLooksBeforeTip = 5;
// The tip stands this far below the pointer, clear of the cursor's picture.
constexpr int32_t kTipOffset = 20;

// A command's tip: what follows the line break of its prompt ("Runs the simulation\nRun").
std::string TipOfCommand(int16_t command) {
  // A longer prompt is cut to fit the buffer, and a tip that lies beyond the cut is lost with it.
  char text[256] = "";
  if (LoadString(GetResourceModule1(), static_cast<UINT>(command), text, sizeof text) <= 0)
    return {};
  // The example prompt gives "Run"; a prompt without a line break gives an empty tip.
  const char* const tip = std::strchr(text, '\n');
  return tip != nullptr ? std::string(tip + 1) : std::string();
}

// The strips that follow the pointer, by their timers.
std::map<UINT_PTR, TFrameIndic*>& PointerWatchers() {
  // The timers belong to no window, so their number is all the callback has to find its strip by.
  static std::map<UINT_PTR, TFrameIndic*> watchers;
  return watchers;
}

// A timer message already queued when the timer is killed can still arrive; the lookup then finds
// nothing and no dead strip is called.
void FollowPointerTimer(HWND, UINT, UINT_PTR timer, DWORD) {
  const auto found = PointerWatchers().find(timer);
  if (found != PointerWatchers().end()) found->second->FollowPointer();
}

// The tape's text style, from its "inft" setting.
FontSpec IndicatorFont() { return FontOfStyleResource(MakeTag("inft"), kTextStyleResource); }

// Left and top edges count as inside, right and bottom as outside, so two adjoining rectangles do
// not both claim a point.
bool Contains(const MacRect& rect, const MacPoint& point) {
  return point.h >= rect.left && point.h < rect.right && point.v >= rect.top &&
         point.v < rect.bottom;
}

// Rectangles that merely share an edge do not meet: 0 to 17 and 17 to 34 have no pixel in common.
bool Meets(const MacRect& a, const MacRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Callers compute in 32 bits; the results must fit in 16, as they are narrowed without a check.
MacRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return MacRect(static_cast<int16_t>(left), static_cast<int16_t>(top),
                 static_cast<int16_t>(right), static_cast<int16_t>(bottom));
}

int16_t PictureOf(int16_t command) {
  switch (command) {
    case TFrameIndic::kCmdRun: return TFrameIndic::kRunPicture;
    case TFrameIndic::kCmdStop: return TFrameIndic::kStopPicture;
    case TFrameIndic::kCmdPlayBack: return TFrameIndic::kPlayBackPicture;
    case TFrameIndic::kCmdStepForward: return TFrameIndic::kStepForwardPicture;
    case TFrameIndic::kCmdStepBack: return TFrameIndic::kStepBackPicture;
    default: return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The strip

TFrameIndic::~TFrameIndic() {
  // The timer goes first, while the object is whole, since its callback reaches the strip through
  // a plain pointer.
  StopFollowingPointer();
  // The strip owns its cached bitmaps. A picture that failed to load is kept as null and skipped
  // here.
  for (auto& [number, bitmap] : pictures_)
    if (bitmap) DeleteObject(bitmap);
}

int16_t TFrameIndic::BarHeight() const {
  return static_cast<int16_t>(GetSystemMetrics(SM_CYHSCROLL));
}

int16_t TFrameIndic::BarWidth() const {
  return static_cast<int16_t>(GetSystemMetrics(SM_CXVSCROLL));
}

void TFrameIndic::Init(CDocument* document, TWrappedWindow* superview, TViewPoint location,
                       int32_t width, int32_t horizontalRule, TOffScreenViewBase* master,
                       TViewCompanion* companion) {
  // The font has to be known before the thumb is measured with it just below.
  font_ = IndicatorFont();
  {
    // The thumb holds four digits with room to spare.
    const HDC screen = CreateCompatibleDC(nullptr);
    // Measuring text needs a current port, and the strip has none of its own yet, so a memory DC
    // stands in and the previous port is put back afterwards.
    const HDC previous = SetPortDC(screen);
    SetPortFont(&font_);
    thumbWidth_ = static_cast<int16_t>(PortStringWidth(Str255("0000")) + kThumbPadding);
    SelectSystemFont();
    SetPortDC(previous);
    DeleteDC(screen);
  }
  // The strip starts one pixel higher and is one pixel taller than the bar, so its bottom stays at
  // the bar's: a 17 pixel bar at 300 gives a strip from 299 to 317.
  InitOffScreenView(document, superview, TViewPoint{location.h, location.v - 1},
                    TViewPoint{width, BarHeight() + 1}, horizontalRule, kRuleStored, master,
                    companion);
  StartFollowingPointer();
}

// current_ is not touched here; the thumb moves once SetFrames receives the new frame. Without a
// handler nothing happens.
void TFrameIndic::ShowFrame(int16_t frame) {
  if (frameHandler_) frameHandler_(frame);
}

// The room between the button pairs. With 17 pixel buttons and a strip 300 wide and 18 high it
// runs from 33 to 266 across and from 1 to 18 down.
MacRect TFrameIndic::GetSliderRect() const {
  const TViewPoint& size = GetStoredSize();
  const int32_t b = BarHeight();
  return Rect(2 * b - 1, 1, size.h - 2 * b, size.v);
}

MacRect TFrameIndic::GetThumbRect() const {
  MacRect thumb = GetSliderRect();
  // The last frame sets the thumb flush with the slider's right end, because the proportional
  // formula below stops one pixel short of it. A single frame, where first and last are equal,
  // stays at the left.
  if (current_ != first_ && current_ == last_) {
    thumb.left = static_cast<int16_t>(thumb.right - thumbWidth_);
    return thumb;
  }
  int32_t left = thumb.left;
  const int32_t span = last_ - first_;
  // Frames that give no span keep the thumb at the slider's left.
  if (current_ != first_ && span > 0) {
    // With a slider from 33 to 266 and a thumb 32 wide the room is 200, so frame 25 of 0 to 100
    // puts the thumb's left at 33 + 50 = 83.
    const int32_t room = (thumb.right - thumb.left) - (thumbWidth_ + 1);
    left += static_cast<int32_t>(int64_t{current_ - first_} * room / span);
  }
  thumb.left = static_cast<int16_t>(left);
  thumb.right = static_cast<int16_t>(left + thumbWidth_);
  return thumb;
}

// Ending a drag repaints the slider to remove the thumb's second frame. Repeated calls with the
// same state do nothing, so the thumb tracker may end tracking both on release and in its
// destructor.
void TFrameIndic::SetTracking(bool tracking) {
  const int16_t flag = tracking ? 1 : 0;
  if (flag == tracking_) return;
  tracking_ = flag;
  if (!tracking && GetWindowHandle()) InvalidateShallowRect(GetSliderRect());
}

// For changes to the slider and thumb, which are drawn over the background. The strip's last pixel
// column is left out.
void TFrameIndic::InvalidateShallowRect(MacRect rect) {
  if (rect.right == GetStoredSize().h) --rect.right;
  if (IsDrawnOffScreen()) InvalidateShallow(rect);
  InvalidateDirect(rect);
}

// For changes to the buttons: they are part of the background, so that layer has to be drawn again
// as well.
void TFrameIndic::InvalidateDeepRect(MacRect rect) {
  if (rect.right == GetStoredSize().h) --rect.right;
  if (IsDrawnOffScreen()) InvalidateDeep(rect);
  InvalidateShallow(rect);
}

void TFrameIndic::RedrawAll() {
  const TViewPoint& size = GetStoredSize();
  const MacRect all = Rect(1, 1, size.h - 1, size.v);
  if (IsDrawnOffScreen()) InvalidateShallow(all);
  InvalidateDirect(all);
}

// Needed when the buttons or the well change or move; RedrawAll is enough for the thumb and the
// number.
void TFrameIndic::RedrawAllDeep() {
  const TViewPoint& size = GetStoredSize();
  const MacRect all = Rect(1, 1, size.h - 1, size.v);
  if (IsDrawnOffScreen()) InvalidateDeep(all);
  InvalidateShallow(all);
}

// Each picture is loaded once, and a failed load is remembered too, so it is not tried again at
// every drawing. The strip keeps ownership of the bitmap.
HBITMAP TFrameIndic::Picture(int16_t number) {
  const auto found = pictures_.find(number);
  if (found != pictures_.end()) return found->second;
  HBITMAP bitmap = LoadBitmap(nullptr, MAKEINTRESOURCEA(static_cast<uint16_t>(number)));
  pictures_[number] = bitmap;
  return bitmap;
}

void TFrameIndic::DrawPictureInto(HDC dc, int16_t number, const MacRect& rect) {
  const HBITMAP bitmap = Picture(number);
  if (!dc || !bitmap) return;
  BITMAP info{};
  if (GetObject(bitmap, sizeof info, &info) == 0) return;
  const HDC source = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(source, bitmap);
  // The picture is never stretched: a 20 pixel bitmap in a 15 pixel rectangle shows its top left
  // 15 pixels.
  const int32_t width = std::min<int32_t>(info.bmWidth, rect.right - rect.left);
  const int32_t height = std::min<int32_t>(info.bmHeight, rect.bottom - rect.top);
  BitBlt(dc, rect.left, rect.top, width, height, source, 0, 0, SRCCOPY);
  // The bitmap must leave the DC before the DC goes, since it stays in the cache and a bitmap can
  // be selected into only one DC at a time.
  SelectObject(source, old);
  DeleteDC(source);
}

// The frame sits one pixel right of and below the given square, and the picture one pixel inside
// that: a square from 0 to 17 is framed from 1 to 18 and its picture fills 2 to 17.
void TFrameIndic::DrawPictureButton(const MacRect& square, int16_t picture) {
  MacRect frame = square;
  frame.Offset(1, 1);
  PortFrameRect(frame);
  MacRectInset(frame, 1, 1);
  DrawPictureInto(GetPortDC(), picture, frame);
}

void TFrameIndic::DrawButtons(const MacRect& rect) {
  PortResetPen();
  const int16_t b = BarHeight();
  const int32_t width = GetStoredSize().h;
  MacRect square = Rect(0, 0, b, b);
  if (Meets(rect, square))
    DrawPictureButton(square, runMode_ == kBackwards ? kStopPicture : kPlayBackPicture);
  // Stepping by one less than the size lets neighbouring buttons share a frame line.
  square.Offset(static_cast<int16_t>(b - 1), 0);
  if (Meets(rect, square))
    DrawPictureButton(square, runMode_ == kForwards ? kStopPicture : kRunPicture);
  PortMoveTo(1, 1);
  PortLineTo(width - 1, 0);
  // The right pair is skipped when the area to draw ends within the left pair.
  if (2 * b < rect.right) {
    square = Rect(width - b, 0, width, b);
    DrawPictureButton(square, kStepForwardPicture);
    square.Offset(static_cast<int16_t>(-(b - 1)), 0);
    DrawPictureButton(square, kStepBackPicture);
  }
  MacRect well = GetSliderRect();
  ++well.top;
  MacRectInset(well, 3, 3);
  PortFrameRect(well);
  MacRectInset(well, 1, 1);
  PortFillRectWithPattern(well, kShadeLight);
}

// Draws what changes with the frame: the greyed buttons, the thumb and its number. The area passed
// in is not used; the slider is drawn whole.
void TFrameIndic::DrawSlider(const MacRect&) {
  PortResetPen();
  const int16_t b = BarHeight();
  if (current_ <= first_) {
    // Nothing before the first frame: play back and step back are greyed.
    MacRect square = Rect(0, 0, b, b);
    // The grey pictures cover the normal ones that DrawButtons has put in the background, so they
    // must stand on exactly the same squares.
    DrawPictureButton(square, kGreyPlayBackPicture);
    square = Rect(GetStoredSize().h - 2 * b + 1, 0, GetStoredSize().h - b + 1, b);
    DrawPictureButton(square, kGreyStepBackPicture);
    MacRect slider = GetSliderRect();
    // Shifting by one and then trimming right and bottom leaves those two edges in place and moves
    // only left and top in by a pixel.
    slider.Offset(1, 1);
    slider.right = static_cast<int16_t>(slider.right - 1);
    slider.bottom = static_cast<int16_t>(slider.bottom - 1);
    PortFillRectPattern(slider);
  }
  // A negative frame number means there is no thumb to show.
  if (current_ < 0) return;
  MacRect thumb = GetThumbRect();
  PortFillRectPattern(thumb);
  PortFrameRect(thumb);
  // While dragged the thumb gets a second frame inside the first, and the smaller rectangle lifts
  // the number by two pixels.
  if (tracking_ != 0) {
    MacRectInset(thumb, 1, 1);
    PortFrameRect(thumb);
    --thumb.bottom;
  }
  MacRectInset(thumb, 2, 2);
  int16_t drop = 0;
  // The inner frame needs 12 pixels of width; a narrower thumb goes without it and its number sits
  // two pixels lower.
  if (thumb.right - thumb.left >= 12)
    PortFrameRect(thumb);
  else
    drop = 2;
  SetPortFont(&font_);
  const Str255 number(std::to_string(current_).c_str());
  const int16_t textWidth = PortStringWidth(number);
  // Centres the number: in a thumb reduced to 85 to 113, a text 12 wide starts at (198 - 12) / 2 =
  // 93.
  PortMoveTo((thumb.left + thumb.right - textWidth) / 2, thumb.bottom - 2 + drop);
  PortDrawPString(number);
  SelectSystemFont();
}

void TFrameIndic::SetFrames(int16_t current, int16_t first, int16_t last) {
  if (current == current_ && first == first_ && last == last_) return;
  const int32_t now = GetTickCount60();
  // During a run the strip is not repainted for every frame, only when enough ticks have passed or
  // the frame is a multiple of ten: right after a repaint, frame 37 waits while 40 is shown.
  if (runMode_ == kStopped || now - lastRedraw_ >= kRedrawTicks || current % 10 == 0) {
    RedrawAll();
    lastRedraw_ = now;
  }
  // The values are stored even when no repaint was asked for, so whatever draws the strip next
  // shows the newest frame.
  current_ = current;
  first_ = first;
  last_ = last;
}

void TFrameIndic::SetRunMode(int32_t mode) {
  if (mode == runMode_) return;
  const int16_t b = BarHeight();
  // The first flag is for the second button (run) and the other for the first button (play back).
  // Each changes its picture when its direction starts or ends; turning straight from one
  // direction to the other changes both.
  const bool one = mode == kForwards || runMode_ == kForwards;
  const bool two = mode == kBackwards || runMode_ == kBackwards;
  if (one && two)
    InvalidateDeepRect(Rect(1, 1, 2 * b - 2, b - 1));
  else if (one)
    InvalidateDeepRect(Rect(b + 1, 1, 2 * b - 2, b - 1));
  else if (two)
    InvalidateDeepRect(Rect(1, 1, b - 1, b - 1));
  // Starting and stopping repaint the rest too, which brings up a last frame that SetFrames may
  // have stored without a repaint.
  if (mode == kStopped || runMode_ == kStopped) RedrawAll();
  runMode_ = mode;
}

// Answers the part under the point and its rectangle, or code 0 for none. A button whose direction
// is running answers stop instead. With alwaysRespond the play back and step back buttons answer
// at the first frame too, so that they can be named while greyed; presses pass false.
TFrameIndic::THit TFrameIndic::HitTest(const MacPoint& point, bool alwaysRespond) const {
  const MacRect slider = GetSliderRect();
  if (Contains(slider, point)) return {kSliderPart, slider};
  const int16_t c = BarWidth();
  const int32_t width = GetStoredSize().h;
  const bool afterFirst = alwaysRespond || current_ > first_;
  MacRect square = Rect(1, 1, c - 1, c - 1);
  if (afterFirst && Contains(square, point))
    return {runMode_ == kBackwards ? kCmdStop : kCmdPlayBack, square};
  // With a size of 17 the first button answers from 1 to 16 and the second from 17 to 32; the
  // shared line at 16 belongs to neither.
  square.Offset(static_cast<int16_t>(c - 1), 0);
  if (Contains(square, point)) return {runMode_ == kForwards ? kCmdStop : kCmdRun, square};
  square = Rect(width - (c - 1), 1, width - 1, c - 1);
  if (Contains(square, point)) return {kCmdStepForward, square};
  square.Offset(static_cast<int16_t>(-(c - 1)), 0);
  if (afterFirst && Contains(square, point)) return {kCmdStepBack, square};
  return {};
}

// The right buttons and the slider's end are placed from the stored width, so the base class must
// take the new size before the strip is invalidated.
void TFrameIndic::Resize(int32_t width, int32_t height, bool invalidate) {
  TOffScreenViewBase::Resize(width, height, invalidate);
  RedrawAllDeep();
}

void TFrameIndic::SuperviewResized(const TViewPoint& change, bool invalidate) {
  TOffScreenViewBase::SuperviewResized(change, invalidate);
  // Like the scroll bar it sits on, whose row it may share.
  if (change.v != 0) OffsetBy(0, change.v, invalidate);
}

void TFrameIndic::Activate(bool on) {
  TOffScreenViewBase::Activate(on);
  RedrawAllDeep();
}

// Buttons and well are drawn here only when the strip is drawn off screen.
void TFrameIndic::DrawBackground(const MacRect& rect) {
  if (!IsDrawnOffScreen()) return;
  PortFillRectWithPattern(rect, kShadeWhite);
  DrawButtons(rect);
}

void TFrameIndic::DrawObjects(const MacRect& rect) {
  // The buttons and the well lie in the background; the thumb goes over them.
  if (IsDrawnOffScreen()) DrawSlider(rect);
}

// The counterpart of DrawObjects: each tests the opposite case, so the slider is drawn by one of
// them and not by both.
void TFrameIndic::DrawOverlay(const MacRect& rect) {
  TOffScreenViewBase::DrawOverlay(rect);
  if (!IsDrawnOffScreen()) DrawSlider(rect);
}

void TFrameIndic::FrameChanged(int16_t frame, int16_t first, int16_t last) {
  TOffScreenViewBase::FrameChanged(frame, first, last);
  SetFrames(frame, first, last);
}

TCommandCore* TFrameIndic::DoMouseCommand(const MacPoint& point, TMouseEvent*, int32_t) {
  MacRect slider = GetSliderRect();
  if (Contains(slider, point)) {
    // The thumb can be dragged only over a range of at least two frames.
    if (first_ < last_) return new TIndicatorThumbTracker(*this);
    // Nothing recorded: the empty slider runs the world.
    if (current_ == 0) slider.left = static_cast<int16_t>(slider.left + thumbWidth_ + 1);
    // At frame 0 the thumb's width has been taken off the left, so a press on the thumb itself
    // does nothing; with a slider from 33 and a thumb of 32 the live part starts at 66.
    if (!Contains(slider, point)) return nullptr;
    return new TIndicatorButtonTracker(*this, kCmdRun, slider, 0);
  }
  // A greyed button does not take the press.
  const THit hit = HitTest(point, false);
  if (hit.code == 0) return nullptr;
  MacRect rect = hit.rect;
  // Steps over the button's frame line, so that the tracker's picture lands on the one
  // DrawPictureButton drew.
  ++rect.left;
  ++rect.top;
  return new TIndicatorButtonTracker(*this, hit.code, rect, PictureOf(hit.code));
}

// The button is named before anything else, so leaving the buttons clears the prompt too. On a hit
// the region becomes the part's rectangle.
bool TFrameIndic::DoSetCursor(const MacPoint& portPoint, RegionRec* cursorRegion) {
  const THit hit = HitTest(portPoint, true);
  NameButton(hit.code);
  if (cursorRegion == nullptr || hit.code == 0)
    return TOffScreenViewBase::DoSetCursor(portPoint, cursorRegion);
  RegionSetMacRect(cursorRegion, hit.rect);
  return true;
}

void TFrameIndic::NameButton(int16_t code) {
  const int16_t command = code == kSliderPart ? 0 : code;
  // The timer calls this many times a second; without this test the status line would be rewritten
  // each time, even over another's text.
  if (command == hovered_) return;
  hovered_ = command;
  // The prompt first: a help line, when one is shown, puts its own text in the status line.
  if (CFrameWnd* frame = GetMainFrame(); frame != nullptr && frame->m_hWnd != nullptr) {
    if (command == 0)
      frame->ResetMessageText();
    else
      frame->SetMessageText(static_cast<UINT>(command));
  }
  NoteCommandUnderPointer(static_cast<UINT>(command));
}

void TFrameIndic::StartFollowingPointer() {
  // A second start would lose the first timer's number and leave it running. If the timer cannot
  // be made the number stays 0 and a later start may try again.
  if (pointerTimer_ != 0) return;
  pointerTimer_ = SetTimer(nullptr, 0, kPointerWatchMilliseconds, FollowPointerTimer);
  if (pointerTimer_ != 0) PointerWatchers()[pointerTimer_] = this;
}

// Harmless when no timer runs. The number is cleared last because both the kill and the map need
// it.
void TFrameIndic::StopFollowingPointer() {
  if (pointerTimer_ == 0) return;
  KillTimer(nullptr, pointerTimer_);
  PointerWatchers().erase(pointerTimer_);
  pointerTimer_ = 0;
}

// The point is written only when the answer is true.
bool TFrameIndic::PointerInStrip(MacPoint& point) const {
  const HWND window = GetWindowHandle();
  if (window == nullptr || !IsShown()) return false;
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  // Another window lying over the strip at this place takes the pointer.
  if (WindowFromPoint(cursor) != window) return false;
  ScreenToClient(window, &cursor);
  // For a strip at (0, 299) in a view at (10, 20) of the owning view, the client point (15, 325)
  // becomes (5, 6).
  int32_t h = cursor.x, v = cursor.y;
  // Up to the view that owns the window, each view stands at its place in its superview.
  for (const TWrappedWindow* view = this;
       view->GetSuperview() != nullptr && view->GetSuperview()->GetWindowHandle() == window;
       view = view->GetSuperview()) {
    h -= view->GetLocation().h;
    v -= view->GetLocation().v;
  }
  const TViewPoint& size = GetStoredSize();
  if (h < 0 || v < 0 || h >= size.h || v >= size.v) return false;
  point = MacPoint(static_cast<int16_t>(h), static_cast<int16_t>(v));
  return true;
}

void TFrameIndic::FollowPointer() {
  // While a gesture goes on the status line is the gesture's, and no tip stands in its way.
  if (const TCommandHandler* application = TCommandHandler::Application();
      application != nullptr && application->Tracker() != nullptr) {
    tip_.Hide();
    tipCommand_ = 0;
    return;
  }
  MacPoint point;
  // Outside the strip the code is 0, which clears the prompt and, through hovered_, the tip.
  NameButton(PointerInStrip(point) ? HitTest(point, true).code : 0);
  FollowWithTip();
}

void TFrameIndic::FollowWithTip() {
  const HWND window = GetWindowHandle();
  // A tip shows only over the active main window's tape, and never over a gesture.
  const bool mayShow = hovered_ != 0 && window != nullptr && !IsTracking() &&
                       GetActiveWindow() == GetAncestorTopLevel(window);
  // Coming to another button restarts the wait; moving about within one button does not.
  if (!mayShow || hovered_ != tipCommand_) {
    tip_.Hide();
    tipCommand_ = mayShow ? hovered_ : 0;
    restingLooks_ = 0;
    return;
  }
  // The look that found the button set the count to 0, so the tip appears on the fifth look after
  // it, 5 times 100 milliseconds later.
  if (tip_.Shown() || ++restingLooks_ < kLooksBeforeTip) return;
  POINT cursor;
  GetCursorPos(&cursor);
  tip_.Show(TipOfCommand(tipCommand_), POINT{cursor.x, cursor.y + kTipOffset}, window);
}

// ---------------------------------------------------------------------------------------------
// Button tracking

TIndicatorButtonTracker::TIndicatorButtonTracker(TFrameIndic& indicator, int16_t command,
                                                 const MacRect& rect, int16_t picture)
    : indicator_(indicator), trackView_(indicator), rect_(rect), picture_(picture) {
  // DoIt reads this command number back to ask the target for the command.
  Init(command, nullptr, &trackView_, nullptr);
  SetViewPresent(1);
}

// Paints straight into the window for an immediate answer to the press; the strip's own drawing is
// asked for again on release.
void TIndicatorButtonTracker::DrawButton(bool inside) {
  const HWND window = indicator_.GetWindowHandle();
  if (!window) return;
  const HDC dc = GetDC(window);
  // Without a picture the rectangle is the empty slider: a black frame two pixels in, grey inside
  // while pressed.
  if (picture_ != 0) {
    indicator_.DrawPictureInto(
        dc, static_cast<int16_t>(picture_ + (inside ? TFrameIndic::kPressedOffset : 0)), rect_);
  } else {
    RECT area = MacRectToWinRect(rect_);
    if (inside) FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    InflateRect(&area, -2, -2);
    FrameRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&area, -1, -1);
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(inside ? GRAY_BRUSH : WHITE_BRUSH)));
  }
  ReleaseDC(window, dc);
}

TCommandCore* TIndicatorButtonTracker::TrackMouse(int16_t phase, const QV_CPoint&,
                                                  const QV_CPoint&, const QV_CPoint& next,
                                                  bool) {
  const bool inside = Contains(rect_, MacPoint(next.h, next.v));
  // Draws at the first call and then only when the pointer crosses the button's edge.
  if (!started_ || inside != inside_) {
    started_ = true;
    inside_ = inside;
    DrawButton(inside);
  }
  if (phase == 2) {
    // The button looks as it did before the press.
    if (inside_) DrawButton(false);
    indicator_.RedrawAll();
    // Letting go outside gives the press up: no command is answered. Inside, this tracker is
    // answered as the command to carry out.
    if (!inside) return nullptr;
  }
  return this;
}

// The button acts as the menu item of the same number would for the current target; with no
// target, or none willing to make a command, nothing happens.
void TIndicatorButtonTracker::DoIt() {
  TTargetHandler* target = CurrentTarget();
  if (!target) return;
  TCommandCore* command = target->DoMenuCommand(GetCommandNumber());
  if (!command) return;
  // Posting hands the command to the application. Without one it is deleted here, unless it is
  // marked as not to be freed when done.
  if (TCommandHandler* application = TCommandHandler::Application())
    application->PostCommand(command);
  else if (command->IsFreeWhenDone() != 0)
    delete command;
}

// ---------------------------------------------------------------------------------------------
// Thumb tracking

TIndicatorThumbTracker::TIndicatorThumbTracker(TFrameIndic& indicator)
    : indicator_(indicator), trackView_(indicator) {
  InitCommand(TFrameIndic::kSliderPart, nullptr, &trackView_, nullptr);
  // Moving through the frames is neither undoable nor a change to the document.
  SetCanUndo(0);
  SetCausesChange(0);
  SetViewPresent(1);
  // Slider and thumb width are taken once, so the whole drag is measured against the same
  // geometry.
  slider_ = indicator.GetSliderRect();
  thumbWidth_ = indicator.ThumbWidth();
}

// Covers a drag that ends without its release phase, which would leave the thumb drawn as held.
TIndicatorThumbTracker::~TIndicatorThumbTracker() {
  indicator_.SetTracking(false);
}

// Turns a pointer position into a frame, the reverse of GetThumbRect.
int16_t TIndicatorThumbTracker::FrameAt(int32_t h) const {
  const int32_t first = indicator_.GetFirstFrame();
  const int32_t last = indicator_.GetLastFrame();
  const int32_t room = slider_.right - thumbWidth_ - slider_.left;
  // A strip too narrow for the thumb to move keeps the first frame.
  if (room <= 0) return static_cast<int16_t>(first);
  // With a slider from 33 to 266, a thumb of 32 and a grab at 16, the room is 201; a pointer at
  // 150 gives 101 * 100 / 201 = frame 50 of 0 to 100.
  const int64_t frame =
      first + int64_t{h - grabOffset_ - slider_.left} * (last - first) / room;
  // A pointer beyond either end stays at that end's frame. The upper bound is kept from falling
  // below the first frame, which clamp requires.
  return static_cast<int16_t>(std::clamp<int64_t>(frame, first, std::max(first, last)));
}

void TIndicatorThumbTracker::Step(int32_t h) {
  const int16_t frame = FrameAt(h);
  // Small moves within one frame's width do not ask for the same frame again.
  if (frame != indicator_.GetCurrentFrame()) indicator_.ShowFrame(frame);
}

TCommandCore* TIndicatorThumbTracker::TrackMouse(int16_t phase, const QV_CPoint&,
                                                 const QV_CPoint&, const QV_CPoint& next,
                                                 bool moved) {
  if (phase == 0) {
    indicator_.SetTracking(true);
    const MacRect thumb = indicator_.GetThumbRect();
    if (indicator_.GetCurrentFrame() >= 0 && Contains(thumb, MacPoint(next.h, next.v))) {
      // Keeps the grabbed spot of the thumb under the pointer, so pressing alone does not move it.
      grabOffset_ = static_cast<int16_t>(next.h - thumb.left);
    } else {
      // A press beside the thumb centres it on the pointer and shows that frame at once.
      grabOffset_ = static_cast<int16_t>(thumbWidth_ / 2);
      Step(next.h);
    }
    return this;
  }
  // The last move is applied before the release ends the tracking.
  if (moved) Step(next.h);
  if (phase == 2) indicator_.SetTracking(false);
  return this;
}
