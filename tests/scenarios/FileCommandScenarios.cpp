// The File menu's remaining commands and the About box, walked as a person walks them: a world
// opened by its typed path from Ctrl+O, but not while a world runs; a changed world closed
// without saving, and a Quit cancelled at its question; a Quit that asks about a changed script
// first; a world printed from Ctrl+P into a PDF file; a drawing imported into the open world;
// and the About box with the program's version, closed from the keyboard. A button that opens a
// document asks about a changed world as Close does, and buttons take the user from one world to
// another and back; Save As onto a file another window shows is refused, naming that window; a
// world saved under a drawing's name opens again as itself; Print asks before it replaces a
// world.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/Window.h"
#include "tests/scenarios/BodiesSeen.h"
#include "tests/scenarios/Harness.h"
#include "tests/scenarios/ScriptSteps.h"
#include "tests/scenarios/WorldWindowSeen.h"

namespace scenario {
namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  return static_cast<bool>(file);
}

// Whether the whole picture shows one plain colour: no window stands there.
bool Plain(const Picture& picture) {
  const uint32_t first = picture.pixels.front();
  return picture.Count([&](uint32_t pixel) { return pixel == first; }) ==
         static_cast<int>(picture.pixels.size());
}

// The bands of rows holding ink in the picture's columns [left, right): one per line of text. A
// row inked all across is a window's edge, not text; a single blank row (inside a descender)
// does not end a band.
int InkBands(const Picture& picture, int left, int right) {
  int bands = 0;
  int lastInked = -3;
  for (int y = 0; y < picture.box.height; ++y) {
    int inked = 0;
    for (int x = left; x < right; ++x)
      inked += IsInk(picture.At(x, y)) ? 1 : 0;
    if (inked == 0 || inked == right - left) continue;
    if (y - lastInked > 2) ++bands;
    lastInked = y;
  }
  return bands;
}

// A drawing with one circle, written as the plainest exchange file holds it: an entities section
// and nothing else.
constexpr double kCircleX = 1.0, kCircleY = 0.5, kCircleRadius = 0.4;
std::string CircleDrawing() {
  char text[256];
  std::snprintf(text, sizeof text,
                "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\n0\n10\n%g\n20\n%g\n30\n0.0\n40\n%g\n"
                "0\nENDSEC\n0\nEOF\n",
                kCircleX, kCircleY, kCircleRadius);
  return text;
}

class FileCommands : public SampleScenario {
 protected:
  static ::testing::AssertionResult TitleNames(const std::string& name) {
    if (!Me().WaitUntil([&] { return Me().WindowTitled("Yarrowby - " + name) != 0; }))
      return ::testing::AssertionFailure()
             << "the title does not name " << name << ": " << Me().Titles().front();
    return Me().Idle();
  }
  static ::testing::AssertionResult Focused(const std::string& title) {
    if (!Me().WaitUntil([&] { return Me().FocusedTitle() == title; }))
      return ::testing::AssertionFailure()
             << "\"" << title << "\" did not take the keyboard: " << Me().FocusedTitle();
    return Me().Idle();
  }
  // The question a changed world asks before it goes, answered by the key.
  static ::testing::AssertionResult Answer(const std::string& key) {
    if (::testing::AssertionResult asked = Focused("Yarrowby"); !asked) return asked;
    Me().Key(key);
    return ::testing::AssertionSuccess();
  }
  // Every object of the front world selected and deleted from the keyboard; fails when the view
  // shows no change.
  ::testing::AssertionResult DeleteEverything() const {
    const Box view = WorldView();
    const Picture before = Me().Grab(view);
    Me().Control("a");
    Me().Key("Delete");
    Me().MoveTo(0, 0);
    if (::testing::AssertionResult idle = Me().Idle(); !idle) return idle;
    if (Me().Grab(view) == before)
      return ::testing::AssertionFailure() << "Select All and Delete changed nothing";
    return ::testing::AssertionSuccess();
  }
  Box WorldView() const {
    return window_seen::UpperWorld(window_seen::FindDocumentWindow(Me(), Frame()));
  }
};

