#pragma once
// The velocities of a large pile brought onto its contact rows by conjugate gradients over the
// rows' impulses, each kept at or above its lower bound.

#include <cstdint>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/sweeps/SweepRow.h"

namespace yb::dynamics {

// What the gradients read of the rows: each row's entries, compliance, diagonal and lower bound,
// the Jacobian entries (coordinate, value) they point into, and the inverse masses per
// coordinate.
struct GradientRows {
  const SweepRows& rows;
  const std::pair<int, double>* entries;
  const Eigen::VectorXd& invMass;
};

class ContactGradients {
 public:
  // Brings the velocities x onto the rows (targets b, each row's impulse at or above its lower
  // bound) until no free row measures further than the tolerance from its target and no row at
  // its bound approaches by more than it, starting from the impulses `warm` where given (one per
  // row). The rounding of a large pile's recurrences may keep the velocities made afresh from
  // coming that near: once they stop coming nearer, or `most` products are spent, velocities
  // within `reachable` are as near as the rows can be brought. `impulses` receives each row's
  // impulse. Answers false where the velocities stay further.
  bool Project(const GradientRows& view, const Eigen::VectorXd& b, Eigen::VectorXd& x,
               Eigen::VectorXd& impulses, double tolerance, double reachable, int most,
               const Eigen::VectorXd* warm);
  // How many products by the rows' matrix the projections took.
  int64_t Products() const { return products_; }

 private:
  // A contact row as the products read it: it pushes its two bodies apart along one direction,
  // so it is that direction and each body's turning entry, all scaled.
  struct ScaledRow {
    int base[2] = {0, 0};   // each body's first coordinate
    double along[2] = {};   // the direction, as the first body's entries
    double turn[2] = {};    // each body's turning entry
    double compliance = 0;  // scaled
  };
  void PrepareScaledRows(const GradientRows& view, int dofCount);
  void MulScaledRows(const Eigen::VectorXd& p, int dofCount);
  void ScaledGradient(const GradientRows& view, const Eigen::VectorXd& b,
                      const Eigen::VectorXd& x, const Eigen::VectorXd& u,
                      Eigen::VectorXd& gradient) const;

  std::vector<ScaledRow> scaledRows_;
  // Each row's scale to a unit diagonal; what the last product did to the velocities (with a
  // spare block of fixed bodies past the last coordinate) and what the rows then measured.
  Eigen::VectorXd scale_, push_, product_;
  Eigen::VectorXd invMass_;  // the inverse masses and a spare block of none
  int64_t products_ = 0;
};

}  // namespace yb::dynamics
