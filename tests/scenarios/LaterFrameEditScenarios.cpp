// Edits while the world runs or shows a frame past its start never make that frame the world's
// start: a change in the spring's dialog asks first, and No leaves the run as it was; a dialog
// cancelled changes nothing, not even the recorded frames; a slider's thumb dragged during the
// run, or at a frame the run stopped on, goes to the run from there, and Reset shows the world as
// it opened, the slider with its opening value. A drawing imported at a later frame asks first
// too.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "constraints/Springs.h"
#include "inout/inputs/Input.h"
#include "inout/meters/Output.h"
#include "model/world/QVDoc.h"
#include "model/world/RunBridge.h"
#include "model/world/WorldDoc.h"
#include "tests/scenarios/BodiesSeen.h"
#include "tests/scenarios/Harness.h"
#include "tools/samples/SampleWorlds.h"

namespace scenario {
namespace {

using namespace spring_and_pin;

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What a saved run keeps: its frames and the box's x in the first.
struct SavedStart {
  int32_t frames = 0;
  double boxX = 0.0;
};

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  return static_cast<bool>(file);
}

// A drawing of one circle above and right of the pendulum's pivot, clear of its rod and bob.
constexpr const char* kCircleDrawing =
    "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\n0\n10\n1.0\n20\n0.5\n30\n0.0\n40\n0.4\n"
    "0\nENDSEC\n0\nEOF\n";

SavedStart ReadSavedStart(const std::string& path) {
  ProgramUnits units;
  TQVDoc document;
  document.ReadDocument(path);
  TWorldDoc& world = document.World();
  SavedStart start;
  const TFrameStore* store = world.GetStore();
  const int32_t offset = world.BodyValueOffset(world.FindObject(sample_worlds::kBoxId));
  if (store == nullptr || offset < 0 || store->FrameCount() == 0) return start;
  start.frames = store->FrameCount();
  start.boxX = store->Value(0, offset);
  return start;
}

// A saved run of the spring with a slider for its rest length and two meters, Force along
// length then Length: what the meters and the slider recorded at each frame, and the slider's
// value as saved.
struct SavedSpringRun {
  std::string failure;
  double sliderValue = 0.0;
  std::vector<double> force, length, rest;
};

SavedSpringRun ReadSavedSpringRun(const std::string& path) {
  ProgramUnits units;
  TQVDoc document;
  document.ReadDocument(path);
  TWorldDoc& world = document.World();
  SavedSpringRun run;
  TInput* slider = nullptr;
  std::vector<TOutput*> meters;
  for (TLink* object : world.Objects()) {
    if (auto* input = dynamic_cast<TInput*>(object)) slider = input;
    if (auto* meter = dynamic_cast<TOutput*>(object)) meters.push_back(meter);
  }
  const TFrameStore* store = world.GetStore();
  if (slider == nullptr || meters.size() != 2 || store == nullptr) {
    run.failure = "the world holds no slider, two meters and a run";
    return run;
  }
  run.sliderValue = slider->GetValue();
  const int32_t forceAt = world.RecordedValueOffset(meters[0]);
  const int32_t lengthAt = world.RecordedValueOffset(meters[1]);
  const int32_t restAt = world.RecordedValueOffset(slider);
  if (forceAt < 0 || lengthAt < 0 || restAt < 0) {
    run.failure = "the run recorded no meter or slider";
    return run;
  }
  // A meter's first column is the time.
  for (int32_t frame = 0; frame < store->FrameCount(); ++frame) {
    run.force.push_back(store->Value(frame, forceAt + 1));
    run.length.push_back(store->Value(frame, lengthAt + 1));
    run.rest.push_back(store->Value(frame, restAt));
  }
  return run;
}

// Whether at every frame the spring (constant 100) pulled with the rest length its slider
// showed then.
::testing::AssertionResult ForceFitsTheSlider(const SavedSpringRun& run) {
  if (!run.failure.empty()) return ::testing::AssertionFailure() << run.failure;
  for (size_t frame = 0; frame < run.force.size(); ++frame) {
    const double pull = -100.0 * (run.length[frame] - run.rest[frame]);
    if (std::abs(run.force[frame] - pull) > 1e-6 * std::max(1.0, std::abs(pull)))
      return ::testing::AssertionFailure()
             << "frame " << frame << ": force " << run.force[frame] << " at length "
             << run.length[frame] << " with the slider at " << run.rest[frame];
  }
  return ::testing::AssertionSuccess();
}

class LaterFrameEdits : public SampleScenario {
 protected:
  // The world's view inside the document window.
  Box View() const {
    const Box frame = Frame();
    return {frame.x + 58, frame.y + 96, 714, 420};
  }
  // On the spring's straight lead beside its anchor, which the spring covers whichever frame the
  // run stopped at: the box swings back past the middle of the spring's opening length.
  void ClickSpring(bool twice = false) {
    const Box frame = Frame();
    const int x = frame.x + kAnchorX + 14, y = frame.y + kObjectsY;
    twice ? Me().DoubleClick(x, y) : Me().Click(x, y);
  }
  // Ctrl+R until the view moves, then Ctrl+period.
  ::testing::AssertionResult RunAWhile() {
    const Picture still = Me().Grab(View());
    Me().Control("r");
    if (!Me().WaitUntil([&] { return Me().Grab(View()) != still; }))
      return ::testing::AssertionFailure() << "the world did not run";
    Me().Control("period");
    return Me().Idle();
  }
  // File > Import of the drawing, typed into the dialog.
  ::testing::AssertionResult Import(const std::string& drawing) {
    if (::testing::AssertionResult chosen = Click({"File", "Import..."}); !chosen) return chosen;
    if (!Me().WaitUntil([] { return Me().FocusedTitle() == "Import"; }))
      return ::testing::AssertionFailure() << "no import dialog: " << Me().FocusedTitle();
    Me().Type(drawing);
    Me().Key("Return");
    if (!Me().WaitUntil([] { return Me().WindowTitled("Import") == 0; }))
      return ::testing::AssertionFailure() << "the import dialog stayed";
    Me().MoveTo(0, 0);
    return Me().Idle();
  }
  // A click on an empty place of the view leaves nothing selected.
  ::testing::AssertionResult Deselect() {
    const Box view = View();
    Me().Click(view.x + 500, view.y + 250);
    Me().MoveTo(0, 0);
    return Me().Idle();
  }
  ::testing::AssertionResult Reset() {
    Me().Control("t");
    return Deselect();
  }
  // Presses the slider's track at a fraction of its length and lets go at another.
  ::testing::AssertionResult DragThumb(const Box& track, double from, double to) {
    const int y = track.y + track.height / 2;
    Me().MoveTo(track.x + static_cast<int>(track.width * from), y);
    Me().Press();
    if (!Me().Settle()) return ::testing::AssertionFailure() << "the press did not settle";
    Me().MoveTo(track.x + static_cast<int>(track.width * to), y);
    if (!Me().Settle()) return ::testing::AssertionFailure() << "the drag did not settle";
    Me().Release();
    Me().MoveTo(0, 0);
    return Me().Idle();
  }
  // A meter of the spring, chosen with the spring selected by a click on its lead beside the
  // box, which no slider covers.
  ::testing::AssertionResult AddSpringMeter(const std::string& item) {
    const Box frame = Frame();
    Me().Click(frame.x + kBoxX - 25, frame.y + kObjectsY);
    if (!Me().Idle()) return ::testing::AssertionFailure() << "the click did not settle";
    return Choose({"Meter", item}, {.objectMenu = "OutLConstrMenu"});
  }
};

// The spring's dialog opens at a later frame to be read; its first change the solver takes
// asks, and No keeps the world's start.
TEST_F(LaterFrameEdits, ADialogAtALaterFrameOpensItsChangeAsksAndNoKeepsTheStart) {
  ASSERT_TRUE(OpenCopy("later-frame-dialog.yb"));
  const Picture opening = Me().Grab(View());
  ASSERT_TRUE(RunAWhile());
  ClickSpring(true);
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Spring Properties"; }))
      << "the spring's dialog did not open: " << Me().FocusedTitle();
  // From the name to the stiffness, which the solver takes.
  Me().Key("Tab");
  Me().Type("50");
  Me().Key("Tab");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Yarrowby"; }))
      << "the change did not ask: " << Me().FocusedTitle();
  Me().Key("n");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().ShownWindows() == 1; })) << "No opened a window";
  ASSERT_TRUE(Reset());
  EXPECT_EQ(Me().Grab(View()).Differences(opening), 0) << "the run became the world's start";
}