TEST_F(FileCommands, ControlOOpensTheWorldWhosePathIsTypedInAWindowTitledWithItsName) {
  const std::string opened = Home().Sample("opened-by-name.yb");
  std::filesystem::copy_file(Home().Sample("pendulum.yb"), opened,
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(StartOnSample("spring-and-pin.yb"));
  const Picture springAndPin = Me().Grab(WorldView());

  Me().Control("o");
  ASSERT_TRUE(Focused("Open a world"));
  Me().Type(opened);
  Me().Key("Return");
  ASSERT_TRUE(TitleNames("opened-by-name.yb"));
  Me().MoveTo(0, 0);
  ASSERT_TRUE(Me().Idle());
  EXPECT_NE(Me().Grab(WorldView()), springAndPin) << "no window shows the opened world";
}

// While a world runs Open is greyed and Ctrl+O opens nothing; once the run is stopped Ctrl+O
// opens the world typed.
TEST_F(FileCommands, OpenIsGreyedDuringARunAndWorksOnceItStops) {
  ASSERT_TRUE(StartOnSample("spring-and-pin.yb"));
  const Picture still = Me().Grab(WorldView());
  Me().Control("r");
  ASSERT_TRUE(Me().WaitUntil([&] { return Me().Grab(WorldView()) != still; }))
      << "the world did not run";
  ASSERT_TRUE(Choose({"File", "Open..."}));
  EXPECT_GT(Me().ShownWindows(), 1) << "Open was not greyed: the menu closed";
  Me().Key("Escape");
  Me().Key("Escape");
  // The run keeps the program busy: what Ctrl+O did shows once it is stopped.
  Me().Control("o");
  Me().Control("period");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Me().ShownWindows(), 1) << "Ctrl+O opened the dialog during the run";
  EXPECT_NE(Me().FocusedTitle(), "Open a world") << "Ctrl+O opened the dialog during the run";

  Me().Control("o");
  ASSERT_TRUE(Focused("Open a world"));
  Me().Type(Home().Sample("pendulum.yb"));
  Me().Key("Return");
  EXPECT_TRUE(TitleNames("pendulum.yb"));
}

// Of twelve worlds in the folder the open dialog lists (the folders to move into after them),
// the twelfth is reached by the wheel's three rows once a file is clicked, and a double click
// opens it.
TEST_F(FileCommands, TheLastOfTwelveWorldsReachedByTheWheelOpens) {
  ASSERT_TRUE(StartOnSample("spring-and-pin.yb"));
  for (int i = 1; i <= 12; ++i) {
    const std::string name = (i < 10 ? "world-0" : "world-") + std::to_string(i) + ".yb";
    std::filesystem::copy_file(Home().Sample("pendulum.yb"), Home().Path("home") + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  Me().Control("o");
  ASSERT_TRUE(Focused("Open a world"));
  const Box dialog = Me().Place(Me().WindowTitled("Open a world"));
  // The middle of the list's first row; its rows are 20 pixels high, ten shown.
  const int x = dialog.x + 60;
  const int y = dialog.y + GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) + 47;
  Me().Click(x, y);
  ASSERT_TRUE(Me().Idle());
  Me().Click(x, y, 5);
  ASSERT_TRUE(Me().Idle());
  Me().DoubleClick(x, y + 8 * 20);
  EXPECT_TRUE(TitleNames("world-12.yb"));
}

// File > Close of a changed world asks; No closes the window and leaves the file alone.
TEST_F(FileCommands, CloseOfAChangedWorldAsksAndNoLeavesTheFileAsItWas) {
  ASSERT_TRUE(OpenCopy("closed-unsaved.yb", "pendulum.yb"));
  const std::string bytes = FileBytes(CopyPath());
  const Box view = WorldView();
  ASSERT_TRUE(DeleteEverything());

  ASSERT_TRUE(Click({"File", "Close"}));
  ASSERT_TRUE(Answer("n"));
  Me().MoveTo(0, 0);
  ASSERT_TRUE(Me().Idle());
  EXPECT_TRUE(Plain(Me().Grab(view))) << "the window is still shown";
  EXPECT_EQ(Me().WindowTitled("Yarrowby - closed-unsaved.yb"), 0u);
  EXPECT_EQ(FileBytes(CopyPath()), bytes) << "the file changed";
}

// Ctrl+Q of a changed world asks; Cancel keeps the program and the changed world; a second
// Quit answered No ends the program cleanly without writing the file.
TEST_F(FileCommands, QuitOfAChangedWorldAsksAndCancelKeepsTheProgramRunning) {
  ASSERT_TRUE(OpenCopy("quit-cancelled.yb"));
  const std::string bytes = FileBytes(CopyPath());
  ASSERT_TRUE(DeleteEverything());
  const Picture changed = Me().Grab(WorldView());

  Me().Control("q");
  ASSERT_TRUE(Answer("Escape"));
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() != "Yarrowby"; }))
      << "the question stayed";
  ASSERT_TRUE(Me().Idle());
  EXPECT_FALSE(Program()->WaitForExit(0)) << "Cancel ended the program";
  EXPECT_NE(Me().WindowTitled("Yarrowby - quit-cancelled.yb"), 0u);
  EXPECT_EQ(Me().Grab(WorldView()), changed) << "the changed world is not shown as it was";

  Me().Control("q");
  ASSERT_TRUE(Answer("n"));
  ASSERT_TRUE(Program()->WaitForExit()) << Program()->Output();
  EXPECT_EQ(Program()->ExitCode(), 0) << Program()->Output();
  EXPECT_EQ(FileBytes(CopyPath()), bytes) << "the file changed";
}

