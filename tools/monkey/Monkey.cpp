// yb-monkey: drives the program with seeded random input for a while and stops at the first
// crash, sanitizer report, hang or alert that comes back by itself after every answer, printing the steps
// that led there.
//
//   yb-monkey [--seed N] [--seconds S]      (defaults: seed 1, 180 seconds)
//
// Exit code 0 when nothing was found, 1 at a find, 2 when the monkey could not play.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/monkey/AlertReturns.h"
#include "tools/monkey/Monkey.h"

namespace monkey {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  uint32_t seed = 1;
  int seconds = 180;
};

Options gOptions;
// The run's verdict for main: stays 2 when the monkey never got to play.
int gVerdict = 2;

// How many of the last steps a find prints.
constexpr size_t kStepsShown = 30;
// How many lines of a sanitizer's report a find prints (the full output is kept in a file).
constexpr int kReportLines = 40;
// Where a sanitizer's report begins in the program's output, or npos.
size_t ReportStart(const std::string& output) {
  static const char* const kMarks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                       "AddressSanitizer:DEADLYSIGNAL",
                                       "runtime error:", "ERROR: UndefinedBehaviorSanitizer"};
  size_t first = std::string::npos;
  for (const char* mark : kMarks)
    first = std::min(first, output.find(mark));
  if (first == std::string::npos) return first;
  // From the start of its line.
  const size_t line = output.rfind('\n', first);
  return line == std::string::npos ? 0 : line + 1;
}

std::string FirstLines(const std::string& text, int count) {
  std::istringstream lines(text);
  std::string line, kept;
  for (int i = 0; i < count && std::getline(lines, line); ++i)
    kept += "    " + line + "\n";
  return kept;
}

// The program the monkey started: its child of that name, found in /proc; -1 when none.
pid_t ProgramPid() {
  const std::string name = std::filesystem::path(scenario::ProgramPath()).filename().string();
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, command, state;
    pid_t parent = 0;
    if (!(stat >> pid >> command >> state >> parent)) continue;
    if (parent == getpid() && command == "(" + name.substr(0, 15) + ")") return std::stoi(pid);
  }
  return -1;
}

// What the debugger says of a hung program's threads ("" without a debugger).
std::string Stacks(pid_t pid) {
  if (pid <= 0) return "";
  const std::string command = "gdb '" + scenario::ProgramPath() + "' -p " + std::to_string(pid) +
                              " -batch -ex 'thread apply all bt 25' 2>&1";
  std::string stacks;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return stacks;
  char buffer[4096];
  while (const size_t read = fread(buffer, 1, sizeof buffer, pipe))
    stacks.append(buffer, read);
  pclose(pipe);
  return stacks;
}

// The frames of a debugger's answer, without its other talk.
std::string FramesOf(const std::string& stacks) {
  std::istringstream lines(stacks);
  std::string line, frames;
  while (std::getline(lines, line))
    if (line.starts_with("#") || line.starts_with("Thread ")) frames += line + "\n";
  return frames;
}

std::string KeptFolder() {
  const char* folder = std::getenv("YB_SCENARIO_FAILURES");
  return folder && *folder ? folder : "/tmp";
}

class MonkeyRun : public scenario::Scenario {
 protected:
  // The monkey gives its own verdict and keeps the program's output only for a find.
  void TearDown() override {}

  void Play();

 private:
  // Starts the program afresh on a sample chosen by the step's numbers; says so.
  std::string StartAgain(Hands& hands);
  // After a step: what was found ("" for nothing). A clean end starts the program again.
  std::string Look(Hands& hands);
  std::string Ended(Hands& hands);
  void Note(int step, const std::string& what);
  void Report(int step, const std::string& find);

  std::deque<std::string> recent_;
};

std::string MonkeyRun::StartAgain(Hands& hands) {
  const std::string sample = hands.Pick(Samples());
  hands.EndSenders();
  hands.SetPlayerMode(false);
  Me().MoveTo(0, 0);
  const ::testing::AssertionResult started = Start(sample);
  std::string said = "start the program on the private samples/" + sample;
  if (!started) said += " (it did not come up: " + std::string(started.message()) + ")";
  return said;
}

std::string MonkeyRun::Ended(Hands& hands) {
  scenario::RunningProgram& program = *Program();
  const int code = program.ExitCode();
  if (code == 0 && ReportStart(program.Output()) == std::string::npos) {
    Note(-1, "the program ended cleanly; " + StartAgain(hands));
    if (!Program()) return "crash: the program did not start again";
    if (Program()->WaitForExit(0))
      return "crash: the program ended as it started again, with " +
             std::to_string(Program()->ExitCode());
    if (Me().MainWindow() == 0)
      return "hang: the program, started again, showed no main window within a minute";
    return "";
  }
  if (code > 128) return "crash: the program ended by signal " + std::to_string(code - 128);
  return "crash: the program ended with status " + std::to_string(code);
}

