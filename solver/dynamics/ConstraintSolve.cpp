// The constraint multipliers: assembly and factorisation of J W J', redundancy, and the bounded
// solve for one-sided rows and limited drives.

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>

#include "solver/dynamics/Mechanics.h"
#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/WideVectors.h"

namespace yb::dynamics {

using namespace detail;

Mechanics::SpansHeld::SpansHeld(Mechanics& m, const std::vector<int>& rows) : mechanics_(m) {
  RowSpans& held = m.rowSpans_;
  held.rows = nullptr;
  held.spans.resize(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = m.rows_[rows[r]];
    held.spans[r] = RowSpan{row.begin, row.count, row.compliance};
  }
  held.rows = &rows;
  m.rowsByDof_.check = RowsByDof::Check::Pending;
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

constexpr int kTinyRows = FactorCache::kTinyRows;
// Islands of up to this many rows are pivoted on the stack too (SolveSmallIsland): a poured heap
// of balls stands in columns whose islands hold some ten rows each, and at every evaluation the
// general path's buffers and pattern cost them more than their arithmetic.
constexpr int kSmallIslandRows = 16;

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
  std::array<const FactorPattern*, std::tuple_size_v<decltype(kept_)>> keptElsewhere{};
  for (size_t k = 0; k < kept_.size(); ++k)
    if (&kept_[k] != keeper) keptElsewhere[k] = kept_[k].pattern;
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

// Bounded least-effort solve by pivoting: rows whose multiplier leaves its bounds are clamped
// there; clamped rows whose residual shows they are no longer needed are freed again. A start
// (which rows are clamped where) shortens the pivoting when it is near the answer; any start
// leads to the same answer, since the pivoting ends only where every row meets its bounds.
void Mechanics::SolveBounded(const std::vector<int>& rows, const Eigen::VectorXd& b,
                             const Eigen::VectorXd& lower, const Eigen::VectorXd& upper,
                             Eigen::VectorXd& x, std::vector<Bound>* start, Pivoting pivoting,
                             Keeping keeping) {
  const int n = static_cast<int>(rows.size());
  x = Eigen::VectorXd::Zero(n);
  if (n == 0) return;
  bool bounded = false;
  for (int i = 0; i < n; ++i)
    bounded = bounded || lower[i] > -kInfinity || upper[i] < kInfinity;
  if (!bounded) {
    if (start != nullptr) start->assign(n, Bound::Free);
    Factorise(rows);
    factors_.Solve(b, x);
    return;
  }
  // Only a fast run takes the answer of no multipliers straight away. In an accurate run the
  // pivoting's own answer (a rounding's worth off zero) is kept: the exact zero moves the steps
  // its error control takes, and a column of boxes struck off-centre was seen to stall on them.
  if (pivoting == Pivoting::Exact && sweptContacts_ && n <= kTinyRows &&
      SolvedByNothing(b, lower, upper, x, start))
    return;
  if (pivoting == Pivoting::Exact && tinySolves_ && n <= kTinyRows) {
    SolveTiny(rows, b, lower, upper, x, start);
    return;
  }
  // Rows whose factorisation is kept from their last solve were one island then, and solve
  // against it again: splitting them anew would cost more than a resting stack's solve.
  const bool keptFits = pivoting == Pivoting::Exact && keeping != Keeping::None &&
                        KeptFits(kept_[keeping == Keeping::Accelerations ? 0 : 1], rows);
  if (pivoting == Pivoting::Exact && !keptFits &&
      SolveByIslands(rows, b, lower, upper, x, start, keeping))
    return;
  SolveBoundedIsland(rows, b, lower, upper, x, start, pivoting, keeping, false);
}

// Rows that reach no common free coordinate, directly or through other rows, do not act on each
// other: J W J' is block diagonal over their islands, and so is the bounded solve. A poured heap
// is many small islands whose rows come and go as bodies land; solved together, every new
// contact would plan the factorisation of the whole heap anew, while apart an island is a small
// dense solve. Only contact rows are split: the rows of joints alone keep one factorisation that
// the projection reuses.
bool Mechanics::SolveByIslands(const std::vector<int>& rows, const Eigen::VectorXd& b,
                               const Eigen::VectorXd& lower, const Eigen::VectorXd& upper,
                               Eigen::VectorXd& x, std::vector<Bound>* start, Keeping keeping) {
  const int n = static_cast<int>(rows.size());
  bool contacts = false;
  for (int r : rows)
    contacts = contacts || rows_[r].contact >= 0;
  if (!contacts || n < 2) return false;
  IslandScratch& s = islandScratch_;
  std::vector<int>& parent = s.parent;
  parent.resize(n);
  for (int r = 0; r < n; ++r)
    parent[r] = r;
  auto root = [&](int r) {
    while (parent[r] != r) {
      parent[r] = parent[parent[r]];
      r = parent[r];
    }
    return r;
  };
  // The first row seen on each coordinate; a coordinate without mass (a fixed body's) joins
  // nothing, since no row's multiplier moves it.
  std::vector<int>& owner = s.owner;
  if (owner.size() != static_cast<size_t>(dofCount_)) owner.assign(dofCount_, -1);
  for (int r = 0; r < n; ++r) {
    const Row& row = rows_[rows[r]];
    // A row's entries come body by body, and a body's coordinates mostly have one first row:
    // the row last joined needs no second look.
    int joined = -1;
    for (int i = row.begin; i < row.begin + row.count; ++i) {
      const int dof = entries_[i].first;
      if (invMass_[dof] == 0) continue;
      if (owner[dof] < 0) {
        owner[dof] = r;
        continue;
      }
      if (owner[dof] == joined) continue;
      joined = owner[dof];
      const int a = root(r), c = root(owner[dof]);
      if (a != c) parent[std::max(a, c)] = std::min(a, c);
    }
  }
  for (int r : rows) {
    const Row& row = rows_[r];
    for (int i = row.begin; i < row.begin + row.count; ++i)
      owner[entries_[i].first] = -1;
  }
  // Islands numbered in the order of their first rows (a root is its island's first row), and
  // the rows grouped by island in their own order, so that each island's solve sees its rows in
  // the order the whole solve would.
  std::vector<int>& island = s.members;  // the island of each row, then the rows grouped
  island.resize(2 * static_cast<size_t>(n));
  int islands = 0;
  for (int r = 0; r < n; ++r) {
    const int top = root(r);
    island[r] = top == r ? islands++ : island[top];
  }
  if (islands < 2) return false;
  std::vector<int>& offsets = s.offsets;
  offsets.assign(islands + 1, 0);
  for (int r = 0; r < n; ++r)
    ++offsets[island[r] + 1];
  for (int k = 0; k < islands; ++k)
    offsets[k + 1] += offsets[k];
  int* grouped = island.data() + n;
  {
    std::vector<int> fill(offsets.begin(), offsets.begin() + islands);
    for (int r = 0; r < n; ++r)
      grouped[fill[island[r]]++] = r;
  }
  x.setZero(n);
  if (start != nullptr) start->resize(n, Bound::Free);
  for (int k = 0; k < islands; ++k) {
    const int begin = offsets[k], count = offsets[k + 1] - begin;
    s.rows.resize(count);
    s.b.resize(count);
    s.lower.resize(count);
    s.upper.resize(count);
    if (start != nullptr) s.start.resize(count);
    for (int j = 0; j < count; ++j) {
      const int r = grouped[begin + j];
      s.rows[j] = rows[r];
      s.b[j] = b[r];
      s.lower[j] = lower[r];
      s.upper[j] = upper[r];
      if (start != nullptr) s.start[j] = (*start)[r];
    }
    // A small island is assembled straight into a dense matrix: islands come and go with the
    // bodies that land, and planning each one's pattern would cost more than its solves.
    const bool small = count <= std::min(kSmallIslandRows, factors_.DenseLimit());
    if (tinySolves_ && (count <= kTinyRows || small)) {
      s.x.resize(count);
      if (start == nullptr) s.start.assign(count, Bound::Free);
      if (count <= kTinyRows)
        SolveTinyIsland(s.rows.data(), count, s.b.data(), s.lower.data(), s.upper.data(),
                        s.x.data(), s.start.data());
      else
        SolveSmallIsland(s.rows.data(), count, s.b.data(), s.lower.data(), s.upper.data(),
                         s.x.data(), s.start.data(), keeping);
    } else {
      SolveBoundedIsland(s.rows, s.b, s.lower, s.upper, s.x,
                         start != nullptr ? &s.start : nullptr, Pivoting::Exact, keeping,
                         count <= factors_.DenseLimit());
    }
    for (int j = 0; j < count; ++j)
      x[grouped[begin + j]] = s.x[j];
    if (start == nullptr) continue;
    for (int j = 0; j < count; ++j)
      (*start)[grouped[begin + j]] = s.start[j];
  }
  return true;
}

// The pivoting of SolveBoundedIsland over an island of a few rows (a pair's impact, a ball
// between two others), with its operations in the same order, so that the answer is the same to
// the bit. At this size its buffers, patterns and general loops cost more than the arithmetic:
// here J W J' is assembled once, each pivot only replaces the held rows by those of the identity,
// and the factor stays on the stack until the end, where it is left as FactoriseTiny leaves its
// own (the next solve with the factorisation at hand, and the residual of a start that holds
// every row, read it).
void Mechanics::SolveTinyIsland(const int* rows, int n, const double* b, const double* lower,
                                const double* upper, double* x, Bound* state) {
  static_assert(kTinyRows == 4, "one case for each count of rows");
  switch (n) {
    case 0:
      return;
    case 1:
      return SolveTinyIslandOf<1>(rows, 1, b, lower, upper, nullptr, false, x, state);
    case 2:
      return SolveTinyIslandOf<2>(rows, 2, b, lower, upper, nullptr, false, x, state);
    case 3:
      return SolveTinyIslandOf<3>(rows, 3, b, lower, upper, nullptr, false, x, state);
    case 4:
      return SolveTinyIslandOf<4>(rows, 4, b, lower, upper, nullptr, false, x, state);
    default:
      throw DynamicsError{kErrSingular, "a tiny solve was given more rows than it holds"};
  }
}

void Mechanics::SolveSmallIsland(const int* rows, int n, const double* b, const double* lower,
                                 const double* upper, double* x, Bound* state,
                                 Keeping keeping) {
  if (n > kSmallIslandRows)
    throw DynamicsError{kErrSingular, "a small solve was given more rows than it holds"};
  double allowance[kSmallIslandRows];
  for (int i = 0; i < n; ++i)
    allowance[i] = FrictionAllowance(rows_[rows[i]], upper[i], keeping);
  SolveTinyIslandOf<kSmallIslandRows>(rows, n, b, lower, upper, allowance, true, x, state);
}

template <int N>
void Mechanics::SolveTinyIslandOf(const int* rows, int count, const double* b,
                                  const double* lower, const double* upper,
                                  const double* allowance, bool countPivots, double* x,
                                  Bound* state) {
  const int n = N <= kTinyRows ? N : count;
  const std::pair<int, double>* entries = entries_.data();
  const double* invMass = invMass_.data();
  if (scatter_.size() != dofCount_) scatter_ = Eigen::VectorXd::Zero(dofCount_);
  double* scatter = scatter_.data();
  int begin[N], end[N];
  double compliance[N];
  bool contacts = false;
  for (int i = 0; i < n; ++i) {
    const Row& row = rows_[rows[i]];
    begin[i] = row.begin;
    end[i] = row.begin + row.count;
    compliance[i] = row.compliance;
    contacts = contacts || row.compliance != 0;
  }
  // Which coordinates each row reaches, as bits of their indices modulo 64: two rows whose bits
  // do not meet share no coordinate, and their entry of J W J' is zero (a sum of zeros only, as
  // FactoriseTiny would make it). An island's rows mostly reach other bodies than each other's.
  std::uint64_t reaches[N];
  for (int i = 0; i < n; ++i) {
    reaches[i] = 0;
    for (int k = begin[i]; k < end[i]; ++k)
      reaches[i] |= std::uint64_t{1} << (entries[k].first & 63);
  }
  // The lower triangle of J W J', each entry summed as FactoriseTiny sums it.
  double g[N][N];
  for (int i = 0; i < n; ++i) {
    for (int k = begin[i]; k < end[i]; ++k)
      scatter[entries[k].first] += entries[k].second * invMass[entries[k].first];
    for (int j = 0; j <= i; ++j) {
      double sum = 0;
      if ((reaches[i] & reaches[j]) != 0)
        for (int k = begin[j]; k < end[j]; ++k)
          sum += scatter[entries[k].first] * entries[k].second;
      g[i][j] = sum;
    }
    for (int k = begin[i]; k < end[i]; ++k)
      scatter[entries[k].first] = 0;
  }
  // J W J' v, summed as MulJWJt sums it.
  auto product = [&](const double* v, double* out) {
    bool any = false;
    for (int r = 0; r < n; ++r) {
      const double value = v[r];
      if (value == 0) continue;
      any = true;
      for (int k = begin[r]; k < end[r]; ++k)
        scatter[entries[k].first] += entries[k].second * value;
    }
    for (int r = 0; r < n; ++r) {
      double sum = 0;
      if (any)
        for (int k = begin[r]; k < end[r]; ++k)
          sum += entries[k].second * (invMass[entries[k].first] * scatter[entries[k].first]);
      out[r] = sum;
    }
    if (any)
      for (int r = 0; r < n; ++r)
        for (int k = begin[r]; k < end[r]; ++k)
          scatter[entries[k].first] = 0;
  };
  // The factor as CholeskyInPlace makes it, reciprocals on its diagonal.
  double l[N][N], m[N][N];
  auto cholesky = [&](const double (*a)[N], double smallest) {
    for (int j = 0; j < n; ++j) {
      double s = a[j][j];
      for (int k = 0; k < j; ++k)
        s -= l[j][k] * l[j][k];
      if (!(s > smallest * a[j][j])) return false;
      const double inverse = 1 / std::sqrt(s);
      l[j][j] = inverse;
      for (int i = j + 1; i < n; ++i) {
        double t = a[i][j];
        for (int k = 0; k < j; ++k)
          t -= l[i][k] * l[j][k];
        l[i][j] = t * inverse;
      }
    }
    return true;
  };
  // Whether the factorisation at hand carries the compliance: the one before this solve until
  // this solve makes its own.
  bool regularised = factors_.Regularised();
  bool factorised = false;
  bool held[N];
  auto factorise = [&](bool holding) {
    factors_.CountFactorisation();
    chordReady_ = false;
    factorised = true;
    // Holding no row, the matrix factorised is J W J' itself, read where it was assembled.
    auto copy = [&] {
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
          m[i][j] = !holding || !(held[i] || held[j]) ? g[i][j] : i == j ? 1.0 : 0.0;
    };
    if (holding) copy();
    regularised = false;
    if (cholesky(holding ? m : g, contacts ? 1e-9 : 0.0)) return;
    if (contacts) {
      if (!holding) copy();
      for (int i = 0; i < n; ++i)
        if (!holding || !held[i]) m[i][i] += compliance[i];
      regularised = true;
      if (cholesky(m, 0.0)) return;
    }
    throw DynamicsError{kErrSingular, "the constraints cannot be solved together"};
  };
  auto solve = [&](const double* rhs, double* out) {
    for (int i = 0; i < n; ++i) {
      double t = rhs[i];
      for (int k = 0; k < i; ++k)
        t -= l[i][k] * out[k];
      out[i] = t * l[i][i];
    }
    for (int i = n - 1; i >= 0; --i) {
      double t = out[i];
      for (int k = i + 1; k < n; ++k)
        t -= l[k][i] * out[k];
      out[i] = t * l[i][i];
    }
  };
  for (int i = 0; i < n; ++i)
    if ((state[i] == Bound::AtLower && !(lower[i] > -kInfinity)) ||
        (state[i] == Bound::AtUpper && !(upper[i] < kInfinity)))
      state[i] = Bound::Free;
  const int maxIterations = 4 * n + 10;
  constexpr double kOutside = 1e-14, kWrongResidual = 1e-12;
  constexpr double together = 0.5;
  int fewestWrong = n + 1;
  double clamped[N], pushed[N], rhs[N], solution[N], residual[N];
  auto wrongSide = [&](int i) {
    return state[i] == Bound::AtLower   ? -residual[i]
           : state[i] == Bound::AtUpper ? residual[i]
                                        : 0.0;
  };
  auto excess = [&](int i) { return std::max(lower[i] - x[i], x[i] - upper[i]); };
  auto past = [&](int i) { return kOutside + (allowance != nullptr ? allowance[i] : 0.0); };
  for (int iteration = 0; iteration < maxIterations; ++iteration) {
    if (countPivots && iteration > 0) ++pivotCount_;
    int freeCount = 0;
    for (int i = 0; i < n; ++i) {
      held[i] = state[i] != Bound::Free;
      clamped[i] = !held[i] ? 0.0 : state[i] == Bound::AtLower ? lower[i] : upper[i];
      freeCount += held[i] ? 0 : 1;
    }
    product(clamped, pushed);
    for (int i = 0; i < n; ++i)
      x[i] = clamped[i];
    if (freeCount > 0) {
      for (int i = 0; i < n; ++i)
        rhs[i] = held[i] ? 0.0 : b[i] - pushed[i];
      factorise(freeCount != n);
      solve(rhs, solution);
      for (int i = 0; i < n; ++i)
        if (!held[i]) x[i] = solution[i];
    }
    product(x, residual);
    for (int i = 0; i < n; ++i)
      residual[i] -= b[i];
    if (regularised)
      for (int i = 0; i < n; ++i)
        residual[i] += compliance[i] * x[i];
    int wrong = 0;
    for (int i = 0; i < n; ++i) {
      const double outside = held[i] ? 0.0 : excess(i);
      wrong += outside > past(i) || wrongSide(i) > kWrongResidual ? 1 : 0;
    }
    if (wrong == 0) break;
    if (wrong < fewestWrong) {
      fewestWrong = wrong;
      for (int i = 0; i < n; ++i) {
        if (!held[i] && excess(i) > past(i))
          state[i] = x[i] < lower[i] ? Bound::AtLower : Bound::AtUpper;
        else if (held[i] && wrongSide(i) > kWrongResidual)
          state[i] = Bound::Free;
      }
      continue;
    }
    int worst = -1;
    double worstExcess = 0;
    for (int i = 0; i < n; ++i) {
      if (held[i]) continue;
      const double outside = excess(i);
      if (outside > past(i) && outside > worstExcess * (1 + 1e-12) + kOutside) {
        worst = i;
        worstExcess = outside;
      }
    }
    if (worst >= 0) {
      for (int i = 0; i < n; ++i)
        if (!held[i] &&
            (i == worst || excess(i) > std::max(together * worstExcess, past(i) - kOutside)))
          state[i] = x[i] < lower[i] ? Bound::AtLower : Bound::AtUpper;
      continue;
    }
    double worstResidual = kWrongResidual;
    for (int i = 0; i < n; ++i) {
      const double side = wrongSide(i);
      if (side > worstResidual) {
        worst = i;
        worstResidual = side;
      }
    }
    if (worst < 0) break;
    state[worst] = Bound::Free;
  }
  if (!factorised) return;
  FactorPattern& p = factors_.UseTiny();
  p.n = n;
  p.dense = true;
  p.denseOrder.clear();
  p.first.clear();
  p.last.clear();
  p.regularised = regularised;
  p.factor.resize(static_cast<size_t>(n) * n);
  // Two entries at a time: copied as blocks of memory, a row of a few entries costs the copy's
  // setting out many times over.
  for (int i = 0; i < n; ++i) {
    double* row = p.factor.data() + static_cast<size_t>(i) * n;
    int j = 0;
    for (; j < i; j += 2) {
      row[j] = l[i][j];
      row[j + 1] = l[i][j + 1];
    }
    if (j == i) row[j] = l[i][j];
  }
}

// Rows that nothing pushes off their bounds of zero (contacts that are not approaching, after
// a step that left them apart or at rest): no multiplier at all meets every bound and leaves
// every clamped row pushing the right way, which is the answer, exactly. The pivoting would
// come to it only to within its tolerance, at the cost of a factorisation. Looked for among a
// few rows, where it is most of the solves of a few bodies that touch.
bool Mechanics::SolvedByNothing(const Eigen::VectorXd& b, const Eigen::VectorXd& lower,
                                const Eigen::VectorXd& upper, Eigen::VectorXd& x,
                                std::vector<Bound>* start) const {
  const int n = static_cast<int>(b.size());
  for (int i = 0; i < n; ++i)
    if (!(lower[i] <= 0 && upper[i] >= 0 &&
          (b[i] == 0 || (b[i] < 0 && lower[i] == 0) || (b[i] > 0 && upper[i] == 0))))
      return false;
  x.setZero(n);
  if (start != nullptr) {
    start->resize(n);
    for (int i = 0; i < n; ++i)
      (*start)[i] = b[i] < 0 ? Bound::AtLower : b[i] > 0 ? Bound::AtUpper : Bound::Free;
  }
  return true;
}

// A few rows are split into islands as SolveByIslands splits them (contact rows that reach no
// common free coordinate), each pivoted on its own.
void Mechanics::SolveTiny(const std::vector<int>& rows, const Eigen::VectorXd& b,
                          const Eigen::VectorXd& lower, const Eigen::VectorXd& upper,
                          Eigen::VectorXd& x, std::vector<Bound>* start) {
  constexpr int N = kTinyRows;
  const int n = static_cast<int>(rows.size());
  x.resize(n);
  Bound own[N];
  Bound* state = own;
  if (start != nullptr) {
    start->resize(n, Bound::Free);
    state = start->data();
  } else {
    std::fill(own, own + n, Bound::Free);
  }
  bool contacts = false;
  for (int r : rows)
    contacts = contacts || rows_[r].contact >= 0;
  // Each row's island, as the first row of it.
  int island[N];
  for (int r = 0; r < n; ++r)
    island[r] = r;
  int islands = 1;
  if (contacts && n >= 2) {
    // Rows that reach a common coordinate with mass are joined, each island named by its first
    // row, as SolveByIslands joins them. A few rows are compared pair by pair: marking and
    // clearing each coordinate's first row in a list of the whole world cost more.
    const std::pair<int, double>* entries = entries_.data();
    auto share = [&](const Row& one, const Row& other) {
      for (int i = one.begin; i < one.begin + one.count; ++i) {
        const int dof = entries[i].first;
        if (invMass_[dof] == 0) continue;
        for (int k = other.begin; k < other.begin + other.count; ++k)
          if (entries[k].first == dof) return true;
      }
      return false;
    };
    for (int r = 0; r < n; ++r)
      for (int q = r + 1; q < n; ++q) {
        const int a = island[r], c = island[q];
        if (a == c || !share(rows_[rows[r]], rows_[rows[q]])) continue;
        for (int k = 0; k < n; ++k)
          if (island[k] == std::max(a, c)) island[k] = std::min(a, c);
      }
    islands = 0;
    for (int r = 0; r < n; ++r)
      islands += island[r] == r ? 1 : 0;
  }
  if (islands < 2) {
    SolveTinyIsland(rows.data(), n, b.data(), lower.data(), upper.data(), x.data(), state);
    return;
  }
  int part[N];
  double pb[N], pl[N], pu[N], px[N];
  Bound ps[N];
  for (int first = 0; first < n; ++first) {
    if (island[first] != first) continue;
    int count = 0;
    for (int r = first; r < n; ++r) {
      if (island[r] != first) continue;
      part[count] = rows[r];
      pb[count] = b[r];
      pl[count] = lower[r];
      pu[count] = upper[r];
      ps[count] = state[r];
      ++count;
    }
    SolveTinyIsland(part, count, pb, pl, pu, px, ps);
    for (int r = first, j = 0; r < n; ++r) {
      if (island[r] != first) continue;
      x[r] = px[j];
      state[r] = ps[j];
      ++j;
    }
  }
}

namespace {

// Pivots of one bounded solve that may solve against a kept factorisation before the next one is
// made: each pivot holds or frees more rows than the factorisation was made with.
constexpr int kKeptPivots = 4;

// Rows held or freed since a large pile's kept factorisation was made, not solved for yet, past
// which the pivoting of the accelerations factorises anew: the kept solve makes a solve of the
// whole pile for each such row and two more (the right-hand side and its refinement), while a
// new factorisation remakes only the blocks above the rows that changed, about five solves'
// worth, and its own solve. A first evaluation's rounds pivot many rows at a time, each new.
constexpr int kMostNewKeptSolves = 3;

// How far past its bound, in parts of its manifold's normal force, the pivoting of the
// accelerations leaves a sticking contact's friction free: as far as the friction rounds count
// a friction as at its bound. The two friction rows of a box that straddles two others pull its
// supports apart equally, one clamped at its bound and the other free at the same force; a
// bound that moves by the rounds' rounding from one evaluation to the next would otherwise swap
// which of them is clamped, at two or three pivots each time.
constexpr double kFrictionPastBound = 1e-6;

}  // namespace

double Mechanics::FrictionAllowance(const Row& row, double upper, Keeping keeping) const {
  if (keeping != Keeping::Accelerations || !row.friction || row.contact < 0 ||
      !(upper < kInfinity))
    return 0.0;
  const ContactManifold& m = manifolds_[row.contact];
  const double coefficient = std::max(m.staticFriction, m.kineticFriction);
  return coefficient > 0 ? kFrictionPastBound * upper / coefficient : 0.0;
}

void Mechanics::SolveBoundedIsland(const std::vector<int>& rows, const Eigen::VectorXd& b,
                                   const Eigen::VectorXd& lower, const Eigen::VectorXd& upper,
                                   Eigen::VectorXd& x, std::vector<Bound>* start,
                                   Pivoting pivoting, Keeping keeping, bool direct) {
  const int n = static_cast<int>(rows.size());
  x = Eigen::VectorXd::Zero(n);
  if (n == 0) return;
  const SpansHeld spansHeld(*this, rows);
  BoundedScratch& scratch = boundedScratch_;
  std::vector<Bound>& state = start != nullptr ? *start : scratch.own;
  if (start == nullptr) state.clear();
  state.resize(n, Bound::Free);
  // A start clamped at a bound the row no longer has is free.
  for (int i = 0; i < n; ++i)
    if ((state[i] == Bound::AtLower && !(lower[i] > -kInfinity)) ||
        (state[i] == Bound::AtUpper && !(upper[i] < kInfinity)))
      state[i] = Bound::Free;
  // Rows at least this part of the furthest one outside their bounds are clamped with it; a
  // start for the sweeps clamps every row outside its bounds at once.
  const double together = pivoting == Pivoting::StartForSweeps ? 0.0 : 0.5;
  // Clamped rows stay in the factorised pattern as rows of the identity: a pivot changes only
  // the values, never the pattern and its ordering.
  std::vector<char>& held = scratch.held;
  held.assign(n, 0);
  std::vector<int>& freeRows = scratch.freeRows;
  Eigen::VectorXd &clamped = scratch.clamped, &rhs = scratch.rhs, &solution = scratch.solution,
                  &pushed = scratch.pushed, &residual = scratch.residual;
  clamped.resize(n);
  rhs.resize(n);
  const int maxIterations = 4 * n + 10;
  // A free row this far outside its bounds, or a clamped one whose residual is this far on the
  // side that would move it off its bound, is on the wrong side.
  constexpr double kOutside = 1e-14, kWrongResidual = 1e-12;
  int fewestWrong = n + 1;
  // How far outside its bounds each free row may end: a sticking contact's friction in the
  // solve of the accelerations by kFrictionPastBound, the rest by nothing.
  Eigen::VectorXd& pastBound = scratch.pastBound;
  pastBound.resize(n);
  for (int i = 0; i < n; ++i)
    pastBound[i] = kOutside + FrictionAllowance(rows_[rows[i]], upper[i], keeping);
  // Only the solves of the accelerations and of the velocities keep their factorisations, each
  // its own. A start for the sweeps is left as a factorisation makes it: the sweeps take what its
  // rounding leaves, and are not to depend on how the pivots were solved.
  KeptFactorisation* keeper = pivoting == Pivoting::Exact && !direct && keeping != Keeping::None
                                  ? &kept_[keeping == Keeping::Accelerations ? 0 : 1]
                                  : nullptr;
  // Whether the factorisation at hand is a pile's that the next pivots may solve against: the
  // one kept from the last solve of these rows (the friction round before, the evaluation
  // before, or the last step's projection) to begin with.
  bool kept = keeper != nullptr && KeptFits(*keeper, rows);
  int factorisedAt = 0;
  if (kept) factors_.Use(keeper->pattern);
  for (int iteration = 0; iteration < maxIterations; ++iteration) {
    if (iteration > 0) ++pivotCount_;
    freeRows.clear();
    clamped.setZero();
    for (int i = 0; i < n; ++i) {
      held[i] = state[i] != Bound::Free;
      if (!held[i])
        freeRows.push_back(i);
      else
        clamped[i] = state[i] == Bound::AtLower ? lower[i] : upper[i];
    }
    MulJWJt(rows, clamped, pushed);
    x = clamped;
    // J W J' of the free rows' part of x, where the solve has it already.
    const Eigen::VectorXd* freeProduct = nullptr;
    if (!freeRows.empty()) {
      for (int i = 0; i < n; ++i)
        rhs[i] = held[i] ? 0.0 : b[i] - pushed[i];
      // The first pivots of a pile solve against the factorisation kept from before them; a
      // pivoting that has not ended by then factorises afresh, and its next pivots solve against
      // that one.
      if (kept && keeping == Keeping::Accelerations && !keeper->pattern->dense &&
          keeper->pattern->ldl.BySupernodes() && NewKeptSolves(*keeper, held) > kMostNewKeptSolves)
        kept = false;
      const SolvedRows system(*this, rows);
      const bool viaKept = kept && iteration - factorisedAt < kKeptPivots &&
                           PrepareKeptSolve(*keeper, system, held, &rhs) &&
                           SolveKeptRefined(*keeper, system, held, rhs, solution);
      if (viaKept) freeProduct = &keeper->product;
      if (!viaKept) {
        // With no row held, the matrix is the plain one, which an unchanged row set reuses.
        const std::vector<char>* holding =
            static_cast<int>(freeRows.size()) == n ? nullptr : &held;
        if (direct)
          FactoriseTiny(rows, holding);
        else
          Factorise(rows, holding, keeper);
        // A small pile's dense factorisation is kept as a large one's is: from one evaluation
        // to the next a resting stack's matrix changes by a rounding's worth, and the refined
        // solve against the last factorisation costs less than a new one. The few rows of a
        // pair are not: their matrix is rewritten by every other pair's solve.
        kept = keeper != nullptr && !factors_.InUseIsTiny() &&
               (factors_.InUse()->dense || factors_.InUse()->regularised);
        factorisedAt = iteration;
        if (kept) KeepFactorisation(*keeper, factors_.InUse(), rows, held);
        factors_.Solve(rhs, solution);
      }
      for (int i : freeRows)
        x[i] = solution[i];
    }
    // How far a clamped row's residual shows it should not be clamped.
    auto wrongSide = [&](int i) {
      return state[i] == Bound::AtLower   ? -residual[i]
             : state[i] == Bound::AtUpper ? residual[i]
                                          : 0.0;
    };
    // x is the clamped rows' part and the free rows' side by side, so its product is the sum
    // of theirs.
    auto computeResidual = [&] {
      if (freeRows.empty())
        residual = pushed;
      else if (freeProduct != nullptr)
        residual = pushed + *freeProduct;
      else
        MulJWJt(rows, x, residual);
      residual -= b;
      if (!factors_.Regularised()) return;
      const RowSpan* spans = SpansOf(rows);
      for (int i = 0; i < n; ++i)
        residual[i] += spans[i].compliance * x[i];
    };
    // Every row on the wrong side of its bounds or of its residual changes side at once while
    // that leaves fewer of them than ever before: a pile's answer moves from one evaluation to
    // the next in a few rows at a time, and one pivot each would cost a factorisation per row.
    // Only then, one row at a time (the free row furthest outside first), which ends.
    if (pivoting == Pivoting::Exact) {
      computeResidual();
      int wrong = 0;
      for (int i = 0; i < n; ++i) {
        const double excess = held[i] ? 0.0 : std::max(lower[i] - x[i], x[i] - upper[i]);
        wrong += excess > pastBound[i] || wrongSide(i) > kWrongResidual ? 1 : 0;
      }
      if (wrong == 0) return;
      if (wrong < fewestWrong) {
        fewestWrong = wrong;
        for (int i = 0; i < n; ++i) {
          if (!held[i] && std::max(lower[i] - x[i], x[i] - upper[i]) > pastBound[i])
            state[i] = x[i] < lower[i] ? Bound::AtLower : Bound::AtUpper;
          else if (held[i] && wrongSide(i) > kWrongResidual)
            state[i] = Bound::Free;
        }
        continue;
      }
    }
    int worst = -1;
    double worstExcess = 0;
    for (int i : freeRows) {
      const double excess = std::max(lower[i] - x[i], x[i] - upper[i]);
      if (excess > pastBound[i] && excess > worstExcess * (1 + 1e-12) + kOutside) {
        worst = i;
        worstExcess = excess;
      }
    }
    if (worst >= 0) {
      // With it, every row nearly as far outside: a stack's rows leave their bounds together,
      // and one pivot each would cost a factorisation per row.
      for (int i : freeRows) {
        const double excess = std::max(lower[i] - x[i], x[i] - upper[i]);
        if (i == worst || excess > std::max(together * worstExcess, pastBound[i] - kOutside))
          state[i] = x[i] < lower[i] ? Bound::AtLower : Bound::AtUpper;
      }
      continue;
    }
    // A start for the sweeps leaves the freeing to them: each pivot costs a factorisation of the
    // whole pile, a freed row only a few sweeps near it.
    if (pivoting == Pivoting::StartForSweeps) return;
    double worstResidual = kWrongResidual;
    for (int i = 0; i < n; ++i) {
      const double wrong = wrongSide(i);
      if (wrong > worstResidual) {
        worst = i;
        worstResidual = wrong;
      }
    }
    if (worst < 0) return;
    state[worst] = Bound::Free;
  }
}

// Velocities onto the rows built at the present positions: equalities exactly, one-sided rows in
// contact so that they do not approach, by the smallest change in kinetic energy.
void Mechanics::SolveVelocities(Eigen::VectorXd& state) {
  // Velocities that already meet every contact row to within the residual the bounded solve
  // itself leaves a held row (a resting pile after a step that its own projection made, off by
  // a rounding's worth) need no impulse: zero is the answer. Solved anyway, the rounding would
  // push some points a hair apart, be held there and solved again: two factorisations of the
  // pile for nothing (and a large pile's sweeps would prepare all its rows to find nothing).
  // Only a fast run's: an accurate run's projection takes the rounding out too, and the next
  // evaluation's pivots start from velocities that meet its rows exactly. Found in the pass
  // that picks the rows: a pile's rows are read once where nothing is to be done.
  constexpr double kMetRate = 1e-12;
  bool met = sweptContacts_;
  std::vector<int>& rows = velocityRows_;
  rows.clear();
  const std::pair<int, double>* entries = entries_.data();
  const double* velocities = velocity_.data();
  for (int i : solveRows_) {
    const Row& row = rows_[i];
    if (row.level == Level::Acceleration || row.saturated) continue;
    rows.push_back(i);
    if (!met) continue;
    double rate = 0;
    for (int k = row.begin; k < row.begin + row.count; ++k)
      rate += entries[k].second * velocities[entries[k].first];
    const double b = row.velocityTarget - rate;
    met = row.contact >= 0 && (row.oneSided ? b <= kMetRate : std::abs(b) <= kMetRate);
  }
  const int n = static_cast<int>(rows.size());
  Eigen::VectorXd &b = solveB_, &lower = solveLower_, &upper = solveUpper_, &impulse = solveX_;
  if (met && n > 0) {
    impulse.setZero(n);
    return;
  }
  b.resize(n);
  lower.resize(n);
  upper.resize(n);
  for (int k = 0; k < n; ++k) {
    const Row& row = rows_[rows[k]];
    b[k] = row.velocityTarget - RowRate(row);
    lower[k] = row.oneSided ? 0.0 : -kInfinity;
    upper[k] = kInfinity;
    // A fast step's forces have pushed each of its resting contact points over the whole step
    // already. What the projection stops (a slip, an approach), it may stop by taking some of
    // that push back, down to none, as forces that knew the step's end would have pushed less:
    // able only to push harder, it would stop a slip on a box's top by tipping the box onto a
    // corner of its support, and a column would rock on for ever. A point leaving faster than
    // a resting one may is leaving, and is let go.
    if (forcedStep_ > 0 && row.oneSided && row.contact >= 0 && !row.speculative &&
        row.velocityTarget - b[k] <= RestSpeed())
      lower[k] = -forcedStep_ * contactPoints_[row.contact].force;
  }
  if (SweepsApply(rows) || SweepsApplyAhead(rows)) {
    if (SweepVelocities(rows, state)) return;
    ++exactPileSolves_;
  }
  // A pile's rows are projected after every step from nearly the matrix of the step before: the
  // factorisation made for that one serves this one, refined.
  SolveBounded(rows, b, lower, upper, impulse, nullptr, Pivoting::Exact, Keeping::Velocities);
  if (n == 0) return;
  auto velocity = state.tail(dofCount_);
  for (int k = 0; k < n; ++k) {
    const Row& row = rows_[rows[k]];
    for (int i = row.begin; i < row.begin + row.count; ++i)
      velocity[entries_[i].first] += invMass_[entries_[i].first] * entries_[i].second * impulse[k];
  }
}

}  // namespace yb::dynamics
