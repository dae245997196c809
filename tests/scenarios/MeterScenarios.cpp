// Meters and sliders made for an object of the spring-and-pin sample from the Meter and Input
// menus: a meter of the box's position shows the run's values as they change, its bars at once
// when its kind button makes it a bar meter, and its units and labels when ticked; a slider on
// the spring's constant sets the constant when its thumb is dragged, slowly or quickly. A meter
// of a box since deleted stops a run naming itself and the box; a slider of one lets it go on.
// A meter cut and pasted with the pendulum's bob reads the pasted bob.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bodies/Shapes.h"
#include "constraints/Springs.h"
#include "core/port/Port.h"
#include "core/port/PortText.h"
#include "inout/inputs/Input.h"
#include "inout/meters/Output.h"
#include "model/world/QVDoc.h"
#include "model/world/RunBridge.h"
#include "simulation/UnitHandler.h"
#include "tests/scenarios/BodiesSeen.h"
#include "tests/scenarios/Harness.h"
#include "tests/scenarios/WorldWindowSeen.h"
#include "tests/support/MemoryCanvas.h"
#include "tools/samples/SampleWorlds.h"

namespace scenario {
namespace {

constexpr char kSample[] = "spring-and-pin.yb";

using namespace spring_and_pin;

// The spring's constant as a saved document keeps it: the text of its formula and the value of
// the slider that formula names.
struct SavedConstant {
  std::string formula;
  bool sliderFound = false;
  double sliderValue = 0.0;
};

SavedConstant ReadSavedConstant(const std::string& path) {
  SavedConstant saved;
  const ProgramUnits units;
  TQVDoc document;
  document.ReadDocument(path);
  TWorldDoc& world = document.World();
  if (auto* spring = dynamic_cast<TLSpring*>(world.FindObject(sample_worlds::kSpringId))) {
    Str255 text;
    spring->Quantity().GetText(text);
    saved.formula = text.AsCString();
    saved.sliderFound = NamesSlider(world, spring->Quantity(), saved.sliderValue);
  }
  return saved;
}

// How many meters a saved document holds.
int SavedMeterCount(const std::string& path) {
  const ProgramUnits units;
  TQVDoc document;
  document.ReadDocument(path);
  int count = 0;
  for (TLink* object : document.World().Objects())
    if (dynamic_cast<TOutput*>(object) != nullptr) ++count;
  return count;
}

// What a saved world's meters read: the texts of their formulas that name a body by number, and
// the identifiers of the world's disks.
struct SavedBodyReadings {
  int meters = 0;
  std::vector<std::string> bodyFormulas;
  std::vector<int> disks;
};

SavedBodyReadings ReadSavedBodyReadings(const std::string& path) {
  SavedBodyReadings saved;
  ForEachSavedObject(path, [&](TLink& object) {
    if (dynamic_cast<TOval*>(&object) != nullptr) saved.disks.push_back(object.GetIdentifier());
    const auto* meter = dynamic_cast<TOutput*>(&object);
    if (meter == nullptr) return;
    ++saved.meters;
    for (int32_t i = 1; i <= meter->GetColumnCount(); ++i) {
      const TFormula& formula = meter->Column(i)->Formula();
      if (!formula.IsFormula()) continue;
      Str255 text;
      formula.GetText(text);
      std::string lower = text.AsCString();
      for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower.find("body[") != std::string::npos) saved.bodyFormulas.push_back(lower);
    }
  });
  return saved;
}

// Ink, pixel by pixel.
struct InkMap {
  int width = 0;
  int height = 0;
  std::vector<bool> dark;
  bool At(int x, int y) const { return dark[static_cast<size_t>(y * width + x)]; }
};

// The text as the program draws it in the font, cut to its ink.
InkMap DrawnText(const Str255& text, const FontSpec& font) {
  MemoryCanvas canvas(300, 60);
  SetPortDC(canvas.dc());
  SetPortFont(&font);
  SetPortForeColor(RGB16Color{});
  PortMoveTo(20, 40);
  PortDrawPString(text);
  SetPortDC(nullptr);
  int left = canvas.width(), top = canvas.height(), right = -1, bottom = -1;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      if (canvas.At(x, y) == RGB(255, 255, 255)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  InkMap ink{right - left + 1, bottom - top + 1, {}};
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      ink.dark.push_back(canvas.At(x, y) != RGB(255, 255, 255));
  return ink;
}

// Whether the text's ink stands alone in the picture with its top in rows first..last: each
// pixel of its box as drawn, and no ink in the columns either side of it.
bool StandsAlone(const InkMap& picture, const InkMap& text, int first, int last) {
  for (int y = std::max(first, 0); y <= last && y + text.height <= picture.height; ++y) {
    for (int x = 1; x + text.width + 1 <= picture.width; ++x) {
      bool same = true;
      for (int dy = 0; dy < text.height && same; ++dy) {
        same = !picture.At(x - 1, y + dy) && !picture.At(x + text.width, y + dy);
        for (int dx = 0; dx < text.width && same; ++dx)
          same = picture.At(x + dx, y + dy) == text.At(dx, dy);
      }
      if (same) return true;
    }
  }
  return false;
}

// The readout of a saved world's one meter at the frame it was saved showing: the texts of each
// shown column's line as the program draws them.
struct SavedReadout {
  std::string failure;
  // Column 1's value lay beyond its range at that frame: a graph leaves the frame out.
  bool firstBeyondRange = false;
  std::vector<std::string> values;
  std::vector<InkMap> valueInk, labelInk, unitInk;
};

SavedReadout ReadSavedReadout(const std::string& path) {
  SavedReadout readout;
  const ProgramUnits units;
  TQVDoc document;
  document.ReadDocument(path);
  TWorldDoc& world = document.World();
  TOutput* meter = nullptr;
  for (TLink* object : world.Objects())
    if (auto* found = dynamic_cast<TOutput*>(object)) meter = found;
  const TFrameStore* store = world.GetStore();
  if (meter == nullptr || store == nullptr || store->FrameCount() < 2) {
    readout.failure = meter == nullptr ? "the world holds no meter" : "the world keeps no run";
    return readout;
  }
  const int16_t frame =
      store->CurrentFrame() >= 0 ? store->CurrentFrame() : static_cast<int16_t>(store->LastFrame());
  world.ShowFrame(frame, 1);
  TWorldUnitHandler* handler =
      meter->GetUnitHandler() != nullptr ? meter->GetUnitHandler() : GetGlobalUnitHandler();
  const TNumberText& first = *meter->Column(1);
  readout.firstBeyondRange = first.GetCurrentValue() > first.GetMaximum();
  for (int32_t i = 2; i <= meter->GetColumnCount(); ++i) {
    TNumberText& column = *meter->Column(i);
    if (!column.IsShown()) continue;
    Str255 text;
    column.GetText(handler, text);
    readout.values.push_back(text.AsCString());
    readout.valueInk.push_back(DrawnText(text, meter->GetFont()));
    readout.labelInk.push_back(DrawnText(column.GetLabel(), meter->GetFont()));
    Str255 unit;
    column.GetUnitName(handler, unit);
    readout.unitInk.push_back(DrawnText(unit, meter->GetFont()));
  }
  return readout;
}

// The rows of a meter's column buttons in its picture, top to bottom: the runs of their left
// edges, 3 pixels inside the meter's frame.
std::vector<std::pair<int, int>> ColumnButtonRows(const Picture& meter) {
  std::vector<std::pair<int, int>> rows;
  for (int y = 0; y < meter.box.height;) {
    int end = y;
    while (end < meter.box.height && IsInk(meter.At(3, end)))
      ++end;
    if (end - y >= 10) rows.emplace_back(y, end);
    y = end + 1;
  }
  return rows;
}

// Each text of a line stands alone, beside its column's button (right of the buttons).
::testing::AssertionResult StandInTheirRows(const Picture& meter,
                                            const std::vector<const std::vector<InkMap>*>& texts,
                                            const std::vector<std::string>& names) {
  const std::vector<std::pair<int, int>> rows = ColumnButtonRows(meter);
  // Right of the buttons, inside the frame.
  constexpr int kRightOfButtons = 25;
  InkMap readout{meter.box.width - kRightOfButtons - 1, meter.box.height, {}};
  for (int y = 0; y < readout.height; ++y)
    for (int x = 0; x < readout.width; ++x)
      readout.dark.push_back(IsInk(meter.At(x + kRightOfButtons, y)));
  for (const std::vector<InkMap>* kind : texts) {
    if (kind->size() != rows.size()) {
      return ::testing::AssertionFailure()
             << rows.size() << " column buttons for " << kind->size() << " lines in a meter of "
             << meter.box.width << " by " << meter.box.height;
    }
    for (size_t n = 0; n < rows.size(); ++n) {
      const InkMap& text = (*kind)[n];
      if (text.width <= 0) continue;
      if (!StandsAlone(readout, text, rows[n].first, rows[n].second - text.height)) {
        return ::testing::AssertionFailure()
               << "line " << n + 1 << " (" << names[n] << ") has a text that is not drawn alone "
               << "beside its button, rows " << rows[n].first << ".." << rows[n].second;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A grey page read from the binary PGM file pdftoppm writes; empty when it cannot be read.
struct GreyPage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  bool Dark(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)] < 128; }
};

GreyPage RenderPage(const std::string& pdf, const std::string& stem) {
  const std::string command =
      "pdftoppm -r 144 -gray -singlefile '" + pdf + "' '" + stem + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  GreyPage page;
  std::ifstream file(stem + ".pgm", std::ios::binary);
  std::string magic;
  int maximum = 0;
  file >> magic >> page.width >> page.height >> maximum;
  file.get();
  if (magic != "P5" || maximum != 255 || page.width <= 0 || page.height <= 0) return {};
  page.pixels.resize(static_cast<size_t>(page.width * page.height));
  file.read(reinterpret_cast<char*>(page.pixels.data()),
            static_cast<std::streamsize>(page.pixels.size()));
  if (!file) return {};
  return page;
}

// The printed meter, at the page's top left: each band of rows that holds ink in its readout,
// right of its labels, lies beside one of its column buttons. The buttons are found as the
// pairs of short edges across their strip, from the kind button's top edge down; the kind
// button's width, 22 pixels on the screen, gives the page's scale.
::testing::AssertionResult PrintedValuesBesideButtons(const GreyPage& page, size_t lines) {
  const auto runFrom = [&](int x, int y) {
    int end = x;
    while (end < page.width && page.Dark(end, y))
      ++end;
    return end - x;
  };
  int kindLeft = -1, kindTop = -1, kindWidth = 0;
  for (int y = 0; y < page.height / 2 && kindTop < 0; ++y) {
    for (int x = 0; x < page.width / 4 && kindTop < 0; ++x) {
      const int run = runFrom(x, y);
      if (run >= 20 && run <= 80) {
        kindLeft = x;
        kindTop = y;
        kindWidth = run;
      }
      x += run;
    }
  }
  if (kindTop < 0) return ::testing::AssertionFailure() << "no kind button on the page";
  const double scale = kindWidth / 22.0;
  const auto at = [&](double screen) { return kindLeft + static_cast<int>(screen * scale); };
  // The edges across the buttons' strip that end within it: the buttons', not the frame's.
  std::vector<int> edges;
  bool inEdge = false;
  const int lastRow = std::min(page.height, kindTop + static_cast<int>(100 * scale));
  for (int y = kindTop; y < lastRow; ++y) {
    const int strip = at(2);
    const int run = runFrom(strip, y);
    const bool edge = run >= static_cast<int>(16 * scale) && strip + run < at(30);
    if (edge && !inEdge) edges.push_back(y);
    if (!edge && inEdge) edges.back() = (edges.back() + y - 1) / 2;  // the edge's middle
    inEdge = edge;
  }
  if (edges.size() < 2 * (lines + 1))
    return ::testing::AssertionFailure() << edges.size() << " button edges on the page";
  // Rows with ink in the readout's right part, the frame's edges left out.
  std::vector<std::pair<int, int>> bands;
  bool inBand = false;
  for (int y = kindTop; y < lastRow; ++y) {
    int ink = 0;
    for (int x = at(90); x < at(170); ++x)
      ink += page.Dark(x, y);
    const bool text = ink > 0 && ink < (at(170) - at(90)) / 2;
    if (text && !inBand) bands.emplace_back(y, y);
    if (text) bands.back().second = y;
    inBand = text;
  }
  if (bands.size() != lines)
    return ::testing::AssertionFailure() << bands.size() << " lines of ink on the page";
  for (size_t n = 0; n < lines; ++n) {
    const int buttonTop = edges[2 * (n + 1)];
    const int buttonBottom = edges[2 * (n + 1) + 1];
    if (bands[n].first < buttonTop || bands[n].second > buttonBottom) {
      return ::testing::AssertionFailure()
             << "printed line " << n + 1 << " at rows " << bands[n].first << ".." << bands[n].second
             << ", its button at " << buttonTop << ".." << buttonBottom;
    }
  }
  return ::testing::AssertionSuccess();
}

// The frame of the meter in a changed box: where its top and left edges meet around the kind
// button (the rulers' marks of the pointer change too). Empty when there is none.
Box MeterFrame(const Picture& changed) {
  const auto ink = [&](int x, int y) {
    return x < changed.box.width && y < changed.box.height && IsInk(changed.At(x, y));
  };
  for (int y = 0; y + 20 < changed.box.height; ++y) {
    for (int x = 0; x + 30 < changed.box.width; ++x) {
      if (!ink(x, y) || ink(x + 1, y + 1) || !ink(x + 2, y + 2) || !ink(x + 23, y + 2)) continue;
      int width = 0;
      while (ink(x + width, y))
        ++width;
      int height = 0;
      while (ink(x, y + height))
        ++height;
      if (width >= 100 && height >= 60)
        return {changed.box.x + x, changed.box.y + y, width, height};
    }
  }
  return {};
}

class Meters : public SampleScenario {
 protected:
  // The box, clicked off its centre, and Meter > Position; a press on the world's background
  // then leaves the meter unselected. The box of the meter drawn.
  Box PlaceBoxMeter() {
    const Box frame = Frame();
    // The gadgets' corner of the world from the view's top edge, where a new meter's frame
    // starts.
    Box area = GadgetArea();
    area.y -= 10;
    const Picture empty = Me().Grab(area);
    Me().Click(frame.x + kBoxX - 10, frame.y + kObjectsY + 9);
    EXPECT_TRUE(Me().Idle());
    EXPECT_TRUE(Choose({"Meter", "Position"}, {.objectMenu = "OutMassMenu"}));
    Me().Click(frame.x + kAnchorX + 40, frame.y + kObjectsY + 120);
    EXPECT_TRUE(Me().Idle());
    const Box meter = ChangedBox(empty, Me().Grab(area));
    if (meter.Empty()) return meter;
    // The meter may reach right beyond the corner watched.
    return MeterFrame(meter);
  }
  // The meter's frame in the box where it appeared.
  static Box MeterFrame(const Box& changed) {
    return scenario::MeterFrame(
        Me().Grab({changed.x - 5, changed.y - 5, 400, changed.height + 10}));
  }
  // World > Step Forward from the keyboard, the times asked.
  ::testing::AssertionResult StepForward(int times) { return WorldMenuByKeys("f", times); }
  // Saves the copy with Ctrl+S and reads the spring's constant back.
  SavedConstant SaveAndReadBack() {
    Me().Control("s");
    EXPECT_TRUE(Me().Idle());
    return ReadSavedConstant(CopyPath());
  }
};

// The meter shows as soon as it is placed, before anything else redraws the world.
TEST_F(Meters, APositionMeterOfTheBoxShowsItsDigitsChangingDuringARun) {
  ASSERT_TRUE(StartOnSample(kSample));
  const Box frame = Frame();
  // Off the box's centre, where its centre point would take the click.
  Me().Click(frame.x + kBoxX - 10, frame.y + kObjectsY + 9);
  ASSERT_TRUE(Me().Idle());
  const Box area = GadgetArea();
  const Picture empty = Me().Grab(area);
  ASSERT_TRUE(Choose({"Meter", "Position"}, {.objectMenu = "OutMassMenu"}));
  ASSERT_EQ(Me().ShownWindows(), 1) << "the menu stayed open: its item is greyed";
  const Box meter = ChangedBox(empty, Me().Grab(area));
  ASSERT_GE(meter.width, 40) << "no meter appeared at the top left of the world";
  ASSERT_GE(meter.height, 12) << "no meter appeared at the top left of the world";

  const Picture placed = Me().Grab(meter);
  Me().Control("r");
  // The run's first values replace what the new meter showed; the box moves all the time, so
  // the values of later frames differ again. (A running world is never idle: the meter is
  // watched instead.)
  Picture running;
  ASSERT_TRUE(Me().WaitUntil([&] {
    running = Me().Grab(meter);
    return running != placed;
  })) << "the meter showed nothing of the run";
  EXPECT_TRUE(Me().WaitUntil([&] { return Me().Grab(meter) != running; }))
      << "the meter's digits stood still while the box moved";
  Me().Control("period");
  ASSERT_TRUE(Me().Idle());
}

// The buttons of a meter from the Meter menu name their columns, so its lines can be told apart:
// after a run each line's value stands beside its column's button and is the shown frame's, as
// the saved world tells it; so again once the kind button has made the meter a graph, a bar
// meter and a readout again; so its labels and units, each apart from the value; and so on the
// printed page.
TEST_F(Meters, APositionMetersColumnButtonsNameTheirColumns) {
  ASSERT_TRUE(OpenCopy("column-buttons-meter.yb"));
  const Box frame = Frame();
  // The gadgets' corner of the world from the view's top edge, where a new meter's frame starts.
  Box area = GadgetArea();
  area.y -= 10;
  const Picture empty = Me().Grab(area);
  Me().Click(frame.x + kBoxX - 10, frame.y + kObjectsY + 9);
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(Choose({"Meter", "Position"}, {.objectMenu = "OutMassMenu"}));
  // A press on the world's background leaves the meter unselected, its frame alone.
  Me().Click(frame.x + kAnchorX + 40, frame.y + kObjectsY + 120);
  ASSERT_TRUE(Me().Idle());
  Box meter = ChangedBox(empty, Me().Grab(area));
  ASSERT_GE(meter.height, 60) << "no meter with a button for each of its three columns";
  // Under the kind button (2 pixels in, 22 by 14) a button for each column, 14 high, 2 apart;
  // inside their outlines.
  for (int button = 0; button < 3; ++button) {
    const Box inside{meter.x + 4, meter.y + 20 + button * 16, 15, 12};
    EXPECT_GT(Me().Grab(inside).Count(IsInk), 0) << "column button " << button + 1 << " is blank";
  }
  meter = MeterFrame(meter);
  ASSERT_FALSE(meter.Empty()) << "no meter frame where the meter appeared";

  // A run until the time, column 1, has left its range, stopped and saved.
  SavedReadout saved;
  for (int run = 0; run < 10 && !saved.firstBeyondRange; ++run) {
    Picture shown = Me().Grab(meter);
    Me().Control("r");
    for (int change = 0; change < 10; ++change) {
      ASSERT_TRUE(Me().WaitUntil([&] {
        Picture now = Me().Grab(meter);
        if (now == shown) return false;
        shown = std::move(now);
        return true;
      })) << "the meter stood still during the run";
    }
    Me().Control("period");
    ASSERT_TRUE(Me().Idle());
    Me().Control("s");
    ASSERT_TRUE(Me().Idle());
    saved = ReadSavedReadout(CopyPath());
    ASSERT_EQ(saved.failure, "");
  }
  ASSERT_TRUE(saved.firstBeyondRange) << "the run never took the time beyond its range";
  ASSERT_EQ(saved.values.size(), 3u);
  EXPECT_TRUE(StandInTheirRows(Me().Grab(meter), {&saved.valueInk}, saved.values));

  // The kind button pictures what the meter shows, and a click on it, which makes the meter a
  // graph, changes the picture.
  const Box kind{meter.x + 3, meter.y + 3, 20, 12};
  const Picture digital = Me().Grab(kind);
  EXPECT_GT(digital.Count(IsInk), 4) << "the kind button is blank";
  Me().Click(kind.x + kind.width / 2, kind.y + kind.height / 2);
  ASSERT_TRUE(Me().Idle());
  const Picture graph = Me().Grab(kind);
  EXPECT_GT(graph.Count(IsInk), 4) << "the graph's kind button is blank";
  EXPECT_NE(graph, digital) << "the kind button shows the same picture for a graph";
  // A second click makes it a bar meter: its bars inside the button.
  Me().Click(kind.x + kind.width / 2, kind.y + kind.height / 2);
  ASSERT_TRUE(Me().Idle());
  const Box inside{kind.x + 2, kind.y + 2, 12, 8};
  EXPECT_GT(Me().Grab(inside).Count(IsInk), 12) << "the bar meter's kind button shows no bars";
  EXPECT_NE(Me().Grab(kind), graph) << "the kind button shows the same picture for bars";
  // A third makes it a readout again, of the same frame.
  Me().Click(kind.x + kind.width / 2, kind.y + kind.height / 2);
  Me().MoveTo(0, 0);
  ASSERT_TRUE(Me().Idle());
  EXPECT_TRUE(StandInTheirRows(Me().Grab(meter), {&saved.valueInk}, saved.values))
      << "after the kind button's cycle";

  // Labels and Units ticked in the meter's Properties window.
  Me().DoubleClick(meter.x + meter.width / 2, meter.y + 20);
  ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("Properties") != 0; }))
      << "the double click opened no Properties window";
  ASSERT_TRUE(Me().Idle());
  const Box properties = Me().Place(Me().WindowTitled("Properties"));
  Me().Click(properties.x + 105, properties.y + 167);  // Labels
  ASSERT_TRUE(Me().Idle());
  Me().Click(properties.x + 238, properties.y + 167);  // Units
  ASSERT_TRUE(Me().Idle());
  Me().Click(properties.Right() - 14, properties.y + 14);
  ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("Properties") == 0; }))
      << "the Properties window stayed open";
  Me().MoveTo(0, 0);
  ASSERT_TRUE(Me().Idle());
  EXPECT_TRUE(StandInTheirRows(Me().Grab(meter), {&saved.valueInk, &saved.labelInk, &saved.unitInk},
                               saved.values))
      << "with labels and units";

  // Printed: each line beside its button on the page too.
  ASSERT_TRUE(Click({"File", "Print..."}));
  ASSERT_TRUE(Me().WaitUntil([&] { return Me().FocusedTitle() == "Print"; }))
      << "the print dialog did not take the keyboard: " << Me().FocusedTitle();
  ASSERT_TRUE(Me().Idle());
  const std::string pdf = Home().Path("column-buttons-meter.pdf");
  Me().Key("Home");
  Me().Key("End", {"Shift_L"});
  Me().Type(pdf);
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([&] { return Me().WindowTitled("Print") == 0; }))
      << "the print dialog stayed";
  ASSERT_TRUE(Me().Idle());
  const GreyPage page = RenderPage(pdf, Home().Path("column-buttons-page"));
  ASSERT_FALSE(page.pixels.empty()) << "pdftoppm read no page from " << pdf;
  EXPECT_TRUE(PrintedValuesBesideButtons(page, saved.values.size()));
}