// Quit with a line typed into a script open in the Script Editor asks about the script as the
// editor's own Close would: Cancel keeps the program and the text, Yes saves the line and the
// program ends.
TEST_F(FileCommands, QuitOfAChangedScriptAsksAndYesSavesIt) {
  ASSERT_TRUE(OpenCopy("quit-script.yb"));
  const std::string script = Home().Path("keep.ybs");
  ASSERT_TRUE(WriteFile(script, "Sub Main()\n\nEnd Sub\n"));
  ASSERT_TRUE(Click({"Script", "Open Script..."}));
  ASSERT_TRUE(Focused("Open Script"));
  Me().Type(script);
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([] {
    return Me().FocusedTitle().find("keep.ybs") != std::string::npos;
  })) << "the script did not open in the editor: "
      << Me().FocusedTitle();
  ASSERT_TRUE(Me().Idle());
  Me().Key("Down");
  Me().Type("Print 77");
  ASSERT_TRUE(Me().Idle());

  // The main window's status bar first, so that the main window takes Ctrl+Q (the editor's own
  // Ctrl+Q closes the editor alone).
  const Box frame = Frame();
  Me().Click(frame.x + frame.width / 2, frame.y + frame.height - 10);
  ASSERT_TRUE(Me().Idle());
  Me().Control("q");
  ASSERT_TRUE(Focused("Script Editor")) << "Quit did not ask about the script";
  Me().Key("Escape");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() != "Script Editor"; }))
      << "the question stayed";
  ASSERT_TRUE(Me().Idle());
  EXPECT_FALSE(Program()->WaitForExit(0)) << "Cancel ended the program";

  Me().Click(frame.x + frame.width / 2, frame.y + frame.height - 10);
  ASSERT_TRUE(Me().Idle());
  Me().Control("q");
  ASSERT_TRUE(Focused("Script Editor")) << "the second Quit did not ask about the script";
  Me().Key("y");
  ASSERT_TRUE(Program()->WaitForExit()) << Program()->Output();
  EXPECT_EQ(Program()->ExitCode(), 0) << Program()->Output();
  EXPECT_NE(FileBytes(script).find("Print 77"), std::string::npos) << FileBytes(script);
}

