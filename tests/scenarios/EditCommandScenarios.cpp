// The Edit menu's commands on the objects of the spring-and-pin sample, given at the desktop: a
// Shift-click adds a body to the selection and a second one takes it out again, Duplicate sets
// each copy off from the body it copies, and Cut takes a body out of the world until Paste
// brings it back; undone, Delete and Cut give back the world as it was, also when an export, an
// import or a table read stands between the Delete and its Undo, and when another world opens and
// closes meanwhile. Undo and Cut given from the keys while the pointer rests on the object that
// goes leave the program working. The saved world read back, and the screen, show what each
// command did.

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "model/world/QVDoc.h"
#include "model/world/RunBridge.h"
#include "model/world/WorldDoc.h"
#include "tests/scenarios/BodiesSeen.h"
#include "tests/scenarios/Harness.h"
#include "tests/scenarios/WorldWindowSeen.h"
#include "tools/samples/SampleWorlds.h"

namespace scenario {
namespace {

// The identifiers of the document's objects, in the order the world keeps them.
std::vector<int32_t> ObjectOrder(const std::string& path) {
  std::vector<int32_t> order;
  ForEachSavedObject(path, [&order](TLink& object) { order.push_back(object.GetIdentifier()); });
  return order;
}

struct RunEnd {
  int32_t frames = 0;
  double boxX = 0.0;
};

// The box's x at the last of the document's recorded frames; or, given a number of frames, at
// the last of that many run afresh from the document's start.
RunEnd LastBoxX(const std::string& path, int32_t frames) {
  ProgramUnits units;
  TQVDoc document;
  document.ReadDocument(path);
  TWorldDoc& world = document.World();
  if (frames > 0) world.RunToFrame(frames - 1, nullptr);
  const TFrameStore* store = world.GetStore();
  const int32_t offset = world.BodyValueOffset(world.FindObject(sample_worlds::kBoxId));
  if (store == nullptr || offset < 0 || store->FrameCount() == 0) return {};
  const int32_t count = frames > 0 ? frames : store->FrameCount();
  return {count, store->Value(count - 1, offset)};
}

// The body's y in every frame the document recorded.
std::vector<double> RecordedHeights(const std::string& path, int16_t body) {
  ProgramUnits units;
  TQVDoc document;
  document.ReadDocument(path);
  TWorldDoc& world = document.World();
  const TFrameStore* store = world.GetStore();
  const int32_t offset = world.BodyValueOffset(world.FindObject(body));
  std::vector<double> heights;
  if (store == nullptr || offset < 0) return heights;
  // A body's record holds x, then y.
  for (int32_t frame = 0; frame < store->FrameCount(); ++frame)
    heights.push_back(store->Value(frame, offset + 1));
  return heights;
}

// The greatest of the heights, whichever frame it was recorded at.
double Highest(const std::vector<double>& heights) {
  return *std::max_element(heights.begin(), heights.end());
}

// How far the first copy of a duplicate stands right of and below what it copies, in pixels.
constexpr double kDuplicateStep = 12.0;
// The Circle button, first on the bodies palette docked at the main window's left edge, from
// the main window's corner.
constexpr int kCircleButtonX = 15, kCircleButtonY = 81;

class EditCommands : public SampleScenario {
 protected:
  // A fresh program on a private copy of the sample under the name; the box found as the
  // program shows it.
  void OpenWithBox(const std::string& name) {
    ASSERT_TRUE(OpenCopy(name));
    ASSERT_EQ(Opened().BodiesOfKind("TRectangle").size(), 1u) << Opened().Description();
    ASSERT_EQ(Opened().BodiesOfKind("TOval").size(), 1u) << Opened().Description();
    box_ = FindBox();
    ASSERT_FALSE(box_.Empty()) << "the box is not shown";
  }

  SavedBody OpenedBox() const { return Opened().BodiesOfKind("TRectangle")[0]; }
  SavedBody OpenedWheel() const { return Opened().BodiesOfKind("TOval")[0]; }

