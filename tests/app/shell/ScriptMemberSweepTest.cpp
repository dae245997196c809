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
// change the world only inside a command. At a later frame answered Yes, each call asks once and
// leaves the world at its start, its change undoable. The calls that are no edit (every read, the
// exports with each of their arguments in worlds that never exported, an import, a table read, a
// print, a copy, the window's and the selection's subs), on every sample and a world of every
// kind, leave the saved world byte for byte, or mark it changed with an Undo that gives those
// bytes back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
#include "model/world/WorldBases.h"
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
#include "platform/win32/Profile.h"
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
    "erasemetervalues", "cut",      "paste",       "delete",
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

// The roads that change nothing stored, or whose change is one the user takes back: swept on
// each world for the bytes they leave. Closing and saving end or file the document, runs and
// resets are judged by their frames elsewhere, and a hidden window's document is no longer the
// active one the sweep's calls reach.
const std::set<std::string> kNotSweptForBytes = {"close", "save",  "saveas",
                                                 "run",   "reset", "showdocumentwindow"};

// The functions that make objects or documents are makers, not reads.
bool IsMaker(const basic::MemberDef& member) {
  return member.key.starts_with("new") || member.key == "open" || member.key == "run";
}

// Every read of the class's members on the receiver: each property's get, and each function
// with each count of arguments it takes, a value in range and one out of it.
std::vector<Call> ReadsOf(const basic::ClassDef& definition, const std::string& receiver) {
  std::vector<Call> calls;
  for (const basic::MemberDef& member : definition.members) {
    const std::string name = definition.name + "." + member.name;
    const std::string set = member.resultType == kScriptObject ? "Set " : "";
    if (member.kind == basic::MemberKind::kProperty && member.getId != kScriptNoId) {
      calls.push_back({name, set + "x = " + receiver + "." + member.name});
    } else if (member.kind == basic::MemberKind::kFunction && !IsMaker(member)) {
      std::vector<std::vector<std::string>> choices;
      for (const auto& [type, className] : member.args)
        choices.push_back(type == kScriptObject ? std::vector<std::string>{} : ValuesOf(type));
      if (std::any_of(choices.begin(), choices.end(), [](const auto& c) { return c.empty(); }))
        continue;
      std::vector<Call> made;
      AddSubCalls(made, name, "", member.least, choices);
      for (const Call& call : made) {
        std::string arguments = call.statement;
        if (!arguments.empty()) arguments = "(" + arguments.substr(1) + ")";
        calls.push_back({name, set + "x = " + receiver + "." + member.name + arguments});
      }
    }
  }
  return calls;
}

