// How a world is viewed, switched from the menus: the grid shown and hidden, the rulers taken
// away and given back, zooming in with the Zoom In tool, player mode left for the editing menus,
// player mode that makes and opens nothing and takes no edit from the Properties and Position
// windows, velocity arrows shown on the selected bodies, a running world's window hidden by a
// script, which stops the run, and a line drawn while a world runs; each seen in the pixels of
// the main window, in what the program answers or in the world saved after.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/world/WorldDoc.h"
#include "platform/win32/Window.h"
#include "tests/scenarios/Harness.h"
#include "tests/scenarios/ScriptSteps.h"
#include "tests/scenarios/WorldWindowSeen.h"
#include "views/furniture/RulerView.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>

namespace scenario {
namespace {

using window_seen::DocumentWindow;
using window_seen::IsInk;

// The Circle button, first on the bodies palette docked at the main window's left edge, from
// the main window's corner.
constexpr int kCircleButtonX = 15, kCircleButtonY = 81;

// The pixels that differ between two pictures of a box, but for those within two pixels of a
// column and of a row (-1 for none).
int DifferencesBeside(const Picture& a, const Picture& b, int column, int row) {
  int count = 0;
  for (int y = 0; y < a.box.height; ++y)
    for (int x = 0; x < a.box.width; ++x) {
      const bool beside = (column >= 0 && std::abs(x - column) <= 2) ||
                          (row >= 0 && std::abs(y - row) <= 2);
      count += !beside && a.At(x, y) != b.At(x, y);
    }
  return count;
}

// Player mode's menu bar.
MenuShape PlayerBar() {
  MenuShape shape;
  shape.bar = "PLAYERMODE";
  return shape;
}

// A floating window's field, by the middle of its place in the window's template (dialog units)
// and the template's size.
struct FloatingField {
  const char* window;
  int templateWidth, templateHeight;
  int x, y;
};
constexpr FloatingField kMassField{"Properties", 212, 178, 99, 50};
constexpr FloatingField kPositionX{"Position", 212, 80, 99, 14};

class Views : public window_seen::WorldWindowScenario {
 protected:
  // Window > the floating window, waited for.
  ::testing::AssertionResult OpenFloating(const std::string& title) {
    if (::testing::AssertionResult chosen = Choose({"Window", title}); !chosen) return chosen;
    if (!Me().WaitUntil([&] { return Me().WindowTitled(title) != 0; }))
      return ::testing::AssertionFailure() << "the " << title << " window did not open";
    return Me().Idle();
  }
  // A click on the field, its text typed over (End, Shift+Home, the text) and Tab.
  static ::testing::AssertionResult TypeInto(const FloatingField& field, const std::string& text) {
    constexpr int kBorder = 3, kCaption = 18;
    const Box place = Me().Place(Me().WindowTitled(field.window));
    if (place.Empty()) return ::testing::AssertionFailure() << "no " << field.window << " window";
    const double across = (place.width - 2 * kBorder) / static_cast<double>(field.templateWidth);
    const double down =
        (place.height - kCaption - kBorder) / static_cast<double>(field.templateHeight);
    Me().Click(place.x + kBorder + static_cast<int>(std::lround(field.x * across)),
               place.y + kCaption + static_cast<int>(std::lround(field.y * down)));
    if (::testing::AssertionResult idle = Me().Idle(); !idle) return idle;
    Me().Key("End");
    Me().Key("Home", {"Shift_L"});
    Me().Type(text);
    Me().Key("Tab");
    return Me().Idle();
  }
  // Sends the script text to the program's script service, as another program does.
  static ::testing::AssertionResult Execute(const std::string& text) {
    const std::string said = Shell(DdeExecuteCommand(Home().Path("dde"), text));
    if (said.find("acknowledged") != 0)
      return ::testing::AssertionFailure() << "the execute was not taken: " << said;
    return ::testing::AssertionSuccess();
  }
  // The number the program printed after the words, once it has; -1 when it printed none.
  static int PrintedAfter(const std::string& words) {
    if (!Me().WaitUntil([&] { return Program()->Output().find(words) != std::string::npos; }))
      return -1;
    const std::string output = Program()->Output();
    return std::atoi(output.c_str() + output.rfind(words) + words.size());
  }
  ::testing::AssertionResult World(const std::string& item) { return Click({"World", item}); }
  // The main window's menu bar.
  Box MenuBar() const {
    const Box frame = Frame();
    const int border = GetSystemMetrics(SM_CXFRAME);
    const int top = frame.y + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
    return {frame.x + border, top, frame.width - 2 * border, GetSystemMetrics(SM_CYMENU)};
  }
};

TEST_F(Views, TheGridItemShowsTheGridAndHidesItAgain) {
  ASSERT_TRUE(Ready());
  ASSERT_TRUE(Settle());
  const DocumentWindow document = Document();
  ASSERT_TRUE(document.Found()) << "no document window";
  const Box world = window_seen::UpperWorld(document);
  const Picture plain = Me().Grab(world);

  ASSERT_TRUE(World("Grid"));
  ASSERT_TRUE(Settle());
  const Picture grid = Me().Grab(world);
  // Grid lines run across the whole world, both ways.
  const auto changedRow = [&](int y) {
    int changed = 0;
    for (int x = 0; x < world.width; ++x) changed += grid.At(x, y) != plain.At(x, y);
    return changed * 10 >= world.width * 9;
  };
  const auto changedColumn = [&](int x) {
    int changed = 0;
    for (int y = 0; y < world.height; ++y) changed += grid.At(x, y) != plain.At(x, y);
    return changed * 10 >= world.height * 9;
  };
  int rows = 0, columns = 0;
  for (int y = 0; y < world.height; ++y) rows += changedRow(y);
  for (int x = 0; x < world.width; ++x) columns += changedColumn(x);
  EXPECT_GE(rows, 2) << "no grid lines across the world";
  EXPECT_GE(columns, 2) << "no grid lines down the world";

  ASSERT_TRUE(World("Grid"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Me().Grab(world).Differences(plain), 0) << "the grid stayed";
}

TEST_F(Views, TheRulersItemGivesTheRulersPlaceToTheWorldAndTakesItBack) {
  ASSERT_TRUE(Ready());
  ASSERT_TRUE(Settle());
  const DocumentWindow document = Document();
  ASSERT_TRUE(document.Found()) << "no document window";
  const Picture ruled = Me().Grab(document.client);
  ASSERT_GE(window_seen::HorizontalRulerRow(ruled), 0) << "no ruler across the window";
  ASSERT_GE(window_seen::VerticalRulerColumn(ruled), 0) << "no ruler down the left edge";
  const Box world = window_seen::UpperWorld(document);
  const Picture before = Me().Grab(world);

  ASSERT_TRUE(World("Rulers"));
  ASSERT_TRUE(Settle());
  const Picture bare = Me().Grab(document.client);
  EXPECT_EQ(window_seen::HorizontalRulerRow(bare), -1) << "a ruler stayed across the window";
  EXPECT_EQ(window_seen::VerticalRulerColumn(bare), -1) << "a ruler stayed down the left edge";
  // The world moved left into the vertical ruler's place, as it was.
  Box moved = world;
  moved.x -= TRulerView::kThickness;
  EXPECT_EQ(Me().Grab(moved).Differences(before), 0)
      << "the world is not shown where the ruler was";

  ASSERT_TRUE(World("Rulers"));
  ASSERT_TRUE(Settle());
  const Picture again = Me().Grab(document.client);
  EXPECT_GE(window_seen::HorizontalRulerRow(again), 0) << "the ruler across did not come back";
  EXPECT_GE(window_seen::VerticalRulerColumn(again), 0) << "the ruler down did not come back";
  EXPECT_EQ(Me().Grab(world).Differences(before), 0) << "the world did not move back";
}

TEST_F(Views, LeavingPlayerModeGivesBackTheEditingMenusAndKeys) {
  ASSERT_TRUE(Ready());
  ASSERT_TRUE(Settle());
  // The player's bar has no Tools, Input or Meter menu, and its titles stand elsewhere.
  const Picture editing = Me().Grab(MenuBar());

  ASSERT_TRUE(World("Player Mode"));
  ASSERT_TRUE(Settle());
  EXPECT_GT(Me().Grab(MenuBar()).Differences(editing), 0) << "player mode kept the editing menus";

  ASSERT_TRUE(Click({"World", "Leave Player Mode"}, PlayerBar()));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Me().Grab(MenuBar()).Differences(editing), 0) << "the editing menus did not come back";

  // Select All, an editing key the player's keys leave out, selects the box again.
  const DocumentWindow document = Document();
  ASSERT_TRUE(document.Found()) << "no document window";
  const Box world = window_seen::UpperWorld(document);
  const Picture unselected = Me().Grab(world);
  Me().Control("a");
  ASSERT_TRUE(Settle());
  EXPECT_GT(Me().Grab(world).Differences(unselected), 0) << "Ctrl+A selected nothing";
}

TEST_F(Views, VelocityArrowsAppearBesideTheSelectedBodies) {
  ASSERT_TRUE(Ready());
  // At the first frame the wheel already turns: its arrow has a length before any run.
  Me().Control("t");
  Me().Control("a");
  ASSERT_TRUE(Settle());
  const DocumentWindow document = Document();
  ASSERT_TRUE(document.Found()) << "no document window";
  const Box world = window_seen::WholeWorld(document);
  const Picture plain = Me().Grab(world);

  ASSERT_TRUE(Click({"World", "Vectors", "Velocity"}));
  ASSERT_TRUE(Settle());

  // New dark pixels, close together: an arrow and its name beside a body.
  const Picture arrows = Me().Grab(world);
  int drawn = 0;
  Box around{world.width, world.height, 0, 0};
  int right = -1, bottom = -1;
  for (int y = 0; y < world.height; ++y)
    for (int x = 0; x < world.width; ++x) {
      if (arrows.At(x, y) == plain.At(x, y) || !IsInk(arrows.At(x, y))) continue;
      ++drawn;
      around.x = std::min(around.x, x);
      around.y = std::min(around.y, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  ASSERT_GE(drawn, 30) << "no velocity arrow appeared";
  EXPECT_LE(right - around.x, 250) << "the new pixels spread across the world";
  EXPECT_LE(bottom - around.y, 120) << "the new pixels spread across the world";
}

// The Zoom In tool changes the world's scale: the rulers' marks follow it.
TEST_F(Views, ZoomingInRelabelsTheRulers) {
  // A fresh start: the other tests leave things selected.
  ASSERT_TRUE(Ready(true));
  ASSERT_TRUE(Settle());
  const DocumentWindow document = Document();
  ASSERT_TRUE(document.Found()) << "no document window";
  const Picture client = Me().Grab(document.client);
  const int row = window_seen::HorizontalRulerRow(client);
  const int column = window_seen::VerticalRulerColumn(client);
  ASSERT_GE(row, 0) << "no ruler across the window";
  ASSERT_GE(column, 0) << "no ruler down the left edge";
  // The right part of the ruler across: the wheel, below the pin at the left, stays clear of it.
  const int ruler = TRulerView::kThickness;
  const Box across{document.client.x + document.client.width / 2, document.client.y + row,
                   document.client.width / 2 - 2 * ruler, ruler};
  const Box down{document.client.x, document.client.y, column + 1, row};
  const Box world = window_seen::UpperWorld(document);
  const int x = world.x + world.width / 2, y = world.y + world.height / 2;
  const Picture acrossBefore = Me().Grab(across);
  const Picture downBefore = Me().Grab(down);

  ASSERT_TRUE(Click({"Tools", "Zoom In"}));
  ASSERT_TRUE(Me().Idle());
  Me().Click(x, y);
  ASSERT_TRUE(Settle());
  // The rulers mark the pointer's place with a line across them, which may stay: the marks are
  // compared beside it.
  EXPECT_GT(DifferencesBeside(Me().Grab(across), acrossBefore, x - across.x, -1), 0)
      << "the ruler across kept its marks";
  EXPECT_GT(DifferencesBeside(Me().Grab(down), downBefore, -1, y - down.y), 0)
      << "the ruler down kept its marks";
}

// Player mode only plays the world: its palettes go, and a palette button left standing would
// give no tool, so a drag across empty space makes no circle. Left again, the world is saved as
// it was.
TEST_F(Views, PlayerModeTakesNoToolFromThePalette) {
  ASSERT_TRUE(OpenCopy("player-palette.yb"));
  const Box frame = Frame();
  const Box button{frame.x + kCircleButtonX - 8, frame.y + kCircleButtonY - 8, 16, 16};
  const Picture circleButton = Me().Grab(button);
  ASSERT_TRUE(Choose({"World", "Player Mode"}));
  if (Me().Grab(button) == circleButton) {
    ADD_FAILURE() << "the palettes stayed in player mode";
    Me().Click(frame.x + kCircleButtonX, frame.y + kCircleButtonY);
    ASSERT_TRUE(Me().Idle());
  }
  // Across empty space between the spring and the wheel.
  const int x = frame.x + spring_and_pin::kBoxX - 200;
  const int y = frame.y + spring_and_pin::kObjectsY + 150;
  Me().SlowDrag(x, y, x + 40, y + 40);
  ASSERT_TRUE(Me().Idle());

  ASSERT_TRUE(Choose({"World", "Leave Player Mode"}, PlayerBar()));
  const SavedWorld saved = SaveAndRead();
  EXPECT_EQ(saved.BodiesOfKind("TOval").size(), 1u) << saved.Description();
}

// Nor does a double click on the box open its dialog, or any other window.
TEST_F(Views, PlayerModeOpensNothingAtADoubleClick) {
  ASSERT_TRUE(OpenCopy("player-double-click.yb"));
  ASSERT_TRUE(Choose({"World", "Player Mode"}));
  const Box box = OutlineOf("TRectangle");
  ASSERT_FALSE(box.Empty()) << "the box is not shown";
  const int windows = Me().ShownWindows();
  Me().DoubleClick(box.x + box.width / 2, box.y + box.height / 4);
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Me().ShownWindows(), windows) << "a double click opened " << Me().FocusedTitle();
}

// The Properties and Position windows left open take nothing typed while the world plays (their
// items greyed); once the world is edited again they take what is typed.
TEST_F(Views, PlayerModeTakesNoEditFromThePropertiesOrPositionWindow) {
  ASSERT_TRUE(OpenCopy("player-properties.yb"));
  const std::vector<SavedBody> boxes = Opened().BodiesOfKind("TRectangle");
  ASSERT_EQ(boxes.size(), 1u) << Opened().Description();
  const Box box = OutlineOf("TRectangle");
  ASSERT_FALSE(box.Empty()) << "the box is not shown";
  // Off the box's middle, where the spring's point lies.
  Me().Click(box.x + box.width / 4, box.y + box.height / 4);
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(OpenFloating("Properties"));

  ASSERT_TRUE(Choose({"World", "Player Mode"}));
  ASSERT_TRUE(TypeInto(kMassField, "7"));
  ASSERT_TRUE(Choose({"World", "Leave Player Mode"}, PlayerBar()));
  ASSERT_TRUE(OpenFloating("Position"));
  ASSERT_TRUE(Choose({"World", "Player Mode"}));
  ASSERT_TRUE(TypeInto(kPositionX, "1"));
  ASSERT_TRUE(Choose({"World", "Leave Player Mode"}, PlayerBar()));
  const SavedWorld played = SaveAndRead();
  ASSERT_EQ(played.BodiesOfKind("TRectangle").size(), 1u) << played.Description();
  EXPECT_DOUBLE_EQ(played.BodiesOfKind("TRectangle")[0].mass, boxes[0].mass)
      << "the mass typed in player mode was taken";
  EXPECT_DOUBLE_EQ(played.BodiesOfKind("TRectangle")[0].x, boxes[0].x)
      << "the x typed in player mode moved the box";

  // Edited again, the windows take what is typed.
  ASSERT_TRUE(TypeInto(kPositionX, "1"));
  ASSERT_TRUE(Choose({"Window", "Properties"}));
  ASSERT_TRUE(TypeInto(kMassField, "2"));
  const SavedWorld edited = SaveAndRead();
  ASSERT_EQ(edited.BodiesOfKind("TRectangle").size(), 1u) << edited.Description();
  EXPECT_DOUBLE_EQ(edited.BodiesOfKind("TRectangle")[0].mass, 2.0);
  EXPECT_DOUBLE_EQ(edited.BodiesOfKind("TRectangle")[0].x, 1.0);
}

// A script that hides the window of a running world: the run stops (the program comes to rest,
// its frames no longer grow) and keeps the frames it recorded, and the window comes back at the
// frame where it stopped.
TEST_F(Views, HidingARunningWorldsWindowStopsItsRunAndKeepsItsFrames) {
  ASSERT_TRUE(Ready(true));
  Me().Control("r");
  ASSERT_TRUE(Me().Settle());
  ASSERT_TRUE(Execute("YB.Documents.Item(1).ShowDocumentWindow = False"));
  ASSERT_TRUE(Me().Settle());
  ASSERT_TRUE(Execute("Print \"hidden at \"; YB.Documents.Item(1).HistoryFrames"));
  const int recorded = PrintedAfter("hidden at ");
  EXPECT_GT(recorded, 0) << "the frames recorded were lost";
  ASSERT_TRUE(Me().Settle());
  ASSERT_TRUE(Me().Settle());
  ASSERT_TRUE(Execute("Print \"later at \"; YB.Documents.Item(1).HistoryFrames"));
  EXPECT_EQ(PrintedAfter("later at "), recorded) << "the hidden world runs on";
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(Execute("YB.Documents.Item(1).ShowDocumentWindow = True : "
                      "Print \"shown at \"; YB.Documents.Item(1).HistoryFrames"));
  EXPECT_EQ(PrintedAfter("shown at "), recorded) << "frames were recorded while hidden";
  ASSERT_TRUE(Me().Idle());
  const DocumentWindow document = Document();
  EXPECT_TRUE(document.Found()) << "the window did not come back";
}

// A line drawn beside the pendulum stays in every frame of the run, not only once it stops.
TEST_F(Views, ALineStaysDrawnWhileTheWorldRuns) {
  const std::string drawing = Home().Path("line-beside.dxf");
  {
    std::ofstream file(drawing, std::ios::trunc);
    file << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n3.0\n20\n0.5\n30\n0.0\n"
            "11\n5.0\n21\n0.5\n31\n0.0\n0\nENDSEC\n0\nEOF\n";
  }
  ASSERT_TRUE(OpenCopy("line-beside.yb", "pendulum.yb"));
  ASSERT_TRUE(Click({"File", "Import..."}));
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Import"; }));
  Me().Type(drawing);
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("Import") == 0; }));
  ASSERT_TRUE(Settle());
  const DocumentWindow document = Document();
  ASSERT_TRUE(document.Found()) << "no document window";
  const Box world = window_seen::WholeWorld(document);
  // The view fits the pendulum and the line: the line fills the right third alone.
  const Box right{world.x + 2 * world.width / 3, world.y, world.width / 3, world.height};
  const Picture still = Me().Grab(world);
  const int line = Me().Grab(right).Count(IsInk);
  ASSERT_GT(line, 50) << "the line is not drawn";
  Me().Control("r");
  ASSERT_TRUE(Me().WaitUntil([&] { return Me().Grab(world) != still; })) << "no run";
  const int running = Me().Grab(right).Count(IsInk);
  Me().Control("period");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(running, line) << "the line was not drawn while the world ran";
}