  // The box's outline as the world window shows it now; empty when it is not there.
  Box FindBox() const { return OutlineOf("TRectangle"); }
  // A point on the box, above the spring's end at its centre.
  int BoxX() const { return box_.x + box_.width / 2; }
  int BoxY() const { return box_.y + box_.height / 4; }
  // A point inside the wheel, left of its centre (clear of the pin and of the radius the wheel
  // shows), `up` pixels above the centre; found from the box, whose place the screen shows.
  int WheelX() const {
    return BoxX() + Pixels(OpenedWheel().x - OpenedBox().x) - Pixels(OpenedWheel().width) / 4;
  }
  int WheelY(int up) const {
    return box_.y + box_.height / 2 - Pixels(OpenedWheel().y - OpenedBox().y) - up;
  }

  ::testing::AssertionResult ChooseEdit(const std::string& item) {
    if (::testing::AssertionResult chosen = Choose({"Edit", item}); !chosen) return chosen;
    if (Me().ShownWindows() != 1)
      return ::testing::AssertionFailure() << "the menu stayed open: its item is greyed";
    return ::testing::AssertionSuccess();
  }

  // Ctrl+Z asks whether to go back to the start of the run shown, and the key answers it.
  static ::testing::AssertionResult UndoAsksAndIsAnswered(const char* answer) {
    Me().Control("z");
    if (!Me().WaitUntil([] { return Me().FocusedTitle() == "Yarrowby"; }))
      return ::testing::AssertionFailure() << "Undo did not ask: " << Me().FocusedTitle();
    Me().Key(answer);
    if (!Me().WaitUntil([] { return Me().ShownWindows() == 1; }))
      return ::testing::AssertionFailure() << "the answer " << answer << " left a window open";
    if (!Me().Idle()) return ::testing::AssertionFailure() << "no idle after the answer";
    return ::testing::AssertionSuccess();
  }

  // The pointer comes to rest at the point and the program has seen it there.
  static void RestAt(int x, int y) {
    Me().MoveTo(x, y);
    EXPECT_TRUE(Me().Idle());
  }

  // A copy of the sample opened, and its box clicked and deleted by its key.
  void DeleteTheBox(const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(OpenWithBox(name));
    Me().Click(BoxX(), BoxY());
    ASSERT_TRUE(Me().Idle());
    Me().Key("Delete");
    ASSERT_TRUE(Me().Idle());
    ASSERT_TRUE(FindBox().Empty()) << "the box is still shown";
  }

  // The box deleted by its key, `between` done, and the Delete undone by Ctrl+Z: the box is back
  // with the spring's end on it, every object under its own number in its old place (whatever
  // `between` added comes after them), and a run moves the box toward the anchor.
  void UndoDeleteAcross(const std::string& name, const std::function<void()>& between) {
    ASSERT_NO_FATAL_FAILURE(DeleteTheBox(name));
    ASSERT_NO_FATAL_FAILURE(between());
    Me().Control("z");
    ASSERT_TRUE(Me().Idle());

    const SavedWorld saved = SaveAndRead();
    const std::vector<SavedConstraint> springs = saved.ConstraintsOfKind("TLSpring");
    ASSERT_EQ(springs.size(), 1u) << saved.Description();
    EXPECT_EQ(springs[0].bodies, (std::vector<int>{0, OpenedBox().id})) << saved.Description();
    const std::vector<int32_t> sample = ObjectOrder(Home().Sample("spring-and-pin.yb"));
    std::vector<int32_t> order = ObjectOrder(CopyPath());
    ASSERT_GE(order.size(), sample.size());
    order.resize(sample.size());
    EXPECT_EQ(order, sample) << "the objects of the world are not as the sample has them";

    Me().Control("r");
    ASSERT_TRUE(Me().WaitUntil([&] { return FindBox().Empty() || FindBox().x != box_.x; }))
        << "the box stays put in the run";
    Me().Control("period");
    ASSERT_TRUE(Me().Idle());
  }

  // The box deleted by its key, then `between`, a change of its own with an Undo of its own:
  // Ctrl+Z takes back `between` alone, and the world is as the Delete left it.
  void UndoTakesBackWhatFollowsADelete(const std::string& name,
                                       const std::function<void()>& between) {
    ASSERT_NO_FATAL_FAILURE(DeleteTheBox(name));
    SaveAndRead();
    const std::vector<int32_t> deleted = ObjectOrder(CopyPath());
    const Picture undoDelete = UndoItem();
    ASSERT_NO_FATAL_FAILURE(between());
    EXPECT_NE(UndoItem(), undoDelete) << "what followed the Delete left no Undo of its own";
    Me().Control("z");
    ASSERT_TRUE(Me().Idle());

    const SavedWorld saved = SaveAndRead();
    EXPECT_TRUE(saved.BodiesOfKind("TRectangle").empty()) << saved.Description();
    EXPECT_EQ(ObjectOrder(CopyPath()), deleted) << saved.Description();
  }

