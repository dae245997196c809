// A data table loaded by the world's Read Data Table command (the file typed into its open
// dialog) drives a table input that sets the spring constant of the spring-and-pin world: the
// run swings with the period of the table's constant; saved and reopened, the input keeps the
// table. The read is a change of the world like any edit: counted, undone and redone whole,
// and asked about first when the world shows a frame of a run.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "bodies/Shapes.h"
#include "constraints/Springs.h"
#include "exchange/tables/DataTable.h"
#include "exchange/tables/LoadTableCommand.h"
#include "inout/gadgets/GadgetFinishing.h"
#include "inout/inputs/Input.h"
#include "model/command/DocumentInUse.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Control.h"
#include "platform/win32/Input.h"
#include "platform/win32/Menu.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/OpenFileDialog.h"
#include "platform/win32/Window.h"
#include "scripting/objects/APIInput.h"
#include "tests/app/SampleFixture.h"
#include "tests/app/SavedDocuments.h"
#include "tests/app/SketchFixture.h"
#include "tests/platform/win32/DialogTestSupport.h"
#include "tools/samples/SampleWorlds.h"

namespace {

using namespace sample_worlds;

constexpr int16_t kTableInputId = 91;

class TableInputRunTest : public SampleFixture {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    UseVirtualClock(0);
    RegisterStandardControls();
    SampleFixture::SetUp();
    folder_ = std::filesystem::temp_directory_path() / ("yb-table-run-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    SetIdleScript(nullptr);
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
    SampleFixture::TearDown();
    ResetWindowSystem();
    UseProcessClock();
  }
  // The box swings about x = 1 with amplitude 0.5 and angular frequency sqrt(k / m), m = 1.
  static void ExpectSwing(TWorldDoc& world, double k) {
    auto* box = world.FindObject(kBoxId);
    ASSERT_NE(box, nullptr);
    auto* rectangle = dynamic_cast<TRectangle*>(box);
    ASSERT_NE(rectangle, nullptr);
    RunAndShow(world, 2.0, [&](int16_t frame, double t) {
      EXPECT_NEAR(rectangle->PositionX()->GetValue(), 1.0 + 0.5 * std::cos(std::sqrt(k) * t), 1e-6)
          << frame;
    });
  }

  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

TEST_F(TableInputRunTest, TableLoadedByTheCommandDrivesTheRun) {
  std::ofstream(folder_ / "stiff.dta", std::ios::binary) << "time k\r\n0 36\r\n100 36\r\n";
  auto document = Open(kSpringAndPinFile);
  TWorldDoc& world = document->World();
  auto* spring = dynamic_cast<TLSpring*>(world.FindObject(kSpringId));
  ASSERT_NE(spring, nullptr);

  auto made = std::make_unique<TInput>();
  made->Initialize();
  made->SetIdentifier(kTableInputId);
  TInput& input = *made;
  world.AdoptObject(std::move(made));
  ASSERT_TRUE(FinishInputControls(TSpringBase::kCommandConstantInput, input, nullptr, spring));
  input.SetKind(TInputKind::kTable);

  // The user types the file's path into the command's open dialog, which starts in the world's
  // own folder.
  std::string title;
  const std::string typed = (folder_ / "stiff.dta").string();
  ScriptUser({[&title, &typed] {
                title = GetWindowTextString(GetOpenFileDialogWindow());
                for (const char c : typed)
                  InjectCharacter(static_cast<uint8_t>(c));
              },
              [] { InjectKeyStroke(VK_RETURN); }});
  TDataTableManager& manager = DataTableManagerFor(world);
  const std::unique_ptr<TCommandCore> read(manager.DoMenuCommand(TDataTableManager::kCmdLoadTable));
  ASSERT_NE(read, nullptr);
  read->Perform();
  EXPECT_EQ(title, "Read a data table");
  ASSERT_EQ(manager.Tables().size(), 1u);
  input.SetDataTable(manager.Tables()[0]);
  ExpectSwing(world, 36.0);
  EXPECT_EQ(input.GetValue(), 36.0);

  const std::string saved = (folder_ / "driven.yb").string();
  document->WriteDocument(saved);
  auto reopened = std::make_unique<TQVDoc>();
  reopened->ReadDocument(saved);
  auto* kept = dynamic_cast<TInput*>(reopened->World().FindObject(kTableInputId));
  ASSERT_NE(kept, nullptr);
  auto* table = dynamic_cast<TDataTable*>(kept->GetDataTable());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetRowCount(), 2);
  reopened->World().ShowFrame(0, 1);
  ExpectSwing(reopened->World(), 36.0);
}

// The menu road in the program: World > Read Data Table with a table input selected.
class ReadDataTableCommandTest : public SketchFixture {
 protected:
  static constexpr int16_t kReadDataTable = 1125;
  static constexpr int16_t kUndo = 101;