// After a run, two clicks on the kind button make the meter a bar meter whose bars stand in
// their columns' colour (black, as the Meter menu makes them) at once, as a full redraw of the
// world draws them: the box's x, 1.5 m, lies above the range and fills its bar.
TEST_F(Meters, TwoKindButtonClicksShowTheBarsAtOnce) {
  ASSERT_TRUE(StartOnSample(kSample));
  const Box meter = PlaceBoxMeter();
  ASSERT_GE(meter.height, 60) << "no meter with a button for each of its three columns";
  ASSERT_TRUE(StepForward(3));
  const int kindX = meter.x + 2 + 11;
  const int kindY = meter.y + 2 + 7;
  for (int click = 0; click < 2; ++click) {
    Me().Click(kindX, kindY);
    Me().MoveTo(0, 0);
    ASSERT_TRUE(Me().Idle());
  }
  // Right of the column buttons, where the bars stand, a full bar long.
  const Box bars{meter.x + 28, meter.y + 6, 40, 100};
  const auto isBlack = [](uint32_t pixel) { return (pixel & 0xFFFFFF) == 0; };
  const Picture atOnce = Me().Grab(bars);
  EXPECT_GT(atOnce.Count(isBlack), 5 * 90) << "the bar meter shows no bar";
  ASSERT_TRUE(Choose({"World", "Redraw the World"}));
  EXPECT_EQ(Me().Grab(bars).Differences(atOnce), 0) << "a redraw shows other bars";
}

