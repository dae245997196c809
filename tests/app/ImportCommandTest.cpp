// The Import command end to end: the open dialog picked by keys, only DXF files (in any case)
// read with the drawing import mode, the view zoomed after an import and left alone otherwise,
// and the busy flag and import mode back at 0 on every way out.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/TApp.h"
#include "core/Alert.h"
#include "core/Failure.h"
#include "model/command/CommandCore.h"
#include "model/world/QVDoc.h"
#include "model/world/WorldDisplay.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Control.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/OpenFileDialog.h"
#include "platform/win32/Window.h"
#include "tests/platform/win32/DialogTestSupport.h"
#include "ui/periphery/ImportCommand.h"

namespace {

// Runs the Import command through its open dialog with scripted keys, while RecordImport takes the
// place of the drawing importer. RecordImport is a free function and cannot reach the fixture, so
// the two share globals: g_document lets it read the import mode in mid-call, and g_seen keeps
// what it saw. Setting fails beforehand makes it throw. SetUp starts each test with a fresh
// record, and the mode and busy fields start at -1 so that a call that never came cannot pass for
// a 0 or a 1.
struct ImportSeen {
  int calls = 0;
  std::string path;
  int16_t modeDuring = -1;
  int16_t busyDuring = -1;
  bool fails = false;
};
ImportSeen g_seen;
TQVDoc* g_document = nullptr;

// Samples the mode and the busy flag during the call, since both are expected back at 0 once the
// command is over. The record is filled before the throw, so a failing import still counts as a
// call.
void RecordImport(const std::string& path, double, std::vector<uint8_t>& text, std::string&) {
  ++g_seen.calls;
  g_seen.path = path;
  g_seen.modeDuring = g_document->GetImportMode();
  g_seen.busyDuring = CommandBusyFlag();
  if (g_seen.fails) ThrowFailure(-25001, 0);
  const std::string world =
      "ZAZU YB3X \"Version 2.5\" IE64 MSWindows 0 0 0 0\n10000 \"    \"\n-1\n-1\n";
  text.assign(world.begin(), world.end());
}

// Lets the document have a display without a window: the overrides do nothing or answer fixed
// values, and only zooms to the extents are counted.
class ZoomCountingDisplay : public TWorldDisplay {
 public:
  bool GetShowGrid() const override { return false; }
  void SetShowGrid(bool) override {}
  void ZoomToExtents() override { ++zooms; }
  void UpdateView() override {}
  TWindowPlacement GetPlacement() const override { return {}; }
  void SetPlacement(const TWindowPlacement&) override {}
  void ApplyWindowSettings() override {}
  void SetShown(bool) override {}
  void FocusView() override {}
  MacPoint WorldToPixel(const TVector&) override { return MacPoint(0, 0); }
  MacRect ExtentInPort() const override { return MacRect{0, 0, 100, 100}; }
  void ScrollToOrigin(double, double) override {}
  int zooms = 0;
};

class ImportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    UseVirtualClock(0);
    RegisterStandardControls();
    app_.LoadResourceDlls();
    app_.InitUnits();
    folder_ = std::filesystem::temp_directory_path() /
              ("yb-import-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // All three files hold the same text, so only the name can decide which of them is imported.
    for (const char* name : {"PLAN.DXF", "plan.Dxf", "notes.txt"})
      std::ofstream(folder_ / name) << "0\nSECTION\n";
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    // A document without a folder of its own is imported from the user's home.
    if (const char* home = std::getenv("HOME")) previousHome_ = home;
    setenv("HOME", folder_.c_str(), 1);
    document_ = std::make_unique<TQVDoc>();
    document_->World().SetDisplay(&display_);
    g_document = document_.get();
    g_seen = ImportSeen();
    TQVDoc::SetDrawingImporter(&RecordImport);
    CommandBusyFlag() = 0;
  }
  // The order matters: the document lets go of the display and is destroyed before the units and
  // resources go, and the working folder is put back before the scratch folder under it is
  // deleted.
  void TearDown() override {
    SetIdleScript(nullptr);
    TQVDoc::SetDrawingImporter(nullptr);
    document_->World().SetDisplay(nullptr);
    document_.reset();
    g_document = nullptr;
    std::filesystem::current_path(previousFolder_);
    if (previousHome_.has_value()) setenv("HOME", previousHome_->c_str(), 1);
    else unsetenv("HOME");
    std::filesystem::remove_all(folder_);
    app_.TermUnits();
    app_.FreeResourceDlls();
    ResetWindowSystem();
    UseProcessClock();
  }
  // Types the text into the open dialog: letters by their keys (Shift for capitals), anything
  // else as the character it makes.
  static void Type(const std::string& text) {
    // A letter's virtual-key code is that of its capital: 'P' is key P under Shift, 'l' is key L
    // without it, and '.' goes in as a character.
    for (const char c : text) {
      if (std::isupper(static_cast<unsigned char>(c))) {
        InjectKey(VK_SHIFT, true);
        InjectKeyStroke(c);
        InjectKey(VK_SHIFT, false);
      } else if (std::islower(static_cast<unsigned char>(c))) {
        InjectKeyStroke(std::toupper(static_cast<unsigned char>(c)));
      } else {
        InjectCharacter(static_cast<uint8_t>(c));
      }
    }
  }
  // Performs the command while a user types the name and presses the key.
  void ImportTyping(const std::string& name, int32_t key = VK_RETURN) {
    // The steps are handed over before the command starts, because the dialog they work on is open
    // only while Perform runs. For the same reason the title and label are copied inside the first
    // step, for the test to compare afterwards.
    ScriptUser({[this, name] {
                  dialogTitle_ = GetWindowTextString(GetOpenFileDialogWindow());
                  nameLabel_ = GetWindowTextString(
                      GetDlgItem(GetOpenFileDialogWindow(), kFileNameLabelId));
                  Type(name);
                },
                [key] { InjectKeyStroke(key); }});
    TImportCommand command;
    command.Initialize(kImportCommandNumber, document_.get());
    command.Perform();
  }