  void SetUp() override {
    SketchFixture::SetUp();
    folder_ = std::filesystem::temp_directory_path() /
              ("yb-table-command-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    auto* spring = dynamic_cast<TLSpring*>(world_->FindObject(kSpringId));
    ASSERT_NE(spring, nullptr);
    auto made = std::make_unique<TInput>();
    made->Initialize();
    made->SetIdentifier(kTableInputId);
    input_ = made.get();
    world_->AdoptObject(std::move(made));
    ASSERT_TRUE(FinishInputControls(TSpringBase::kCommandConstantInput, *input_, nullptr, spring));
    input_->SetKind(TInputKind::kTable);
    world_->Select(input_);
    // The program's start-up hands the menu's read to the front world: here, the sample's.
    auto& services = app_->Commands().GetServices();
    services.frontDocument = [this] { return world_->GetDocument(); };
    services.loadTableFrontWorld = [this](int16_t command) -> TCommandCore* {
      return MakeLoadTableCommand(command, *world_).release();
    };
  }
  void TearDown() override {
    SetIdleScript(nullptr);
    app_->Commands().DropAllCommands();
    std::filesystem::remove_all(folder_);
    SketchFixture::TearDown();
  }
  int32_t Changes() const { return world_->GetDocument()->GetChangeCount(); }
  std::vector<uint8_t> Saved() const { return program_documents::SavedWithoutPlacement(*world_); }
  // Whether the world saves as the bytes, saying where it differs when it does not.
  ::testing::AssertionResult SavesAs(const std::vector<uint8_t>& bytes) const {
    const std::vector<uint8_t> now = Saved();
    if (now == bytes) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << program_documents::DescribeDifference(bytes, now);
  }
  std::string UndoLabel() {
    app_->Commands().SetupTheMenus();
    return GetMenuItemText(GetMenu(main_->m_hWnd), kUndo, MF_BYCOMMAND);
  }
  // World > Read Data Table, the file typed into its open dialog.
  void Read(const std::string& name, const std::string& text) {
    const std::string path = (folder_ / name).string();
    std::ofstream(path) << text;
    ScriptUser({[path] {
                  for (const char c : path) InjectCharacter(static_cast<uint8_t>(c));
                },
                [] { InjectKeyStroke(VK_RETURN); }});
    Command(kReadDataTable);
    SetIdleScript(nullptr);
  }
  TDataTable* Followed() const { return dynamic_cast<TDataTable*>(input_->GetDataTable()); }
  size_t TableCount() const {
    TDataTableManager* manager = FindDataTableManager(*world_);
    return manager != nullptr ? manager->Tables().size() : 0;
  }

  std::filesystem::path folder_;
  TInput* input_ = nullptr;
};

TEST_F(ReadDataTableCommandTest, TheReadIsOneChangeThatUndoTakesBackAndRedoBringsBack) {
  const std::vector<uint8_t> before = Saved();
  const int32_t changes = Changes();
  Read("stiff.dta", "time k\n0 36\n100 36\n");
  ASSERT_NE(Followed(), nullptr) << "the selected table input does not follow the table read";
  EXPECT_EQ(Followed()->GetRowCount(), 2);
  EXPECT_EQ(Changes(), changes + 1) << "the read left the world unmarked";
  EXPECT_NE(UndoLabel().find("Read Data Table"), std::string::npos) << UndoLabel();
  const std::vector<uint8_t> after = Saved();
  ASSERT_NE(after, before);

  Command(kUndo);
  EXPECT_EQ(Followed(), nullptr);
  EXPECT_EQ(TableCount(), 0u);
  EXPECT_TRUE(SavesAs(before)) << "Undo did not give back the world before the read";
  Command(kUndo);
  ASSERT_NE(Followed(), nullptr) << "Redo did not bring the table back to the input";
  EXPECT_DOUBLE_EQ(Followed()->Lookup(50.0, 1, 2), 36.0);
  EXPECT_EQ(TableCount(), 1u);
  EXPECT_TRUE(SavesAs(after));
}

// The input's earlier table, used by no one else, goes with the read and comes back with Undo.
TEST_F(ReadDataTableCommandTest, ATableTheInputLetGoOfComesBackWithTheUndo) {
  Read("soft.dta", "time k\n0 4\n100 4\n");
  ASSERT_NE(Followed(), nullptr);
  const std::vector<uint8_t> withSoft = Saved();
  Read("stiff.dta", "time k\n0 36\n100 36\n");
  ASSERT_NE(Followed(), nullptr);
  EXPECT_DOUBLE_EQ(Followed()->Lookup(1.0, 1, 2), 36.0);
  EXPECT_EQ(TableCount(), 1u) << "the table no one uses stayed";
  const std::vector<uint8_t> withStiff = Saved();

  Command(kUndo);
  ASSERT_NE(Followed(), nullptr) << "Undo left the input without its earlier table";
  EXPECT_DOUBLE_EQ(Followed()->Lookup(1.0, 1, 2), 4.0);
  EXPECT_EQ(TableCount(), 1u);
  EXPECT_TRUE(SavesAs(withSoft));
  Command(kUndo);
  ASSERT_NE(Followed(), nullptr);
  EXPECT_DOUBLE_EQ(Followed()->Lookup(1.0, 1, 2), 36.0);
  EXPECT_TRUE(SavesAs(withStiff));
}

// A file that is no table, or a dialog given up, changes nothing and leaves the Undo before.
TEST_F(ReadDataTableCommandTest, AReadThatFailsOrIsGivenUpLeavesTheWorldAndItsUndo) {
  const std::vector<uint8_t> before = Saved();
  const int32_t changes = Changes();
  const std::string label = UndoLabel();
  ScriptUser({[] { InjectKeyStroke(VK_ESCAPE); }});
  Command(kReadDataTable);
  EXPECT_TRUE(SavesAs(before)) << "a world without tables took a table manager";

  int32_t alerts = 0;
  const std::string path = (folder_ / "words.dta").string();
  std::ofstream(path) << "time k\n0 1\n1 2 3\n";
  SetIdleScript([&, typed = false]() mutable {
    if (!typed) {
      for (const char c : path) InjectCharacter(static_cast<uint8_t>(c));
      InjectKeyStroke(VK_RETURN);
      typed = true;
    } else if (GetMessageBoxWindow() != nullptr) {
      ++alerts;
      InjectKeyStroke(VK_RETURN);
    }
    return true;
  });
  Command(kReadDataTable);
  SetIdleScript(nullptr);
  EXPECT_EQ(alerts, 1) << "the bad file was not reported";
  EXPECT_TRUE(SavesAs(before));
  EXPECT_EQ(Changes(), changes);
  EXPECT_EQ(UndoLabel(), label);
}

// At a frame of a run the read asks once whether to go back to the start; No reads nothing.
TEST_F(ReadDataTableCommandTest, AtALaterFrameTheReadAsksOnceAndNoReadsNothing) {
  world_->RunToFrame(3, nullptr);
  world_->ShowFrame(3, 1);
  ASSERT_GT(world_->CurrentFrame(), 0);
  const int32_t changes = Changes();
  int32_t questions = 0;
  int32_t dialogs = 0;
  SetIdleScript([&] {
    if (GetMessageBoxWindow() != nullptr) {
      ++questions;
      InjectKeyStroke('N');
    } else if (GetOpenFileDialogWindow() != nullptr) {
      ++dialogs;
      InjectKeyStroke(VK_ESCAPE);
    }
    return true;
  });
  Command(kReadDataTable);
  SetIdleScript(nullptr);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(dialogs, 0) << "No still asked for a file";
  EXPECT_EQ(Followed(), nullptr);
  EXPECT_EQ(FindDataTableManager(*world_), nullptr);
  EXPECT_EQ(Changes(), changes);
  EXPECT_EQ(world_->CurrentFrame(), 3);
}

// A script's Input.ReadTable takes the menu's road for its one input, selected or not: one
// marked change that Undo takes back whole; at a frame of a run it asks once, and No reads
// nothing and fails the call.
TEST_F(ReadDataTableCommandTest, AScriptsReadIsTheSameChangeAndAsksOnceAtALaterFrame) {
  const std::string path = (folder_ / "stiff.dta").string();
  std::ofstream(path) << "time k\n0 36\n100 36\n";
  world_->DeselectAll();
  TAPIInput script(nullptr, input_, nullptr);
  const std::vector<uint8_t> before = Saved();
  const int32_t changes = Changes();
  {
    const TScriptCall call;
    EXPECT_EQ(script.ReadTable(Str255(path.c_str())).code, 0);
  }
  ASSERT_NE(Followed(), nullptr) << "the script's input does not follow the table read";
  EXPECT_EQ(Changes(), changes + 1) << "the read left the world unmarked";
  EXPECT_NE(UndoLabel().find("Read Data Table"), std::string::npos) << UndoLabel();
  Command(kUndo);
  EXPECT_EQ(Followed(), nullptr);
  EXPECT_TRUE(SavesAs(before)) << "Undo did not give back the world before the read";

  world_->RunToFrame(3, nullptr);
  world_->ShowFrame(3, 1);
  int32_t questions = 0;
  SetIdleScript([&] {
    if (GetMessageBoxWindow() != nullptr) {
      ++questions;
      InjectKeyStroke('N');
    }
    return true;
  });
  {
    const TScriptCall call;
    EXPECT_NE(script.ReadTable(Str255(path.c_str())).code, 0);
    EXPECT_TRUE(call.Refused());
  }
  SetIdleScript(nullptr);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(Followed(), nullptr);
  EXPECT_EQ(world_->CurrentFrame(), 3);
}

}  // namespace
