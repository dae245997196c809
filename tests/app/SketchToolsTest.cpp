// Bodies, points and lines sketched end to end in a world's window: each tool chosen from the
// Tools menu, the mouse only synthetic messages through the program's event loop, the result
// checked in the world, in the window's pixels, in the saved and reopened document and in a run.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/OpenDocument.h"
#include "app/TApp.h"
#include "app/frames/DocumentWindows.h"
#include "app/frames/MainFrame.h"
#include "bodies/CurvedPolygon.h"
#include "bodies/Polygon.h"
#include "bodies/Shapes.h"
#include "bodies/Table.h"
#include "bodies/lines/Line.h"
#include "bodies/points/Point.h"
#include "core/port/Port.h"
#include "core/port/WindowBinding.h"
#include "inout/gadgets/TextGadget.h"
#include "model/command/CommandHandler.h"
#include "model/command/DocumentInUse.h"
#include "model/world/QVDoc.h"
#include "model/world/WorldEditCheck.h"
#include "model/world/WorldHost.h"
#include "model/world/WorldParticipants.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Dc.h"
#include "platform/win32/DcDraw.h"
#include "platform/win32/GdiObjects.h"
#include "platform/win32/Input.h"
#include "platform/win32/Menu.h"
#include "platform/win32/Message.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
#include "platform/win32/WindowPresenter.h"
#include "tests/app/SketchFixture.h"
#include "tools/samples/SampleWorlds.h"
#include "ui/views/OwlSubview.h"
#include "ui/views/ViewServices.h"
#include "views/trackers/LiveUpdate.h"
#include "views/world/MainWorldView.h"
#include "views/world/WorldMenus.h"
#include "views/world/WorldWindow.h"

namespace {

constexpr int16_t kCircleTool = 2500;
constexpr int16_t kRectangleTool = 2503;
constexpr int16_t kPolygonTool = 2511;
constexpr int16_t kCurvedPolygonTool = 2557;
constexpr int16_t kPointTool = 2505;
constexpr int16_t kAnchorTool = 2534;
constexpr int16_t kLineTool = 2549;
constexpr int16_t kVertexEditing = 2012;

// Told every frame shown; stops the run at frame 10.
class TFrameWatcher : public TLink, public TFrameParticipant {
 public:
  explicit TFrameWatcher(TWorldDoc& world) : world_(world) {}
  void FrameChanged(int16_t frame, int16_t, int16_t) override {
    if (frame >= 10) world_.StopRunning();
  }

 private:
  TWorldDoc& world_;
};

// Clicks at a point of the screen when the run shows frame 3.
class TClickAtFrame3 : public TLink, public TFrameParticipant {
 public:
  explicit TClickAtFrame3(POINT at) : at_(at) {}
  void FrameChanged(int16_t frame, int16_t, int16_t) override {
    if (frame != 3) return;
    InjectMouseMove(at_);
    InjectMouseButton(MouseButton::kLeft, true, at_);
    InjectMouseButton(MouseButton::kLeft, false, at_);
  }

 private:
  POINT at_;
};

class SketchToolsTest : public SketchFixture {
 protected:
  // The world runs to frame 10 and stops there.
  void RunToFrame10() {
    TFrameWatcher watcher(*world_);
    world_->UpdateViewObject(&watcher, 1);
    Command(kCmdRun);
    world_->UpdateViewObject(&watcher, 0);
    ASSERT_EQ(world_->CurrentFrame(), 10);
  }
  // A press at one world point and its release at another, whether or not a gesture takes them.
  void PressThenRelease(const TVector& at, const TVector& release) {
    const POINT press = Screen(On(at.x, at.y));
    const POINT up = Screen(On(release.x, release.y));
    RunLoop({[press] {
               InjectMouseMove(press);
               InjectMouseButton(MouseButton::kLeft, true, press);
             },
             [up] {
               InjectMouseMove(up);
               InjectMouseButton(MouseButton::kLeft, false, up);
             }});
    Pump();
  }
};

// Answers every question of the world with its answer and keeps what was asked.
class TAnsweringHost : public TWorldHost {
 public:
  explicit TAnsweringHost(bool yes) : yes_(yes) {}
  bool AskYesNo(int16_t alert) override {
    asked.push_back(alert);
    if (during) during();
    return yes_;
  }
  void PostCommand(TCommandCore* command) override { delete command; }
  std::vector<int16_t> asked;
  std::function<void()> during;  // while the question stands

