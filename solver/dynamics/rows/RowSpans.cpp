// Products by J W J' over the spans of the rows, and the index of the held rows by coordinate
// that lets a pivot's product read only the rows its pushed rows reach.

#include "solver/dynamics/rows/RowSpans.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cstdint>
#include <limits>
#include <utility>

#include "solver/dynamics/WideVectors.h"

namespace yb::dynamics {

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
YB_WIDE_VECTORS bool RowSpans::RowsByDofFits(const RowSpan* spans, int n,
                                             const RowEntries& at) const {
  const RowsByDof& index = rowsByDof_;
  if (static_cast<int>(index.spans.size()) != n ||
      static_cast<int>(index.begin.size()) != at.coordinates + 1)
    return false;
  int differ = 0;
  for (int r = 0; r < n; ++r)
    differ |= (spans[r].begin ^ index.spans[r].first) | (spans[r].count ^ index.spans[r].second);
  if (differ != 0) return false;
  const std::pair<int, double>* entries = at.entries + index.first;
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
YB_WIDE_VECTORS bool RowSpans::MakeRowsByDof(const RowSpan* spans, int n, const RowEntries& at) {
  RowsByDof& index = rowsByDof_;
  const int dofCount = at.coordinates;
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
  if (count == 0 || count < dofCount || end - first > 2 * count) return false;
  index.spans.resize(n);
  for (int r = 0; r < n; ++r)
    index.spans[r] = {spans[r].begin, spans[r].count};
  index.first = first;
  index.dofs.resize(end - first);
  const std::pair<int, double>* entries = at.entries;
  std::uint32_t carries = 0;
  for (int i = first; i < end; ++i) {
    index.dofs[i - first] = entries[i].first;
    carries |= ExponentCarry(entries[i].second);
  }
  index.begin.assign(dofCount + 1, 0);
  for (int r = 0; r < n; ++r) {
    const int* dof = index.dofs.data() + (spans[r].begin - first);
    for (int k = 0; k < spans[r].count; ++k)
      ++index.begin[dof[k] + 1];
  }
  for (int dof = 0; dof < dofCount; ++dof)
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
RowSpans::RowsByDof* RowSpans::HeldRowsByDof(const RowEntries& at) {
  RowsByDof& index = rowsByDof_;
  if (index.check == RowsByDof::Check::Pending) {
    const RowSpan* spans = spans_.data();
    const int n = static_cast<int>(spans_.size());
    const bool usable = std::fegetround() == FE_TONEAREST &&
                        (RowsByDofFits(spans, n, at) || MakeRowsByDof(spans, n, at)) &&
                        AllFinite(at.invMass, at.coordinates);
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

bool RowSpans::NonePushed(const Eigen::VectorXd& x, int n) {
  bool any = false;
  for (int r = 0; r < n && !any; ++r)
    any = x[r] != 0;
  return !any;
}

// J W J' x over the rows, at the cost of their entries: the coordinates they reach are summed
// in a buffer of the world's size that is left zero again.
void RowSpans::Product(const RowSpan* spans, int n, bool held, const RowEntries& at,
                       const Eigen::VectorXd& x, Eigen::VectorXd& out) {
  const int dofCount = at.coordinates;
  const double* invMass = at.invMass;
  if (scatter_.size() != dofCount) scatter_ = Eigen::VectorXd::Zero(dofCount);
  const std::pair<int, double>* entries = at.entries;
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
  if (scattered > dofCount / 2) {
    for (int dof = 0; dof < dofCount; ++dof)
      scatter[dof] *= invMass[dof];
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
      sum += entries[i].second * (invMass[entries[i].first] * scatter[entries[i].first]);
    return sum;
  };
  RowsByDof* index = held ? HeldRowsByDof(at) : nullptr;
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

}  // namespace yb::dynamics
