// The constraint multipliers: the views of the rows that the factorisation
// and the bounded solve read, the selection of the rows to solve, redundancy, and the projection
// of the velocities.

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

void Mechanics::HoldSpans(const std::vector<int>& rows) { rowSpans_.Hold(rows, SpanOfRow()); }

const RowSpan* Mechanics::SpansOf(const std::vector<int>& rows) {
  return rowSpans_.Of(rows, SpanOfRow());
}

void Mechanics::MulJWJt(const std::vector<int>& rows, const Eigen::VectorXd& x,
                        Eigen::VectorXd& out) {
  rowSpans_.Multiply(rows, SpanOfRow(), RowEntries{entries_.data(), invMass_.data(), dofCount_}, x,
                     out);
}

Mechanics::FactorisedRows::FactorisedRows(Mechanics& mechanics, const std::vector<int>& rows)
    : FactorRows(rows, mechanics.entries_.data(), mechanics.invMass_), mechanics_(mechanics) {
  pins = {mechanics.onlyPlainPins_, mechanics.entryLayout_, mechanics.entryValues_};
}

const RowSpan* Mechanics::FactorisedRows::Spans() const {
  if (spans_ == nullptr) spans_ = mechanics_.SpansOf(Rows());
  return spans_;
}

void Mechanics::FactoriseTiny(const std::vector<int>& rows, const std::vector<char>* held) {
  chordReady_ = false;
  if (!factors_.FactoriseTiny(FactorisedRows(*this, rows), held))
    throw DynamicsError{kErrSingular, "the constraints cannot be solved together"};
}

void Mechanics::Factorise(const std::vector<int>& rows, const std::vector<char>* held,
                          const KeptFactorisation* keeper) {
  chordReady_ = false;
  const std::array<KeptFactorisation, 2>& kept = bounded_.Kept();
  std::array<const FactorPattern*, 2> keptElsewhere{};
  for (size_t k = 0; k < kept.size(); ++k)
    if (&kept[k] != keeper) keptElsewhere[k] = kept[k].pattern;
  if (!factors_.Factorise(FactorisedRows(*this, rows), held, keptElsewhere))
    throw DynamicsError{kErrSingular, "the constraints cannot be solved together"};
}

void Mechanics::SelectRows() {
  // Written in place, room for every row made: a pile's rows are selected several times a step.
  // The buffer only grows, and the solve's list is resized only when its length changes: a
  // small world's selections would otherwise spend more on sizing than on selecting.
  if (candidates_.size() < rows_.size()) candidates_.resize(rows_.size());
  int* const first = candidates_.data();
  int* candidate = first;
  // The rows that take part, as (constraint, goal, sub) in order, compared with the last set as
  // they are read: the set is nearly always the one of the last evaluation.
  size_t at = 0;
  bool same = true;
  bool others = false;  // rows other than contacts' take part
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    if (!row.candidate) continue;
    *candidate++ = static_cast<int>(i);
    // Contact rows are never dropped as redundant: their compliance keeps them solvable.
    if (row.contact >= 0) continue;
    others = true;
    if (same && at + 3 <= lastSignature_.size() && lastSignature_[at] == row.constraint &&
        lastSignature_[at + 1] == row.goal && lastSignature_[at + 2] == row.sub) {
      at += 3;
      continue;
    }
    if (same) {
      same = false;
      lastSignature_.resize(at);
    }
    lastSignature_.push_back(row.constraint);
    lastSignature_.push_back(row.goal);
    lastSignature_.push_back(row.sub);
  }
  const int count = static_cast<int>(candidate - first);
  if (same && at != lastSignature_.size()) {
    same = false;
    lastSignature_.resize(at);
  }
  if (!same) {
    chordReady_ = false;
    active_.clear();
    for (int k = 0; k < count; ++k)
      if (rows_[first[k]].contact < 0) active_.push_back(first[k]);
    FindRedundantRows();
  }
  // A pile's rows are all contacts': none is dropped, and they need not be read again.
  int solved = count;
  if (others) {
    solved = 0;
    for (int k = 0; k < count; ++k)
      if (!rows_[first[k]].redundant) first[solved++] = first[k];
  }
  if (solveRows_.size() != static_cast<size_t>(solved)) solveRows_.resize(solved);
  std::copy(first, first + solved, solveRows_.begin());
}

