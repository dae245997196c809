/*
 * Runs the program as a separate process on an X server of its own and works it from outside:
 * input goes in through XTest, and what happened is read back from window titles, window places
 * and the pixels of the root window. One desktop, home, person and program are shared by a suite
 * through the globals below, and a program that came through a test well is handed to the next.
 * Input is sent without waiting, so order rests on Idle and Settle, which put a numbered question
 * to the main window and wait for its answer. Menus are clicked by label: the places of their
 * items are worked out from the menu resources, read in the test's own process, and from the box
 * of the popup found on the screen.
 */
#include "tests/scenarios/Harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <thread>

#include "platform/win32/Menu.h"
#include "platform/win32/MenuLayout.h"
#include "platform/win32/Resource.h"
#include "platform/win32/Window.h"
#include "resources/ResourceLibraries.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace scenario {
namespace {

using Clock = std::chrono::steady_clock;

std::string SourceDir() {
  const char* source = std::getenv("YB_SOURCE_DIR");
  return source ? source : YB_SOURCE_FALLBACK;
}

// A file that cannot be opened reads as an empty string, so a program that wrote no output file
// and one that said nothing look alike to the caller.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Windows come and go under a scenario's feet: asking about one that just went is no error.
int IgnoreVanishedWindows(::Display*, XErrorEvent* error) {
  // (The geometry of a window that went is refused as a bad drawable.)
  if (error->error_code == BadWindow || error->error_code == BadMatch ||
      error->error_code == BadDrawable)
    return 0;
  // Any other X error fails the test that is running. Returning, where Xlib's default handler
  // would end the whole process, lets the remaining tests go on.
  ADD_FAILURE() << "X error " << int(error->error_code) << " on request "
                << int(error->request_code);
  return 0;
}

// Gives "" both for a window without a title and for one that went before it was asked. The name
// is Xlib's own allocation, so it is copied before it is freed.
std::string TitleOf(::Display* display, Window window) {
  std::string title;
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

// The desktop is started with no window manager that would put frames around windows, so the
// program's top-level windows are direct children of the root. They come in stacking order, the
// lowest first. A child may go between the tree query and the query of its attributes; the second
// query then fails and the child is left out.
std::vector<Window> ShownTopLevels(::Display* display) {
  std::vector<Window> shown;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return shown;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable)
      shown.push_back(children[i]);
  }
  if (children) XFree(children);
  return shown;
}

// XStringToKeysym knows keys by name, so punctuation given as the character itself needs this
// table: "/" has to become the symbol named "slash". Letters and digits are their own names and
// longer names such as "Return" go straight through.
KeySym SymbolOf(const std::string& name) {
  if (name.size() == 1) {
    switch (name[0]) {
      case '/': return XK_slash;
      case '-': return XK_minus;
      case '.': return XK_period;
      case '_': return XK_underscore;
      case ' ': return XK_space;
      case ',': return XK_comma;
      default: break;
    }
  }
  return XStringToKeysym(name.c_str());
}

// What a suite shares, set while it runs.
std::unique_ptr<VirtualDesktop> gDesktop;
std::unique_ptr<PrivateHome> gHome;
std::unique_ptr<Person> gPerson;
std::unique_ptr<RunningProgram> gProgram;
// Whether the program shared by the suite may carry on into the next test.
bool gProgramTrusted = false;
// Set through MarkWaiting and emptied in SetUp, so a test never reports what an earlier one waited
// for.
std::string gWaitingFor;
// Whether the running test's first failure has had its picture taken.
bool gFailurePictured = false;
std::string gTestName;

}  // namespace

// Ink is any pixel with all three channels below half: 0x7F7F7F and 0x000000 are ink, while
// 0x808080 is not, nor is pure red 0xFF0000, because its one bright channel rules it out.
bool IsInk(uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) < 0x80 && ((pixel >> 8) & 0xFF) < 0x80 && (pixel & 0xFF) < 0x80;
}

// Measures a circle from its lower half: the lowest ink gives the foot and the middle column, and
// the outline's farthest reach to the left of that column gives the radius. With the foot at row
// 80, the middle at column 50 and the farthest reach at column 40, the radius is 10 and the box
// starts at column 40, row 60, and is 21 by 21. The picture's own origin is then added, so the
// result is in screen coordinates. Ink lower than the circle would be taken for its foot.
Box HangingCircle(const Picture& picture, bool (*ink)(uint32_t)) {
  const int width = picture.box.width;
  // The foot: the lowest row with ink, and the middle of its run there.
  int foot = -1;
  for (int v = picture.box.height - 1; v >= 0 && foot < 0; --v) {
    for (int h = 0; h < width; ++h) {
      if (ink(picture.At(h, v))) {
        foot = v;
        break;
      }
    }
  }
  if (foot < 0) return {};
  // This search needs no bound on the right: the foot row was chosen because it holds ink.
  int first = 0;
  while (!ink(picture.At(first, foot))) ++first;
  int last = first;
  while (last + 1 < width && ink(picture.At(last + 1, foot))) ++last;
  const int centre = (first + last) / 2;
  // Going up from the foot, the outline's left edge moves left until the circle's middle row and
  // back right above it. In each row it is the left end of the first run of ink met going left
  // from the middle after a gap, or of the run at the middle itself where none follows (the flat
  // foot).
  int leftmost = centre;
  for (int v = foot; v >= 0; --v) {
    int h = centre;
    // Stays -1 when the row has no ink at or left of the middle, which ends the climb. For an
    // outline at columns 40 and 41 with the middle at 50, the first loop does nothing, the second
    // stops at 41, and the run after it leaves 40 here.
    int left = -1;
    while (h >= 0 && ink(picture.At(h, v))) left = h--;
    while (h >= 0 && !ink(picture.At(h, v))) --h;
    if (h >= 0) {
      while (h >= 0 && ink(picture.At(h, v))) left = h--;
    }
    // A row whose outline lies right of the farthest reach by more than a pixel is past the middle.
    if (left < 0 || left > leftmost + 1) break;
    if (left < leftmost) leftmost = left;
  }
  const int radius = centre - leftmost;
  // A single dot or an upright line one pixel wide never reaches left of its own middle. The
  // radius is then 0 and there is no circle to report.
  if (radius <= 0) return {};
  return {picture.box.x + centre - radius, picture.box.y + foot - 2 * radius, 2 * radius + 1,
          2 * radius + 1};
}

