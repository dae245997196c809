// The constraint multipliers: the views of the rows that the factorisation
// and the bounded solve read, handing the redundant rows of the selection on, and the projection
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
  rowSpans_.Multiply(rows, SpanOfRow(),
                     RowEntries{entries_.data(), kin_.invMass.data(), kin_.DofCount()}, x, out);
}

class Mechanics::FactorisedRows final : public FactorRows {
 public:
  FactorisedRows(Mechanics& mechanics, const std::vector<int>& rows);
  const RowSpan* Spans() const override;

 private:
  Mechanics& mechanics_;
  mutable const RowSpan* spans_ = nullptr;
};

Mechanics::FactorisedRows::FactorisedRows(Mechanics& mechanics, const std::vector<int>& rows)
    : FactorRows(rows, mechanics.entries_.data(), mechanics.kin_.invMass), mechanics_(mechanics) {
  pins = {mechanics.pins_.Only(), mechanics.entryLayout_, mechanics.entryValues_};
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

void Mechanics::FactoriseByGroups(const std::vector<int>& rows) {
  chordReady_ = false;
  const std::array<KeptFactorisation, 2>& kept = bounded_.Kept();
  const std::array<const FactorPattern*, 2> keptElsewhere{kept[0].pattern, kept[1].pattern};
  if (!factors_.FactoriseByGroups(FactorisedRows(*this, rows), keptElsewhere))
    throw DynamicsError{kErrSingular, "the constraints cannot be solved together"};
}

// Rows that depend on others are dropped from the solve (their multipliers stay zero) and
// reported; consistent redundant constraints are then still satisfied by the others. A row's
// flag is kept in its slot as well, for the rows built anew in its place.
void Mechanics::FindRedundantRows() {
  slots_.ClearAll(RowSlots::kRedundant);
  selection_.FindRedundant(rows_, entries_.data(), kin_.invMass, kin_.DofCount(),
                           static_cast<int>(model_.constraints.size()),
                           [this](Row& row) { slots_.Set(row, RowSlots::kRedundant, true); });
  for (const int constraint : selection_.Redundant())
    warnings_.push_back(Warning{Warning::Kind::Redundant, constraint, time_});
}

class Mechanics::BoundedView final : public BoundedRows {
 public:
  explicit BoundedView(Mechanics& mechanics);
  RowSpan Span(int row) const override { return mechanics_.SpanOfRow()(row); }
  bool IsContact(int row) const override { return mechanics_.rows_[row].contact >= 0; }
  double FrictionCoefficient(int row) const override;
  void HoldSpans(const std::vector<int>& rows) override;
  void ReleaseSpans() override { mechanics_.rowSpans_.Release(); }
  const RowSpan* Spans(const std::vector<int>& rows) override {
    return mechanics_.SpansOf(rows);
  }
  void Multiply(const std::vector<int>& rows, const Eigen::VectorXd& x,
                Eigen::VectorXd& out) override {
    mechanics_.MulJWJt(rows, x, out);
  }
  void Factorise(const std::vector<int>& rows, const std::vector<char>* held,
                 const KeptFactorisation* keeper, bool direct) override;
  void FactorisedAlone() override { mechanics_.chordReady_ = false; }

 private:
  Mechanics& mechanics_;
};

void Mechanics::SolveBounded(const std::vector<int>& rows, const Eigen::VectorXd& b,
                             const Eigen::VectorXd& lower, const Eigen::VectorXd& upper,
                             Eigen::VectorXd& x, std::vector<Bound>* start, Pivoting pivoting,
                             Keeping keeping) {
  BoundedView view(*this);
  bounded_.Solve(view, rows, b, lower, upper, x, start, pivoting, keeping, sweptContacts_);
}

Mechanics::BoundedView::BoundedView(Mechanics& mechanics)
    : BoundedRows(mechanics.entries_.data(), mechanics.kin_.invMass), mechanics_(mechanics) {}

double Mechanics::BoundedView::FrictionCoefficient(int row) const {
  const Row& r = mechanics_.rows_[row];
  if (!r.friction || r.contact < 0) return 0.0;
  const ContactManifold& m = mechanics_.kept_.Manifolds()[r.contact];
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
      : ProjectedRows(mechanics.selection_.Rows(), mechanics.entries_.data(),
                      mechanics.kin_.invMass, mechanics.kin_.velocity),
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
  double PointForce(int contact) const override { return mechanics_.kept_.Points()[contact].force; }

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
  velocities_.Apply(view, impulse, state.tail(kin_.DofCount()));
}

bool Mechanics::KeepTangentPart(Eigen::VectorXd& estimate) {
  if (!linearProjection_ || selection_.Rows().empty()) return linearProjection_;
  velocities_.KeepTangentPart(VelocityView(*this), factors_, kin_.DofCount(), estimate);
  return true;
}

}  // namespace yb::dynamics
