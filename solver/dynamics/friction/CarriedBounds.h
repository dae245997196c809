#pragma once
// Where each contact row of the accelerations' solve ended, carried by its contact's key to the
// next evaluation, whose pivoting starts there: normal rows by their point, friction rows by
// their manifold. A pile whose contacts stay is then solved in a pivot or two, where starting
// from nothing clamped it would take one per row that leaves its bounds.

#include <cstdint>
#include <utility>
#include <vector>

#include "solver/contact/KeyCursor.h"
#include "solver/dynamics/contacts/ContactKey.h"
#include "solver/dynamics/factorisation/BoundedSolve.h"

namespace yb::dynamics {

class CarriedBounds {
 public:
  using ContactKey = dynamics::ContactKey;

  // Where the pivoting starts, for `count` rows: each contact row clamped where it ended when
  // last carried, the rest free. `contactOf(i, friction)` gives the key of row i's contact and
  // whether it is its friction, or null where the row is no contact's.
  template <class ContactOf>
  void Start(size_t count, ContactOf&& contactOf, std::vector<Bound>& start) const {
    start.assign(count, Bound::Free);
    if (points_.empty() && frictions_.empty()) return;
    // Normal rows come in the order of their points, friction rows in that of their manifolds.
    contact::KeyCursor points(points_, contact::FirstOf{});
    contact::KeyCursor frictions(frictions_, contact::FirstOf{});
    auto find = [](auto& cursor, const ContactKey& key) {
      const auto* kept = cursor.Find(key);
      return kept != nullptr ? kept->second : Bound::Free;
    };
    for (size_t i = 0; i < count; ++i) {
      bool friction = false;
      const ContactKey* key = contactOf(i, friction);
      if (key == nullptr) continue;
      start[i] = friction ? find(frictions, *key) : find(points, *key);
    }
  }
  // Carries where the contact rows among the first `count` ended (`ended`) to the next start.
  template <class ContactOf>
  void Remember(size_t count, ContactOf&& contactOf, const std::vector<Bound>& ended) {
    Forget();
    for (size_t i = 0; i < count && i < ended.size(); ++i) {
      bool friction = false;
      const ContactKey* key = contactOf(i, friction);
      if (key == nullptr || ended[i] == Bound::Free) continue;
      (friction ? frictions_ : points_).emplace_back(*key, ended[i]);
    }
    contact::SortKept(points_);
    contact::SortKept(frictions_);
  }
  // Carries nothing: the next start is free everywhere.
  void Forget() {
    points_.clear();
    frictions_.clear();
  }

 private:
  std::vector<std::pair<ContactKey, Bound>> points_, frictions_;
};

}  // namespace yb::dynamics
