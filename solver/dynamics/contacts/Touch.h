#pragma once
// A contact as an evaluation reports it: the two bodies, where they touch and the forces on b.

#include <Eigen/Core>

namespace yb::dynamics {

struct Touch {
  int a, b;
  Eigen::Vector2d location, force, friction;  // the forces on b
};

}  // namespace yb::dynamics
