// Every settable member and every sub of the script classes (each count of arguments a sub
// takes), as the engine's registered libraries list them, is called on each object of its class
// with a value in range and one far out of it, over a world holding an object of every kind. At
// the start each call either changes nothing or marks the document changed, a call that answers
// an error changes nothing, and the test builds' tripwire fails any call that changed the world
// without a command; the world the calls leave is saved, opened again, run, and its dialogs
// opened and closed. At a later frame, and during a run, whose question is answered No, no call
// changes what the run reads while the run's frames stay. Under the user's work on the document,
// under a modal window no document owns, while the program quits and during another script's
// run every call is refused and changes nothing. The exports, with each of their arguments,
// change the world only inside a command.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/TApp.h"
#include "app/frames/DocumentWindows.h"
#include "app/frames/MainFrame.h"
#include "app/shell/ProgramScripting.h"
#include "basic/Engine.h"
#include "core/Alert.h"
#include "core/Failure.h"
#include "model/command/CommandStates.h"
#include "model/command/DocumentInUse.h"
#include "model/world/QVDoc.h"
#include "model/world/RunCommand.h"
#include "model/world/WorldEditCheck.h"
#include "model/world/WorldSettings.h"
#include "model/world/WorldWrites.h"
#include "platform/win32/Button.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/ModalWindows.h"
#include "platform/win32/Static.h"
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

// The world's own dialogs (simulation, numbers and units, view, the force fields') and the
// Properties of the selection, which a user opens over a world.
const std::vector<int16_t> kWorldDialogs = {1005,  1014,  1077,  10424, 10425,
                                            10420, 10421, 10422, 10423};
constexpr int16_t kSelectionProperties = 1600;
// How many frames a world read back is run.
constexpr int32_t kRunFrames = 3;

// Another script's run performed at once, between two of its slices, where the program serves
// the scripts sent to it: the world's run is the program's current one, and no queue holds it.
class AnotherScriptsRun {
 public:
  explicit AnotherScriptsRun(TWorldDoc& world)
      : run_(world.MakeRunCommand(kCmdRun, 0)), outer_(SetCurrentRunCommand(run_.get())) {}
  ~AnotherScriptsRun() { SetCurrentRunCommand(outer_); }
  AnotherScriptsRun(const AnotherScriptsRun&) = delete;
  AnotherScriptsRun& operator=(const AnotherScriptsRun&) = delete;

 private:
  std::unique_ptr<TCommand> run_;
  TCommand* outer_;
};

// A modal window no document owns, up as File > Open's file dialog is, for as long as it lives.
class AProgramWideModalWindow {
 public:
  AProgramWideModalWindow()
      : window_(CreateWindowEx(0, kStaticClass, "Open a world", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                               nullptr, nullptr, nullptr)),
        modal_(std::make_unique<ModalScope>(window_)) {}
  ~AProgramWideModalWindow() {
    modal_.reset();
    DestroyWindow(window_);
  }
  AProgramWideModalWindow(const AProgramWideModalWindow&) = delete;
  AProgramWideModalWindow& operator=(const AProgramWideModalWindow&) = delete;

 private:
  HWND window_;
  std::unique_ptr<ModalScope> modal_;
};

// A state in which every script's change is refused, entered for one call and left when what
// `enter` answers goes; `holds` tells that the state stands.
struct RefusingState {
  const char* name;
  std::function<std::shared_ptr<void>()> enter;
  std::function<bool()> holds;
};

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
    case kScriptDouble: return {"0.5", "-1E+300", "1E+308"};
    case kScriptBoolean: return {"True", "False"};
    case kScriptString: return {"\"none\"", "\"zz\"", "\"1/0\""};
    default: return {};
  }
}

// One call of a member: a property set, or a sub with as many of its arguments as it may take.
struct Call {
  std::string member;
  std::string statement;
};

