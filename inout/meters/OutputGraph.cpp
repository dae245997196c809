// How a graph meter draws: grid, zero axes and the curves of the shown columns against column 1.
#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>

#include "core/geometry/Rounding.h"
#include "core/port/Port.h"
#include "core/port/PortText.h"
#include "inout/meters/GraphStrokes.h"
#include "inout/meters/MeterDrawing.h"
#include "inout/meters/Output.h"
#include "platform/win32/Dc.h"
#include "platform/win32/GdiObjects.h"
#include "simulation/HistoryStore.h"
#include "simulation/UnitHandler.h"

namespace {

// Draws a graph meter: column 1 gives each sample's horizontal place, and the other shown columns
// give a curve each. DrawGraph paints grid and axes first, then walks the recorded frames, loading
// each into the columns and handing it to PlotSample, which adds strokes to one shared
// TGraphStrokes between its Begin and End. PlotLive adds just the current frame to a graph already
// drawn. Both keep lastPlottedFrame_, by which PlotLive decides whether the next sample joins the
// curve or starts it afresh.
constexpr COLORREF kGridColor = RGB(0xC8, 0xC8, 0xC8);
constexpr double kFewestPixelsPerTick = 30.0;
constexpr double kMostPixelsPerTick = 80.0;
// The frame before the first of a walk: far enough from any frame that the first sample is a
// jump.
constexpr int16_t kBeforeFirstFrame = -91;

// The port's pen replaced by a dotted grid pen for the scope's life.
class GridPenScope {
 public:
  GridPenScope() : dc_(GetPortDC()) {
    if (dc_ == nullptr) return;
    // PS_DOT gives dots only at a width of 1; a wider pen would draw solid.
    pen_ = CreatePen(PS_DOT, 1, kGridColor);
    previous_ = SelectObject(dc_, pen_);
  }
  ~GridPenScope() {
    if (dc_ == nullptr) return;
    // The old pen goes back first: a pen must not be deleted while it is still selected into a
    // device context.
    SelectObject(dc_, previous_);
    DeleteObject(pen_);
  }
  GridPenScope(const GridPenScope&) = delete;
  GridPenScope& operator=(const GridPenScope&) = delete;

 private:
  HDC dc_;
  HPEN pen_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

bool Inside(int32_t value, int32_t low, int32_t high) {
  return value >= low && value <= high;
}

int16_t Width(const MacRect& r) {
  return static_cast<int16_t>(r.right - r.left);
}
int16_t Height(const MacRect& r) {
  return static_cast<int16_t>(r.bottom - r.top);
}

// The columns' values and the frame they belong to, given back when the scope ends.
class ShownValues {
 public:
  ShownValues(const std::vector<std::unique_ptr<TNumberText>>& columns, int16_t& frame)
      : columns_(columns), frame_(frame), savedFrame_(frame) {
    for (const auto& column : columns_)
      values_.push_back(column->GetCurrentValue());
  }
  ~ShownValues() {
    // Both sizes are tested because columns_ is a reference to the live vector, which may have
    // become shorter than the saved list by the time the scope ends.
    for (size_t i = 0; i < values_.size() && i < columns_.size(); ++i)
      columns_[i]->SetValue(values_[i], false);
    frame_ = savedFrame_;
  }
  ShownValues(const ShownValues&) = delete;
  ShownValues& operator=(const ShownValues&) = delete;