// The width, in pixels, of what is inked in the 20 rows from the picture's first inked one (0
// for nothing): the spring and the box, above the wheel.
int InkedWidth(const Picture& picture) {
  int first = picture.box.width, last = -1, top = -1;
  for (int y = 0; y < picture.box.height && (top < 0 || y < top + 20); ++y)
    for (int x = 0; x < picture.box.width; ++x)
      if (IsInk(picture.At(x, y))) {
        if (top < 0) top = y;
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return last >= first ? last - first + 1 : 0;
}

// The World View dialog's Scale halved halves the spring and the box drawn about the view's
// middle (but for the marks of their points, which keep their size).
TEST_F(Views, HalvingTheWorldViewsScaleHalvesTheWorldDrawn) {
  ASSERT_TRUE(OpenCopy("view-scale.yb"));
  const Box upper = window_seen::UpperWorld(Document());
  const int before = InkedWidth(Me().Grab(upper));
  ASSERT_GT(before, 100) << "the spring is not shown";
  ASSERT_TRUE(Click({"Edit", "Properties", "World View..."}));
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "View"; }));
  // The field, which has the keyboard, counts screen lengths per world length.
  Me().Type(std::to_string(Opened().scale / TWorldDoc::kPixelsPerMetre / 2));
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("View") == 0; }));
  ASSERT_TRUE(Settle());
  EXPECT_NEAR(InkedWidth(Me().Grab(upper)), before / 2.0, 8.0);
}