// The calls of a sub with each count of arguments it takes, the least to the most: a value in
// range for each, and one far out of range for each.
void AddSubCalls(std::vector<Call>& calls, const std::string& name, const std::string& head,
                 int16_t least, const std::vector<std::vector<std::string>>& choices) {
  for (size_t count = static_cast<size_t>(std::max<int16_t>(least, 0)); count <= choices.size();
       ++count) {
    for (size_t pick = 0; pick < (count == 0 ? 1 : 2); ++pick) {
      std::string arguments;
      for (size_t i = 0; i < count; ++i) arguments += (i == 0 ? " " : ", ") + choices[i][pick];
      if (!calls.empty() && calls.back().statement == head + arguments) continue;
      calls.push_back({name, head + arguments});
    }
  }
}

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
      AddSubCalls(calls, name, receiver + "." + member.name, member.least, choices);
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
    SetIdleScript([this] { return AnswerBox(); });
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

  // The user answers No to each question and OK to each alert; false when none stands.
  bool AnswerBox() {
    const HWND box = GetMessageBoxWindow();
    if (box == nullptr) return false;
    const bool question = GetDlgItem(box, IDNO) != nullptr;
    asked_ += question ? 1 : 0;
    PostMessage(box, WM_COMMAND, static_cast<WPARAM>(MAKELONG(question ? IDNO : IDOK, BN_CLICKED)),
                0);
    return true;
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

  // The calls on every receiver, or on the first of each class alone where the gate judges
  // the road whatever object it reaches.
  std::vector<Call> AllCalls(bool firstOfEachClass = false) {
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
        if (firstOfEachClass) break;
      }
    }
    return calls;
  }

  // The call, its error resumed; answers the error number (the script's end adds a line break).
  std::string Perform(const Call& call) {
    std::string error = Run(
        "Dim d As YBDocument\nSet d = YB.ActiveDocument\nOn Error Resume Next\n" +
        call.statement + "\nPrint Err.Number;");
    error.erase(error.find_last_not_of(" \n") + 1);
    return error;
  }

  // What a call answered, and what it changed ("" for nothing): the saved world's objects or
  // its change mark.
  struct Outcome {
    std::string error;
    std::string changed;
  };
  Outcome Attempt(const Call& call) {
    const std::vector<uint8_t> before = Saved();
    const int32_t changes = document_->GetChangeCount();
    Outcome outcome{Perform(call), ""};
    const std::vector<uint8_t> after = Saved();
    if (after != before)
      outcome.changed = "the world at " + program_documents::DescribeDifference(before, after);
    else if (document_->GetChangeCount() != changes)
      outcome.changed = "the change mark";
    return outcome;
  }

  // The calls of the document's export members, each count of arguments, the path written
  // PATH (a path with no quote in it takes its place).
  std::vector<Call> ExportCalls() {
    const ScriptEngine& engine = *ScriptsMenu::Current()->Host()->GetEngine();
    std::vector<Call> calls;
    for (const auto& info : engine.classes) {
      if (info->def.name != "YBDocument") continue;
      for (const basic::MemberDef& member : info->def.members) {
        if (member.key != "exportdxf" && member.key != "exportmeterdata") continue;
        std::vector<std::vector<std::string>> choices;
        for (const auto& argument : member.args)
          choices.push_back(argument.first == kScriptString ? std::vector<std::string>{"\"PATH\"", "\"PATH\""}
                                                            : ValuesOf(argument.first));
        AddSubCalls(calls, "YBDocument." + member.name, "d." + member.name, member.least, choices);
      }
    }
    EXPECT_EQ(calls.size(), 6u) << "the exports take a path and an optional flag";
    return calls;
  }

  void SweepAtALaterFrame(bool duringARun);
  void SweepRefusedIn(const RefusingState& state);
  void JudgeTheWorldReadBack();
  bool OpenAndEscape(int16_t command, const std::string& whose);
  std::string RunOfTheFrontWorld();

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
    const std::string error = Perform(call);
    const std::vector<uint8_t> after = Saved();
    if (error != "0") {
      EXPECT_TRUE(after == before)
          << call.statement << " answered " << error << " and changed the world at "
          << program_documents::DescribeDifference(before, after);
    } else if (after != before) {
      EXPECT_GT(document_->GetChangeCount(), changes) << call.statement << " left no change mark";
    }
    // Each call starts from a world at its start, as a later one would find it.
    if (ShowsARun(World())) Run("YB.ActiveDocument.Reset");
    ASSERT_EQ(asked_, 0) << call.statement << " asked at the start";
  }
  EXPECT_GT(members.size(), 50u);
  JudgeTheWorldReadBack();
}

