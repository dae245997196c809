// The program's scripting ends with the object that holds it: the Scripts menu, its engine and
// the application's script object go, and nothing is left answering as the script application.

#include <gtest/gtest.h>

#include <memory>

#include "app/TApp.h"
#include "app/shell/ApplicationHandler.h"
#include "app/shell/ProgramScripting.h"
#include "core/CommandNesting.h"
#include "core/Failure.h"
#include "scripting/host/Application.h"
#include "scripting/host/ScriptHost.h"
#include "scripting/host/ScriptText.h"
#include "scripting/shell/ScriptsMenu.h"

namespace {

class TSilentFailures : public TFailureReporter {
 public:
  void ShowError(int16_t, int32_t) override {}
};

TEST(ProgramScriptingEnd, AStartedScriptingIsFreedWholeAndNoLongerTheScriptApplication) {
  TSilentFailures failures;
  TCommandNesting nesting(failures);
  TApplicationHandler application(nesting);
  {
    auto scripting = std::make_unique<TProgramScripting>();
    EXPECT_EQ(ScriptApplication(), scripting.get());
    scripting->AfterMainFrame(application, nullptr);
    ASSERT_NE(scripting->Menu(), nullptr);
    ASSERT_NE(scripting->GetScriptApplication(), nullptr);
    // Ended without BeforeExit: the destructor ends the menu, which releases the script object
    // it was handed, before anything else goes.
    application.InstallIdleHandler(scripting->Menu(), false);
    scripting.reset();
  }
  EXPECT_EQ(ScriptApplication(), nullptr);
}

TEST(ProgramScriptingEnd, AScriptObjectNeverHandedToAHostGoesWithTheScripting) {
  {
    TProgramScripting scripting;
    ASSERT_NE(scripting.GetScriptApplication(), nullptr);
  }
  // The object's memory is checked by the leak checker at exit.
  EXPECT_EQ(ScriptApplication(), nullptr);
}

// Once the user's quit is past its questions, a script that still runs is broken off at its
// next check, before the program ends under it.
TEST(ProgramScriptingEnd, AQuitTheUserConfirmedBreaksOffAScriptThatWouldRunForever) {
  TApp app;
  TProgramScripting scripting;
  scripting.AfterMainFrame(app.Commands(), nullptr);
  ASSERT_NE(scripting.Menu(), nullptr);
  EXPECT_FALSE(scripting.QuitRequested());
  // Nothing is left to save: the quit goes on.
  ASSERT_TRUE(app.SaveAllModified());
  ASSERT_TRUE(scripting.QuitRequested());
  TScriptText forever;
  forever.Reset();
  forever.SetText("Sub Main()\n  Dim n As Long\n  Do\n    n = n + 1\n  Loop\nEnd Sub\n");
  EXPECT_EQ(scripting.Menu()->Host()->CompileAndRun(&forever), 1) << "broken off";
  scripting.BeforeExit(app.Commands());
}

}  // namespace
