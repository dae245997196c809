#pragma once
// The slips of a fast run's contacts that its evaluations turned or let go, by manifold key. A
// fast step moves by the accelerations of its first evaluation for the whole step: a slow slip
// that its kinetic friction would turn back within the step is made to stick instead, for the
// evaluation and the step after it, and a manifold held at its friction bound where a step
// starts slips over that step.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "solver/dynamics/contacts/ContactKey.h"

namespace yb::dynamics {

class FastRunSlips {
 public:
  using ContactKey = dynamics::ContactKey;

  // A new solve of the accelerations: no manifold is made to stick yet.
  void BeginSolve() {
    turned_.clear();
    unturned_.clear();
  }
  bool AnyTurned() const { return !turned_.empty(); }
  // The way (+1 or -1) a manifold made to stick slid, or 0 where it was not made to stick.
  int TurnedWay(const ContactKey& key) const {
    const auto way = Find(key);
    return way == turned_.end() || way->first != key ? 0 : way->second;
  }
  // Makes a manifold that slid `way` (not 0) stick.
  void Turn(const ContactKey& key, int way) { turned_.insert(Find(key), std::make_pair(key, way)); }
  // A manifold made to stick that cannot: it slides on, and is not made to stick again in this
  // solve.
  void CannotStick(const ContactKey& key) {
    const auto way = Find(key);
    if (way != turned_.end() && way->first == key) turned_.erase(way);
    unturned_.insert(std::lower_bound(unturned_.begin(), unturned_.end(), key), key);
  }
  bool CouldNotStick(const ContactKey& key) const {
    return std::binary_search(unturned_.begin(), unturned_.end(), key);
  }

  // The manifolds whose friction the last evaluation held at its bound, given in any order.
  template <class Keys>
  void SetSlipped(Keys&& keys) {
    slipped_.clear();
    keys(slipped_);
    std::sort(slipped_.begin(), slipped_.end());
  }
  bool AnySlipped() const { return !slipped_.empty(); }
  bool Slipped(const ContactKey& key) const {
    return std::binary_search(slipped_.begin(), slipped_.end(), key);
  }

 private:
  std::vector<std::pair<ContactKey, int>>::const_iterator Find(const ContactKey& key) const {
    return std::lower_bound(turned_.begin(), turned_.end(), std::make_pair(key, -2));
  }

  std::vector<std::pair<ContactKey, int>> turned_;  // sorted, with the way each slid
  std::vector<ContactKey> unturned_;                // sorted
  std::vector<ContactKey> slipped_;                 // sorted
};

}  // namespace yb::dynamics