 private:
  bool yes_;
};

// Every palette tool that makes an object, and a drag of a body, judged in each state the hand
// meets at rest where they must not act unasked (at the start each acts, as the sketching tests
// below show): at a frame of a run each asks first, and after No nothing is made and the run stays
// where it was, the document is not marked changed and nothing is left to undo; in player mode
// no tool is left to press and a drag neither acts nor asks.
constexpr int16_t kPlacingTools[] = {2503, 2502, 2500, 2511, 2557, 2505, 2540, 2534, 2549,
                                     2524, 2504, 2508, 2509, 2516, 2543, 2518, 2517, 2526,
                                     2546, 2552, 2513, 2512, 2506, 2507, 2523, 2537};
enum class HandState { kLaterFrame, kPlayerMode };

class SketchRoadSweep : public SketchToolsTest,
                        public ::testing::WithParamInterface<HandState> {
 protected:
  void SetState(int16_t tool) {
    if (GetParam() == HandState::kLaterFrame) {
      if (world_->CurrentFrame() != 10) RunToFrame10();
      return Command(tool);
    }
    Command(kCmdLeavePlayerMode);
    Command(tool);
    Command(kCmdEnterPlayerMode);
  }
};

TEST_P(SketchRoadSweep, EveryToolAndADragAskOrDoNothingAsTheStateSays) {
  const bool asks = GetParam() == HandState::kLaterFrame;
  // A polygon for Edit Vertices, sketched at the start.
  Command(kPolygonTool);
  ClickByClick({{-3, -1}, {-1, -1}, {-2, -2.5}});
  auto* polygon = Newest<TPolygon>();
  ASSERT_NE(polygon, nullptr);
  app_->Commands().DropAllCommands();
  TAnsweringHost host(false);
  world_->SetHost(&host);
  SetState(TWorldBase::kSelectionTool);
  const size_t objects = world_->Objects().size();
  const int32_t frame = world_->CurrentFrame();
  const int32_t changes = world_->GetDocument()->GetChangeCount();
  const MacPoint press = On(3.0, 2.5);
  for (const int16_t tool : kPlacingTools) {
    SetState(tool);
    // Player mode takes the palette away: the world holds the selection tool.
    ASSERT_EQ(world_->GetCurrentTool(), asks ? tool : TWorldBase::kSelectionTool);
    host.asked.clear();
    RunLoop({[&] {
               InjectMouseMove(Screen(press));
               InjectMouseButton(MouseButton::kLeft, true, Screen(press));
             },
             [&] { InjectMouseButton(MouseButton::kLeft, false, Screen(press)); }});
    Pump();
    EXPECT_EQ(host.asked.size(), asks ? 1u : 0u) << "tool " << tool;
    EXPECT_EQ(world_->Objects().size(), objects) << "tool " << tool;
    EXPECT_EQ(world_->CurrentFrame(), frame) << "tool " << tool;
    EXPECT_EQ(world_->GetDocument()->GetChangeCount(), changes) << "tool " << tool;
    EXPECT_EQ(app_->Commands().GetLastCommand(), nullptr) << "tool " << tool;
  }

  SetState(TWorldBase::kSelectionTool);
  host.asked.clear();
  auto* box = dynamic_cast<TMass*>(world_->FindObject(sample_worlds::kBoxId));
  ASSERT_NE(box, nullptr);
  const TVector3 boxAt = box->GetPositionValues();
  // The gesture ends at its first move: the release comes after it.
  const POINT moved = Screen(On(boxAt.x, boxAt.y + 0.5));
  Gesture(On(boxAt.x, boxAt.y), {[moved] { InjectMouseMove(moved); }});
  InjectMouseButton(MouseButton::kLeft, false, moved);
  Pump();
  EXPECT_EQ(host.asked.size(), asks ? 1u : 0u) << "the drag";
  EXPECT_EQ(box->GetPositionValues().y, boxAt.y) << "the drag moved the box";
  EXPECT_EQ(app_->Commands().GetLastCommand(), nullptr) << "the drag left a command to undo";

  // Edit Vertices: a press on the middle of the polygon's first edge, where it stands now.
  SetState(kVertexEditing);
  host.asked.clear();
  TVector first;
  TVector second;
  ASSERT_TRUE(polygon->GetVertex(1, first));
  ASSERT_TRUE(polygon->GetVertex(2, second));
  polygon->LocalToWorld(first);
  polygon->LocalToWorld(second);
  const TVector middle((first.x + second.x) / 2, (first.y + second.y) / 2);
  const POINT below = Screen(On(middle.x, middle.y - 0.5));
  Gesture(On(middle.x, middle.y), {[below] { InjectMouseMove(below); }});
  InjectMouseButton(MouseButton::kLeft, false, below);
  Pump();
  EXPECT_EQ(host.asked.size(), asks ? 1u : 0u) << "the vertex drag";
  EXPECT_EQ(polygon->GetVertices()->GetCount(), 3) << "the vertex drag made a corner";
  world_->SetHost(nullptr);
}

INSTANTIATE_TEST_SUITE_P(States, SketchRoadSweep,
                         ::testing::Values(HandState::kLaterFrame, HandState::kPlayerMode));

// A script sent while a placing tool's question stands is served from the question's loop: it
// must find the world in use, or its Close would free the window the press goes on in.
TEST_F(SketchToolsTest, AToolsQuestionKeepsItsWorldInUse) {
  RunToFrame10();
  TAnsweringHost yes(true);
  bool inUse = false;
  yes.during = [&] { inUse = DocumentInUse(*world_->GetDocument()); };
  world_->SetHost(&yes);
  Command(kCircleTool);
  PressThenRelease(TVector(3.0, 2.5), TVector(3.6, 3.1));
  ASSERT_EQ(yes.asked.size(), 1u);
  EXPECT_TRUE(inUse);
  world_->SetHost(nullptr);
}

// After Yes the world is at its start and the press has placed nothing; the circle the next
// press makes stands in the start, and Undo of it at a later frame asks too.
TEST_F(SketchToolsTest, ACirclePlacedAfterYesStandsInTheStartAndItsUndoAsksDuringARun) {
  RunToFrame10();
  TAnsweringHost yes(true);
  world_->SetHost(&yes);
  const size_t objects = world_->Objects().size();
  Command(kCircleTool);
  PressThenRelease(TVector(3.0, 2.5), TVector(3.6, 3.1));
  EXPECT_EQ(yes.asked.size(), 1u);
  EXPECT_FALSE(ShowsARun(*world_)) << "Yes did not go back to the start";
  ASSERT_EQ(world_->Objects().size(), objects) << "the press answered Yes made a circle";
  Command(kCircleTool);
  Drag({TVector(3.0, 2.5), TVector(3.3, 2.8), TVector(3.6, 3.1)});
  EXPECT_EQ(yes.asked.size(), 1u) << "a press at the start asked";
  ASSERT_EQ(world_->Objects().size(), objects + 1) << "the next press made no circle";

  RunToFrame10();
  TAnsweringHost no(false);
  world_->SetHost(&no);
  app_->Commands().UndoOrRedoLast();
  EXPECT_EQ(no.asked.size(), 1u) << "the Undo of the circle did not ask";
  EXPECT_EQ(world_->Objects().size(), objects + 1) << "the circle went unasked";
  world_->SetHost(nullptr);
}

// Every placing tool's press at a frame of a run, answered Yes, takes the world back to its start
// and does nothing else: the release comes elsewhere (where the question's button was), and
// neither point makes an object or leaves a command to undo.
TEST_F(SketchToolsTest, EveryToolsPressAnsweredYesOnlyGoesBackToTheStart) {
  TAnsweringHost yes(true);
  world_->SetHost(&yes);
  const size_t objects = world_->Objects().size();
  for (const int16_t tool : kPlacingTools) {
    SCOPED_TRACE(tool);
    RunToFrame10();
    app_->Commands().DropAllCommands();
    Command(tool);
    yes.asked.clear();
    PressThenRelease(TVector(3.0, 2.5), TVector(0.5, 0.5));
    EXPECT_EQ(yes.asked.size(), 1u);
    EXPECT_FALSE(ShowsARun(*world_));
    EXPECT_EQ(world_->Objects().size(), objects);
    EXPECT_EQ(app_->Commands().GetLastCommand(), nullptr);
  }
  world_->SetHost(nullptr);
}

// Yes to the text tool's question at a frame of a run takes the world back to its start and
// places nothing: the text is placed by the next press, in the start the user now sees.
TEST_F(SketchToolsTest, TheTextToolsPressAnsweredYesPlacesNothingAndTheNextPressPlacesIt) {
  RunToFrame10();
  TAnsweringHost yes(true);
  world_->SetHost(&yes);
  const size_t objects = world_->Objects().size();
  Command(kTextTool);
  const POINT at = Screen(On(3.0, 2.5));
  RunLoop({[at] {
             InjectMouseMove(at);
             InjectMouseButton(MouseButton::kLeft, true, at);
           },
           [at] { InjectMouseButton(MouseButton::kLeft, false, at); }});
  Pump();
  EXPECT_EQ(yes.asked.size(), 1u);
  EXPECT_FALSE(ShowsARun(*world_)) << "Yes did not go back to the start";
  EXPECT_EQ(world_->Objects().size(), objects) << "Yes placed a text";
  EXPECT_EQ(view_->LiveGadgetTextField(), nullptr);

  ClickAt(3.0, 2.5);
  EXPECT_EQ(yes.asked.size(), 1u) << "a press at the start asked";
  ASSERT_EQ(world_->Objects().size(), objects + 1) << "the next press placed no text";
  EXPECT_NE(view_->LiveGadgetTextField(), nullptr) << "the text placed is not typed into";
  world_->SetHost(nullptr);
}

// The text tool's click while the world runs asks as well, during the run; after No nothing is
// placed and nothing is left to undo.
TEST_F(SketchToolsTest, TheTextToolsClickDuringARunAsksAndNoPlacesNothing) {
  TAnsweringHost no(false);
  int32_t runStateAsked = 0;
  no.during = [&] { runStateAsked = world_->GetRunState(); };
  world_->SetHost(&no);
  Command(kTextTool);
  app_->Commands().DropAllCommands();
  const size_t objects = world_->Objects().size();
  TClickAtFrame3 clicker(Screen(On(3.0, 2.5)));
  TFrameWatcher watcher(*world_);
  world_->UpdateViewObject(&clicker, 1);
  world_->UpdateViewObject(&watcher, 1);
  RunLoop({[this] { PostMessage(main_->m_hWnd, WM_COMMAND, kCmdRun, 0); }});
  for (int32_t passes = 0; passes < 100 && world_->FirstRunningCommand() != nullptr; ++passes)
    RunLoop({[] {}});
  world_->UpdateViewObject(&watcher, 0);
  world_->UpdateViewObject(&clicker, 0);
  ASSERT_EQ(world_->FirstRunningCommand(), nullptr);
  EXPECT_EQ(no.asked.size(), 1u);
  EXPECT_NE(runStateAsked, 0) << "the question came after the run";
  EXPECT_EQ(world_->Objects().size(), objects) << "No placed a text";
  EXPECT_EQ(app_->Commands().GetLastCommand(), nullptr);
  world_->SetHost(nullptr);
}

TEST_F(SketchToolsTest, ARectangleIsDraggedOutFromTheToolsMenu) {
  const size_t before = world_->Objects().size();
  Command(kRectangleTool);
  EXPECT_EQ(world_->GetCurrentTool(), kRectangleTool);
  // The world's grid is a metre.
  Drag({{0.5, 0.5}, {1.0, 0.8}, {2.4, 1.6}});
  ASSERT_EQ(world_->Objects().size(), before + 1);
  auto* rectangle = Newest<TRectangle>();
  ASSERT_NE(rectangle, nullptr);
  EXPECT_NEAR(rectangle->GetSize().x, 2.0, 1e-9);
  EXPECT_NEAR(rectangle->GetSize().y, 1.0, 1e-9);
  EXPECT_TRUE(InkNear(On(0.5, 1.0)));
  EXPECT_TRUE(InkNear(On(2.5, 1.0)));
  EXPECT_FALSE(InkNear(On(2.8, 1.0)));
}

// The text tool: a drag gives a new block of text its place and width, and the block is typed
// into at once; the text typed is its text once another command comes.
TEST_F(SketchToolsTest, ATextIsDraggedOutFromTheToolsMenuAndTypedInto) {
  const size_t before = world_->Objects().size();
  Command(kTextTool);
  EXPECT_EQ(world_->GetCurrentTool(), kTextTool);
  ASSERT_NE(world_->GetToolTracker(), nullptr);
  // 4 metres are 200 pixels. The live-update flag is clear while the text is dragged into
  // place, and set again once it is placed.
  std::vector<uint16_t> live;
  const POINT middle = Screen(On(0.0, 2.0));
  const POINT end = Screen(On(2.0, 2.0));
  Gesture(On(-2.0, 2.0),
          {[&live, middle] {
             live.push_back(GetLiveUpdate());
             InjectMouseMove(middle);
           },
           [&live, end] {
             live.push_back(GetLiveUpdate());
             InjectMouseMove(end);
           },
           [end] { InjectMouseButton(MouseButton::kLeft, false, end); }});
  EXPECT_EQ(live, (std::vector<uint16_t>{0, 0}));
  EXPECT_EQ(GetLiveUpdate(), 1);
  ASSERT_EQ(world_->Objects().size(), before + 1);
  auto* text = dynamic_cast<TTextGadget*>(world_->Objects().back());
  ASSERT_NE(text, nullptr);
  const MacPoint press = On(-2.0, 2.0);
  EXPECT_EQ(text->GetPosition(),
            MacPoint(static_cast<int16_t>(press.h - 4),
                     static_cast<int16_t>(press.v - 2 - text->GetAscent())));
  EXPECT_EQ(text->GetSize().h, 204);
  EXPECT_GE(text->GetSize().v, text->GetLineHeight() + 10);
  ASSERT_TRUE(text->IsEditing());
  ASSERT_NE(view_->LiveGadgetTextField(), nullptr);
  RunLoop({[] { InjectCharacter('H'); }, [] { InjectCharacter('i'); }, [] {}});
  Command(1006);  // redraw
  EXPECT_FALSE(text->IsEditing());
  EXPECT_EQ(text->GetText(), "Hi");
  // A drag no wider than 100 pixels still gives 100.
  Command(kTextTool);
  Drag({{-2.0, -2.0}, {-1.0, -2.0}});
  auto* narrow = dynamic_cast<TTextGadget*>(world_->Objects().back());
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(narrow->GetSize().h, 100);
}

// Every tool item of the Tools menu shows its tool's picture, and a picture of its own while it is
// the tool in use: the rectangle's is a rectangle's outline on the menu's face.
TEST_F(SketchToolsTest, ToolItemsShowTheirToolsPictures) {
  const HMENU bar = GetMenu(main_->m_hWnd);
  ASSERT_NE(bar, nullptr);
  for (UINT tool : {2000u, 2003u, 2012u, 2503u, 2500u, 2511u, 2505u, 2534u, 2549u, 2524u, 2509u,
                    2552u, 2546u, 2513u, 2506u, 2507u, 2537u}) {
    void* plain = nullptr;
    void* chosen = nullptr;
    ASSERT_TRUE(GetMenuItemBitmaps(bar, tool, MF_BYCOMMAND, &plain, &chosen)) << tool;
    EXPECT_NE(plain, nullptr) << tool;
    EXPECT_NE(chosen, nullptr) << tool;
    EXPECT_NE(plain, chosen) << tool;
  }
  void* plain = nullptr;
  ASSERT_TRUE(GetMenuItemBitmaps(bar, kRectangleTool, MF_BYCOMMAND, &plain, nullptr));
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, static_cast<HBITMAP>(plain));
  EXPECT_EQ(GetPixel(dc, 1, 4), RGB(0, 0, 0));    // the outline's top-left corner
  EXPECT_EQ(GetPixel(dc, 14, 11), RGB(0, 0, 0));  // and its bottom-right one
  EXPECT_EQ(GetPixel(dc, 7, 7), RGB(0xF0, 0xF0, 0xF0));
  SelectObject(dc, old);
  DeleteDC(dc);
  // Commands outside the tools have no picture.
  void* none = nullptr;
  GetMenuItemBitmaps(bar, kCmdRun, MF_BYCOMMAND, &none, nullptr);
  EXPECT_EQ(none, nullptr);
}