// Units, then Labels, ticked in the meter's Properties window: each line of the readout names
// its unit from half way across, then its column at its left.
TEST_F(Meters, TickedUnitsAndLabelsPutTheirNamesOnEachLine) {
  ASSERT_TRUE(StartOnSample(kSample));
  const Box meter = PlaceBoxMeter();
  ASSERT_GE(meter.height, 60) << "no meter with a button for each of its three columns";
  ASSERT_TRUE(StepForward(1));
  // The readout's inside, right of the column buttons and inside the frame, line by line beside
  // the buttons.
  constexpr int kInner = 26;
  const int width = meter.width - kInner - 4;
  const std::vector<std::pair<int, int>> rows = ColumnButtonRows(Me().Grab(meter));
  ASSERT_EQ(rows.size(), 3u);
  const auto inkAt = [&](int n, int from, int across) {
    const Box box{meter.x + kInner + 2 + from, meter.y + rows[static_cast<size_t>(n)].first, across,
                  rows[static_cast<size_t>(n)].second - rows[static_cast<size_t>(n)].first};
    return Me().Grab(box).Count(IsInk);
  };
  // The box of the Properties window's tick, from the window's top left corner, ticked; the
  // window is closed again, so that it leaves the meter in view, and the world steps on.
  const auto tick = [&](int x, int y) {
    Me().DoubleClick(meter.x + meter.width / 2, meter.y + 20);
    ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("Properties") != 0; }))
        << "the double click opened no Properties window";
    ASSERT_TRUE(Me().Idle());
    const Box properties = Me().Place(Me().WindowTitled("Properties"));
    Me().Click(properties.x + x, properties.y + y);
    ASSERT_TRUE(Me().Idle());
    Me().Click(properties.Right() - 14, properties.y + 14);
    ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("Properties") == 0; }))
        << "the Properties window stayed open";
    ASSERT_TRUE(Me().Idle());
    ASSERT_TRUE(StepForward(1));
  };
  for (int n = 0; n < 3; ++n) {
    ASSERT_EQ(inkAt(n, width / 2, 5), 0) << "ink where a unit goes before any was asked";
    ASSERT_EQ(inkAt(n, 0, 10), 0) << "ink where a label goes before any was asked";
  }
  tick(238, 167);  // Units
  for (int n = 0; n < 3; ++n)
    EXPECT_GT(inkAt(n, width / 2, 5), 0) << "no unit half way across line " << n + 1;
  tick(105, 167);  // Labels
  for (int n = 0; n < 3; ++n)
    EXPECT_GT(inkAt(n, 0, 10), 0) << "no label at the left of line " << n + 1;
}

