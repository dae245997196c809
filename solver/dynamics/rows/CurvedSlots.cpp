/*
 * Builds one spline per curved slot and keeps the feet of all sliders in one flat array, held
 * twice: searches start from the accepted feet and write only to the pending ones until Accept
 * copies them over.
 */
#include "solver/dynamics/rows/CurvedSlots.h"

#include <cstdint>

#include "solver/dynamics/DynamicsError.h"

namespace yb::dynamics {

void CurvedSlots::SetUp(const Model& model) {
  const size_t n = model.constraints.size();
  curves_.resize(n);
  firstFoot_.assign(n, 0);
  size_t sliders = 0;
  for (size_t c = 0; c < n; ++c) {
    const Constraint& record = model.constraints[c];
    // A running offset: curved slots of 3 and then 2 points start at 0 and 2, with 3 feet in all.
    firstFoot_[c] = sliders;
    if (record.kind != ConstraintKind::CurvedSlot) continue;
    // The size is unsigned: without the check, an empty list would wrap round.
    if (record.points.size() > 1) sliders += record.points.size() - 1;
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
  feet_.assign(sliders, SplineFoot{});
  pendingFeet_ = feet_;
}

SplineFoot CurvedSlots::Nearest(int record, int slider, SplinePoint point, bool keep) {
  const size_t at = firstFoot_[record] + static_cast<size_t>(slider);
  const SplineFoot foot = curves_[record]->Nearest(point, 1e-9, &feet_[at]);
  // feet_ stays untouched, so repeated searches before Accept start from the same foot.
  if (keep) pendingFeet_[at] = foot;
  return foot;
}

}  // namespace yb::dynamics
