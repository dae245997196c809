// The world's menus end to end: commands sent to the main frame as the menu bar sends them, the
// menu set-up read back from the bar, and gestures made of synthetic mouse messages.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/shell/MenuBar.h"
#include "bodies/vectors/VectorArrows.h"
#include "bodies/vectors/VectorThing.h"
#include "bodies/Shapes.h"
#include "constraints/Field.h"
#include "constraints/Pin.h"
#include "constraints/Springs.h"
#include "core/Failure.h"
#include "core/MenuCommands.h"
#include "inout/gadgets/Gadget.h"
#include "inout/inputs/Input.h"
#include "inout/meters/Output.h"
#include "inout/gadgets/ActionButton.h"
#include "model/command/CommandStates.h"
#include "model/world/RunCommand.h"
#include "model/world/WorldDisplay.h"
#include "model/world/WorldDeleteCommand.h"
#include "model/world/WorldEditCheck.h"
#include "model/world/WorldSettings.h"
#include "model/world/WorldWrites.h"
#include "platform/win32/Button.h"
#include "platform/win32/Edit.h"
#include "platform/win32/FontDialog.h"
#include "platform/win32/Menu.h"
#include "platform/win32/MessageBox.h"
#include "simulation/Engine.h"
#include "simulation/UnitHandler.h"
#include "tests/platform/win32/DialogTestSupport.h"
#include "ui/periphery/ImportCommand.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/dialogs/FloatingWindows.h"
#include "tests/app/SketchFixture.h"
#include "views/furniture/RulerView.h"
#include "views/trackers/DependentsAction.h"
#include "views/trackers/DuplicateCommands.h"
#include "views/world/ClipboardCommands.h"
#include "views/world/FieldMenuCommands.h"
#include "views/world/HotPointSnapper.h"
#include "views/world/SelectionFont.h"
#include "views/world/TemplateCommand.h"
#include "views/world/TemplateLink.h"
#include "views/world/WorldTracking.h"
#include "views/world/ObjectMenus.h"
#include "views/world/WorldMenus.h"

