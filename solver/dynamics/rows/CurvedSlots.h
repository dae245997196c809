#pragma once
// A curved slot holds a point of one body on a curve fixed in the frame of another. Each slot's
// curve is built once from the record's points; where the slider's foot lay on it at the last
// accepted state is kept per slider, and each slider's search for the nearest point starts from
// its own foot, so that it does not jump to another branch of the curve that passes as near.

#include <memory>
#include <vector>

#include "solver/dynamics/Model.h"
#include "solver/geometry/CubicSpline.h"

namespace yb::dynamics {

class CurvedSlots {
 public:
  // Builds the curve of each curved slot of the model, with no foot found yet for any of its
  // sliders. Throws for a curve of fewer than two distinct points.
  void SetUp(const Model& model);

  // The curve of a curved slot's record.
  const CubicSpline& Curve(int record) const { return *curves_[record]; }
  // The foot on the record's curve nearest to `point`, the position of its slider (0 for the
  // record's second point, the first slider), searched from that slider's last accepted foot; it
  // becomes the slider's foot accepted with the state when `keep` is set.
  SplineFoot Nearest(int record, int slider, SplinePoint point, bool keep);
  // The state was accepted: the feet kept since stand.
  void Accept() { feet_ = pendingFeet_; }
  // A build at an accepted state starts from the feet accepted last.
  void ForgetKept() { pendingFeet_ = feet_; }

 private:
  std::vector<std::unique_ptr<CubicSpline>> curves_;  // per record; null for other kinds
  // Per record, the index in the feet of its first slider's foot.
  std::vector<size_t> firstFoot_;
  std::vector<SplineFoot> feet_, pendingFeet_;  // per slider of every curved slot
};

}  // namespace yb::dynamics