// File > Quit (by its keys, the main window's status bar clicked first) while the Script Editor's
// script waits at a step stops the script and goes on quitting: the changed script is asked
// about, and No ends the program.
TEST_F(FileCommands, QuitWhileTheEditorsScriptWaitsAtAStepStopsItAndQuits) {
  ASSERT_TRUE(StartOnSample("pendulum.yb"));
  ASSERT_TRUE(Click({"Script", "New Script"}));
  ASSERT_TRUE(Focused("Script Editor - (Untitled)"));
  Me().Key("Down");  // into Sub Main's empty line
  Me().Type("Print 1");
  // Debug > Step Into by its keys: the run waits at its first line.
  Me().Key("d", {"Alt_L"});
  Me().Key("i");
  ASSERT_TRUE(Me().Idle());
  const Box frame = Frame();
  Me().Click(frame.x + frame.width / 2, frame.y + frame.height - 10);
  ASSERT_TRUE(Me().Idle());
  Me().Key("f", {"Alt_L"});
  Me().Key("q");
  ASSERT_TRUE(Focused("Script Editor")) << "Quit only stopped the script";
  Me().Key("n");
  ASSERT_TRUE(Program()->WaitForExit()) << Program()->Output();
  EXPECT_EQ(Program()->ExitCode(), 0) << Program()->Output();
}

TEST_F(FileCommands, ControlPPrintsTheWorldIntoThePdfFileNamedInThePrintDialog) {
  ASSERT_TRUE(StartOnSample("pendulum.yb"));
  const std::string pdf = Home().Path("printed-by-key.pdf");
  std::filesystem::remove(pdf);
  // A world beside the file the dialog offers, in the home folder.
  const std::string world = Home().Path("home") + "/pulley.yb";
  std::filesystem::copy_file(Home().Sample("spring-and-pin.yb"), world,
                             std::filesystem::copy_options::overwrite_existing);
  const std::string worldBytes = FileBytes(world);

  Me().Control("p");
  ASSERT_TRUE(Focused("Print"));
  // The world's name typed alone stands for the world beside the offered file: its replacing is
  // asked under the dialog's title, and No keeps the world and the dialog.
  Me().Key("End");
  Me().Key("Home", {"Shift_L"});
  Me().Type("pulley.yb");
  Me().Key("Return");
  const auto printWindows = [] {
    const std::vector<std::string> titles = Me().Titles();
    return std::count(titles.begin(), titles.end(), "Print");
  };
  ASSERT_TRUE(Me().WaitUntil([&] { return printWindows() == 2; }))
      << "no question before the world is replaced: " << testing::PrintToString(Me().Titles());
  ASSERT_TRUE(Me().Idle());
  Me().Key("n");
  ASSERT_TRUE(Me().WaitUntil([&] { return printWindows() == 1; }))
      << "No did not close the question: " << testing::PrintToString(Me().Titles());
  ASSERT_TRUE(Focused("Print")) << "No closed the print dialog";
  EXPECT_EQ(FileBytes(world), worldBytes) << "the world was replaced";
  // The output file's field holds the keyboard: its name is replaced by the one typed.
  Me().Key("End");
  Me().Key("Home", {"Shift_L"});
  Me().Type(pdf);
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("Print") == 0; }))
      << "the print dialog stayed";
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(std::filesystem::exists(pdf)) << "nothing was printed";
  const std::string printed = FileBytes(pdf);
  EXPECT_EQ(printed.substr(0, 4), "%PDF");
  EXPECT_NE(printed.find("%%EOF"), std::string::npos) << "the PDF file was not finished";
}

// File > Import reads the drawing's circle into the open world beside the objects it had.
TEST_F(FileCommands, ImportAddsTheDrawingsCircleToTheOpenWorld) {
  const std::string drawing = Home().Path("one-circle.dxf");
  ASSERT_TRUE(WriteFile(drawing, CircleDrawing()));
  ASSERT_TRUE(OpenCopy("imported-into.yb"));
  const SavedWorld& before = Opened();

  ASSERT_TRUE(Click({"File", "Import..."}));
  ASSERT_TRUE(Focused("Import"));
  Me().Type(drawing);
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("Import") == 0; }))
      << "the import dialog stayed";
  Me().MoveTo(0, 0);
  ASSERT_TRUE(Me().Idle());
  EXPECT_NE(Me().WindowTitled("Yarrowby - imported-into.yb"), 0u)
      << "the drawing did not go into the open world";

  const SavedWorld after = SaveAndRead();
  ASSERT_TRUE(after.failure.empty()) << after.failure;
  ASSERT_EQ(after.bodies.size(), before.bodies.size() + 1) << after.Description();
  ASSERT_EQ(after.constraints.size(), before.constraints.size()) << after.Description();
  const std::vector<SavedBody> circles = after.BodiesOfKind("TOval");
  ASSERT_EQ(circles.size(), before.BodiesOfKind("TOval").size() + 1) << after.Description();
  bool found = false;
  for (const SavedBody& circle : circles)
    found =
        found || (std::abs(circle.x - kCircleX) < 1e-6 && std::abs(circle.y - kCircleY) < 1e-6 &&
                  std::abs(circle.width - 2 * kCircleRadius) < 1e-6);
  EXPECT_TRUE(found) << "no circle stands where the drawing puts it:\n" << after.Description();
}