namespace {

using sample_worlds::kBoxId;
using sample_worlds::kWheelId;

// Answers the world's questions as told and keeps what it is given to post.
class TAnsweringHost : public TWorldHost {
 public:
  bool AskYesNo(int16_t alert) override {
    asked.push_back(alert);
    return answer;
  }
  void PostCommand(TCommandCore* command) override { posted.emplace_back(command); }
  void ShowError(int16_t error, int32_t message) override { shown.emplace_back(error, message); }
  std::vector<std::pair<int16_t, int32_t>> shown;
  bool answer = false;
  std::vector<int16_t> asked;
  std::vector<std::unique_ptr<TCommandCore>> posted;
};

class WorldMenusTest : public SketchFixture {
 protected:
  void TearDown() override {
    app_->Commands().DropAllCommands();
    SketchFixture::TearDown();
  }
  int32_t Changes() const { return world_->GetDocument()->GetChangeCount(); }
  void SetUpMenus() { app_->Commands().SetupTheMenus(); }
  UINT State(int16_t command) {
    return GetMenuState(GetMenu(main_->m_hWnd), static_cast<UINT>(command), MF_BYCOMMAND);
  }
  bool Checked(int16_t command) { return (State(command) & MF_CHECKED) != 0; }
  bool Greyed(int16_t command) { return (State(command) & MF_GRAYED) != 0; }
  std::unique_ptr<TCommandCore> Made(int16_t command) {
    return std::unique_ptr<TCommandCore>(view_->DoMenuCommand(command));
  }
  // Whether the item shows a mark image of its own (the mixed mark) instead of the check.
  bool HasOwnMark(int16_t command) {
    void* unchecked = nullptr;
    void* checked = nullptr;
    GetMenuItemBitmaps(GetMenu(main_->m_hWnd), static_cast<UINT>(command), MF_BYCOMMAND,
                       &unchecked, &checked);
    return unchecked != nullptr;
  }
  TVector3 Placement(TLink* object) {
    TVector3 at;
    static_cast<TThing*>(object)->GetPlacement(at);
    return at;
  }
};

TEST_F(WorldMenusTest, TrackingAndFrameSkipsAreRadioGroupsOfTheirMenus) {
  const int32_t before = Changes();
  Command(1501);
  EXPECT_EQ(world_->GetTrackingWord(), 1);
  EXPECT_EQ(Changes(), before + 1);
  // No tracks is filed as well: a change of the document like the other choices.
  Command(kCmdTrackingOff);
  EXPECT_EQ(world_->GetTrackingWord(), 0);
  EXPECT_EQ(Changes(), before + 2);
  SetUpMenus();
  EXPECT_TRUE(Checked(kCmdTrackingOff));
  EXPECT_FALSE(Checked(1501));
  EXPECT_FALSE(Greyed(1532));

  Command(1504);
  SetUpMenus();
  EXPECT_TRUE(Checked(1504));
  EXPECT_FALSE(Checked(kCmdTrackingOff));
  EXPECT_FALSE(Checked(kCmdTrackingBase));
  // A value without an item of its own checks "Other...".
  world_->SetTrackingWord(7);
  SetUpMenus();
  EXPECT_TRUE(Checked(kCmdTrackingBase));
  EXPECT_FALSE(Checked(1504));

  Command(1408);
  EXPECT_EQ(world_->GetSkipFrames(), 8);
  SetUpMenus();
  EXPECT_TRUE(Checked(1408));
  EXPECT_FALSE(Checked(1401));
  EXPECT_FALSE(Checked(kCmdSkipFramesBase));
}

// The World menu's switches that the document files change it by an undoable command, as their
// dialogs do: the tripwire sees no change outside a command on the menu's road, the document is
// marked changed, and Undo gives the setting back.
TEST_F(WorldMenusTest, FiledSwitchesOfTheWorldMenuAreUndoableCommands) {
  THotPointSnapper* snapper = FindHotPointSnapper(*world_);
  ASSERT_NE(snapper, nullptr);
  std::vector<std::string> trips;
  const WorldWritesTrip previous =
      SetWorldWritesTrip([&trips](const std::string& message) { trips.push_back(message); });
  struct Switch {
    int16_t command;
    std::function<int32_t()> value;
  };
  const Switch switches[] = {
      {1403, [this] { return world_->GetSkipFrames(); }},
      {1502, [this] { return world_->GetTrackingWord(); }},
      {kCmdTrackingOff, [this] { return world_->GetTrackingWord(); }},
      {kCmdAngleSnap, [this] { return world_->GetAngleSnap(); }},
      {kCmdSnapToHotPoints, [snapper] { return snapper->GetSnapToHotPoints(); }}};
  for (const Switch& item : switches) {
    const int32_t was = item.value();
    const int32_t changes = Changes();
    {
      // The menu's road, watched: a change outside a command trips.
      const TWorldWritesWatch watch("the World menu");
      PostMessage(main_->m_hWnd, WM_COMMAND, static_cast<WPARAM>(item.command), 0);
      Pump();
    }
    while (app_->Commands().PerformNextQueued()) {
    }
    Pump();
    EXPECT_NE(item.value(), was) << item.command;
    EXPECT_GT(Changes(), changes) << item.command;
    Command(101);
    EXPECT_EQ(item.value(), was) << item.command << " given back";
    Command(101);  // and taken again, for the next switch to start from
  }
  SetWorldWritesTrip(previous);
  EXPECT_TRUE(trips.empty()) << trips.front();
}

// The frame-skip and tracking submenus hold their commands in the order that item numbers
// of menus 5 and 6 stand for.
TEST_F(WorldMenusTest, FrameSkipAndTrackingItemsStandWhereTheirMenuNumbersSay) {
  const HMENU bar = GetMenu(main_->m_hWnd);
  const auto submenuHolding = [&](UINT command) -> HMENU {
    for (int32_t i = 0; i < GetMenuItemCount(bar); ++i) {
      const HMENU popup = GetSubMenu(bar, i);
      for (int32_t j = 0; popup != nullptr && j < GetMenuItemCount(popup); ++j) {
        const HMENU inner = GetSubMenu(popup, j);
        if (inner != nullptr && GetMenuItemID(inner, 0) == command) return inner;
      }
    }
    return nullptr;
  };
  for (const auto& [menu, count] : {std::pair<int16_t, int32_t>{5, 6}, {6, 8}}) {
    const HMENU items = submenuHolding(static_cast<UINT>(CommandFromMenuItem(menu, 1)));
    ASSERT_NE(items, nullptr) << menu;
    ASSERT_EQ(GetMenuItemCount(items), count) << menu;
    for (int16_t item = 1; item <= count; ++item)
      EXPECT_EQ(GetMenuItemID(items, item - 1), static_cast<UINT>(CommandFromMenuItem(menu, item)))
          << menu << "/" << item;
  }
}

TEST_F(WorldMenusTest, RunOrStopAndShiftRun) {
  // Nothing runs: Stop has nothing to stop, and the toggle runs.
  constexpr int16_t kStop = 1034;
  SetUpMenus();
  EXPECT_TRUE(Greyed(kStop));
  std::unique_ptr<TCommandCore> run = Made(kCmdRunOrStop);
  ASSERT_NE(run, nullptr);
  EXPECT_TRUE(run->IsMemberClass(TCommand::kClassID));
  EXPECT_EQ(run->GetCommandNumber(), kCmdRun);
  SetUpMenus();
  EXPECT_FALSE(Greyed(kStop));
  // It runs: the toggle stops it and makes nothing.
  EXPECT_EQ(Made(kCmdRunOrStop), nullptr);
  EXPECT_NE(static_cast<TCommand*>(run.get())->IsStopped(), 0);
  run.reset();

  // Shift+Run posts a run back to the last recorded frame and answers a second run.
  InjectKey(VK_SHIFT, true);
  Pump();
  std::unique_ptr<TCommandCore> second = Made(kCmdRun);
  InjectKey(VK_SHIFT, false);
  Pump();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(world_->RunningCommands().size(), 2u);
  const TCommand* posted = world_->RunningCommands().front();
  EXPECT_NE(posted, second.get());
  EXPECT_EQ(posted->GetCommandNumber(), kCmdRun);
  EXPECT_EQ(posted->GetTarget(), world_->LastFrame() < 0 ? -1 : world_->LastFrame());
  EXPECT_EQ(posted->IsExact(), 1);
  EXPECT_EQ(second->GetCommandNumber(), kCmdRun);
  EXPECT_EQ(static_cast<TCommand*>(second.get())->IsExact(), 0);
}

TEST_F(WorldMenusTest, PlayerModeRefusesEditingAndItsLockKeepsIt) {
  world_->Select(world_->FindObject(kBoxId));
  ASSERT_NE(window_->HScrollBar(), nullptr);
  Command(kCmdEnterPlayerMode);
  EXPECT_EQ(world_->GetPlayerMode(), 1);
  EXPECT_EQ(window_->HScrollBar(), nullptr);
  EXPECT_EQ(window_->VScrollBar(), nullptr);
  EXPECT_EQ(Made(kCmdDuplicate), nullptr);
  EXPECT_EQ(Made(1005), nullptr);
  EXPECT_EQ(Made(1600), nullptr);
  // Delete is not refused.
  std::unique_ptr<TCommandCore> clear = Made(kCmdClear);
  EXPECT_NE(dynamic_cast<TTracker488*>(clear.get()), nullptr);
  // Of the tools only the selection tool is taken.
  EXPECT_EQ(Made(TWorldDoc::kFirstCreationTool), nullptr);
  EXPECT_EQ(world_->GetCurrentTool(), TWorldBase::kSelectionTool);

  world_->SetPlayerModeLocked(1);
  SetUpMenus();
  EXPECT_TRUE(Greyed(kCmdLeavePlayerMode));
  Command(kCmdLeavePlayerMode);
  EXPECT_EQ(world_->GetPlayerMode(), 1);
  world_->SetPlayerModeLocked(0);
  SetUpMenus();
  EXPECT_FALSE(Greyed(kCmdLeavePlayerMode));
  Command(kCmdLeavePlayerMode);
  EXPECT_EQ(world_->GetPlayerMode(), 0);
  EXPECT_NE(window_->HScrollBar(), nullptr);
  EXPECT_NE(window_->VScrollBar(), nullptr);
}

// What the drawing importer was handed by the last import.
struct DrawingRead {
  std::string path;
  int16_t mode = -1;
  int calls = 0;
};
DrawingRead g_drawingRead;
TQVDoc* g_importing = nullptr;

void ReadEmptyDrawing(const std::string& path, double, std::vector<uint8_t>& text, std::string&) {
  ++g_drawingRead.calls;
  g_drawingRead.path = path;
  g_drawingRead.mode = g_importing->GetImportMode();
  const std::string world =
      "ZAZU YB3X \"Version 2.5\" IE64 MSWindows 0 0 0 0\n10000 \"    \"\n-1\n-1\n";
  text.assign(world.begin(), world.end());
}

TEST_F(WorldMenusTest, FileImportReadsTheDxfFileTypedIntoItsDialogIntoTheFrontWorld) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("yb-menu-import-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "PLAN.DXF") << "0\nEOF\n";
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  g_importing = dynamic_cast<TQVDoc*>(world_->GetDocument());
  ASSERT_NE(g_importing, nullptr);
  g_drawingRead = DrawingRead();
  TQVDoc::SetDrawingImporter(&ReadEmptyDrawing);

  SetUpMenus();
  EXPECT_FALSE(Greyed(kImportCommandNumber));
  // The dialog starts in the world's own folder: the file's folder is typed before its name.
  const std::string into = folder.string() + "/";
  ScriptUser({[into] {
                for (const char c : into) InjectCharacter(static_cast<uint8_t>(c));
                InjectKey(VK_SHIFT, true);
                for (const char c : std::string("PLAN")) InjectKeyStroke(c);
                InjectKey(VK_SHIFT, false);
                InjectCharacter('.');
                InjectKey(VK_SHIFT, true);
                for (const char c : std::string("DXF")) InjectKeyStroke(c);
                InjectKey(VK_SHIFT, false);
              },
              [] { InjectKeyStroke(VK_RETURN); }});
  Command(kImportCommandNumber);
  SetIdleScript(nullptr);
  EXPECT_EQ(g_drawingRead.calls, 1);
  EXPECT_EQ(std::filesystem::path(g_drawingRead.path), folder / "PLAN.DXF");
  EXPECT_EQ(g_drawingRead.mode, kImportDrawingMode);
  EXPECT_EQ(g_importing->GetImportMode(), 0);
  EXPECT_EQ(CommandBusyFlag(), 0);

  // A world shown as a player is not edited: the item is greyed and makes nothing.
  Command(kCmdEnterPlayerMode);
  SetUpMenus();
  EXPECT_TRUE(Greyed(kImportCommandNumber));
  EXPECT_EQ(Made(kImportCommandNumber), nullptr);

  TQVDoc::SetDrawingImporter(nullptr);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
}

// An item of an object's output menu makes a meter of the selected object that follows the run:
// the box on its spring goes as x(t) = 1 + 0.5 cos(10 t), and the spring is as long as x.
TEST_F(WorldMenusTest, OutputMenuItemsMakeMetersThatFollowTheSelectedObject) {
  const auto meterFrom = [&](TLink* object, const Str255& menuName, int32_t item) -> TOutput* {
    const HMENU menu = LoadMenuResource(menuName.AsCString());
    EXPECT_NE(menu, nullptr) << menuName.AsCString();
    if (menu == nullptr) return nullptr;
    const auto command = static_cast<int16_t>(GetMenuItemID(GetSubMenu(menu, 0), item));
    DestroyMenu(menu);
    world_->DeselectAll();
    world_->Select(object);
    const size_t before = world_->Objects().size();
    Command(command);
    EXPECT_GT(world_->Objects().size(), before) << command;
    return dynamic_cast<TOutput*>(world_->Objects().back());
  };
  TLink* box = world_->FindObject(kBoxId);
  auto* spring = static_cast<TLSpring*>(world_->FindObject(sample_worlds::kSpringId));
  TOutput* position = meterFrom(box, TMass::OutMenuName(), 0);
  TOutput* length = meterFrom(spring, spring->GetOutMenuName(), 0);
  ASSERT_NE(position, nullptr);
  ASSERT_NE(length, nullptr);
  ASSERT_EQ(position->GetColumnCount(), 4);
  ASSERT_EQ(length->GetColumnCount(), 2);
  // Every item of the menus of a body, a point, a spring and a pin makes a meter whose formulas
  // the world reads.
  auto* point = static_cast<TPoint*>(world_->FindObject(sample_worlds::kWheelPinnedPointId));
  auto* pin = static_cast<TPin*>(world_->FindObject(sample_worlds::kWheelPinId));
  const std::vector<std::pair<TLink*, Str255>> menus = {{box, TMass::OutMenuName()},
                                                        {point, point->GetOutMenuName()},
                                                        {spring, spring->GetOutMenuName()},
                                                        {pin, pin->GetOutMenuName()}};
  for (const auto& [object, name] : menus) {
    const HMENU menu = LoadMenuResource(name.AsCString());
    ASSERT_NE(menu, nullptr) << name.AsCString();
    const int32_t items = GetMenuItemCount(GetSubMenu(menu, 0));
    DestroyMenu(menu);
    for (int32_t item = 0; item < items; ++item) {
      TOutput* meter = meterFrom(object, name, item);
      ASSERT_NE(meter, nullptr) << name.AsCString() << " " << item;
      for (int32_t i = 1; i <= meter->GetColumnCount(); ++i) {
        EXPECT_TRUE(meter->Column(i)->Formula().IsFormula());
        EXPECT_EQ(meter->Column(i)->Formula().CompileError(), 0) << name.AsCString() << " " << item;
      }
    }
  }

  const double step = world_->GetEngine()->TimeStep();
  const auto frames = static_cast<int16_t>(std::ceil(0.5 / step));
  world_->RunToFrame(frames, nullptr);
  for (const int16_t frame : {static_cast<int16_t>(frames / 2), frames}) {
    SCOPED_TRACE(frame);
    world_->ShowFrame(frame, 1);
    view_->InvalidateForeground();
    Pump();
    const double t = frame * step;
    const double x = 1.0 + 0.5 * std::cos(10.0 * t);
    EXPECT_NEAR(position->Column(1)->GetCurrentValue(), t, 1e-9);
    EXPECT_NEAR(position->Column(2)->GetCurrentValue(), x, 1e-2);
    EXPECT_NEAR(position->Column(3)->GetCurrentValue(), 0.0, 1e-6);
    EXPECT_NEAR(length->Column(2)->GetCurrentValue(), x, 1e-2);
  }
}

TEST_F(WorldMenusTest, DisplaySwitchesShowAndHideTheFurnitureAndMarkTheirItems) {
  const int32_t before = Changes();
  const int16_t viewLeft = static_cast<int16_t>(view_->GetLocation().h);
  Command(kCmdRulers);
  ASSERT_NE(window_->HRuler(), nullptr);
  ASSERT_NE(window_->VRuler(), nullptr);
  // The vertical ruler takes the main view's left.
  EXPECT_EQ(view_->GetLocation().h, viewLeft + TRulerView::kThickness);
  Command(kCmdScrollBars);
  EXPECT_EQ(window_->HScrollBar(), nullptr);
  EXPECT_EQ(window_->VScrollBar(), nullptr);
  const bool coordinatesBefore = window_->CoordsBar() != nullptr;
  Command(kCmdCoordinates);
  EXPECT_EQ(window_->CoordsBar() != nullptr, !coordinatesBefore);
  Command(kCmdFrameIndicator);
  EXPECT_NE(window_->FrameIndicator(), nullptr);
  Command(kCmdHelpLine);
  EXPECT_EQ(Changes(), before + 5);
  SetUpMenus();
  EXPECT_TRUE(Checked(kCmdRulers));
  EXPECT_FALSE(Checked(kCmdScrollBars));
  EXPECT_EQ(Checked(kCmdCoordinates), world_->Settings().coordinates != 0);
  EXPECT_TRUE(Checked(kCmdFrameIndicator));
  EXPECT_EQ(Checked(kCmdHelpLine), world_->Settings().helpLine != 0);

  Command(kCmdRulers);
  Command(kCmdScrollBars);
  EXPECT_EQ(window_->HRuler(), nullptr);
  EXPECT_NE(window_->HScrollBar(), nullptr);
  EXPECT_EQ(view_->GetLocation().h, viewLeft);
  Command(kCmdShowGrid);
  SetUpMenus();
  EXPECT_FALSE(Checked(kCmdRulers));
  EXPECT_TRUE(Checked(kCmdScrollBars));
  EXPECT_EQ(Checked(kCmdShowGrid), view_->GetShowGrid() != 0);
  EXPECT_NE(view_->GetShowGrid(), 0);
}

TEST_F(WorldMenusTest, ReloadForgetsTheRunAndTheRefusalSaysSo) {
  Command(kCmdStepForward);
  Command(kCmdStepForward);
  ASSERT_GE(world_->LastFrame(), 1);
  std::unique_ptr<TCommandCore> reload = Made(kCmdReload);
  ASSERT_NE(reload, nullptr);
  EXPECT_TRUE(reload->IsMemberClass(TReloadCommand::kClassID));
  reload->Perform();
  EXPECT_LE(world_->LastFrame(), 0);
  EXPECT_NE(world_->IsSolverWorldLoaded(), 0);

  // Back to frame 0 by a run that then forgets the frames it passed.
  Command(kCmdStepForward);
  ASSERT_GE(world_->LastFrame(), 1);
  std::unique_ptr<TCommandCore> frameZero = Made(kCmdFrameZero);
  ASSERT_NE(frameZero, nullptr);
  EXPECT_TRUE(frameZero->IsMemberClass(TFrameZeroCommand::kClassID));
  EXPECT_EQ(static_cast<TCommand*>(frameZero.get())->GetTarget(), 0);
  frameZero.reset();
  Command(kCmdFrameZero);
  EXPECT_LE(world_->LastFrame(), 0);

  TAnsweringHost host;
  world_->SetHost(&host);
  Command(kCmdNotAvailable);
  world_->SetHost(nullptr);
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown.front().first, kErrNotAvailable);
  // Item 17 of list 32609.
  EXPECT_EQ(host.shown.front().second, 0x7F610011);
}

}  // namespace