// Edit > Select All (Ctrl+A) takes a meter with the world's objects: Delete clears it too.
TEST_F(Meters, SelectAllTakesAMeterThatDeleteThenClears) {
  constexpr char kCopy[] = "select-all-meter.yb";
  ASSERT_TRUE(OpenCopy(kCopy));
  const Box frame = Frame();
  const Box area = GadgetArea();
  const Picture empty = Me().Grab(area);
  Me().Click(frame.x + kBoxX - 10, frame.y + kObjectsY + 9);
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(Choose({"Meter", "Position"}, {.objectMenu = "OutMassMenu"}));
  ASSERT_FALSE(ChangedBox(empty, Me().Grab(area)).Empty()) << "no meter appeared";

  Me().Control("a");
  ASSERT_TRUE(Me().Idle());
  Me().Key("Delete");
  ASSERT_TRUE(Me().Idle());
  EXPECT_TRUE(Me().Grab(area) == empty) << "the meter stayed on the screen";
  Me().Control("s");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(SavedMeterCount(CopyPath()), 0) << "the meter stayed in the world";
}

// A meter of the box outlives the box: Delete takes the box (and the spring on it) and leaves
// the meter, whose formulas still name the box. With nothing left to measure it shows no value,
// and a run goes on without a word, as a slider of a deleted box does.
TEST_F(Meters, ARunWithTheMeterOfADeletedBoxGoesOn) {
  ASSERT_TRUE(OpenCopy("deleted-box-meter.yb"));
  const Box meter = PlaceBoxMeter();
  ASSERT_GE(meter.width, 40) << "no meter was drawn";
  const Box frame = Frame();
  Me().Click(frame.x + kBoxX - 10, frame.y + kObjectsY + 9);
  ASSERT_TRUE(Me().Idle());
  Me().Key("Delete");
  ASSERT_TRUE(Me().Idle());
  ASSERT_EQ(Me().ShownWindows(), 1) << "the deletion asked something";
  const size_t before = Program()->Output().size();
  Me().Control("r");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Me().Settle());
  Me().Control("period");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Me().WindowTitled("Yarrowby"), 0u) << Program()->Output().substr(before);
  EXPECT_EQ(Program()->Output().substr(before).find("Yarrowby:"), std::string::npos)
      << Program()->Output().substr(before);
}