// Help > About shows the name and version above the maker and the notices; Return closes it, and
// so does Escape when it is shown again.
TEST_F(FileCommands, AboutShowsTheVersionAndClosesFromTheKeyboard) {
  ASSERT_TRUE(Running("pendulum.yb"));
  for (const std::string key : {"Return", "Escape"}) {
    ASSERT_TRUE(Click({"Help", "About Yarrowby..."}));
    ASSERT_TRUE(Focused("About Yarrowby"));
    const Picture about = Me().Grab(Me().Place(Me().WindowTitled("About Yarrowby")));
    // The text lines stand in the left part, the OK button in the middle below them: the name,
    // the version, the maker, and three notices.
    EXPECT_EQ(InkBands(about, 4, about.box.width / 3), 6) << "with " << key;
    Me().Key(key);
    ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("About Yarrowby") == 0; }))
        << key << " did not close the About box";
    ASSERT_TRUE(Me().Idle());
    EXPECT_FALSE(Program()->WaitForExit(0));
  }
}

// Ctrl+Q during a run stops the run, then quits as at rest: the changed world asks, and No ends
// the program without writing the file.
TEST_F(FileCommands, QuitDuringARunStopsItThenQuits) {
  ASSERT_TRUE(OpenCopy("quit-running.yb", "pendulum.yb"));
  const std::string bytes = FileBytes(CopyPath());
  Me().Control("r");
  ASSERT_TRUE(Me().Settle());
  Me().Control("q");
  ASSERT_TRUE(Answer("n")) << "Quit only stopped the run";
  ASSERT_TRUE(Program()->WaitForExit()) << Program()->Output();
  EXPECT_EQ(Program()->ExitCode(), 0) << Program()->Output();
  EXPECT_EQ(FileBytes(CopyPath()), bytes) << "the file changed";
}