namespace {

TEST_F(WorldMenusTest, BandSelectedBodiesAreDuplicatedFurtherEachTimeUndoneSavedAndReopened) {
  TLink* box = world_->FindObject(kBoxId);
  TLink* wheel = world_->FindObject(kWheelId);
  // A band round the box and the wheel.
  Drag({TVector(-0.4, 0.3), TVector(0.5, -0.5), TVector(1.8, -1.4)});
  ASSERT_TRUE(std::find(world_->Selection().begin(), world_->Selection().end(), box) !=
              world_->Selection().end());
  ASSERT_TRUE(std::find(world_->Selection().begin(), world_->Selection().end(), wheel) !=
              world_->Selection().end());
  const size_t selected = world_->Selection().size();
  const size_t before = world_->Objects().size();
  const TVector3 boxAt = Placement(box);

  // The first copy lands d0 * 1 * 2 right and below, d0 being 6 pixels at the world's scale.
  const double d0 = 6.0 / kPixelsPerMetre;
  Command(kCmdDuplicate);
  ASSERT_EQ(world_->Objects().size(), before + selected);
  ASSERT_EQ(world_->Selection().size(), selected);
  const std::vector<TLink*> first = world_->Selection();
  TLink* boxCopy = nullptr;
  for (TLink* copy : first)
    if (copy->IsMemberClass(TRectangle::kClassID) && copy != box) boxCopy = copy;
  ASSERT_NE(boxCopy, nullptr);
  EXPECT_NEAR(Placement(boxCopy).x, boxAt.x + 2 * d0, 1e-9);
  EXPECT_NEAR(Placement(boxCopy).y, boxAt.y - 2 * d0, 1e-9);
  // Drawn there, and the original where it was.
  EXPECT_TRUE(InkNear(On(boxAt.x + 2 * d0, boxAt.y - 2 * d0)));
  EXPECT_TRUE(InkNear(On(boxAt.x, boxAt.y)));

  // A second duplicate in a row moves the copies of the copies d0 * 2 * 2 on.
  Command(kCmdDuplicate);
  ASSERT_EQ(world_->Objects().size(), before + 2 * selected);
  TLink* boxCopy2 = nullptr;
  for (TLink* copy : world_->Selection())
    if (copy->IsMemberClass(TRectangle::kClassID)) boxCopy2 = copy;
  ASSERT_NE(boxCopy2, nullptr);
  const int16_t secondId = boxCopy2->GetIdentifier();
  EXPECT_NEAR(Placement(boxCopy2).x, boxAt.x + 2 * d0 + 4 * d0, 1e-9);
  EXPECT_NEAR(Placement(boxCopy2).y, boxAt.y - 2 * d0 - 4 * d0, 1e-9);

  // Saved and opened again, the copies are there.
  documents_->Documents().front()->Document().WriteDocument(path_.string());
  TQVDoc reopened;
  reopened.ReadDocument(path_.string());
  EXPECT_EQ(reopened.World().Objects().size(), before + 2 * selected);
  auto* readCopy = dynamic_cast<TThing*>(reopened.World().FindObject(secondId));
  ASSERT_NE(readCopy, nullptr);
  TVector3 read;
  readCopy->GetPlacement(read);
  EXPECT_NEAR(read.x, boxAt.x + 6 * d0, 1e-9);

  // Undo takes the last copies out; redo brings them back where they were.
  const MacPoint secondCopy = On(boxAt.x + 6 * d0, boxAt.y - 6 * d0);
  ASSERT_TRUE(InkNear(secondCopy));
  Command(101);
  EXPECT_EQ(world_->Objects().size(), before + selected);
  EXPECT_EQ(world_->FindObject(secondId), nullptr);
  EXPECT_FALSE(InkNear(secondCopy));
  EXPECT_TRUE(InkNear(On(boxAt.x + 2 * d0, boxAt.y - 2 * d0)));
  Command(101);
  EXPECT_EQ(world_->Objects().size(), before + 2 * selected);
  TLink* redone = world_->FindObject(secondId);
  ASSERT_NE(redone, nullptr);
  EXPECT_NEAR(Placement(redone).x, boxAt.x + 6 * d0, 1e-9);
  EXPECT_TRUE(InkNear(secondCopy));
}

}  // namespace


namespace {

TEST_F(WorldMenusTest, VectorCommandsAreMarkedMixedWhenTheSelectionDisagrees) {
  // The vector commands in a menu of the bar, as a vectors menu would hold them.
  const HMENU world = GetSubMenu(GetMenu(main_->m_hWnd), 2);
  AppendMenu(world, MF_STRING, kCmdShowVelocity, "Velocity");
  AppendMenu(world, MF_STRING, kCmdShowAcceleration, "Acceleration");
  auto* box = dynamic_cast<TVectorThing*>(world_->FindObject(kBoxId));
  auto* wheel = dynamic_cast<TVectorThing*>(world_->FindObject(kWheelId));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(wheel, nullptr);
  world_->Select(box);
  world_->Select(wheel);
  box->DoCommandValue(kCmdShowVelocity, 1);
  SetUpMenus();
  EXPECT_TRUE(HasOwnMark(kCmdShowVelocity));
  EXPECT_FALSE(Greyed(kCmdShowVelocity));
  EXPECT_FALSE(Checked(kCmdShowAcceleration));
  EXPECT_FALSE(HasOwnMark(kCmdShowAcceleration));

  wheel->DoCommandValue(kCmdShowVelocity, 1);
  SetUpMenus();
  EXPECT_TRUE(Checked(kCmdShowVelocity));
  EXPECT_FALSE(HasOwnMark(kCmdShowVelocity));
  // Nothing selected knows the command: unchecked and greyed.
  world_->DeselectAll();
  SetUpMenus();
  EXPECT_TRUE(Greyed(kCmdShowVelocity));
  EXPECT_FALSE(Checked(kCmdShowVelocity));
}

}  // namespace

namespace {

TEST_F(WorldMenusTest, ATemplateGivesItsFirstObjectToTheCaller) {
  const size_t objects = world_->Objects().size();
  std::unique_ptr<TLink> line = LoadTemplateLink(2549, world_);
  ASSERT_NE(line, nullptr);
  EXPECT_NE(dynamic_cast<TLine*>(line.get()), nullptr);
  // The template is the caller's, not one of the world's objects.
  EXPECT_EQ(world_->Objects().size(), objects);
  line.reset();
  EXPECT_THROW(LoadTemplateLink(31999, world_), QVException);
}

}  // namespace

namespace {

// The font dialog answered by the user: the size typed, then OK (or Escape to cancel).
void AnswerFontDialog(const char* size, bool ok, bool& answered, std::string& shownSize) {
  SetIdleScript([=, &answered, &shownSize] {
    const HWND dialog = GetFontDialogWindow();
    if (dialog == nullptr || answered) return false;
    answered = true;
    char text[16] = {};
    GetWindowText(GetDlgItem(dialog, kFontSizeEdit), text, sizeof text);
    shownSize = text;
    SetFocus(GetDlgItem(dialog, kFontSizeEdit));
    SetWindowText(GetDlgItem(dialog, kFontSizeEdit), size);
    InjectKeyStroke(ok ? VK_RETURN : VK_ESCAPE);
    return true;
  });
}

TEST_F(WorldMenusTest, TheFontCommandSetsTheSelectionsTextStyleUndoably) {
  auto* box = dynamic_cast<TSingleStyleLink*>(world_->FindObject(kBoxId));
  auto* wheel = dynamic_cast<TSingleStyleLink*>(world_->FindObject(kWheelId));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(wheel, nullptr);
  SetUpMenus();
  EXPECT_TRUE(Greyed(kCmdTextFont));
  world_->Select(box);
  world_->Select(wheel);
  SetUpMenus();
  EXPECT_FALSE(Greyed(kCmdTextFont));
  const FontSpec before = box->GetFont();
  ASSERT_EQ(wheel->GetFont(), before);

  // Cancelled: nothing changes and nothing is done.
  bool answered = false;
  std::string shown;
  AnswerFontDialog("30", false, answered, shown);
  Command(kCmdTextFont);
  EXPECT_TRUE(answered);
  EXPECT_EQ(box->GetFont(), before);

  // The dialog starts from the style both share; the new size goes to both as one change.
  answered = false;
  AnswerFontDialog("30", true, answered, shown);
  const int32_t changes = Changes();
  Command(kCmdTextFont);
  SetIdleScript(nullptr);
  EXPECT_TRUE(answered);
  EXPECT_FALSE(shown.empty());
  const FontSpec after = box->GetFont();
  EXPECT_GT(after.size, before.size);
  EXPECT_EQ(wheel->GetFont(), after);
  EXPECT_EQ(Changes(), changes + 1);
  Command(101);
  EXPECT_EQ(box->GetFont(), before);
  EXPECT_EQ(wheel->GetFont(), before);
  Command(101);
  EXPECT_EQ(wheel->GetFont(), after);

  // The dialog shows the size both now share; styles that differ leave it at its own default.
  answered = false;
  AnswerFontDialog("9", false, answered, shown);
  Command(kCmdTextFont);
  EXPECT_EQ(shown, "30");
  FontSpec other = after;
  other.size = static_cast<int16_t>(after.size + 4);
  box->SetTextStyle(other, box->GetTextColour());
  answered = false;
  AnswerFontDialog("9", false, answered, shown);
  Command(kCmdTextFont);
  SetIdleScript(nullptr);
  EXPECT_TRUE(answered);
  EXPECT_NE(shown, "30");
}

TEST_F(WorldMenusTest, FloatingWindowsAreShownOverTheSelectionAndHidden) {
  world_->Select(world_->FindObject(kBoxId));
  EXPECT_FALSE(IsFloatingWindowVisible(kShowPointTableWindow));
  Command(kShowPointTableWindow);
  TDialogWindow* table = FloatingWindow(kShowPointTableWindow);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(IsFloatingWindowVisible(kShowPointTableWindow));
  EXPECT_EQ(GetActiveWindow(), table->GetDialogHandle());
  SetUpMenus();
  EXPECT_FALSE(Greyed(kShowPointTableWindow));
  // Hidden, then shown again: the same window.
  Command(kShowPointTableWindow + 1);
  EXPECT_FALSE(IsFloatingWindowVisible(kShowPointTableWindow));
  Command(kShowPointTableWindow);
  EXPECT_EQ(FloatingWindow(kShowPointTableWindow), table);
  EXPECT_TRUE(IsFloatingWindowVisible(kShowPointTableWindow));

  // The properties window, and nothing in player mode.
  Command(kShowPropertiesWindow);
  EXPECT_TRUE(IsFloatingWindowVisible(kShowPropertiesWindow));
  Command(kCmdEnterPlayerMode);
  Command(kShowPropertiesWindow + 1);
  EXPECT_TRUE(IsFloatingWindowVisible(kShowPropertiesWindow));
  Command(kCmdLeavePlayerMode);
  Command(kShowPropertiesWindow + 1);
  EXPECT_FALSE(IsFloatingWindowVisible(kShowPropertiesWindow));
}

}  // namespace

