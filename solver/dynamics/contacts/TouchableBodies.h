#pragma once
// The bodies something can meet within a step. A body can be turned from its way in the step
// only by one whose reach (its swept box) meets its way ahead: its outline grown along its
// velocity, and all round by what turning and the step's accelerations can add in any direction.
// One that nothing can meet keeps to its way ahead, and a pair of which one is such a body cannot
// meet in the step: a fast body flying away from everything limits nothing.

#include <cstddef>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/contact/BroadPhase.h"

namespace yb::dynamics {

// The colliders over the step as the step limit found them, by their places among the colliders.
class StepBoxes {
 public:
  StepBoxes(const std::vector<contact::Box>& outlines, const std::vector<contact::Box>& swept,
            const std::vector<double>& speeds, const std::vector<std::pair<int, int>>& pairs)
      : outlines_(outlines), swept_(swept), speeds_(speeds), pairs_(pairs) {}
  StepBoxes(const StepBoxes&) = delete;
  StepBoxes& operator=(const StepBoxes&) = delete;
  // Per collider: the box of its outline where the step starts, that box swept over the step,
  // and how fast its outline can move over the step (0 for a fixed one).
  const std::vector<contact::Box>& Outlines() const { return outlines_; }
  const std::vector<contact::Box>& Swept() const { return swept_; }
  const std::vector<double>& Speeds() const { return speeds_; }
  // The pairs of colliders whose swept boxes may meet.
  const std::vector<std::pair<int, int>>& Pairs() const { return pairs_; }

  // The velocity of the collider's centre where the step starts; zero for a fixed one.
  virtual Eigen::Vector2d Velocity(size_t collider) const = 0;
  // Whether two boxes overlap.
  virtual bool Overlap(const contact::Box& a, const contact::Box& b) const = 0;
  // Whether the pair is left out of the step limit.
  virtual bool LeftOut(size_t ka, size_t kb) const = 0;

 protected:
  ~StepBoxes() = default;

 private:
  const std::vector<contact::Box>& outlines_;
  const std::vector<contact::Box>& swept_;
  const std::vector<double>& speeds_;
  const std::vector<std::pair<int, int>>& pairs_;
};

class TouchableBodies {
 public:
  // Per collider, whether anything can meet it within a step of length h; the outlines' way
  // ahead is grown all round by half the margin.
  void Find(const StepBoxes& step, double margin, double h);
  bool Touchable(size_t collider) const { return touchable_[collider] != 0; }

 private:
  std::vector<contact::Box> ahead_;
  std::vector<char> touchable_;
};

}  // namespace yb::dynamics
