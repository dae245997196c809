#pragma once
// The two searches for contacts kept, the last one and the one before it, each with the
// positions it was made at. The evaluations, projections and event values of a step come back
// to the same positions again and again, where what was found is still what is there; the trial
// steps that locate a collision go to and fro between the step's start and its trial ends, so
// the search before the last is kept too. One of them is in use: its points, manifolds and far
// pairs are held apart, where every stage that reads contacts finds them, until another is taken
// up.

#include <cstdint>
#include <vector>

#include "solver/dynamics/contacts/Colliders.h"
#include "solver/dynamics/contacts/ContactSet.h"

namespace yb::dynamics {

class KeptSearches {
 public:
  // Counts a change of where the bodies stand: whatever writes the positions counts its change.
  void Moved() { ++moves_; }
  // Forgets where both searches were made, so that neither is found where the bodies stand.
  void Forget() {
    ++moves_;
    found_[0].at.clear();
    found_[1].at.clear();
  }
  int64_t Searches() const { return searches_; }  // how many were made
  int64_t InUse() const { return loadedSearch_; }   // the one whose lists are held

  // The lists of the search in use, read and written in place. What a build or a solve writes
  // into them is made anew by the next one, so a search taken up again needs no copy kept as
  // found.
  LargeVector<ContactPoint>& Points() { return points_; }
  const LargeVector<ContactPoint>& Points() const { return points_; }
  LargeVector<ContactManifold>& Manifolds() { return manifolds_; }
  const LargeVector<ContactManifold>& Manifolds() const { return manifolds_; }
  FarPairs& Far() { return far_; }
  const FarPairs& Far() const { return far_; }
  // Whether the search in use found no pair at all, far or near.
  bool NoPairsFound() const { return manifolds_.empty() && far_.count == 0; }

  // Where a kept search was made where the colliders stand (`q` per body: x, y, rotation), takes
  // it up and gives true.
  bool TakeUpHere(const Colliders& colliders, const std::vector<double>& q);
  // Makes room for a search where the colliders stand in place of the oldest, takes it up with
  // its points and manifolds emptied, and gives it, for its reach and outlines to be written.
  FoundContacts& StartSearch(const Colliders& colliders, const std::vector<double>& q);

  // The search in use, where it was made where the colliders stand; null where it was not.
  const FoundContacts* SearchHere(const Colliders& colliders, const std::vector<double>& q) const;

 private:
  // Answered in place where the answer of one of the last two asks still stands.
  bool FoundHere(const FoundContacts& found, const Colliders& colliders,
                 const std::vector<double>& q) const {
    for (const HereAnswer& answer : hereAnswers_)
      if (answer.search == found.search && answer.moves == moves_) return answer.here;
    return FoundHereAnew(found, colliders, q);
  }
  bool FoundHereAnew(const FoundContacts& found, const Colliders& colliders,
                     const std::vector<double>& q) const;
  static bool FoundHereNow(const FoundContacts& found, const Colliders& colliders,
                           const std::vector<double>& q);
  void TakeUp(FoundContacts& found);

  FoundContacts found_[2];
  // The lists of the search in use, which go back to its place in found_ when another is taken up.
  LargeVector<ContactPoint> points_;
  LargeVector<ContactManifold> manifolds_;
  FarPairs far_;
  // The last answers of FoundHere, each with the search it was asked of and the count of
  // moves when it was given: a step asks it many times where the bodies stand still.
  struct HereAnswer {
    int64_t search = -1, moves = -1;
    bool here = false;
  };
  mutable HereAnswer hereAnswers_[2];
  mutable int hereNext_ = 0;
  // Counts the changes of where the bodies stand, and forgotten searches.
  int64_t moves_ = 0;
  int64_t searches_ = 0;
  int64_t loadedSearch_ = 0;
};

}  // namespace yb::dynamics
