#pragma once
// What a search for contacts reads of the colliders and their pairs: per collider its box and
// what its pairs read, and of the pairs it is handed those that may meet. And the pairs
// themselves, kept from search to search: each
// collider's box is held grown by half the way it travels in a frame (and by the margin), and
// ahead of it by a few frames of its travel; the pairs of those grown boxes that may collide are
// found again only once a box given has left its grown one, so that the many searches and step
// limits of a frame, and the frames of a pile at rest, cost no broad phase.

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/contact/BroadPhase.h"
#include "solver/dynamics/contacts/Colliders.h"

namespace yb::dynamics {

// How a collider's body moves now, as the box its pairs are kept for reads it: whether it is
// free, how fast any point of its outline moves, and its centre's velocity. All zero for a body
// that is fixed.
struct KeptMotion {
  bool moves = false;
  double speed = 0;
  double vx = 0, vy = 0;
};

// Per collider in a search, what its pairs read, held together so that a crowd's many pairs
// read little memory: where a body that is one circle has its centre, and its coefficients.
struct SearchedCollider {
  Eigen::Vector2d centre{0, 0};
  double radius = -1;  // below zero where the outline is not one circle
  double reach = 0;    // how far the search looks beyond the margin for it
  // Its radius, reach and half the margin, which the first pass over the pairs adds up for a
  // pair of circles; infinite where the outline is not one circle, whose pairs it keeps.
  double extent = HUGE_VAL;
};

class ContactSearch {
 public:
  // Room for the colliders of a search, each written by the search in place: its box, grown by
  // half the margin and its reach, and what its pairs read.
  void Size(size_t colliders) {
    boxes_.resize(colliders);
    searched_.resize(colliders);
  }
  contact::Box& BoxOf(size_t k) { return boxes_[k]; }
  SearchedCollider& Searched(size_t k) { return searched_[k]; }
  const SearchedCollider& Searched(size_t k) const { return searched_[k]; }
  const std::vector<contact::Box>& Boxes() const { return boxes_; }

  // Of the pairs handed (the kept ones, or the step's inside a step), by place among the
  // colliders, those that may meet: not two circles further apart than their extents, nor a pair
  // with a body left out (`isLeftOut` per body, null where none is). Gives how many; the n-th is
  // NearPair(n), by place in `pairs`, with CircleDistance(n).
  size_t FindNear(const std::vector<std::pair<int, int>>& pairs, const Colliders& colliders,
                  const std::vector<char>* isLeftOut, double margin);
  int NearPair(size_t n) const { return nearPairs_[n]; }
  // Where both bodies of the n-th near pair are one circle, the distance of their centres where
  // they are near, else -1.
  double CircleDistance(size_t n) const { return circleDistances_[n]; }

  // Afterwards every pair of the boxes given (one per collider) that overlap and may collide is
  // among the kept pairs. `motionOf(k)` gives collider k's KeptMotion; it is asked only where
  // the pairs are found again.
  template <class MotionOf>
  void KeepPairsNear(const std::vector<contact::Box>& boxes, const Colliders& colliders,
                     double margin, double frameStep, const MotionOf& motionOf) {
    if (InsideGrownBoxes(boxes)) return;
    grownBoxes_.resize(boxes.size());
    for (size_t k = 0; k < boxes.size(); ++k)
      grownBoxes_[k] = GrownBox(boxes[k], k, motionOf(k), margin, frameStep);
    FindKeptPairs(colliders);
  }
  // A crowd that has slowed down keeps the pairs of the boxes grown for the speed it had: where
  // the kept pairs are many more than the step `listed`, and the moving colliders' kept boxes
  // cover much more than boxes grown from their swept ones for their speeds now would, the
  // pairs are found anew at the next search or step limit. The boxes are weighed only every few
  // steps.
  template <class MotionOf>
  void DropStalePairs(size_t listed, const std::vector<contact::Box>& swept, double margin,
                      double frameStep, const MotionOf& motionOf) {
    if (!StaleCheckDue(listed)) return;
    double kept = 0, fresh = 0;
    for (size_t k = 0; k < grownBoxes_.size(); ++k) {
      const KeptMotion motion = motionOf(k);
      if (!motion.moves) continue;
      kept += Area(grownBoxes_[k]);
      fresh += Area(GrownBox(swept[k], k, motion, margin, frameStep));
    }
    if (kept > kStaleArea * fresh) grownBoxes_.clear();
  }

  // The kept pairs, by place among the colliders, in ascending order.
  const std::vector<std::pair<int, int>>& Pairs() const { return pairs_; }

  // The box the pairs are kept for of collider k whose box is given: grown by half the way its
  // body travels in a frame, and ahead of a moving body further by the way it travels in the
  // frames to come (a crowd falling together then keeps its pairs for a few frames, and its
  // boxes grow further only below).
  static contact::Box GrownBox(const contact::Box& box, size_t k, const KeptMotion& motion,
                               double margin, double frameStep);

 private:
  // Kept boxes count as stale where they cover more than this many times boxes grown for the
  // speeds now.
  static constexpr double kStaleArea = 2;

  static double Area(const contact::Box& b) { return (b.maxX - b.minX) * (b.maxY - b.minY); }
  bool InsideGrownBoxes(const std::vector<contact::Box>& boxes) const;
  void FindKeptPairs(const Colliders& colliders);
  bool StaleCheckDue(size_t listed);

  std::vector<contact::Box> boxes_;  // per collider, grown by half the margin and reach
  std::vector<SearchedCollider> searched_;
  // The pairs handed to the last FindNear that may meet, by place in that list.
  std::vector<int> nearPairs_;
  std::vector<double> circleDistances_;  // per near pair
  contact::BroadPhase broadPhase_;
  std::vector<contact::Box> grownBoxes_;    // those the kept pairs were found from
  std::vector<std::pair<int, int>> pairs_;  // kept pairs, by place among the colliders
  int stalePairsWait_ = 0;  // step limits since the kept boxes were found or last weighed
};

}  // namespace yb::dynamics
