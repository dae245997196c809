// TOffScreenMgr: damage regions, the protected three-pass update and the paced rebuilding of the
// pictures; TDumbOffScreenMgr, which keeps only the regions.

#include "views/offscreen/OffScreenMgr.h"

#include "core/Failure.h"
#include "core/TickCount.h"
#include "core/port/PortShapes.h"
#include "core/port/WindowBinding.h"
#include "platform/win32/GdiObjects.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPaint.h"
#include "ui/views/ViewServices.h"

// Built on the first call and shared by all managers, so the alert time set by one also holds back
// the others.
TOffScreenGlobals& OffScreenGlobals() {
  static TOffScreenGlobals globals;
  return globals;
}

uint32_t OffScreenTicks() {
  return static_cast<uint32_t>(GetTickCount60());
}

namespace {

// Sets the region to the rectangle for the length of one call.
class TRectRegion {
 public:
  explicit TRectRegion(const MacRect& rect) : region_(AllocRegion()) {
    FailIfNull(region_);
    RegionSetMacRect(region_, rect);
  }
  ~TRectRegion() { FreeRegion(region_); }
  TRectRegion(const TRectRegion&) = delete;
  TRectRegion& operator=(const TRectRegion&) = delete;
  const RegionRec* get() const { return region_; }

 private:
  RegionRec* region_;
};

void EmptyRegion(RegionRec* region) {
  if (region) RegionSetEmpty(region);
}

}  // namespace

TOffScreenMgr::~TOffScreenMgr() {
  FreeRegion(overlay_);
  FreeRegion(shallow_);
  FreeRegion(deep_);
}

