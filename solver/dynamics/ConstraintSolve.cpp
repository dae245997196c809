// The constraint multipliers: what the solves of the rows ask of the contacts, handing the
// redundant rows of the selection on, and the projection of the velocities.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>

#include "solver/dynamics/Mechanics.h"
#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

using namespace detail;

// The manifolds' friction as the solves of the rows ask for it; every factorisation they make
// replaces the one the projection after a step would start from.
class Mechanics::RowSolveView final : public RowSolveOwner {
 public:
  explicit RowSolveView(Mechanics& mechanics) : mechanics_(mechanics) {}
  double ManifoldFriction(int contact) const override {
    const ContactManifold& m = mechanics_.kept_.Manifolds()[contact];
    return std::max(m.staticFriction, m.kineticFriction);
  }
  void Refactorised() override { mechanics_.chordReady_ = false; }

 private:
  Mechanics& mechanics_;
};

void Mechanics::FactoriseByGroups(const std::vector<int>& rows) {
  RowSolveView view(*this);
  solves_.FactoriseByGroups(view, rows);
}

// Rows that depend on others are dropped from the solve (their multipliers stay zero) and
// reported; consistent redundant constraints are then still satisfied by the others. A row's
// flag is kept in its slot as well, for the rows built anew in its place.
void Mechanics::FindRedundantRows() {
  build_.slots.ClearAll(RowSlots::kRedundant);
  build_.selection.FindRedundant(build_.rows, build_.entries.data(), kin_.invMass, kin_.DofCount(),
                                 static_cast<int>(model_.constraints.size()), [this](Row& row) {
                                   build_.slots.Set(row, RowSlots::kRedundant, true);
                                 });
  for (const int constraint : build_.selection.Redundant())
    warnings_.push_back(Warning{Warning::Kind::Redundant, constraint, time_});
}

// A fast run takes the answer of no multipliers at once where it is exact.
void Mechanics::SolveBounded(const std::vector<int>& rows, const Eigen::VectorXd& b,
                             const Eigen::VectorXd& lower, const Eigen::VectorXd& upper,
                             Eigen::VectorXd& x, std::vector<Bound>* start, Pivoting pivoting,
                             Keeping keeping, Passes passes,
                             const BoundedSolver::SameRows* same) {
  RowSolveView view(*this);
  solves_.SolveBounded(view, rows, b, lower, upper, x, start, pivoting, keeping,
                       settings_.sweptContacts, passes, same);
}

// The rows of the solve as the projections read them.
class Mechanics::VelocityView final : public ProjectedRows {
 public:
  explicit VelocityView(const Mechanics& mechanics)
      : ProjectedRows(mechanics.build_.selection.Rows(), mechanics.build_.entries.data(),
                      mechanics.kin_.invMass, mechanics.kin_.velocity),
        mechanics_(mechanics) {}
  ProjectedRow Row(int row) const override {
    const Mechanics::Row& r = mechanics_.build_.rows[row];
    ProjectedRow projected;
    projected.begin = r.begin;
    projected.count = r.count;
    projected.contact = r.contact;
    projected.velocityTarget = r.velocityTarget;
    projected.position = r.level == Level::Position;
    projected.acceleration = r.level == Level::Acceleration;
    projected.oneSided = r.oneSided;
    projected.saturated = r.saturated;
    projected.speculative = r.speculative;
    return projected;
  }
  double PointForce(int contact) const override { return mechanics_.kept_.Points()[contact].force; }

 private:
  const Mechanics& mechanics_;
};

// Velocities onto the rows built at the present positions: equalities exactly, one-sided rows in
// contact so that they do not approach, by the smallest change in kinetic energy.
void Mechanics::SolveVelocities(Eigen::VectorXd& state) {
  const VelocityView view(*this);
  // Only a fast run's projection takes velocities that already meet its rows for the answer.
  const bool met = velocities_.PickRows(view, settings_.sweptContacts);
  const std::vector<int>& rows = velocities_.Rows();
  const int n = static_cast<int>(rows.size());
  Eigen::VectorXd &b = solveB_, &lower = solveLower_, &upper = solveUpper_, &impulse = solveX_;
  if (met && n > 0) {
    impulse.setZero(n);
    return;
  }
  velocities_.Targets(view, settings_.RestSpeed(frameStep_), b, lower, upper);
  if (SweepsApply(rows) || SweepsApplyAhead(rows)) {
    if (SweepVelocities(rows, state)) return;
    ++exactPileSolves_;
  }
  // A pile's rows are projected after every step from nearly the matrix of the step before: the
  // factorisation made for that one serves this one, refined.
  SolveBounded(rows, b, lower, upper, impulse, nullptr, Pivoting::Exact, Keeping::Velocities);
  if (n == 0) return;
  velocities_.Apply(view, impulse, state.tail(kin_.DofCount()));
}

bool Mechanics::KeepTangentPart(Eigen::VectorXd& estimate) {
  if (!linearProjection_ || build_.selection.Rows().empty()) return linearProjection_;
  velocities_.KeepTangentPart(VelocityView(*this), solves_.Factors(), kin_.DofCount(), estimate);
  return true;
}

}  // namespace yb::dynamics