namespace {

// Keys the user presses, one each time the program waits for input.
void PressWhenIdle(std::vector<int32_t> keys) {
  SetIdleScript([keys, next = size_t{0}]() mutable {
    if (next >= keys.size()) return false;
    InjectKeyStroke(keys[next++]);
    return true;
  });
}

std::vector<TActionButton*> Buttons(TWorldDoc& world) {
  std::vector<TActionButton*> buttons;
  for (TLink* object : world.Objects())
    if (auto* button = dynamic_cast<TActionButton*>(object)) buttons.push_back(button);
  return buttons;
}

// A selected input's menu on the bar offers its kinds, its own checked; choosing one makes it
// an input of that kind, undoably.
TEST_F(WorldMenusTest, AnInputsMenuChangesItsKindUndoably) {
  auto made = std::make_unique<TInput>();
  made->Initialize();
  made->SetIdentifier(95);
  TInput& input = *made;
  world_->AdoptObject(std::move(made));
  input.SetKind(TInputKind::kSlider);
  world_->Select(&input);
  SetUpMenus();
  EXPECT_TRUE(Checked(kCmdInputSlider));
  EXPECT_FALSE(Checked(kCmdInputTextBox));
  EXPECT_FALSE(Greyed(kCmdInputTable));

  Command(kCmdInputTextBox);
  EXPECT_EQ(input.GetKind(), TInputKind::kTextBox);
  SetUpMenus();
  EXPECT_TRUE(Checked(kCmdInputTextBox));
  EXPECT_FALSE(Checked(kCmdInputSlider));
  Command(kCmdInputTable);
  EXPECT_EQ(input.GetKind(), TInputKind::kTable);
  Command(101);
  EXPECT_EQ(input.GetKind(), TInputKind::kTextBox);

  // Without a selected input the kinds make nothing.
  world_->DeselectAll();
  EXPECT_EQ(MakeInputKindCommand(kCmdInputButton, *world_), nullptr);
}

TEST_F(WorldMenusTest, NewButtonPlacesTheChosenActionsButtonUndoably) {
  // Cancelled: nothing is placed.
  PressWhenIdle({VK_DOWN, VK_ESCAPE});
  Command(kCmdActionTemplate);
  EXPECT_TRUE(Buttons(*world_).empty());

  // The third action, Reset, on a button at the window's top-left corner.
  PressWhenIdle({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
  Command(kCmdActionTemplate);
  std::vector<TActionButton*> buttons = Buttons(*world_);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons.front()->GetCommand(), 1032);
  const MacRect first = buttons.front()->GetFrame();
  EXPECT_EQ(first.left, 0);
  EXPECT_EQ(first.top, 0);
  EXPECT_GT(first.bottom, first.top);
  EXPECT_GT(first.right, first.left);
  // The next one goes below it.
  PressWhenIdle({VK_DOWN, VK_RETURN});
  Command(kCmdActionTemplate);
  SetIdleScript(nullptr);
  buttons = Buttons(*world_);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons.back()->GetCommand(), 1031);
  EXPECT_EQ(buttons.back()->GetFrame().top, first.bottom);
  Command(101);
  EXPECT_EQ(Buttons(*world_).size(), 1u);

  // A button that opens a document keeps the document's path.
  TTemplateChoice choice;
  choice.command = kCmdOpenDocumentTemplate;
  choice.item = kOpenDocumentChoice;
  choice.path = "/tmp/other.yb";
  std::unique_ptr<TCommandCore> open = MakeTemplateCommand(choice, *world_);
  ASSERT_NE(open, nullptr);
  open->Perform();
  TOpenActionButton* opener = nullptr;
  for (TActionButton* button : Buttons(*world_))
    if (auto* found = dynamic_cast<TOpenActionButton*>(button)) opener = found;
  ASSERT_NE(opener, nullptr);
  EXPECT_STREQ(opener->GetDocument().path.Chars(), "/tmp/other.yb");
}

// A world saved without force fields offers them all the same: choosing one adds the field, as
// a new world has it (off), undoably.
TEST_F(WorldMenusTest, AForceFieldTheWorldLacksIsOfferedAndAddedUndoably) {
  const auto gravity = [&] {
    std::vector<TGravCnstr*> found;
    for (TLink* object : world_->Objects())
      if (auto* field = dynamic_cast<TGravCnstr*>(object)) found.push_back(field);
    return found;
  };
  ASSERT_TRUE(gravity().empty());
  SetUpMenus();
  EXPECT_FALSE(Greyed(kCmdGravityField));
  EXPECT_FALSE(Greyed(kCmdCustomField));
  Command(kCmdGravityField);
  ASSERT_EQ(gravity().size(), 1u);
  EXPECT_TRUE(IsKindOfSafe(gravity().front()->GetRelatedObject(), TGroup::kClassID));
  EXPECT_FALSE(gravity().front()->IsFieldOn());
  // The world has it now: the field answers the item itself, and nothing more is added.
  Command(kCmdGravityField);
  EXPECT_EQ(gravity().size(), 1u);
  Command(101);
  EXPECT_TRUE(gravity().empty());
}

// The bar's input and meter menus are those of the first selected object: their items make
// the object's gadgets, they stay put while the selection does, and they are empty and greyed
// with nothing selected.
TEST_F(WorldMenusTest, TheBarShowsTheSelectedObjectsInputAndMeterMenus) {
  const HMENU bar = GetMenu(main_->m_hWnd);
  const auto barPopup = [&](int32_t position) { return GetSubMenu(bar, position + MenuBarShift()); };
  const auto barGreyed = [&](int32_t position) {
    const auto at = static_cast<UINT>(position + MenuBarShift());
    return (GetMenuState(bar, at, MF_BYPOSITION) & MF_GRAYED) != 0;
  };
  const auto items = [](HMENU menu) {
    std::vector<UINT> ids;
    for (int32_t i = 0; menu != nullptr && i < GetMenuItemCount(menu); ++i)
      ids.push_back(GetMenuItemID(menu, i));
    return ids;
  };
  const auto resourceItems = [&](const Str255& name) {
    const HMENU menu = LoadMenuResource(name.AsCString());
    const std::vector<UINT> ids = items(GetSubMenu(menu, 0));
    DestroyMenu(menu);
    return ids;
  };

  world_->DeselectAll();
  SetUpMenus();
  for (const int32_t position : {kInputMenuPosition, kMeterMenuPosition}) {
    EXPECT_EQ(GetMenuItemCount(barPopup(position)), 0);
    EXPECT_TRUE(barGreyed(position));
  }

  auto* spring = static_cast<TLSpring*>(world_->FindObject(sample_worlds::kSpringId));
  world_->Select(spring);
  SetUpMenus();
  const HMENU inputs = barPopup(kInputMenuPosition);
  ASSERT_EQ(items(inputs), resourceItems(spring->GetInMenuName()));
  EXPECT_EQ(items(barPopup(kMeterMenuPosition)), resourceItems(spring->GetOutMenuName()));
  EXPECT_FALSE(barGreyed(kInputMenuPosition));
  EXPECT_FALSE(Greyed(5321));
  // A second set-up, as when the menu opens, keeps the menu that is shown.
  SetUpMenus();
  EXPECT_EQ(barPopup(kInputMenuPosition), inputs);

  const size_t before = world_->Objects().size();
  Command(5321);
  ASSERT_EQ(world_->Objects().size(), before + 1);
  EXPECT_NE(dynamic_cast<TInput*>(world_->Objects().back()), nullptr);

  TLink* box = world_->FindObject(kBoxId);
  world_->DeselectAll();
  world_->Select(box);
  SetUpMenus();
  ASSERT_NE(dynamic_cast<TRectangle*>(box), nullptr);
  EXPECT_EQ(items(barPopup(kInputMenuPosition)),
            resourceItems(static_cast<TRectangle*>(box)->InMenuName()));
  const std::vector<UINT> meters = items(barPopup(kMeterMenuPosition));
  ASSERT_EQ(meters, resourceItems(TMass::OutMenuName()));
  Command(static_cast<int16_t>(meters.front()));
  EXPECT_NE(dynamic_cast<TOutput*>(world_->Objects().back()), nullptr);

  // A maximised document window puts no menu of its own before the bar's: the positions hold.
  const HWND frame = documents_->Documents().front()->GetWindowFrame()->m_hWnd;
  ShowWindow(frame, SW_MAXIMIZE);
  ASSERT_TRUE(IsZoomed(frame));
  world_->DeselectAll();
  world_->Select(spring);
  SetUpMenus();
  EXPECT_EQ(items(GetSubMenu(bar, kInputMenuPosition)), resourceItems(spring->GetInMenuName()));
}

// After a run, the editing commands ask whether to reset the world and make nothing; a yes
// posts the reset.
TEST_F(WorldMenusTest, EditingARecordedWorldAsksToResetAndMakesNothing) {
  TLink* box = world_->FindObject(kBoxId);
  world_->Select(box);
  Command(kCmdCopy);
  Command(kCmdStepForward);
  ASSERT_GE(world_->LastFrame(), 1);
  TAnsweringHost host;
  world_->SetHost(&host);
  const size_t objects = world_->Objects().size();
  for (const int16_t command : {kCmdCut, kCmdClear, kCmdPaste, kCmdActionTemplate})
    Command(command);
  EXPECT_EQ(world_->Objects().size(), objects);
  EXPECT_EQ(world_->FindObject(kBoxId), box);
  EXPECT_EQ(host.asked, std::vector<int16_t>(4, kEditRecordedWorldAlert));
  EXPECT_TRUE(host.posted.empty());
  host.answer = true;
  Command(kCmdClear);
  EXPECT_EQ(world_->FindObject(kBoxId), box);
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted.front()->GetCommandNumber(), kCmdReset);
  // Once the reset is done the command chosen again goes ahead without a question.
  host.posted.front()->Perform();
  EXPECT_EQ(world_->CurrentFrame(), 0);
  world_->DeselectAll();
  world_->Select(box);
  Command(kCmdClear);
  world_->SetHost(nullptr);
  EXPECT_EQ(host.asked.size(), 5u);
  EXPECT_EQ(world_->FindObject(kBoxId), nullptr);
}

