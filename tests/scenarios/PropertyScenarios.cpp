// Editing properties from the world's window: a double click on the body opens its own dialog, a
// mass typed there is what the saved world holds, and Undo takes it back; the World View's scale
// is undone and redone from the Edit menu. The Properties window names no object while none is
// selected, and the name of an object that goes (deleted, cut, deleted by a script, or of a world
// no longer in front) leaves its Name field.

#include <string>

#include "model/world/WorldDoc.h"
#include "tests/scenarios/BodiesSeen.h"
#include "tests/scenarios/Harness.h"
#include "tests/scenarios/ScriptSteps.h"

namespace scenario {
namespace {

class Properties : public SampleScenario {
 protected:
  // The Properties window's place, once Window > Properties has shown it.
  ::testing::AssertionResult OpenPropertiesWindow(Box& place) {
    const ::testing::AssertionResult chosen = Choose({"Window", "Properties"});
    if (!chosen) return chosen;
    if (!Me().WaitUntil([] { return Me().WindowTitled("Properties") != 0; }))
      return ::testing::AssertionFailure() << "the Properties window did not open";
    place = Me().Place(Me().WindowTitled("Properties"));
    return Me().Idle();
  }
  // The inside of the Object list's box and of the Name field, clear of their frames.
  static Box ObjectText(const Box& window) { return {window.x + 104, window.y + 42, 232, 12}; }
  static Box NameText(const Box& window) { return {window.x + 102, window.y + 74, 256, 14}; }
  // The pixels of letters, black or greyed, on a field's white or light grey.
  static int Letters(const Box& text) {
    return Me().Grab(text).Count([](uint32_t pixel) {
      const uint32_t sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
      return sum < 3 * 180;
    });
  }
};

// The body's own dialog, opened by a double click, walks its fields with Tab from the top: the
// shape's panel, built a moment after the dialog shows, takes its place among them.
TEST_F(Properties, AMassTypedInTheBodysOwnDialogIsSavedAndUndone) {
  ASSERT_TRUE(OpenCopy("box-with-a-new-mass.yb"));
  ASSERT_EQ(Opened().BodiesOfKind("TRectangle").size(), 1u) << Opened().Description();
  const SavedBody box = Opened().BodiesOfKind("TRectangle")[0];
  const int side = Pixels(box.width);
  const Box shown = OutlineOf("TRectangle");
  ASSERT_FALSE(shown.Empty()) << "the box of " << side << " pixels is not shown";
  constexpr double kNewMass = 2.5;
  ASSERT_NE(box.mass, kNewMass);

  // Inside the box, away from the point at its middle.
  const int windows = Me().ShownWindows();
  Me().DoubleClick(shown.x + side / 4, shown.y + 3 * side / 4);
  ASSERT_TRUE(Me().WaitUntil([&] { return Me().ShownWindows() > windows; }))
      << "the double click opened no window";
  ASSERT_TRUE(Me().Idle());
  ASSERT_NE(Me().WindowTitled("Body Properties"), 0u)
      << "the window opened is not the body's dialog: " << testing::PrintToString(Me().Titles());
  ASSERT_TRUE(Me().WaitUntil([&] { return Me().FocusedTitle() == "Body Properties"; }))
      << "the dialog did not take the keyboard: " << Me().FocusedTitle();

  // The name comes first; Tab goes on to the mass and selects it, Return is OK.
  Me().Key("Tab");
  Me().Type("2.5");
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([&] { return Me().WindowTitled("Body Properties") == 0; }))
      << "Return did not close the dialog";
  ASSERT_TRUE(Me().Idle());
  const SavedWorld edited = SaveAndRead();
  ASSERT_EQ(edited.BodiesOfKind("TRectangle").size(), 1u) << edited.Description();
  EXPECT_DOUBLE_EQ(edited.BodiesOfKind("TRectangle")[0].mass, kNewMass) << edited.Description();