// Both pictures must cover boxes of one size, since the later one is read at the earlier one's
// coordinates. The bounds start inside out, left at the full width and right at -1, so the first
// changed pixel sets all four, and a right still below 0 means nothing changed. The edges are
// inclusive: changes in columns 3 to 7 give a width of 5.
Box ChangedBox(const Picture& before, const Picture& after) {
  int left = before.box.width, top = before.box.height, right = -1, bottom = -1;
  for (int y = 0; y < before.box.height; ++y) {
    for (int x = 0; x < before.box.width; ++x) {
      if (before.At(x, y) == after.At(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return {before.box.x + left, before.box.y + top, right - left + 1, bottom - top + 1};
}

// Takes the longest level run of changed pixels as the track, so shorter changes such as redrawn
// digits are passed over. If rows 10 to 13 each change in columns 5 to 104, row 10 sets the length
// 100 and the start 5, the next three only move the bottom, and the box is 100 wide and 4 high. A
// longer run found later starts the box anew.
Box SliderTrack(const Picture& before, const Picture& after) {
  int longest = 0, start = 0, top = -1, bottom = -1;
  for (int y = 0; y < before.box.height; ++y) {
    for (int x = 0; x < before.box.width;) {
      if (before.At(x, y) == after.At(x, y)) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < before.box.width && before.At(x, y) != after.At(x, y)) ++x;
      const int run = x - from;
      if (run > longest) {
        longest = run;
        start = from;
        top = bottom = y;
      } else if (run == longest && from == start) {
        // The row need not adjoin the one before: rows between two equal runs are taken into the
        // box even when they did not change.
        bottom = y;
      }
    }
  }
  if (longest == 0) return {};
  return {before.box.x + start, before.box.y + top, longest, bottom - top + 1};
}

// Pictures of unlike size count as different in every pixel of this one. A failed grab, which has
// no pixels, therefore compares as wholly changed against a real picture.
int Picture::Differences(const Picture& other) const {
  if (other.pixels.size() != pixels.size()) return static_cast<int>(pixels.size());
  int count = 0;
  for (size_t i = 0; i < pixels.size(); ++i) count += pixels[i] != other.pixels[i];
  return count;
}

int Picture::Count(const std::function<bool(uint32_t)>& test) const {
  int count = 0;
  for (const uint32_t pixel : pixels) count += test(pixel);
  return count;
}

// The result is in screen coordinates, like the picture's own box, so it can be grabbed or clicked
// as it is. It is empty when no pixel passes the test.
Box Picture::BoundsOf(const std::function<bool(uint32_t)>& test) const {
  int left = box.width, top = box.height, right = -1, bottom = -1;
  for (int y = 0; y < box.height; ++y) {
    for (int x = 0; x < box.width; ++x) {
      if (!test(At(x, y))) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return {box.x + left, box.y + top, right - left + 1, bottom - top + 1};
}

// --- The virtual desktop ------------------------------------------------------------------------

VirtualDesktop::VirtualDesktop() {
  // The pipe carries the display number back. With -displayfd the server picks a free number
  // itself, so suites running side by side do not contend for one.
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    failure_ = "no pipe";
    return;
  }
  // If the fork fails, this is -1 and nobody holds the writing end once the parent closes its own.
  // The read below then meets the end of the pipe, and the failure is reported as a server that
  // did not start.
  server_ = fork();
  if (server_ == 0) {
    close(pipeEnds[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, 1);
      dup2(quiet, 2);
    }
    const std::string fd = std::to_string(pipeEnds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    // _exit rather than exit: the child is a copy of the test process and must not run its exit
    // handlers or write its buffered output a second time.
    _exit(127);
  }
  // The parent's copy of the writing end has to go. While it is open, a server that dies early
  // would not show as the end of the pipe, and the loop would sit out its whole patience.
  close(pipeEnds[1]);
  // The server writes its display number once it accepts connections.
  std::string number;
  char c;
  // The patience applies to each byte, not to the whole number. The loop ends at the newline, at
  // the end of the pipe or on silence; "7" and a newline give the display name ":7".
  pollfd watched{pipeEnds[0], POLLIN, 0};
  while (poll(&watched, 1, kPatience) > 0 && read(pipeEnds[0], &c, 1) == 1 && c != '\n')
    number.push_back(c);
  close(pipeEnds[0]);
  if (number.empty()) {
    failure_ = "Xvfb did not start (tools/packages/test-windows.txt lists the xvfb package)";
    return;
  }
  name_ = ":" + number;
  XSetErrorHandler(IgnoreVanishedWindows);
  display_ = XOpenDisplay(name_.c_str());
  if (!display_) failure_ = "could not connect to " + name_;
}

// The connection is closed while the server still runs, because Xlib ends the process when it
// finds a connection broken. The wait after the signal collects the child, so no zombie is left.
VirtualDesktop::~VirtualDesktop() {
  if (display_) XCloseDisplay(display_);
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
}

// --- The private home -------------------------------------------------------------------------

PrivateHome::PrivateHome() {
  // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the X's.
  // When it fails, root_ stays empty, and the destructor then removes nothing.
  char pattern[] = "/tmp/yb-scenario-XXXXXX";
  if (!mkdtemp(pattern)) return;
  root_ = pattern;
  namespace fs = std::filesystem;
  for (const char* folder : {"home", "config", "run", "dde"}) {
    fs::create_directories(Path(folder));
    // The mode is set separately because the one given at creation passes through the umask. A
    // folder used as XDG_RUNTIME_DIR is expected to be open to its owner alone.
    chmod(Path(folder).c_str(), 0700);
  }
  fs::copy(SourceDir() + "/samples", Path("samples"), fs::copy_options::recursive);
}

// Returns the bare name rather than a path, because Start puts the name through Sample itself. A
// copy left by an earlier test is overwritten, so the scenario begins from the sample as it stands
// in the source tree.
std::string PrivateHome::SampleOfItsOwn(const std::string& sample,
                                        const std::string& copy) const {
  std::filesystem::copy_file(SourceDir() + "/samples/" + sample, Sample(copy),
                             std::filesystem::copy_options::overwrite_existing);
  return copy;
}

PrivateHome::~PrivateHome() {
  // The overload with an error code does not throw for files it cannot remove, which matters in a
  // destructor.
  std::error_code ignored;
  if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

// --- The program --------------------------------------------------------------------------------

std::string ProgramPath() {
  // A variable that is set but empty counts as not set, and the program named at build time is
  // used.
  const char* chosen = std::getenv("YB_SCENARIO_PROGRAM");
  return chosen && *chosen ? chosen : YB_PROGRAM;
}

// The parent returns right after the fork, and all that follows runs in the child up to execv.
// What goes wrong there can be told only through the exit code: 126 when the folder or the output
// file could not be set up, 127 when the program could not be executed.
RunningProgram::RunningProgram(const VirtualDesktop& desktop, const PrivateHome& home,
                               const std::vector<std::string>& arguments,
                               const Environment& extra)
    : output_(home.Output()) {
  const std::string program = ProgramPath();
  pid_ = fork();
  if (pid_ != 0) return;
  setenv("DISPLAY", desktop.Name().c_str(), 1);
  // Left in place, this would let a toolkit that prefers Wayland open its windows on the desktop
  // of whoever runs the tests instead of on the virtual one.
  unsetenv("WAYLAND_DISPLAY");
  setenv("HOME", home.Path("home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.Path("config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", home.Path("run").c_str(), 1);
  setenv("YB_DDE_DIR", home.Path("dde").c_str(), 1);
  setenv("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1", 1);
  const std::string lsan =
      "suppressions=" + SourceDir() + "/tools/lsan-suppressions.txt:print_suppressions=0";
  setenv("LSAN_OPTIONS", lsan.c_str(), 1);
  // Set after the defaults, so a scenario can override any of them as well as add its own.
  for (const auto& [name, value] : extra) setenv(name.c_str(), value.c_str(), 1);
  if (chdir(home.Path("home").c_str()) != 0) _exit(126);
  // The first opening empties the file. The second appends, because opening it for writing again
  // would empty it once more.
  if (!freopen(output_.c_str(), "w", stdout) || !freopen(output_.c_str(), "a", stderr))
    _exit(126);
  // The pointers lead into the caller's strings, which live until execv replaces the process. The
  // list must end with a null pointer.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

RunningProgram::~RunningProgram() {
  // Once the exit has been collected the system may give the number to another process, so a
  // program known to have ended is not signalled.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Looks at least once, so 0 milliseconds asks whether the program has ended without waiting. A
// child can be collected only once: the answer and its status are kept, and later calls return
// them at once.
bool RunningProgram::WaitForExit(int milliseconds) {
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!exited_) {
    exited_ = waitpid(pid_, &status_, WNOHANG) == pid_;
    if (exited_ || Clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return exited_;
}

// Gives -1 until WaitForExit has seen the end, so that has to be called first. A program ended by
// a signal reports as a shell would: an abort, signal 6, gives 134.
int RunningProgram::ExitCode() const {
  if (!exited_) return -1;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

std::string RunningProgram::Output() const { return ReadAll(output_); }

// --- The person ---------------------------------------------------------------------------------

void Person::Flush() const { XFlush(display_); }

// The -1 leaves the pointer on the screen it is on. Xlib keeps requests in a buffer, so without
// the flush the move might not reach the server until some later call.
void Person::MoveTo(int x, int y) {
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  Flush();
}

void Person::Press(int button) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
  Flush();
}

void Person::Release(int button) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
  Flush();
}

void Person::Click(int x, int y, int button) {
  MoveTo(x, y);
  Press(button);
  Release(button);
}

void Person::Wheel(int notches) {
  // The server's buttons 4 and 5 are the wheel's notches up and down.
  const unsigned button = notches > 0 ? 5 : 4;
  // A positive count turns the wheel down, towards the end of what is scrolled. Each notch is a
  // press and a release, and 0 sends nothing.
  for (int notch = 0; notch < std::abs(notches); ++notch) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
  }
  Flush();
}

void Person::ShiftClick(int x, int y) {
  MoveTo(x, y);
  HoldWhile({"Shift_L"}, [&] {
    Press();
    Release();
  });
}

void Person::DoubleClick(int x, int y) {
  Click(x, y);
  Press();
  Release();
}

// Waits after the press and after each move, so the program handles every position by itself.
// Multiplying before dividing makes the last move land exactly on the target: from 100 to 130 in 4
// moves gives 107, 115, 122 and 130. Nothing is awaited after the release; callers that look at
// the result must settle first.
void Person::SlowDrag(int fromX, int fromY, int toX, int toY, int moves) {
  MoveTo(fromX, fromY);
  EXPECT_TRUE(Idle());
  Press();
  EXPECT_TRUE(Idle());
  for (int step = 1; step <= moves; ++step) {
    MoveTo(fromX + (toX - fromX) * step / moves, fromY + (toY - fromY) * step / moves);
    EXPECT_TRUE(Idle());
  }
  Release();
}

// Waits only before the press. The press, three moves and the release then leave in one flush, so
// the program may find the whole drag queued at once, where SlowDrag feeds it step by step.
void Person::FastDrag(int fromX, int fromY, int toX, int toY) {
  MoveTo(fromX, fromY);
  EXPECT_TRUE(Idle());
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  for (int step = 1; step <= 3; ++step)
    XTestFakeMotionEvent(display_, -1, fromX + (toX - fromX) * step / 3,
                         fromY + (toY - fromY) * step / 3, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  Flush();
}

// Presses the key that carries the symbol and adds no modifier. A capital and its small letter
// share a key, so the caller has to hold Shift for the capital.
void Person::Tap(const std::string& keysym) {
  const KeyCode code = XKeysymToKeycode(display_, SymbolOf(keysym));
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  Flush();
}

void Person::HoldWhile(const std::vector<std::string>& held, const std::function<void()>& act) {
  for (const std::string& modifier : held)
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, SymbolOf(modifier)), True, CurrentTime);
  Flush();
  // A person holds the modifier a moment before the key: the program sees it down while it idles
  // (or, during a run, between frames).
  EXPECT_TRUE(Settle());
  act();
  // The modifiers stay down until the program has taken what was sent; released sooner, they could
  // be up already by the time it handles the key. They are let go in the reverse of the order they
  // were pressed in.
  EXPECT_TRUE(Settle());
  for (auto it = held.rbegin(); it != held.rend(); ++it)
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, SymbolOf(*it)), False, CurrentTime);
  Flush();
}

void Person::Key(const std::string& keysym, const std::vector<std::string>& held) {
  if (held.empty()) {
    Tap(keysym);
    return;
  }
  HoldWhile(held, [&] { Tap(keysym); });
}

void Person::Type(const std::string& text) {
  for (const char c : text) {
    const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
    // A capital is sent as its small letter with Shift held: "Ab" becomes Shift with a, then b
    // alone.
    const std::string name(1, upper ? static_cast<char>(std::tolower(c)) : c);
    if (upper)
      Key(name, {"Shift_L"});
    else
      Key(name);
    // A person's keys come one at a time.
    EXPECT_TRUE(Idle());
  }
}

::testing::AssertionResult Person::Ask(const char* probeName, const char* answerName,
                                       bool goneAnswers) {
  // Sends the main window a numbered client message and polls a property on that window until it
  // holds the same number. Input sent earlier on this connection reaches the server before the
  // question does. Without a main window it fails at once, which is why Settle handles that case
  // before calling.
  Window main = MainWindow();
  if (main == 0) return ::testing::AssertionFailure() << "no main window to ask whether it is idle";
  const Atom probe = XInternAtom(display_, probeName, False);
  const Atom answer = XInternAtom(display_, answerName, False);
  // A fresh number for each question keeps the answer to an earlier one, still standing in the
  // property, from being taken for this one's.
  const long serial = ++serial_;
  const auto send = [&](Window to) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = probe;
    event.xclient.format = 32;
    event.xclient.data.l[0] = serial;
    XSendEvent(display_, to, False, NoEventMask, &event);
    Flush();
  };
  send(main);
  const bool answered = WaitUntil([&] {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Xlib hands back 32-bit properties as an array of long, whatever the size of a long is, hence
    // the cast below. The data may be null when the window has gone, and otherwise has to be freed
    // on each poll.
    const int status = XGetWindowProperty(display_, main, answer, 0, 1, False, XA_CARDINAL,
                                          &type, &format, &count, &after, &data);
    const bool same = status == Success && count == 1 && data &&
                      *reinterpret_cast<long*>(data) == serial;
    if (data) XFree(data);
    if (same) return true;
    const Window now = MainWindow();
    if (now == main) return false;
    // Settle takes a main window that has gone or been replaced as an answer. Idle goes on
    // instead, and with no window at all it keeps polling until one shows or its patience ends.
    if (goneAnswers) return true;
    // The program lets a question go with the desktop window it was sent to (a frame shown
    // again at start-up is a new one): it is asked again where the frame now stands.
    if (now != 0) {
      main = now;
      send(main);
    }
    return false;
  });
  if (answered) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the program never answered " << probeName;
}

::testing::AssertionResult Person::Idle() { return Ask("_YB_IDLE_PROBE", "_YB_IDLE", false); }

::testing::AssertionResult Person::Settle() {
  // Before the main window shows (a start that ends in an alert) there is no one to ask: the
  // server has at least taken the input in order.
  if (MainWindow() == 0) {
    // XFlush would only send the requests; XSync also waits until the server has processed them.
    XSync(display_, False);
    return ::testing::AssertionSuccess();
  }
  // A key that ends the program (a question answered on quitting) leaves nothing to settle.
  return Ask("_YB_SETTLED_PROBE", "_YB_SETTLED", true);
}

// Matches by the start of the title, so a frame that adds a document's name after the program's is
// found too. When several windows match, the lowest in the stacking order is returned; 0 means
// none is shown.
XWindowId Person::MainWindow() const {
  for (const Window window : ShownTopLevels(display_))
    if (TitleOf(display_, window).rfind("Yarrowby", 0) == 0) return window;
  return 0;
}

XWindowId Person::WindowTitled(const std::string& title) const {
  for (const Window window : ShownTopLevels(display_))
    if (TitleOf(display_, window) == title) return window;
  return 0;
}

bool Person::NamesUntitledWorld(const std::string& title) {
  const std::string untitled = "Yarrowby - Untitled";
  if (title.compare(0, untitled.size(), untitled) != 0) return false;
  // What follows the fixed words must be nothing, or a space and digits: " 2" is accepted, while
  // "2" and " 2a" are not, so a title that merely begins alike is refused.
  const std::string number = title.substr(untitled.size());
  if (number.empty()) return true;
  return number.size() >= 2 && number[0] == ' ' &&
         number.find_first_not_of("0123456789", 1) == std::string::npos;
}

XWindowId Person::UntitledWorldWindow() const {
  for (const Window window : ShownTopLevels(display_))
    if (NamesUntitledWorld(TitleOf(display_, window))) return window;
  return 0;
}

std::vector<std::string> Person::Titles() const {
  std::vector<std::string> titles;
  for (const Window window : ShownTopLevels(display_)) titles.push_back(TitleOf(display_, window));
  return titles;
}

std::string Person::FocusedTitle() const {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  // These two are not windows but special values for no focus and for focus that follows the
  // pointer; they cannot be asked for a title.
  if (focus == None || focus == PointerRoot) return "";
  return TitleOf(display_, focus);
}

// X gives a position relative to the parent, which for a top-level window is the root, so the box
// is in screen coordinates. A window that is 0 or has just gone gives an empty box.
Box Person::Place(XWindowId window) const {
  XWindowAttributes attributes;
  if (!window || !XGetWindowAttributes(display_, window, &attributes)) return {};
  return Box{attributes.x, attributes.y, attributes.width, attributes.height};
}

int Person::ShownWindows() const { return static_cast<int>(ShownTopLevels(display_).size()); }

std::vector<XWindowId> Person::Shown() const { return ShownTopLevels(display_); }

std::vector<Box> Person::ShownPlaces() const {
  std::vector<Box> places;
  for (const Window window : ShownTopLevels(display_)) places.push_back(Place(window));
  return places;
}

// Reads the root window, so the picture shows whatever is on top at that place, menus and dialogs
// included. Pixels are cut to their 24 colour bits so they compare directly with values such as
// 0xC0C0C0.
Picture Person::Grab(const Box& box) const {
  Picture picture;
  picture.box = box;
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), box.x, box.y,
                            static_cast<unsigned>(box.width), static_cast<unsigned>(box.height),
                            AllPlanes, ZPixmap);
  // The server refuses a box that reaches beyond the screen, and the error handler lets that
  // refusal pass. The picture then has its box but no pixels, so callers that could meet this test
  // for empty pixels before reading any.
  if (!image) return picture;
  picture.pixels.reserve(static_cast<size_t>(box.width * box.height));
  for (int y = 0; y < box.height; ++y)
    for (int x = 0; x < box.width; ++x)
      picture.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
  XDestroyImage(image);
  return picture;
}

Picture Person::GrabScreen() const { return Grab(Screen()); }

Box Person::Screen() const {
  const ::Screen* screen = DefaultScreenOfDisplay(display_);
  return Box{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
}

bool Person::SavePng(const std::string& path) const {
  const Picture screen = GrabScreen();
  if (screen.pixels.empty()) return false;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, screen.box.width, screen.box.height);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  // Copied row by row because cairo's rows may be longer than the width needs. The format keeps a
  // pixel in 32 bits with the top byte unused, so the values from Grab fit as they are.
  for (int y = 0; y < screen.box.height; ++y)
    std::memcpy(data + y * stride, &screen.pixels[static_cast<size_t>(y * screen.box.width)],
                static_cast<size_t>(screen.box.width) * 4);
  cairo_surface_mark_dirty(surface);
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

// The condition is tried before the clock, so it is asked at least once even with no time left,
// and once more after the last sleep before giving up.
bool Person::WaitUntil(const std::function<bool()>& done, int milliseconds) const {
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// --- The scenario group -------------------------------------------------------------------------

void Scenario::SetUpTestSuite() {
  gDesktop = std::make_unique<VirtualDesktop>();
  gHome = std::make_unique<PrivateHome>();
  gPerson = std::make_unique<Person>(gDesktop->Display());
}

void Scenario::TearDownTestSuite() {
  // The reverse of the order of creation: the program uses the desktop and the home, and the
  // person uses the desktop's connection, so each goes before what it depends on.
  gProgram.reset();
  gPerson.reset();
  gHome.reset();
  gDesktop.reset();
}

void Scenario::SetUp() {
  gWaitingFor.clear();
  gFailurePictured = false;
  // Named here: a listener told of a failure cannot ask the test framework, which is busy then.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  gTestName = std::string(info->test_suite_name()) + "." + info->name();
  // A machine that cannot start the virtual server skips its scenarios with the reason instead of
  // failing them.
  if (!gDesktop->Running()) GTEST_SKIP() << gDesktop->Failure();
}

void Scenario::TearDown() {
  const bool failed = HasFailure();
  if (failed && gProgram) std::cout << "The program said:\n" << gProgram->Output() << "\n";
  // The next test may carry on with this program only if this one passed and the program still
  // runs. After a failure its state is unknown, so Program() gives null and Running starts a new
  // one.
  gProgramTrusted = gProgram != nullptr && !failed && !gProgram->WaitForExit(0);
}

RunningProgram& Scenario::Launch(const std::vector<std::string>& arguments,
                                 const RunningProgram::Environment& extra) {
  // The old program has to go first: assigning the new one over it would start the second while
  // the first still ran on the same desktop and home.
  Stop();
  gProgram = std::make_unique<RunningProgram>(*gDesktop, *gHome, arguments, extra);
  gProgramTrusted = true;
  return *gProgram;
}

::testing::AssertionResult Scenario::Start(const std::string& sample,
                                           const RunningProgram::Environment& extra) {
  // Without the start-up picture, which would stand in front of the window for its first
  // seconds and take the first click; a scenario about the picture launches the program itself.
  std::vector<std::string> arguments{"-nologo"};
  if (!sample.empty()) arguments.push_back(gHome->Sample(sample));
  Launch(arguments, extra);
  if (!gProgram->Started()) return ::testing::AssertionFailure() << "the program did not start";
  // The wait also ends when the program does, so a crash at start-up is reported at once, with its
  // output, instead of after the full patience.
  const bool shown = gPerson->WaitUntil([&] {
    return gPerson->MainWindow() != 0 || gProgram->WaitForExit(0);
  });
  if (!shown || gPerson->MainWindow() == 0)
    return ::testing::AssertionFailure() << "the main window never appeared:\n"
                                         << gProgram->Output();
  gProgramTrusted = true;
  return gPerson->Idle();
}

::testing::AssertionResult Scenario::Running(const std::string& sample) {
  // A program carried over keeps the documents and settings the last test left in it. The sample
  // matters only when a new one is started.
  if (Program()) return ::testing::AssertionSuccess();
  return Start(sample);
}

std::string Scenario::WriteScript(const std::string& name,
                                  const std::vector<std::string>& lines) {
  const std::string path = gHome->Path(name);
  std::ofstream file(path, std::ios::binary);
  for (const std::string& line : lines) file << line << "\r\n";
  return path;
}

void Scenario::Stop() {
  gProgram.reset();
  gProgramTrusted = false;
}

VirtualDesktop& Scenario::Desktop() { return *gDesktop; }
PrivateHome& Scenario::Home() { return *gHome; }
Person& Scenario::Me() { return *gPerson; }
RunningProgram* Scenario::Program() { return gProgramTrusted ? gProgram.get() : nullptr; }

Box Scenario::Frame() const { return gPerson->Place(gPerson->MainWindow()); }

Box Scenario::Workspace() const {
  // The margins are 58 at the left, 80 at the top, 8 at the right (66 - 58) and 30 at the bottom
  // (110 - 80). A frame of 800 by 600 at the origin gives a box at 58, 80 that is 734 by 490.
  const Box frame = Frame();
  return {frame.x + 58, frame.y + 80, frame.width - 66, frame.height - 110};
}

::testing::AssertionResult Scenario::StartOnSample(const std::string& sample) {
  // The pointer is parked in the corner before the program starts, so the first pictures are not
  // changed by something it happens to hover over.
  gPerson->MoveTo(0, 0);
  if (::testing::AssertionResult started = Start(sample); !started) return started;
  if (!gPerson->WaitUntil([] { return gPerson->ShownWindows() == 1; }))
    return ::testing::AssertionFailure() << "the splash window stayed";
  return gPerson->Idle();
}

// --- Menus by their labels ----------------------------------------------------------------------

namespace {

// Copies the menu into plain entries, submenus through recursion, so nothing refers to the menu
// handle afterwards. The entry for the menu itself has no label, and a menu without a record gives
// an entry without items.
MenuEntry EntriesOf(HMENU menu) {
  MenuEntry entry;
  const MenuRecord* record = FindMenuRecord(menu);
  if (!record) return entry;
  for (const MenuItem& item : record->items) {
    MenuEntry child;
    child.label = MenuLabel(item.text);
    child.separator = (item.flags & MF_SEPARATOR) != 0;
    if (item.submenu) child.items = EntriesOf(item.submenu).items;
    entry.items.push_back(std::move(child));
  }
  return entry;
}

}  // namespace

// Each resource is read once and kept. The references handed out stay good while other menus are
// added, because a std::map does not move its elements, so callers may hold pointers into them.
const MenuEntry& MenuResource(const std::string& name) {
  static std::map<std::string, MenuEntry> read;
  if (const auto found = read.find(name); found != read.end()) return found->second;
  RegisterResourceLibraries();
  const HMODULE module = LoadResourceLibrary(kMainResourceLibrary);
  // A name made of digits alone is a resource number and must be passed as one: "20000" asks for
  // resource 20000, not for a resource with that text as its name.
  const bool number = !name.empty() && std::all_of(name.begin(), name.end(), ::isdigit);
  const HMENU menu =
      LoadMenu(module, number ? MAKEINTRESOURCEA(static_cast<uint16_t>(std::stoi(name)))
                              : name.c_str());
  MenuEntry entry = EntriesOf(menu);
  if (menu) DestroyMenu(menu);
  FreeResourceLibrary(module);
  return read[name] = std::move(entry);
}

namespace {

const MenuEntry& Bar(const MenuShape& shape) {
  return MenuResource(shape.bar.empty() ? "20000" : shape.bar);
}

// The popup of a bar title, with the selection's object menu standing for Input and Meter.
const MenuEntry* TitleMenu(const std::string& title, const MenuShape& shape) {
  if ((title == "Input" || title == "Meter") && !shape.objectMenu.empty()) {
    const MenuEntry& object = MenuResource(shape.objectMenu);
    return object.items.empty() ? nullptr : &object.items.front();
  }
  for (const MenuEntry& item : Bar(shape).items)
    if (item.label == title) return &item;
  return nullptr;
}

}  // namespace

// Counts from the popup's top edge, starting at 1 for its border. An item that follows one item
// and one separator has its middle at 1 + item + separator + half an item. An index equal to the
// number of items is allowed and gives the place just after the last, which MenuHeight and
// ChooseWindow use.
int MenuItemMiddle(const MenuEntry& menu, size_t index) {
  int top = 1;
  for (size_t i = 0; i < index; ++i)
    top += menu.items[i].separator ? kMenuSeparatorHeight : kMenuItemHeight;
  return top + kMenuItemHeight / 2;
}

namespace {

// Items the program lists in the File menu in place of the recent files' placeholder.
constexpr char kRecentPlaceholder[] = "Recent File";

// The File menu's items below its recent files move down by the files listed after the first.
int RecentFilesAbove(const std::string& title, const MenuEntry& menu, size_t index,
                     const MenuShape& shape) {
  // With three recent files the items after the placeholder stand two rows lower. With one or none
  // nothing moves, since the placeholder takes up a row anyway. The placeholder itself and the
  // items above it are not shifted.
  if (title != "File") return 0;
  for (size_t i = 0; i < index; ++i)
    if (menu.items[i].label == kRecentPlaceholder) return std::max(shape.recentFiles, 1) - 1;
  return 0;
}

}  // namespace

// Adds up the titles as the menu bar lays them out, each as wide as its letters plus 16 pixels,
// and returns the middle of the wanted one, measured from the frame's left edge. The widths assume
// the same character width the bar uses; -1 means the bar has no such title.
int MenuTitleX(const MenuEntry& bar, const std::string& title) {
  int x = GetSystemMetrics(SM_CXFRAME);
  for (const MenuEntry& item : bar.items) {
    const int width = static_cast<int>(item.label.size()) * kMenuCharWidth + 16;
    if (item.label == title) return x + width / 2;
    x += width;
  }
  return -1;
}

int MenuTitleMiddle(const Box& frame, const std::string& title) {
  const int x = MenuTitleX(Bar({}), title);
  return x < 0 ? -1 : frame.x + x;
}

// The path begins with the title on the bar, and the popup must be the box of the menu that holds
// the last label. Neither scrolling nor extra recent files are counted, so the row holds for an
// unscrolled menu with at most one recent file above it.
Box MenuItemRow(const Box& popup, const MenuPath& path) {
  const MenuEntry* menu = &Bar({});
  for (size_t level = 0; level < path.size(); ++level) {
    const auto item = std::find_if(menu->items.begin(), menu->items.end(),
                                   [&](const MenuEntry& e) { return e.label == path[level]; });
    if (item == menu->items.end()) return {};
    if (level + 1 == path.size()) {
      const size_t index = static_cast<size_t>(item - menu->items.begin());
      const int height = item->separator ? kMenuSeparatorHeight : kMenuItemHeight;
      return {popup.x, popup.y + MenuItemMiddle(*menu, index) - kMenuItemHeight / 2, popup.width,
              height};
    }
    menu = &*item;
  }
  return {};
}

::testing::AssertionResult Scenario::MenuOpened() const {
  // With menusOverARun_ set, the settled question is asked, since a program busy with a run may
  // not become idle.
  return menusOverARun_ ? gPerson->Settle() : gPerson->Idle();
}

::testing::AssertionResult Scenario::OpenTitle(const std::string& title, const MenuShape& shape,
                                               Box& popup) {
  const Box frame = Frame();
  if (frame.Empty()) return ::testing::AssertionFailure() << "no main window";
  const int x = MenuTitleX(Bar(shape), title);
  if (x < 0) return ::testing::AssertionFailure() << "the menu bar has no title " << title;
  const int barTop = frame.y + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
  const int barHeight = GetSystemMetrics(SM_CYMENU);
  // The menu is a window that was not there before the click (the start-up picture or a tool
  // tip may go at the same time).
  const std::vector<XWindowId> before = gPerson->Shown();
  const auto newWindows = [&] {
    std::vector<XWindowId> shown;
    for (const XWindowId window : gPerson->Shown())
      if (std::find(before.begin(), before.end(), window) == before.end()) shown.push_back(window);
    return shown;
  };
  gPerson->MoveTo(frame.x + x, barTop + barHeight / 2);
  if (personClicksTitles_ && !MenuOpened())
    return ::testing::AssertionFailure() << "the program stayed busy";
  gPerson->Press();
  // A person's release waits until the menu is open; the button never stays down.
  if (personClicksTitles_) (void)MenuOpened();
  // Looked at before the release, because a menu that opens on the press and closes on the release
  // would leave no trace afterwards. The two failures below are told apart by this.
  const std::vector<XWindowId> pressed = newWindows();
  gPerson->Release();
  if (!MenuOpened()) return ::testing::AssertionFailure() << "the program stayed busy";
  const std::vector<XWindowId> opened = newWindows();
  if (opened.empty() && (pressed.empty() || !personClicksTitles_))
    return ::testing::AssertionFailure() << "the " << title << " menu did not open at one click";
  if (opened.empty())
    return ::testing::AssertionFailure()
           << "the release of a click on " << title << " closed its menu: it chose an item";
  // The popup hangs below its title, or stands above it when a low window leaves it more room
  // there; it is the tallest window that came.
  popup = Box{};
  for (const XWindowId window : opened)
    if (const Box place = gPerson->Place(window); place.height > popup.height) popup = place;
  if (popup.Empty()) return ::testing::AssertionFailure() << "the " << title << " menu went";
  return ::testing::AssertionSuccess();
}

namespace {

// How far the rows of a menu's items moved up (or down, less than 0) to show as the later
// picture shows them, the expected shift tried first; 0 when they did not move, or not by a whole
// shift. An item cut by the menu's edge is drawn otherwise than whole: the rows within an
// item's height of the edges are not compared.
int RowsMoved(const Picture& before, const Picture& after, int expected, int most) {
  // A positive shift means the items went up: row y of the later picture must equal row y + shift
  // of the earlier. The limits keep both rows at least an item's height away from the top and
  // bottom, for shifts in either direction.
  const auto movedBy = [&](int shift) {
    const int height = before.box.height;
    // A shift that leaves no row to compare is refused; otherwise the loops would run over nothing
    // and report a match.
    if (shift == 0 || std::abs(shift) + 2 * kMenuItemHeight >= height) return false;
    for (int y = kMenuItemHeight + std::max(0, -shift);
         y < height - kMenuItemHeight - std::max(0, shift); ++y)
      for (int x = 0; x < before.box.width; ++x)
        if (after.At(x, y) != before.At(x, y + shift)) return false;
    return true;
  };
  if (movedBy(expected)) return expected;
  const int direction = expected < 0 ? -1 : 1;
  for (int shift = most; shift > 0; --shift)
    if (movedBy(direction * shift)) return direction * shift;
  return 0;
}

}  // namespace

::testing::AssertionResult Scenario::ScrollToShow(const Box& popup, int fullHeight, int top,
                                                  int bottom, int& scroll) {
  // The menu's items show between its one-pixel borders.
  const int shown = popup.height - 2;
  // The program cuts a menu only to the room between its title and the screen's edge.
  const bool cut = popup.y <= 0 || popup.Bottom() >= gPerson->Screen().Bottom();
  // There is nothing to scroll when the menu shows whole or touches neither edge of the screen.
  // The caller's scroll is then left as it was.
  if (popup.height <= 0 || fullHeight <= popup.height || !cut)
    return ::testing::AssertionSuccess();
  const int notch = 3 * kMenuItemHeight;
  // The wheel turns where the pointer stands: on the title, outside the menu, whose items it
  // leaves unselected. How far a notch scrolled is read back from the items' picture: the last
  // one stops at the menu's end.
  const Box items{popup.x + 1, popup.y + 1, 60, shown};
  // The item's top and bottom count in the full menu, of which the rows from scroll to scroll +
  // shown are visible. With 200 rows shown, an item at 230 to 250 and nothing scrolled, 250 is
  // past 200, so the wheel turns down; after a move of 60 the view ends at 260 and the loop stops.
  while (bottom > scroll + shown || top < scroll) {
    const int down = bottom > scroll + shown ? 1 : -1;
    // The last notch goes only as far as the menu does. With 300 pixels in full, a popup of 250
    // and 30 already scrolled, 20 remain, so 20 is expected rather than a whole notch. Going back
    // up, the limit is what has been scrolled so far.
    const int expected = down * std::min(notch, down > 0 ? fullHeight - popup.height - scroll
                                                         : scroll);
    const Picture before = gPerson->Grab(items);
    if (before.pixels.empty())
      return ::testing::AssertionFailure() << "the menu is not on the screen";
    gPerson->Wheel(down);
    if (!MenuOpened()) return ::testing::AssertionFailure() << "the program stayed busy";
    // The menu is drawn again once the program has taken the notch: waited for until its items
    // show moved.
    int moved = 0;
    Picture after;
    gPerson->WaitUntil([&] {
      after = gPerson->Grab(items);
      moved = after.pixels.empty() ? 0 : RowsMoved(before, after, expected, notch);
      return moved != 0;
    });
    if (moved == 0)
      return ::testing::AssertionFailure()
             << "a notch of the wheel did not scroll the menu (it was scrolled " << scroll
             << " pixels, " << expected << " more expected)";
    // Adds the distance measured on the screen, less than 0 when going up, so the click that
    // follows uses where the items really stand even if a notch moved them otherwise than
    // expected.
    scroll += moved;
  }
  return ::testing::AssertionSuccess();
}

int Scenario::MenuBarTop() const {
  return Frame().y + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
}

int Scenario::MenuBarBottom() const { return MenuBarTop() + GetSystemMetrics(SM_CYMENU); }

// The sum of the rows plus one border pixel at the top and one at the bottom. An empty menu counts
// as one item, and the File menu gains a row for each recent file after the first. Returns 0 for a
// title the bar does not have.
int Scenario::MenuHeight(const std::string& title, const MenuShape& shape) {
  const MenuEntry* menu = TitleMenu(title, shape);
  if (!menu) return 0;
  const int items = menu->items.empty() ? 1 : 0;
  const int recent = title == "File" ? std::max(shape.recentFiles, 1) - 1 : 0;
  return MenuItemMiddle(*menu, menu->items.size()) - kMenuItemHeight / 2 +
         (items + recent) * kMenuItemHeight + 1;
}

::testing::AssertionResult Scenario::MoveMainWindowDown(int pixels) {
  const Box frame = Frame();
  if (frame.Empty()) return ::testing::AssertionFailure() << "no main window";
  // The caption's middle, clear of its buttons at the right.
  const int x = frame.x + frame.width / 3;
  const int y = frame.y + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  gPerson->SlowDrag(x, y, x, y + pixels);
  gPerson->MoveTo(0, 0);
  if (::testing::AssertionResult idle = gPerson->Idle(); !idle) return idle;
  // The frame's place is read again, and the move must be exact: a drag that did not take hold, or
  // one cut short, fails here and not later in clicks that miss.
  if (Frame().y != frame.y + pixels)
    return ::testing::AssertionFailure() << "the main window stands at y " << Frame().y
                                         << ", not " << frame.y + pixels << " (shown: "
                                         << ::testing::PrintToString(gPerson->Titles()) << ")";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Scenario::StartMovedDown(int pixels, const std::string& sample) {
  if (::testing::AssertionResult started = Start(sample); !started) return started;
  return MoveMainWindowDown(pixels);
}

::testing::AssertionResult Scenario::PersonClicksTitle(const std::string& title, Box& menu) {
  // Succeeds even when no menu appears: the box then stays empty, and the scenario judges that for
  // itself. OpenTitle treats the same case as a failure.
  menu = Box{};
  const int x = MenuTitleX(Bar({}), title);
  if (x < 0) return ::testing::AssertionFailure() << "the menu bar has no title " << title;
  const std::vector<XWindowId> before = gPerson->Shown();
  gPerson->MoveTo(Frame().x + x, (MenuBarTop() + MenuBarBottom()) / 2);
  if (::testing::AssertionResult idle = gPerson->Idle(); !idle) return idle;
  gPerson->Press();
  if (::testing::AssertionResult opened = MenuOpened(); !opened) return opened;
  gPerson->Release();
  if (::testing::AssertionResult idle = MenuOpened(); !idle) return idle;
  for (const XWindowId window : gPerson->Shown())
    if (std::find(before.begin(), before.end(), window) == before.end())
      menu = gPerson->Place(window);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Scenario::Click(const MenuPath& path, const MenuShape& shape) {
  if (path.size() < 2)
    return ::testing::AssertionFailure() << "a menu item needs a title and a label";
  const MenuEntry* menu = TitleMenu(path[0], shape);
  if (!menu) return ::testing::AssertionFailure() << "no menu titled " << path[0];
  Box popup;
  if (::testing::AssertionResult opened = OpenTitle(path[0], shape, popup); !opened)
    return opened;
  // The first label is the bar title, already opened, so the walk starts at the second. In each
  // round menu and popup describe the same level: the entries and the box where they show.
  for (size_t level = 1; level < path.size(); ++level) {
    const auto item = std::find_if(menu->items.begin(), menu->items.end(),
                                   [&](const MenuEntry& e) { return e.label == path[level]; });
    if (item == menu->items.end())
      return ::testing::AssertionFailure()
             << "the menu " << path[level - 1] << " has no item " << path[level];
    const size_t index = static_cast<size_t>(item - menu->items.begin());
    const int below = level == 1 ? RecentFilesAbove(path[0], *menu, index, shape) : 0;
    const int middle = MenuItemMiddle(*menu, index) + below * kMenuItemHeight;
    // A menu the screen cuts is scrolled until the item shows whole.
    const int fullHeight = level == 1 ? MenuHeight(path[0], shape)
                                      : MenuItemMiddle(*menu, menu->items.size()) + 1 -
                                            kMenuItemHeight / 2;
    int scroll = 0;
    // Counted from the first row inside the border, the way ScrollToShow counts, hence the 1 taken
    // off.
    const int top = middle - 1 - kMenuItemHeight / 2;
    if (::testing::AssertionResult shown =
            ScrollToShow(popup, fullHeight, top, top + kMenuItemHeight, scroll);
        !shown)
      return shown << " (" << path[level] << ")";
    // Noted before the click, so the submenu can be recognised as a place that was not taken
    // before.
    const std::vector<Box> before = gPerson->ShownPlaces();
    gPerson->Click(popup.x + 20, popup.y + middle - scroll);
    // An item without a submenu has been chosen and the walk ends. Nothing is awaited and the
    // pointer stays where it clicked; Choose adds both for callers that need the program at rest.
    if (item->items.empty()) return ::testing::AssertionSuccess();
    // Each further popup opens right of its item.
    if (!MenuOpened()) return ::testing::AssertionFailure() << "the program stayed busy";
    // Emptied so the old popup cannot pass for the new one. Of the places that were not there
    // before, the one farthest to the right wins.
    popup = Box{};
    for (const Box& place : gPerson->ShownPlaces())
      if (std::find(before.begin(), before.end(), place) == before.end() && place.x > popup.x)
        popup = place;
    if (popup.Empty())
      return ::testing::AssertionFailure() << "the " << path[level] << " submenu did not open";
    menu = &*item;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Scenario::Choose(const MenuPath& path, const MenuShape& shape) {
  // The pointer is then moved to the corner, so a picture taken afterwards shows nothing hovered.
  if (::testing::AssertionResult chosen = Click(path, shape); !chosen) return chosen;
  gPerson->MoveTo(0, 0);
  return gPerson->Idle();
}

::testing::AssertionResult Scenario::WorldMenuByKeys(const std::string& letter, int times) {
  for (int step = 0; step < times; ++step) {
    Me().Key("w", {"Alt_L"});
    Me().Key(letter);
    if (::testing::AssertionResult idle = Me().Idle(); !idle) return idle;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Scenario::ExportShownFrame(const std::string& path) {
  if (::testing::AssertionResult chosen = Click({"File", "More Exports", "DXF of This Frame..."});
      !chosen)
    return chosen;
  if (!Me().WaitUntil([] { return Me().FocusedTitle() == "Export"; }))
    return ::testing::AssertionFailure() << "the export dialog did not open: "
                                         << Me().FocusedTitle();
  if (!Me().Idle()) return ::testing::AssertionFailure() << "the program stayed busy";
  // Clears the suggested name from its end, up to forty characters; more than that would leave its
  // beginning in front of the typed path.
  for (int i = 0; i < 40; ++i) Me().Key("BackSpace");
  Me().Type(path);
  Me().Key("Return");
  if (!Me().WaitUntil([] { return Me().WindowTitled("Export") == 0; }))
    return ::testing::AssertionFailure() << "the export dialog stayed";
  return Me().Idle();
}

::testing::AssertionResult Scenario::SwitchOnGravity(bool byOk) {
  if (::testing::AssertionResult chosen = Choose({"World", "Force Fields", "Gravity..."}); !chosen)
    return chosen;
  if (!Me().WaitUntil([] { return Me().FocusedTitle() == "Gravity"; }))
    return ::testing::AssertionFailure()
           << "no Gravity dialog took the keyboard: " << Me().FocusedTitle();
  if (::testing::AssertionResult idle = Me().Idle(); !idle) return idle;
  // The controls stand at their places in the dialog's 232 by 100 units below its caption.
  const Box dialog = Me().Place(Me().WindowTitled("Gravity"));
  // Turns the dialog's own units into screen pixels, leaving out 3 pixels at each side and at the
  // bottom and 18 at the top. In a dialog 470 wide and 221 high a unit is 2 pixels, so 40, 41
  // lands 83 pixels from the left and 100 from the top.
  const auto click = [&](int x, int y) {
    Me().Click(dialog.x + 3 + static_cast<int>(std::lround(x * (dialog.width - 6) / 232.0)),
               dialog.y + 18 + static_cast<int>(std::lround(y * (dialog.height - 21) / 100.0)));
  };
  click(40, 41);  // "Uniformly, down:"
  if (::testing::AssertionResult idle = Me().Idle(); !idle) return idle;
  click(138, 40);  // its value
  // End and then Shift with Home select the whole field, so the typed value replaces what stood
  // there instead of being added to it.
  Me().Key("End");
  Me().Key("Home", {"Shift_L"});
  Me().Type("9.81");
  if (byOk)
    click(141, 85);
  else
    Me().Key("Return");
  if (!Me().WaitUntil([] { return Me().WindowTitled("Gravity") == 0; }))
    return ::testing::AssertionFailure() << "the Gravity dialog stayed";
  return Me().Idle();
}

// The still picture is taken before the run starts. Success needs enough changes between
// successive grabs and, at that moment, more than 400 pixels unlike the still one, so a small
// blinking mark is not taken for motion. The run is left going.
bool Scenario::RunShowsMotion(const Box& box, int frames) {
  const Picture still = Me().Grab(box);
  Picture shown = still;
  int changes = 0;
  Me().Control("r");
  return Me().WaitUntil([&] {
    const Picture now = Me().Grab(box);
    if (now != shown) ++changes;
    shown = now;
    return changes >= frames && now.Differences(still) > 400;
  });
}

::testing::AssertionResult Scenario::ClickBelow(const std::string& title, int itemsAbove,
                                                int pixelsMore) {
  // Clicks by position instead of by label, for items the program adds while it runs. The extra
  // pixels are counted from the middle of the row reached, and the menu is not scrolled, so the
  // item must already show.
  const MenuEntry* menu = TitleMenu(title, {});
  if (!menu) return ::testing::AssertionFailure() << "no menu titled " << title;
  Box popup;
  if (::testing::AssertionResult opened = OpenTitle(title, {}, popup); !opened) return opened;
  gPerson->Click(popup.x + 20,
                 popup.y + MenuItemMiddle(*menu, static_cast<size_t>(itemsAbove)) + pixelsMore);
  gPerson->MoveTo(0, 0);
  return gPerson->Idle();
}

::testing::AssertionResult Scenario::ChooseRecentFile(int n) {
  const MenuEntry* file = TitleMenu("File", {});
  if (!file) return ::testing::AssertionFailure() << "no File menu";
  const auto recent = std::find_if(file->items.begin(), file->items.end(),
                                   [](const MenuEntry& e) { return e.label == kRecentPlaceholder; });
  if (recent == file->items.end())
    return ::testing::AssertionFailure() << "the File menu keeps no place for recent files";
  // The recent files stand where the placeholder stands.
  return ClickBelow("File", static_cast<int>(recent - file->items.begin()),
                    (n - 1) * kMenuItemHeight);
}

::testing::AssertionResult Scenario::ChooseWindow(int n) {
  // The first document is n = 1. The index is one past the menu's own items, so the extra pixels
  // only have to skip the separator and the n - 1 documents before the one wanted.
  const MenuEntry* window = TitleMenu("Window", {});
  if (!window) return ::testing::AssertionFailure() << "no Window menu";
  // The documents follow the menu's own items and a separator.
  return ClickBelow("Window", static_cast<int>(window->items.size()),
                    kMenuSeparatorHeight + (n - 1) * kMenuItemHeight);
}

void MarkWaiting(const std::string& forWhat) { gWaitingFor = forWhat; }

void PictureTheFailure() {
  if (gFailurePictured || !gPerson) return;
  // Set before the screen is read, since an X error during that would itself be a failure and
  // could lead back here.
  gFailurePictured = true;
  const char* folder = std::getenv("YB_SCENARIO_FAILURES");
  const std::string where = folder && *folder ? folder : "/tmp";
  std::filesystem::create_directories(where);
  const std::string png = where + "/" + gTestName + ".png";
  const std::vector<std::string> titles = gPerson->Titles();
  if (titles.empty()) {
    std::cout << "No window was shown at the failure, so no picture was taken";
    // Asking with no wait also records the end of the program; until that is done, ExitCode gives
    // -1.
    if (gProgram && gProgram->WaitForExit(0))
      std::cout << " (the program had ended with " << gProgram->ExitCode() << ")";
    std::cout << "\n";
  } else if (gPerson->SavePng(png)) {
    std::cout << "The screen at the failure: " << png
              << " (shown: " << ::testing::PrintToString(titles) << ")\n";
  } else {
    std::cout << "The screen could not be read or written to " << png << "\n";
  }
}

// The title a scenario of the running test waits for, or "".
const std::string& WaitingFor() { return gWaitingFor; }

}  // namespace scenario