// Duplicate asks at a later frame as the other editing commands do, and copies nothing; chosen
// again after the reset, the copy lands where the row of copies would have put it.
TEST_F(WorldMenusTest, DuplicateAtALaterFrameAsksAndAfterTheResetGoesOnWithItsRow) {
  world_->Select(world_->FindObject(kBoxId));
  Command(kCmdDuplicate);
  ASSERT_EQ(world_->Selection().size(), 1u);
  TLink* copy = world_->Selection().front();
  const TVector3 copyAt = Placement(copy);
  Command(kCmdStepForward);
  ASSERT_GE(world_->CurrentFrame(), 1);
  // Running takes the selection.
  world_->Select(copy);
  TAnsweringHost host;
  world_->SetHost(&host);
  const size_t objects = world_->Objects().size();
  Command(kCmdDuplicate);
  host.answer = true;
  Command(kCmdDuplicate);
  EXPECT_EQ(host.asked, std::vector<int16_t>(2, kEditRecordedWorldAlert));
  EXPECT_EQ(world_->Objects().size(), objects);
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted.front()->GetCommandNumber(), kCmdReset);
  host.posted.front()->Perform();
  ASSERT_EQ(world_->CurrentFrame(), 0);

  world_->Select(copy);
  Command(kCmdDuplicate);
  world_->SetHost(nullptr);
  EXPECT_EQ(host.asked.size(), 2u);
  ASSERT_EQ(world_->Objects().size(), objects + 1);
  // The second in the row: d0 * 2 * 2 on from the first copy, d0 being 6 pixels.
  const double d0 = 6.0 / kPixelsPerMetre;
  const TVector3 secondAt = Placement(world_->Selection().front());
  EXPECT_NEAR(secondAt.x, copyAt.x + 4 * d0, 1e-9);
  EXPECT_NEAR(secondAt.y, copyAt.y - 4 * d0, 1e-9);
}

// A corner of a selected control on the window, dragged, resizes the control; the opposite
// corner stays.
TEST_F(WorldMenusTest, ACornerOfASelectedControlDraggedResizesIt) {
  world_->Select(world_->FindObject(sample_worlds::kSpringId));
  Command(5321);
  auto* slider = dynamic_cast<TInput*>(world_->Objects().back());
  ASSERT_NE(slider, nullptr);
  // The bare track: its value field, right of its frame, would take a press at the corner.
  slider->SetShowText(false);
  slider->SetShowName(false);
  world_->DeselectAll();
  world_->Select(slider);
  Pump();
  const MacRect before = slider->GetFrame();
  const POINT to = Screen(MacPoint(static_cast<int16_t>(before.right + 40), before.bottom));
  Gesture(MacPoint(before.right, before.bottom),
          {[to] { InjectMouseMove(to); },
           [to] { InjectMouseButton(MouseButton::kLeft, false, to); }});
  const MacRect after = slider->GetFrame();
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right, before.right + 40);
  // Not selected, the same press drags nothing to a new size.
  world_->DeselectAll();
  Pump();
  const POINT back = Screen(MacPoint(after.left, after.bottom));
  Gesture(MacPoint(after.right, after.bottom),
          {[back] { InjectMouseMove(back); },
           [back] { InjectMouseButton(MouseButton::kLeft, false, back); }});
  EXPECT_EQ(slider->GetFrame().right - slider->GetFrame().left, after.right - after.left);
}

// New input controls go as blocks down the window's left column, then into a column to the right
// of the last one once the window's bottom is reached.
TEST_F(WorldMenusTest, NewGadgetsGoToTheNextFreePlaceOfTheWindow) {
  auto* spring = static_cast<TLSpring*>(world_->FindObject(sample_worlds::kSpringId));
  const auto newSlider = [&]() -> MacRect {
    world_->DeselectAll();
    world_->Select(spring);
    Command(5321);
    auto* made = dynamic_cast<TGadget*>(world_->Objects().back());
    EXPECT_NE(made, nullptr);
    return made != nullptr ? made->GetFrame() : MacRect();
  };
  const MacRect first = newSlider();
  // The block reaches from the window's corner to the template gadget's far edges.
  const int16_t height = first.bottom;
  const MacRect second = newSlider();
  EXPECT_EQ(second.left, first.left);
  EXPECT_EQ(second.top, first.top + height);
  EXPECT_EQ(world_->PlacementRecord().bottom, 2 * height);
  // Undone and redone, the gadget comes back where it was placed.
  Command(101);
  Command(101);
  auto* redone = dynamic_cast<TGadget*>(world_->Objects().back());
  ASSERT_NE(redone, nullptr);
  EXPECT_EQ(redone->GetFrame().top, second.top);

  const MacRect extent = world_->GetDisplay()->ExtentInPort();
  MacRect& record = world_->PlacementRecord();
  record.bottom = static_cast<int16_t>(extent.bottom - extent.top - height);
  const int16_t columnRight = record.right;
  const MacRect third = newSlider();
  EXPECT_EQ(third.top, first.top);
  EXPECT_EQ(third.left, first.left + columnRight);

  // A column that would pass the window's right edge starts again at the corner.
  record.bottom = static_cast<int16_t>(extent.bottom - extent.top);
  record.right = static_cast<int16_t>(extent.right - extent.left);
  const MacRect fourth = newSlider();
  EXPECT_EQ(fourth.top, first.top);
  EXPECT_EQ(fourth.left, first.left);
}

// A meter or slider placed from the selected object's menu selects the new gadget, whose menus
// hold other items: the Undo item still names the item chosen.
TEST_F(WorldMenusTest, TheUndoItemNamesTheMeterOrSliderPlacedFromTheObjectsMenu) {
  const HMENU bar = GetMenu(main_->m_hWnd);
  for (const int32_t position : {kMeterMenuPosition, kInputMenuPosition}) {
    world_->DeselectAll();
    world_->Select(world_->FindObject(kBoxId));
    SetUpMenus();
    const HMENU menu = GetSubMenu(bar, position + MenuBarShift());
    ASSERT_GT(GetMenuItemCount(menu), 0) << position;
    const auto chosen = static_cast<int16_t>(GetMenuItemID(menu, 0));
    const std::string name = MenuCommandName(chosen);
    ASSERT_FALSE(name.empty());
    const size_t objects = world_->Objects().size();
    Command(chosen);
    ASSERT_EQ(world_->Objects().size(), objects + 1) << name;
    SetUpMenus();
    EXPECT_EQ(GetMenuItemText(bar, 101, MF_BYCOMMAND), "Undo " + name + "\bCtrl+Z");
  }
}

// The World View dialog's scale and grid box, each undone and redone from the Edit menu: the
// world's scale and grid come back and the view follows, drawing the world where it did.
TEST_F(WorldMenusTest, UndoingTheWorldViewGivesTheScaleAndTheGridBackAndTheViewFollows) {
  constexpr int16_t kWorldView = 1077;
  const auto runDialog = [&](std::function<void(HWND)> edit) {
    ScriptUser({[edit] { edit(GetActiveWindow()); }, [] { InjectKeyStroke(VK_RETURN); }});
    Command(kWorldView);
    SetIdleScript(nullptr);
  };
  const auto undoText = [&] {
    SetUpMenus();
    return GetMenuItemText(GetMenu(main_->m_hWnd), 101, MF_BYCOMMAND);
  };
  const double scale = world_->Scale().GetValue();
  const MacPoint end = On(1.5, 0.0);

  runDialog([&](HWND dialog) {
    const HWND field = GetDlgItem(dialog, 101);
    SetFocus(field);
    SendMessage(field, EM_SETSEL, 0, -1);
    for (const char c : std::to_string(scale / TWorldDoc::kPixelsPerMetre / 2)) InjectCharacter(c);
  });
  ASSERT_NEAR(world_->Scale().GetValue(), scale / 2, 1e-4 * scale);
  const MacPoint zoomed = On(1.5, 0.0);
  ASSERT_NE(zoomed.h, end.h);
  EXPECT_EQ(undoText(), "Undo World View\bCtrl+Z");
  Command(101);
  EXPECT_NEAR(world_->Scale().GetValue(), scale, 1e-9 * scale);
  EXPECT_EQ(On(1.5, 0.0).h, end.h) << "the view kept the zoomed scale";
  EXPECT_EQ(On(1.5, 0.0).v, end.v);
  EXPECT_EQ(undoText(), "Redo World View\bCtrl+Z");
  Command(101);
  EXPECT_NEAR(world_->Scale().GetValue(), scale / 2, 1e-4 * scale);
  EXPECT_EQ(On(1.5, 0.0).h, zoomed.h);

  const bool grid = world_->GetDisplay()->GetShowGrid();
  runDialog([](HWND dialog) { SendMessage(GetDlgItem(dialog, 111), BM_CLICK, 0, 0); });
  ASSERT_NE(world_->GetDisplay()->GetShowGrid(), grid);
  Command(101);
  EXPECT_EQ(world_->GetDisplay()->GetShowGrid(), grid);
  uint16_t stored = 0;
  world_->GetViewSetting(kTagGridLines, stored);
  EXPECT_EQ(stored != 0, grid);
  Command(101);
  EXPECT_NE(world_->GetDisplay()->GetShowGrid(), grid);
}