  Me().Control("z");
  ASSERT_TRUE(Me().Idle());
  const SavedWorld undone = SaveAndRead();
  ASSERT_EQ(undone.BodiesOfKind("TRectangle").size(), 1u) << undone.Description();
  EXPECT_DOUBLE_EQ(undone.BodiesOfKind("TRectangle")[0].mass, box.mass) << undone.Description();
}

// The World View's scale halved, then Ctrl+Z: the box is drawn where and as large as it was; the
// Edit menu's Undo item, chosen then, redoes the change and halves the world again.
TEST_F(Properties, UndoingTheWorldViewsScaleShowsTheWorldAsItWasAndRedoZoomsOutAgain) {
  ASSERT_TRUE(OpenCopy("view-undone.yb"));
  const Box shown = OutlineOf("TRectangle");
  ASSERT_FALSE(shown.Empty()) << "the box is not shown";
  ASSERT_TRUE(Click({"Edit", "Properties", "World View..."}));
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "View"; }));
  Me().Type(std::to_string(Opened().scale / TWorldDoc::kPixelsPerMetre / 2));
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("View") == 0; }));
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(OutlineOf("TRectangle").Empty()) << "the world was not zoomed out";

  Me().Control("z");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(OutlineOf("TRectangle"), shown) << "Undo left the world zoomed out";
  ASSERT_TRUE(Click({"Edit", "Undo"}));
  ASSERT_TRUE(Me().Idle());
  EXPECT_TRUE(OutlineOf("TRectangle").Empty()) << "Redo did not zoom out again";
  EXPECT_NEAR(SaveAndRead().scale, Opened().scale / 2, Opened().scale * 1e-4);
}

// Window > Properties with nothing selected names no object (not the world's background); the
// box named there and then taken away by each road in turn leaves an empty Name field.
TEST_F(Properties, ThePropertiesWindowNamesNoObjectThatIsNotThere) {
  ASSERT_TRUE(OpenCopy("named-in-properties.yb"));
  Box window;
  ASSERT_TRUE(OpenPropertiesWindow(window));
  // An empty place of the world, right of the Properties window: the click deselects and gives
  // the world the keyboard.
  const Box workspace = Workspace();
  Me().Click(workspace.Right() - 100, workspace.y + workspace.height / 2);
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Letters(ObjectText(window)), 0) << "the window names an object while none is selected";

  const Box box = OutlineOf("TRectangle");
  ASSERT_FALSE(box.Empty()) << "the box is not shown";
  Me().Click(box.x + box.width / 4, box.y + 3 * box.height / 4);
  ASSERT_TRUE(Me().Idle());
  Me().Click(NameText(window).x + 20, NameText(window).y + 6);
  ASSERT_TRUE(Me().Idle());
  Me().Type("Crate");
  Me().Key("Tab");
  ASSERT_TRUE(Me().Idle());
  // Back to the world, the box still selected, so that the keys reach it.
  Me().Click(box.x + box.width / 4, box.y + 3 * box.height / 4);
  ASSERT_TRUE(Me().Idle());
  ASSERT_GT(Letters(NameText(window)), 20) << "the Name field does not show the box's name";

  // Each road takes the box away; Undo (but for the script's) brings it back selected.
  const auto gone = [&](const std::string& road) {
    ASSERT_TRUE(Me().Idle());
    EXPECT_EQ(Letters(NameText(window)), 0) << road << " left the box's name in the window";
    EXPECT_EQ(Letters(ObjectText(window)), 0) << road << " left an object named in the window";
  };
  const auto back = [&](const std::string& road) {
    Me().Control("z");
    ASSERT_TRUE(Me().Idle());
    ASSERT_GT(Letters(NameText(window)), 20) << "Undo of " << road << " did not bring the box back";
  };
  Me().Key("Delete");
  ASSERT_NO_FATAL_FAILURE(gone("Delete"));
  ASSERT_NO_FATAL_FAILURE(back("Delete"));
  Me().Control("x");
  ASSERT_NO_FATAL_FAILURE(gone("Cut"));
  ASSERT_NO_FATAL_FAILURE(back("Cut"));
  // A new world in front: the window shows its selection, which is empty; closed, the first
  // world's box is shown again.
  Me().Control("n");
  ASSERT_NO_FATAL_FAILURE(gone("A new world"));
  Me().Control("w");
  ASSERT_TRUE(Me().Idle());
  ASSERT_GT(Letters(NameText(window)), 20) << "the first world's box is not shown again";
  Shell(DdeExecuteCommand(Home().Path("dde"),
                          "YB.ActiveDocument.Delete YB.ActiveDocument.Body(\"Crate\")"));
  ASSERT_NO_FATAL_FAILURE(gone("A script's Delete"));
}

}  // namespace
}  // namespace scenario
