// The vector settings dialog of the World menu on a world without settings: the settings are
// made for the dialog, an edit made there is undone and redone with them, and a dialog left
// without an edit, or cancelled, leaves the world without them again.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "bodies/BodyClasses.h"
#include "bodies/vectors/VectorArrows.h"
#include "constraints/ConstraintClasses.h"
#include "constraints/Field.h"
#include "core/ClassHierarchy.h"
#include "core/ClassRegistry.h"
#include "core/CommandNesting.h"
#include "core/Failure.h"
#include "core/Handle.h"
#include "core/Resources.h"
#include "model/command/CommandHandler.h"
#include "model/filing/ChangeRecorder.h"
#include "model/filing/LinkClasses.h"
#include "model/world/Group.h"
#include "model/world/QVDoc.h"
#include "model/world/RunBridge.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Control.h"
#include "platform/win32/Button.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"
#include "resources/ResourceLibraries.h"
#include "simulation/Engine.h"
#include "simulation/GeometryManager.h"
#include "simulation/StopWhen.h"
#include "simulation/UnitHandler.h"
#include "simulation/WorldBridge.h"
#include "tests/platform/win32/DialogTestSupport.h"
#include "ui/items/ItemKinds.h"
#include "views/world/HotPointSnapper.h"
#include "views/world/VectorMenuCommands.h"

namespace {

class TQuietReporter : public TFailureReporter {
 public:
  void ShowError(int16_t, int32_t) override {}
};

class VectorMenuCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitHandlePool();
    ResetWindowSystem();
    UseVirtualClock(0);
    RegisterStandardControls();
    RegisterResourceLibraries();
    SetResourceModule1(LoadResourceLibrary(kMainResourceLibrary));
    LoadEngineLibrary();
    RegisterThingClasses();
    RegisterLinkClasses();
    RegisterUnitHandler();
    RegisterBodyClasses();
    InstallWorldBridge();
    RegisterCustomConstraintClasses();
    RegisterSpringClasses();
    RegisterPinRopeRodClasses();
    LoadClassHierarchy();
    RegisterConverterClasses();
    RegisterHotPointSnapper();
    RegisterGeometryManager();
    RegisterGroupClasses();
    RegisterFieldClasses();
    RegisterStopWhen();
    SettleDefaultConstraintSize();
    RegisterDialogItemKinds();
    FreezeClassRegistry();
    document = std::make_unique<TQVDoc>();
  }
  void TearDown() override {
    SetIdleScript(nullptr);
    application.DropAllCommands();
    document.reset();
    UnregisterDialogItemKinds();
    FreeGeometryManager();
    SetRunBridgeHooks({});
    FreeCustomConstraintGlobals();
    FreeBodyClasses();
    FreeUnitHandler();
    FreeClassHierarchy();
    FreeClassRegistry();
    FreeEngineLibrary();
    SetResourceModule1(nullptr);
    ResetWindowSystem();
    UseProcessClock();
    FreeHandlePool();
  }

  TWorldDoc& World() { return document->World(); }
  TGlobalVectorHandler* Settings() {
    return dynamic_cast<TGlobalVectorHandler*>(World().GetVectorHandlerObject());
  }
  // Opens the dialog as its menu command does; while it waits, `edit` runs (as a click in it
  // would) and the dialog is left by its button `close` (OK or Cancel).
  void RunDialog(const std::function<void()>& edit, int32_t close) {
    ScriptUser({edit, [close] {
      SendMessage(GetDlgItem(GetActiveWindow(), close), BM_CLICK, 0, 0);
    }});
    application.PostCommand(MakeVectorSettingsCommand(kCmdVectorDisplay, World()));
    while (application.PerformNextQueued()) {
    }
    SetIdleScript(nullptr);
  }
  // Shows the x component of every arrow: the dialog's box for it.
  static void ShowX() { SendMessage(GetDlgItem(GetActiveWindow(), 102), BM_CLICK, 0, 0); }

  TQuietReporter reporter;
  TCommandNesting nesting{reporter};
  TCommandHandler application{nesting};
  std::unique_ptr<TQVDoc> document;
};

TEST_F(VectorMenuCommandsTest, UndoTakesTheDialogsEditAndTheSettingsMadeForItOut) {
  ASSERT_EQ(Settings(), nullptr);
  RunDialog(ShowX, IDOK);
  ASSERT_NE(Settings(), nullptr);
  EXPECT_EQ(Settings()->GetComponentFlags().x, 1);
  application.UndoOrRedoLast();
  EXPECT_EQ(Settings(), nullptr);
  application.UndoOrRedoLast();
  ASSERT_NE(Settings(), nullptr);
  EXPECT_EQ(Settings()->GetComponentFlags().x, 1);

  // Settings the world has already: the edit alone is undone.
  application.DropAllCommands();
  Settings()->SetComponentFlags(TVectorComponentFlags{});
  RunDialog(ShowX, IDOK);
  ASSERT_EQ(Settings()->GetComponentFlags().x, 1);
  application.UndoOrRedoLast();
  ASSERT_NE(Settings(), nullptr);
  EXPECT_EQ(Settings()->GetComponentFlags().x, 0);
}

TEST_F(VectorMenuCommandsTest, ADialogLeftWithoutAnEditOrCancelledLeavesNoSettings) {
  RunDialog([] {}, IDOK);
  EXPECT_EQ(Settings(), nullptr);
  // Cancel fails the dialog's command as it is performed.
  RunDialog([] {}, IDCANCEL);
  EXPECT_EQ(Settings(), nullptr);
}

}  // namespace