// A button of Edit > New Button... that opens the pendulum, clicked in a world changed by a mass
// typed into its Body Properties: the close question comes, and Cancel keeps the changed world
// in its window, opens nothing and leaves its file as it was.
TEST_F(FileCommands, AnOpenButtonAsksAboutTheChangedWorldAndCancelKeepsIt) {
  constexpr char kCopy[] = "open-button-asks.yb";
  ASSERT_TRUE(OpenCopy(kCopy));
  const std::string bytes = FileBytes(CopyPath());
  const Box box = OutlineOf("TRectangle");
  ASSERT_FALSE(box.Empty()) << "the box is not shown";
  Me().DoubleClick(box.x + box.width / 2, box.y + box.height / 4);
  ASSERT_TRUE(Focused("Body Properties"));
  const Box dialog = Me().Place(Me().WindowTitled("Body Properties"));
  Me().Click(dialog.x + 175, dialog.y + 77);  // the mass
  Me().Key("End");
  Me().Key("Home", {"Shift_L"});
  Me().Type("2");
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("Body Properties") == 0; }))
      << "Return did not close the dialog";
  // The box let go by a press on the background, so that only the new button changes the view.
  const Box frame = Frame();
  Me().Click(frame.x + spring_and_pin::kAnchorX + 40, frame.y + spring_and_pin::kObjectsY + 120);
  Me().MoveTo(0, 0);
  ASSERT_TRUE(Me().Idle());

  const Box view = WorldView();
  const Picture before = Me().Grab(view);
  ASSERT_TRUE(Click({"Edit", "New Button..."}));
  ASSERT_TRUE(Focused("Button Action"));
  // The last action the list offers.
  Me().Key("End");
  Me().Key("Return");
  std::string fileDialog;
  ASSERT_TRUE(Me().WaitUntil([&] {
    fileDialog = Me().FocusedTitle();
    return Me().WindowTitled("Button Action") == 0 && !fileDialog.empty() &&
           fileDialog.rfind("Yarrowby", 0) != 0;
  })) << "no file dialog followed the action: " << fileDialog;
  ASSERT_TRUE(Me().Idle());
  Me().Type(Home().Sample("pendulum.yb"));
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([&] { return Me().WindowTitled(fileDialog) == 0; }))
      << "the file dialog stayed";
  Me().MoveTo(0, 0);
  ASSERT_TRUE(Me().Idle());
  const Box button = ChangedBox(before, Me().Grab(view));
  ASSERT_FALSE(button.Empty()) << "no button appeared";

  Me().Click(button.x + button.width / 2, button.y + button.height / 2);
  ASSERT_TRUE(Answer("Escape")) << "the button closed the changed world without asking";
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() != "Yarrowby"; }))
      << "the question stayed";
  Me().MoveTo(0, 0);
  ASSERT_TRUE(Me().Idle());
  EXPECT_NE(Me().WindowTitled("Yarrowby - " + std::string(kCopy)), 0u)
      << "the changed world is gone: " << testing::PrintToString(Me().Titles());
  EXPECT_EQ(Me().WindowTitled("Yarrowby - pendulum.yb"), 0u) << "Cancel still opened the pendulum";
  EXPECT_FALSE(Plain(Me().Grab(view))) << "the world's window is gone";
  EXPECT_EQ(FileBytes(CopyPath()), bytes) << "the file changed";

  // No gives the changes up: the world closes and the pendulum opens. A button of the pendulum
  // back to the first world opens it again, though the program once held it.
  Me().Click(button.x + button.width / 2, button.y + button.height / 2);
  ASSERT_TRUE(Answer("n"));
  ASSERT_TRUE(TitleNames("pendulum.yb"));
  Me().MoveTo(0, 0);
  ASSERT_TRUE(Me().Idle());
  const Box pendulumView = WorldView();
  const Picture pendulum = Me().Grab(pendulumView);
  ASSERT_TRUE(Click({"Edit", "New Button..."}));
  ASSERT_TRUE(Focused("Button Action"));
  Me().Key("End");
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([&] {
    return Me().WindowTitled("Button Action") == 0 && Me().FocusedTitle() == fileDialog;
  })) << "no file dialog followed the action: " << Me().FocusedTitle();
  ASSERT_TRUE(Me().Idle());
  Me().Type(CopyPath());
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([&] { return Me().WindowTitled(fileDialog) == 0; }))
      << "the file dialog stayed";
  Me().MoveTo(0, 0);
  ASSERT_TRUE(Me().Idle());
  const Box back = ChangedBox(pendulum, Me().Grab(pendulumView));
  ASSERT_FALSE(back.Empty()) << "no button appeared in the pendulum";
  Me().Click(back.x + back.width / 2, back.y + back.height / 2);
  ASSERT_TRUE(Answer("n")) << "the pendulum's button asked nothing of its changed world";
  ASSERT_TRUE(TitleNames(kCopy)) << "the button back to the first world opened nothing";
  EXPECT_EQ(Me().WindowTitled("Yarrowby - pendulum.yb"), 0u);
  EXPECT_EQ(FileBytes(CopyPath()), bytes) << "the file changed";
}