// A selected line's end handle is dragged with the selection tool: that end follows the mouse,
// the other stays, the window shows the line at its new end, and undo brings the end back.
TEST_F(SketchToolsTest, ALinesEndHandleDragsThatEndAlone) {
  world_->SetAngleSnap(0);
  Command(kLineTool);
  Drag({{-1, 1}, {0, 1.2}, {1, 1}});
  TLine* line = Newest<TLine>();
  ASSERT_NE(line, nullptr);
  const TVector first = line->GetEndPoint1();
  const TVector second = line->GetEndPoint2();
  ASSERT_NEAR(second.x, 1, 0.03);

  Command(TWorldBase::kSelectionTool);
  ClickAt(0, (first.y + second.y) / 2.0);
  ASSERT_EQ(world_->Selection().size(), 1u);
  ASSERT_EQ(world_->Selection().front(), line);
  EXPECT_FALSE(InkNear(On(1.5, -1.5)));
  // Pressed on the second end and dragged down to the right.
  Drag({second, {1.2, 0}, {1.5, -1.5}});
  EXPECT_NEAR(line->GetEndPoint2().x, 1.5, 0.03);
  EXPECT_NEAR(line->GetEndPoint2().y, -1.5, 0.03);
  EXPECT_DOUBLE_EQ(line->GetEndPoint1().x, first.x);
  EXPECT_DOUBLE_EQ(line->GetEndPoint1().y, first.y);
  EXPECT_TRUE(InkNear(On(1.5, -1.5)));
  EXPECT_TRUE(InkNear(On((first.x + 1.5) / 2.0, (first.y - 1.5) / 2.0)));

  // The first end is dragged the same way; the second stays where it went.
  Drag({first, {-1.5, 0.5}, {-2, 0}});
  EXPECT_NEAR(line->GetEndPoint1().x, -2, 0.03);
  EXPECT_NEAR(line->GetEndPoint1().y, 0, 0.03);
  EXPECT_NEAR(line->GetEndPoint2().x, 1.5, 0.03);

  // Undo takes the last drag back.
  app_->Commands().UndoOrRedoLast();
  Pump();
  EXPECT_NEAR(line->GetEndPoint1().x, first.x, 1e-9);
  EXPECT_NEAR(line->GetEndPoint1().y, first.y, 1e-9);
  EXPECT_NEAR(line->GetEndPoint2().x, 1.5, 0.03);
}

