#include "solver/dynamics/contacts/KeptSearches.h"

#include <algorithm>
#include <utility>

#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

bool KeptSearches::TakeUpHere(const Colliders& colliders, const std::vector<double>& q) {
  bool here = FoundHere(found_[0], colliders, q);
  if (!here && FoundHere(found_[1], colliders, q)) {
    swap(found_[0], found_[1]);
    here = true;
  }
  if (here) TakeUp(found_[0]);
  return here;
}

FoundContacts& KeptSearches::StartSearch(const Colliders& colliders, const std::vector<double>& q) {
  swap(found_[0], found_[1]);
  // The oldest search gives way to this one.
  found_[0].search = ++searches_;
  found_[0].points.clear();
  found_[0].manifolds.clear();
  TakeUp(found_[0]);
  std::vector<double>& foundAt = found_[0].at;
  foundAt.clear();
  detail::ReserveAtLeast(foundAt, 3 * colliders.Count());
  for (int i : colliders.Bodies())
    foundAt.insert(foundAt.end(), {q[3 * i], q[3 * i + 1], q[3 * i + 2]});
  hereAnswers_[hereNext_] = HereAnswer{found_[0].search, moves_, true};
  hereNext_ ^= 1;
  return found_[0];
}

// The lists of the search in use go back to its place, and those of `found` are held.
void KeptSearches::TakeUp(FoundContacts& found) {
  if (loadedSearch_ == found.search) return;
  for (FoundContacts& other : found_)
    if (other.search == loadedSearch_) {
      other.points.swap(points_);
      other.manifolds.swap(manifolds_);
      std::swap(other.far, far_);
    }
  points_.swap(found.points);
  manifolds_.swap(found.manifolds);
  std::swap(found.far, far_);
  loadedSearch_ = found.search;
}

bool KeptSearches::FoundHereAnew(const FoundContacts& found, const Colliders& colliders,
                                 const std::vector<double>& q) const {
  HereAnswer& answer = hereAnswers_[hereNext_];
  hereNext_ ^= 1;
  answer = HereAnswer{found.search, moves_, FoundHereNow(found, colliders, q)};
  return answer.here;
}

bool KeptSearches::FoundHereNow(const FoundContacts& found, const Colliders& colliders,
                                const std::vector<double>& q) {
  if (found.at.size() != 3 * colliders.Count()) return false;
  // Where the colliders are a run of bodies, their positions lie together as a search keeps
  // them, and are compared in one sweep without a branch, which a crowd's are many to make.
  if (colliders.InARun()) {
    const double* here = &q[3 * colliders.Bodies().front()];
    // Most searches asked are made where every body has moved since: a short stretch without a
    // branch answers those, and only a stretch that matches leads on to the next.
    constexpr size_t kStretch = 48;
    const size_t size = found.at.size();
    for (size_t begin = 0; begin < size; begin += kStretch) {
      const size_t end = std::min(size, begin + kStretch);
      bool same = true;
      for (size_t k = begin; k < end; ++k)
        same &= found.at[k] == here[k];
      if (!same) return false;
    }
    return true;
  }
  for (size_t k = 0; k < colliders.Count(); ++k) {
    const int i = colliders.Body(k);
    if (found.at[3 * k] != q[3 * i] || found.at[3 * k + 1] != q[3 * i + 1] ||
        found.at[3 * k + 2] != q[3 * i + 2])
      return false;
  }
  return true;
}

const FoundContacts* KeptSearches::SearchHere(const Colliders& colliders,
                                              const std::vector<double>& q) const {
  for (const FoundContacts& found : found_)
    if (found.search == loadedSearch_ && found.reach.size() == colliders.Count() &&
        FoundHere(found, colliders, q))
      return &found;
  return nullptr;
}

}  // namespace yb::dynamics