// A setting of the world's dialogs typed outside its range is refused with the range's alert;
// the dialog stays open on its field, which shows the value it had, selected, so that what is
// typed next replaces it, and a value inside the range is then taken.
TEST_F(WorldMenusTest, TheWorldsDialogsRefuseASettingOutsideItsRangeAndKeepItSelected) {
  struct Case {
    int16_t dialog;
    int32_t field;
    const char* refused;
    const char* alert;
    const char* taken;
  };
  const char* const kBelow = "The value is below the smallest allowed.";
  const char* const kAbove = "The value is above the largest allowed.";
  const Case cases[] = {{1005, 123, "0", kBelow, "0.05"},   {1005, 123, "1e300", kAbove, "0.04"},
                        {1005, 133, "-1", kBelow, "0.002"}, {1077, 101, "0", kBelow, "0.5"},
                        {1077, 101, "1e300", kAbove, "0.25"}, {10424, 112, "0", kBelow, "0.3"},
                        {10425, 116, "-1", kBelow, "0.4"},  {1014, 101, "1e300", kAbove, "5"}};
  const auto typeOver = [](HWND field, const std::string& text) {
    SetFocus(field);
    SendMessage(field, EM_SETSEL, 0, -1);
    for (const char c : text) InjectCharacter(static_cast<uint8_t>(c));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dialog) + "/" + std::to_string(c.field) + " " + c.refused);
    std::string alert;
    bool open = false;
    bool selected = false;
    HWND dialog = nullptr;
    ScriptUser({[&] {
                  dialog = GetActiveWindow();
                  typeOver(GetDlgItem(dialog, c.field), c.refused);
                },
                [] { InjectKeyStroke(VK_RETURN); },
                [&] {
                  if (HWND box = GetMessageBoxWindow(); box != nullptr)
                    alert = GetWindowTextString(GetDlgItem(box, 0xFFFF));
                  InjectKeyStroke(VK_RETURN);
                },
                [&] {
                  const HWND field = GetDlgItem(dialog, c.field);
                  open = IsWindow(dialog) != 0 && GetFocus() == field;
                  DWORD first = 1;
                  DWORD last = 0;
                  SendMessage(field, EM_GETSEL, reinterpret_cast<WPARAM>(&first),
                              reinterpret_cast<LPARAM>(&last));
                  const std::string shown = GetWindowTextString(field);
                  selected = shown != c.refused && first == 0 && last == shown.size();
                  for (const char ch : std::string(c.taken)) InjectCharacter(static_cast<uint8_t>(ch));
                },
                [] { InjectKeyStroke(VK_RETURN); }});
    Command(c.dialog);
    SetIdleScript(nullptr);
    EXPECT_EQ(alert, c.alert);
    EXPECT_TRUE(open) << "the dialog did not stay open on its field";
    EXPECT_TRUE(selected) << "the field's value is not shown selected";
    EXPECT_FALSE(IsWindow(dialog)) << "the value in range did not close the dialog";
  }
  TEngine* engine = nullptr;
  for (TLink* object : world_->Objects())
    if (engine == nullptr) engine = dynamic_cast<TEngine*>(object);
  ASSERT_NE(engine, nullptr);
  EXPECT_DOUBLE_EQ(engine->Settings().animationStep, 0.04);
  EXPECT_DOUBLE_EQ(engine->Settings().integratorError, 0.002);
  double scale = 0.0;
  world_->GetNumberProperty(MakeTag("zSca"), scale, nullptr);
  EXPECT_NEAR(scale, 0.25, 1e-9);
  double velocityScale = 0.0;
  double forceScale = 0.0;
  TLink* vectors = world_->GetVectorHandlerObject();
  ASSERT_NE(vectors, nullptr);
  vectors->GetNumberProperty(MakeTag("vly "), velocityScale, nullptr);
  vectors->GetNumberProperty(MakeTag("frc "), forceScale, nullptr);
  EXPECT_DOUBLE_EQ(velocityScale, 0.3);
  EXPECT_DOUBLE_EQ(forceScale, 0.4);
}

// Numbers and Units: a unit picked and the digits typed are each undone and redone from the Edit
// menu, which names the dialog.
TEST_F(WorldMenusTest, NumbersAndUnitsEditsAreUndoneAndRedone) {
  constexpr int16_t kNumbersAndUnits = 1014;
  auto* units = dynamic_cast<TWorldUnitHandler*>(world_->GetUnitHandler());
  ASSERT_NE(units, nullptr);
  const auto undoText = [&] {
    SetUpMenus();
    return GetMenuItemText(GetMenu(main_->m_hWnd), 101, MF_BYCOMMAND);
  };
  const auto runDialog = [&](std::function<void(HWND)> edit) {
    ScriptUser({[edit] { edit(GetActiveWindow()); }, [] { InjectKeyStroke(VK_RETURN); }});
    Command(kNumbersAndUnits);
    SetIdleScript(nullptr);
  };
  const int16_t metres = units->GetUnit(1);
  runDialog([](HWND dialog) {
    SetFocus(GetDlgItem(dialog, 130));
    InjectKeyStroke(VK_DOWN);
  });
  const int16_t picked = units->GetUnit(1);
  ASSERT_NE(picked, metres);
  EXPECT_EQ(undoText(), "Undo Numbers and Units\bCtrl+Z");
  Command(101);
  EXPECT_EQ(units->GetUnit(1), metres);
  Command(101);
  EXPECT_EQ(units->GetUnit(1), picked);

  const int16_t digits = units->GetDigits();
  runDialog([&](HWND dialog) {
    const HWND field = GetDlgItem(dialog, 101);
    SetFocus(field);
    SendMessage(field, EM_SETSEL, 0, -1);
    for (const char c : std::to_string(digits + 2)) InjectCharacter(c);
  });
  ASSERT_EQ(units->GetDigits(), digits + 2);
  Command(101);
  EXPECT_EQ(units->GetDigits(), digits);
}

}  // namespace

namespace {

// Velocity arrows dragged on the window: from the body's point the whole vector follows the mouse,
// the x head changes only x, and undo brings the velocity back. The offset over the velocity
// scale is the velocity, to a pixel (0.02 m at 50 pixels a metre).
TEST_F(WorldMenusTest, DraggingAVelocityArrowSetsTheBodysStartingVelocity) {
  auto* box = dynamic_cast<TVectorThing*>(world_->FindObject(kBoxId));
  ASSERT_NE(box, nullptr);
  world_->DeselectAll();
  box->DoCommandValue(kCmdShowVelocity, 1);
  // The velocity handle, as the world's preference keeps it alive.
  box->SetVectorOption(0, 1);
  view_->InvalidateForeground();
  Pump();
  TGlobalVectorHandler* handler = box->GetVectorHandler();
  ASSERT_NE(handler, nullptr);
  const double scale = handler->GetGroupStyle(kVectorGroupVelocity).scale;
  ASSERT_GT(scale, 0.0);
  MacPoint screen;
  TVector at{0.0, 0.0};
  box->GetVectorAnchor(screen, at);
  const auto velocity = [&] {
    TVector value{0.0, 0.0};
    EXPECT_TRUE(box->GetVectorValue(0, value));
    return value;
  };
  const TVector before = velocity();
  constexpr double kPixel = 0.02;

  // The dragged point snaps to the world's grid.
  const double step = window_->TrackerContext()->TrackingSnappingDistance();
  const auto snapped = [step](double value) {
    return step > 0.0 ? std::round(value / step) * step : value;
  };
  const TVector target{at.x + 1.0, at.y + 1.2};
  const TVector middle{(at.x + snapped(target.x)) / 2, (at.y + snapped(target.y)) / 2};
  EXPECT_FALSE(InkNear(On(middle.x, middle.y)));
  Drag({at, TVector(at.x + 0.5, at.y), target});
  EXPECT_NEAR(velocity().x, (snapped(target.x) - at.x) / scale, kPixel / scale);
  EXPECT_NEAR(velocity().y, (snapped(target.y) - at.y) / scale, kPixel / scale);
  EXPECT_NE(box->IsVectorShown(0), 0);
  // The arrow is drawn out to its head.
  view_->InvalidateForeground();
  Pump();
  EXPECT_TRUE(InkNear(On(middle.x, middle.y)));

  // The x head: wherever the mouse goes up or down, y stays.
  TVectorComponentFlags parts = handler->GetComponentFlags();
  parts.x = 1;
  handler->SetComponentFlags(parts);
  view_->InvalidateForeground();
  Pump();
  const TVector dragged = velocity();
  const TVector xHead{at.x + dragged.x * scale, at.y};
  const TVector xTarget{xHead.x + 1.6, at.y - 1.0};
  Drag({xHead, TVector(xHead.x + 0.5, at.y - 0.5), xTarget});
  EXPECT_NEAR(velocity().x, (snapped(xTarget.x) - at.x) / scale, kPixel / scale);
  EXPECT_DOUBLE_EQ(velocity().y, dragged.y);

  Command(101);
  EXPECT_DOUBLE_EQ(velocity().x, dragged.x);
  EXPECT_DOUBLE_EQ(velocity().y, dragged.y);
  EXPECT_NE(velocity().x, before.x);
}

}  // namespace