// The world as the calls left it, saved and opened again as the program opens a document: each
// of its dialogs opens over it and closes with Escape, leaving it as it was, and it runs a few
// frames or its failure names the object to change.
void MemberSweep::JudgeTheWorldReadBack() {
  const std::string path = std::string(folder_) + "/swept.yb";
  document_->WriteDocument(path);
  ASSERT_TRUE(app_->OpenDocumentFile(path));
  TWorldWindowDocument* const opened = app_->Documents()->NewestOpenDocument();
  ASSERT_NE(opened, nullptr);
  document_ = &opened->Document();
  // Its window is drawn first: a text's frame grows to fit its text as it is first drawn.
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE) != 0) DispatchMessage(&message);
  const std::vector<TLink*> objects = World().Objects();
  int32_t shown = 0;
  for (const int16_t command : kWorldDialogs)
    shown += OpenAndEscape(command, "the world's") ? 1 : 0;
  for (TLink* object : objects) {
    World().DeselectAll();
    World().Select(object);
    shown += OpenAndEscape(kSelectionProperties, program_documents::ClassNameOf(*object)) ? 1 : 0;
  }
  World().DeselectAll();
  EXPECT_GT(shown, static_cast<int32_t>(objects.size()));
  const std::string stopped = RunOfTheFrontWorld();
  static const std::regex kNamesObject("(body|point|constraint|input|meter|object) [0-9]+");
  EXPECT_TRUE(stopped.empty() || std::regex_search(stopped, kNamesObject))
      << "the world read back stops without naming an object: " << stopped;
}

// Opens the dialog of the command over the front world, as the main frame's menu does, and
// closes it with Escape; answers whether one came up. A dialog that Escape does not close, or
// that leaves the world changed, fails.
bool MemberSweep::OpenAndEscape(int16_t command, const std::string& whose) {
  SCOPED_TRACE(whose + " dialog of command " + std::to_string(command));
  const std::vector<uint8_t> before = Saved();
  const HWND frame = app_->MainFrame()->m_hWnd;
  HWND dialog = nullptr;
  int32_t escapes = 0;
  SetIdleScript([&] {
    if (AnswerBox()) return true;
    const HWND active = GetActiveWindow();
    if (active == nullptr || active == frame) return false;
    dialog = active;
    // A dialog still open after a few Escapes holds the loop: it is ended so the test goes on.
    if (++escapes > 3) {
      PostQuitMessage(0);
    } else {
      InjectKeyStroke(VK_ESCAPE);
    }
    return true;
  });
  SendMessage(frame, WM_COMMAND, static_cast<WPARAM>(command), 0);
  while (app_->Commands().PerformNextQueued()) {
  }
  SetIdleScript([this] { return AnswerBox(); });
  EXPECT_LE(escapes, 1) << "the dialog did not close with Escape";
  EXPECT_TRUE(dialog == nullptr || IsWindow(dialog) == 0) << "the dialog stayed open";
  const std::vector<uint8_t> after = Saved();
  EXPECT_TRUE(after == before) << "closed with Escape, it changed the world at "
                               << program_documents::DescribeDifference(before, after);
  return dialog != nullptr;
}

