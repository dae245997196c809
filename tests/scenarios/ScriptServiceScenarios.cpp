// The script service under a crowd of idle connections: another process of the user opens more
// connections than the program has descriptors and says nothing on any of them. The program
// keeps its descriptors for the user's files (Save As writes the world), stays idle while the
// crowd waits to be dropped, and serves a well-behaved script client afterwards. A script over
// the service's buffer is answered "not processed"; a sent script's failure is told to its sender,
// not shown over the user's work.

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scenarios/Harness.h"
#include "tests/scenarios/WorldWindowSeen.h"

namespace scenario {
namespace {

// More than the 1,024 descriptors a program is commonly given.
constexpr int kIdleConnections = 1100;
constexpr rlim_t kProgramDescriptors = 1024;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A process the test starts, whose standard output it reads line by line.
class Helper {
 public:
  explicit Helper(const std::string& command) : pipe_(popen(command.c_str(), "r")) {}
  ~Helper() {
    if (pipe_ != nullptr) pclose(pipe_);
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  // The rest of what the helper says, until it ends.
  std::string Rest() {
    std::string rest;
    for (std::string line = NextLine(); !line.empty(); line = NextLine()) rest += line + "\n";
    return rest;
  }

  // Waits for the helper's next line; "" when it ended or said nothing within kPatience.
  std::string NextLine() {
    if (pipe_ == nullptr) return "";
    for (;;) {
      const size_t end = said_.find('\n');
      if (end != std::string::npos) {
        const std::string line = said_.substr(0, end);
        said_.erase(0, end + 1);
        return line;
      }
      pollfd watched{fileno(pipe_), POLLIN, 0};
      if (poll(&watched, 1, kPatience) <= 0) return "";
      char bytes[256];
      const ssize_t n = read(fileno(pipe_), bytes, sizeof bytes);
      if (n <= 0) return "";
      said_.append(bytes, static_cast<size_t>(n));
    }
  }

 private:
  FILE* pipe_;
  std::string said_;
};

// Opens the connections to the socket without a word on any, says "holding" once all are open,
// then "dropped" once the program has closed every one of them. A connect waits while the
// program's queue of connections is full: a program that no longer accepts leaves the helper
// stuck, and it gives up after half a minute (a minute for the drops).
std::string CrowdCommand(const std::string& socket, int count) {
  return "/usr/bin/python3 -c '\n"
         "import resource, select, signal, socket, sys\n"
         "signal.signal(signal.SIGALRM, lambda *_: sys.exit(\"stuck after %d connections\" % len(held)))\n"
         "signal.alarm(30)\n"
         "path, count = sys.argv[1], int(sys.argv[2])\n"
         "hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]\n"
         "resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, count + 64), hard))\n"
         "poller, held = select.poll(), {}\n"
         "for i in range(count):\n"
         "    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
         "    s.connect(path)\n"
         "    held[s.fileno()] = s\n"
         "    poller.register(s, select.POLLIN)\n"
         "print(\"holding\", flush=True)\n"
         "signal.alarm(60)\n"
         "while held:\n"
         "    for fd, events in poller.poll():\n"
         "        poller.unregister(fd)\n"
         "        held.pop(fd).close()\n"
         "print(\"dropped\", flush=True)\n"
         "' " +
         Quoted(socket) + " " + std::to_string(count) + " 2>&1";
}

// The processor time a process has used, in clock ticks: user and system.
long TicksUsed(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The fields after the command's name, which is in parentheses and may hold blanks.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long user = 0;
  long system = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) user = std::atol(field.c_str());
    if (index == 15) {
      system = std::atol(field.c_str());
      break;
    }
  }
  return user + system;
}

class ScriptService : public Scenario {
 protected:
  // The program started with no more descriptors than a program is commonly given.
  ::testing::AssertionResult StartWithFewDescriptors() {
    rlimit limits{};
    getrlimit(RLIMIT_NOFILE, &limits);
    const rlimit own = limits;
    limits.rlim_cur = std::min(kProgramDescriptors, limits.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limits);
    auto started = Start("spring-and-pin.yb");
    setrlimit(RLIMIT_NOFILE, &own);
    return started;
  }