// Rows that depend on others are dropped from the solve (their multipliers stay zero) and
// reported; consistent redundant constraints are then still satisfied by the others.
void Mechanics::FindRedundantRows() {
  redundant_.clear();
  for (uint8_t& flags : slotFlags_)
    flags &= ~kRedundant;
  for (Row& row : rows_)
    row.redundant = false;
  std::vector<DependenceRow> rows;
  rows.reserve(active_.size());
  for (const int r : active_)
    rows.push_back({rows_[r].constraint, entries_.data() + rows_[r].begin, rows_[r].count});
  std::vector<char> dependent;
  MarkDependentRows(rows, static_cast<int>(model_.constraints.size()), invMass_, dofCount_,
                    dependent);
  for (size_t j = 0; j < active_.size(); ++j)
    if (dependent[j]) SetFlag(rows_[active_[j]], kRedundant, true);
  for (const Row& row : rows_) {
    if (!row.redundant) continue;
    if (std::find(redundant_.begin(), redundant_.end(), row.constraint) != redundant_.end())
      continue;
    redundant_.push_back(row.constraint);
    warnings_.push_back(Warning{Warning::Kind::Redundant, row.constraint, time_});
  }
}

void Mechanics::SolveBounded(const std::vector<int>& rows, const Eigen::VectorXd& b,
                             const Eigen::VectorXd& lower, const Eigen::VectorXd& upper,
                             Eigen::VectorXd& x, std::vector<Bound>* start, Pivoting pivoting,
                             Keeping keeping) {
  BoundedView view(*this);
  bounded_.Solve(view, rows, b, lower, upper, x, start, pivoting, keeping, sweptContacts_);
}

Mechanics::BoundedView::BoundedView(Mechanics& mechanics)
    : BoundedRows(mechanics.entries_.data(), mechanics.invMass_), mechanics_(mechanics) {}

double Mechanics::BoundedView::FrictionCoefficient(int row) const {
  const Row& r = mechanics_.rows_[row];
  if (!r.friction || r.contact < 0) return 0.0;
  const ContactManifold& m = mechanics_.manifolds_[r.contact];
  return std::max(m.staticFriction, m.kineticFriction);
}

void Mechanics::BoundedView::HoldSpans(const std::vector<int>& rows) {
  mechanics_.HoldSpans(rows);
}

void Mechanics::BoundedView::Factorise(const std::vector<int>& rows,
                                       const std::vector<char>* held,
                                       const KeptFactorisation* keeper, bool direct) {
  if (direct)
    mechanics_.FactoriseTiny(rows, held);
  else
    mechanics_.Factorise(rows, held, keeper);
}

class Mechanics::VelocityView final : public ProjectedRows {
 public:
  explicit VelocityView(const Mechanics& mechanics)
      : ProjectedRows(mechanics.solveRows_, mechanics.entries_.data(), mechanics.invMass_,
                      mechanics.velocity_),
        mechanics_(mechanics) {}
  ProjectedRow Row(int row) const override {
    const Mechanics::Row& r = mechanics_.rows_[row];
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
  double PointForce(int contact) const override {
    return mechanics_.contactPoints_[contact].force;
  }

 private:
  const Mechanics& mechanics_;
};

// Velocities onto the rows built at the present positions: equalities exactly, one-sided rows in
// contact so that they do not approach, by the smallest change in kinetic energy.
void Mechanics::SolveVelocities(Eigen::VectorXd& state) {
  const VelocityView view(*this);
  // Only a fast run's projection takes velocities that already meet its rows for the answer.
  const bool met = velocities_.PickRows(view, sweptContacts_);
  const std::vector<int>& rows = velocities_.Rows();
  const int n = static_cast<int>(rows.size());
  Eigen::VectorXd &b = solveB_, &lower = solveLower_, &upper = solveUpper_, &impulse = solveX_;
  if (met && n > 0) {
    impulse.setZero(n);
    return;
  }
  velocities_.Targets(view, RestSpeed(), b, lower, upper);
  if (SweepsApply(rows) || SweepsApplyAhead(rows)) {
    if (SweepVelocities(rows, state)) return;
    ++exactPileSolves_;
  }
  // A pile's rows are projected after every step from nearly the matrix of the step before: the
  // factorisation made for that one serves this one, refined.
  SolveBounded(rows, b, lower, upper, impulse, nullptr, Pivoting::Exact, Keeping::Velocities);
  if (n == 0) return;
  velocities_.Apply(view, impulse, state.tail(dofCount_));
}

bool Mechanics::KeepTangentPart(Eigen::VectorXd& estimate) {
  if (!linearProjection_ || solveRows_.empty()) return linearProjection_;
  velocities_.KeepTangentPart(VelocityView(*this), factors_, dofCount_, estimate);
  return true;
}

}  // namespace yb::dynamics
