#pragma once
// What the contacts keep of their points and manifolds from one accepted state to the next:
// which points touch and which leave their contact, which manifolds slide and which way, which
// slides the next projection stops, and which points were closed where a projection began. All
// of it is kept by key, sorted, for searches made since to find again; the points of the search
// in use are flagged once per search and refresh, where the builds of a step ask again and again.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "solver/contact/KeyCursor.h"
#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/contacts/ContactKey.h"
#include "solver/dynamics/contacts/ContactSet.h"

namespace yb::dynamics {

class ContactFlags {
 public:
  // A point's flag: among the touching points, or among the leaving ones.
  enum : char { kTouching = 1, kLeaving = 2 };
  // Below this slip a touching manifold sticks.
  static constexpr double kSlideSpeed = 1e-7;

  // Within the contact gap at the last state, and not opening (touching) or opening (leaving).
  const std::vector<ContactKey>& Touching() const { return touching_; }
  const std::vector<ContactKey>& Leaving() const { return leaving_; }
  // The points within the contact gap where a projection began, before the joints moved them.
  const std::vector<ContactKey>& ClosedBefore() const { return closedBefore_; }

  // Per point of the search in use (`search`, with its `points`), its flags. The builds and
  // event values of a step ask many times between two searches or refreshes: those asks are
  // answered in place.
  const std::vector<char>& PointFlags(int64_t search,
                                      const LargeVector<ContactPoint>& points) const {
    if (pointFlagsSearch_ == search && pointFlagsRefresh_ == refreshes_ &&
        pointFlags_.size() == points.size())
      return pointFlags_;
    return MakePointFlags(search, points);
  }

  // After a step, the lists are made anew from the search in use, in one pass over the points
  // and one over the manifolds: `flagOf(k)` gives point k's flag (and may set which manifolds
  // touch), `slipOf(m)` a manifold's slip (of b against a along its tangent), asked once every
  // point is flagged. Each manifold is given the direction it slides in.
  template <class FlagOf, class SlipOf>
  void Refresh(int64_t search, const LargeVector<ContactPoint>& points,
               LargeVector<ContactManifold>& manifolds, FlagOf flagOf, SlipOf slipOf) {
    touching_.clear();
    leaving_.clear();
    detail::ReserveAtLeast(touching_, points.size());
    pointFlagsSearch_ = -1;  // until the points' flags are all written
    pointFlags_.resize(points.size());
    // Each point's flag is made in a local and written once: a write of a char may change
    // anything as far as the compiler knows, and would have every list read anew.
    char* const flags = pointFlags_.data();
    for (size_t k = 0; k < points.size(); ++k) {
      const char flag = flagOf(k);
      if (flag == kTouching)
        touching_.push_back(points[k].key);
      else if (flag == kLeaving)
        leaving_.push_back(points[k].key);
      flags[k] = flag;
    }
    contact::SortKept(touching_);
    contact::SortKept(leaving_);
    ++refreshes_;
    if (keysApartSearch_ != search) {
      keysApart_ = PointKeysApart(points, manifolds);
      keysApartSearch_ = search;
    }
    // The flags written are those the lists are made of, where no key is a second point's too.
    pointFlagsSearch_ = keysApart_ ? search : -1;
    pointFlagsRefresh_ = keysApart_ ? refreshes_ : -1;
    sliding_.clear();
    contact::KeyCursor stopping(stoppingSlides_);
    for (ContactManifold& m : manifolds) {
      const double slip = slipOf(std::as_const(m));
      const bool stops = m.slide != 0 && stopping.Contains(m.key);
      m.slide = m.touching && std::abs(slip) > kSlideSpeed && !stops ? (slip > 0 ? 1 : -1) : 0;
      if (m.slide != 0) sliding_.emplace_back(m.key, m.slide);
    }
    contact::SortKept(sliding_);
  }

  // Gives each manifold of a search the direction it slid in at the last accepted state, 0 when
  // it stuck or is new.
  void AssignSlides(LargeVector<ContactManifold>& manifolds) const;

  // The manifolds, by key, whose slides `stops` says the next projection stops; false where none.
  template <class Stops>
  bool StopSlides(const LargeVector<ContactManifold>& manifolds, Stops stops) {
    stoppingSlides_.clear();
    for (const ContactManifold& m : manifolds)
      if (stops(m)) stoppingSlides_.push_back(m.key);
    SortStoppingSlides();
    return !stoppingSlides_.empty();
  }
  void ForgetStoppingSlides() { stoppingSlides_.clear(); }

  // The pairs of bodies (PairKey) of every key that a list kept between states holds, sorted:
  // whatever such a list holds of a pair, a search finds as a record. StartKeptPairs lists those
  // of the flags' own lists; AddKeptPairs merges in another stage's list, sorted by key, whose
  // entries' keys `keyOf` reads (contact::Itself, contact::FirstOf); EndKeptPairs drops repeats.
  const std::vector<uint64_t>& KeptPairs() const { return keptPairs_; }
  void ForgetKeptPairs() { keptPairs_.clear(); }
  void StartKeptPairs();
  template <class List, class KeyOf>
  void AddKeptPairs(const List& list, KeyOf keyOf) {
    const auto middle = static_cast<std::ptrdiff_t>(keptPairs_.size());
    for (const auto& entry : list)
      keptPairs_.push_back(keyOf(entry).first);
    std::inplace_merge(keptPairs_.begin(), keptPairs_.begin() + middle, keptPairs_.end());
  }
  void EndKeptPairs();

  // Where a projection begins: the points within `gap`.
  void RememberClosed(const LargeVector<ContactPoint>& points, double gap);
  void ForgetClosed() { closedBefore_.clear(); }

 private:
  const std::vector<char>& MakePointFlags(int64_t search,
                                          const LargeVector<ContactPoint>& points) const;
  static bool PointKeysApart(const LargeVector<ContactPoint>& points,
                             const LargeVector<ContactManifold>& manifolds);
  void SortStoppingSlides();

  std::vector<ContactKey> touching_, leaving_, closedBefore_;
  std::vector<std::pair<ContactKey, int>> sliding_;
  std::vector<ContactKey> stoppingSlides_;
  std::vector<uint64_t> keptPairs_;
  int64_t keysApartSearch_ = -1;  // the search PointKeysApart last answered for
  bool keysApart_ = false;
  int64_t refreshes_ = 0;
  mutable std::vector<char> pointFlags_;
  mutable int64_t pointFlagsSearch_ = -1, pointFlagsRefresh_ = -1;
};

}  // namespace yb::dynamics