  // The program's service socket, whose name carries the program's process number.
  static std::filesystem::path ServiceSocket() {
    for (const auto& entry : std::filesystem::directory_iterator(Home().Path("dde"))) {
      if (entry.path().extension() == ".sock") return entry.path();
    }
    return {};
  }
  static pid_t ProgramPid(const std::filesystem::path& socket) {
    return static_cast<pid_t>(std::atol(socket.stem().extension().string().substr(1).c_str()));
  }

  // The command that sends the text as one execute with yb-dde-execute, as another program does.
  static std::string ExecuteCommand(const std::string& text) {
    const std::filesystem::path tool =
        std::filesystem::path(YB_PROGRAM).parent_path().parent_path() / "tools/dde/yb-dde-execute";
    return "YB_DDE_DIR=" + Quoted(Home().Path("dde")) + " " + Quoted(tool.string()) + " --timeout 60000 " +
           Quoted(text) + " 2>&1";
  }
  // Sends the text and answers what yb-dde-execute printed.
  static std::string Execute(const std::string& text) {
    Helper sender(ExecuteCommand(text));
    return sender.Rest();
  }
  // The world's bodies as a sent script counts them; -1 when it could not tell.
  static int SentBodyCount() {
    const std::string said = "bodies ";
    Execute("Print \"" + said + "\"; YB.ActiveDocument.Bodies.Count");
    const std::string output = Program()->Output();
    const size_t at = output.rfind(said);
    return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + said.size());
  }
  // The world run a while and stopped at a later frame, where every edit asks first; answers the
  // world's view.
  Box StoppedAtALaterFrame() const {
    const Box view = window_seen::UpperWorld(window_seen::FindDocumentWindow(Me(), Frame()));
    if (view.Empty()) return view;
    const Picture still = Me().Grab(view);
    Me().Control("r");
    EXPECT_TRUE(Me().WaitUntil([&] { return Me().Grab(view) != still; })) << "no run";
    Me().Control("period");
    EXPECT_TRUE(Me().Idle());
    return view;
  }
};

TEST_F(ScriptService, ACrowdOfIdleConnectionsNeitherStarvesNorBusiesTheProgram) {
  ASSERT_TRUE(StartWithFewDescriptors());
  const std::filesystem::path socket = ServiceSocket();
  ASSERT_FALSE(socket.empty()) << "the program offers no script service";
  const pid_t pid = ProgramPid(socket);
  ASSERT_GT(pid, 0) << socket;

  Helper crowd(CrowdCommand(socket.string(), kIdleConnections));
  ASSERT_EQ(crowd.NextLine(), "holding") << "the crowd could not connect:\n" << crowd.Rest();

  // File > Save As... by its keys (Alt+F, A) while the crowd holds its connections.
  const std::string saved = Home().Path("crowded.yb");
  Me().Key("f", {"Alt_L"});
  Me().Key("a");
  ASSERT_TRUE(Me().WaitUntil([&] { return Me().FocusedTitle() == "Save the world as"; }))
      << "the save dialog did not take the keyboard: " << Me().FocusedTitle();
  ASSERT_TRUE(Me().Idle());
  Me().Type(saved);
  Me().Key("Return");
  ASSERT_TRUE(Me().WaitUntil([&] { return Me().WindowTitled("Yarrowby - crowded.yb") != 0; }))
      << "the world was not saved:\n" << Program()->Output();
  ASSERT_TRUE(Me().Idle());
  EXPECT_GT(std::filesystem::file_size(saved), 0u);

  // While the crowd waits to be dropped, the program has nothing to do and uses next to no time.
  const long ticksBefore = TicksUsed(pid);
  const auto waitStart = std::chrono::steady_clock::now();
  ASSERT_EQ(crowd.NextLine(), "dropped") << "idle connections are held for ever:\n" << crowd.Rest();
  const long ticks = TicksUsed(pid) - ticksBefore;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - waitStart).count();
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  EXPECT_LT(static_cast<double>(ticks), 0.2 * seconds * static_cast<double>(ticksPerSecond) + 10)
      << "the program was busy while idle connections waited: " << ticks << " ticks in " << seconds << " s";

  // A script client that says what it wants is served.
  EXPECT_EQ(Execute("Print \"served after the crowd\""), "acknowledged\n");
  EXPECT_TRUE(Me().WaitUntil([] { return Program()->Output().find("served after the crowd") != std::string::npos; }))
      << Program()->Output();
  ASSERT_TRUE(Me().Idle());
}