  // A file dialog titled so takes the path typed and closes.
  static void AnswerFileDialog(const std::string& title, const std::string& path) {
    ASSERT_TRUE(Me().WaitUntil([&] { return Me().FocusedTitle() == title; }))
        << "no dialog \"" << title << "\": " << Me().FocusedTitle();
    ASSERT_TRUE(Me().Idle());
    Me().Type(path);
    Me().Key("Return");
    ASSERT_TRUE(Me().WaitUntil([&] { return Me().WindowTitled(title) == 0; }))
        << "the dialog \"" << title << "\" stayed";
    Me().MoveTo(0, 0);
    ASSERT_TRUE(Me().Idle());
  }

  // The Edit menu's Undo item as it reads now: the menu is opened by its keys, looked at and
  // closed again.
  static Picture UndoItem() {
    const std::vector<Box> before = Me().ShownPlaces();
    Me().Key("e", {"Alt_L"});
    EXPECT_TRUE(Me().Idle());
    Box menu;
    for (const Box& place : Me().ShownPlaces())
      if (std::find(before.begin(), before.end(), place) == before.end()) menu = place;
    EXPECT_FALSE(menu.Empty()) << "the Edit menu did not open";
    const Picture item = menu.Empty() ? Picture() : Me().Grab(MenuItemRow(menu, {"Edit", "Undo"}));
    Me().Key("Escape");
    EXPECT_TRUE(Me().WaitUntil([&] { return Me().ShownPlaces().size() == before.size(); }))
        << "the Edit menu stayed open";
    EXPECT_TRUE(Me().Idle());
    return item;
  }

