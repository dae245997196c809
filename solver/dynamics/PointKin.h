#pragma once
// A point's motion at the present state, as the rows read it: worked out once per state for
// every point, and read by every row through the point.

#include <Eigen/Core>

namespace yb::dynamics {

struct PointKin {
  int dof = -1;
  Eigen::Vector2d pos, vel, arm, quad;  // arm = R s; quad = -omega^2 R s
  double angle = 0, omega = 0;          // the point's own direction and its rate
  int body = 0;
  Eigen::Vector2d local{0, 0};  // from the body's centre of mass, in the body frame
  double turn = 0;              // the point's own rotation on its body
};

}  // namespace yb::dynamics
