// Every settable member and every sub of the script classes, as the engine's registered
// libraries list them, is called on each object of its class with a value in range and one far
// out of it, over a world holding an object of every kind. At the start each call either changes
// nothing or marks the document changed, and the test builds' tripwire fails any call that
// changed the world without a command. At a later frame whose question is answered
// No, no call changes what the run reads while the run's frames stay.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/TApp.h"
#include "app/frames/MainFrame.h"
#include "app/shell/ProgramScripting.h"
#include "basic/Engine.h"
#include "core/Failure.h"
#include "model/world/QVDoc.h"
#include "model/world/WorldEditCheck.h"
#include "model/world/WorldSettings.h"
#include "model/world/WorldWrites.h"
#include "platform/win32/Button.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"
#include "scripting/host/ScriptHost.h"
#include "scripting/shell/ScriptsMenu.h"
#include "tests/app/ProgramDocuments.h"
#include "tests/app/SavedDocuments.h"

namespace {

// Roads that are not an edit of the world's stored state (files, the window, the clipboard, the
// selection, runs and their recorded values) or that end the document the sweep works in.
const std::set<std::string> kNotEdits = {
    "close",           "save",      "saveas",      "print",    "importdxf",   "exportdxf",
    "exportmeterdata", "run",       "reset",       "update",   "select",      "selectall",
    "copy",            "scrollto",  "zoomextents", "locate",   "resize",      "erasetrack",
    "erasemetervalues", "readtable", "cut",        "paste",    "delete",
    "showdocumentwindow"};

// The members whose objects the solver is handed but never reads: the run's export settings.
const std::set<std::string> kRunNeverReads = {"YBDocument.ExportStartFrame",
                                              "YBDocument.ExportStopFrame"};

// How a script reaches an object of each class in the swept world; a class with several kinds
// of object is reached through each of them.
struct Receivers {
  std::string className;
  std::vector<std::string> expressions;
};

std::vector<std::string> Indexed(const std::string& collection, int count) {
  std::vector<std::string> expressions;
  for (int i = 1; i <= count; ++i)
    expressions.push_back("d." + collection + "(" + std::to_string(i) + ")");
  return expressions;
}

// How many objects of each collection the swept world holds.
struct Counts {
  int bodies = 0;
  int points = 0;
  int constraints = 0;
  int inputs = 0;
  int outputs = 0;
};

std::vector<Receivers> SweptReceivers(const Counts& counts) {
  const std::vector<std::string> bodies = Indexed("Bodies", counts.bodies);
  const std::vector<std::string> points = Indexed("Points", counts.points);
  const std::vector<std::string> constraints = Indexed("Constraints", counts.constraints);
  const std::vector<std::string> inputs = Indexed("Inputs", counts.inputs);
  const std::vector<std::string> outputs = Indexed("Outputs", counts.outputs);
  std::vector<std::string> objects;
  for (const auto* kind : {&bodies, &points, &constraints, &inputs, &outputs})
    objects.insert(objects.end(), kind->begin(), kind->end());
  std::vector<std::string> columns;
  for (const std::string& meter : outputs) columns.push_back(meter + ".Column(0)");
  return {{"YBDocument", {"d"}},
          {"YBObject", objects},
          {"YBBody", bodies},
          {"YBPoint", points},
          {"YBConstraint", constraints},
          {"YBInput", inputs},
          {"YBOutput", outputs},
          {"YBOutputColumn", columns},
          {"YBCell", {"d.Bodies(1).Mass", "d.Bodies(1).PX"}}};
}

// A value of the type that a member takes in range, and one far out of any range. An object
// property is given a body and Nothing; subs that take objects (the selection's) are not swept.
std::vector<std::string> ValuesOf(int16_t type) {
  switch (type) {
    case kScriptObject: return {"d.Bodies(2)", "Nothing"};
    case kScriptInteger: return {"2", "-32000"};
    case kScriptLong: return {"2", "-2000000000"};
    case kScriptDouble: return {"0.5", "-1E+300"};
    case kScriptBoolean: return {"True", "False"};
    case kScriptString: return {"\"none\"", "\"zz\""};
    default: return {};
  }
}

// One call of a member: a property set, or a sub with every argument given.
struct Call {
  std::string member;
  std::string statement;
};

// The calls of the class's members on the receiver, generated from the member table.
std::vector<Call> CallsOf(const basic::ClassDef& definition, const std::string& receiver) {
  std::vector<Call> calls;
  for (const basic::MemberDef& member : definition.members) {
    const std::string name = definition.name + "." + member.name;
    if (kNotEdits.contains(member.key)) continue;
    if (member.kind == basic::MemberKind::kProperty && member.setId != kScriptNoId) {
      const std::string set = member.resultType == kScriptObject ? "Set " : "";
      for (const std::string& value : ValuesOf(member.resultType))
        calls.push_back({name, set + receiver + "." + member.name + " = " + value});
    } else if (member.kind == basic::MemberKind::kSub) {
      std::vector<std::vector<std::string>> choices;
      for (const auto& [type, className] : member.args)
        choices.push_back(type == kScriptObject ? std::vector<std::string>{} : ValuesOf(type));
      if (std::any_of(choices.begin(), choices.end(), [](const auto& c) { return c.empty(); }))
        continue;
      for (size_t pick = 0; pick < 2; ++pick) {
        std::string arguments;
        for (const auto& values : choices)
          arguments += (arguments.empty() ? " " : ", ") + values[pick];
        calls.push_back({name, receiver + "." + member.name + arguments});
      }
    }
  }
  return calls;
}

class MemberSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    stream_ = std::tmpfile();
    ResetWindowSystem();
    UseVirtualClock(1000);
    ASSERT_NE(mkdtemp(folder_), nullptr);
    app_ = std::make_unique<TApp>(stream_);
    app_->SetConfigDirectory(folder_);
    ASSERT_TRUE(app_->InitInstance(CCommandLineInfo()));
    // The user answers No to each question and OK to each alert.
    SetIdleScript([this] {
      const HWND box = GetMessageBoxWindow();
      if (box == nullptr) return false;
      const bool question = GetDlgItem(box, IDNO) != nullptr;
      asked_ += question ? 1 : 0;
      PostMessage(box, WM_COMMAND, static_cast<WPARAM>(MAKELONG(question ? IDNO : IDOK, BN_CLICKED)),
                  0);
      return true;
    });
    scripting_ = std::make_unique<TProgramScripting>();
    scripting_->AfterMainFrame(*app_, app_->MainFrame()->m_hWnd);
    ASSERT_NE(ScriptsMenu::Current(), nullptr);
  }
  void TearDown() override {
    SetIdleScript(nullptr);
    scripting_->BeforeExit(*app_);
    scripting_.reset();
    app_->ExitInstance();
    app_.reset();
    ResetWindowSystem();
    UseProcessClock();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    std::fclose(stream_);
  }

  // A new world holding an object of every kind, the front document.
  void MakeEveryKindWorld() {
    ASSERT_EQ(Run("Dim d As YBDocument\nSet d = YB.New()\nPrint d.Name"), "Untitled\n");
    document_ = scripting_->FrontDocument();
    ASSERT_NE(document_, nullptr);
    program_documents::BuildEveryClassWorld(World());
    CountObjects();
  }

  // A copy of the bundled sample opened as the front document.
  void OpenSample(const std::string& name) {
    const std::filesystem::path copy = std::filesystem::path(folder_) / name;
    std::filesystem::copy_file(std::filesystem::path(YB_SAMPLES_DIR) / name, copy);
    ASSERT_EQ(Run("Dim d As YBDocument\nSet d = YB.Open(\"" + copy.string() +
                  "\")\nPrint d Is Nothing"),
              "False\n");
    document_ = scripting_->FrontDocument();
    ASSERT_NE(document_, nullptr);
    CountObjects();
  }

  void CountObjects() {
    const std::string counted =
        Run("Dim d As YBDocument\nSet d = YB.ActiveDocument\nPrint d.Bodies.Count\n"
            "Print d.Points.Count\nPrint d.Constraints.Count\nPrint d.Inputs.Count\n"
            "Print d.Outputs.Count");
    ASSERT_EQ(std::sscanf(counted.c_str(), "%d %d %d %d %d", &counts_.bodies, &counts_.points,
                          &counts_.constraints, &counts_.inputs, &counts_.outputs),
              5)
        << counted;
  }

  // Runs Main of the text; answers what it printed.
  std::string Run(const std::string& body) {
    const std::string text = "Sub Main()\n" + body + "\nEnd Sub\n";
    ::testing::internal::CaptureStdout();
    ScriptResult result;
    try {
      ScriptsMenu::Current()->RunScriptText(result, text.c_str(), static_cast<int32_t>(text.size()));
    } catch (const QVException& failure) {
      ADD_FAILURE() << "the script failed with " << failure.error() << ":\n" << body;
    }
    return ::testing::internal::GetCapturedStdout();
  }

  TWorldDoc& World() { return document_->World(); }

  std::vector<Call> AllCalls() {
    std::vector<Call> calls;
    const ScriptEngine& engine = *ScriptsMenu::Current()->Host()->GetEngine();
    for (const Receivers& receivers : SweptReceivers(counts_)) {
      const auto found = std::find_if(
          engine.classes.begin(), engine.classes.end(),
          [&](const auto& info) { return info->def.name == receivers.className; });
      EXPECT_NE(found, engine.classes.end()) << receivers.className << " is not registered";
      if (found == engine.classes.end()) continue;
      for (const std::string& receiver : receivers.expressions) {
        const std::vector<Call> made = CallsOf((*found)->def, receiver);
        calls.insert(calls.end(), made.begin(), made.end());
      }
    }
    return calls;
  }

  // The call, its error resumed; answers the error number.
  std::string Perform(const Call& call) {
    return Run("Dim d As YBDocument\nSet d = YB.ActiveDocument\nOn Error Resume Next\n" +
               call.statement + "\nPrint Err.Number;");
  }

  void SweepAtALaterFrame();

  // The world as saved, without what follows its window (its place, its grid), as the menu's
  // toggles of them change no document either.
  std::vector<uint8_t> Saved() {
    return program_documents::WithoutBlockContents(
        program_documents::SavedWithoutPlacement(World()), kBlockWorldWindow);
  }

  void RunToLaterFrame() {
    ASSERT_EQ(Run("Dim d As YBDocument\nSet d = YB.ActiveDocument\nPrint d.Run(3)"), "0\n");
    ASSERT_TRUE(ShowsARun(World()));
  }

  std::FILE* stream_ = nullptr;
  char folder_[32] = "/tmp/yb-sweep-XXXXXX";
  std::unique_ptr<TApp> app_;
  std::unique_ptr<TProgramScripting> scripting_;
  TQVDoc* document_ = nullptr;
  int asked_ = 0;
  int refused_ = 0;
  Counts counts_;
};