// A few frames of the front world from its start: "" when it runs, else what stopped it.
std::string MemberSweep::RunOfTheFrontWorld() {
  std::string stopped;
  FailureDetailText() = Str255();
  try {
    World().RunToFrame(kRunFrames, nullptr);
  } catch (const QVException& failure) {
    stopped = "error " + std::to_string(failure.error()) + ": " +
              std::string(FailureDetailText().AsCString());
  }
  FailureDetailText() = Str255();
  return stopped;
}

// The exports keep what they change of the world (its export handler, the kind exported, the
// kind's choice of the selection) inside their command, as the Export menu does: called with
// each count of arguments, on worlds that never exported (one with meters made by the script
// first, as a script author does), the tripwire finds no change outside a command. An export is
// no edit: the document is not marked changed. Each call answers 0 with its file written, or the
// export's failure (908) with none.
TEST_F(MemberSweep, ExportsWithEachOfTheirArgumentsChangeTheWorldOnlyInsideTheirCommand) {
  ASSERT_TRUE(WorldWritesWatched()) << "the tripwire is not in this build";
  std::vector<std::string> trips;
  const WorldWritesTrip kept =
      SetWorldWritesTrip([&trips](const std::string& message) { trips.push_back(message); });
  int32_t written = 0;
  int32_t file = 0;
  for (const char* sample : {"", "spring-and-pin.yb"}) {
    SCOPED_TRACE(*sample == '\0' ? "a world of every kind" : sample);
    if (*sample == '\0') {
      MakeEveryKindWorld();
    } else {
      OpenSample(sample);
      Run("Dim o\nSet o = YB.ActiveDocument.NewOutput");
    }
    for (const Call& call : ExportCalls()) {
      const std::string path = std::string(folder_) + "/export-" + std::to_string(++file);
      std::string statement = call.statement;
      statement.replace(statement.find("PATH"), 4, path);
      const int32_t changes = document_->GetChangeCount();
      const std::string error = Perform({call.member, statement});
      EXPECT_TRUE(error == "0" || error == "908") << statement << " answered " << error;
      EXPECT_EQ(std::filesystem::exists(path), error == "0") << statement << " answered " << error;
      EXPECT_EQ(document_->GetChangeCount(), changes) << statement << " marked the document";
      // A drawing of every object has something to write in each world.
      if (call.member == "YBDocument.ExportDXF" && statement.ends_with(", False")) {
        EXPECT_EQ(error, "0") << statement;
      }
      written += error == "0" ? 1 : 0;
    }
    Run("YB.ActiveDocument.Close");
  }
  SetWorldWritesTrip(kept);
  EXPECT_GE(written, 2);
  EXPECT_TRUE(trips.empty()) << trips.size() << " exports tripped the tripwire, the first: "
                             << trips.front();
}

// The samples hold worlds that run; together they hold most kinds that the run reads.
TEST_F(MemberSweep, AtALaterFrameAnsweredNoNoCallChangesWhatTheRunReads) {
  for (const char* sample : {"spring-and-pin.yb", "gear-train-and-rack.yb", "pulley.yb"}) {
    SCOPED_TRACE(sample);
    OpenSample(sample);
    SweepAtALaterFrame(false);
    Run("YB.ActiveDocument.Close");
  }
  EXPECT_GT(asked_ + refused_, 0) << "no call was asked about or refused";
}

// During a run the user started, a call is judged as at a later frame: it asks, and No leaves
// what the run reads as it was. The gate judges the road, so one object of each class stands for
// its class.
TEST_F(MemberSweep, DuringARunAnsweredNoNoCallChangesWhatTheRunReads) {
  for (const char* sample : {"spring-and-pin.yb", "gear-train-and-rack.yb", "pulley.yb"}) {
    SCOPED_TRACE(sample);
    OpenSample(sample);
    SweepAtALaterFrame(true);
    Run("YB.ActiveDocument.Close");
  }
  EXPECT_GT(asked_ + refused_, 0) << "no call was asked about or refused";
}