// Yes to that question goes back to the start and loses nothing typed: the stiffness typed is the
// saved spring's, and the saved world stands at its start.
TEST_F(LaterFrameEdits, YesToADialogsQuestionKeepsWhatWasTypedAndGoesBackToTheStart) {
  ASSERT_TRUE(OpenCopy("later-frame-yes.yb"));
  ASSERT_TRUE(RunAWhile());
  ClickSpring(true);
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Spring Properties"; }))
      << "the spring's dialog did not open: " << Me().FocusedTitle();
  Me().Key("Tab");
  Me().Type("57");
  Me().Key("Tab");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Yarrowby"; }))
      << "the change did not ask: " << Me().FocusedTitle();
  Me().Key("y");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Spring Properties"; }))
      << "the dialog did not stay after Yes: " << Me().FocusedTitle();
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().ShownWindows() == 1; })) << "OK left a window";
  ASSERT_TRUE(Me().Idle());
  (void)SaveAndRead();
  EXPECT_LE(ReadSavedStart(CopyPath()).frames, 1) << "the world does not stand at its start";
  std::string law;
  ForEachSavedObject(CopyPath(), [&law](TLink& object) {
    if (auto* spring = dynamic_cast<TXCnstr*>(&object)) law = spring->LawText();
  });
  EXPECT_NE(law.find("57"), std::string::npos) << "the typed stiffness was lost: " << law;
}

