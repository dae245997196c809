#pragma once
// A body's motion at the present state, as the rows and contacts read it: worked out once per
// state for every body.

namespace yb::dynamics {

struct BodyKin {
  int dof = -1;  // first state index, or -1 for fixed bodies
  double angle = 0, omega = 0;
  double cos = 1, sin = 0;  // of the angle
  bool turned = false;      // cos and sin are those of the angle
};

}  // namespace yb::dynamics
