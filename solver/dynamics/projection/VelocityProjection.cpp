#include "solver/dynamics/projection/VelocityProjection.h"

#include <cmath>

#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

using detail::kInfinity;

namespace {

// J v of a row at `velocities`.
double RateOf(const ProjectedRow& row, const std::pair<int, double>* entries,
              const double* velocities) {
  double rate = 0;
  for (int k = row.begin; k < row.begin + row.count; ++k)
    rate += entries[k].second * velocities[entries[k].first];
  return rate;
}

}  // namespace

bool VelocityProjection::PickRows(const ProjectedRows& view, bool skipMet) {
  // Velocities that already meet every contact row to within the residual the bounded solve
  // itself leaves a held row (a resting pile after a step that its own projection made, off by
  // a rounding's worth) need no impulse: zero is the answer. Solved anyway, the rounding would
  // push some points a hair apart, be held there and solved again: two factorisations of the
  // pile for nothing (and a large pile's sweeps would prepare all its rows to find nothing).
  // Only a fast run's: an accurate run's projection takes the rounding out too, and the next
  // evaluation's pivots start from velocities that meet its rows exactly. Found in the pass
  // that picks the rows: a pile's rows are read once where nothing is to be done.
  constexpr double kMetRate = 1e-12;
  bool met = skipMet;
  rows_.clear();
  const std::pair<int, double>* entries = view.Entries();
  const double* velocities = view.Velocity().data();
  for (int i : view.SolveRows()) {
    const ProjectedRow row = view.Row(i);
    if (row.acceleration || row.saturated) continue;
    rows_.push_back(i);
    if (!met) continue;
    const double b = row.velocityTarget - RateOf(row, entries, velocities);
    met = row.contact >= 0 && (row.oneSided ? b <= kMetRate : std::abs(b) <= kMetRate);
  }
  return met;
}

void VelocityProjection::Targets(const ProjectedRows& view, double restSpeed, Eigen::VectorXd& b,
                                 Eigen::VectorXd& lower, Eigen::VectorXd& upper) const {
  const int n = static_cast<int>(rows_.size());
  b.resize(n);
  lower.resize(n);
  upper.resize(n);
  const std::pair<int, double>* entries = view.Entries();
  const double* velocities = view.Velocity().data();
  for (int k = 0; k < n; ++k) {
    const ProjectedRow row = view.Row(rows_[k]);
    b[k] = row.velocityTarget - RateOf(row, entries, velocities);
    lower[k] = row.oneSided ? 0.0 : -kInfinity;
    upper[k] = kInfinity;
    // A fast step's forces have pushed each of its resting contact points over the whole step
    // already. What the projection stops (a slip, an approach), it may stop by taking some of
    // that push back, down to none, as forces that knew the step's end would have pushed less:
    // able only to push harder, it would stop a slip on a box's top by tipping the box onto a
    // corner of its support, and a column would rock on for ever. A point leaving faster than
    // a resting one may is leaving, and is let go.
    if (forcedStep_ > 0 && row.oneSided && row.contact >= 0 && !row.speculative &&
        row.velocityTarget - b[k] <= restSpeed)
      lower[k] = -forcedStep_ * view.PointForce(row.contact);
  }
}

void VelocityProjection::Apply(const ProjectedRows& view, const Eigen::VectorXd& impulse,
                               Eigen::Ref<Eigen::VectorXd> velocity) const {
  const std::pair<int, double>* entries = view.Entries();
  const Eigen::VectorXd& invMass = view.InvMass();
  for (size_t k = 0; k < rows_.size(); ++k) {
    const ProjectedRow row = view.Row(rows_[k]);
    const double part = impulse[static_cast<int>(k)];
    for (int i = row.begin; i < row.begin + row.count; ++i)
      velocity[entries[i].first] += invMass[entries[i].first] * entries[i].second * part;
  }
}

void VelocityProjection::KeepTangentPart(const ProjectedRows& view, FactorCache& factors,
                                         int dofCount, Eigen::VectorXd& estimate) {
  const std::vector<int>& solveRows = view.SolveRows();
  const int n = static_cast<int>(solveRows.size());
  // Both halves in one pass over the rows: positions first in each pair of sums.
  const double* positions = estimate.data();
  const double* velocities = positions + dofCount;
  Eigen::VectorXd& acrossPositions = across_[0];
  Eigen::VectorXd& acrossVelocities = across_[1];
  acrossPositions.resize(n);
  acrossVelocities.resize(n);
  const std::pair<int, double>* entries = view.Entries();
  for (int r = 0; r < n; ++r) {
    const ProjectedRow row = view.Row(solveRows[r]);
    double sumPositions = 0, sumVelocities = 0;
    for (int i = row.begin; i < row.begin + row.count; ++i) {
      sumPositions += entries[i].second * positions[entries[i].first];
      sumVelocities += entries[i].second * velocities[entries[i].first];
    }
    // The positions' projection leaves a drive's coordinate where the step took it: its
    // error stays, and only the position rows' is taken out.
    acrossPositions[r] = !row.position ? 0.0 : sumPositions;
    acrossVelocities[r] = sumVelocities;
  }
  factors.SolvePair(acrossPositions, acrossVelocities);
  double* positionPart = estimate.data();
  double* velocityPart = positionPart + dofCount;
  const double* invMass = view.InvMass().data();
  for (int r = 0; r < n; ++r) {
    const ProjectedRow row = view.Row(solveRows[r]);
    const double p = acrossPositions[r], v = acrossVelocities[r];
    for (int i = row.begin; i < row.begin + row.count; ++i) {
      const auto [dof, value] = entries[i];
      positionPart[dof] -= invMass[dof] * value * p;
      velocityPart[dof] -= invMass[dof] * value * v;
    }
  }
}

}  // namespace yb::dynamics