TEST_F(LaterFrameEdits, ImportAtALaterFrameAsksAndAfterYesTheDrawingRunsWithTheWorld) {
  const std::string drawing = Home().Path("falling-circle.dxf");
  ASSERT_TRUE(WriteFile(drawing, kCircleDrawing));
  ASSERT_TRUE(OpenCopy("import-later.yb", "pendulum.yb"));
  ASSERT_TRUE(RunAWhile());
  ASSERT_TRUE(Click({"File", "Import..."}));
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Yarrowby"; }))
      << "Import at a later frame did not ask: " << Me().FocusedTitle();
  Me().Key("n");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().ShownWindows() == 1; })) << "No opened a window";
  ASSERT_TRUE(Me().Idle());
  const SavedWorld kept = SaveAndRead();
  EXPECT_EQ(kept.bodies.size(), Opened().bodies.size()) << kept.Description();

  // Yes goes back to the start; the drawing imported there falls as the world runs.
  ASSERT_TRUE(Click({"File", "Import..."}));
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Yarrowby"; }))
      << "the second Import did not ask: " << Me().FocusedTitle();
  Me().Key("y");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().ShownWindows() == 1; })) << "Yes opened a window";
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(Import(drawing));
  // The circle's top is the highest ink of the view.
  const int top = Me().Grab(View()).BoundsOf(IsDark).y;
  ASSERT_TRUE(WorldMenuByKeys("f", 8));
  EXPECT_GT(Me().Grab(View()).BoundsOf(IsDark).y, top + 10) << "the circle did not fall";
}