TEST_F(MemberSweep, AtTheStartEveryCallIsACommandThatMarksTheDocumentChanged) {
  ASSERT_TRUE(WorldWritesWatched()) << "the tripwire is not in this build";
  MakeEveryKindWorld();
  ASSERT_GT(counts_.bodies * counts_.points * counts_.constraints * counts_.inputs *
                counts_.outputs,
            0);
  const std::vector<Call> calls = AllCalls();
  ASSERT_GT(calls.size(), 100u);
  std::set<std::string> members;
  for (const Call& call : calls) {
    members.insert(call.member);
    const std::vector<uint8_t> before = Saved();
    const int32_t changes = document_->GetChangeCount();
    Perform(call);
    if (Saved() != before) {
      EXPECT_GT(document_->GetChangeCount(), changes) << call.statement << " left no change mark";
    }
    // Each call starts from a world at its start, as a later one would find it.
    if (ShowsARun(World())) Run("YB.ActiveDocument.Reset");
    ASSERT_EQ(asked_, 0) << call.statement << " asked at the start";
  }
  EXPECT_GT(members.size(), 50u);
}

// The samples hold worlds that run; together they hold most kinds that the run reads.
TEST_F(MemberSweep, AtALaterFrameAnsweredNoNoCallChangesWhatTheRunReads) {
  for (const char* sample : {"spring-and-pin.yb", "gear-train-and-rack.yb", "pulley.yb"}) {
    SCOPED_TRACE(sample);
    OpenSample(sample);
    SweepAtALaterFrame();
    Run("YB.ActiveDocument.Close");
  }
  EXPECT_GT(asked_ + refused_, 0) << "no call was asked about or refused";
}

void MemberSweep::SweepAtALaterFrame() {
  RunToLaterFrame();
  for (const Call& call : AllCalls()) {
    if (!ShowsARun(World())) RunToLaterFrame();
    const int16_t last = World().LastFrame();
    const std::vector<uint8_t> before = World().NativeStream();
    const std::string error = Perform(call);
    refused_ += error == "900" ? 1 : 0;
    if (World().LastFrame() != last || !ShowsARun(World()) || kRunNeverReads.contains(call.member))
      continue;
    EXPECT_EQ(World().NativeStream(), before)
        << call.statement << " (error " << error << ") changed what the run reads and kept its "
        << "frames";
  }
}

}  // namespace
