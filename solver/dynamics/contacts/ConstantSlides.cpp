#include "solver/dynamics/contacts/ConstantSlides.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

namespace {

// How little the acceleration of a sliding body may change from one fast step to the next,
// relative to its size, for it to count as constant: the contact solve's rounding, far below
// what a spring or a curved floor changes it by in a step.
constexpr double kConstantSlide = 1e-9;

}  // namespace

bool ConstantSlides::FindSlidesAlone(const SlidingBodies& bodies) {
  detail::SetFlags(slidesAlone_, bodies.BodyCount(), 0);
  bool any = false;
  for (size_t k = 0; k < bodies.ManifoldCount(); ++k) {
    const SlidingBodies::Manifold m = bodies.ManifoldAt(k);
    if (!m.touching) continue;
    const bool fixedA = bodies.Immobile(m.a), fixedB = bodies.Immobile(m.b);
    if (!fixedA && !fixedB) {
      slidesAlone_[m.a] |= kTouchesMoving;
      slidesAlone_[m.b] |= kTouchesMoving;
    } else if (fixedA != fixedB && bodies.Slides(k)) {
      slidesAlone_[fixedA ? m.b : m.a] |= kSlidesOnFixed;
      any = true;
    }
  }
  return any;
}

// The slide is followed at the mean of its velocities while it slipped, and at the end velocity
// for the rest of the step once its slip stopped (the part of the step it slipped is how much of
// h a its velocity changed). An acceleration that changes with the motion (a spring, a curved
// floor) is left to the plain step, which keeps such a motion from gaining energy.
void ConstantSlides::Follow(const SlidingBodies& bodies, double time, const Eigen::VectorXd& start,
                            const Eigen::VectorXd& rates, Eigen::VectorXd& result, double h) {
  followed_.clear();
  if (bodies.NoPairsFound() || !(h > 0)) return;
  const bool any = FindSlidesAlone(bodies);
  const int n = bodies.DofCount();
  // A step from a later state than the last (not a trial of the same step again): the last
  // one's accelerations and slides become those of the step before.
  if (time != ratesAt_[1]) {
    std::swap(rates_[0], rates_[1]);
    slidBefore_.swap(slidLast_);
    ratesAt_[0] = ratesAt_[1];
    ratesAt_[1] = time;
    slidLast_.clear();
    if (any) {
      rates_[1] = rates.tail(n);
      slidLast_ = slidesAlone_;
    }
  }
  if (!any) return;
  const bool before = ratesAt_[0] < time && slidBefore_.size() == slidesAlone_.size();
  for (int body = 0; body < bodies.BodyCount(); ++body) {
    if (slidesAlone_[body] != kSlidesOnFixed) continue;
    const int d = bodies.FirstDof(body);
    const double reach = bodies.Reach(body);
    // A slide that went on from the step before is followed while its acceleration stays as it
    // was; one that begins here (from rest, or from another contact) is followed for its first
    // step, which no change of the forces along the way can make much of.
    const bool went = before && slidBefore_[body] == kSlidesOnFixed;
    // Rotation counts by how far it moves the outline.
    const double weight[3] = {1.0, 1.0, reach};
    double size = 0, change = 0, along = 0, whole = 0;
    for (int k = 0; k < 3; ++k) {
      const double a = rates[n + d + k] * weight[k];
      size += std::abs(a);
      if (went) change += std::abs(a - rates_[0][d + k] * weight[k]);
      along += (result[n + d + k] - start[n + d + k]) * weight[k] * a;
      whole += h * a * a;
    }
    if (went && change <= kConstantSlide * size) {
      followed_.resize(bodies.BodyCount(), 0);
      followed_[body] = 1;
    }
    if (!(change <= kConstantSlide * size) || !(whole > 0)) continue;
    const double slipped = std::clamp(along / whole, 0.0, 1.0);
    for (int k = 0; k < 3; ++k)
      result[d + k] += 0.5 * slipped * h * (start[n + d + k] - result[n + d + k]);
  }
}

}  // namespace yb::dynamics