TEST_F(ScriptService, AScriptLongerThanTheServiceTakesIsRefusedAndAnsweredNotProcessed) {
  ASSERT_TRUE(Running());
  // A statement longer than the service's whole buffer.
  Helper sender(ExecuteCommand("Print \"" + std::string(70000, 'x') + "\""));
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Yarrowby"; }))
      << "no alert reported the refusal: " << Me().FocusedTitle();
  Me().Key("Return");
  EXPECT_EQ(sender.NextLine(), "not processed");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Program()->Output().find("xxxxxxxx"), std::string::npos) << "the refused script ran";

  // The service goes on taking scripts that fit.
  EXPECT_EQ(Execute("Print \"taken after the refusal\""), "acknowledged\n");
  EXPECT_TRUE(Me().WaitUntil([] { return Program()->Output().find("taken after the refusal") != std::string::npos; }))
      << Program()->Output();
}

// A script sent while the Script Editor's run waits at a step is no run of the editor's: it
// runs whole, its calls on the program included, and is acknowledged.
TEST_F(ScriptService, ASentScriptRunsWholeWhileTheEditorsRunWaitsAtAStep) {
  ASSERT_TRUE(Running());
  ASSERT_TRUE(Click({"Script", "New Script"}));
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Script Editor - (Untitled)"; }))
      << Me().FocusedTitle();
  ASSERT_TRUE(Me().Idle());
  Me().Key("Down");  // into Sub Main's empty line
  Me().Type("Print 1");
  Me().Key("Return");
  Me().Type("Print 2");
  // Debug > Step Into by its keys: the run waits at its first line.
  Me().Key("d", {"Alt_L"});
  Me().Key("i");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Execute("Print \"W a\" : Print \"W \"; YB.ActiveDocument.Name : Print \"W c\""),
            "acknowledged\n");
  EXPECT_TRUE(Me().WaitUntil([] { return Program()->Output().find("W c") != std::string::npos; }))
      << Program()->Output();
  Stop();
}

// A sent endless loop that the user breaks off with Ctrl+C did not do its work: the sender
// hears so, and no alert comes.
TEST_F(ScriptService, ASentLoopBrokenOffByCtrlCIsNotProcessed) {
  ASSERT_TRUE(Running());
  Helper sender(ExecuteCommand("Print \"looping\" : Do : Loop"));
  ASSERT_TRUE(Me().WaitUntil([] { return Program()->Output().find("looping") != std::string::npos; }))
      << Program()->Output();
  std::string answer;
  Me().HoldWhile({"Control_L", "c"}, [&] { answer = sender.NextLine(); });
  EXPECT_EQ(answer, "not processed");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Me().WindowTitled("Yarrowby"), XWindowId{0}) << "an alert came";
}

// A script sent while a sent script loops was never answered: the loop held the thread, and its
// sender took the program for gone. It is answered at once that the program is busy, nothing of
// it runs, and the loop is still broken off by Ctrl+C.
TEST_F(ScriptService, AScriptSentWhileASentScriptLoopsIsAnsweredBusy) {
  ASSERT_TRUE(Running());
  // The program may have looped before in this group: only what it says from now on counts.
  const size_t from = Program()->Output().size();
  Helper looping(ExecuteCommand("Print \"looping\" : Do : Loop"));
  ASSERT_TRUE(Me().WaitUntil(
      [from] { return Program()->Output().find("looping", from) != std::string::npos; }))
      << Program()->Output();
  const std::string answer = Execute("Print \"sent during a loop\"");
  EXPECT_EQ(answer.rfind("not processed: The program is busy", 0), 0u) << answer;
  std::string first;
  Me().HoldWhile({"Control_L", "c"}, [&] { first = looping.NextLine(); });
  EXPECT_EQ(first, "not processed");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Program()->Output().find("sent during a loop", from), std::string::npos)
      << "a refused script ran";
}

// A sent Resize to a size no screen holds once took the window out of memory, and the alert
// that said so came back after every answer. The size is refused with 905, told to the sender
// alone, and the program answers the next script.
TEST_F(ScriptService, ASentResizeBeyondTheScreenIsRefusedWith905AndNoAlert) {
  ASSERT_TRUE(Running());
  const std::string answer = Execute("YB.ActiveDocument.Resize 100000, 100000");
  EXPECT_EQ(answer.rfind("not processed: Run-time error 905", 0), 0u) << answer;
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Me().WindowTitled("Yarrowby"), XWindowId{0}) << "an alert came";
  EXPECT_EQ(Execute("Print \"still answers\""), "acknowledged\n");
}

