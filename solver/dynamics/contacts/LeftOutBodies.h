#pragma once
// The bodies left out of the contacts while a world of their own takes their step: the search
// meets none of their pairs and the step limit passes over them (unless it is read for every
// body). Kept as a sorted list, to tell whether the same bodies are left out again, and per body,
// for the search and the step limit to read at once.

#include <vector>

namespace yb::dynamics {

class LeftOutBodies {
 public:
  // Leaves out the bodies given (sorted), of `bodyCount`, and none other; an empty list leaves
  // none out. False, and nothing changed, where they are those already left out.
  bool Set(const std::vector<int>& bodies, int bodyCount) {
    if (bodies == list_) return false;
    for (int i : list_)
      flags_[i] = 0;
    list_ = bodies;
    flags_.resize(bodyCount, 0);
    for (int i : list_)
      flags_[i] = 1;
    return true;
  }
  const std::vector<int>& List() const { return list_; }
  bool Any() const { return !list_.empty(); }
  // Whether the body is left out; asked only while some are.
  bool Contains(int body) const { return flags_[body] != 0; }
  // Per body, whether it is left out; null where none is.
  const std::vector<char>* Flags() const { return list_.empty() ? nullptr : &flags_; }

 private:
  std::vector<int> list_;
  std::vector<char> flags_;
};

}  // namespace yb::dynamics