  Box box_;
};

TEST_F(EditCommands, ShiftClickedBodiesAreDeletedTogether) {
  ASSERT_NO_FATAL_FAILURE(OpenWithBox("shift-both.yb"));
  Me().Click(BoxX(), BoxY());
  ASSERT_TRUE(Me().Idle());
  Me().ShiftClick(WheelX(), WheelY(20));
  ASSERT_TRUE(Me().Idle());
  Me().Key("Delete");
  ASSERT_TRUE(Me().Idle());

  const SavedWorld saved = SaveAndRead();
  EXPECT_TRUE(saved.BodiesOfKind("TRectangle").empty()) << saved.Description();
  EXPECT_TRUE(saved.BodiesOfKind("TOval").empty()) << saved.Description();
}

TEST_F(EditCommands, ASecondShiftClickTakesTheBodyOutOfTheSelection) {
  ASSERT_NO_FATAL_FAILURE(OpenWithBox("shift-back.yb"));
  Me().Click(BoxX(), BoxY());
  ASSERT_TRUE(Me().Idle());
  Me().ShiftClick(WheelX(), WheelY(20));
  ASSERT_TRUE(Me().Idle());
  // Well away from the first, so that the two clicks are not taken for a double click.
  Me().ShiftClick(WheelX(), WheelY(-20));
  ASSERT_TRUE(Me().Idle());
  Me().Key("Delete");
  ASSERT_TRUE(Me().Idle());

  const SavedWorld saved = SaveAndRead();
  EXPECT_TRUE(saved.BodiesOfKind("TRectangle").empty()) << saved.Description();
  ASSERT_EQ(saved.BodiesOfKind("TOval").size(), 1u) << saved.Description();
  EXPECT_DOUBLE_EQ(saved.BodiesOfKind("TOval")[0].x, OpenedWheel().x);
  EXPECT_DOUBLE_EQ(saved.BodiesOfKind("TOval")[0].y, OpenedWheel().y);
}

TEST_F(EditCommands, EachDuplicateStandsOffFromTheBodyItCopies) {
  ASSERT_NO_FATAL_FAILURE(OpenWithBox("duplicates.yb"));
  Me().Click(BoxX(), BoxY());
  ASSERT_TRUE(Me().Idle());
  // The first copy is selected after it is made, so the second Duplicate copies the copy and
  // carries the row on.
  ASSERT_TRUE(ChooseEdit("Duplicate"));
  ASSERT_TRUE(ChooseEdit("Duplicate"));

  const SavedWorld saved = SaveAndRead();
  std::vector<SavedBody> boxes = saved.BodiesOfKind("TRectangle");
  ASSERT_EQ(boxes.size(), 3u) << saved.Description();
  std::sort(boxes.begin(), boxes.end(),
            [](const SavedBody& a, const SavedBody& b) { return a.x < b.x; });
  const SavedBody& original = boxes[0];
  EXPECT_DOUBLE_EQ(original.x, OpenedBox().x);
  EXPECT_DOUBLE_EQ(original.y, OpenedBox().y);
  // Right and below (world y points up), one step for the first copy, two more for the next.
  const double step = kDuplicateStep / saved.scale;
  constexpr double kTolerance = 1e-9;
  EXPECT_NEAR(boxes[1].x - original.x, step, kTolerance) << saved.Description();
  EXPECT_NEAR(boxes[1].y - original.y, -step, kTolerance) << saved.Description();
  EXPECT_NEAR(boxes[2].x - boxes[1].x, 2 * step, kTolerance) << saved.Description();
  EXPECT_NEAR(boxes[2].y - boxes[1].y, -2 * step, kTolerance) << saved.Description();
  for (const SavedBody& copy : boxes) {
    EXPECT_DOUBLE_EQ(copy.width, original.width);
    EXPECT_DOUBLE_EQ(copy.height, original.height);
  }
}

TEST_F(EditCommands, CutTakesTheBodyOutAndPasteBringsItBack) {
  ASSERT_NO_FATAL_FAILURE(OpenWithBox("cut-and-paste.yb"));
  Me().Click(BoxX(), BoxY());
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(ChooseEdit("Cut"));
  EXPECT_TRUE(FindBox().Empty()) << "the cut box is still shown";
  const SavedWorld cut = SaveAndRead();
  EXPECT_TRUE(cut.BodiesOfKind("TRectangle").empty()) << cut.Description();
  ASSERT_EQ(cut.BodiesOfKind("TOval").size(), 1u) << cut.Description();

  ASSERT_TRUE(ChooseEdit("Paste"));
  EXPECT_FALSE(FindBox().Empty()) << "the pasted box is not shown";
  const SavedWorld pasted = SaveAndRead();
  const std::vector<SavedBody> boxes = pasted.BodiesOfKind("TRectangle");
  ASSERT_EQ(boxes.size(), 1u) << pasted.Description();
  EXPECT_DOUBLE_EQ(boxes[0].width, OpenedBox().width);
  EXPECT_DOUBLE_EQ(boxes[0].height, OpenedBox().height);
  EXPECT_DOUBLE_EQ(boxes[0].mass, OpenedBox().mass);
  EXPECT_EQ(pasted.BodiesOfKind("TOval").size(), 1u) << pasted.Description();
}

// Each key below is pressed as a person presses it, Control held a moment first, with the
// pointer resting on the object that goes: while Control is down the program keeps naming the
// object under the pointer, and the object's going must not leave it naming freed memory.

TEST_F(EditCommands, CtrlZTakesBackTheCircleUnderTheRestingPointer) {
  ASSERT_NO_FATAL_FAILURE(OpenWithBox("undo-circle.yb"));
  const Box frame = Frame();
  Me().Click(frame.x + kCircleButtonX, frame.y + kCircleButtonY);
  ASSERT_TRUE(Me().Idle());
  // Empty space between the spring and the wheel.
  const int x = frame.x + spring_and_pin::kBoxX - 200;
  const int y = frame.y + spring_and_pin::kObjectsY + 150;
  Me().Click(x, y);
  RestAt(x, y);
  ASSERT_EQ(SaveAndRead().BodiesOfKind("TOval").size(), 2u) << "no circle was placed";

  Me().Control("z");
  ASSERT_TRUE(Me().Idle()) << "the program did not live through the undo";
  const SavedWorld saved = SaveAndRead();
  const std::vector<SavedBody> ovals = saved.BodiesOfKind("TOval");
  ASSERT_EQ(ovals.size(), 1u) << saved.Description();
  EXPECT_DOUBLE_EQ(ovals[0].x, OpenedWheel().x);
}

TEST_F(EditCommands, CtrlZTakesBackTheSpringUnderTheRestingPointer) {
  ASSERT_NO_FATAL_FAILURE(OpenWithBox("undo-spring.yb"));
  // From the box's middle to the wheel a tenth of a metre right of its pin: both places lie on
  // the world's grid, so that snapping leaves the ends where the drag puts them.
  const int fromX = box_.x + box_.width / 2, fromY = box_.y + box_.height / 2;
  const int toX = fromX + Pixels(OpenedWheel().x - OpenedBox().x + 0.1);
  const int toY = fromY - Pixels(OpenedWheel().y - OpenedBox().y);
  ASSERT_TRUE(Choose({"Tools", "Spring"}));
  Me().SlowDrag(fromX, fromY, toX, toY);
  // Halfway along the new spring.
  RestAt((fromX + toX) / 2, (fromY + toY) / 2);
  ASSERT_EQ(SaveAndRead().ConstraintsOfKind("TLSpring").size(), 2u) << "no spring was made";

  Me().Control("z");
  ASSERT_TRUE(Me().Idle()) << "the program did not live through the undo";
  const SavedWorld saved = SaveAndRead();
  EXPECT_EQ(saved.ConstraintsOfKind("TLSpring").size(), 1u) << saved.Description();
  EXPECT_EQ(saved.BodiesOfKind("TOval").size(), 1u) << saved.Description();
}

TEST_F(EditCommands, CtrlXCutsTheWheelUnderTheRestingPointer) {
  ASSERT_NO_FATAL_FAILURE(OpenWithBox("cut-wheel.yb"));
  Me().Click(WheelX(), WheelY(20));
  RestAt(WheelX(), WheelY(20));

  Me().Control("x");
  ASSERT_TRUE(Me().Idle()) << "the program did not live through the cut";
  const SavedWorld saved = SaveAndRead();
  EXPECT_TRUE(saved.BodiesOfKind("TOval").empty()) << saved.Description();
  EXPECT_EQ(saved.BodiesOfKind("TRectangle").size(), 1u) << saved.Description();
}

TEST_F(EditCommands, CtrlZTakesBackTheDuplicateUnderTheRestingPointer) {
  ASSERT_NO_FATAL_FAILURE(OpenWithBox("undo-duplicate.yb"));
  Me().Click(BoxX(), BoxY());
  ASSERT_TRUE(Me().Idle());
  Me().Control("d");
  ASSERT_TRUE(Me().Idle());
  // Inside the copy, below and right of the box it copies.
  RestAt(box_.Right() + 6, box_.Bottom() + 6);
  ASSERT_EQ(SaveAndRead().BodiesOfKind("TRectangle").size(), 2u) << "no copy was made";

  Me().Control("z");
  ASSERT_TRUE(Me().Idle()) << "the program did not live through the undo";
  const SavedWorld saved = SaveAndRead();
  const std::vector<SavedBody> boxes = saved.BodiesOfKind("TRectangle");
  ASSERT_EQ(boxes.size(), 1u) << saved.Description();
  EXPECT_DOUBLE_EQ(boxes[0].x, OpenedBox().x);
  EXPECT_DOUBLE_EQ(boxes[0].y, OpenedBox().y);
}

// Delete and Cut take the box out, and the spring's end on it goes to the background; Undo gives
// back the world as it was: the spring's end on the box, every object in its place, the same run.
TEST_F(EditCommands, UndoOfDeleteAndCutGivesTheBoxBackWithTheSpringsEnd) {
  ASSERT_NO_FATAL_FAILURE(OpenWithBox("undo-delete.yb"));
  Me().Click(BoxX(), BoxY());
  ASSERT_TRUE(Me().Idle());
  for (const char* take : {"", "x"}) {
    *take == 0 ? Me().Key("Delete") : Me().Control(take);
    ASSERT_TRUE(Me().Idle());
    ASSERT_TRUE(FindBox().Empty()) << "the box is still shown";
    Me().Control("z");
    ASSERT_TRUE(Me().Idle());
  }
  const SavedWorld saved = SaveAndRead();
  const std::vector<SavedConstraint> springs = saved.ConstraintsOfKind("TLSpring");
  ASSERT_EQ(springs.size(), 1u) << saved.Description();
  EXPECT_EQ(springs[0].bodies, (std::vector<int>{0, OpenedBox().id})) << saved.Description();
  EXPECT_EQ(ObjectOrder(CopyPath()), ObjectOrder(Home().Sample("spring-and-pin.yb")));

  Me().Control("r");
  ASSERT_TRUE(Me().WaitUntil([&] { return FindBox().Empty() || FindBox().x != box_.x; }))
      << "the box stays put in the run";
  Me().Control("period");
  ASSERT_TRUE(Me().Idle());
  Me().Control("s");
  ASSERT_TRUE(Me().Idle());
  // The run as far as it went, frame for frame as the untouched sample runs.
  const RunEnd run = LastBoxX(CopyPath(), 0);
  ASSERT_GT(run.frames, 1) << "the run was not saved";
  EXPECT_LT(run.boxX, OpenedBox().x) << "the box did not move toward the anchor";
  EXPECT_DOUBLE_EQ(run.boxX, LastBoxX(Home().Sample("spring-and-pin.yb"), run.frames).boxX);
}

// What a command that cannot be undone adds to the world between a Delete and its Undo takes a
// number of its own: the box comes back under its number with the spring's end on it.
TEST_F(EditCommands, UndoOfDeleteAfterAnExportGivesTheBoxBackWithItsSpring) {
  UndoDeleteAcross("undo-after-export.yb", [this] {
    ASSERT_TRUE(ExportShownFrame(Home().Path("between.dxf")));
  });
}

// An import and a table read are changes of their own: Ctrl+Z after one takes it back, and the
// Delete before it stays done.
TEST_F(EditCommands, UndoAfterADeleteAndAnImportTakesBackTheImportAlone) {
  const std::string drawing = Home().Path("four-circles.dxf");
  std::ofstream out(drawing);
  out << "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < 4; ++i)
    out << "0\nCIRCLE\n8\n0\n10\n" << 1 + i << ".0\n20\n3.0\n30\n0.0\n40\n0.2\n";
  out << "0\nENDSEC\n0\nEOF\n";
  out.close();
  UndoTakesBackWhatFollowsADelete("undo-after-import.yb", [&] {
    ASSERT_TRUE(Click({"File", "Import..."}));
    AnswerFileDialog("Import", drawing);
  });
}

TEST_F(EditCommands, UndoAfterADeleteAndATableReadTakesBackTheReadAlone) {
  const std::string table = Home().Path("between.dta");
  std::ofstream(table) << "time k\n0 36\n100 36\n";
  UndoTakesBackWhatFollowsADelete("undo-after-table.yb", [&] {
    ASSERT_TRUE(Click({"World", "Read Data Table..."}));
    AnswerFileDialog("Read a data table", table);
  });
}

// Undo belongs to the world it changed: another world opened and closed meanwhile shows Undo of
// its own (none) and leaves the first world's Undo Delete as it was, and closing is no command
// that Undo takes back.
TEST_F(EditCommands, AnotherWorldOpenedAndClosedLeavesTheFirstWorldsUndo) {
  ASSERT_NO_FATAL_FAILURE(OpenWithBox("undo-beside-another.yb"));
  const Picture nothingToUndo = UndoItem();
  Me().Click(BoxX(), BoxY());
  ASSERT_TRUE(Me().Idle());
  Me().Key("Delete");
  ASSERT_TRUE(Me().Idle());
  const Picture undoDelete = UndoItem();
  ASSERT_NE(undoDelete, nothingToUndo) << "the Edit menu offers no Undo of the Delete";

  Me().Control("o");
  ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("Open a world", Home().Sample("pendulum.yb")));
  ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("Yarrowby - pendulum.yb") != 0; }))
      << "the pendulum did not open";
  EXPECT_EQ(UndoItem(), nothingToUndo) << "the pendulum offers the other world's Undo";
  Me().Control("w");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("Yarrowby - pendulum.yb") == 0; }))
      << "the pendulum did not close";
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(UndoItem(), undoDelete) << "the Edit menu no longer offers Undo of the Delete";

  Me().Control("z");
  ASSERT_TRUE(Me().Idle());
  const SavedWorld saved = SaveAndRead();
  const std::vector<SavedConstraint> springs = saved.ConstraintsOfKind("TLSpring");
  ASSERT_EQ(springs.size(), 1u) << saved.Description();
  EXPECT_EQ(springs[0].bodies, (std::vector<int>{0, OpenedBox().id})) << saved.Description();
  EXPECT_EQ(ObjectOrder(CopyPath()), ObjectOrder(Home().Sample("spring-and-pin.yb")));
}

