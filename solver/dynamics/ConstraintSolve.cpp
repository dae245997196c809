// The constraint multipliers: products by J W J' and the views of the rows that the factorisation
// and the bounded solve read, the selection of the rows to solve, redundancy, and the projection
// of the velocities.

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>

#include "solver/dynamics/Mechanics.h"
#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/WideVectors.h"

namespace yb::dynamics {

using namespace detail;

void Mechanics::HoldSpans(const std::vector<int>& rows) {
  RowSpans& held = rowSpans_;
  held.rows = nullptr;
  held.spans.resize(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows_[rows[r]];
    held.spans[r] = RowSpan{row.begin, row.count, row.compliance};
  }
  held.rows = &rows;
  rowsByDof_.check = RowsByDof::Check::Pending;
}

const RowSpan* Mechanics::SpansOf(const std::vector<int>& rows) {
  if (rowSpans_.rows == &rows) return rowSpans_.spans.data();
  std::vector<RowSpan>& gathered = rowSpans_.gathered;
  gathered.resize(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows_[rows[r]];
    gathered[r] = RowSpan{row.begin, row.count, row.compliance};
  }
  return gathered.data();
}

namespace {

// Bit 31 of what this gives is set only for an infinity or not a number: the high word of a
// double holds its exponent in bits 20 to 30, and adding one there carries out of them only from
// all ones. Or-ed over many values, it tells whether all are finite at the cost of integer work.
std::uint32_t ExponentCarry(double value) {
  const auto high = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(value) >> 32);
  return (high & 0x7ff00000u) + 0x00100000u;
}

constexpr std::uint32_t kNotFinite = 0x80000000u;

YB_WIDE_VECTORS bool AllFinite(const double* values, int count) {
  std::uint32_t carries = 0;
  for (int i = 0; i < count; ++i)
    carries |= ExponentCarry(values[i]);
  return (carries & kNotFinite) == 0;
}

}  // namespace

// Whether the index was made of rows in the same places of the entries, with the same
// coordinates there, and every entry of those places finite: a row not read must have finite
// entries for its sum of zeros to be +0. The places are compared as one range, in which a pile's
// rows lie side by side.
YB_WIDE_VECTORS bool Mechanics::RowsByDofFits(const RowSpan* spans, int n) const {
  const RowsByDof& index = rowsByDof_;
  if (static_cast<int>(index.spans.size()) != n ||
      static_cast<int>(index.begin.size()) != dofCount_ + 1)
    return false;
  int differ = 0;
  for (int r = 0; r < n; ++r)
    differ |= (spans[r].begin ^ index.spans[r].first) | (spans[r].count ^ index.spans[r].second);
  if (differ != 0) return false;
  const std::pair<int, double>* entries = entries_.data() + index.first;
  const int* dofs = index.dofs.data();
  const int count = static_cast<int>(index.dofs.size());
  std::uint32_t carries = 0;
  for (int i = 0; i < count; ++i) {
    differ |= entries[i].first ^ dofs[i];
    carries |= ExponentCarry(entries[i].second);
  }
  return differ == 0 && (carries & kNotFinite) == 0;
}

// The index of the rows by coordinate, made as a sort by coordinate of their entries' places.
// False, and no index, where its passes over the world's coordinates would cost more than reading
// the rows whole (a few rows), or the rows' entries lie too far apart among others' for one range
// of them to be checked at little more than their own cost; false too where an entry is not
// finite.
YB_WIDE_VECTORS bool Mechanics::MakeRowsByDof(const RowSpan* spans, int n) {
  RowsByDof& index = rowsByDof_;
  int first = std::numeric_limits<int>::max(), end = 0;
  long count = 0;
  for (int r = 0; r < n; ++r) {
    if (spans[r].count == 0) continue;
    first = std::min(first, spans[r].begin);
    end = std::max(end, spans[r].begin + spans[r].count);
    count += spans[r].count;
  }
  index.spans.clear();
  index.begin.clear();
  if (count == 0 || count < dofCount_ || end - first > 2 * count) return false;
  index.spans.resize(n);
  for (int r = 0; r < n; ++r)
    index.spans[r] = {spans[r].begin, spans[r].count};
  index.first = first;
  index.dofs.resize(end - first);
  const std::pair<int, double>* entries = entries_.data();
  std::uint32_t carries = 0;
  for (int i = first; i < end; ++i) {
    index.dofs[i - first] = entries[i].first;
    carries |= ExponentCarry(entries[i].second);
  }
  index.begin.assign(dofCount_ + 1, 0);
  for (int r = 0; r < n; ++r) {
    const int* dof = index.dofs.data() + (spans[r].begin - first);
    for (int k = 0; k < spans[r].count; ++k)
      ++index.begin[dof[k] + 1];
  }
  for (int dof = 0; dof < dofCount_; ++dof)
    index.begin[dof + 1] += index.begin[dof];
  index.at.resize(count);
  std::vector<int> fill(index.begin.begin(), index.begin.end() - 1);
  for (int r = 0; r < n; ++r) {
    const int* dof = index.dofs.data() + (spans[r].begin - first);
    for (int k = 0; k < spans[r].count; ++k)
      index.at[fill[dof[k]]++] = r;
  }
  index.reached.assign(n, 0);
  return (carries & kNotFinite) == 0;
}