 private:
  const std::vector<std::unique_ptr<TNumberText>>& columns_;
  int16_t& frame_;
  int16_t savedFrame_;
  std::vector<double> values_;
};

}  // namespace

// Finds a tick step whose lines stand 30 to 80 pixels apart. Step 1 over a span of 2 on 200 pixels
// starts at 100 pixels, is divided to 10 (step 0.1), then doubled to 20 and 40, so tickStep is
// 0.4. The division must come first, since it can land below 30; doubling a value under 30 stays
// under 60 and cannot break the upper limit. It returns false, and no grid is drawn, for a step or
// span that is not finite and positive or a length below 1.
bool TOutput::GridSpacing(double step, double span, int16_t length, double& pixelsPerUnit,
                          double& tickStep) {
  if (!std::isfinite(step) || !std::isfinite(span) || step <= 0.0 || span <= 0.0 || length < 1)
    return false;
  pixelsPerUnit = length / span;
  double pixels = step * pixelsPerUnit;
  if (!std::isfinite(pixels) || pixels <= 0.0) return false;
  while (pixels > kMostPixelsPerTick) {
    pixels /= 10.0;
    step /= 10.0;
  }
  while (pixels < kFewestPixelsPerTick) {
    pixels *= 2.0;
    step *= 2.0;
  }
  tickStep = step;
  return true;
}

// The returned pixels are dropped here; the calls matter for what they leave in the columns.
// Column 1 is measured along the plot's width and the others along its height, a pairing that the
// rest of the drawing repeats.
void TOutput::PrepareZeroPixels() {
  if (columns_.empty()) return;
  const MacRect plot = GetContentFrame();
  columns_.front()->GetZeroPixel(Width(plot));
  ForEachShownColumn([&](TNumberText& column, int32_t) { column.GetZeroPixel(Height(plot)); });
}

void TOutput::PrepareCurrentPixels() {
  if (columns_.empty()) return;
  const MacRect plot = GetContentFrame();
  columns_.front()->GetCurrentPixelExactZero(Width(plot));
  ForEachShownColumn(
      [&](TNumberText& column, int32_t) { column.GetCurrentPixelExactZero(Height(plot)); });
}

void TOutput::DrawGrid(TNumberText& column, TWorldUnitHandler* handler, bool vertical) {
  const MacRect plot = GetContentFrame();
  const int16_t length = vertical ? Width(plot) : Height(plot);
  const TFormulaUnits* units = column.Formula().GetUnits();
  const double formulaFactor = units != nullptr ? units->factor : 1.0;
  const double displayFactor =
      handler != nullptr ? handler->GetDisplayFactor(column.GetUnitKind()) : 1.0;
  double k = 0.0;
  double step = 0.0;
  if (!GridSpacing(displayFactor / formulaFactor, column.GetSpan(), length, k, step)) return;
  const double lo = column.GetMinimum();
  const double hi = column.GetMaximum();
  // Starts at a whole multiple of the step, so that lines fall on round values and not on the
  // minimum. With a minimum of 100 and a step of 16 it starts at 96; that line lies before the
  // plot and is passed over below, though it still counts as a tick.
  double v = std::abs(step) < std::abs(lo) ? std::trunc(lo / step) * step : 0.0;
  bool numbered = false;
  int32_t tick = 0;
  for (; v * k <= hi * k; v += step, ++tick) {
    const int16_t p = RoundToShort(v * k - lo * k);
    if (p < 0) continue;
    if (p > length) break;
    MacPoint end;
    {
      // The inner block ends the pen's scope before the number is drawn, so the dotted pen is
      // selected for the line alone.
      GridPenScope pen;
      if (vertical) {
        PortMoveTo(plot.left + p, plot.top);
        RecordPolygonPoint(plot.left + p, plot.bottom);
        end = MacPoint(static_cast<int16_t>(plot.left + p), plot.bottom);
      } else {
        PortMoveTo(plot.right, plot.bottom - p);
        RecordPolygonPoint(plot.left, plot.bottom - p);
        end = MacPoint(plot.left, static_cast<int16_t>(plot.bottom - p));
      }
    }
    if (!gridNumbers_ || handler == nullptr) continue;
    // Vertical lines are numbered at every second tick, counting also those before the plot. Of
    // the horizontal lines only the first on the plot can lose its number, when it stands less
    // than a line height above the bottom; numbered is set even then, so later lines are not
    // tested.
    const bool skip = vertical ? tick % 2 == 0
                               : (!numbered && p < lineHeight_);
    numbered = true;
    if (skip) continue;
    Str255 text;
    handler->FormatNumberWithDigits(v * formulaFactor * displayFactor, handler->GetDigits(),
                                    text);
    PortMoveTo(end.h + 2, end.v - 2);
    PortDrawPString(text);
  }
}

void TOutput::DrawGraphAxes(TWorldUnitHandler* handler) {
  if (columns_.empty()) return;
  DrawGrid(*columns_.front(), handler, true);
  WithFirstShownColumn([&](TNumberText& column, int32_t) { DrawGrid(column, handler, false); });
}

void TOutput::DrawZeroAxes() {
  if (columns_.empty()) return;
  const MacRect plot = GetContentFrame();
  TNumberText& first = *columns_.front();
  // The default colour is set before either axis, so leaving early because column 1's zero is off
  // the plot still leaves the port in that colour.
  SetPortForeColor(RGB16Color{});
  WithFirstShownColumn([&](TNumberText& column, int32_t) {
    const int16_t z = column.GetZeroPixel(Height(plot));
    if (!Inside(z, 0, Height(plot))) return;
    PortMoveTo(plot.left, plot.bottom - z);
    RecordPolygonPoint(plot.right, plot.bottom - z);
  });
  const int16_t x0 = first.GetZeroPixel(Width(plot));
  if (!Inside(x0, 0, Width(plot))) return;
  SetPortForeColor(first.GetColor());
  PortMoveTo(plot.left + x0, plot.top);
  RecordPolygonPoint(plot.left + x0, plot.bottom);
  SetPortForeColor(RGB16Color{});
}

TGraphStrokes& TOutput::Strokes() {
  if (!strokes_) strokes_ = std::make_unique<TGraphStrokes>();
  return *strokes_;
}

int64_t TOutput::GetCurvePathsDrawn() const {
  return strokes_ ? strokes_->GetPathsDrawn() : 0;
}

void TOutput::PlotSegment(const MacRect& plot, bool jump) {
  TGraphStrokes& strokes = Strokes();
  strokes.Begin(GetPortDC(), plot, true);
  PlotSample(plot, jump);
  strokes.End();
}

// Must run between Begin and End of the strokes. It reads each shown column's current and previous
// pixel, so the columns must already hold the frame's values, and AdvancePixel comes last, for
// hidden columns too, once the strokes have used the previous pixels.
void TOutput::PlotSample(const MacRect& plot, bool jump) {
  if (columns_.empty()) return;
  TNumberText& first = *columns_.front();
  first.InvalidateCaches();
  const int16_t width = Width(plot);
  const int16_t height = Height(plot);
  const int32_t x = plot.left + first.GetCurrentPixelExactZero(width);
  const int32_t previousX = plot.left + first.GetPreviousPixel();
  const bool xInside = Inside(x, plot.left, plot.right);
  TGraphStrokes& strokes = Strokes();
  if (!jump && connectPoints_) {
    // A line is kept when one of its ends lies within the plot's width and one, perhaps the other,
    // within its height. It may therefore reach out of the plot, and a line with both ends beyond
    // the same side is dropped.
    const bool xReaches = xInside || Inside(previousX, plot.left, plot.right);
    VisitShownColumns([&](TNumberText& column, int32_t index) {
      const int32_t y = plot.bottom - column.GetCurrentPixelExactZero(height);
      const int32_t previousY = plot.bottom - column.GetPreviousPixel();
      if (!xReaches) return;
      if (!(Inside(y, plot.top, plot.bottom) || Inside(previousY, plot.top, plot.bottom))) return;
      strokes.AddSegment(index - 1, RGB16ToColorRef(column.GetColor()),
                           POINT{previousX, previousY}, POINT{x, y});
    });
  } else {
    // Unconnected samples are 2 by 2 dots reaching one pixel up and left of the sample.
    const int16_t size = connectPoints_ ? 1 : 2;
    VisitShownColumns([&](TNumberText& column, int32_t index) {
      const int32_t y = plot.bottom - column.GetCurrentPixelExactZero(height);
      if (!xInside || !Inside(y, plot.top, plot.bottom)) return;
      // For a sample at 100, 50 a size of 2 gives the rectangle 99, 49 to 101, 51. A size of 1,
      // used where a connected curve starts, gives the sample's own pixel.
      const int16_t left = static_cast<int16_t>(x - size + 1);
      const int16_t top = static_cast<int16_t>(y - size + 1);
      strokes.AddDot(
          index - 1, RGB16ToColorRef(column.GetColor()),
          MacRect(left, top, static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1)));
    });
  }
  for (auto& column : columns_) column->AdvancePixel();
}