// A world that plays takes no edits: Ctrl+Z there gives the deleted box nothing back, and the
// world edited again still undoes the Delete.
TEST_F(EditCommands, CtrlZInPlayerModeGivesNothingBackAndTheWorldEditedAgainUndoesTheDelete) {
  ASSERT_NO_FATAL_FAILURE(OpenWithBox("undo-in-player-mode.yb"));
  Me().Click(BoxX(), BoxY());
  ASSERT_TRUE(Me().Idle());
  Me().Key("Delete");
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(FindBox().Empty()) << "the Delete left the box";

  ASSERT_TRUE(Choose({"World", "Player Mode"}));
  Me().Control("z");
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(Choose({"World", "Leave Player Mode"}, {.bar = "PLAYERMODE"}));
  const SavedWorld played = SaveAndRead();
  EXPECT_TRUE(played.BodiesOfKind("TRectangle").empty())
      << "Ctrl+Z gave the box back in player mode: " << played.Description();

  // Edited again, the world undoes the Delete by its key.
  Me().Control("z");
  ASSERT_TRUE(Me().Idle());
  const SavedWorld edited = SaveAndRead();
  EXPECT_EQ(edited.BodiesOfKind("TRectangle").size(), 1u) << edited.Description();
}

// Edit > Insert Object embeds a new world, edited in place under bars of its own; a press on the
// world beside it ends the editing and brings the document's own bars back.
TEST_F(EditCommands, APressBesideAWorldEditedInPlaceEndsTheEditing) {
  ASSERT_NO_FATAL_FAILURE(OpenWithBox("insert-object.yb"));
  const Box frame = Frame();
  // The document's Help title: the bar of a world edited in place, which has no Input and Meter
  // menus, ends before it.
  const int help = MenuTitleMiddle(frame, "Help");
  ASSERT_GE(help, 0);
  const Box helpTitle{help - 10, frame.y + 26, 20, 14};
  ASSERT_GT(Me().Grab(helpTitle).Count(IsInk), 0) << "the bar shows no Help title";

  ASSERT_TRUE(Choose({"Edit", "Insert Object..."}));
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Insert Object"; }))
      << Me().FocusedTitle();
  Me().Key("Return");
  ASSERT_TRUE(Me().Idle());
  ASSERT_EQ(Me().Grab(helpTitle).Count(IsInk), 0) << "the new world is not edited in place";

  // Below the box, where the world is empty.
  Me().Click(BoxX(), box_.Bottom() + 200);
  ASSERT_TRUE(Me().Idle());
  EXPECT_GT(Me().Grab(helpTitle).Count(IsInk), 0) << "the editing in place goes on";
}