// A script sent while a run goes on is served between its frames; the running document cannot
// be closed, so its Close fails with 900 and the execute is still acknowledged.
TEST_F(ScriptService, AScriptSentDuringARunIsServedAndItsCloseAnswers900) {
  ASSERT_TRUE(Running());
  Me().Control("r");
  ASSERT_TRUE(Me().Settle());
  EXPECT_EQ(Execute("On Error Resume Next : YB.ActiveDocument.Close : Print \"close \"; Err.Number"),
            "acknowledged\n");
  EXPECT_TRUE(Me().WaitUntil([] { return Program()->Output().find("close ") != std::string::npos; }))
      << Program()->Output();
  EXPECT_NE(Program()->Output().find("close 900\n"), std::string::npos) << Program()->Output();
  Me().Control("period");
  ASSERT_TRUE(Me().Idle());
}

// A sent Close while a sent Close asks its question fails with 900: the sender is told why, no
// alert stands over the question, and the question keeps the keyboard: n closes the world
// unsaved and answers the first sender.
TEST_F(ScriptService, ASecondSentCloseTellsItsSenderAndLeavesTheQuestionItsKeys) {
  ASSERT_TRUE(Start("spring-and-pin.yb"));
  const std::string file = Home().Sample("spring-and-pin.yb");
  const std::string bytes = FileBytes(file);
  EXPECT_EQ(Execute("YB.ActiveDocument.NewBody \"circle\""), "acknowledged\n");
  Helper first(ExecuteCommand("YB.ActiveDocument.Close"));
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Yarrowby"; }))
      << "no question took the keyboard: " << Me().FocusedTitle();
  ASSERT_TRUE(Me().Idle());

  EXPECT_EQ(Execute("YB.ActiveDocument.Close"),
            "not processed: Run-time error 900 at line 1: Failure during Yarrowby API call.\n");
  ASSERT_TRUE(Me().Idle());
  const std::vector<std::string> titles = Me().Titles();
  // The question is titled "Yarrowby", as the program's alerts are; a script's alerts are
  // "Yarrowby Script".
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Yarrowby"), 1) << "an alert stands over the question";
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Yarrowby Script"), 0) << "an alert stands over the question";
  EXPECT_EQ(Me().FocusedTitle(), "Yarrowby");

  Me().Key("n");
  EXPECT_EQ(first.NextLine(), "acknowledged");
  EXPECT_EQ(Execute("If YB.Documents.Count <> 0 Then Err.Raise 5"), "acknowledged\n")
      << "the world stayed open";
  EXPECT_EQ(FileBytes(file), bytes) << "the world was saved";
}

// While a script's run goes on, a script sent to the program is served between its frames and
// answered at once; Ctrl+period then ends the first script's run.
TEST_F(ScriptService, AScriptSentDuringAScriptsRunIsAnsweredAtOnce) {
  ASSERT_TRUE(Start("pendulum.yb"));
  // Each frame made a thousand fixed steps: the run cannot fill its tape before the key comes,
  // however fast the machine.
  Helper first(ExecuteCommand(
      "Dim d : Set d = YB.ActiveDocument : d.VariableIntegrationStep = False : "
      "d.StepsPerFrame = 1000 : Print \"running\" : Print \"ran \"; d.Run()"));
  ASSERT_TRUE(
      Me().WaitUntil([] { return Program()->Output().find("running") != std::string::npos; }));
  EXPECT_EQ(Execute("Print \"served\""), "acknowledged\n");
  EXPECT_NE(Program()->Output().find("served\n"), std::string::npos) << Program()->Output();
  Me().Control("period");
  EXPECT_EQ(first.NextLine(), "acknowledged");
  EXPECT_NE(Program()->Output().find("ran 0\n"), std::string::npos) << Program()->Output();
  ASSERT_TRUE(Me().Idle());
}