// A slider of the box's mass outlives the box too, with nothing to set: a run goes on without a
// word, and stops when asked.
TEST_F(Meters, ARunWithTheSliderOfADeletedBoxGoesOn) {
  ASSERT_TRUE(OpenCopy("deleted-box-slider.yb"));
  const Box frame = Frame();
  const Box area = GadgetArea();
  const Picture empty = Me().Grab(area);
  Me().Click(frame.x + kBoxX - 10, frame.y + kObjectsY + 9);
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(Choose({"Input", "Mass"}, {.objectMenu = "InMassMenu"}));
  ASSERT_GE(SliderTrack(empty, Me().Grab(area)).width, 40) << "no slider appeared";
  Me().Click(frame.x + kBoxX - 10, frame.y + kObjectsY + 9);
  ASSERT_TRUE(Me().Idle());
  Me().Key("Delete");
  ASSERT_TRUE(Me().Idle());
  ASSERT_EQ(Me().ShownWindows(), 1) << "the deletion asked something";
  const size_t before = Program()->Output().size();
  Me().Control("r");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Me().Settle());
  Me().Control("period");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Me().WindowTitled("Yarrowby"), 0u) << Program()->Output().substr(before);
  EXPECT_EQ(Program()->Output().substr(before).find("Yarrowby:"), std::string::npos)
      << Program()->Output().substr(before);
}

