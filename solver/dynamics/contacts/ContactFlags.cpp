#include "solver/dynamics/contacts/ContactFlags.h"

#include <algorithm>

#include "solver/contact/KeyCursor.h"
#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

using detail::ReserveAtLeast;

// A search finds the manifolds in the order of their keys, as sliding_ holds them: one pass
// over both.
void ContactFlags::AssignSlides(LargeVector<ContactManifold>& manifolds) const {
  // Where nothing slid (a pile at rest), no key need be compared: the evaluations, projections
  // and event values of a step take a search up again and again.
  if (sliding_.empty()) {
    for (ContactManifold& m : manifolds)
      m.slide = 0;
    return;
  }
  auto slide = sliding_.begin();
  const ContactKey* previous = nullptr;
  for (ContactManifold& m : manifolds) {
    if (previous != nullptr && m.key < *previous) slide = sliding_.begin();
    previous = &m.key;
    while (slide != sliding_.end() && slide->first < m.key)
      ++slide;
    m.slide = slide != sliding_.end() && slide->first == m.key ? slide->second : 0;
  }
}

void ContactFlags::SortStoppingSlides() {
  std::sort(stoppingSlides_.begin(), stoppingSlides_.end());
}

// Each list is sorted by key, and so by pair: each is merged into those before it.
void ContactFlags::StartKeptPairs() {
  keptPairs_.clear();
  AddKeptPairs(touching_, contact::Itself{});
  AddKeptPairs(leaving_, contact::Itself{});
  AddKeptPairs(closedBefore_, contact::Itself{});
}

void ContactFlags::EndKeptPairs() {
  keptPairs_.erase(std::unique(keptPairs_.begin(), keptPairs_.end()), keptPairs_.end());
}

void ContactFlags::RememberClosed(const LargeVector<ContactPoint>& points, double gap) {
  closedBefore_.clear();
  ReserveAtLeast(closedBefore_, points.size());
  for (const ContactPoint& p : points)
    if (p.separation <= gap) closedBefore_.push_back(p.key);
  contact::SortKept(closedBefore_);
}

// Whether every point of a search has a key of its own. A search finds the manifolds in the
// order of their keys, each with a key of its own and its points' keys above it, so a pass that
// asks each manifold's points (at most two) to lie above all points before them and apart from
// each other nearly always finds so.
bool ContactFlags::PointKeysApart(const LargeVector<ContactPoint>& points,
                                  const LargeVector<ContactManifold>& manifolds) {
  const ContactKey* highest = nullptr;
  for (const ContactManifold& m : manifolds) {
    if (m.count == 0) continue;
    const ContactPoint* own = points.data() + m.first;
    const ContactKey* top = &own[0].key;
    if (m.count == 2) {
      if (own[1].key == *top) return false;
      if (*top < own[1].key) top = &own[1].key;
    }
    for (int k = 0; k < m.count; ++k)
      if (highest != nullptr && !(*highest < own[k].key)) return false;
    highest = top;
  }
  return true;
}

const std::vector<char>& ContactFlags::MakePointFlags(
    int64_t search, const LargeVector<ContactPoint>& points) const {
  pointFlagsSearch_ = search;
  pointFlagsRefresh_ = refreshes_;
  // Where no point touches or leaves (a world's first build), nothing is looked up.
  if (touching_.empty() && leaving_.empty()) {
    pointFlags_.assign(points.size(), 0);
    return pointFlags_;
  }
  contact::KeyCursor touching(touching_), leaving(leaving_);
  pointFlags_.resize(points.size());
  for (size_t k = 0; k < points.size(); ++k) {
    const ContactKey& key = points[k].key;
    pointFlags_[k] = static_cast<char>((touching.Contains(key) ? kTouching : 0) |
                                       (leaving.Contains(key) ? kLeaving : 0));
  }
  return pointFlags_;
}

}  // namespace yb::dynamics
