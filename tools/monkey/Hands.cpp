#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/win32/MenuLayout.h"
#include "platform/win32/Window.h"
#include "tools/monkey/Monkey.h"

namespace monkey {
namespace {

// Senders still waiting for the program beyond this many make the next send wait its turn:
// a program held in a dialog must not gather an unbounded crowd.
constexpr size_t kMostSenders = 4;
// How long a sender waits for the program's answer.
constexpr char kSenderPatience[] = "30000";
// The File menu's stand-in for its recent files, which the program replaces by one row a file.
constexpr char kRecentPlaceholder[] = "Recent File";

// The paths to every item of a bar. Input and Meter stand for the selection's own menus,
// which their resource cannot name: they are clicked by row (see the action table).
void CollectItems(const MenuEntry& node, MenuPath& path, std::vector<MenuPath>& items) {
  for (const MenuEntry& item : node.items) {
    if (item.separator) continue;
    if (path.empty() && (item.label == "Input" || item.label == "Meter")) continue;
    path.push_back(item.label);
    if (item.items.empty()) {
      if (path.size() >= 2) items.push_back(path);
    } else {
      CollectItems(item, path, items);
    }
    path.pop_back();
  }
}

std::vector<MenuPath> ItemsOf(const MenuEntry& bar) {
  std::vector<MenuPath> items;
  MenuPath path;
  CollectItems(bar, path, items);
  return items;
}

int RowHeight(const MenuEntry& item) {
  return item.separator ? kMenuSeparatorHeight : kMenuItemHeight;
}

// The popup's height as its resource lays it out, before the program adds rows.
int PopupHeight(const MenuEntry& menu) {
  int height = 0;
  for (const MenuEntry& item : menu.items)
    height += RowHeight(item);
  return std::max(height, static_cast<int>(kMenuItemHeight)) + 2;
}

// The window that was not shown before, the rightmost if several (a submenu opens right of its
// item); empty when none came.
Box NewPlace(const std::vector<Box>& before, const std::vector<Box>& after) {
  Box found;
  for (const Box& place : after)
    if (std::find(before.begin(), before.end(), place) == before.end() && place.x >= found.x)
      found = place;
  return found;
}

std::string Joined(const MenuPath& path) {
  std::string text;
  for (const std::string& label : path)
    text += (text.empty() ? "" : " > ") + label;
  return text;
}

}  // namespace

Hands::Hands(scenario::Person& me, const scenario::PrivateHome& home)
    : me_(me),
      home_(home),
      editingBar_(scenario::MenuResource("20000")),
      playerBar_(scenario::MenuResource("PLAYERMODE")),
      editingItems_(ItemsOf(editingBar_)),
      playerItems_(ItemsOf(playerBar_)) {}

Hands::~Hands() {
  EndSenders();
}

int Hands::Uniform(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng_);
}

bool Hands::Chance(double probability) {
  return std::bernoulli_distribution(probability)(rng_);
}

size_t Hands::Weighted(const std::vector<int>& weights) {
  return std::discrete_distribution<size_t>(weights.begin(), weights.end())(rng_);
}

Box Hands::Frame() const {
  return me_.Place(me_.MainWindow());
}

Box Hands::Workspace() const {
  const Box frame = Frame();
  return {frame.x + 58, frame.y + 80, frame.width - 66, frame.height - 110};
}

FrontWindow Hands::Front() const {
  const XWindowId main = me_.MainWindow();
  const std::vector<XWindowId> shown = me_.Shown();
  const std::vector<std::string> titles = me_.Titles();
  // Top-level windows come bottom first; menus and tool tips have no title.
  for (size_t i = std::min(shown.size(), titles.size()); i-- > 0;) {
    if (shown[i] == main || titles[i].empty()) continue;
    return {me_.Place(shown[i]), titles[i], shown[i]};
  }
  return {};
}

const std::vector<MenuPath>& Hands::Items() const {
  return playerMode_ ? playerItems_ : editingItems_;
}