namespace {

// The pendulum sample in its window: a graph meter of the bob's position from the bob's meter
// menu and the bob's velocity arrow from the Vectors menu follow a run of two periods, and the
// tape takes both back to an earlier frame. The curve and the arrow are held to the pendulum's
// own equation, integrated finely.
class PendulumWindowTest : public WorldMenusTest {
 protected:
  std::string DocumentPath() override {
    return std::string(YB_SAMPLES_DIR) + "/" + sample_worlds::pendulum::kFile;
  }
};

struct Swing {
  double angle;
  double rate;
};

// The swing at each multiple of the step, from rest at the start angle.
std::vector<Swing> PendulumSwings(double step, int32_t count) {
  using namespace sample_worlds::pendulum;
  constexpr double kGravity = 9.81;
  const auto acceleration = [](double angle) { return -kGravity / kLength * std::sin(angle); };
  std::vector<Swing> swings{{kStartAngle, 0.0}};
  constexpr int kSubsteps = 200;
  const double h = step / kSubsteps;
  Swing s = swings.front();
  for (int32_t i = 1; i < count; ++i) {
    for (int k = 0; k < kSubsteps; ++k) {
      const double a1 = acceleration(s.angle), v1 = s.rate;
      const double a2 = acceleration(s.angle + h / 2 * v1), v2 = s.rate + h / 2 * a1;
      const double a3 = acceleration(s.angle + h / 2 * v2), v3 = s.rate + h / 2 * a2;
      const double a4 = acceleration(s.angle + h * v3), v4 = s.rate + h * a3;
      s.angle += h / 6 * (v1 + 2 * v2 + 2 * v3 + v4);
      s.rate += h / 6 * (a1 + 2 * a2 + 2 * a3 + a4);
    }
    swings.push_back(s);
  }
  return swings;
}

TEST_F(PendulumWindowTest, AGraphMeterAndTheVelocityArrowFollowTheRunAndTheTape) {
  using namespace sample_worlds::pendulum;
  TLink* bob = world_->FindObject(kBobId);
  ASSERT_NE(bob, nullptr);
  world_->DeselectAll();
  world_->Select(bob);
  const size_t before = world_->Objects().size();
  Command(5001);  // the bob's meter menu: its position
  ASSERT_GT(world_->Objects().size(), before);
  auto* meter = dynamic_cast<TOutput*>(world_->Objects().back());
  ASSERT_NE(meter, nullptr);
  meter->SetMeterKind(MeterKind::kGraph);
  meter->SetConnectPoints(true);
  world_->DeselectAll();
  world_->Select(bob);
  Command(kCmdShowVelocity);  // World > Vectors > Velocity
  auto* thing = dynamic_cast<TVectorThing*>(bob);
  ASSERT_NE(thing, nullptr);
  ASSERT_EQ(thing->IsVectorShown(0), 1);

  const double step = world_->GetEngine()->TimeStep();
  const double period = 2.0 * std::numbers::pi * std::sqrt(kLength / 9.81);
  const auto frames = static_cast<int16_t>(std::ceil(2.0 * period / step));
  world_->RunToFrame(frames, nullptr);
  ASSERT_EQ(world_->GetStore()->FrameCount(), frames + 1);
  const std::vector<Swing> swings = PendulumSwings(step, frames + 1);

  const auto check = [&](int16_t shown, bool curve) {
    SCOPED_TRACE(shown);
    world_->ShowFrame(shown, 1);
    view_->InvalidateForeground();
    Pump();
    const Swing& s = swings[static_cast<size_t>(shown)];
    EXPECT_NEAR(meter->Column(1)->GetCurrentValue(), shown * step, 1e-9);
    EXPECT_NEAR(meter->Column(2)->GetCurrentValue(), kLength * std::sin(s.angle), 1e-4);
    // The arrow's head: the bob's place plus the velocity scale times its velocity.
    TVector velocity{0.0, 0.0};
    ASSERT_TRUE(thing->GetVectorValue(0, velocity));
    const TVector closed{kLength * s.rate * std::cos(s.angle), kLength * s.rate * std::sin(s.angle)};
    EXPECT_NEAR(velocity.x, closed.x, 1e-3);
    EXPECT_NEAR(velocity.y, closed.y, 1e-3);
    const double scale = thing->GetVectorHandler()->GetGroupStyle(kVectorGroupVelocity).scale;
    const TVector at{kLength * std::sin(s.angle), -kLength * std::cos(s.angle)};
    EXPECT_TRUE(InkNear(On(at.x + scale * closed.x, at.y + scale * closed.y)));
    if (!curve) return;
    // The curve of the bob's x, frame by frame, within a pixel of the equation's.
    const MacRect plot = meter->GetContentFrame();
    TNumberText& time = *meter->Column(1);
    TNumberText& x = *meter->Column(2);
    const COLORREF ink = RGB16ToColorRef(x.GetColor());
    int32_t off = 0;
    int32_t inside = 0;
    for (int16_t f = 0; f <= shown; ++f) {
      const double tx = (f * step - time.GetMinimum()) / (time.GetMaximum() - time.GetMinimum());
      const double xx = (kLength * std::sin(swings[static_cast<size_t>(f)].angle) - x.GetMinimum()) /
                        (x.GetMaximum() - x.GetMinimum());
      const int h = plot.left + static_cast<int>(std::lround(tx * (plot.right - plot.left)));
      const int v = plot.bottom - static_cast<int>(std::lround(xx * (plot.bottom - plot.top)));
      // A value outside the column's range is not drawn.
      if (h < plot.left || h >= plot.right || v < plot.top || v >= plot.bottom) continue;
      ++inside;
      // Where another curve crosses, the one drawn later covers it.
      bool found = false;
      bool crossed = false;
      for (int dv = -1; dv <= 1 && !found; ++dv) {
        for (int dh = -1; dh <= 1 && !found; ++dh) {
          const COLORREF pixel =
              PixelAt(MacPoint(static_cast<int16_t>(h + dh), static_cast<int16_t>(v + dv)));
          found = pixel == ink;
          for (int c = 3; c <= 4; ++c)
            crossed = crossed || pixel == RGB16ToColorRef(meter->Column(c)->GetColor());
        }
      }
      off += found || crossed ? 0 : 1;
    }
    EXPECT_EQ(off, 0);
    EXPECT_GE(inside, 10);
  };
  check(frames, true);
  // The tape back to an earlier frame: the meter's values and the arrow follow it.
  check(static_cast<int16_t>(frames / 3), false);

  // Saved with its frames and opened again, the bob shows its velocity arrow at once, with the
  // frame's velocity, and the window draws the same meter and arrow. The time column pages one
  // width each time the frame is shown until the frame's time lies on its page.
  const auto shot = [&](const MacRect& meterFrame) {
    world_->DeselectAll();
    for (int i = 0; i < 4; ++i) world_->ShowFrame(frames, 1);
    view_->InvalidateForeground();
    Pump();
    std::vector<COLORREF> pixels;
    const MacPoint bob = On(0.0, -kLength);
    // The bob and its arrow, which stay within 40 pixels of the bob's lowest place.
    for (int16_t v = -40; v <= 40; ++v)
      for (int16_t h = -40; h <= 40; ++h)
        pixels.push_back(PixelAt(MacPoint(static_cast<int16_t>(bob.h + h), static_cast<int16_t>(bob.v + v))));
    for (int16_t v = meterFrame.top; v < meterFrame.bottom; ++v)
      for (int16_t h = meterFrame.left; h < meterFrame.right; ++h) pixels.push_back(PixelAt(MacPoint(h, v)));
    return pixels;
  };
  const MacRect meterFrame = meter->GetFrame();
  const std::vector<COLORREF> drawn = shot(meterFrame);
  const auto inked = std::count_if(drawn.begin(), drawn.begin() + 81 * 81,
                                   [](COLORREF pixel) { return pixel != kWhite; });
  EXPECT_GT(inked, 20);
  TVector shownVelocity{0.0, 0.0};
  ASSERT_TRUE(thing->GetVectorValue(0, shownVelocity));
  documents_->Documents().front()->Document().WriteDocument(path_.string());
  TOpenDocumentCommand open(path_.string());
  open.OnOpened([&](TQVDoc& document) {
    world_ = &document.World();
    program_documents::WithoutFurniture(*world_);
    documents_->Open(open.TakeDocument(), open.Path());
  });
  app_->Commands().HandleCommand(&open);
  ASSERT_EQ(documents_->Documents().size(), 2u);
  window_ = documents_->Documents().back()->WorldWindow();
  ASSERT_NE(window_, nullptr);
  view_ = window_->MainView();
  Pump();
  world_->Scale().SetConstant(kPixelsPerMetre);
  view_->CentreOrigin();
  view_->ScaleChanged();
  const std::vector<COLORREF> again = shot(meterFrame);
  auto* read = dynamic_cast<TVectorThing*>(world_->FindObject(kBobId));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->ArrowCount(), 1);
  TVector readVelocity{0.0, 0.0};
  ASSERT_TRUE(read->GetVectorValue(0, readVelocity));
  EXPECT_EQ(readVelocity, shownVelocity);
  int32_t differ = 0;
  for (size_t i = 0; i < again.size(); ++i) differ += again[i] != drawn[i];
  EXPECT_EQ(differ, 0);
}

}  // namespace

namespace {

// The two charges in orbit in their window: the electrostatic arrows from the Vectors menu show
// each charge's pull towards the other after a run, with the head at the charge plus the force
// scale times k q1 q2 / r^2 along the line between them.
class ChargesWindowTest : public WorldMenusTest {
 protected:
  std::string DocumentPath() override {
    return std::string(YB_SAMPLES_DIR) + "/" + sample_worlds::charges::kFile;
  }
  // Whether the colour is drawn within two pixels of the point.
  bool ColourNear(const MacPoint& point, COLORREF colour) {
    for (int16_t dv = -2; dv <= 2; ++dv)
      for (int16_t dh = -2; dh <= 2; ++dh)
        if (PixelAt(MacPoint(static_cast<int16_t>(point.h + dh),
                             static_cast<int16_t>(point.v + dv))) == colour)
          return true;
    return false;
  }
};

TEST_F(ChargesWindowTest, ElectrostaticArrowsPointAtEachOtherWithTheFieldsForce) {
  using namespace sample_worlds::charges;
  std::vector<TVectorThing*> charges;
  for (int16_t id : {kPositiveId, kNegativeId}) {
    world_->DeselectAll();
    world_->Select(world_->FindObject(id));
    Command(kCmdShowElectrostatic);  // World > Vectors > Electrostatic
    charges.push_back(dynamic_cast<TVectorThing*>(world_->FindObject(id)));
    ASSERT_NE(charges.back(), nullptr);
    ASSERT_EQ(charges.back()->IsVectorShown(7), 1);
  }
  world_->DeselectAll();
  constexpr int16_t kFrames = 30;
  world_->RunToFrame(kFrames, nullptr);
  constexpr int16_t kShown = 20;
  world_->ShowFrame(kShown, 1);
  view_->InvalidateForeground();
  Pump();

  const TFrameStore& store = *world_->GetStore();
  const TVector at[2] = {{store.Value(kShown, 0), store.Value(kShown, 1)},
                         {store.Value(kShown, 8), store.Value(kShown, 9)}};
  // Turned a good way round, so that the arrows lie across the pixel grid.
  EXPECT_GT(std::abs(at[0].y), 0.2);
  TGlobalVectorHandler& handler = *charges[0]->GetVectorHandler();
  const TVectorGroupStyle style = handler.GetGroupStyle(kVectorGroupForce);
  const auto headsIn = [&](COLORREF ink) {
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      const TVector& self = at[i];
      const TVector& other = at[1 - i];
      const double dx = other.x - self.x, dy = other.y - self.y, r = std::hypot(dx, dy);
      const TVector force{kConstant * dx / (r * r * r), kConstant * dy / (r * r * r)};
      const TVector head{self.x + style.scale * force.x, self.y + style.scale * force.y};
      EXPECT_TRUE(ColourNear(On(head.x, head.y), ink));
      EXPECT_GT(std::hypot(head.x - self.x, head.y - self.y) * kPixelsPerMetre, 10.0);
      // Nothing points away from the other charge.
      EXPECT_FALSE(InkNear(On(2 * self.x - head.x, 2 * self.y - head.y)));
    }
  };
  headsIn(RGB16ToColorRef(style.colour));
  // A new force colour redraws the window's arrows in it.
  const RGB16Color red{0xFFFF, 0, 0};
  handler.SetColourProperty(kTagForceColour, red);
  Pump();
  headsIn(RGB16ToColorRef(red));
}

}  // namespace

