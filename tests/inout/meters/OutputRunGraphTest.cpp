// A graph meter of a world that has run, drawn as its window draws it: the curve walks the
// world's recorded frames and the shown frame's point carries a marker.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/port/Port.h"
#include "inout/meters/Output.h"
#include "simulation/HistoryStore.h"
#include "tests/support/MemoryCanvas.h"
#include "tests/support/WorldRun.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int16_t kFrames = 6;

class OutputRunGraphTest : public world_run::WorldRunTest {
 protected:
  OutputRunGraphTest()
      : WorldRunTest("output-run-graph-test.dll",
                     {{kBlockRunSettings, kEngineTag}, {kBlockMeter, kOutputTag}}) {}
  void RegisterClasses() override { RegisterOutputClass(); }
};

TEST_F(OutputRunGraphTest, ARecordedRunIsRedrawnAtItsValuesWithTheShownFrameMarked) {
  InitDrawingPort();
  {
    TQVDoc document;
    TWorldDoc& world = document.World();
    Add<TEngine>(world, 1);
    TOutput& meter = Add<TOutput>(world, 2);
    meter.SetColumnCount(2);
    meter.Column(1)->Formula().SetFromPieces(Str255("time"));
    meter.Column(2)->Formula().SetFromPieces(Str255("3 * time"));
    meter.Column(2)->SetColor(ColorRefToRGB16(kRed));
    meter.SetMeterKind(MeterKind::kGraph);
    meter.SetWrapXAxis(false);
    meter.SetShowAxes(false);
    meter.SetPosition(0, 0);
    meter.SetSize(MacPoint(120, 120));
    world.RunToFrame(kFrames, nullptr);
    ASSERT_EQ(world.LastFrame(), kFrames);
    const int32_t offset = world.RecordedValueOffset(&meter);
    ASSERT_GE(offset, 0);
    const double top = 1.2 * world.GetStore()->Value(kFrames, offset);
    ASSERT_GT(top, 0.0);
    meter.Column(1)->SetRange(0.0, top);
    meter.Column(2)->SetRange(0.0, 3.0 * top);
    world.ShowFrame(3, 1);

    MemoryCanvas canvas(160, 160);
    SetPortDC(canvas.dc());
    meter.DrawContents(meter.GetBounds());
    SetPortDC(nullptr);

    const MacRect plot = meter.GetContentFrame();
    const auto at = [&](int16_t frame) {
      const double x = world.GetStore()->Value(frame, offset) / top;
      const double y = world.GetStore()->Value(frame, offset + 1) / (3.0 * top);
      return POINT{plot.left + static_cast<int>(std::lround(x * (plot.right - plot.left))),
                   plot.bottom - static_cast<int>(std::lround(y * (plot.bottom - plot.top)))};
    };
    // Each recorded frame is a dot up and left of its value (the marker covers frame 3's).
    for (int16_t f = 1; f <= kFrames; ++f) {
      SCOPED_TRACE(f);
      const POINT p = at(f);
      EXPECT_GT(p.x, at(static_cast<int16_t>(f - 1)).x + 3);
      if (f != 3) {
        EXPECT_EQ(canvas.At(p.x - 1, p.y - 1), kRed);
      }
    }
    // The shown frame's marker is framed in black around its sample.
    const POINT shown = at(3);
    EXPECT_EQ(canvas.At(shown.x, shown.y), kRed);
    for (const auto& [dx, dy] : {std::pair{-2, 0}, {2, 0}, {0, -2}, {0, 2}})
      EXPECT_EQ(canvas.At(shown.x + dx, shown.y + dy), kBlack) << dx << " " << dy;
  }
  FreeDrawingPort();
}

// A meter whose column names a body the world does not hold (pasted alone into another world,
// where a setting object has the number) does not stop the run: that column records no value
// at each frame, and the meter's others keep theirs.
TEST_F(OutputRunGraphTest, AColumnNamingNoBodyOfTheWorldRecordsNoValueAndTheRunGoesOn) {
  TQVDoc document;
  TWorldDoc& world = document.World();
  Add<TEngine>(world, 1);
  TOutput& meter = Add<TOutput>(world, 2);
  meter.SetColumnCount(3);
  meter.Column(1)->Formula().SetFromPieces(Str255("time"));
  meter.Column(2)->Formula().SetFromPieces(Str255("body[1].p.x"));
  meter.Column(3)->Formula().SetFromPieces(Str255("2 * time"));
  ASSERT_NO_THROW(world.RunToFrame(kFrames, nullptr));
  ASSERT_EQ(world.LastFrame(), kFrames);
  world.ShowFrame(kFrames, 1);
  const double time = meter.Column(1)->GetCurrentValue();
  EXPECT_GT(time, 0.0);
  EXPECT_EQ(meter.Column(2)->GetCurrentValue(), TFormula::kNoValue);
  EXPECT_DOUBLE_EQ(meter.Column(3)->GetCurrentValue(), 2 * time);
  // The formula itself is kept as it was typed.
  Str255 text;
  meter.Column(2)->Formula().GetText(text);
  EXPECT_STREQ(text.AsCString(), "body[1].p.x");
}

}  // namespace
