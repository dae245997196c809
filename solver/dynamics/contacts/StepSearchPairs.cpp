#include "solver/dynamics/contacts/StepSearchPairs.h"

namespace yb::dynamics {

// The allowance covers the rounding of the boxes and of the search's own test, so that the
// pairs any such search keeps are all listed.
void StepSearchPairs::List(const StepCircles& step, double margin, double slack, double h) {
  const std::vector<double>& speeds = step.Speeds();
  // Per collider, its centre and how far from it a search may find it near: infinite where the
  // outline is not one circle, so that its pairs are all listed.
  circles_.resize(speeds.size());
  for (size_t k = 0; k < speeds.size(); ++k) {
    Circle& c = circles_[k];
    c.centre = step.Centre(k);
    const double radius = step.Radius(k);
    const double moved = 2 * speeds[k] * h + slack;
    c.extent = radius >= 0 ? radius + margin / 2 + std::sqrt(2.0) * moved : HUGE_VAL;
    c.size = c.centre.cwiseAbs().maxCoeff();
  }
  const std::vector<std::pair<int, int>>& pairs = step.Pairs();
  pairs_.resize(pairs.size());
  size_t listed = 0;
  for (const std::pair<int, int>& pair : pairs) {
    pairs_[listed] = pair;
    const Circle& a = circles_[pair.first];
    const Circle& b = circles_[pair.second];
    const double reach = a.extent + b.extent;
    const double allowed = reach + 1e-9 * reach + 1e-12 * (a.size + b.size);
    const double dx = b.centre.x() - a.centre.x(), dy = b.centre.y() - a.centre.y();
    // An infinite reach keeps the pair: the comparison is false.
    listed += static_cast<size_t>(!(dx * dx + dy * dy > allowed * allowed));
  }
  pairs_.resize(listed);
}

}  // namespace yb::dynamics