// During a run from the menu, a sent Run 5 stops that run and computes five frames from where
// it stood, and a sent Reset shows frame 0.
TEST_F(ScriptService, ASentRunOrResetDuringARunStopsItThenWorks) {
  ASSERT_TRUE(Start("pendulum.yb"));
  Me().Control("r");
  ASSERT_TRUE(Me().Settle());
  EXPECT_EQ(Execute("Dim d : Set d = YB.ActiveDocument : Dim f : f = d.CurrentFrame : d.Run 5 : "
                    "Print \"gained \"; d.CurrentFrame - f"),
            "acknowledged\n");
  EXPECT_NE(Program()->Output().find("gained 5\n"), std::string::npos) << Program()->Output();
  ASSERT_TRUE(Me().Idle()) << "the run from the menu went on";
  Me().Control("r");
  ASSERT_TRUE(Me().Settle());
  EXPECT_EQ(
      Execute("YB.ActiveDocument.Reset : Print \"reset at \"; YB.ActiveDocument.CurrentFrame"),
      "acknowledged\n");
  EXPECT_NE(Program()->Output().find("reset at 0\n"), std::string::npos) << Program()->Output();
  ASSERT_TRUE(Me().Idle()) << "the run from the menu went on";
}

// A script sent while a drag holds the mouse, or while the Pin tool waits for its second click,
// is answered at once that the program is busy, and nothing of it runs; once the gesture has
// ended the same script is served.
TEST_F(ScriptService, AScriptSentDuringADragOrBetweenAToolsClicksIsAnsweredBusy) {
  ASSERT_TRUE(Start("spring-and-pin.yb"));
  const Box view = window_seen::UpperWorld(window_seen::FindDocumentWindow(Me(), Frame()));
  ASSERT_FALSE(view.Empty()) << "no world window";
  const int x = view.x + 30, y = view.y + 30;  // empty space at the world's top left
  const std::string script = "Print \"sent during a gesture\"";
  const std::string busy = "not processed: The program is busy";
  Me().MoveTo(x, y);
  ASSERT_TRUE(Me().Idle());
  Me().Press();
  Me().MoveTo(x + 40, y + 30);
  ASSERT_TRUE(Me().Idle());
  std::string answer = Execute(script);
  EXPECT_EQ(answer.rfind(busy, 0), 0u) << "during a drag: " << answer;
  Me().Release();
  ASSERT_TRUE(Me().Idle());

  ASSERT_TRUE(Choose({"Tools", "Pin"}));
  Me().MoveTo(x, y);
  ASSERT_TRUE(Me().Idle());
  Me().Click(x, y);
  ASSERT_TRUE(Me().Idle());
  answer = Execute(script);
  EXPECT_EQ(answer.rfind(busy, 0), 0u) << "between the Pin tool's clicks: " << answer;
  Me().Key("Escape");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Program()->Output().find("sent during a gesture"), std::string::npos) << "a refused script ran";
  EXPECT_EQ(Execute(script), "acknowledged\n");
  Stop();  // the Pin tool may have changed the world
}

// A script sent while a palette tool's press asks first (the world shows a frame of its run) is
// served from the question's loop: the press goes on with the world once answered, so the
// script's Close fails with 900 and the world stays open; Yes only takes the world back to its
// start, and the press places no circle.
TEST_F(ScriptService, ASentCloseWhileAToolsPressAsksFirstAnswers900) {
  ASSERT_TRUE(Start("spring-and-pin.yb"));
  const Box view = StoppedAtALaterFrame();
  ASSERT_FALSE(view.Empty()) << "no world window";
  const int before = SentBodyCount();
  ASSERT_GE(before, 0) << Program()->Output();
  ASSERT_TRUE(Choose({"Tools", "Circle"}));
  Me().SlowDrag(view.x + 30, view.y + 30, view.x + 60, view.y + 60);
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Yarrowby"; }))
      << "the press did not ask: " << Me().FocusedTitle();
  EXPECT_EQ(Execute("On Error Resume Next : YB.ActiveDocument.Close : Print \"close \"; Err.Number"),
            "acknowledged\n");
  EXPECT_NE(Program()->Output().find("close 900\n"), std::string::npos) << Program()->Output();
  Me().Key("y");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Execute("If YB.Documents.Count <> 1 Then Err.Raise 5"), "acknowledged\n")
      << "the world did not stay open";
  EXPECT_EQ(SentBodyCount(), before) << "the press answered Yes placed a circle";
  Stop();  // the reset changed the world
}