  TApp app_;
  std::filesystem::path folder_;
  // Stays empty when HOME was not set, so that TearDown removes the variable instead of leaving it
  // blank.
  std::optional<std::string> previousHome_;
  std::filesystem::path previousFolder_;
  std::unique_ptr<TQVDoc> document_;
  ZoomCountingDisplay display_;
  std::string dialogTitle_;
  std::string nameLabel_;
};

TEST_F(ImportCommandTest, ADxfFilePickedByKeysIsReadAsADrawingAndTheViewZoomed) {
  ImportTyping("PLAN.DXF");
  EXPECT_EQ(dialogTitle_, "Import");
  EXPECT_EQ(nameLabel_, "File &name:");
  ASSERT_EQ(g_seen.calls, 1);
  EXPECT_EQ(std::filesystem::path(g_seen.path), folder_ / "PLAN.DXF");
  EXPECT_EQ(g_seen.modeDuring, kImportDrawingMode);
  EXPECT_EQ(g_seen.busyDuring, 1);
  EXPECT_EQ(display_.zooms, 1);
  EXPECT_EQ(CommandBusyFlag(), 0);
  EXPECT_EQ(document_->GetImportMode(), 0);

  // The same document imports again, so the counts run on from 1 to 2.
  ImportTyping("plan.Dxf");
  EXPECT_EQ(g_seen.calls, 2);
  EXPECT_EQ(display_.zooms, 2);
}

// Escape leaves the dialog without a choice, while notes.txt is accepted there and must be turned
// down by its extension; neither may reach the importer or zoom the view.
TEST_F(ImportCommandTest, CancellingOrAnotherKindOfFileImportsNothing) {
  ImportTyping("PLAN.DXF", VK_ESCAPE);
  ImportTyping("notes.txt");
  EXPECT_EQ(g_seen.calls, 0);
  EXPECT_EQ(display_.zooms, 0);
  EXPECT_EQ(CommandBusyFlag(), 0);
  EXPECT_EQ(document_->GetImportMode(), 0);
}

TEST_F(ImportCommandTest, AFailedImportLeavesTheProgramFreeAndTheViewAlone) {
  g_seen.fails = true;
  EXPECT_THROW(ImportTyping("PLAN.DXF"), QVException);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(CommandBusyFlag(), 0);
  EXPECT_EQ(document_->GetImportMode(), 0);
  EXPECT_EQ(display_.zooms, 0);

  // A file that cannot be opened fails before anything is read.
  g_seen = ImportSeen();
  std::filesystem::permissions(folder_ / "PLAN.DXF", std::filesystem::perms::none);
  // A privileged user can read the file whatever its permissions, so the check runs only where
  // access is really denied. The fresh record has fails off, so the exception cannot come from the
  // importer.
  if (::access((folder_ / "PLAN.DXF").c_str(), R_OK) != 0) {
    EXPECT_THROW(ImportTyping("PLAN.DXF"), QVException);
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_EQ(CommandBusyFlag(), 0);
    EXPECT_EQ(document_->GetImportMode(), 0);
  }
}

TEST_F(ImportCommandTest, WithoutADrawingImporterTheDocumentRefusesTheDrawing) {
  TQVDoc::SetDrawingImporter(nullptr);
  // Caught by hand rather than with EXPECT_THROW, so that the error number can be checked too.
  try {
    ImportTyping("PLAN.DXF");
    ADD_FAILURE() << "the import went through without an importer";
  } catch (const QVException& failure) {
    EXPECT_EQ(failure.error(), -25002);
  }
  // The detail text outlives the test, so it is emptied here and cannot carry over into a later
  // one.
  FailureDetailText() = Str255();
  EXPECT_EQ(CommandBusyFlag(), 0);
  EXPECT_EQ(document_->GetImportMode(), 0);
}

TEST_F(ImportCommandTest, TheCommandNeedsADocument) {
  TImportCommand command;
  // The refusal comes from Initialize, before any dialog could open, and the command is left
  // holding no document.
  EXPECT_THROW(command.Initialize(kImportCommandNumber, nullptr), QVException);
  EXPECT_EQ(command.GetDocument(), nullptr);
}

}  // namespace