namespace {

// Every command item of the menu and its submenus, with its label.
void ForEachItem(HMENU menu, const std::function<void(UINT, const std::string&)>& visit) {
  for (int32_t position = 0; position < GetMenuItemCount(menu); ++position) {
    if (const HMENU submenu = GetSubMenu(menu, position)) {
      ForEachItem(submenu, visit);
      continue;
    }
    const UINT id = GetMenuItemID(menu, position);
    if (id == 0 || id == kMenuNotFound) continue;
    char label[128] = {};
    GetMenuString(menu, static_cast<UINT>(position), label, sizeof label, MF_BYPOSITION);
    visit(id, label);
  }
}

// The selected objects' Input and Meter menus.
constexpr const char* kObjectMenus[] = {
    "InPinMenu",       "InSpringMenu",   "InDampSpringMenu", "InRSpringMenu", "InDamperMenu",
    "InRopeMenu",      "InRRopeMenu",    "InActuatorMenu",   "InMotorMenu",   "InForceMenu",
    "InTorqueMenu",    "OutLConstrMenu", "OutRConstrMenu",   "OutPinMenu",    "OutForceMenu",
    "OutTorqueMenu",   "InGearMenu",     "OutGearMenu",      "InMassMenu",    "OutMassMenu",
    "InRectangleMenu", "InSquareMenu",   "InCircleMenu",     "InPointMenu",   "OutPointMenu",
    "OutCOMMenu",      "OutInputMenu"};

class CommandTableTest : public WorldMenusTest {
 protected:
  void SetUp() override {
    WorldMenusTest::SetUp();
    // The application asks the program for the world in front, as the program answers.
    app_->Commands().GetServices().frontDocument = [this] { return world_->GetDocument(); };
  }
  // Every item of the bar that the table greys now is greyed there, and neither the
  // application's switch (which every chosen item and key goes through) nor the world's makes
  // the command of an item the table greys, on the bar or on the normal bar, or changes the
  // document. Answers how many were greyed.
  int32_t ExpectGreyedItemsDropped(const char* state) {
    SetUpMenus();
    const HMENU bar = GetMenu(main_->m_hWnd);
    const auto dropped = [&](UINT id, const std::string& label) {
      const int16_t command = TCommandStateTable::ItemCommand(id);
      if (TCommandStateTable::Offered(command, world_)) return false;
      const int32_t before = Changes();
      EXPECT_EQ(app_->Commands().MenuIdToCommand(static_cast<int32_t>(id)), nullptr)
          << state << ": " << label;
      bool handled = false;
      const std::unique_ptr<TCommandCore> made(TWorldMenus(*view_).DoMenuCommand(command, handled));
      EXPECT_EQ(made, nullptr) << state << ": " << label;
      EXPECT_EQ(Changes(), before) << state << ": " << label;
      return true;
    };
    int32_t greyed = 0;
    ForEachItem(bar, [&](UINT id, const std::string& label) {
      if (!dropped(id, label)) return;
      ++greyed;
      EXPECT_NE(GetMenuState(bar, id, MF_BYCOMMAND) & MF_GRAYED, 0u) << state << ": " << label;
    });
    const HMENU normal = LoadMenuResource(MAKEINTRESOURCEA(20000));
    ForEachItem(normal, [&](UINT id, const std::string& label) { greyed += dropped(id, label); });
    DestroyMenu(normal);
    return greyed;
  }
};

TEST_F(CommandTableTest, EveryItemOfTheMenusHasOneRow) {
  const auto rows = TCommandStateTable::Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_LE(rows[i].first, rows[i].last) << rows[i].what;
    for (size_t j = i + 1; j < rows.size(); ++j)
      EXPECT_TRUE(rows[i].last < rows[j].first || rows[j].last < rows[i].first)
          << rows[i].what << " and " << rows[j].what << " share commands";
  }
  const auto expectRow = [](UINT id, const std::string& label) {
    EXPECT_NE(TCommandStateTable::Find(TCommandStateTable::ItemCommand(id)), nullptr)
        << "no row for " << label << " (" << id << ")";
  };
  for (const LPCSTR name : {MAKEINTRESOURCEA(20000), LPCSTR{"PLAYERMODE"}}) {
    const HMENU bar = LoadMenuResource(name);
    ASSERT_NE(bar, nullptr);
    for (int32_t position = 0; position < GetMenuItemCount(bar); ++position) {
      char title[64] = {};
      GetMenuString(bar, static_cast<UINT>(position), title, sizeof title, MF_BYPOSITION);
      // The tools are the palette's; Help holds only About.
      if (std::string(title) == "&Tools") continue;
      ForEachItem(GetSubMenu(bar, position), expectRow);
    }
    DestroyMenu(bar);
  }
  for (const char* name : kObjectMenus) {
    const HMENU menu = LoadMenuResource(name);
    ASSERT_NE(menu, nullptr) << name;
    ForEachItem(menu, expectRow);
    DestroyMenu(menu);
  }
}

TEST_F(CommandTableTest, WhatTheTableGreysIsGreyedAndItsCommandDropped) {
  world_->Select(world_->FindObject(kBoxId));
  ASSERT_EQ(TCommandStateTable::StateOf(kCmdDuplicate, world_),
            TCommandStateTable::State::kAtStart);
  // At the start every item is offered: its handler alone decides.
  EXPECT_EQ(ExpectGreyedItemsDropped("at the start"), 0);

  // A run in the world's running list: the world runs.
  std::unique_ptr<TCommand> run = world_->MakeRunCommand(kCmdRun, 1);
  ASSERT_EQ(TCommandStateTable::StateOf(kCmdDuplicate, world_),
            TCommandStateTable::State::kRunning);
  EXPECT_GT(ExpectGreyedItemsDropped("during a run"), 0);
  run.reset();

  Command(kCmdEnterPlayerMode);
  ASSERT_EQ(TCommandStateTable::StateOf(kCmdDuplicate, world_), TCommandStateTable::State::kPlayer);
  EXPECT_GT(ExpectGreyedItemsDropped("in player mode"), 0);
}

// A world that plays takes no edits: Undo is grey there and its key gives nothing back. Edited
// again, the world has its history as it was.
TEST_F(CommandTableTest, InPlayerModeUndoIsGreyAndItsKeyGivesNothingBack) {
  const auto undoItem = [&] {
    SetUpMenus();
    return GetMenuItemText(GetMenu(main_->m_hWnd), 101, MF_BYCOMMAND);
  };
  world_->Select(world_->FindObject(kBoxId));
  Command(kCmdClear);
  ASSERT_EQ(world_->FindObject(kBoxId), nullptr);
  const std::string label = undoItem();
  ASSERT_FALSE(Greyed(101));

  Command(kCmdEnterPlayerMode);
  SetUpMenus();
  EXPECT_TRUE(Greyed(101));
  const int32_t changes = Changes();
  Command(101);
  EXPECT_EQ(world_->FindObject(kBoxId), nullptr) << "Undo gave the box back in player mode";
  EXPECT_EQ(Changes(), changes);

  Command(kCmdLeavePlayerMode);
  EXPECT_EQ(undoItem(), label);
  EXPECT_FALSE(Greyed(101));
  Command(101);
  EXPECT_NE(world_->FindObject(kBoxId), nullptr);
}

TEST_F(CommandTableTest, AStopThenActCommandFindsTheRunEnded) {
  std::unique_ptr<TCommand> run = world_->MakeRunCommand(kCmdRun, 1);
  ASSERT_EQ(TCommandStateTable::AnswerFor(kCmdReload, world_),
            TCommandStateTable::Answer::kStopThenAct);
  std::unique_ptr<TCommandCore> reload(app_->Commands().MenuIdToCommand(kCmdReload));
  ASSERT_NE(reload, nullptr);
  // The run left the world's list before the command was made: nothing waits for it.
  EXPECT_NE(run->IsDone(), 0);
  EXPECT_TRUE(world_->RunningCommands().empty());
  EXPECT_EQ(world_->FirstRunningCommand(), nullptr);
}

// Stops the run it is told of at its first frame, after trying commands as the user would.
class TryingListener : public TRunListener {
 public:
  explicit TryingListener(std::function<void()> tryCommands) : try_(std::move(tryCommands)) {}
  void FrameShown(TCommand& command, int16_t frame) override {
    if (command.IsStopped() != 0 || frame < 1) return;
    try_();
    command.Stop();
  }
  bool TargetReached(TCommand&) override { return false; }
  void RunStopped(TCommand&) override {}

 private:
  std::function<void()> try_;
};

TEST_F(CommandTableTest, DuringAScriptsRunCommandsAreRefusedWithAWordButStop) {
  world_->Select(world_->FindObject(kBoxId));
  bool tried = false;
  TryingListener listener([&] {
    tried = true;
    EXPECT_EQ(TCommandStateTable::StateOf(kCmdDuplicate, world_),
              TCommandStateTable::State::kScriptRunning);
    std::unique_ptr<TCommandCore> duplicate = Made(kCmdDuplicate);
    EXPECT_NE(dynamic_cast<TRefusalCommand*>(duplicate.get()), nullptr);
    EXPECT_THROW(app_->Commands().MenuIdToCommand(kCmdDuplicate), QVException);
    EXPECT_EQ(TCommandStateTable::AnswerFor(kCmdStop, world_), TCommandStateTable::Answer::kAct);
  });
  // Performed at once, as a script performs it: never queued.
  std::unique_ptr<TCommand> run = world_->MakeRunCommand(kCmdRun, 1);
  run->SetListener(&listener);
  run->SetFreeWhenDone(0);
  app_->Commands().HandleCommand(run.get());
  EXPECT_TRUE(tried);
  EXPECT_NE(run->IsDone(), 0);
  EXPECT_EQ(TCommandStateTable::StateOf(kCmdDuplicate, world_),
            TCommandStateTable::State::kLaterFrame);
}

}  // namespace