// The subs and setters that are no edit of the stored world, each count of arguments: a path is
// written as OUT (a new file in the sweep's folder), DRAWING (a drawing to import), TABLE (a
// table to read) or MISSING (a file that is not there).
std::vector<Call> NotEditsOf(const basic::ClassDef& definition, const std::string& receiver) {
  std::vector<Call> calls;
  for (const basic::MemberDef& member : definition.members) {
    // A table read is a command of its own, judged here by its Undo.
    const bool noEdit = kNotEdits.contains(member.key) || member.key == "readtable";
    if (!noEdit || kNotSweptForBytes.contains(member.key)) continue;
    const std::string name = definition.name + "." + member.name;
    if (member.kind == basic::MemberKind::kProperty && member.setId != kScriptNoId) {
      for (const std::string& value : ValuesOf(member.resultType))
        calls.push_back({name, receiver + "." + member.name + " = " + value});
      continue;
    }
    if (member.kind != basic::MemberKind::kSub) continue;
    std::vector<std::vector<std::string>> choices;
    for (const auto& [type, className] : member.args) {
      if (type != kScriptString) {
        choices.push_back(type == kScriptObject ? std::vector<std::string>{} : ValuesOf(type));
      } else if (member.key == "importdxf") {
        choices.push_back({"\"DRAWING\"", "\"MISSING\""});
      } else if (member.key == "readtable") {
        choices.push_back({"\"TABLE\"", "\"MISSING\""});
      } else {
        choices.push_back({"\"OUT\"", "\"OUT\""});
      }
    }
    if (std::any_of(choices.begin(), choices.end(), [](const auto& c) { return c.empty(); }))
      continue;
    AddSubCalls(calls, name, receiver + "." + member.name, member.least, choices);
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

  // The user answers No (or Yes, when the sweep says so) to each question and OK to each alert;
  // false when none stands.
  bool AnswerBox() {
    const HWND box = GetMessageBoxWindow();
    if (box == nullptr) return false;
    const bool question = GetDlgItem(box, IDNO) != nullptr;
    asked_ += question ? 1 : 0;
    const int answer = question ? (answerYes_ ? IDYES : IDNO) : IDOK;
    PostMessage(box, WM_COMMAND, static_cast<WPARAM>(MAKELONG(answer, BN_CLICKED)), 0);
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
  void SweepAtALaterFrameAnsweredYes(std::set<std::string>& gapsSeen);
  void SweepForTheSavedBytes(const std::string& world, std::set<std::string>& gapsSeen);
  std::vector<Call> BytesSweepCalls(std::set<std::string>& swept);
  std::string WithPaths(std::string statement);

  // Performs what the calls queued (a reset a question's Yes asked for), as the program's loop
  // does.
  void PerformQueued() {
    while (app_->Commands().PerformNextQueued()) {
    }
  }
  TCommandCore* LastCommand() { return app_->Commands().LastCommandOf(document_); }
  std::string PrintedPath() const { return std::string(folder_) + "/print.pdf"; }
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
  // The world as saved without the frames a run recorded: a run is no edit.
  std::vector<uint8_t> SavedWithoutFrames() {
    const uint16_t results = World().GetFileResults();
    World().SetFileResults(0);
    std::vector<uint8_t> bytes = Saved();
    World().SetFileResults(results);
    return bytes;
  }
  // That, without where the view looks (its scroll and zoom), which the user's own scrolling
  // changes without marking the document, as a script's ScrollTo and ZoomExtents do.
  std::vector<uint8_t> SavedStoredState() {
    return program_documents::WithoutBlockContents(SavedWithoutFrames(), kBlockWorldView);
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
  bool answerYes_ = false;
  int printed_ = 0;
  int outputs_ = 0;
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

// Calls known not yet to leave the saved world or to be one undoable change, listed so that the
// sweep fails once one of them is mended (and leaves the list): a Cut with nothing selected marks
// the document.
const std::set<std::string> kNoEditGaps = {"YBDocument.Cut"};
// An export runs the world to its frames, and a run of a linkage settles its bodies a little
// further each time it starts, keeping that as the start unmarked. Known too, and judged apart:
// an export that changes only the bodies' places as the solver is handed them counts as that.
constexpr char kExportRunSettles[] = "an export's run settles the linkage";
constexpr int32_t kSolverRecordBlock = 1200;
bool IsExport(const std::string& member) {
  return member == "YBDocument.ExportDXF" || member == "YBDocument.ExportMeterData";
}

// Every call that is no edit of the stored world, on a world of every kind and on each sample
// (each opened anew, so that its first export is in a world that never exported): it leaves the
// saved world byte for byte, or marks the document changed and one Undo gives those bytes back.
// A print goes to the default printer, a file in the sweep's folder.
TEST_F(MemberSweep, CallsThatAreNoEditLeaveTheSavedWorldOrAreOneUndoableChange) {
  ASSERT_TRUE(WorldWritesWatched()) << "the tripwire is not in this build";
  const std::string keptProfile = GetProfileFile();
  SetProfileFile(std::string(folder_) + "/settings.ini");
  std::ofstream(GetProfileFile()) << "[windows]\ndevice=PDF,PDF," << PrintedPath() << "\n";
  std::ofstream(std::string(folder_) + "/circles.dxf")
      << "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\n0\n10\n3.0\n20\n3.0\n30\n0.0\n40\n0.2\n"
         "0\nCIRCLE\n8\n0\n10\n-3.0\n20\n2.5\n30\n0.0\n40\n0.3\n0\nENDSEC\n0\nEOF\n";
  std::ofstream(std::string(folder_) + "/table.dta") << "0\t0\r\n1\t2\r\n2\t4\r\n";
  std::vector<std::string> worlds;
  for (const auto& entry : std::filesystem::directory_iterator(YB_SAMPLES_DIR))
    if (entry.path().extension() == ".yb") worlds.push_back(entry.path().filename().string());
  std::sort(worlds.begin(), worlds.end());
  ASSERT_GE(worlds.size(), 10u);
  worlds.insert(worlds.begin(), "");
  std::set<std::string> gapsSeen;
  for (const std::string& world : worlds) {
    SCOPED_TRACE(world.empty() ? "a world of every kind" : world);
    if (world.empty()) {
      MakeEveryKindWorld();
    } else {
      OpenSample(world);
    }
    SweepForTheSavedBytes(world, gapsSeen);
    Run("YB.ActiveDocument.Close");
  }
  SetProfileFile(keptProfile);
  EXPECT_EQ(printed_, static_cast<int>(worlds.size())) << "a print wrote no file";
  for (const std::string& gap : kNoEditGaps)
    EXPECT_TRUE(gapsSeen.contains(gap)) << gap << " leaves the saved world right now: take it "
                                        << "off the list";
  EXPECT_TRUE(gapsSeen.contains(kExportRunSettles)) << "no export's run moved a linkage now: "
                                                    << "judge every export's bytes";
}

// The document's own calls first (its exports among them), then every read of every object and
// collection, then the objects' own (an input's table read).
std::vector<Call> MemberSweep::BytesSweepCalls(std::set<std::string>& swept) {
  std::vector<Receivers> receivers = SweptReceivers(counts_);
  receivers.push_back({"YBBodyCollection", {"d.Bodies"}});
  receivers.push_back({"YBPointCollection", {"d.Points"}});
  receivers.push_back({"YBConstraintCollection", {"d.Constraints"}});
  receivers.push_back({"YBInputCollection", {"d.Inputs"}});
  receivers.push_back({"YBOutputCollection", {"d.Outputs"}});
  receivers.push_back({"YBObjectCollection", {"d.Objects", "d.Selection"}});
  const ScriptEngine& engine = *ScriptsMenu::Current()->Host()->GetEngine();
  std::vector<Call> reads;
  std::vector<Call> others;
  for (const Receivers& of : receivers) {
    const auto found =
        std::find_if(engine.classes.begin(), engine.classes.end(),
                     [&](const auto& info) { return info->def.name == of.className; });
    EXPECT_NE(found, engine.classes.end()) << of.className << " is not registered";
    if (found == engine.classes.end()) continue;
    for (const std::string& receiver : of.expressions) {
      // The reads of one object are one script: they are judged together, as reads change
      // nothing.
      Call read{of.className + " reads of " + receiver, ""};
      for (const Call& call : ReadsOf((*found)->def, receiver)) {
        read.statement += (read.statement.empty() ? "" : "\n") + call.statement;
        swept.insert(call.member);
      }
      if (!read.statement.empty()) reads.push_back(read);
      const std::vector<Call> own = NotEditsOf((*found)->def, receiver);
      others.insert(others.end(), own.begin(), own.end());
      for (const Call& call : own) swept.insert(call.member);
    }
  }
  // The document's calls come first: the first export is in a world that never exported.
  std::stable_partition(others.begin(), others.end(),
                        [](const Call& call) { return call.member.starts_with("YBDocument."); });
  std::vector<Call> calls = others;
  calls.insert(calls.end(), reads.begin(), reads.end());
  return calls;
}

std::string MemberSweep::WithPaths(std::string statement) {
  const std::string folder(folder_);
  const std::vector<std::pair<std::string, std::string>> paths = {
      {"\"OUT\"", "\"" + folder + "/out-" + std::to_string(++outputs_) + "\""},
      {"\"DRAWING\"", "\"" + folder + "/circles.dxf\""},
      {"\"TABLE\"", "\"" + folder + "/table.dta\""},
      {"\"MISSING\"", "\"" + folder + "/missing.dta\""}};
  for (const auto& [name, path] : paths)
    if (const size_t at = statement.find(name); at != std::string::npos)
      statement.replace(at, name.size(), path);
  return statement;
}

void MemberSweep::SweepForTheSavedBytes(const std::string& world, std::set<std::string>& gapsSeen) {
  std::set<std::string> members;
  const std::vector<Call> calls = BytesSweepCalls(members);
  ASSERT_GT(members.size(), 100u);
  // A first run brings the bodies together as their constraints ask and keeps that as the
  // world's start, unmarked, as a script's Run does: the sweep begins from a world a run has
  // settled, so that an export's run is judged by what the export does.
  Run("Dim r\nr = YB.ActiveDocument.Run(2)\nYB.ActiveDocument.Reset");
  std::string faults;
  int32_t faulty = 0;
  for (const Call& call : calls) {
    const std::string statement = WithPaths(call.statement);
    const std::vector<uint8_t> before = SavedStoredState();
    const int32_t changes = document_->GetChangeCount();
    TCommandCore* const lastBefore = LastCommand();
    const std::string error = Perform({call.member, statement});
    PerformQueued();
    const std::vector<uint8_t> after = SavedStoredState();
    if (std::filesystem::remove(PrintedPath())) ++printed_;
    // Error 91: the document the calls reach is gone, and the rest would judge nothing.
    ASSERT_NE(error, "91") << statement << " left no active document";
    // A drawing of every object has something to write in each world.
    if (call.member == "YBDocument.ExportDXF" && statement.ends_with(", False")) {
      EXPECT_EQ(error, "0") << statement;
    }
    TCommandCore* const last = LastCommand();
    std::string fault;
    if (after == before) {
      if (document_->GetChangeCount() != changes) fault = "marked the document, nothing changed";
    } else if (document_->GetChangeCount() == changes) {
      fault = "changed the saved world unmarked, at " +
              program_documents::DescribeDifference(before, after);
    } else if (last == lastBefore || last == nullptr || last->CanUndo() == 0 ||
               last->IsPerformed() == 0) {
      fault = "changed the saved world with no Undo, at " +
              program_documents::DescribeDifference(before, after);
    } else {
      app_->Commands().UndoOrRedoLast();
      const std::vector<uint8_t> undone = SavedStoredState();
      if (undone != before)
        fault = "was undone to another world, at " +
                program_documents::DescribeDifference(before, undone);
    }
    if (ShowsARun(World())) Run("YB.ActiveDocument.Reset");
    if (fault.empty()) continue;
    if (kNoEditGaps.contains(call.member)) {
      gapsSeen.insert(call.member);
      continue;
    }
    if (IsExport(call.member) &&
        program_documents::WithoutBlockContents(after, kSolverRecordBlock) ==
            program_documents::WithoutBlockContents(before, kSolverRecordBlock)) {
      gapsSeen.insert(kExportRunSettles);
      continue;
    }
    ++faulty;
    faults += "  " + call.member + ": " + statement + " (error " + error + "): " + fault + "\n";
  }
  EXPECT_EQ(faulty, 0) << faulty << " of " << calls.size() << " calls in " << world << ":\n"
                       << faults;
  for (const char* member : {"YBDocument.ExportDXF", "YBDocument.ExportMeterData",
                             "YBDocument.ImportDXF", "YBDocument.Print", "YBBody.Mass"})
    EXPECT_TRUE(members.contains(member)) << member << " was not swept";
}

// Calls whose one Undo does not yet give back the world's start, known and listed so that the
// sweep fails once one of them is mended (and leaves the list): Undo of Start Here at a later
// frame leaves the bodies where that frame had them.
const std::map<std::string, std::string> kUndoGaps = {{"YBDocument.StartHere", "Start Here"}};

// At a later frame answered Yes, a call asks at most once, and one that asked leaves the world
// at its start. What a call changes of the saved world is marked, and one Undo gives back the
// start.
TEST_F(MemberSweep, AtALaterFrameAnsweredYesEachCallAsksOnceAndOneUndoTakesItBack) {
  std::set<std::string> gapsSeen;
  for (const char* sample : {"spring-and-pin.yb", "pulley.yb"}) {
    SCOPED_TRACE(sample);
    OpenSample(sample);
    SweepAtALaterFrameAnsweredYes(gapsSeen);
    Run("YB.ActiveDocument.Close");
  }
  for (const auto& [member, gap] : kUndoGaps)
    EXPECT_TRUE(gapsSeen.contains(gap)) << gap << " is undone whole now: take it off the list";
}

void MemberSweep::SweepAtALaterFrameAnsweredYes(std::set<std::string>& gapsSeen) {
  answerYes_ = true;
  RunToLaterFrame();
  Run("YB.ActiveDocument.Reset");
  std::vector<uint8_t> start = SavedWithoutFrames();
  int32_t asking = 0;
  std::string faults;
  for (const Call& call : AllCalls()) {
    if (!ShowsARun(World())) RunToLaterFrame();
    const int asked = asked_;
    const int32_t changes = document_->GetChangeCount();
    TCommandCore* const lastBefore = LastCommand();
    const std::string error = Perform(call);
    PerformQueued();
    const int questions = asked_ - asked;
    EXPECT_LE(questions, 1) << call.statement << " asked " << questions << " times";
    if (questions > 0) {
      ++asking;
      EXPECT_FALSE(ShowsARun(World())) << call.statement << " (error " << error
                                       << "), answered Yes, left the world at a later frame";
    }
    const bool marked = document_->GetChangeCount() != changes;
    TCommandCore* const last = LastCommand();
    const bool undoable = marked && last != lastBefore && last != nullptr &&
                          last->CanUndo() != 0 && last->IsPerformed() != 0;
    if (undoable) {
      app_->Commands().UndoOrRedoLast();
      PerformQueued();
    }
    if (ShowsARun(World())) Run("YB.ActiveDocument.Reset");
    const std::vector<uint8_t> now = SavedWithoutFrames();
    if (now == start) continue;
    const std::string where = program_documents::DescribeDifference(start, now);
    start = now;
    if (const auto gap = kUndoGaps.find(call.member); gap != kUndoGaps.end()) {
      gapsSeen.insert(gap->second);
      continue;
    }
    faults += "  " + call.statement + " (error " + error + ", " + std::to_string(questions) +
              (questions == 1 ? " question" : " questions") +
              (!marked ? ", unmarked" : undoable ? ", undone" : ", no Undo") + ") changed " +
              where + "\n";
  }
  EXPECT_TRUE(faults.empty()) << "calls that left the world's start changed:\n" << faults;
  EXPECT_GT(asking, 0) << "no call asked";
  answerYes_ = false;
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
    const int asked = asked_;
    const std::string error = Perform(call);
    refused_ += error == "900" ? 1 : 0;
    EXPECT_LE(asked_ - asked, 1) << call.statement << " asked " << asked_ - asked << " times";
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
