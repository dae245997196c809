// A digital meter of a world that has run, drawn as its window draws it: each column's value
// stands in its column button's row and is the shown frame's, also after the kind button has
// made it a graph and back; with labels and units each text keeps its own place.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/port/Port.h"
#include "core/port/PortText.h"
#include "inout/meters/Output.h"
#include "model/world/RunBridge.h"
#include "simulation/DimensionCode.h"
#include "simulation/HistoryStore.h"
#include "simulation/UnitHandler.h"
#include "tests/support/MemoryCanvas.h"
#include "tests/support/WorldRun.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int16_t kFrames = 6;

// The ink of a picture, row by row.
struct Ink {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<bool> dark;
  bool At(int32_t x, int32_t y) const { return dark[static_cast<size_t>(y * width + x)]; }
};

Ink InkOf(const MemoryCanvas& canvas) {
  Ink ink{canvas.width(), canvas.height(), {}};
  for (COLORREF pixel : canvas.Pixels())
    ink.dark.push_back(pixel != kWhite);
  return ink;
}

// The text as the port draws it in the font, cut to its ink.
Ink TextInk(const Str255& text, const FontSpec& font) {
  MemoryCanvas canvas(300, 60);
  SetPortDC(canvas.dc());
  SetPortFont(&font);
  SetPortForeColor(RGB16Color{});
  PortMoveTo(20, 40);
  PortDrawPString(text);
  SetPortDC(nullptr);
  const Ink all = InkOf(canvas);
  int32_t left = all.width, top = all.height, right = -1, bottom = -1;
  for (int32_t y = 0; y < all.height; ++y) {
    for (int32_t x = 0; x < all.width; ++x) {
      if (!all.At(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  Ink cut{right - left + 1, bottom - top + 1, {}};
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = left; x <= right; ++x)
      cut.dark.push_back(all.At(x, y));
  return cut;
}

// Where the text's ink stands alone in the picture, its top in rows first..last: every pixel of
// its box as drawn, and no ink in the columns either side of it. Nothing when it is nowhere.
std::optional<POINT> FindAlone(const Ink& picture, const Ink& text, int32_t first = 0,
                               int32_t last = 1 << 20) {
  for (int32_t y = std::max(first, 0); y <= last && y + text.height <= picture.height; ++y) {
    for (int32_t x = 1; x + text.width + 1 <= picture.width; ++x) {
      bool same = true;
      for (int32_t dy = 0; dy < text.height && same; ++dy) {
        same = !picture.At(x - 1, y + dy) && !picture.At(x + text.width, y + dy);
        for (int32_t dx = 0; dx < text.width && same; ++dx)
          same = picture.At(x + dx, y + dy) == text.At(dx, dy);
      }
      if (same) return POINT{x, y};
    }
  }
  return std::nullopt;
}

class OutputRowsTest : public world_run::WorldRunTest {
 protected:
  OutputRowsTest()
      : WorldRunTest("output-rows-test.dll",
                     {{kBlockRunSettings, kEngineTag}, {kBlockMeter, kOutputTag}}) {}
  void RegisterClasses() override { RegisterOutputClass(); }

  // A framed readout of the time and three quantities, x, y and rot, of a world run for a few
  // frames, showing frame `shown`; column 1 stays in range up to frame 3 only.
  void RunMeter(TQVDoc& document, int16_t shown) {
    TWorldDoc& world = document.World();
    Add<TEngine>(world, 1);
    meter = &Add<TOutput>(world, 2);
    meter->SetColumnCount(4);
    const char* formulas[] = {"time", "3 * time + 1", "0.5 - 2 * time", "time * time"};
    const char* labels[] = {"t", "x", "y", "rot"};
    for (int32_t i = 1; i <= 4; ++i) {
      meter->Column(i)->Formula().SetFromPieces(Str255(formulas[i - 1]));
      meter->Column(i)->SetLabel(Str255(labels[i - 1]));
    }
    meter->Column(2)->SetUnitKind(static_cast<int32_t>(kDimensionLength));
    meter->Column(3)->SetUnitKind(static_cast<int32_t>(kDimensionLength));
    meter->SetUnitHandler(&units);
    meter->SetWrapXAxis(false);
    meter->SetPosition(0, 0);
    meter->AdjustSize();
    world.RunToFrame(kFrames, nullptr);
    ASSERT_EQ(world.LastFrame(), kFrames);
    offset = world.RecordedValueOffset(meter);
    ASSERT_GE(offset, 0);
    meter->Column(1)->SetRange(0.0, world.GetStore()->Value(3, offset));
    world.ShowFrame(shown, 1);
    store = world.GetStore();
  }
  // Column i's value at the frame, in the meter's number format.
  Str255 RecordedText(int32_t i, int16_t frame) const {
    Str255 text;
    units.FormatNumberWithDigits(store->Value(frame, offset + i - 1), units.GetDigits(), text);
    return text;
  }
  Ink Drawn() const {
    MemoryCanvas canvas(260, 120);
    SetPortDC(canvas.dc());
    meter->DrawContents(meter->GetBounds());
    SetPortDC(nullptr);
    return InkOf(canvas);
  }
  // Where the text stands alone, within column i's button rows.
  ::testing::AssertionResult InButtonsRow(const Ink& picture, const Str255& text, int32_t i) {
    MacRect button;
    if (!meter->GetColumnButtonRect(i, button))
      return ::testing::AssertionFailure() << "column " << i << " has no button";
    const Ink ink = TextInk(text, meter->GetFont());
    if (FindAlone(picture, ink, button.top, button.bottom - ink.height))
      return ::testing::AssertionSuccess();
    const std::optional<POINT> elsewhere = FindAlone(picture, ink);
    if (!elsewhere) {
      return ::testing::AssertionFailure()
             << "\"" << text.AsCString() << "\" is not drawn clear of other ink";
    }
    return ::testing::AssertionFailure()
           << "\"" << text.AsCString() << "\" stands at row " << elsewhere->y << ", column " << i
           << "'s button at " << button.top << ".." << button.bottom;
  }

  TWorldUnitHandler units;
  TOutput* meter = nullptr;
  const TFrameStore* store = nullptr;
  int32_t offset = -1;
};

TEST_F(OutputRowsTest, EachValueStandsInItsButtonsRowAlsoAfterAKindCycle) {
  InitDrawingPort();
  {
    TQVDoc document;
    // The shown frame lies beyond column 1's range, which a graph leaves out of its curve.
    RunMeter(document, 5);
    const Ink digital = Drawn();
    for (int32_t i = 2; i <= 4; ++i)
      EXPECT_TRUE(InButtonsRow(digital, RecordedText(i, 5), i));

    // Digital, graph, bar and digital again: each kind drawn as the window draws it.
    for (int click = 0; click < 3; ++click) {
      meter->SetMeterKind(TOutput::NextKind(meter->GetMeterKind()));
      Drawn();
    }
    ASSERT_EQ(meter->GetMeterKind(), MeterKind::kDigital);
    EXPECT_EQ(meter->GetCurrentFrame(), 5);
    for (int32_t i = 1; i <= 4; ++i)
      EXPECT_EQ(meter->Column(i)->GetCurrentValue(), store->Value(5, offset + i - 1)) << i;
    const Ink cycled = Drawn();
    for (int32_t i = 2; i <= 4; ++i)
      EXPECT_TRUE(InButtonsRow(cycled, RecordedText(i, 5), i));

    // A hidden column leaves its row empty: the others keep theirs.
    meter->SetColumnShown(3, false);
    const Ink hidden = Drawn();
    EXPECT_TRUE(InButtonsRow(hidden, RecordedText(2, 5), 2));
    EXPECT_TRUE(InButtonsRow(hidden, RecordedText(4, 5), 4));
    EXPECT_FALSE(FindAlone(hidden, TextInk(RecordedText(3, 5), meter->GetFont())));
  }
  FreeDrawingPort();
}

// Labels, values and units of a meter as narrow as the Meter menu makes it: none drawn over
// another.
TEST_F(OutputRowsTest, LabelsValuesAndUnitsStandApart) {
  InitDrawingPort();
  {
    TQVDoc document;
    RunMeter(document, 4);
    meter->SetFlagProperty(MakeTag("o Un"), 1);
    const Ink units = Drawn();
    meter->SetFlagProperty(MakeTag("o Lb"), 1);
    const Ink both = Drawn();
    Str255 metres;
    this->units.GetUnitName(static_cast<int32_t>(kDimensionLength), metres);
    ASSERT_GT(metres.Length(), 0);
    for (const Ink* picture : {&units, &both}) {
      for (int32_t i = 2; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(InButtonsRow(*picture, RecordedText(i, 4), i));
        if (i != 4) {
          EXPECT_TRUE(InButtonsRow(*picture, metres, i));
        }
      }
    }
    for (int32_t i = 2; i <= 4; ++i)
      EXPECT_TRUE(InButtonsRow(both, meter->Column(i)->GetLabel(), i));
  }
  FreeDrawingPort();
}

}  // namespace