std::string MonkeyRun::Look(Hands& hands) {
  hands.ReapSenders();
  scenario::RunningProgram* program = Program();
  if (!program) return "crash: no program runs";
  if (program->WaitForExit(0)) return Ended(hands);
  if (ReportStart(program->Output()) != std::string::npos) return "sanitizer report";
  if (!Me().Settle()) {
    if (program->WaitForExit(0)) return Ended(hands);
    return "hang: the program did not settle within a minute";
  }
  // Without a main window a running program is on its way out (or lost its frame).
  if (Me().MainWindow() == 0) {
    Me().WaitUntil([&] { return Me().MainWindow() != 0 || program->WaitForExit(0); });
    if (program->WaitForExit(0)) return Ended(hands);
    if (Me().MainWindow() == 0) return "hang: the main window went and the program did not end";
  }
  if (ReportStart(program->Output()) != std::string::npos) return "sanitizer report";
  return "";
}

void MonkeyRun::Note(int step, const std::string& what) {
  recent_.push_back((step < 0 ? std::string("         ") : "step " + std::to_string(step) + ": ") +
                    what);
  while (recent_.size() > kStepsShown)
    recent_.pop_front();
}

void MonkeyRun::Report(int step, const std::string& find) {
  const std::string name = KeptFolder() + "/yb-monkey-seed-" + std::to_string(gOptions.seed);
  std::filesystem::create_directories(KeptFolder());
  std::cout << "\nyb-monkey: FOUND " << find << "\n  seed " << gOptions.seed << ", step " << step
            << "\n  replay: yb-monkey --seed " << gOptions.seed
            << " (the same seed takes the same steps), or by hand, the last steps:\n";
  for (const std::string& line : recent_)
    std::cout << "    " << line << "\n";
  if (Me().SavePng(name + ".png")) std::cout << "  the screen: " << name << ".png\n";
  if (!Program()) return;
  if (find.starts_with("hang")) {
    const std::string stacks = Stacks(ProgramPid());
    std::ofstream(name + ".stacks", std::ios::binary) << stacks;
    if (!stacks.empty())
      std::cout << "  where the program stands (the debugger's answer: " << name << ".stacks):\n"
                << FirstLines(FramesOf(stacks), kReportLines);
  }
  const std::string output = Program()->Output();
  std::ofstream(name + ".log", std::ios::binary) << output;
  std::cout << "  the program's output: " << name << ".log\n";
  const size_t report = ReportStart(output);
  if (report != std::string::npos)
    std::cout << "  the sanitizer's report begins:\n"
              << FirstLines(output.substr(report), kReportLines);
}

void MonkeyRun::Play() {
  Hands hands(Me(), Home());
  std::mt19937 steps(gOptions.seed);
  const std::vector<Action>& table = ActionTable();
  const auto end = Clock::now() + std::chrono::seconds(gOptions.seconds);

  hands.Reseed(steps());
  Note(0, StartAgain(hands));
  std::string find = Look(hands);
  int step = 0;
  AlertReturns<scenario::Picture> alerts;
  while (find.empty() && Clock::now() < end) {
    ++step;
    hands.Reseed(steps());
    const FrontWindow front = hands.Front();
    std::vector<int> weights;
    for (const Action& action : table)
      weights.push_back(action.front && !front.Found() ? 0 : action.weight);
    const Action& action = table[hands.Weighted(weights)];
    const std::string what = action.act(hands);
    Note(step, (front.Found() ? "[\"" + front.title + "\" in front] " : std::string()) + what);
    find = Look(hands);
    if (find.empty()) {
      const FrontWindow after = hands.Front();
      const bool alert = after.Found() && after.title == "Yarrowby";
      find = alerts.Watch(step, !front.Found(), alert ? after.window : 0,
                          alert ? Me().Grab(after.place) : scenario::Picture{});
    }
    if (step % 100 == 0) std::cout << "yb-monkey: " << step << " steps" << std::endl;
  }
  hands.EndSenders();
  if (!find.empty()) {
    Report(step, find);
    gVerdict = 1;
    return;
  }
  std::cout << "yb-monkey: seed " << gOptions.seed << ", " << step << " steps, nothing found\n";
  gVerdict = 0;
}

TEST_F(MonkeyRun, Plays) {
  Play();
}

bool ReadOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (i + 1 >= argc) return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(argv[++i], &end, 10);
    if (*end != '\0') return false;
    if (word == "--seed") {
      gOptions.seed = static_cast<uint32_t>(value);
    } else if (word == "--seconds" && value > 0) {
      gOptions.seconds = static_cast<int>(value);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace monkey

int main(int argc, char** argv) {
  if (!monkey::ReadOptions(argc, argv)) {
    std::cerr << "usage: yb-monkey [--seed N] [--seconds S]\n";
    return 2;
  }
  std::cout << "yb-monkey: seed " << monkey::gOptions.seed << " for " << monkey::gOptions.seconds
            << " s" << std::endl;
  std::vector<std::string> words{argv[0], "--gtest_brief=1", "--gtest_filter=MonkeyRun.Plays"};
  std::vector<char*> testArguments;
  for (std::string& word : words)
    testArguments.push_back(word.data());
  int count = static_cast<int>(testArguments.size());
  ::testing::InitGoogleTest(&count, testArguments.data());
  [[maybe_unused]] const int tested = RUN_ALL_TESTS();
  if (monkey::gVerdict == 2) std::cerr << "yb-monkey: could not play (no virtual display?)\n";
  return monkey::gVerdict;
}
