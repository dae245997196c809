#include "solver/dynamics/rows/CurvedSlots.h"

#include <cstdint>

#include "solver/dynamics/DynamicsError.h"

namespace yb::dynamics {

void CurvedSlots::SetUp(const Model& model) {
  const size_t n = model.constraints.size();
  curves_.resize(n);
  feet_.assign(n, SplineFoot{});
  pendingFeet_ = feet_;
  for (size_t c = 0; c < n; ++c) {
    const Constraint& record = model.constraints[c];
    if (record.kind != ConstraintKind::CurvedSlot) continue;
    std::vector<double> xy;
    for (size_t i = 0; i < record.curveX.size(); ++i) {
      xy.push_back(record.curveX[i]);
      xy.push_back(record.curveY[i]);
    }
    curves_[c] = std::make_unique<CubicSpline>();
    if (!curves_[c]->Build(xy.data(), static_cast<int32_t>(record.curveX.size()),
                           record.closedCurve))
      throw DynamicsError{kErrBadModel, "a curved slot needs two distinct points"};
  }
}

SplineFoot CurvedSlots::Nearest(int record, SplinePoint point, bool keep) {
  const SplineFoot foot = curves_[record]->Nearest(point, 1e-9, &feet_[record]);
  if (keep) pendingFeet_[record] = foot;
  return foot;
}

}  // namespace yb::dynamics