// The index of the held rows, checked against their entries on the bounded solve's first product
// that pushes few rows: their entries do not change while it lasts. Null where a row that reaches
// no pushed coordinate need not be +0: a coordinate's weight or an entry not finite (its product
// with zero is not a number), or a rounding other than to nearest (in which +0 + -0 is -0).
Mechanics::RowsByDof* Mechanics::HeldRowsByDof() {
  RowsByDof& index = rowsByDof_;
  if (index.check == RowsByDof::Check::Pending) {
    const RowSpan* spans = rowSpans_.spans.data();
    const int n = static_cast<int>(rowSpans_.spans.size());
    const bool usable = std::fegetround() == FE_TONEAREST &&
                        (RowsByDofFits(spans, n) || MakeRowsByDof(spans, n)) &&
                        AllFinite(invMass_.data(), dofCount_);
    index.check = usable ? RowsByDof::Check::Fits : RowsByDof::Check::Unusable;
  }
  return index.check == RowsByDof::Check::Fits ? &index : nullptr;
}

namespace {

// Calls pushed(r) for each of the n rows r of x that is not zero, in order. A pivot pushes a few of
// a pile's rows: the zeros are passed over several at a time, by their bits, which are all zero but
// the sign's for +0 and -0 alone.
template <class Pushed>
void ForEachPushed(const Eigen::VectorXd& x, int n, Pushed&& pushed) {
  constexpr int kBlock = 8;
  int r = 0;
  for (; r + kBlock <= n; r += kBlock) {
    std::uint64_t bits = 0;
    for (int k = 0; k < kBlock; ++k)
      bits |= std::bit_cast<std::uint64_t>(x[r + k]);
    if ((bits << 1) == 0) continue;
    for (int k = 0; k < kBlock; ++k)
      if (x[r + k] != 0) pushed(r + k);
  }
  for (; r < n; ++r)
    if (x[r] != 0) pushed(r);
}

}  // namespace

// J W J' x over the rows, at the cost of their entries: the coordinates they reach are summed
// in a buffer of the world's size that is left zero again.
void Mechanics::MulJWJt(const std::vector<int>& rows, const Eigen::VectorXd& x,
                        Eigen::VectorXd& out) {
  if (scatter_.size() != dofCount_) scatter_ = Eigen::VectorXd::Zero(dofCount_);
  const int n = static_cast<int>(rows.size());
  const bool held = rowSpans_.rows == &rows;
  // Spans not held are gathered at a cost, which a product with no row pushed (a bounded solve
  // starting with every row free) does without; held ones are looked for as they are pushed.
  if (!held) {
    bool any = false;
    for (int r = 0; r < n && !any; ++r)
      any = x[r] != 0;
    if (!any) {
      out.setZero(n);
      return;
    }
  }
  const RowSpan* spans = SpansOf(rows);
  const std::pair<int, double>* entries = entries_.data();
  double* scatter = scatter_.data();
  bool any = false;
  long scattered = 0;
  ForEachPushed(x, n, [&](int r) {
    any = true;
    const double value = x[r];
    const int end = spans[r].begin + spans[r].count;
    scattered += spans[r].count;
    for (int i = spans[r].begin; i < end; ++i)
      scatter[entries[i].first] += entries[i].second * value;
  });
  // No row pushed: nothing to read back, and the buffer is still zero.
  if (!any) {
    out.setZero(n);
    return;
  }
  out.resize(n);
  // A pile's rows reach each coordinate many times over: weighting the whole buffer once, and
  // clearing it whole, then costs less than doing either entry by entry.
  if (scattered > dofCount_ / 2) {
    for (int dof = 0; dof < dofCount_; ++dof)
      scatter[dof] *= invMass_[dof];
    for (int r = 0; r < n; ++r) {
      const int end = spans[r].begin + spans[r].count;
      double sum = 0;
      for (int i = spans[r].begin; i < end; ++i)
        sum += entries[i].second * scatter[entries[i].first];
      out[r] = sum;
    }
    scatter_.setZero();
    return;
  }
  auto rowProduct = [&](int r) {
    const int end = spans[r].begin + spans[r].count;
    double sum = 0;
    for (int i = spans[r].begin; i < end; ++i)
      sum += entries[i].second * (invMass_[entries[i].first] * scatter[entries[i].first]);
    return sum;
  };
  RowsByDof* index = held ? HeldRowsByDof() : nullptr;
  if (index == nullptr) {
    for (int r = 0; r < n; ++r)
      out[r] = rowProduct(r);
  } else {
    // A bounded solve's pivots push the few clamped rows of a pile: only their neighbours are
    // read. Every other row's terms are each an entry times zero, and their sum from +0 is +0.
    std::vector<int>& reachedRows = index->rows;
    char* reached = index->reached.data();
    reachedRows.clear();
    ForEachPushed(x, n, [&](int r) {
      const int end = spans[r].begin + spans[r].count;
      for (int i = spans[r].begin; i < end; ++i) {
        const int dof = entries[i].first;
        for (int k = index->begin[dof]; k < index->begin[dof + 1]; ++k) {
          const int row = index->at[k];
          if (reached[row]) continue;
          reached[row] = 1;
          reachedRows.push_back(row);
        }
      }
    });
    out.setZero();
    for (const int r : reachedRows) {
      reached[r] = 0;
      out[r] = rowProduct(r);
    }
  }
  ForEachPushed(x, n, [&](int r) {
    const int end = spans[r].begin + spans[r].count;
    for (int i = spans[r].begin; i < end; ++i)
      scatter[entries[i].first] = 0;
  });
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