// A world that never stored its view opens fitted to all it draws: the pendulum's pivot as well
// as its bob, which then fills but a small part of the window.
TEST_F(Views, ThePendulumOpensWithItsPivotAndBobInView) {
  ASSERT_TRUE(OpenCopy("view-pendulum.yb", "pendulum.yb"));
  const std::vector<SavedBody> bobs = Opened().BodiesOfKind("TOval");
  ASSERT_EQ(bobs.size(), 1u) << Opened().Description();
  const DocumentWindow document = Document();
  ASSERT_TRUE(document.Found());
  EXPECT_LT(Pixels(bobs[0].height), document.client.height / 4) << "the view fits the bob alone";
  // The rod, a metre long and ten degrees from the vertical, is drawn whole from the pivot above
  // down to the bob's centre (the scroll bars left out of the search).
  const Box client = document.client;
  const Box world{client.x, client.y, client.width - 24, client.height - 24};
  const Box drawn = Me().Grab(world).BoundsOf(IsInk);
  EXPECT_GT(drawn.y, world.y) << "the drawing runs off the top of the view";
  EXPECT_LT(drawn.Bottom(), world.Bottom()) << "the drawing runs off the foot of the view";
  EXPECT_GE(drawn.height, Pixels(0.98 + bobs[0].height / 2)) << "the pivot is not in view";
}

}  // namespace
}  // namespace scenario
