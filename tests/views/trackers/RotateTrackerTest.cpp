/*
 * Checks rotation about a centre by pressing, dragging and reading positions back from the world's
 * map. The fixture places two selected things, one off the centre and one exactly on it, and uses
 * a third as the centre object. World y points up and view y points down, so a pointer moving up
 * the view turns anticlockwise. Further tests cover stepping, a press on the centre or on nothing,
 * and what the tracker draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/Resources.h"
#include "platform/win32/WindowMessages.h"
#include "resources/ResourceLibraries.h"
#include "tests/views/trackers/TrackerFakes.h"
#include "views/trackers/RotateTracker.h"

namespace tracker_test {
namespace {

class RotateTrackerTest : public TrackerTest {
 protected:
  void SetUp() override {
    TrackerTest::SetUp();
    // Relative to the centre (50, -50) this thing lies at (10.25, -0.5). The coordinates are exact
    // binary fractions.
    world.positions[&world.Thing(0)] = TVector3(60.25, -50.5, 0.125);
    world.positions[&world.Thing(1)] = TVector3(50, -50, 1.0);
    world.selected = {&world.Thing(0), &world.Thing(1)};
  }
  TVector3 At(size_t i) { return world.positions[&world.Thing(i)]; }
  // A rotate tracker about (50, -50), which is screen (50, 50).
  void Start(TRotateTracker& tracker, TLink* hit) {
    // The order matters to the tests: the tracker learns its view and world, then its hit object
    // and centre, and receives the press last.
    tracker.InitRotate(&view, &world);
    tracker.SetCentre(hit, &world.Thing(2), TVector(50, -50));
    Event(tracker, WM_LBUTTONDOWN, 0);
  }
};

TEST_F(RotateTrackerTest, AQuarterTurnTurnsPositionsAndAngles) {
  TRotateTracker tracker;
  Start(tracker, &world.Thing(0));
  EXPECT_EQ(tracker.GetCommandNumber(), kCmdRotate);
  // From east of the centre to north of it: a quarter turn anticlockwise.
  Drag(tracker, QV_CPoint(70, 50), {QV_CPoint(50, 30)});
  EXPECT_NEAR(tracker.Angle(), std::numbers::pi / 2, 1e-12);
  // A quarter turn takes the offset (10.25, -0.5) to (0.5, 10.25), and adding the centre gives
  // (50.5, -39.75).
  EXPECT_NEAR(At(0).x, 50.5, 1e-9);
  EXPECT_NEAR(At(0).y, -39.75, 1e-9);
  EXPECT_NEAR(At(0).r, 0.125 + std::numbers::pi / 2, 1e-12);
  // The object at the centre only turns.
  EXPECT_EQ(At(1).x, 50);
  EXPECT_EQ(At(1).y, -50);
  EXPECT_NEAR(At(1).r, 1.0 + std::numbers::pi / 2, 1e-12);
  EXPECT_EQ(tracker.CanUndo(), 1);
}

TEST_F(RotateTrackerTest, BackToTheStartDirectionRestoresExactly) {
  const TVector3 first = At(0);
  const TVector3 second = At(1);
  TRotateTracker tracker;
  Start(tracker, &world.Thing(0));
  // The last point is farther out than the press but in the same direction from the centre, so the
  // angle is zero again. The checks below compare exactly, which rules out rounding left over from
  // the turns between.
  Drag(tracker, QV_CPoint(70, 50), {QV_CPoint(50, 30), QV_CPoint(20, 80), QV_CPoint(90, 50)});
  EXPECT_EQ(At(0).x, first.x);
  EXPECT_EQ(At(0).y, first.y);
  EXPECT_EQ(At(0).r, first.r);
  EXPECT_EQ(At(1).r, second.r);
}

// With the world's turn step a turn lands on its multiples, whatever grid the pointer keeps
// to: a coarse grid would otherwise pull the pointer, and the angle, off the step.
TEST_F(RotateTrackerTest, TurnsLandOnMultiplesOfTheWorldsStep) {
  // The step is 5 degrees.
  world.turnStep = std::numbers::pi / 36;
  world.snapping = 30.0;
  TRotateTracker tracker;
  Start(tracker, &world.Thing(0));
  // East of the centre to 44 degrees above it: 45 degrees, not the grid's 0 or 90.
  Drag(tracker, QV_CPoint(70, 50), {QV_CPoint(50 + 40, 50 - 39)});
  // The pointer's own angle is atan(39/40), about 44.3 degrees, and the nearest multiple of 5 is
  // 45.
  EXPECT_NEAR(tracker.Angle(), std::numbers::pi / 4, 1e-12);
  EXPECT_NEAR(At(1).r, 1.0 + std::numbers::pi / 4, 1e-12);
  TRotateTracker second;
  Start(second, &world.Thing(0));
  Drag(second, QV_CPoint(70, 50), {QV_CPoint(50 + 40, 50 - 12)});
  // Here atan(12/40) is about 16.7 degrees, which goes to 15. The first gesture has already turned
  // the things, but this angle counts from the second tracker's own press.
  EXPECT_NEAR(second.Angle(), std::numbers::pi / 12, 1e-12);
}

TEST_F(RotateTrackerTest, APressOnTheCentreTurnsFromTheFirstPointOffIt) {
  TRotateTracker tracker;
  Start(tracker, &world.Thing(0));
  // The press point has no direction from the centre. The first move, due east, becomes the
  // reference, so the next one, due north, makes a quarter turn.
  Drag(tracker, QV_CPoint(50, 50), {QV_CPoint(70, 50), QV_CPoint(50, 30)});
  EXPECT_NEAR(tracker.Angle(), std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(At(0).x, 50.5, 1e-9);
}

TEST_F(RotateTrackerTest, AClickOnNothingClearsTheSelection) {
  TRotateTracker tracker;
  Start(tracker, nullptr);
  // The press has already been handled in Start, so clearing the selection belongs to the drag and
  // release, not to the button message.
  EXPECT_EQ(world.selected.size(), 2u);
  Drag(tracker, QV_CPoint(10, 10), {});
  EXPECT_TRUE(world.selected.empty());
}

TEST_F(RotateTrackerTest, TheCentreLineLeavesNoPixelsWhenCleared) {
  TRotateTracker tracker;
  Start(tracker, &world.Thing(0));
  tracker.CentreLine(true, MacPoint(80, 20));
  const int shown = view.CountNonWhite();
  EXPECT_GT(shown, 30);
  tracker.CentreLine(true, MacPoint(20, 90));
  EXPECT_GT(view.CountNonWhite(), 30);
  // The point given here is not the last end shown, (20, 90), so erasing has to work from what the
  // tracker remembers.
  tracker.CentreLine(false, MacPoint());
  EXPECT_EQ(view.CountNonWhite(), 0);
}

TEST_F(RotateTrackerTest, TheReadoutIsTheAngle) {
  TRotateTracker tracker;
  Start(tracker, &world.Thing(0));
  Drag(tracker, QV_CPoint(70, 50), {QV_CPoint(50, 30)});
  TVector readout;
  // The two vectors passed in leave no trace in the readout: x is the angle and y is zero.
  tracker.Difference(readout, TVector(), TVector(5, 5));
  EXPECT_EQ(readout, TVector(tracker.Angle(), 0));
}

TEST_F(RotateTrackerTest, TheFeedbackShowsTheRotationCentreIcon) {
  RegisterResourceLibraries();
  // The icon comes from the resource library, so the module must be set before DrawFeedback. It is
  // freed and reset to null at the end, so that later tests do not find a stale handle.
  SetResourceModule1(LoadResourceLibrary(kMainResourceLibrary));
  TRotateTracker tracker;
  Start(tracker, &world.Thing(0));
  tracker.DrawFeedback();
  int marked = 0;
  for (int y = 40; y < 60; ++y)
    for (int x = 40; x < 60; ++x) marked += view.PixelAt(x, y) != RGB(255, 255, 255);
  EXPECT_GT(marked, 20);
  // Equal counts mean that no pixel outside the 20 by 20 square was touched.
  EXPECT_EQ(view.CountNonWhite(), marked) << "the icon lies round the centre";
  FreeResourceLibrary(GetResourceModule1());
  SetResourceModule1(nullptr);
}

}  // namespace
}  // namespace tracker_test
