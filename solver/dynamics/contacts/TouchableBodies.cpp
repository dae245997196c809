/*
 * Grows each collider's outline into its way ahead, then tests that against the swept boxes of
 * those it is paired with.
 */
#include "solver/dynamics/contacts/TouchableBodies.h"

#include <algorithm>

#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

void TouchableBodies::Find(const StepBoxes& step, double margin, double h) {
  const std::vector<contact::Box>& swept = step.Swept();
  const size_t count = step.Outlines().size();
  ahead_.clear();
  for (size_t k = 0; k < count; ++k) {
    const Eigen::Vector2d v = step.Velocity(k);
    const double vx = v.x(), vy = v.y();
    // Speed beyond the centre's own may point any way, so it grows every side.
    const double turning = std::max(step.Speeds()[k] - detail::Length(vx, vy), 0.0);
    contact::Box ahead = step.Outlines()[k];
    const double round = margin / 2 + 2 * turning * h;
    // Only the side moved towards takes the velocity: vx = 3 and h = 0.1 push maxX out by a
    // further 0.6.
    ahead.minX -= round + 2 * std::max(-vx, 0.0) * h;
    ahead.minY -= round + 2 * std::max(-vy, 0.0) * h;
    ahead.maxX += round + 2 * std::max(vx, 0.0) * h;
    ahead.maxY += round + 2 * std::max(vy, 0.0) * h;
    ahead_.push_back(ahead);
  }
  detail::SetFlags(touchable_, count, 0);
  for (const auto& [ka, kb] : step.Pairs()) {
    if (!step.Overlap(swept[ka], swept[kb])) continue;
    if (step.LeftOut(ka, kb)) continue;
    // One meeting pair is enough: later pairs cannot clear the flag.
    touchable_[ka] |= static_cast<char>(step.Overlap(ahead_[ka], swept[kb]));
    touchable_[kb] |= static_cast<char>(step.Overlap(swept[ka], ahead_[kb]));
  }
}

}  // namespace yb::dynamics