// The same question asked by a sent script's NewBody: a second sent script's Close, served from
// it, fails with 900; after Yes the world is at its start and open, and the first script is told
// to run again there: its body is not made.
TEST_F(ScriptService, ASentCloseWhileASentNewBodyAsksFirstAnswers900) {
  ASSERT_TRUE(Start("spring-and-pin.yb"));
  ASSERT_FALSE(StoppedAtALaterFrame().Empty()) << "no world window";
  const int before = SentBodyCount();
  ASSERT_GE(before, 0) << Program()->Output();
  Helper first(ExecuteCommand("YB.ActiveDocument.NewBody \"circle\""));
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Yarrowby"; }))
      << "the new body did not ask: " << Me().FocusedTitle();
  EXPECT_EQ(Execute("YB.ActiveDocument.Close"),
            "not processed: Run-time error 900 at line 1: Failure during Yarrowby API call.\n");
  Me().Key("y");
  EXPECT_EQ(first.NextLine(),
            "not processed: Run-time error 900 at line 1: The world went back to its start, so "
            "the change was not made. Run the script again.");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(SentBodyCount(), before) << "Yes made the body after the world went to its start";
  Stop();  // the body changed the world
}

// A sent script's run that fails (a gear that joins no two bodies) is its sender's to hear of:
// no alert comes over the user's world, and the answer is the error with what the alert would
// have said of it. The program answers the next script at once.
TEST_F(ScriptService, ASentFailingRunAnswersItsErrorAndLeavesNoAlert) {
  ASSERT_TRUE(Start("pendulum.yb"));
  const std::string answer = Execute(
      "Dim d : Set d = YB.ActiveDocument : Dim c : Set c = d.NewConstraint(\"gear\") : "
      "Dim r : r = d.Run(3)");
  EXPECT_EQ(answer.rfind("not processed: Run-time error 900", 0), 0u) << answer;
  EXPECT_NE(answer.find("Gear"), std::string::npos) << "the answer does not say why: " << answer;
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Me().WindowTitled("Yarrowby"), XWindowId{0}) << "an alert came";
  EXPECT_EQ(Execute("Print \"answers after the run\""), "acknowledged\n");
  Stop();  // the gear changed the world
}

// Under the user's File > Open dialog a sent script's change is refused with 900 and nothing
// changes behind the dialog. Once it is gone, a sent Close that the user cancels at the save
// question answers an error, and the world stays open.
TEST_F(ScriptService, ASentScriptUnderFileOpenAnswers900AndACancelledCloseAnError) {
  ASSERT_TRUE(Start("pendulum.yb"));
  const int before = SentBodyCount();
  ASSERT_GE(before, 0) << Program()->Output();
  Me().Control("o");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Open a world"; }))
      << "the open dialog did not take the keyboard: " << Me().FocusedTitle();
  ASSERT_TRUE(Me().Idle());
  const std::string refused = "not processed: Run-time error 900";
  for (const char* change : {"YB.ActiveDocument.NewBody \"circle\"",
                             "YB.ActiveDocument.LinearGravityConst = 3",
                             "YB.ActiveDocument.Close"}) {
    const std::string answer = Execute(change);
    EXPECT_EQ(answer.rfind(refused, 0), 0u) << change << ": " << answer;
  }
  EXPECT_EQ(Me().FocusedTitle(), "Open a world") << "something stands over the dialog";
  Me().Key("Escape");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(SentBodyCount(), before) << "a body was made behind the dialog";

  EXPECT_EQ(Execute("YB.ActiveDocument.NewBody \"circle\""), "acknowledged\n");
  Helper closing(ExecuteCommand("YB.ActiveDocument.Close"));
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Yarrowby"; }))
      << "no save question: " << Me().FocusedTitle();
  ASSERT_TRUE(Me().Idle());
  Me().Key("Escape");
  const std::string answer = closing.NextLine();
  EXPECT_EQ(answer.rfind(refused, 0), 0u) << "a cancelled Close answered " << answer;
  EXPECT_EQ(Execute("If YB.Documents.Count <> 1 Then Err.Raise 5"), "acknowledged\n")
      << "the world did not stay open";
  Stop();  // the body changed the world
}

}  // namespace
}  // namespace scenario
