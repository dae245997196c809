#pragma once
// Watches the alerts in front from step to step for one that keeps coming back by itself: the
// program asking again, with nothing between the answer and the question that could have asked
// it anew. A question raised again by new input (another click of a tool, another command) is
// the program answering that input, however often the monkey gives it.
//
// `Look` is how an alert is compared: its picture as it first showed.

#include <string>

namespace monkey {

// An answered alert shown again by a new window of the same look within this many steps counts
// as coming back; coming back this many times running is a find. One return alone may be the
// monkey's own doing, the same wrong value typed again.
inline constexpr int kAlertReturnSteps = 3;
inline constexpr int kAlertReturns = 2;

using AlertWindow = unsigned long;

template <typename Look>
class AlertReturns {
 public:
  // Told after each step: whether the step gave input to the program itself (no window stood in
  // front when it began), and the alert in front after it (window 0 when none). A find, or "".
  std::string Watch(int step, bool programInput, AlertWindow alert, const Look& shown) {
    // New input may ask the question again: what went before is no loop.
    if (programInput && gone_ >= 0) {
      gone_ = -1;
      returns_ = 0;
    }
    if (alert == 0) {
      if (window_ != 0) gone_ = step;
      window_ = 0;
      if (gone_ >= 0 && step - gone_ > kAlertReturnSteps) returns_ = 0;
      return "";
    }
    if (alert == window_) return "";  // still the same window: not yet answered
    const bool back = gone_ >= 0 && step - gone_ <= kAlertReturnSteps && shown == first_;
    // An alert replaced at once by a new window of the same look came back within its answer.
    const bool replaced = window_ != 0 && shown == first_;
    returns_ = back || replaced ? returns_ + 1 : 0;
    window_ = alert;
    first_ = shown;
    gone_ = -1;
    if (returns_ < kAlertReturns) return "";
    return "alert loop: the same alert came back by itself " + std::to_string(returns_) +
           " times running, within " + std::to_string(kAlertReturnSteps) +
           " steps of its answer and with no input to the program between";
  }

 private:
  AlertWindow window_ = 0;  // the alert in front, 0 when none
  Look first_{};            // the last alert as it first showed
  int gone_ = -1;           // the step after which it had gone, -1 while none went
  int returns_ = 0;
};

}  // namespace monkey
