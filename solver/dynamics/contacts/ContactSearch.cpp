#include "solver/dynamics/contacts/ContactSearch.h"

#include <algorithm>

#include "solver/contact/NarrowPhase.h"

namespace yb::dynamics {

namespace {

// The frames of travel ahead of a moving body that the pairs kept for it reach.
constexpr double kFramesAhead = 4;

// Kept pairs are weighed as stale once more than this many times those a step lists, and
// only every so many step limits.
constexpr size_t kKeptOverListed = 3;
constexpr int kStalePairsChecks = 8;

}  // namespace

size_t ContactSearch::FindNear(const std::vector<std::pair<int, int>>& pairs,
                               const Colliders& colliders, const std::vector<char>* isLeftOut,
                               double margin) {
  // A crowd's kept pairs are near or not in no order a branch could guess: the pairs of two
  // circles further apart than they look are passed over first without branches, and those left
  // are met one by one.
  nearPairs_.resize(pairs.size());
  size_t near = 0;
  for (size_t k = 0; k < pairs.size(); ++k) {
    const SearchedCollider& ca = searched_[pairs[k].first];
    const SearchedCollider& cb = searched_[pairs[k].second];
    const double dx = cb.centre.x() - ca.centre.x(), dy = cb.centre.y() - ca.centre.y();
    // As generous as the meeting of circles itself, which decides: the sum's rounding in
    // whatever order lies far inside the allowance. A pair with a piece that is not one circle
    // has an infinite reach, and is kept.
    const double reach = ca.extent + cb.extent;
    const bool apart = dx * dx + dy * dy > reach * reach * (1 + 1e-12);
    nearPairs_[near] = static_cast<int>(k);
    near += static_cast<size_t>(!apart);
  }
  // The bodies a world of their own moves meet nothing here.
  if (isLeftOut != nullptr) {
    const std::vector<char>& out = *isLeftOut;
    const auto kept = std::remove_if(nearPairs_.begin(), nearPairs_.begin() + near, [&](int k) {
      return out[colliders.Body(pairs[k].first)] != 0 || out[colliders.Body(pairs[k].second)] != 0;
    });
    near = static_cast<size_t>(kept - nearPairs_.begin());
  }
  // Two bodies that are each one circle, as a crowd of balls is, meet without placing pieces,
  // and their distance alone tells whether they are near: their boxes need not be read. Their
  // distances are found in a pass of their own, before any manifold is added: with nothing else
  // in the way, the square roots of many pairs run side by side. A pair not near has none.
  std::vector<double>& distances = circleDistances_;
  distances.resize(near);
  for (size_t n = 0; n < near; ++n) {
    const auto [ka, kb] = pairs[nearPairs_[n]];
    const SearchedCollider& ca = searched_[ka];
    const SearchedCollider& cb = searched_[kb];
    distances[n] = -1;
    if (ca.radius < 0 || cb.radius < 0) continue;
    const double reach = margin + ca.reach + cb.reach;
    double distance;
    if (contact::CirclesNear(ca.centre, ca.radius, cb.centre, cb.radius, reach, distance))
      distances[n] = distance;
  }
  return near;
}

bool ContactSearch::InsideGrownBoxes(const std::vector<contact::Box>& boxes) const {
  bool inside = grownBoxes_.size() == boxes.size();
  // Without a branch per box: nearly always every box is inside, and all of them are read.
  const size_t compared = inside ? boxes.size() : 0;
  for (size_t k = 0; k < compared; ++k) {
    const contact::Box& box = boxes[k];
    const contact::Box& grown = grownBoxes_[k];
    inside &= (box.minX >= grown.minX) & (box.minY >= grown.minY) & (box.maxX <= grown.maxX) &
              (box.maxY <= grown.maxY);
  }
  return inside;
}

// Pairs are those of colliders by their place, in ascending order, as a broad phase of the
// boxes themselves gives them.
void ContactSearch::FindKeptPairs(const Colliders& colliders) {
  broadPhase_.FindPairs(grownBoxes_, pairs_);
  std::erase_if(pairs_, [&](const std::pair<int, int>& p) {
    return !colliders.MayCollide(colliders.Body(p.first), colliders.Body(p.second));
  });
  stalePairsWait_ = 0;
}

contact::Box ContactSearch::GrownBox(const contact::Box& box, size_t k, const KeptMotion& motion,
                                     double margin, double frameStep) {
  const bool moves = motion.moves;
  const double speed = moves ? motion.speed : 0.0;
  const double grow = margin / 2 + 0.5 * speed * frameStep;
  const double aheadX = moves ? kFramesAhead * motion.vx * frameStep : 0.0;
  const double aheadY = moves ? kFramesAhead * motion.vy * frameStep : 0.0;
  return contact::Box{box.minX - (grow + std::max(-aheadX, 0.0)),
                      box.minY - (grow + std::max(-aheadY, 0.0)),
                      box.maxX + (grow + std::max(aheadX, 0.0)),
                      box.maxY + (grow + std::max(aheadY, 0.0)), static_cast<int>(k)};
}

// A crowd stepping far below a frame keeps many more pairs than its steps list, and rightly:
// the boxes are weighed only every few step limits.
bool ContactSearch::StaleCheckDue(size_t listed) {
  if (pairs_.size() <= kKeptOverListed * listed || ++stalePairsWait_ < kStalePairsChecks)
    return false;
  stalePairsWait_ = 0;
  return true;
}

}  // namespace yb::dynamics