TEST_F(SketchToolsTest, EveryKindIsSketchedEditedSavedReopenedAndRun) {
  // The fine grid of the main view (a thirty-second of a metre here) instead of the coarse one,
  // so that points and vertices go where they are dropped. The shapes are dragged by whole
  // grid steps.
  world_->SetAngleSnap(0);
  // A rectangle, 2 by 1.
  Command(kRectangleTool);
  Drag({{0.5, 0.5}, {2.5, 1.5}});
  TRectangle* rectangle = Newest<TRectangle>();
  ASSERT_NE(rectangle, nullptr);
  EXPECT_NEAR(rectangle->GetSize().x, 2, 1e-9);
  EXPECT_NEAR(rectangle->GetSize().y, 1, 1e-9);

  // A circle: the shorter side of the drag.
  Command(kCircleTool);
  Drag({{-2, 0.5}, {-2.6, 1.2}, {-4, 3}});
  TOval* circle = Newest<TOval>();
  ASSERT_NE(circle, nullptr);
  EXPECT_NEAR(circle->GetSize().x, 2, 1e-9);
  EXPECT_NEAR(circle->GetPositionValues().x, -3, 1e-9);
  EXPECT_NEAR(circle->GetPositionValues().y, 1.5, 1e-9);

  // A polygon and a curved polygon, click by click.
  Command(kPolygonTool);
  ClickByClick({{-3, -1}, {-1, -1}, {-2, -2.5}});
  TPolygon* polygon = Newest<TPolygon>();
  ASSERT_NE(polygon, nullptr);
  ASSERT_EQ(polygon->GetVertices()->GetCount(), 3);
  Command(kCurvedPolygonTool);
  ClickByClick({{1, -1}, {3, -1}, {3, -2.5}, {1, -2.5}});
  auto* curved = dynamic_cast<TCurvPoly*>(Newest<TPolygon>());
  ASSERT_NE(curved, nullptr);
  EXPECT_TRUE(curved->IsCurved());
  EXPECT_EQ(curved->GetVertices()->GetCount(), 4);

  // A point on the rectangle, an anchor on the circle, a line.
  Command(kPointTool);
  ClickAt(2.0, 1.2);
  TPoint* point = Newest<TPoint>();
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetBody(), rectangle);
  // A second point near the rectangle's top-left corner: the snapper puts it on the corner.
  ClickAt(0.52, 1.48);
  TPoint* cornerPoint = Newest<TPoint>();
  ASSERT_NE(cornerPoint, point);
  EXPECT_EQ(cornerPoint->GetBody(), rectangle);
  EXPECT_NEAR(cornerPoint->GetWorldXY().x, 0.5, 1e-9);
  EXPECT_NEAR(cornerPoint->GetWorldXY().y, 1.5, 1e-9);
  Command(kAnchorTool);
  ClickAt(-3, 1.5);
  TAnchor* anchor = Newest<TAnchor>();
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->GetBody(), circle);
  EXPECT_TRUE(circle->IsAnchored());
  Command(kLineTool);
  Drag({{-1, 2.5}, {0, 2.6}, {1, 2.8}});
  TLine* line = Newest<TLine>();
  ASSERT_NE(line, nullptr);
  EXPECT_NEAR(line->GetEndPoint2().x, 1, 0.03);

  // Vertex editing: a press on the middle of the polygon's first edge inserts a vertex there
  // that follows the drag.
  Command(kVertexEditing);
  Drag({{-2, -1}, {-2, -0.6}, {-2, -0.3}});
  ASSERT_EQ(polygon->GetVertices()->GetCount(), 4);
  TVector inserted;
  ASSERT_TRUE(polygon->GetVertex(2, inserted));
  polygon->LocalToWorld(inserted);
  EXPECT_NEAR(inserted.x, -2, 0.03);
  EXPECT_NEAR(inserted.y, -0.3, 0.03);

  // With the selection tool, the selected rectangle's top-right handle stretches it from its
  // bottom-left corner, and the points on it stay where they are in the world.
  Command(TWorldBase::kSelectionTool);
  ClickAt(1.5, 1.0);
  ASSERT_EQ(world_->Selection().size(), 1u);
  const TVector pointAt = point->GetWorldXY();
  Drag({{2.5, 1.5}, {3.0, 1.5}, {3.5, 1.5}});
  EXPECT_NEAR(rectangle->GetSize().x, 3, 1e-9);
  EXPECT_NEAR(rectangle->GetSize().y, 1, 1e-9);
  EXPECT_NEAR(rectangle->GetPositionValues().x, 2, 1e-9);
  EXPECT_NEAR(point->GetWorldXY().x, pointAt.x, 1e-9);
  EXPECT_NEAR(point->GetWorldXY().y, pointAt.y, 1e-9);

  // The window shows them all.
  EXPECT_TRUE(InkNear(On(0.5, 1.0)));   // the rectangle's left side
  EXPECT_TRUE(InkNear(On(3.5, 1.0)));   // and its right side, stretched
  EXPECT_TRUE(InkNear(On(-4, 1.5)));    // the circle's left rim
  EXPECT_TRUE(InkNear(On(-3, -1)));     // a polygon vertex
  EXPECT_TRUE(InkNear(On(-2, -0.3)));   // the inserted vertex
  EXPECT_TRUE(InkNear(On(2, 1.2)));     // the point
  EXPECT_FALSE(InkNear(On(-2, -0.9)));  // where the polygon's edge was

  // Saved and reopened, with the attachments.
  documents_->Documents().front()->Document().WriteDocument(path_.string());
  TQVDoc reopened;
  reopened.ReadDocument(path_.string());
  TWorldDoc& again = reopened.World();
  auto* pointAgain = dynamic_cast<TPoint*>(again.FindObject(point->GetIdentifier()));
  ASSERT_NE(pointAgain, nullptr);
  ASSERT_NE(pointAgain->GetBody(), nullptr);
  EXPECT_EQ(pointAgain->GetBody()->GetIdentifier(), rectangle->GetIdentifier());
  auto* cornerAgain = dynamic_cast<TPoint*>(again.FindObject(cornerPoint->GetIdentifier()));
  ASSERT_NE(cornerAgain, nullptr);
  EXPECT_NEAR(cornerAgain->GetLocalXY().x, cornerPoint->GetLocalXY().x, 1e-12);
  EXPECT_NEAR(cornerAgain->GetLocalXY().y, cornerPoint->GetLocalXY().y, 1e-12);
  auto* anchorAgain = dynamic_cast<TAnchor*>(again.FindObject(anchor->GetIdentifier()));
  ASSERT_NE(anchorAgain, nullptr);
  EXPECT_EQ(anchorAgain->GetBody()->GetIdentifier(), circle->GetIdentifier());
  auto* polygonAgain = dynamic_cast<TPolygon*>(again.FindObject(polygon->GetIdentifier()));
  ASSERT_NE(polygonAgain, nullptr);
  EXPECT_EQ(polygonAgain->GetVertices()->GetCount(), 4);
  auto* curvedAgain = dynamic_cast<TCurvPoly*>(again.FindObject(curved->GetIdentifier()));
  ASSERT_NE(curvedAgain, nullptr);
  EXPECT_TRUE(curvedAgain->IsCurved());

  // Run: the anchored circle stays where it is.
  const TVector3 circleAt = circle->GetPositionValues();
  TFrameWatcher watcher(*world_);
  world_->UpdateViewObject(&watcher, 1);
  Command(kCmdRun);
  world_->UpdateViewObject(&watcher, 0);
  ASSERT_NE(world_->GetStore(), nullptr);
  EXPECT_EQ(world_->CurrentFrame(), 10);
  const TVector3 circleNow = circle->GetPositionValues();
  EXPECT_NEAR(circleNow.x, circleAt.x, 1e-9);
  EXPECT_NEAR(circleNow.y, circleAt.y, 1e-9);
}

}  // namespace