void MemberSweep::SweepAtALaterFrame(bool duringARun) {
  RunToLaterFrame();
  for (const Call& call : AllCalls(duringARun)) {
    if (!ShowsARun(World())) RunToLaterFrame();
    // A run of the user's, between two of its slices: the world's running list holds it.
    const std::unique_ptr<TCommand> run =
        duringARun ? World().MakeRunCommand(kCmdRun, 0) : nullptr;
    ASSERT_EQ(TCommandStateTable::WorldRuns(World()), duringARun);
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

// A scope held over each call stands for the state. The user's work on the document holds it
// on each road that waits for the user: a dialog is a command, and the command handler holds it
// over every command it performs (TCommandHandler::PerformCommand); the question before an edit
// of a world that shows a run holds it while it asks (WorldEditCheck's AskToEditRecordedWorld);
// the close question holds it in TWorldWindowDocument::SaveModified, Save As around its file
// dialog in TWorldWindowDocument::DoSave.
TEST_F(MemberSweep, UnderTheUsersWorkWhileQuittingAndDuringAnotherScriptsRunEveryCallIsRefused) {
  MakeEveryKindWorld();
  const TCommandDocument* const document = World().GetDocument();
  ASSERT_NE(document, nullptr);
  const std::vector<RefusingState> states = {
      {"under a dialog, a question, the close question or Save As",
       [document] { return std::shared_ptr<void>(std::make_shared<TDocumentInUse>(document)); },
       [document] { return DocumentInUse(*document); }},
      {"while the program quits",
       [] { return std::shared_ptr<void>(std::make_shared<TQuitInProgress>()); },
       [] { return TQuitInProgress::Stands(); }},
      {"during another script's run",
       [this] { return std::shared_ptr<void>(std::make_shared<AnotherScriptsRun>(World())); },
       [] { return TCommandStateTable::ScriptRuns(); }},
      {"under a modal window of the program's (File > Open's file dialog)",
       [] { return std::shared_ptr<void>(std::make_shared<AProgramWideModalWindow>()); },
       [] { return ModalWindowCount() > 0; }},
  };
  for (const RefusingState& state : states) SweepRefusedIn(state);
  EXPECT_EQ(asked_, 0) << "a refused call asked the user";
}

// Every call answers 900 and leaves the saved world and its change mark as they were, unless it
// answers the same error outside the state too: a call that can never be done (a member the
// object's kind lacks, a name no unit has) answers its own error whatever the state. The calls
// that are not refused are listed together.
void MemberSweep::SweepRefusedIn(const RefusingState& state) {
  SCOPED_TRACE(state.name);
  {
    const std::shared_ptr<void> held = state.enter();
    ASSERT_TRUE(state.holds());
  }
  ASSERT_FALSE(state.holds());
  const std::vector<Call> calls = AllCalls(true);
  std::string faults;
  int32_t faulty = 0;
  for (const Call& call : calls) {
    Outcome refused;
    {
      const std::shared_ptr<void> held = state.enter();
      refused = Attempt(call);
    }
    std::string fault;
    if (!refused.changed.empty()) {
      fault = "answered " + refused.error + " and changed " + refused.changed;
    } else if (refused.error != "900") {
      const Outcome free = Attempt(call);
      if (!free.changed.empty() || free.error != refused.error)
        fault = "answered " + refused.error + " where outside it answers " + free.error +
                (free.changed.empty() ? "" : " and changes " + free.changed);
    }
    if (ShowsARun(World())) Run("YB.ActiveDocument.Reset");
    if (fault.empty()) continue;
    ++faulty;
    faults += "  " + call.statement + ": " + fault + "\n";
  }
  EXPECT_EQ(faulty, 0) << faulty << " of " << calls.size() << " calls were not refused:\n"
                       << faults;
}

}  // namespace