// A click on the spring selects it, and its Input menu makes a slider of its constant.
TEST_F(Meters, ASliderOnTheSpringConstantSetsTheConstantWhenItsThumbIsDragged) {
  ASSERT_TRUE(OpenCopy("spring-constant-slider.yb"));
  const Box frame = Frame();
  Me().Click(frame.x + (kAnchorX + kBoxX) / 2, frame.y + kObjectsY);
  ASSERT_TRUE(Me().Idle());
  const Box area = GadgetArea();
  const Picture empty = Me().Grab(area);
  ASSERT_TRUE(Choose({"Input", "Spring constant"}, {.objectMenu = "InSpringMenu"}));
  ASSERT_EQ(Me().ShownWindows(), 1) << "the menu stayed open: its item is greyed";
  const Box slider = SliderTrack(empty, Me().Grab(area));
  ASSERT_GE(slider.width, 40) << "no slider appeared at the top left of the world";

  // The slider starts at the constant, 100 N/m, the top of its range: its thumb ends the track.
  const int y = slider.y + slider.height / 2;
  const int middle = slider.x + slider.width / 2;
  Me().SlowDrag(slider.Right() - 1 - kThumbLength / 2, y, middle, y);
  ASSERT_TRUE(Me().Idle());
  const SavedConstant slow = SaveAndReadBack();
  ASSERT_TRUE(slow.sliderFound) << "the constant reads no slider: " << slow.formula;
  EXPECT_GT(slow.sliderValue, 1.0);
  EXPECT_LT(slow.sliderValue, 100.0) << "the slow drag left the constant as it was";

  Me().FastDrag(middle, y, slider.x + 2, y);
  ASSERT_TRUE(Me().Idle());
  const SavedConstant fast = SaveAndReadBack();
  ASSERT_TRUE(fast.sliderFound) << "the constant reads no slider: " << fast.formula;
  EXPECT_EQ(fast.formula, slow.formula);
  EXPECT_LT(fast.sliderValue, slow.sliderValue) << "the quick drag left the constant as it was";
}

