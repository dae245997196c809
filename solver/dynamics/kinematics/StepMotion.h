#pragma once
// How a body moves during a step, as far as the closing of outlines goes: what the kinematics
// work out of a body and the step limit reads of every collider.

namespace yb::dynamics {

struct StepMotion {
  double now[2] = {0, 0}, end[2] = {0, 0};  // velocity at the step's start and end
  double turning = 0;                       // the outline's speed from turning
};

}  // namespace yb::dynamics
