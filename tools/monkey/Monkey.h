#pragma once
// The seeded monkey: a person who gives the program plausible input at random (menus chosen by
// their labels, clicks and drags in the world, chords, typing, dialogs answered any way, scripts
// sent from outside), so that faults no scenario thought of show up as crashes, sanitizer
// reports, hangs or alerts that come back after every answer. The same seed gives the same
// choices.

#include <sys/types.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/scenarios/Harness.h"

namespace monkey {

using scenario::Box;
using scenario::MenuEntry;
using scenario::MenuPath;

// A window standing in front of the main window: a dialog, an alert, a floating window.
struct FrontWindow {
  Box place;
  std::string title;
  XWindowId window = 0;  // a window shown again is a new one
  bool Found() const { return !place.Empty(); }
};

// What the actions work with: the person's hands on the desktop, the step's random numbers and
// what the monkey remembers of the program. Nothing here waits for the program to be idle,
// which a running world never is: every wait is for the program to settle.
class Hands {
 public:
  Hands(scenario::Person& me, const scenario::PrivateHome& home);
  ~Hands();
  Hands(const Hands&) = delete;
  Hands& operator=(const Hands&) = delete;

  scenario::Person& Me() { return me_; }
  const scenario::PrivateHome& Home() const { return home_; }

  // Each step draws from its own generator, seeded from the run's, so a step's choices do not
  // depend on how many numbers the steps before it drew.
  void Reseed(uint32_t seed) { rng_.seed(seed); }
  int Uniform(int low, int high);  // both ends included
  bool Chance(double probability);
  size_t Weighted(const std::vector<int>& weights);
  template <typename T>
  const T& Pick(const std::vector<T>& choices) {
    return choices[static_cast<size_t>(Uniform(0, static_cast<int>(choices.size()) - 1))];
  }

  // The main window, and the part of it where document windows stand.
  Box Frame() const;
  Box Workspace() const;
  FrontWindow Front() const;

  // Whether the menu bar shown is player mode's; a guess kept from the monkey's own choices.
  bool PlayerMode() const { return playerMode_; }
  void SetPlayerMode(bool on) { playerMode_ = on; }
  // Every item of the bar shown that a label names, submenus walked.
  const std::vector<MenuPath>& Items() const;
  // Chooses an item by its labels: the title clicked, then each item, the program settling
  // after each click. Says what was clicked.
  std::string Choose(const MenuPath& path);
  // Opens a title's menu and clicks a row at random: for the rows the program fills as it runs
  // (the selection's Input and Meter menus, documents, scripts, recent files).
  std::string ChooseRow(const std::string& title);

  // Keys and drags as a person gives them, the program settling after each.
  void Type(const std::string& text);
  void Drag(int fromX, int fromY, int toX, int toY, int moves);

  // Sends the script to the program's script service from another process, without waiting
  // for its answer (the program may be in a dialog that holds it back). False when it was not
  // sent, too many senders still waiting.
  bool Send(const std::string& script);
  // Collects the senders that have finished; ends those still waiting (the program went).
  void ReapSenders();
  void EndSenders();

 private:
  const MenuEntry& Bar() const { return playerMode_ ? playerBar_ : editingBar_; }
  // Clicks the title on the bar; the popup that opened, or an empty box.
  Box OpenTitle(const std::string& title);

  scenario::Person& me_;
  const scenario::PrivateHome& home_;
  std::mt19937 rng_;
  MenuEntry editingBar_;
  MenuEntry playerBar_;
  std::vector<MenuPath> editingItems_;
  std::vector<MenuPath> playerItems_;
  bool playerMode_ = false;
  std::vector<pid_t> senders_;
};

// One kind of input, chosen at random by its weight; `front` actions are chosen only while a
// window stands in front of the main window. Each says what it did, in a line a person can
// replay.
struct Action {
  const char* name;
  int weight;
  bool front;
  std::string (*act)(Hands&);
};

const std::vector<Action>& ActionTable();

// The samples the private home holds copies of.
const std::vector<std::string>& Samples();

}  // namespace monkey
