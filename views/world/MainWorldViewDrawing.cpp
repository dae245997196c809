// TMainWorldView drawing: the grid walk and snapping to the grid, redrawing one object through
// the pictures and the XOR highlight of the selection.

#include <algorithm>
#include <cmath>

#include "bodies/Background.h"
#include "bodies/Body.h"
#include "bodies/Shapes.h"
#include "bodies/lines/Line.h"
#include "bodies/points/Point.h"
#include "bodies/vectors/VectorArrows.h"
#include "bodies/vectors/VectorThing.h"
#include "constraints/Constraint.h"
#include "core/port/Port.h"
#include "core/port/PortShapes.h"
#include "model/Thing.h"
#include "model/world/WorldDoc.h"
#include "platform/win32/GdiObjects.h"
#include "views/offscreen/DezevOffScreenMgr.h"
#include "views/world/MainWorldView.h"

namespace {

// The nearest multiple of the step; values within half a step of 0 become 0, and a zero step
// leaves the value as it is.
double SnapToStep(double value, double step) {
  if (step == 0.0 || value == 0.0 || !std::isfinite(step)) return value;
  // Halves round away from zero: with a step of 0.5, 0.25 becomes 0.5 and 1.3 becomes 1.5.
  return std::round(value / step) * step;
}

// Rounds to a 16-bit pixel and saturates at ±32767 instead of wrapping. NaN gives 0. The inner
// clamp to ±1e9 keeps lround() within a 32-bit long, so infinities saturate too.
int16_t RoundTo16(double value) {
  if (!(value == value)) return 0;
  return static_cast<int16_t>(
      std::clamp(std::lround(std::clamp(value, -1e9, 1e9)), -32767L, 32767L));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Grid

void TMainWorldView::SetShowGrid(uint16_t show) {
  if (show == showGrid_) return;
  showGrid_ = show;
  // showGrid_ is stored first, so whatever is called from here on already reads the new setting.
  if (snapper_) snapper_->UpdateGridSnap();
  InvalidateBackground();
}

// Fills grid_ through the free function of the same name and keeps it while gridValid_ is set. The
// scale is not compared here, so a change of scale has to clear the flag or the old spacings stay
// in use.
void TMainWorldView::ComputeGridParameters() {
  if (gridValid_) return;
  // The world's length unit is the metre, the world unit.
  grid_ = ::ComputeGridParameters(GetScale(), 1.0);
  // A result that is not valid leaves the flag clear, so the next call computes again.
  gridValid_ = grid_.valid;
}

void TMainWorldView::GetGridParameters(double& first, double& second, double& third,
                                       int16_t& count) {
  ComputeGridParameters();
  first = grid_.major;
  second = grid_.minor;
  third = grid_.fine;
  count = static_cast<int16_t>(grid_.subdivisions);
}

// Calls back for each line with its pixel, its world coordinate and whether it is a major one.
// Axis 1 walks vertical lines by x, axis 0 horizontal lines by y. The minor lines of an interval
// follow its major line, before the next major one.
void TMainWorldView::WalkGridLines(int16_t axis, bool withMinor, const GridLineCallback& callback) {
  ComputeGridParameters();
  const Transform2D& transform = GetViewTransform();
  const double scale = transform.scale;
  const double major = grid_.major;
  const double majorPx = major * scale;
  // A spacing that is not a positive finite number of pixels walks no grid.
  if (!std::isfinite(majorPx) || !(majorPx > 0.0)) return;
  const double minor = grid_.minor;
  const double minorPx = minor * scale;
  const double origin = axis == 1 ? transform.tx : -transform.ty;
  // k counts the whole major steps from the world origin back towards the view's edge. With the
  // origin at pixel 130 and 50 pixels a step, k is -2, so the walk starts at pixel 130 - 100 - 50
  // = -20, with c at -3 majors. The extra step back puts the first line before pixel 0 whichever
  // side the origin lies on.
  const double k = -std::trunc(origin / majorPx);
  double pos = origin + k * majorPx - majorPx;
  double c = (k - 1.0) * major;
  const TViewPoint& size = GetStoredSize();
  const double extent = axis == 1 ? size.h : size.v;
  // The saturating round bounds the loop even when the spacing is a tiny fraction of a pixel.
  const int32_t count = std::clamp<int32_t>(RoundTo16(extent / majorPx), -32767, 32767);
  // The loop includes `last`: a count of 8 walks 10 major lines on axis 1 and 11 on axis 0.
  const int32_t last = count + (axis == 0 ? 2 : 1);
  // Horizontal lines are walked downwards: their coordinate runs against world y.
  const double sign = axis == 1 ? 1.0 : -1.0;
  for (int32_t i = 0; i <= last; ++i) {
    // Rounding back to a whole multiple on every pass keeps the errors of repeated addition out of
    // the reported coordinate.
    c = std::round(c / major) * major;
    callback(RoundTo16(pos), sign * c, true);
    if (withMinor && std::isfinite(minorPx) && minorPx > 0.0) {
      double minorC = c;
      double minorPos = pos;
      // Starts at 1 because the major line is already reported: 5 subdivisions give 4 minor lines.
      for (int32_t j = 1; j < grid_.subdivisions; ++j) {
        minorC = std::round((minorC + minor) / minor) * minor;
        minorPos += minorPx;
        callback(RoundTo16(minorPos), sign * minorC, false);
      }
    }
    pos += majorPx;
    c += major;
  }
}

// Takes no notice of the area to redraw and walks the major lines of the whole view, then resets
// the pen and sets the drawing colour to black for what is drawn next.
void TMainWorldView::DrawGridLines(const MacRect&) {
  const TViewPoint& size = GetStoredSize();
  SetPortForeColor(kGridColour);
  WalkGridLines(1, false, [&](int16_t x, double, bool) {
    PortMoveTo(x, 0);
    PortLineTo(0, size.v);
  });
  WalkGridLines(0, false, [&](int16_t y, double, bool) {
    PortMoveTo(0, y);
    PortLineTo(size.h, 0);
  });
  PortResetPen();
  SetPortForeColor(RGB16Color{0, 0, 0});
}

// Succeeds only where a vertical and a horizontal major line both lie within the tolerance, that
// is, near a crossing. The results count only when it returns true: on false, `view` may already
// have one coordinate moved, and `kind` is not set.
bool TMainWorldView::SnapToGridLines(int16_t tolerance, const MacPoint& point, TVector& world,
                                     MacPoint& view, int32_t& kind) {
  world = TVector(0.0, 0.0);
  view = point;
  bool snappedV = false;
  bool snappedH = false;
  WalkGridLines(0, false, [&](int16_t y, double, bool) {
    // The first line in walking order wins, not the nearest: with a tolerance of 5 and lines at 10
    // and 18, a point at 15 takes 10.
    if (!snappedV && std::abs(point.v - y) <= tolerance) {
      view.v = y;
      snappedV = true;
    }
  });
  WalkGridLines(1, false, [&](int16_t x, double, bool) {
    if (!snappedH && std::abs(point.h - x) <= tolerance) {
      view.h = x;
      snappedH = true;
    }
  });
  if (!snappedV || !snappedH) return false;
  kind = kHotPointGrid;
  world = ViewToWorld(view);
  const double step = world_ ? world_->SnappingDistance() : 0.0;
  // A whole pixel seldom maps to a round world value, so the result is rounded to the snapping
  // step: with a step of 0.1, 2.98 becomes 3.0. Without a world the step is 0 and the value stays
  // as converted. `view` keeps the pixel of the grid lines.
  world = TVector(SnapToStep(world.x, step), SnapToStep(world.y, step));
  return true;
}

// The callback and its data arrive as plain integers; the data is handed back unchanged on every
// call. This variant reports major lines only, MasterRequestDirect the minor ones as well. A null
// callback does nothing.
void TMainWorldView::MasterRequest(int32_t axis, intptr_t callback, intptr_t data) {
  const auto request = reinterpret_cast<GridLineRequest>(callback);
  if (!request) return;
  WalkGridLines(static_cast<int16_t>(axis), false, [&](int16_t pixel, double at, bool major) {
    request(pixel, at, major ? 1 : 0, reinterpret_cast<void*>(data));
  });
}

void TMainWorldView::MasterRequestDirect(int32_t axis, intptr_t callback, intptr_t data) {
  const auto request = reinterpret_cast<GridLineRequest>(callback);
  if (!request) return;
  WalkGridLines(static_cast<int16_t>(axis), true, [&](int16_t pixel, double at, bool major) {
    request(pixel, at, major ? 1 : 0, reinterpret_cast<void*>(data));
  });
}

// ---------------------------------------------------------------------------------------------
// Drawing outside the layers

void TMainWorldView::DrawContents() {
  TOffScreenViewBase::DrawContents();
  if (world_) world_->SetViewWidth(GetStoredSize().h);
  ArmIdleUpdater();
}

// With solid brushes the view paints straight away, background first so that the objects lie on
// top; otherwise the base class does the drawing.
void TMainWorldView::Draw(const MacRect& area) {
  if (!GetUseSolidBrushes()) {
    TOffScreenViewBase::Draw(area);
    return;
  }
  DrawBackground(area);
  DrawObjects(area);
}

void TMainWorldView::NoteWorldChanged(TLink* object) {
  if (snapper_) snapper_->ForgetObject(object);
  RecomputeWorldExtent();
}

namespace {

// World y runs upwards, so top is the larger value: top takes the maximum and bottom the minimum.
// Both rectangles must already be normalised that way.
void Grow(TDoubleRect& bounds, const TDoubleRect& more) {
  bounds.left = std::min(bounds.left, more.left);
  bounds.right = std::max(bounds.right, more.right);
  bounds.top = std::max(bounds.top, more.top);
  bounds.bottom = std::min(bounds.bottom, more.bottom);
}

// How far an arrow's barbs and labels reach beyond its head, in pixels: a label starts a few
// pixels right of the head and is at most 100 pixels wide.
constexpr double kArrowLabelReach = 110.0;

// The arrows a body or point shows run from its anchor to their heads, and their barbs and
// labels reach beyond those (`reach` in world units).
void GrowByArrows(TThing& object, double reach, TDoubleRect& bounds) {
  auto* vectors = dynamic_cast<TVectorThing*>(&object);
  if (vectors == nullptr || vectors->ArrowCount() <= 0 || vectors->AreVectorsSuppressed() != 0)
    return;
  MacPoint screen;
  TVector anchor{0.0, 0.0};
  vectors->GetVectorAnchor(screen, anchor);
  // Pairwise and contact arrows reach as far as each of their pairs does.
  std::vector<TVector> reached;
  for (int16_t i = 0; i < kVectorCount; ++i) {
    // Slots without an arrow and arrows that are not shown add nothing to the bounds.
    TVectorArrow* arrow = vectors->GetArrow(i);
    if (arrow != nullptr && vectors->IsVectorShown(i) != 0) arrow->AddReachedPoints(anchor, reached);
  }
  for (const TVector& point : reached)
    Grow(bounds, TDoubleRect(point.x - reach, point.y + reach, point.x + reach, point.y - reach));
}

// A turned box or polygon reaches as far as the corners of its own bounds, turned and placed as
// the body stands.
void GrowByTurnedCorners(TMass& body, TDoubleRect& bounds) {
  const TDoubleRect& local = body.LocalBounds();
  for (TVector corner : {TVector(local.left, local.top), TVector(local.right, local.top),
                         TVector(local.right, local.bottom), TVector(local.left, local.bottom)}) {
    // Converts the loop's own copy of the corner in place; it then joins the bounds as a rectangle
    // of no size. `bounds` must hold a real rectangle beforehand, since it is only widened.
    body.LocalToWorld(corner);
    Grow(bounds, TDoubleRect(corner.x, corner.y, corner.x, corner.y));
  }
}

}  // namespace

// Gives the world rectangle that a drawing of the object covers, without its arrows, which
// ObjectRect adds. False means there is no usable rectangle, and `bounds` must then not be read.
bool TMainWorldView::DrawnBounds(TThing& object, TDoubleRect& bounds) {
  // The ground's axes run across the whole view.
  if (object.IsMemberClass(TZeroMass::kClassID)) return false;
  if (auto* mass = ThingAs<TMass>(&object)) {
    bounds = mass->GetWorldBoundsSquare();
    bounds.Normalize();
    // The square holds an oval at any angle; the corners of a turned box reach past it.
    if (!mass->IsMemberClass(TOval::kClassID)) GrowByTurnedCorners(*mass, bounds);
    return true;
  }
  // A level or upright line gives a rectangle without height or width; the pixel margin in
  // ObjectRect makes it drawable.
  if (auto* line = ThingAs<TLine>(&object)) {
    const TVector a = line->GetEndPoint1();
    const TVector b = line->GetEndPoint2();
    bounds = TDoubleRect(std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x),
                         std::min(a.y, b.y));
    return true;
  }
  if (object.GetBounds(bounds) == 0) return false;
  bounds.Normalize();
  // A point outside its body draws a line to it.
  auto* point = ThingAs<TPoint>(&object);
  // A point on the ground keeps just its own bounds, as the ground has no rectangle to join.
  if (TMass* body = point ? point->GetBody() : nullptr;
      body && !body->IsMemberClass(TZeroMass::kClassID)) {
    TDoubleRect square = body->GetWorldBoundsSquare();
    square.Normalize();
    Grow(bounds, square);
  }
  if (auto* constraint = ThingAs<TCnstr>(&object)) {
    for (TLink* end : constraint->Attached()) {
      // An end may be empty or may not be a thing; the cast below is valid only after this test.
      if (!end || end->IsThing() == 0) continue;
      TDoubleRect more;
      if (static_cast<TThing*>(end)->GetBounds(more) == 0) continue;
      more.Normalize();
      Grow(bounds, more);
    }
  }
  return true;
}

// Turns the world bounds into view pixels. A null object or one without bounds gives a default
// rectangle, which RedrawObject answers by redrawing everything.
MacRect TMainWorldView::ObjectRect(TThing* object) {
  TDoubleRect bounds{0, 0, 0, 0};
  if (!object || !DrawnBounds(*object, bounds)) return MacRect();
  // The reach is fixed in pixels, so it is divided by the scale: at 50 pixels a unit, 110 pixels
  // are 2.2 units.
  if (GetScale() > 0.0) GrowByArrows(*object, kArrowLabelReach / GetScale(), bounds);
  const MacPoint a = WorldToView(bounds.TopLeft());
  const MacPoint b = WorldToView(bounds.BottomRight());
  // A margin for outlines, point icons, marks and selection squares.
  constexpr int16_t kMargin = 6;
  // The corners are sorted again because y changes direction between world and view. Corners at
  // 100 and 140 give 94 to 147: the margin on both sides, and one pixel more at the right and
  // bottom.
  return MacRect(static_cast<int16_t>(std::min(a.h, b.h) - kMargin),
                 static_cast<int16_t>(std::min(a.v, b.v) - kMargin),
                 static_cast<int16_t>(std::max(a.h, b.h) + kMargin + 1),
                 static_cast<int16_t>(std::max(a.v, b.v) + kMargin + 1));
}

namespace {

// One drawing session on a manager's pictures: the picture that is open is released and the
// session ended however the drawing leaves.
class TPictureSession {
 public:
  explicit TPictureSession(TDezevOffScreenMgr& manager) : manager_(manager) {
    manager_.BeginDrawing();
  }
  ~TPictureSession() {
    // The open picture has to be released before the session ends.
    Release();
    manager_.EndDrawing();
  }
  // A copy would release the picture and end the session a second time.
  TPictureSession(const TPictureSession&) = delete;
  TPictureSession& operator=(const TPictureSession&) = delete;