Box Hands::OpenTitle(const std::string& title) {
  const Box frame = Frame();
  const int x = scenario::MenuTitleX(Bar(), title);
  if (frame.Empty() || x < 0) return {};
  const int barTop = frame.y + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
  const std::vector<Box> before = me_.ShownPlaces();
  me_.Click(frame.x + x, barTop + GetSystemMetrics(SM_CYMENU) / 2);
  (void)me_.Settle();
  return NewPlace(before, me_.ShownPlaces());
}

std::string Hands::Choose(const MenuPath& path) {
  const std::string said = "menu " + Joined(path);
  Box popup = OpenTitle(path.front());
  if (popup.Empty()) return said + " (the menu did not open)";
  const MenuEntry* menu = &*std::find_if(Bar().items.begin(), Bar().items.end(),
                                         [&](const MenuEntry& n) { return n.label == path[0]; });
  for (size_t level = 1; level < path.size(); ++level) {
    const auto item = std::find_if(menu->items.begin(), menu->items.end(),
                                   [&](const MenuEntry& n) { return n.label == path[level]; });
    if (item == menu->items.end()) return said + " (no such item)";
    const size_t index = static_cast<size_t>(item - menu->items.begin());
    // Recent files listed in place of their stand-in move the items below it down; they make
    // the popup taller than its resource by a row each after the first.
    const bool belowRecent =
        level == 1 && std::any_of(menu->items.begin(), item, [](const MenuEntry& above) {
          return above.label == kRecentPlaceholder;
        });
    const int added =
        belowRecent ? std::max(0, (popup.height - PopupHeight(*menu)) / kMenuItemHeight) : 0;
    const std::vector<Box> before = me_.ShownPlaces();
    me_.Click(popup.x + 20,
              popup.y + scenario::MenuItemMiddle(*menu, index) + added * kMenuItemHeight);
    if (level + 1 == path.size()) break;
    (void)me_.Settle();
    popup = NewPlace(before, me_.ShownPlaces());
    if (popup.Empty()) {
      me_.Key("Escape");
      me_.Key("Escape");
      return said + " (the submenu did not open)";
    }
    menu = &*item;
  }
  // Away from the window, where the pointer raises no tool tip.
  me_.MoveTo(0, 0);
  return said;
}

std::string Hands::ChooseRow(const std::string& title) {
  const Box popup = OpenTitle(title);
  if (popup.Empty()) return "menu " + title + " (the menu did not open)";
  const int down = Uniform(3, std::max(3, popup.height - 3));
  me_.Click(popup.x + 20, popup.y + down);
  me_.MoveTo(0, 0);
  return "menu " + title + ", the row " + std::to_string(down) + " pixels below its top";
}

void Hands::Type(const std::string& text) {
  for (const char c : text) {
    const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
    const std::string name(1, upper ? static_cast<char>(std::tolower(c)) : c);
    if (upper) {
      me_.Key(name, {"Shift_L"});
    } else {
      me_.Key(name);
    }
    if (!me_.Settle()) return;
  }
}

void Hands::Drag(int fromX, int fromY, int toX, int toY, int moves) {
  me_.MoveTo(fromX, fromY);
  (void)me_.Settle();
  me_.Press();
  for (int step = 1; step <= moves; ++step) {
    me_.MoveTo(fromX + (toX - fromX) * step / moves, fromY + (toY - fromY) * step / moves);
    if (!me_.Settle()) break;
  }
  me_.Release();
}

bool Hands::Send(const std::string& script) {
  ReapSenders();
  if (senders_.size() >= kMostSenders) return false;
  const std::string tool =
      (std::filesystem::path(scenario::ProgramPath()).parent_path().parent_path() /
       "tools/dde/yb-dde-execute")
          .string();
  const std::string folder = home_.Path("dde");
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("YB_DDE_DIR", folder.c_str(), 1);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, 1);
      dup2(quiet, 2);
    }
    execl(tool.c_str(), tool.c_str(), "--timeout", kSenderPatience, script.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return false;
  senders_.push_back(pid);
  return true;
}

void Hands::ReapSenders() {
  std::erase_if(senders_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; });
}

void Hands::EndSenders() {
  for (const pid_t pid : senders_) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  senders_.clear();
}

}  // namespace monkey