// The bob and its Position meter, selected together (a click on the bob, a shift-click on the
// meter), cut and pasted: the pasted meter reads the pasted bob, so a run goes on without an
// alert while the meter's digits change, and the saved meter's formulas name the world's bob.
TEST_F(Meters, AMeterCutAndPastedWithTheBobReadsThePastedBob) {
  ASSERT_TRUE(OpenCopy("cut-bob-meter.yb", sample_worlds::pendulum::kFile));
  const Box frame = Frame();
  const Box world{frame.x + 58, frame.y + 80, frame.width - 106, frame.height - 150};
  const Box bob = HangingCircle(Me().Grab(world));
  ASSERT_GT(bob.width, 20) << "the pendulum's bob is not shown";
  const int radius = bob.width / 2;
  // Inside the bob, clear of its rod, its centre and its radius line.
  const int bobX = bob.x + radius + radius / 3;
  const int bobY = bob.y + radius + radius / 2;
  // The top left of the world's window, where new meters go, clear of the rod's pivot.
  const Box client = window_seen::FindDocumentWindow(Me(), frame).client;
  ASSERT_FALSE(client.Empty()) << "no world window is shown";
  const Box area{client.x, client.y, 280, 150};
  const Picture empty = Me().Grab(area);
  Me().Click(bobX, bobY);
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(Choose({"Meter", "Position"}, {.objectMenu = "OutMassMenu"}));
  // The bob clicked again takes the selection from the new meter, whose frame stands alone.
  Me().Click(bobX, bobY);
  ASSERT_TRUE(Me().Idle());
  const Box placed = ChangedBox(empty, Me().Grab(area));
  ASSERT_FALSE(placed.Empty()) << "no meter appeared";
  const Box meter = MeterFrame(placed);
  ASSERT_GE(meter.width, 40) << "no meter frame where the meter appeared";
  Me().ShiftClick(meter.x + meter.width / 2, meter.y + 20);
  ASSERT_TRUE(Me().Idle());

  Me().Control("x");
  ASSERT_TRUE(Me().Idle());
  ASSERT_EQ(Me().Grab(area), empty) << "the cut left the meter: the shift-click missed it";
  Me().Control("v");
  ASSERT_TRUE(Me().Idle());
  const Box pastedArea = ChangedBox(empty, Me().Grab(area));
  ASSERT_FALSE(pastedArea.Empty()) << "the paste brought no meter back";
  const Box pasted = MeterFrame(pastedArea);
  ASSERT_GE(pasted.width, 40) << "no meter frame where the meter was pasted";

  const size_t before = Program()->Output().size();
  const Picture still = Me().Grab(pasted);
  Me().Control("r");
  const auto alerted = [] { return Me().WindowTitled("Yarrowby") != 0; };
  EXPECT_TRUE(Me().WaitUntil([&] { return alerted() || Me().Grab(pasted) != still; }));
  ASSERT_TRUE(Me().Settle());
  if (alerted()) {
    ADD_FAILURE() << "the run stopped with an alert: " << Program()->Output().substr(before);
    Me().Key("Return");
    ASSERT_TRUE(Me().WaitUntil([&] { return !alerted(); }));
  }
  Me().Control("period");
  ASSERT_TRUE(Me().Idle());
  EXPECT_NE(Me().Grab(pasted), still) << "the pasted meter's digits stood still in the run";
  EXPECT_EQ(Program()->Output().substr(before).find("Yarrowby:"), std::string::npos)
      << Program()->Output().substr(before);

  Me().Control("s");
  ASSERT_TRUE(Me().Idle());
  const SavedBodyReadings saved = ReadSavedBodyReadings(CopyPath());
  ASSERT_EQ(saved.meters, 1);
  ASSERT_EQ(saved.disks.size(), 1u) << "the paste did not bring one bob back";
  ASSERT_FALSE(saved.bodyFormulas.empty()) << "the saved meter reads no body";
  const std::string named = "body[" + std::to_string(saved.disks.front()) + "]";
  for (const std::string& text : saved.bodyFormulas)
    EXPECT_NE(text.find(named), std::string::npos) << text << " does not read " << named;
}