  void OpenBackground() {
    Release();
    manager_.TargetBackgroundBuffer();
    open_ = TDezevOffScreenMgr::kTargetBackground;
  }
  void OpenDisplay() {
    Release();
    manager_.TargetDisplayBuffer();
    open_ = TDezevOffScreenMgr::kTargetDisplay;
  }
  void Release() {
    if (open_ == TDezevOffScreenMgr::kTargetBackground) manager_.ReleaseBackgroundBuffer();
    if (open_ == TDezevOffScreenMgr::kTargetDisplay) manager_.ReleaseDisplayBuffer();
    // Forgetting the open picture makes a second Release() do nothing, so callers may release
    // early and still leave the rest to the destructor.
    open_ = TDezevOffScreenMgr::kTargetScreen;
  }

 private:
  TDezevOffScreenMgr& manager_;
  int32_t open_ = TDezevOffScreenMgr::kTargetScreen;
};

}  // namespace

// Redraws just the object's rectangle. While a drag goes on, the display picture is restored from
// the background, the object drawn over it and the result copied to the screen. kPhaseRelease
// first draws the object into the background as well. `immediately` draws into the background
// alone and leaves the screen to an invalidated rectangle.
void TMainWorldView::RedrawObject(TThing* object, int16_t phase, bool immediately) {
  MacRect rect = ObjectRect(object);
  const TViewPoint& size = GetStoredSize();
  // Clips to the view. A rectangle from 500 to 560 in a view 400 wide ends up with right 400 below
  // left 500, which counts as empty in the test below.
  rect = MacRect(std::max<int16_t>(rect.left, 0), std::max<int16_t>(rect.top, 0),
                 std::min<int16_t>(rect.right, NarrowTo16(size.h)),
                 std::min<int16_t>(rect.bottom, NarrowTo16(size.v)));
  if (!object || rect.right <= rect.left || rect.bottom <= rect.top) {
    // Nothing of it lies in the view, or it has no bounds of its own: the whole picture.
    InvalidateForeground();
    if (immediately) UpdateNow();
    return;
  }
  InvalidateWorldRect(rect);
  auto* buffered = dynamic_cast<TDezevOffScreenMgr*>(GetManager());
  if (buffered && buffered->BackgroundBuffer() && buffered->DisplayBuffer() && buffered->Focus()) {
    MacRect inManager = rect;
    // Drawing uses view coordinates, but the copies between pictures use the manager's, so the
    // view's location is added: 94 in a view placed at 10 becomes 104.
    inManager.Offset(NarrowTo16(GetLocation().h), NarrowTo16(GetLocation().v));
    UpdateObjectTransforms();
    const Selection selection(world_);
    cullArea_ = rect;
    TPictureSession session(*buffered);
    if (immediately || phase == kPhaseRelease) {
      session.OpenBackground();
      // The drawing target has just changed, so the focus must be taken afresh before anything is
      // drawn.
      InvalidateFocus();
      if (Focus()) {
        PreparePort();
        SecondDraw(object, rect, kModePlain);
      }
      // The background must be finished and released by now, because the display step copies from
      // it.
      session.Release();
    }
    if (!immediately) {
      session.OpenDisplay();
      InvalidateFocus();
      if (Focus()) {
        PreparePort();
        buffered->CopyBackgroundRectToDisplay(inManager);
        if (phase == kPhaseRelease)
          FirstDraw(object, rect, kModePlain, selection);
        else
          SecondDraw(object, rect, kModePlain);
      }
      session.Release();
      // Comes after the release, so the display picture is complete and no longer the target when
      // it is copied.
      buffered->CopyDisplayRectToScreen(inManager);
    }
  }
  InvalidateFocus();
  SetStandardPortColours();
  if (immediately) InvalidateRectOnScreen(rect);
}

// Adds the current frame's tracks to the background picture, over the whole view. Nothing is
// copied to the screen here. Without a world, a background picture or focus it does nothing.
void TMainWorldView::StampFrameIntoBackground(bool fresh) {
  auto* buffered = dynamic_cast<TDezevOffScreenMgr*>(GetManager());
  if (!world_ || !buffered || !buffered->BackgroundBuffer() || !buffered->Focus()) return;
  const TViewPoint& size = GetStoredSize();
  const MacRect rect(0, 0, NarrowTo16(size.h), NarrowTo16(size.v));
  UpdateObjectTransforms();
  // The culling area is widened to the whole view for this drawing only and put back afterwards.
  const MacRect cull = cullArea_;
  cullArea_ = rect;
  {
    TPictureSession session(*buffered);
    session.OpenBackground();
    InvalidateFocus();
    if (Focus()) {
      PreparePort();
      DrawFrameTracks(rect, fresh, currentFrame_);
    }
    session.Release();
  }
  cullArea_ = cull;
  InvalidateFocus();
  SetStandardPortColours();
}

void TMainWorldView::HighlightChanged(int16_t oldState, int16_t newState) {
  TOffScreenViewBase::HighlightChanged(oldState, newState);
  if (oldState == newState) return;
  // HighlightListed reduces each state to active or not, so a change between two inactive states
  // has nothing to draw.
  if (oldState != kHighlightActive && newState != kHighlightActive) return;
  HighlightListed(oldState, newState, [](TThing*) { return true; });
}

// Switches the selection marks of the listed objects that pass the test, directly in the view and
// only while editing. Masses and points are handled; other things in the list are passed over.
void TMainWorldView::HighlightListed(int16_t oldState, int16_t newState,
                                     const std::function<bool(TThing*)>& test) {
  const std::vector<TThing*> list = HighlightList();
  if (list.empty() || runState_ != kEditing || !world_) return;
  UpdateObjectTransforms();
  const MacRect extent(0, 0, NarrowTo16(GetStoredSize().h), NarrowTo16(GetStoredSize().v));
  const int16_t from = oldState == kHighlightActive ? 1 : 0;
  const int16_t to = newState == kHighlightActive ? 1 : 0;
  for (TThing* object : list) {
    if (!test(object) || !Focus()) continue;
    // With this mode, drawing the same shape twice restores the pixels. `from` must therefore
    // match what is on the screen, or marks are left behind. It is set after each Focus(), so it
    // holds for every object.
    PortSetPenMode(R2_NOTXORPEN);
    if (auto* mass = ThingAs<TMass>(object))
      mass->HighlightSelection(extent, from, to);
    else if (auto* point = ThingAs<TPoint>(object))
      point->Highlight(static_cast<uint16_t>(from), static_cast<uint16_t>(to));
  }
  // Leaves the XOR mode, which would otherwise carry over into later drawing.
  PortResetPen();
  SetPortBackColor(RGB16Color{0xFFFF, 0xFFFF, 0xFFFF});
}
