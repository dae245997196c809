#pragma once
// Bodies at rest in contact only are left out of the motion until something awake comes near
// them or the forces on them change. A sleeping body's inverse masses are zero, so that it holds
// like a fixed one; it keeps reporting the contacts it fell asleep in.

#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/contact/Islands.h"
#include "solver/dynamics/contacts/Touch.h"

namespace yb::dynamics {

// The bodies and contacts sleep reads, and the inverse masses it zeroes and gives back.
class SleepBodies {
 public:
  SleepBodies(const std::vector<int>& colliders, Eigen::VectorXd& invMass)
      : colliders_(colliders), invMass_(invMass) {}
  SleepBodies(const SleepBodies&) = delete;
  SleepBodies& operator=(const SleepBodies&) = delete;
  // The bodies that collide: only they may sleep.
  const std::vector<int>& Colliders() const { return colliders_; }
  // Per coordinate; written where bodies fall asleep or wake.
  Eigen::VectorXd& InvMass() { return invMass_; }

  virtual int BodyCount() const = 0;
  // A free body's first coordinate, or a negative one for a fixed body.
  virtual int Dof(int body) const = 0;
  // How fast the body's outline moves: its centre's speed and its turn times its reach.
  virtual double OutlineSpeed(int body) const = 0;
  // The contact manifolds found: the two bodies of each, and whether one of its points touches.
  virtual size_t ManifoldCount() const = 0;
  virtual std::pair<int, int> ManifoldBodies(size_t manifold) const = 0;
  virtual bool ManifoldTouching(size_t manifold) const = 0;
  // The contacts of the last evaluation of the accelerations.
  virtual const std::vector<Touch>& Touches() const = 0;
  // The contacts found so far no longer hold: bodies fell asleep or woke.
  virtual void ForgetFoundContacts() = 0;

 protected:
  ~SleepBodies() = default;

 private:
  const std::vector<int>& colliders_;
  Eigen::VectorXd& invMass_;
};

class Sleep {
 public:
  // A free body that collides may sleep unless `held` (per body) says a record holds it: what a
  // joint, a spring, a force or a drive does to it is not known to stay as it was. The inverse
  // masses are those of every body awake.
  void SetUp(SleepBodies& bodies, const std::vector<char>& held);
  // Whether any body may sleep.
  bool Sleeps() const { return sleeps_; }
  bool Asleep(int body) const { return islands_.Asleep(body); }
  bool AnyAsleep() const { return islands_.AnyAsleep(); }
  // The contacts the sleeping bodies fell asleep in, once each.
  const std::vector<Touch>& SleepingTouches() const { return sleepingTouches_; }
  // The time of the last accepted state.
  void SetClock(double time) { clock_ = time; }

  // Before the rows of an evaluation are built: a body at rest whose applied forces (`force`,
  // per coordinate) changed wakes with its island.
  void WakeWhereForcesChanged(SleepBodies& bodies, const Eigen::VectorXd& force);
  // Wakes the islands of sleeping bodies that an awake body has come near; true when any woke.
  bool WakeTouched(SleepBodies& bodies);
  // After an accepted state at `time`: the rest of every body that may sleep, and the islands
  // that have rested long enough fall asleep. Resting is moving slower than `restSpeed`. Gives
  // the bodies that fell asleep, whose velocities the caller stops.
  const std::vector<int>& Update(SleepBodies& bodies, double time, double restSpeed);

 private:
  bool Immobile(const SleepBodies& bodies, int body) const {
    return bodies.Dof(body) < 0 || islands_.Asleep(body);
  }
  void WakeIsland(SleepBodies& bodies, int body);

  contact::Islands islands_;
  bool sleeps_ = false;
  // The inverse masses of the free coordinates while awake, the applied forces of the last
  // evaluation and those a body fell asleep under.
  Eigen::VectorXd awakeInvMass_, appliedForce_, sleepForce_;
  std::vector<Touch> sleepingTouches_;
  double clock_ = 0;
  std::vector<char> resting_;
  std::vector<std::pair<int, int>> touchingPairs_;
  std::vector<int> change_;  // the bodies that fell asleep or woke in the last call
};

}  // namespace yb::dynamics