void TOutput::DrawGraph(TWorldUnitHandler* handler, const FrameWalk& walk, int16_t lastRecorded) {
  if (columns_.empty()) return;
  const MacRect plot = GetContentFrame();
  PrepareZeroPixels();
  PrepareCurrentPixels();
  if (showGrid_) DrawGraphAxes(handler);
  if (showAxes_) DrawZeroAxes();
  if (GetColumnCount() < 2) return;
  ClipScope clip(plot);
  // Plotting loads each frame's values into the columns; the meter goes on showing the frame it
  // showed before.
  const ShownValues shown(columns_, currentFrame_);
  TNumberText& first = *columns_.front();
  TGraphStrokes& strokes = Strokes();
  strokes.Begin(GetPortDC(), plot, true);
  int16_t lastPlotted = kBeforeFirstFrame;
  const auto plotFrame = [&](int16_t frame, THistoryCursor& cursor) {
    // A frame skipped here leaves lastPlotted alone, and that is how the gap is noticed: after
    // frame 5, frame 6 differs by 1 and is joined, while frame 7 differs by 2 and starts anew.
    if (first.Contains(frame)) return;
    ShowFrame(frame, cursor, false);
    // Frames left out (column 1 outside its range, or not recorded) break the curve: the
    // sample after them starts as a dot.
    PlotSample(plot, frame - lastPlotted > 1);
    lastPlotted = frame;
    lastPlottedFrame_ = frame;
  };
  walk(first.LowestFree(), first.HighestFree(), plotFrame);
  if (lastRecorded >= 0) {
    // The last recorded frame is plotted once more by itself, as a dot because lastPlotted is
    // reset. Unless it is skipped, lastPlottedFrame_ then names it, so PlotLive can go on from
    // there even if the walk ended earlier.
    lastPlotted = kBeforeFirstFrame;
    walk(lastRecorded, lastRecorded, plotFrame);
  }
  strokes.End();
}

void TOutput::PlotLive(bool forcedJump) {
  if (kind_ != MeterKind::kGraph || GetColumnCount() < 2) return;
  const MacRect plot = GetContentFrame();
  // A current frame at or before the last plotted one gives a difference of 0 or less and is no
  // jump by itself, so a caller that goes back in time has to pass forcedJump to keep a line from
  // being drawn backwards.
  const bool jump = forcedJump || currentFrame_ - lastPlottedFrame_ > 1;
  TGraphStrokes& strokes = Strokes();
  if (jump || !connectPoints_) {
    ClipScope clip(plot);
    strokes.Begin(GetPortDC(), plot, true);
    PlotSample(plot, jump);
    strokes.End();
  } else {
    // Lines limit themselves to the plot, and only when they reach out of it.
    strokes.Begin(GetPortDC(), plot, false, true);
    PlotSample(plot, false);
    strokes.End();
  }
  lastPlottedFrame_ = currentFrame_;
}