// The box and the wheel chosen with the mouse, Edit > Collide: the wheel, swinging up through the
// box's row, knocks the box off it. Undo at the frame the run stopped on asks first; back at the
// start it takes the collision away, and the next run lets the wheel pass through the box, as
// the sample always did.
TEST_F(EditCommands, CollideLetsTheWheelKnockTheBoxOffItsRowUntilItIsUndone) {
  using sample_worlds::kBoxId;
  using sample_worlds::kWheelId;
  ASSERT_NO_FATAL_FAILURE(OpenWithBox("collide.yb"));
  const Box world = window_seen::WholeWorld(window_seen::FindDocumentWindow(Me(), Frame()));
  const int row = box_.y + box_.height / 2;
  const int anchorX = BoxX() - Pixels(OpenedBox().x);
  // The top of the view over the spring's left part: the spring crosses it once the box, knocked
  // upwards, has left the view; the wheel passing without the collision never comes so far left
  // while it shows there.
  const int aboveTop = world.y + 2;
  const Box aboveTheRow{anchorX + Pixels(0.1), aboveTop, Pixels(0.5), row - 20 - aboveTop};
  // Below the row, where the wheel swings up from: empty once it has gone up past the row.
  const int wheelReach = Pixels(OpenedWheel().width / 2 - OpenedWheel().y) + 10;
  const int belowLeft = std::max(world.x, anchorX - wheelReach);
  const int belowTop = row + 20;
  const Box belowTheRow{belowLeft, belowTop,
                        std::min(world.Right(), anchorX + wheelReach) - belowLeft,
                        std::min(world.Bottom(), row + wheelReach) - belowTop};
  ASSERT_GT(aboveTheRow.height, 0) << "the view shows nothing above the row";
  ASSERT_EQ(Me().Grab(aboveTheRow).Count(IsInk), 0) << "something is shown above the row";
  ASSERT_GT(Me().Grab(belowTheRow).Count(IsInk), 0) << "the wheel is not shown below the row";

  Me().Click(BoxX(), BoxY());
  ASSERT_TRUE(Me().Idle());
  Me().ShiftClick(WheelX(), WheelY(20));
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(ChooseEdit("Collide"));
  Me().Control("r");
  const bool knocked = Me().WaitUntil([&] { return Me().Grab(aboveTheRow).Count(IsInk) > 4; });
  Me().Control("period");
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(knocked) << "the wheel did not knock the box off its row";
  SaveAndRead();
  const std::vector<double> struck = RecordedHeights(CopyPath(), kBoxId);
  ASSERT_FALSE(struck.empty()) << "the saved world keeps no run";
  // The key stops the run wherever the box has swung to by then; the knock the screen showed is
  // among the frames recorded before it.
  EXPECT_GT(Highest(struck), 0.05) << "the box never left its row in the saved run";

  // Undo at the frame the run stopped on asks first: No keeps the run and the collision.
  ASSERT_TRUE(UndoAsksAndIsAnswered("n"));
  SaveAndRead();
  EXPECT_EQ(RecordedHeights(CopyPath(), kBoxId), struck) << "No changed the run";
  // Yes goes back to the start, where Undo takes the collision away.
  ASSERT_TRUE(UndoAsksAndIsAnswered("y"));
  Me().Control("z");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Me().WindowTitled("Yarrowby"), 0u) << "Undo at the start asked";
  Me().Control("r");
  const bool passed = Me().WaitUntil([&] { return Me().Grab(belowTheRow).Count(IsInk) == 0; });
  Me().Control("period");
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(passed) << "the wheel did not swing up past the box's row";
  SaveAndRead();
  const std::vector<double> heights = RecordedHeights(CopyPath(), kBoxId);
  const std::vector<double> wheel = RecordedHeights(CopyPath(), kWheelId);
  ASSERT_FALSE(heights.empty()) << "the saved world keeps no run";
  ASSERT_FALSE(wheel.empty());
  EXPECT_GT(Highest(wheel), 0.0) << "the wheel never rose above the box's row in the saved run";
  EXPECT_TRUE(std::all_of(heights.begin(), heights.end(), [](double y) { return y == 0.0; }))
      << "the undone collision still moved the box off its row";
}

