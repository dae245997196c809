#include "solver/dynamics/contacts/ContactSearch.h"

#include <algorithm>

namespace yb::dynamics {

namespace {

// The frames of travel ahead of a moving body that the pairs kept for it reach.
constexpr double kFramesAhead = 4;

// Kept pairs are weighed as stale once more than this many times those a step lists, and
// only every so many step limits.
constexpr size_t kKeptOverListed = 3;
constexpr int kStalePairsChecks = 8;

}  // namespace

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