void TOffScreenMgr::Init(CDocument* document, TWrappedWindow* parent, TViewPoint location,
                         TViewPoint size, int32_t horizontalRule, int32_t verticalRule) {
  BuildWindow(document, parent, location, size, horizontalRule, verticalRule);
  SetManager(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Damage. The deep region stays inside the shallow one.

void TOffScreenMgr::AddShallow(const MacRect& rect) {
  if (GetUseSolidBrushes()) return;
  // Told even while no region is allocated, so a subclass can mark its window stale before any
  // picture exists.
  NoteInvalid(rect);
  const TRectRegion added(rect);
  if (shallow_) RegionUnion(shallow_, added.get(), shallow_);
}

void TOffScreenMgr::AddDeep(const MacRect& rect) {
  if (GetUseSolidBrushes()) return;
  NoteInvalid(rect);
  const TRectRegion added(rect);
  // A fresh background wipes out the objects above it, so deep damage has to count as shallow
  // damage too.
  if (shallow_) RegionUnion(shallow_, added.get(), shallow_);
  if (deep_) RegionUnion(deep_, added.get(), deep_);
}

void TOffScreenMgr::RemoveAll(const MacRect& rect) {
  ClearPendingShallow();
  const TRectRegion removed(rect);
  if (shallow_) RegionDifference(shallow_, removed.get(), shallow_);
  if (deep_) RegionDifference(deep_, removed.get(), deep_);
}

void TOffScreenMgr::RemoveDeep(const MacRect& rect) {
  ClearPendingDeep();
  const TRectRegion removed(rect);
  // Shallow damage stays: the objects there are still redrawn, and shrinking only the inner region
  // keeps it inside the outer one.
  if (deep_) RegionDifference(deep_, removed.get(), deep_);
}

void TOffScreenMgr::InvalidateShallow(const MacRect& rect) {
  if (Focus()) AddShallow(rect);
}

void TOffScreenMgr::InvalidateDeep(const MacRect& rect) {
  if (Focus()) AddDeep(rect);
}

void TOffScreenMgr::Validate(const MacRect& rect) {
  if (Focus()) RemoveAll(rect);
}

void TOffScreenMgr::ValidateDeep(const MacRect& rect) {
  if (Focus()) RemoveDeep(rect);
}

RegionRec* TOffScreenMgr::GetDeepRegion() {
  // A missing region is replaced by the next one outward: deep by shallow, shallow by overlay. A
  // manager that has allocated neither therefore treats the whole overlay area as stale in each
  // pass.
  return deep_ ? deep_ : GetShallowRegion();
}

RegionRec* TOffScreenMgr::GetShallowRegion() {
  return shallow_ ? shallow_ : GetOverlayRegion();
}

RegionRec* TOffScreenMgr::GetOverlayRegion() {
  if (!overlay_) {
    overlay_ = AllocRegion();
    FailIfNull(overlay_);
  }
  // The rectangle is worked out anew on each call, so it follows the window's size. The
  // superview's window is preferred, then the port's; with neither, the region is set to an empty
  // rectangle. The manager keeps ownership of the result.
  TWrappedWindow* enclosing = GetSuperview();
  HWND window = enclosing && enclosing->GetPort() ? enclosing->GetWindowHandle() : nullptr;
  if (!window) window = GetPortWindow();
  RECT client{0, 0, 0, 0};
  if (window) GetClientRect(window, &client);
  RegionSetRect(overlay_, 0, 0, NarrowTo16(client.right), NarrowTo16(client.bottom));
  return overlay_;
}

void TOffScreenMgr::PrepareBackground() {
  BeginDeepPass(GetDeepRegion()->box);
}

void TOffScreenMgr::PrepareObjects() {
  BeginShallowPass(GetShallowRegion()->box);
}

void TOffScreenMgr::PrepareOverlay() {
  BeginOverlayPass(GetOverlayRegion()->box);
}

void TOffScreenMgr::BeginDeepPass(const MacRect& rect) {
  PreparePort();
  const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  PortFillRectBrush(rect, white);
  DeleteObject(white);
}

namespace {

// Every world view under the view, at any depth.
void ClearPendingUnder(TWrappedWindow& view) {
  for (int32_t i = 0; i < view.CountSubviews(); ++i) {
    TWrappedWindow* sub = view.SubviewAt(i);
    // The qualified call passes over overrides. A nested manager would otherwise walk its own
    // sub-views here, and the recursion below would walk them again.
    if (auto* world = dynamic_cast<TWorldView*>(sub)) world->TWorldView::ClearPendingFlags();
    ClearPendingUnder(*sub);
  }
}

}  // namespace

void TOffScreenMgr::ClearPendingFlags() {
  TWorldView::ClearPendingFlags();
  ClearPendingUnder(*this);
}

// ---------------------------------------------------------------------------------------------
// The protected update

void TOffScreenMgr::DrawPass(PassDraw draw, const RegionRec* region, bool clip) {
  for (int32_t i = 0; i < CountSubviews(); ++i) {
    auto* view = dynamic_cast<TWorldView*>(SubviewAt(i));
    // The manager's focus is set again for each view, because the view before it has moved the
    // focus to itself.
    if (!view || !view->IsShown() || !Focus()) continue;
    const MacRect frame = view->GetFrame16();
    // Frame and region are both in the manager's coordinates. When clipping, a null region means
    // that nothing is drawn.
    if (clip && (!region || !RegionIntersectsRect(frame, region))) continue;
    if (!view->Focus()) continue;
    MacRect own = frame;
    // The view draws in its own coordinates: a frame from left 30, top 20 to right 130, bottom 70
    // becomes 0, 0 to 100, 50.
    own.Offset(static_cast<int16_t>(-frame.left), static_cast<int16_t>(-frame.top));
    view->PreparePort();
    (view->*draw)(own);
  }
}

void TOffScreenMgr::DrawDeepExtrasPass(bool clip) {
  if (!Focus()) return;
  RegionRec* region = GetDeepRegion();
  // The deep region takes on the whole shallow area, so the extras are drawn wherever objects will
  // be, even if no background was stale. RunBackgroundPass empties it afterwards.
  if (shallow_ && region != shallow_) RegionCopy(shallow_, region);
  for (int32_t i = 0; i < CountSubviews(); ++i) {
    auto* view = dynamic_cast<TWorldView*>(SubviewAt(i));
    if (!view || !view->WantsDeepExtras()) continue;
    const MacRect frame = view->GetFrame16();
    if (!view->IsShown() || !Focus()) continue;
    if (clip && !RegionIntersectsRect(frame, region)) continue;
    if (!view->Focus()) continue;
    MacRect own = frame;
    own.Offset(static_cast<int16_t>(-frame.left), static_cast<int16_t>(-frame.top));
    view->PreparePort();
    view->DrawDeepExtras(own);
  }
}

void TOffScreenMgr::RunBackgroundPass(bool clip) {
  try {
    if (!RegionIsEmpty(GetDeepRegion())) {
      BeginBackground();
      if (Focus()) PrepareBackground();
      DrawPass(&TWorldView::DrawBackground, GetDeepRegion(), clip);
      BeginDeepExtras();
      DrawDeepExtrasPass(clip);
    } else {
      // Reached with shallow damage only: the background stays as it is, but the extras are still
      // drawn. EndBackground follows here as well, so a subclass must accept it without a
      // BeginBackground before it.
      BeginDeepExtras();
      DrawDeepExtrasPass(clip);
    }
  } catch (...) {
    EndBackground();
    EmptyRegion(deep_);
    throw;
  }
  EndBackground();
  // Only deep_ itself is emptied, not a region standing in for it, because the shallow one still
  // decides whether the objects pass runs.
  EmptyRegion(deep_);
}

void TOffScreenMgr::RunObjectsPass(bool clip) {
  // Outside the try, so EndObjects answers only a begin that succeeded. The overlay pass is built
  // the same way.
  BeginObjects();
  try {
    if (Focus()) PrepareObjects();
    DrawPass(&TWorldView::DrawObjects, GetShallowRegion(), clip);
  } catch (...) {
    EndObjects();
    // The damage is dropped on failure too, so the same area is not tried again until something
    // invalidates it anew.
    EmptyRegion(shallow_);
    throw;
  }
  EmptyRegion(shallow_);
  EndObjects();
}

void TOffScreenMgr::RunOverlayPass(bool clip) {
  BeginOverlay();
  try {
    if (Focus()) PrepareOverlay();
    DrawPass(&TWorldView::DrawOverlay, GetOverlayRegion(), clip);
  } catch (...) {
    EndOverlay();
    throw;
  }
  EndOverlay();
}

void TOffScreenMgr::ProtectedUpdate() {
  ++updates_;
  try {
    ClearPendingFlags();
    // With solid brushes or while printing, each shown view is drawn whole, whatever the regions
    // say.
    const bool clip = !GetUseSolidBrushes() && !PrintingInProgress();
    if (Focus()) {
      BeginUpdate();
      try {
        const bool deep = !RegionIsEmpty(GetDeepRegion());
        const bool shallow = !RegionIsEmpty(GetShallowRegion());
        // Shallow damage alone is enough for the background pass, which then draws just the
        // extras. With both regions empty only the overlay pass runs.
        if (deep || shallow) RunBackgroundPass(clip);
        if (!RegionIsEmpty(GetShallowRegion())) RunObjectsPass(clip);
        RunOverlayPass(clip);
      } catch (...) {
        EndUpdate();
        throw;
      }
      EndUpdate();
    }
  } catch (const QVException&) {
    // The failure is not reported: the pending paint is thrown away, and the next damage
    // starts a fresh update.
    if (const HWND window = GetWindowHandle()) ValidateRect(window, nullptr);
  }
  SetStandardPortColours();
}

void TOffScreenMgr::DrawNow() {
  // Focus is dropped before and after, so the passes set it afresh for this port and later code
  // does not rely on what they left.
  InvalidateFocus();
  BeginPortDrawing(GetPort());
  try {
    ProtectedUpdate();
  } catch (...) {
    EndPortDrawing();
    InvalidateFocus();
    throw;
  }
  EndPortDrawing();
  InvalidateFocus();
}

// ---------------------------------------------------------------------------------------------
// Pictures

void TOffScreenMgr::ReleaseBuffers() {
  ReleaseDeepBuffer();
  ReleaseShallowBuffer();
}

void TOffScreenMgr::RebuildBuffers(bool force) {
  OffScreenGlobals().rebuildStarted = true;
  const uint32_t now = OffScreenTicks();
  if (!force && !TickReached(now, nextRebuild_)) return;
  // Read before the loops, since the first one may give up the background to make room.
  const bool hadDeep = deep_ != nullptr;
  bool done = false;
  try {
    for (;;) {
      try {
        AllocShallowBuffer();
        break;
      } catch (const QVException&) {
        // Each failure first asks for memory to be freed and tries again. When none is left, the
        // deep picture is sacrificed once for the shallow one. ReleaseDeepBuffer must leave deep_
        // null, or this loop would not end.
        if (CanFreeMemory()) continue;
        if (!deep_) throw;
        ReleaseDeepBuffer();
      }
    }
    for (;;) {
      try {
        AllocDeepBuffer();
        break;
      } catch (const QVException&) {
        // The shallow picture is not given up in return; a failure here goes to RebuildFailed,
        // which releases both.
        if (!CanFreeMemory()) throw;
      }
    }
    // Set before the hook, so a failure inside BuffersRebuilt does not throw away pictures that
    // are already complete.
    done = true;
    failureTold_ = false;
    BuffersRebuilt();
  } catch (const QVException& failure) {
    RebuildFailed(failure.error(), failure.message(), hadDeep, done);
  }
  // Counted from the start of the attempt and set after a failure as well, so a failing rebuild is
  // paced too. One that runs from tick 1000 to 1030 waits from 1000.
  nextRebuild_ = now + kRebuildInterval;
}

void TOffScreenMgr::RebuildFailed(int16_t error, int32_t message, bool hadDeep, bool done) {
  if (done) return;
  ReleaseShallowBuffer();
  ReleaseDeepBuffer();
  TOffScreenGlobals& globals = OffScreenGlobals();
  const uint32_t now = OffScreenTicks();
  // Unsigned ticks compared by difference: no overflow whatever the idle interval.
  if (failureTold_ || !hadDeep || static_cast<int32_t>(now - globals.alertTime) <= 0) return;
  // Marked before the alert shows: the redraws and activations its modal loop brings try again,
  // and must not tell it a second time beneath it.
  failureTold_ = true;
  globals.alertTime = now + kAlertInterval;
  if (globals.holdIdleUntil) globals.holdIdleUntil(globals.idleInterval + globals.alertTime);
  ReportFailure(error, message);
}

void TOffScreenMgr::ReportFailure(int16_t error, int32_t message) {
  // Only running out of memory gets a message chosen here; other errors keep the one they came
  // with. Without a showError handler nothing is shown.
  if (error == kErrOutOfMemory)
    message = static_cast<int32_t>(IsMainDisplay() ? kMainDisplayMemoryMessage : kOtherMemoryMessage);
  if (OffScreenGlobals().showError) OffScreenGlobals().showError(error, message);
}

// ---------------------------------------------------------------------------------------------
// Window-layer operations

void TOffScreenMgr::Open() {
  TWorldView::Open();
  // Set after the base call: while active_ is 0, Resize, Activate and Show neither build nor
  // release pictures.
  active_ = 1;
  if (IsShown()) AllowRebuildNow();
}

void TOffScreenMgr::Close() {
  // Cleared before the release, so nothing set off by closing builds the pictures again.
  active_ = 0;
  ReleaseBuffers();
  TWorldView::Close();
}

void TOffScreenMgr::Resize(int32_t width, int32_t height, bool invalidate) {
  // Invalidated here at the old size and again below at the new one, once the rebuild has provided
  // the regions to hold the damage.
  InvalidateAllDeep();
  TWorldView::Resize(width, height, invalidate);
  if (active_ != 0 && IsShown()) {
    RebuildBuffers(true);
    ClearPendingDeep();
    InvalidateAllDeep();
  }
}

void TOffScreenMgr::Activate(bool on) {
  if (on && active_ != 0 && IsShown()) RebuildBuffers(true);
  TWorldView::Activate(on);
}

void TOffScreenMgr::Show(bool show, bool invalidate) {
  // Read before the base call changes it, so only a real change acts: showing a visible view again
  // asks for no rebuild, and hiding gives the pictures' memory back.
  const bool wasShown = IsShown();
  TWorldView::Show(show, invalidate);
  if (show && !wasShown && active_ != 0) AllowRebuildNow();
  if (!show && wasShown && active_ != 0) ReleaseBuffers();
}

bool TOffScreenMgr::Focus() {
  // Goes straight to TWrappedWindow, past anything TWorldView may do in its own version.
  return TWrappedWindow::Focus();
}

void TOffScreenMgr::SetClip(const MacRect& rect, int16_t dh, int16_t dv) {
  MacRect shifted = rect;
  // A rectangle from 0, 0 to 100, 50 moved by dh 10 and dv 20 clips the port to 10, 20 to 110, 70.
  shifted.Offset(dh, dv);
  SetPortClipToRect(shifted);
}

// ---------------------------------------------------------------------------------------------
// TDumbOffScreenMgr

void TDumbOffScreenMgr::AllocShallowBuffer() {
  // An existing region is kept with the damage in it, so repeated rebuilds lose nothing.
  if (ShallowRegionField()) return;
  ShallowRegionField() = AllocRegion();
  FailIfNull(ShallowRegionField());
}

void TDumbOffScreenMgr::AllocDeepBuffer() {
  if (DeepRegionField()) return;
  DeepRegionField() = AllocRegion();
  FailIfNull(DeepRegionField());
}

void TDumbOffScreenMgr::ReleaseShallowBuffer() {
  FreeRegion(ShallowRegionField());
  ShallowRegionField() = nullptr;
}

void TDumbOffScreenMgr::ReleaseDeepBuffer() {
  FreeRegion(DeepRegionField());
  // The null makes GetDeepRegion fall back, lets the next allocation make a new region and ends
  // the retry loop in RebuildBuffers.
  DeepRegionField() = nullptr;
}