// The wheel deleted by its key at the start, and the world run: Undo at the frame the run
// stopped on would bring back a body the run never had, so it asks first. No keeps the run
// without the wheel; Yes goes back to the start, where Undo brings the wheel back.
TEST_F(EditCommands, ADeleteUndoneAtALaterFrameAsksFirst) {
  using sample_worlds::kBoxId;
  ASSERT_NO_FATAL_FAILURE(OpenWithBox("delete-later.yb"));
  Me().Click(WheelX(), WheelY(20));
  ASSERT_TRUE(Me().Idle());
  Me().Key("Delete");
  ASSERT_TRUE(Me().Idle());
  Me().Control("r");
  ASSERT_TRUE(Me().WaitUntil([&] { return FindBox().Empty() || FindBox().x != box_.x; }))
      << "the box stays put in the run";
  Me().Control("period");
  ASSERT_TRUE(Me().Idle());
  SaveAndRead();
  const std::vector<double> run = RecordedHeights(CopyPath(), kBoxId);
  ASSERT_GT(run.size(), 1u) << "the saved world keeps no run";

  ASSERT_TRUE(UndoAsksAndIsAnswered("n"));
  SavedWorld saved = SaveAndRead();
  EXPECT_TRUE(saved.BodiesOfKind("TOval").empty()) << "No gave the wheel back";
  EXPECT_EQ(RecordedHeights(CopyPath(), kBoxId), run) << "No changed the run";

  ASSERT_TRUE(UndoAsksAndIsAnswered("y"));
  Me().Control("z");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Me().WindowTitled("Yarrowby"), 0u) << "Undo at the start asked";
  saved = SaveAndRead();
  ASSERT_EQ(saved.BodiesOfKind("TOval").size(), 1u) << saved.Description();
  EXPECT_DOUBLE_EQ(saved.BodiesOfKind("TOval")[0].x, OpenedWheel().x);
  EXPECT_DOUBLE_EQ(saved.BodiesOfKind("TOval")[0].y, OpenedWheel().y);
}

}  // namespace
}  // namespace scenario