// With the pendulum open behind a new world, File > Save As... onto the pendulum's file (its
// replacing agreed to) is refused by an alert that names the pendulum's window; the file stays
// as it was, and the Window menu still lists one window for each file. A sent script's SaveAs
// onto that file hears of the refusal as an error.
TEST_F(FileCommands, SaveAsOntoAFileAnotherWindowShowsIsRefusedNamingThatWindow) {
  constexpr char kCopy[] = "held-by-another.yb";
  ASSERT_TRUE(OpenCopy(kCopy, "pendulum.yb"));
  const std::string bytes = FileBytes(CopyPath());
  Me().Control("n");
  ASSERT_TRUE(Me().WaitUntil([] { return Person::NamesUntitledWorld(Me().FocusedTitle()); }))
      << "no new world took the keyboard: " << Me().FocusedTitle();
  ASSERT_TRUE(Me().Idle());
  const std::string untitled = Me().FocusedTitle();

  const size_t before = Program()->Output().size();
  ASSERT_TRUE(Click({"File", "Save As..."}));
  ASSERT_TRUE(Focused("Save the world as"));
  Me().Type(CopyPath());
  Me().Key("Return");
  // The file is there: the dialog asks whether to replace it, under its own title.
  const auto asking = [] {
    const std::vector<std::string> titles = Me().Titles();
    return std::count(titles.begin(), titles.end(), "Save the world as") == 2;
  };
  ASSERT_TRUE(Me().WaitUntil(asking)) << testing::PrintToString(Me().Titles());
  ASSERT_TRUE(Me().Idle());
  Me().Key("y");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("Yarrowby") != 0; }))
      << "the Save As was not refused: " << testing::PrintToString(Me().Titles());
  std::string alert;
  EXPECT_TRUE(Me().WaitUntil([&] {
    alert = Program()->Output().substr(before);
    return alert.find("shows that file") != std::string::npos;
  })) << alert;
  EXPECT_NE(alert.find("the window \"" + std::string(kCopy) + "\""), std::string::npos)
      << "the alert does not name the pendulum's window: " << alert;
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("Yarrowby") == 0; }))
      << "Return did not close the alert";
  Me().MoveTo(0, 0);
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Me().FocusedTitle(), untitled) << "the new world was renamed";
  EXPECT_EQ(FileBytes(CopyPath()), bytes) << "the file changed";

  const std::string said = Shell(DdeExecuteCommand(
      Home().Path("dde"), "On Error Resume Next : YB.ActiveDocument.SaveAs \"" + CopyPath() +
                              "\" : Print \"held save error \"; Err.Number"));
  ASSERT_EQ(said.find("acknowledged"), 0u) << said;
  ASSERT_TRUE(Me().WaitUntil([] {
    return Program()->Output().find("held save error ") != std::string::npos;
  })) << Program()->Output();
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Program()->Output().find("held save error 0\n"), std::string::npos)
      << "the script's SaveAs onto the held file answered no error";
  EXPECT_EQ(FileBytes(CopyPath()), bytes) << "the script's SaveAs wrote the file";

  // Each window the Window menu lists brings a world of its own to the front.
  std::vector<std::string> listed;
  for (int n = 1; n <= 2; ++n) {
    ASSERT_TRUE(ChooseWindow(n));
    listed.push_back(Me().FocusedTitle());
  }
  std::vector<std::string> worlds = {untitled, "Yarrowby - " + std::string(kCopy)};
  std::sort(listed.begin(), listed.end());
  std::sort(worlds.begin(), worlds.end());
  EXPECT_EQ(listed, worlds) << "the Window menu does not list one window for each world";

  // The front world saved under a drawing's name is still a world: closed and opened again by
  // Ctrl+O, it comes back under its own name and its file stays as it was saved.
  const std::string drawingName = Home().Path("trap.dxf");
  ASSERT_TRUE(Click({"File", "Save As..."}));
  ASSERT_TRUE(Focused("Save the world as"));
  Me().Type(drawingName);
  Me().Key("Return");
  ASSERT_TRUE(TitleNames("trap.dxf"));
  const std::string saved = FileBytes(drawingName);
  ASSERT_EQ(saved.substr(0, 4), "ZodA") << "Save As did not write the world";
  Me().Control("w");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("Yarrowby - trap.dxf") == 0; }))
      << "Ctrl+W left the world: " << testing::PrintToString(Me().Titles());
  ASSERT_TRUE(Me().Idle());
  const size_t beforeOpen = Program()->Output().size();
  Me().Control("o");
  ASSERT_TRUE(Focused("Open a world"));
  Me().Type(drawingName);
  Me().Key("Return");
  ASSERT_TRUE(TitleNames("trap.dxf")) << Program()->Output().substr(beforeOpen);
  EXPECT_EQ(Program()->Output().find("was not opened", beforeOpen), std::string::npos)
      << Program()->Output().substr(beforeOpen);
  EXPECT_EQ(FileBytes(drawingName), saved);
  EXPECT_EQ(FileBytes(CopyPath()), bytes) << "the pendulum's first file changed";
}

}  // namespace
}  // namespace scenario