// A palette tool's press at a frame of the run asks first, as every edit of a world that shows
// a run does: No places nothing, and Yes only takes the world back to its start; the circle the
// next press places stands in the start and falls as the world runs.
TEST_F(LaterFrameEdits, ACirclePressAtALaterFrameAsksAndAfterYesTheNextPressPlacesItAtTheStart) {
  ASSERT_TRUE(OpenCopy("circle-later.yb", "pendulum.yb"));
  ASSERT_TRUE(RunAWhile());
  ASSERT_TRUE(Click({"Tools", "Circle"}));
  const Box view = View();
  // Right of the pendulum's reach, at the top of the view.
  const Box right{view.x + 560, view.y, view.width - 560, view.height};
  const auto place = [&] {
    Me().SlowDrag(view.x + 610, view.y + 40, view.x + 640, view.y + 70);
    return Me().WaitUntil([] { return Me().FocusedTitle() == "Yarrowby"; });
  };
  ASSERT_TRUE(place()) << "the press did not ask: " << Me().FocusedTitle();
  Me().Key("n");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().ShownWindows() == 1; })) << "No opened a window";
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(SaveAndRead().bodies.size(), Opened().bodies.size()) << "No placed a circle";

  ASSERT_TRUE(place()) << "the second press did not ask: " << Me().FocusedTitle();
  Me().Key("y");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().ShownWindows() == 1; })) << "Yes opened a window";
  Me().MoveTo(0, 0);
  ASSERT_TRUE(Me().Idle());
  const SavedWorld reset = SaveAndRead();
  EXPECT_EQ(reset.bodies.size(), Opened().bodies.size()) << "Yes placed a circle";

  ASSERT_TRUE(Click({"Tools", "Circle"}));
  Me().SlowDrag(view.x + 610, view.y + 40, view.x + 640, view.y + 70);
  Me().MoveTo(0, 0);
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Me().ShownWindows(), 1) << "a press at the start asked";
  const SavedWorld placed = SaveAndRead();
  ASSERT_EQ(placed.bodies.size(), Opened().bodies.size() + 1) << placed.Description();
  EXPECT_EQ(ReadSavedStart(CopyPath()).frames, 0) << "the run of the old start was kept";
  const int top = Me().Grab(right).BoundsOf(IsDark).y;
  ASSERT_TRUE(WorldMenuByKeys("f", 8));
  EXPECT_GT(Me().Grab(right).BoundsOf(IsDark).y, top + 10) << "the circle did not fall";
}

// During a run a palette tool's press and a drag of a body ask too, each its own question; after
// No the run goes on and nothing was placed or moved in the world's start.
TEST_F(LaterFrameEdits, DuringARunAToolsPressAndADragAskAndNoLetsTheRunGoOn) {
  ASSERT_TRUE(OpenCopy("tool-running.yb"));
  ASSERT_TRUE(Click({"Tools", "Circle"}));
  const Box view = View();
  const Picture still = Me().Grab(View());
  Me().Control("r");
  ASSERT_TRUE(Me().WaitUntil([&] { return Me().Grab(View()) != still; })) << "no run";
  // A running world never idles: the gesture is made without waiting between its steps, and
  // its button let go once the question is answered. Each question is kept to be compared.
  std::vector<Picture> questions;
  const auto dragAsksAndNoGoesOn = [&](const char* what, int x, int y) {
    Me().MoveTo(x, y);
    Me().Press();
    Me().MoveTo(x + 15, y + 15);
    Me().MoveTo(x + 30, y + 30);
    ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Yarrowby"; }))
        << what << " did not ask: " << Me().FocusedTitle();
    // Kept once it is drawn: the same picture twice running, with its text inked.
    const Box alert = Me().Place(Me().WindowTitled("Yarrowby"));
    Picture question = Me().Grab(alert);
    ASSERT_TRUE(Me().WaitUntil([&] {
      Picture now = Me().Grab(alert);
      const bool drawn = now == question && now.Count(IsDark) > 100;
      question = std::move(now);
      return drawn;
    })) << "the question was not drawn";
    questions.push_back(std::move(question));
    Me().Key("n");
    ASSERT_TRUE(Me().WaitUntil([] { return Me().ShownWindows() == 1; })) << "No opened a window";
    Me().Release();
    Me().MoveTo(0, 0);
    const Picture now = Me().Grab(View());
    EXPECT_TRUE(Me().WaitUntil([&] { return Me().Grab(View()) != now; }))
        << "the run stopped after " << what;
  };
  ASSERT_NO_FATAL_FAILURE(
      dragAsksAndNoGoesOn("the circle tool's press", view.x + 610, view.y + 40));
  // A running world never idles for the menu: the tool is changed between two runs.
  Me().Control("period");
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(Click({"Tools", "Select"}));
  const Picture stopped = Me().Grab(View());
  Me().Control("r");
  ASSERT_TRUE(Me().WaitUntil([&] { return Me().Grab(View()) != stopped; })) << "no second run";
  // The spring's lead beside its anchor, which the run hardly moves.
  const Box frame = Frame();
  ASSERT_NO_FATAL_FAILURE(
      dragAsksAndNoGoesOn("the drag", frame.x + kAnchorX + 14, frame.y + kObjectsY));
  // The question says what Yes does, which differs between a tool's press and a drag.
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_NE(questions[0], questions[1]) << "the press and the drag asked the same question";
  Me().Control("period");
  ASSERT_TRUE(Me().Idle());
  const SavedWorld kept = SaveAndRead();
  EXPECT_EQ(kept.bodies.size(), Opened().bodies.size()) << kept.Description();
  EXPECT_NEAR(ReadSavedStart(CopyPath()).boxX, Opened().BodiesOfKind("TRectangle").at(0).x, 1e-9)
      << "the drag moved the world's start";
}

