#pragma once
// The pairs a search inside a step can find near. A search inside the step finds each box within
// its swept one grown by the slack: a body that is one circle has then moved at most G (twice the
// way it can travel in the step, and the slack, less the reach it is searched with) along each
// axis, so at most G sqrt(2) in all, and the search finds its centre no further than its radius,
// half the margin and its reach from any point it can be near. Two circles whose centres are
// further apart than the sum of their radius, half the margin and G sqrt(2) each (the reach falls
// out, since sqrt(2) > 1) are apart in every such search: a crowd's searches read only the
// neighbours that can touch, not every pair of boxes that meet at a corner.

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include <Eigen/Core>

namespace yb::dynamics {

// The colliders where the step starts, by their places among the colliders.
class StepCircles {
 public:
  StepCircles(const std::vector<double>& speeds, const std::vector<std::pair<int, int>>& pairs)
      : speeds_(speeds), pairs_(pairs) {}
  StepCircles(const StepCircles&) = delete;
  StepCircles& operator=(const StepCircles&) = delete;
  // Per collider, how fast its outline can move over the step (0 for a fixed one).
  const std::vector<double>& Speeds() const { return speeds_; }
  // The pairs whose swept boxes, grown by the slack, overlap, in order.
  const std::vector<std::pair<int, int>>& Pairs() const { return pairs_; }

  // The centre of the collider's outline in the world, and its radius where the outline is one
  // circle (negative where it is not).
  virtual Eigen::Vector2d Centre(size_t collider) const = 0;
  virtual double Radius(size_t collider) const = 0;

 protected:
  ~StepCircles() = default;

 private:
  const std::vector<double>& speeds_;
  const std::vector<std::pair<int, int>>& pairs_;
};

class StepSearchPairs {
 public:
  // Lists, in order, the pairs a search inside a step of length h can find near, given the
  // margin and the slack by which the swept boxes of its pairs were grown.
  void List(const StepCircles& step, double margin, double slack, double h);
  const std::vector<std::pair<int, int>>& Pairs() const { return pairs_; }

 private:
  struct Circle {
    Eigen::Vector2d centre{0, 0};
    double extent = HUGE_VAL;  // infinite where the outline is not one circle
    double size = 0;           // of the centre's larger coordinate, for the rounding allowed
  };
  std::vector<Circle> circles_;
  std::vector<std::pair<int, int>> pairs_;
};

}  // namespace yb::dynamics
