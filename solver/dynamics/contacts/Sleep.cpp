#include "solver/dynamics/contacts/Sleep.h"

#include <algorithm>
#include <cmath>

#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

void Sleep::SetUp(SleepBodies& bodies, const std::vector<char>& held) {
  islands_.Reset(bodies.BodyCount());
  for (int i : bodies.Colliders()) {
    if (bodies.Dof(i) < 0 || held[i]) continue;
    islands_.AllowSleep(i);
    sleeps_ = true;
  }
  awakeInvMass_ = bodies.InvMass();
  sleepForce_ = Eigen::VectorXd::Zero(awakeInvMass_.size());
}

void Sleep::WakeWhereForcesChanged(SleepBodies& bodies, const Eigen::VectorXd& force) {
  appliedForce_ = force;
  change_.clear();
  if (!islands_.AnyAsleep()) return;
  for (int i : bodies.Colliders()) {
    if (!islands_.Asleep(i)) continue;
    const int dof = bodies.Dof(i);
    for (int k = dof; k < dof + 3; ++k) {
      const double before = sleepForce_[k], now = force[k];
      if (std::abs(now - before) <= 1e-9 * (std::abs(now) + std::abs(before))) continue;
      WakeIsland(bodies, i);
      break;
    }
  }
}

bool Sleep::WakeTouched(SleepBodies& bodies) {
  change_.clear();
  for (size_t k = 0; k < bodies.ManifoldCount(); ++k) {
    const auto [a, b] = bodies.ManifoldBodies(k);
    const bool asleepA = islands_.Asleep(a), asleepB = islands_.Asleep(b);
    if (asleepA && !Immobile(bodies, b)) WakeIsland(bodies, a);
    if (asleepB && !Immobile(bodies, a)) WakeIsland(bodies, b);
  }
  return !change_.empty();
}

void Sleep::WakeIsland(SleepBodies& bodies, int body) {
  const size_t first = change_.size();
  islands_.Wake(body, change_);
  if (change_.size() == first) return;
  Eigen::VectorXd& invMass = bodies.InvMass();
  for (size_t k = first; k < change_.size(); ++k) {
    const int dof = bodies.Dof(change_[k]);
    invMass.segment<3>(dof) = awakeInvMass_.segment<3>(dof);
  }
  // What the woken bodies touch is found again from now on.
  std::erase_if(sleepingTouches_,
                [&](const Touch& t) { return !Immobile(bodies, t.a) || !Immobile(bodies, t.b); });
  bodies.ForgetFoundContacts();
}

// A sleeping body stands where it would have stood, to what the contacts resolve: resting is
// moving less than the contact gap over the rest time.
const std::vector<int>& Sleep::Update(SleepBodies& bodies, double time, double restSpeed) {
  change_.clear();
  if (!sleeps_) return change_;
  const double dt = time - clock_;
  clock_ = time;
  if (!(dt > 0)) return change_;
  detail::SetFlags(resting_, bodies.BodyCount(), 0);
  for (int i : bodies.Colliders()) {
    if (bodies.Dof(i) < 0) continue;
    resting_[i] = bodies.OutlineSpeed(i) <= restSpeed;
  }
  // Until some body has rested for the rest time no island can fall asleep, and the islands
  // need not be found: a small world in motion pays for the rests alone.
  if (!islands_.Rest(dt, resting_)) return change_;
  touchingPairs_.clear();
  for (size_t k = 0; k < bodies.ManifoldCount(); ++k) {
    const auto [a, b] = bodies.ManifoldBodies(k);
    if (bodies.ManifoldTouching(k) && bodies.Dof(a) >= 0 && bodies.Dof(b) >= 0)
      touchingPairs_.emplace_back(a, b);
  }
  islands_.Settle(touchingPairs_, change_);
  if (change_.empty()) return change_;
  Eigen::VectorXd& invMass = bodies.InvMass();
  for (int i : change_) {
    const int dof = bodies.Dof(i);
    invMass.segment<3>(dof).setZero();
    if (appliedForce_.size() == sleepForce_.size())
      sleepForce_.segment<3>(dof) = appliedForce_.segment<3>(dof);
  }
  // Sleeping bodies keep reporting the contacts they fell asleep in. Those of bodies asleep
  // before are among the last evaluation's, once each.
  sleepingTouches_.clear();
  for (const Touch& t : bodies.Touches())
    if (Immobile(bodies, t.a) && Immobile(bodies, t.b)) sleepingTouches_.push_back(t);
  bodies.ForgetFoundContacts();
  return change_;
}

}  // namespace yb::dynamics