// A drag of the spring at a frame of the run asks first; after No the drag did nothing: the run
// and the world's start are as they were, and there is no drag to undo.
TEST_F(LaterFrameEdits, ADragAtALaterFrameAsksAndNoLeavesTheRunAndTheStart) {
  ASSERT_TRUE(OpenCopy("drag-later.yb"));
  const Picture opening = Me().Grab(View());
  ASSERT_TRUE(RunAWhile());
  const Box frame = Frame();
  const int x = frame.x + kAnchorX + 14, y = frame.y + kObjectsY;
  Me().SlowDrag(x, y, x, y + 40);
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Yarrowby"; }))
      << "the drag did not ask: " << Me().FocusedTitle();
  Me().Key("n");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().ShownWindows() == 1; })) << "No opened a window";
  ASSERT_TRUE(Me().Idle());
  Me().Control("z");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Me().WindowTitled("Yarrowby"), 0u) << "an Undo was left to ask about";
  Me().Control("s");
  ASSERT_TRUE(Me().Idle());
  const SavedStart start = ReadSavedStart(CopyPath());
  EXPECT_GT(start.frames, 1) << "the run was forgotten";
  EXPECT_NEAR(start.boxX, Opened().BodiesOfKind("TRectangle").at(0).x, 1e-9)
      << "the drag moved the world's start";
  ASSERT_TRUE(Reset());
  EXPECT_EQ(Me().Grab(View()).Differences(opening), 0) << "the drag changed the start";
}

TEST_F(LaterFrameEdits, ADialogCancelledAtTheStartLeavesTheWorldAndItsFrames) {
  ASSERT_TRUE(OpenCopy("cancelled-dialog.yb"));
  ASSERT_TRUE(RunAWhile());
  ASSERT_TRUE(Reset());
  Me().Control("s");
  ASSERT_TRUE(Me().Idle());
  const std::vector<char> saved = FileBytes(CopyPath());
  ASSERT_GT(ReadSavedStart(CopyPath()).frames, 1) << "the run was not saved";
  ClickSpring(true);
  ASSERT_TRUE(Me().WaitUntil([] { return Me().ShownWindows() > 1; })) << "no dialog opened";
  EXPECT_EQ(Me().WindowTitled("Yarrowby"), 0u) << "the world at its start asked first";
  Me().Key("Escape");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().ShownWindows() == 1; })) << "Escape left the dialog";
  Me().Control("s");
  ASSERT_TRUE(Me().Idle());
  EXPECT_TRUE(FileBytes(CopyPath()) == saved) << "Cancel changed the saved world";
}

