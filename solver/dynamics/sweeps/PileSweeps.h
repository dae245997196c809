#pragma once
// The sweeps of a swept pile: projected Gauss-Seidel over its contact rows, each row in turn
// brought to what it asks within its bounds, friction bounded by the normal forces as they are
// found; the start of the sweeps from a pile's weight carried down from its top; and the
// projection of its velocities by conjugate gradients. They read the bodies and the manifolds
// through SweptPile, and keep the rows they sweep and what the sweeps found.

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/contacts/ContactKey.h"
#include "solver/dynamics/friction/FrictionRounds.h"
#include "solver/dynamics/sweeps/ContactGradients.h"
#include "solver/dynamics/sweeps/SweepRow.h"

namespace yb::dynamics {

// What the sweeps read of the rows' entries, the bodies and the manifolds.
class SweptPile {
 public:
  using ContactKey = dynamics::ContactKey;

  SweptPile(const std::pair<int, double>* entries, const Eigen::VectorXd& invMass)
      : entries_(entries), invMass_(invMass) {}
  SweptPile(const SweptPile&) = delete;
  SweptPile& operator=(const SweptPile&) = delete;
  // Every row's Jacobian entries (coordinate, value).
  const std::pair<int, double>* Entries() const { return entries_; }
  // Per coordinate.
  const Eigen::VectorXd& InvMass() const { return invMass_; }

  virtual int BodyCount() const = 0;
  // A body's first coordinate (-1 for a fixed body), and whether it cannot move (fixed or
  // asleep).
  virtual int BodyDof(int body) const = 0;
  virtual bool Immobile(int body) const = 0;
  // The two bodies a manifold joins.
  virtual std::pair<int, int> Bodies(int manifold) const = 0;
  // A manifold's static and kinetic friction coefficients.
  virtual double StaticFriction(int manifold) const = 0;
  virtual double KineticFriction(int manifold) const = 0;
  // The key of a row's point, or of its manifold for a friction row (by its index among all
  // rows), and whether the row holds a point to its gap ahead of a step.
  virtual const ContactKey& Key(int row) const = 0;
  virtual bool Speculative(int row) const = 0;

 protected:
  ~SweptPile() = default;

 private:
  const std::pair<int, double>* entries_;
  const Eigen::VectorXd& invMass_;
};

class PileSweeps {
 public:
  // Sweeps per solve at most: a tall pile settles over several evaluations, each starting from
  // the last one's forces.
  static constexpr int kMostSweeps = 50;

  // The rows swept, filled by the caller from the rows of the solve, and per row what it asks
  // for (its acceleration or velocity), its force, and what the coordinates measure (the
  // accelerations or velocities, kept equal to what they were plus the forces' effect).
  SweepRows& Rows() { return rows_; }
  Eigen::VectorXd& Targets() { return b_; }
  Eigen::VectorXd& Forces() { return lambda_; }
  const Eigen::VectorXd& Forces() const { return lambda_; }
  Eigen::VectorXd& Measured() { return x_; }
  // Per manifold: its normal force as the sweeps found it, and the coefficient that bounds its
  // friction by it (none below 0).
  std::vector<double>& Normal() { return normal_; }
  std::vector<double>& FrictionBounds() { return bound_; }

  // Sweeps until no row's own rate changes by more than the tolerance, or `most` sweeps. A
  // friction row whose manifold has a bound (0 and above) is held within that bound times the
  // manifold's normal force as it stands. Answers the largest change of a row's rate in the
  // last sweep.
  double Sweep(const SweptPile& pile, double tolerance, int most);
  // Sweeps until the rows settle; false where the most sweeps leave them further from it than
  // the exact solve would.
  bool SweepToSettle(const SweptPile& pile, double tolerance);
  // What the rows measure under the applied `force` and each manifold's normal force (of
  // `manifolds`), from the forces the sweeps start from.
  void Start(const SweptPile& pile, const Eigen::VectorXd& force, size_t manifolds);
  // The forces of the normal rows that carry a pile's weight down from its top under the applied
  // `force`; friction rows start from nothing.
  void CarryWeightDown(const SweptPile& pile, const Eigen::VectorXd& force);
  // Sticking manifolds whose friction the sweeps took to its static bound go over to kinetic
  // friction, where that is lower. Answers whether any did.
  bool TurnKinetic(const SweptPile& pile);
  // The velocities in Measured() brought onto the rows' Targets() by conjugate gradients (see
  // ContactGradients::Project), starting from the impulses kept of the last projection, the
  // impulses going into Forces().
  bool ProjectVelocities(const SweptPile& pile, double tolerance, double reachable, int most);
  // Keeps the impulses of the projection just made, by key, to start the next one from.
  void KeepImpulses(const SweptPile& pile);
  // Adds the impulses of the projection just made, spread over its `step`, to the forces the
  // next sweeps start from (see the definition).
  void CorrectCarriedForces(const SweptPile& pile, double step,
                            FrictionRounds::KeptForces& pointForces,
                            FrictionRounds::KeptForces& frictionForces);
  // The time of the last forces the sweeps found, or NaN where a projection has corrected them
  // since.
  double ForcesFoundAt() const { return forcesAt_; }
  void SetForcesFoundAt(double time) { forcesAt_ = time; }
  // How many products by the rows' matrix the projections of the velocities took.
  int64_t GradientProducts() const { return gradients_.Products(); }

 private:
  SweepRows rows_;
  Eigen::VectorXd b_, lambda_, x_;
  std::vector<double> normal_, bound_;
  // Buffers of carrying a pile's weight down: each body's normal rows, its distance in contacts
  // from a body that does not move, the bodies in that order, and the forces each carries.
  std::vector<int> carryStart_, carryRows_, carryLevel_, carryOrder_;
  std::vector<std::pair<int, int>> carryBodies_;  // the two bodies of each normal row
  Eigen::VectorXd carried_;
  ContactGradients gradients_;
  // The impulses of the last projection of a swept pile's velocities that needed any, by the
  // key of each point and of each manifold's friction, and where the next projection starts.
  FrictionRounds::KeptForces pointImpulses_, frictionImpulses_;
  Eigen::VectorXd warm_;
  double forcesAt_ = NAN;
};

}  // namespace yb::dynamics