// A world embedded over a meter and a slider lies under them: their buttons, label and track
// stay drawn over its picture.
TEST_F(Meters, AWorldEmbeddedOverAMeterAndASliderLeavesThemDrawn) {
  ASSERT_TRUE(OpenCopy("embedded-over-gadgets.yb"));
  const Box meter = PlaceBoxMeter();
  ASSERT_GE(meter.width, 40) << "no meter was drawn";
  const Box frame = Frame();
  Me().Click(frame.x + (kAnchorX + kBoxX) / 2, frame.y + kObjectsY);
  ASSERT_TRUE(Me().Idle());
  const Box area = GadgetArea();
  const Picture empty = Me().Grab(area);
  ASSERT_TRUE(Choose({"Input", "Spring constant"}, {.objectMenu = "InSpringMenu"}));
  const Box track = SliderTrack(empty, Me().Grab(area));
  ASSERT_GE(track.width, 40) << "no slider appeared";
  const Box slider = track;
  Me().Click(frame.x + kAnchorX + 40, frame.y + kObjectsY + 120);
  const auto rest = [&] { Me().MoveTo(frame.Right() + 20, frame.Bottom() + 20); };
  rest();
  ASSERT_TRUE(Me().Idle());
  const Box both{std::min(meter.x, slider.x), std::min(meter.y, slider.y),
                 std::max(meter.Right(), slider.Right()) - std::min(meter.x, slider.x),
                 std::max(meter.Bottom(), slider.Bottom()) - std::min(meter.y, slider.y)};
  const Picture gadgets = Me().Grab(both);
  const Picture meterShown = Me().Grab(meter);
  const Picture sliderShown = Me().Grab(slider);

  ASSERT_TRUE(Choose({"Edit", "Insert Object..."}));
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Insert Object"; }));
  Me().Key("Down");
  Me().Key("Tab");
  Me().Type(Home().Sample("pendulum.yb"));
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("Insert Object") == 0; }));
  rest();
  ASSERT_TRUE(Me().Idle());
  ASSERT_GT(Me().Grab(both).Differences(gadgets), 0) << "the embedded world lies elsewhere";
  EXPECT_EQ(Me().Grab(meter).Differences(meterShown), 0) << "the world covers the meter";
  EXPECT_EQ(Me().Grab(slider).Differences(sliderShown), 0) << "the world covers the slider";
}

}  // namespace
}  // namespace scenario
