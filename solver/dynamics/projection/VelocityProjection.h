#pragma once
// The projection of the velocities onto the rows built at the present positions: which rows it
// solves, their targets and bounds, and the velocities its impulses leave; and the projection of
// an error estimate onto the tangent of the constraints. It reads the rows of the solve through
// ProjectedRows; the bounded solve (or a swept pile's sweeps) that finds the impulses is the
// caller's.

#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/factorisation/FactorCache.h"

namespace yb::dynamics {

// One row as the projections read it.
struct ProjectedRow {
  int begin = 0, count = 0;   // Jacobian entries
  int contact = -1;           // the contact point or manifold it stands for, or -1
  double velocityTarget = 0;  // wanted J v
  bool position = false;      // a position row (else a velocity or acceleration row)
  bool acceleration = false;  // an acceleration row, which the velocities do not meet
  bool oneSided = false;
  bool saturated = false;
  bool speculative = false;  // a point not in contact, which may approach by its gap
};

// What the projections read of the rows (by their index among all rows) and of the contacts.
class ProjectedRows {
 public:
  ProjectedRows(const std::vector<int>& solveRows, const std::pair<int, double>* entries,
                const Eigen::VectorXd& invMass, const Eigen::VectorXd& velocity)
      : solveRows_(solveRows), entries_(entries), invMass_(invMass), velocity_(velocity) {}
  ProjectedRows(const ProjectedRows&) = delete;
  ProjectedRows& operator=(const ProjectedRows&) = delete;
  // The rows of the solve: active and independent.
  const std::vector<int>& SolveRows() const { return solveRows_; }
  // Every row's Jacobian entries (coordinate, value).
  const std::pair<int, double>* Entries() const { return entries_; }
  // Per coordinate.
  const Eigen::VectorXd& InvMass() const { return invMass_; }
  // The velocities the rows' rates are taken at.
  const Eigen::VectorXd& Velocity() const { return velocity_; }

  virtual ProjectedRow Row(int row) const = 0;
  // The normal force a contact point carries.
  virtual double PointForce(int contact) const = 0;

 protected:
  ~ProjectedRows() = default;

 private:
  const std::vector<int>& solveRows_;
  const std::pair<int, double>* entries_;
  const Eigen::VectorXd& invMass_;
  const Eigen::VectorXd& velocity_;
};

class VelocityProjection {
 public:
  // Starts a projection of the velocities: `sweptStep`, the step whose forces the sweeps found,
  // which their impulses correct (or 0); `forcedStep`, the fast step whose forces moved the
  // velocities (or 0).
  void Begin(double sweptStep, double forcedStep) {
    sweptStep_ = sweptStep;
    forcedStep_ = forcedStep;
  }
  void End() { sweptStep_ = forcedStep_ = 0; }
  double SweptStep() const { return sweptStep_; }
  double ForcedStep() const { return forcedStep_; }

  // Picks the rows of the solve the velocities must meet (all but acceleration rows and
  // saturated ones). True where `skipMet` and every row picked is a contact's that the
  // velocities already meet to within the residual a bounded solve leaves: no impulse is needed.
  bool PickRows(const ProjectedRows& view, bool skipMet);
  // The rows picked, by their index among all rows.
  const std::vector<int>& Rows() const { return rows_; }
  // Each picked row's wanted change of rate and the bounds of its impulse; `restSpeed`, the
  // rate below which a point rests.
  void Targets(const ProjectedRows& view, double restSpeed, Eigen::VectorXd& b,
               Eigen::VectorXd& lower, Eigen::VectorXd& upper) const;
  // velocity += W J' impulse, over the rows picked.
  void Apply(const ProjectedRows& view, const Eigen::VectorXd& impulse,
             Eigen::Ref<Eigen::VectorXd> velocity) const;

  // Takes out of `estimate` (the `dofCount` positions, then the velocities) its part across the
  // rows of the solve, with the factorisation of J W J' of those rows in use; the positions'
  // only across position rows.
  void KeepTangentPart(const ProjectedRows& view, FactorCache& factors, int dofCount,
                       Eigen::VectorXd& estimate);

 private:
  std::vector<int> rows_;
  Eigen::VectorXd across_[2];  // buffers of KeepTangentPart, per half of the state
  double sweptStep_ = 0;
  double forcedStep_ = 0;
};

}  // namespace yb::dynamics