TEST_F(LaterFrameEdits, AThumbDraggedDuringTheRunGoesToTheRunAndResetShowsTheOpening) {
  ASSERT_TRUE(OpenCopy("thumb-during-run.yb"));
  ClickSpring();
  ASSERT_TRUE(Me().Idle());
  const Box area = GadgetArea();
  const Picture empty = Me().Grab(area);
  ASSERT_TRUE(Click({"Input", "Rest length"}, {.objectMenu = "InSpringMenu"}));
  Me().MoveTo(0, 0);
  ASSERT_TRUE(Me().Idle());
  const Box slider = SliderTrack(empty, Me().Grab(area));
  ASSERT_GE(slider.width, 40) << "no slider appeared at the top left of the world";
  ASSERT_TRUE(AddSpringMeter("Force along length"));
  ASSERT_TRUE(AddSpringMeter("Length"));
  ASSERT_TRUE(Deselect());
  const Picture opening = Me().Grab(View());
  Me().Control("r");
  ASSERT_TRUE(Me().WaitUntil([&] { return Me().Grab(View()) != opening; })) << "no run";
  // A press on the track takes the value under the pointer, and the thumb follows the drag.
  const int y = slider.y + slider.height / 2;
  Me().MoveTo(slider.x + slider.width / 4, y);
  Me().Press();
  ASSERT_TRUE(Me().Settle());
  Me().MoveTo(slider.x + 3 * slider.width / 4, y);
  ASSERT_TRUE(Me().Settle());
  Me().Release();
  Me().MoveTo(0, 0);
  const Picture dragged = Me().Grab(View());
  EXPECT_TRUE(Me().WaitUntil([&] { return Me().Grab(View()) != dragged; }))
      << "the run stopped at the drag";
  Me().Control("period");
  Me().Control("s");
  ASSERT_TRUE(Me().Idle());
  const SavedStart start = ReadSavedStart(CopyPath());
  EXPECT_GT(start.frames, 1) << "the run was forgotten";
  EXPECT_NEAR(start.boxX, Opened().BodiesOfKind("TRectangle").at(0).x, 1e-9)
      << "the run's first frame is not the world's start";
  const double draggedInTheRun = ReadSavedSpringRun(CopyPath()).sliderValue;

  // The run stopped at its last frame: the thumb moved there goes to the run that goes on.
  ASSERT_TRUE(DragThumb(slider, 0.75, 0.25));
  ASSERT_TRUE(RunAWhile());
  Me().Control("s");
  ASSERT_TRUE(Me().Idle());
  SavedSpringRun run = ReadSavedSpringRun(CopyPath());
  EXPECT_TRUE(ForceFitsTheSlider(run));
  EXPECT_NE(run.sliderValue, draggedInTheRun) << "the thumb did not move";
  ASSERT_FALSE(run.rest.empty());
  EXPECT_EQ(run.rest.back(), run.sliderValue) << "the run went on without the slider's value";

  ASSERT_TRUE(Reset());
  EXPECT_EQ(Me().Grab(View()).Differences(opening), 0) << "Reset does not show the opening";

  // Reset right after the thumb moved at a stopped frame shows the slider as it opened, and the
  // run from the start pulls with the value the slider shows.
  ASSERT_TRUE(RunAWhile());
  ASSERT_TRUE(DragThumb(slider, 0.25, 0.6));
  ASSERT_TRUE(Reset());
  EXPECT_EQ(Me().Grab(View()).Differences(opening), 0)
      << "Reset kept the value given at the stopped frame";
  ASSERT_TRUE(RunAWhile());
  Me().Control("s");
  ASSERT_TRUE(Me().Idle());
  run = ReadSavedSpringRun(CopyPath());
  EXPECT_TRUE(ForceFitsTheSlider(run));
  EXPECT_TRUE(std::find(run.rest.begin(), run.rest.end(), run.sliderValue) != run.rest.end())
      << "the slider shows " << run.sliderValue << ", a value no frame ran with";
}

}  // namespace
}  // namespace scenario
