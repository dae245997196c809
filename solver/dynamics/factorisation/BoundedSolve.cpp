// The bounded solve: pivoting, islands, the few-row paths on the stack, and the solves against
// a kept factorisation.

#include "solver/dynamics/factorisation/BoundedSolve.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>

#include "solver/dynamics/DynamicsError.h"
#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

using detail::kInfinity;

namespace {

constexpr int kTinyRows = FactorCache::kTinyRows;
// Islands of up to this many rows are pivoted on the stack too (SolveSmallIsland): a poured heap
// of balls stands in columns whose islands hold some ten rows each, and at every evaluation the
// general path's buffers and pattern cost them more than their arithmetic.
constexpr int kSmallIslandRows = 16;
// Islands of up to this many rows are factorised whole at each pivot: larger ones keep their
// pattern, whose pivots change only a few of its blocks. Those above kSmallIslandRows are pivoted
// on the stack as well, in arrays of this size: the general path would assemble their J W J' anew
// at every pivot, where the stack's assembles it once for the solve.
constexpr int kDirectIslandRows = 40;

// The spans of a solve's rows, held for its products while it lives.
class SpansHeld {
 public:
  SpansHeld(BoundedRows& view, const std::vector<int>& rows) : view_(view) {
    view.HoldSpans(rows);
  }
  ~SpansHeld() { view_.ReleaseSpans(); }
  SpansHeld(const SpansHeld&) = delete;
  SpansHeld& operator=(const SpansHeld&) = delete;

 private:
  BoundedRows& view_;
};

// The rows of a solve as a kept factorisation reads them: products by J W J' over them, and the
// compliance of each.
class SolvedRows final : public RowSystem {
 public:
  SolvedRows(BoundedRows& view, const std::vector<int>& rows) : RowSystem(rows), view_(view) {}
  void Multiply(const Eigen::VectorXd& x, Eigen::VectorXd& out) const override {
    view_.Multiply(Rows(), x, out);
  }
  double Compliance(int i) const override { return view_.Span(Rows()[i]).compliance; }
  const RowSpan* Spans() const override { return view_.Spans(Rows()); }

 private:
  BoundedRows& view_;
};

// Rows that nothing pushes off their bounds of zero (contacts that are not approaching, after
// a step that left them apart or at rest): no multiplier at all meets every bound and leaves
// every clamped row pushing the right way, which is the answer, exactly. The pivoting would
// come to it only to within its tolerance, at the cost of a factorisation. Looked for among a
// few rows, where it is most of the solves of a few bodies that touch.
bool SolvedByNothing(const Eigen::VectorXd& b, const Eigen::VectorXd& lower,
                     const Eigen::VectorXd& upper, Eigen::VectorXd& x, std::vector<Bound>* start) {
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

// How much further than the rounding past its upper bound `upper` a free row may end in a
// bounded solve that keeps `keeping`: a sticking contact's friction, in the solve of the
// accelerations, by kFrictionPastBound of its manifold's normal force (its bound over its
// coefficient); any other row by nothing.
double FrictionAllowance(const BoundedRows& view, int row, double upper, Keeping keeping) {
  if (keeping != Keeping::Accelerations || !(upper < kInfinity)) return 0.0;
  const double coefficient = view.FrictionCoefficient(row);
  return coefficient > 0 ? kFrictionPastBound * upper / coefficient : 0.0;
}

}  // namespace

// Bounded least-effort solve by pivoting: rows whose multiplier leaves its bounds are clamped
// there; clamped rows whose residual shows they are no longer needed are freed again. A start
// (which rows are clamped where) shortens the pivoting when it is near the answer; any start
// leads to the same answer, since the pivoting ends only where every row meets its bounds.
void BoundedSolver::Solve(BoundedRows& view, const std::vector<int>& rows,
                          const Eigen::VectorXd& b, const Eigen::VectorXd& lower,
                          const Eigen::VectorXd& upper, Eigen::VectorXd& x,
                          std::vector<Bound>* start, Pivoting pivoting, Keeping keeping,
                          bool takeNothing, Passes passes, const SameRows* same) {
  const int n = static_cast<int>(rows.size());
  x = Eigen::VectorXd::Zero(n);
  const bool keptPasses = PrepareKeptPasses(rows, b, start, pivoting, keeping, passes);
  PassesKept* kept = keptPasses ? &passesKept_ : PrepareSameRows(rows, pivoting, same);
  if (n == 0) return;
  bool bounded = false;
  for (int i = 0; i < n; ++i)
    bounded = bounded || lower[i] > -kInfinity || upper[i] < kInfinity;
  if (!bounded) {
    if (start != nullptr) start->assign(n, Bound::Free);
    view.Factorise(rows, nullptr, nullptr, false);
    factors_.Solve(b, x);
    return;
  }
  // Only a fast run takes the answer of no multipliers straight away. In an accurate run the
  // pivoting's own answer (a rounding's worth off zero) is kept: the exact zero moves the steps
  // its error control takes, and a column of boxes struck off-centre was seen to stall on them.
  if (pivoting == Pivoting::Exact && takeNothing && n <= kTinyRows &&
      SolvedByNothing(b, lower, upper, x, start))
    return;
  if (pivoting == Pivoting::Exact && tinySolves_ && n <= kTinyRows) {
    SolveTiny(view, rows, b, lower, upper, x, start);
    return;
  }
  // Rows whose factorisation is kept from their last solve were one island then, and solve
  // against it again: splitting them anew would cost more than a resting stack's solve.
  const bool keptFits = pivoting == Pivoting::Exact && keeping != Keeping::None &&
                        KeptFits(Kept(keeping), rows);
  if (pivoting == Pivoting::Exact && !keptFits &&
      SolveByIslands(view, rows, b, lower, upper, x, start, keeping, kept))
    return;
  // A run over the same rows keeps nothing of one island's pivoting.
  if (!keptPasses) kept = nullptr;
  if (kept != nullptr && kept->pivots.empty()) kept->pivots.resize(1);
  SolveIsland(view, rows, b, lower, upper, x, start, pivoting, keeping, false,
              kept != nullptr ? kept->Of(0) : PivotKept{});
}

// A solve of the run that kept what there is takes it where its rows are the ones kept (which
// the run promises; a different list would be a broken promise, and finds its islands anew);
// the first solve of a run forgets what any other run kept.
BoundedSolver::PassesKept* BoundedSolver::PrepareSameRows(const std::vector<int>& rows,
                                                          Pivoting pivoting,
                                                          const SameRows* same) {
  if (same == nullptr || pivoting != Pivoting::Exact) return nullptr;
  PassesKept& kept = sameRowsKept_;
  kept.firstPivots = false;
  if (kept.run == same->run_ && kept.rows == rows) {
    kept.taking = kept.islands > 0;
    return &kept;
  }
  kept.run = same->run_;
  kept.taking = false;
  kept.rows = rows;
  kept.islands = 0;
  // Each island's buffers stay for the next run's: a heap's evaluations find hundreds of islands.
  for (FirstPivot& pivot : kept.pivots)
    pivot.Forget();
  return &kept;
}

// A pass after the first takes what the first kept only where it repeats its rows and
// right-hand side; any other solve forgets it. Only an exact pivoting started free from no kept
// factorisation makes the same first pivot in every pass.
bool BoundedSolver::PrepareKeptPasses(const std::vector<int>& rows, const Eigen::VectorXd& b,
                                      std::vector<Bound>* start, Pivoting pivoting,
                                      Keeping keeping, Passes passes) {
  PassesKept& kept = passesKept_;
  const bool keeps = passes != Passes::One && pivoting == Pivoting::Exact &&
                     keeping == Keeping::None && start == nullptr;
  if (keeps && passes == Passes::Again && !kept.rows.empty() && kept.rows == rows &&
      kept.b.size() == b.size() && kept.b == b) {
    kept.taking = true;
    return true;
  }
  kept.taking = false;
  kept.rows.clear();
  kept.islands = 0;
  kept.pivots.clear();
  if (!keeps) return false;
  kept.rows = rows;
  kept.b = b;
  return true;
}

// The islands of the rows (see SolveByIslands), in the island scratch: the rows grouped by island
// after the first n members, and where each island's rows begin among them. Where there are fewer
// than two, only their count.
int BoundedSolver::FindIslands(BoundedRows& view, const std::vector<int>& rows) {
  const int n = static_cast<int>(rows.size());
  if (n < 2 || std::none_of(rows.begin(), rows.end(), [&](int r) { return view.IsContact(r); }))
    return 1;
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
  // nothing, since no row's multiplier moves it. The coordinates given a first row are listed,
  // so that only they are cleared again.
  const std::pair<int, double>* entries = view.Entries();
  const Eigen::VectorXd& invMass = view.InvMass();
  std::vector<int>& owner = s.owner;
  if (owner.size() != static_cast<size_t>(invMass.size())) owner.assign(invMass.size(), -1);
  std::vector<int>& owned = s.owned;
  owned.clear();
  for (int r = 0; r < n; ++r) {
    const RowSpan row = view.Span(rows[r]);
    // A row's entries come body by body, and a body's coordinates mostly have one first row:
    // the row last joined needs no second look.
    int joined = -1;
    for (int i = row.begin; i < row.begin + row.count; ++i) {
      const int dof = entries[i].first;
      if (invMass[dof] == 0) continue;
      if (owner[dof] < 0) {
        owner[dof] = r;
        owned.push_back(dof);
        continue;
      }
      if (owner[dof] == joined) continue;
      joined = owner[dof];
      const int a = root(r), c = root(owner[dof]);
      if (a != c) parent[std::max(a, c)] = std::min(a, c);
    }
  }
  for (const int dof : owned)
    owner[dof] = -1;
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
  if (islands < 2) return islands;
  std::vector<int>& offsets = s.offsets;
  offsets.assign(islands + 1, 0);
  for (int r = 0; r < n; ++r)
    ++offsets[island[r] + 1];
  for (int k = 0; k < islands; ++k)
    offsets[k + 1] += offsets[k];
  int* grouped = island.data() + n;
  // Each island's offset is moved on past its rows as they are placed, then moved back.
  for (int r = 0; r < n; ++r)
    grouped[offsets[island[r]]++] = r;
  for (int k = islands; k > 0; --k)
    offsets[k] = offsets[k - 1];
  offsets[0] = 0;
  return islands;
}

// Rows that reach no common free coordinate, directly or through other rows, do not act on each
// other: J W J' is block diagonal over their islands, and so is the bounded solve. A poured heap
// is many small islands whose rows come and go as bodies land; solved together, every new
// contact would plan the factorisation of the whole heap anew, while apart an island is a small
// dense solve. Only contact rows are split: the rows of joints alone keep one factorisation that
// the projection reuses.
bool BoundedSolver::SolveByIslands(BoundedRows& view, const std::vector<int>& rows,
                                   const Eigen::VectorXd& b, const Eigen::VectorXd& lower,
                                   const Eigen::VectorXd& upper, Eigen::VectorXd& x,
                                   std::vector<Bound>* start, Keeping keeping,
                                   PassesKept* passes) {
  const int n = static_cast<int>(rows.size());
  IslandScratch& s = islandScratch_;
  // The passes after the first take its islands: their rows and matrix are the same.
  const bool split = passes != nullptr && passes->taking && passes->islands > 0;
  if (split && passes->islands < 2) return false;
  const int islands = split ? passes->islands : FindIslands(view, rows);
  if (passes != nullptr && !split) {
    passes->islands = std::max(islands, 1);
    if (islands >= 2) {
      passes->grouped.assign(s.members.begin() + n, s.members.begin() + 2 * n);
      passes->offsets.assign(s.offsets.begin(), s.offsets.begin() + islands + 1);
      passes->pivots.resize(islands);
    }
  }
  if (islands < 2) return false;
  const int* grouped = split ? passes->grouped.data() : s.members.data() + n;
  const std::vector<int>& offsets = split ? passes->offsets : s.offsets;
  x.setZero(n);
  if (start != nullptr) start->resize(n, Bound::Free);
  for (int k = 0; k < islands; ++k) {
    const int begin = offsets[k], count = offsets[k + 1] - begin;
    // A small island is assembled straight into a dense matrix: islands come and go with the
    // bodies that land, and planning each one's pattern would cost more than its solves.
    const bool small = count <= std::min(kDirectIslandRows, factors_.DenseLimit());
    const bool byArrays = tinySolves_ && (count <= kTinyRows || small);
    // The solves of a few rows read the buffers as arrays: they only grow, where resized to
    // every island they would be given back and taken again island after island.
    auto fit = [&](Eigen::VectorXd& buffer) {
      if (byArrays ? buffer.size() < count : buffer.size() != count) buffer.resize(count);
    };
    s.rows.resize(count);
    fit(s.b);
    fit(s.lower);
    fit(s.upper);
    if (start != nullptr) s.start.resize(count);
    for (int j = 0; j < count; ++j) {
      const int r = grouped[begin + j];
      s.rows[j] = rows[r];
      s.b[j] = b[r];
      s.lower[j] = lower[r];
      s.upper[j] = upper[r];
      if (start != nullptr) s.start[j] = (*start)[r];
    }
    const PivotKept kept = passes != nullptr ? passes->Of(k) : PivotKept{};
    if (byArrays) {
      fit(s.x);
      if (start == nullptr) s.start.assign(count, Bound::Free);
      if (count <= kTinyRows)
        SolveTinyIsland(view, s.rows.data(), count, s.b.data(), s.lower.data(), s.upper.data(),
                        s.x.data(), s.start.data(), kept);
      else
        SolveSmallIsland(view, s.rows.data(), count, s.b.data(), s.lower.data(), s.upper.data(),
                         s.x.data(), s.start.data(), keeping, kept);
    } else {
      SolveIsland(view, s.rows, s.b, s.lower, s.upper, s.x,
                  start != nullptr ? &s.start : nullptr, Pivoting::Exact, keeping,
                  count <= std::min(kDirectIslandRows, factors_.DenseLimit()), kept);
    }
    for (int j = 0; j < count; ++j)
      x[grouped[begin + j]] = s.x[j];
    if (start == nullptr) continue;
    for (int j = 0; j < count; ++j)
      (*start)[grouped[begin + j]] = s.start[j];
  }
  return true;
}

// The pivoting of SolveIsland over an island of a few rows (a pair's impact, a ball
// between two others), with its operations in the same order, so that the answer is the same to
// the bit. At this size its buffers, patterns and general loops cost more than the arithmetic:
// here J W J' is assembled once, each pivot only replaces the held rows by those of the identity,
// and the factor stays on the stack until the end, where it is left as the cache's few-row
// factorisation leaves its
// own (the next solve with the factorisation at hand, and the residual of a start that holds
// every row, read it).
void BoundedSolver::SolveTinyIsland(BoundedRows& view, const int* rows, int n, const double* b,
                                    const double* lower, const double* upper, double* x,
                                    Bound* state, PivotKept kept) {
  static_assert(kTinyRows == 4, "one case for each count of rows");
  switch (n) {
    case 0:
      return;
    case 1:
      return SolveTinyIslandOf<1>(view, rows, 1, b, lower, upper, nullptr, false, x, state,
                                    kept);
    case 2:
      return SolveTinyIslandOf<2>(view, rows, 2, b, lower, upper, nullptr, false, x, state,
                                    kept);
    case 3:
      return SolveTinyIslandOf<3>(view, rows, 3, b, lower, upper, nullptr, false, x, state,
                                    kept);
    case 4:
      return SolveTinyIslandOf<4>(view, rows, 4, b, lower, upper, nullptr, false, x, state,
                                    kept);
    default:
      throw DynamicsError{kErrSingular, "a tiny solve was given more rows than it holds"};
  }
}

void BoundedSolver::SolveSmallIsland(BoundedRows& view, const int* rows, int n,
                                     const double* b, const double* lower, const double* upper,
                                     double* x, Bound* state, Keeping keeping,
                                     PivotKept kept) {
  if (n > kDirectIslandRows)
    throw DynamicsError{kErrSingular, "a small solve was given more rows than it holds"};
  double allowance[kDirectIslandRows];
  for (int i = 0; i < n; ++i)
    allowance[i] = FrictionAllowance(view, rows[i], upper[i], keeping);
  // The arrays of the larger size would spread an island of a few rows over more memory.
  if (n <= kSmallIslandRows)
    SolveTinyIslandOf<kSmallIslandRows>(view, rows, n, b, lower, upper, allowance, true, x,
                                        state, kept);
  else
    SolveTinyIslandOf<kDirectIslandRows>(view, rows, n, b, lower, upper, allowance, true, x,
                                         state, kept);
}

template <int N>
void BoundedSolver::SolveTinyIslandOf(BoundedRows& view, const int* rows, int count,
                                      const double* b, const double* lower, const double* upper,
                                      const double* allowance, bool countPivots, double* x,
                                      Bound* state, PivotKept kept) {
  const int n = N <= kTinyRows ? N : count;
  const std::pair<int, double>* entries = view.Entries();
  const double* invMass = view.InvMass().data();
  const Eigen::Index coordinates = view.InvMass().size();
  if (scatter_.size() != coordinates) scatter_ = Eigen::VectorXd::Zero(coordinates);
  double* scatter = scatter_.data();
  int begin[N], end[N];
  double compliance[N];
  bool contacts = false;
  for (int i = 0; i < n; ++i) {
    const RowSpan row = view.Span(rows[i]);
    begin[i] = row.begin;
    end[i] = row.begin + row.count;
    compliance[i] = row.compliance;
    contacts = contacts || row.compliance != 0;
  }
  // A pass after the first takes the first pivot and J W J' that the first kept; a solve of a
  // run over the same rows, J W J' alone.
  FirstPivot* const first = kept.pivot;
  const size_t square = static_cast<size_t>(n) * n;
  // J W J' and the factors are kept as their lower triangles, row after row.
  const size_t triangle = static_cast<size_t>(n) * (n + 1) / 2;
  const bool takeMatrix = first != nullptr && kept.take && first->matrix.size() == triangle;
  const bool take = takeMatrix && kept.firstPivot && first->factor.size() == square &&
                    first->x.size() == static_cast<size_t>(n);
  // A run over the same rows keeps J W J' from its second solve on: most of a heap's
  // evaluations settle in their first round, and a matrix kept by it would go unread.
  const bool record =
      first != nullptr && (kept.firstPivot ? !kept.take : kept.take && !takeMatrix);
  double g[N][N];
  if (takeMatrix)
    for (int i = 0, k = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j)
        g[i][j] = first->matrix[k++];
  // Which coordinates each row reaches, as bits of their indices modulo 64: two rows whose bits
  // do not meet share no coordinate, and their entry of J W J' is zero (a sum of zeros only, as
  // the cache's few-row factorisation would make it). An island's rows mostly reach other bodies
  // than each other's. A row's bits are gathered as its entries are scattered, before the rows up
  // to it read them.
  std::uint64_t reaches[N];
  // The lower triangle of J W J', each entry summed as the cache's few-row factorisation sums it.
  for (int i = 0; i < n && !takeMatrix; ++i) {
    reaches[i] = 0;
    for (int k = begin[i]; k < end[i]; ++k) {
      const int dof = entries[k].first;
      scatter[dof] += entries[k].second * invMass[dof];
      reaches[i] |= std::uint64_t{1} << (dof & 63);
    }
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
  if (record) {
    first->matrix.clear();
    for (int i = 0; i < n; ++i)
      first->matrix.insert(first->matrix.end(), g[i], g[i] + i + 1);
  }
  // J W J' v, summed as the rows' own products sum it.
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
    // Only the coordinates of the rows pushed were written.
    for (int r = 0; r < n; ++r) {
      if (v[r] == 0) continue;
      for (int k = begin[r]; k < end[r]; ++k)
        scatter[entries[k].first] = 0;
    }
  };
  // The factor as CholeskyInPlace makes it, reciprocals on its diagonal.
  double l[N][N], m[N][N];
  // Where each row of the matrix factorised has its first entry that is not +0: the factor's row
  // is +0 before it as well, so each product a sum takes before it is a zero that leaves the sum
  // as it is, and the sums start there. That holds where rounding is to nearest (toward minus
  // infinity, +0 - +0 is -0) and while the rows of the factor that a sum reads are finite, as
  // they are until the factorisation fails. An island's normal rows each meet only their
  // neighbours, and its friction rows, which come after all of them, start at the normal rows
  // they meet; a tiny island's rows start too early for the look to pay.
  const bool envelope = N > kTinyRows && std::fegetround() == FE_TONEAREST;
  int lead[N];
  auto cholesky = [&](const double (*a)[N], double smallest) {
    for (int i = 0; i < n; ++i) {
      int j = 0;
      while (envelope && j < i && std::bit_cast<std::uint64_t>(a[i][j]) == 0)
        ++j;
      lead[i] = j;
    }
    for (int j = 0; j < n; ++j) {
      double s = a[j][j];
      for (int k = lead[j]; k < j; ++k)
        s -= l[j][k] * l[j][k];
      if (!(s > smallest * a[j][j])) return false;
      const double inverse = 1 / std::sqrt(s);
      l[j][j] = inverse;
      for (int i = j + 1; i < n; ++i) {
        double t = a[i][j];
        for (int k = std::max(lead[i], lead[j]); k < j; ++k)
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
  auto factoriseAnew = [&](bool holding) {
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
  // The rows a pivot holds, a bit a row, by which the island's kept factors are found.
  static_assert(kDirectIslandRows <= 64, "a bit a row");
  auto heldSet = [&](bool holding) {
    std::uint64_t set = 0;
    for (int i = 0; holding && i < n; ++i)
      set |= held[i] ? std::uint64_t{1} << i : 0;
    return set;
  };
  // Takes the factor kept for the held set, if there is one, into `l`.
  auto takeFactor = [&](std::uint64_t set) {
    for (int k = 0; k < first->heldCount; ++k) {
      if (first->heldSets[k] != set) continue;
      const double* factor = first->heldFactors.data() + k * triangle;
      for (int i = 0; i < n; ++i, factor += i)
        std::copy(factor, factor + i + 1, l[i]);
      regularised = first->heldRegularised[k];
      return true;
    }
    return false;
  };
  // Keeps the factor just made after those kept, or in place of the oldest one once there are
  // as many as are kept.
  auto keepFactor = [&](std::uint64_t set) {
    const int k = first->heldNext;
    first->heldNext = (k + 1) % FirstPivot::kHeldFactors;
    first->heldSets[k] = set;
    first->heldRegularised[k] = regularised;
    if (k == first->heldCount) {
      ++first->heldCount;
      for (int i = 0; i < n; ++i)
        first->heldFactors.insert(first->heldFactors.end(), l[i], l[i] + i + 1);
      return;
    }
    double* factor = first->heldFactors.data() + k * triangle;
    for (int i = 0; i < n; ++i, factor += i)
      std::copy(l[i], l[i] + i + 1, factor);
  };
  // Only an island whose J W J' is kept keeps factors: its matrix is the same in every solve
  // that finds them. A tiny island's factor costs less to make than to look up.
  const bool keepsFactors = N > kTinyRows && first != nullptr && first->matrix.size() == triangle;
  auto factorise = [&](bool holding) {
    factors_.CountFactorisation();
    view.FactorisedAlone();
    factorised = true;
    const std::uint64_t set = keepsFactors ? heldSet(holding) : 0;
    if (keepsFactors && takeFactor(set)) return;
    factoriseAnew(holding);
    if (keepsFactors) keepFactor(set);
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
    if (iteration == 0 && take) {
      // Every row starts free: the first pivot is the first pass's, factor and all.
      for (int i = 0; i < n; ++i) {
        x[i] = first->x[i];
        residual[i] = first->residual[i];
        for (int j = 0; j <= i; ++j)
          l[i][j] = first->factor[static_cast<size_t>(i) * n + j];
      }
      regularised = first->regularised;
      factorised = true;
      view.FactorisedAlone();
    } else {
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
    }
    if (iteration == 0 && record && kept.firstPivot) {
      first->x.assign(x, x + n);
      first->residual.assign(residual, residual + n);
      first->factor.resize(static_cast<size_t>(n) * n);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
          first->factor[static_cast<size_t>(i) * n + j] = l[i][j];
      first->regularised = regularised;
    }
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
  // The first pivot taken counts as the factorisation it stands for, and where the pass ended on
  // it, its factor is left in use as a pass that started from nothing would leave it.
  if (take) factors_.CountFactorisation();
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

// A few rows are split into islands as SolveByIslands splits them (contact rows that reach no
// common free coordinate), each pivoted on its own.
void BoundedSolver::SolveTiny(BoundedRows& view, const std::vector<int>& rows,
                              const Eigen::VectorXd& b, const Eigen::VectorXd& lower,
                              const Eigen::VectorXd& upper, Eigen::VectorXd& x,
                              std::vector<Bound>* start) {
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
    contacts = contacts || view.IsContact(r);
  // Each row's island, as the first row of it.
  int island[N];
  for (int r = 0; r < n; ++r)
    island[r] = r;
  int islands = 1;
  if (contacts && n >= 2) {
    // Rows that reach a common coordinate with mass are joined, each island named by its first
    // row, as SolveByIslands joins them. A few rows are compared pair by pair: marking and
    // clearing each coordinate's first row in a list of the whole world cost more.
    const std::pair<int, double>* entries = view.Entries();
    const Eigen::VectorXd& invMass = view.InvMass();
    auto share = [&](const RowSpan& one, const RowSpan& other) {
      for (int i = one.begin; i < one.begin + one.count; ++i) {
        const int dof = entries[i].first;
        if (invMass[dof] == 0) continue;
        for (int k = other.begin; k < other.begin + other.count; ++k)
          if (entries[k].first == dof) return true;
      }
      return false;
    };
    for (int r = 0; r < n; ++r)
      for (int q = r + 1; q < n; ++q) {
        const int a = island[r], c = island[q];
        if (a == c || !share(view.Span(rows[r]), view.Span(rows[q]))) continue;
        for (int k = 0; k < n; ++k)
          if (island[k] == std::max(a, c)) island[k] = std::min(a, c);
      }
    islands = 0;
    for (int r = 0; r < n; ++r)
      islands += island[r] == r ? 1 : 0;
  }
  if (islands < 2) {
    SolveTinyIsland(view, rows.data(), n, b.data(), lower.data(), upper.data(), x.data(), state,
                    PivotKept{});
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
    SolveTinyIsland(view, part, count, pb, pl, pu, px, ps, PivotKept{});
    for (int r = first, j = 0; r < n; ++r) {
      if (island[r] != first) continue;
      x[r] = px[j];
      state[r] = ps[j];
      ++j;
    }
  }
}

void BoundedSolver::SolveIsland(BoundedRows& view, const std::vector<int>& rows,
                                const Eigen::VectorXd& b, const Eigen::VectorXd& lower,
                                const Eigen::VectorXd& upper, Eigen::VectorXd& x,
                                std::vector<Bound>* start, Pivoting pivoting, Keeping keeping,
                                bool direct, PivotKept pivotKept) {
  const int n = static_cast<int>(rows.size());
  x = Eigen::VectorXd::Zero(n);
  if (n == 0) return;
  const SpansHeld spansHeld(view, rows);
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
    pastBound[i] = kOutside + FrictionAllowance(view, rows[i], upper[i], keeping);
  // Only the solves of the accelerations and of the velocities keep their factorisations, each
  // its own. A start for the sweeps is left as a factorisation makes it: the sweeps take what its
  // rounding leaves, and are not to depend on how the pivots were solved.
  KeptFactorisation* keeper = pivoting == Pivoting::Exact && !direct && keeping != Keeping::None
                                  ? &Kept(keeping)
                                  : nullptr;
  // Whether the factorisation at hand is a pile's that the next pivots may solve against: the
  // one kept from the last solve of these rows (the friction round before, the evaluation
  // before, or the last step's projection) to begin with.
  bool kept = keeper != nullptr && KeptFits(*keeper, rows);
  int factorisedAt = 0;
  if (kept) factors_.Use(keeper->pattern);
  // A pass after the first takes the first pivot the first kept (every row starts free, so it
  // reads no bound); until this solve factorises, the compliance of the residuals is that
  // pivot's.
  FirstPivot* const first = pivotKept.pivot;
  const bool take = first != nullptr && pivotKept.take && pivotKept.firstPivot &&
                    first->x.size() == static_cast<size_t>(n) && pivoting == Pivoting::Exact;
  const bool record =
      first != nullptr && !pivotKept.take && pivotKept.firstPivot && pivoting == Pivoting::Exact;
  bool factorisedHere = false;
  auto regularisedInUse = [&] {
    return take && !factorisedHere ? first->regularised : factors_.Regularised();
  };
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
    const bool taken = iteration == 0 && take;
    if (taken) {
      x = Eigen::Map<const Eigen::VectorXd>(first->x.data(), n);
      residual = Eigen::Map<const Eigen::VectorXd>(first->residual.data(), n);
    } else {
      view.Multiply(rows, clamped, pushed);
      x = clamped;
    }
    // J W J' of the free rows' part of x, where the solve has it already.
    const Eigen::VectorXd* freeProduct = nullptr;
    if (!freeRows.empty() && !taken) {
      for (int i = 0; i < n; ++i)
        rhs[i] = held[i] ? 0.0 : b[i] - pushed[i];
      // The first pivots of a pile solve against the factorisation kept from before them; a
      // pivoting that has not ended by then factorises afresh, and its next pivots solve against
      // that one.
      if (kept && keeping == Keeping::Accelerations && !keeper->pattern->dense &&
          keeper->pattern->ldl.BySupernodes() && NewKeptSolves(*keeper, held) > kMostNewKeptSolves)
        kept = false;
      const SolvedRows system(view, rows);
      const bool viaKept = kept && iteration - factorisedAt < kKeptPivots &&
                           PrepareKeptSolve(*keeper, system, held, &rhs) &&
                           SolveKeptRefined(*keeper, system, held, rhs, solution);
      if (viaKept) freeProduct = &keeper->product;
      if (!viaKept) {
        // With no row held, the matrix is the plain one, which an unchanged row set reuses.
        const std::vector<char>* holding =
            static_cast<int>(freeRows.size()) == n ? nullptr : &held;
        view.Factorise(rows, holding, keeper, direct);
        factorisedHere = true;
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
        view.Multiply(rows, x, residual);
      residual -= b;
      if (!regularisedInUse()) return;
      const RowSpan* spans = view.Spans(rows);
      for (int i = 0; i < n; ++i)
        residual[i] += spans[i].compliance * x[i];
    };
    // Every row on the wrong side of its bounds or of its residual changes side at once while
    // that leaves fewer of them than ever before: a pile's answer moves from one evaluation to
    // the next in a few rows at a time, and one pivot each would cost a factorisation per row.
    // Only then, one row at a time (the free row furthest outside first), which ends.
    if (pivoting == Pivoting::Exact) {
      if (!taken) computeResidual();
      if (iteration == 0 && record) {
        first->x.assign(x.data(), x.data() + n);
        first->residual.assign(residual.data(), residual.data() + n);
        first->regularised = factors_.Regularised();
      }
      int wrong = 0;
      for (int i = 0; i < n; ++i) {
        const double excess = held[i] ? 0.0 : std::max(lower[i] - x[i], x[i] - upper[i]);
        wrong += excess > pastBound[i] || wrongSide(i) > kWrongResidual ? 1 : 0;
      }
      if (wrong == 0) break;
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
    if (pivoting == Pivoting::StartForSweeps) break;
    double worstResidual = kWrongResidual;
    for (int i = 0; i < n; ++i) {
      const double wrong = wrongSide(i);
      if (wrong > worstResidual) {
        worst = i;
        worstResidual = wrong;
      }
    }
    if (worst < 0) break;
    state[worst] = Bound::Free;
  }
  // The first pivot taken counts as the factorisation it stands for. A pass that ended on it
  // made no factorisation of its own: the plain one is made again (and counted so), as a pass
  // that started from nothing leaves it in use.
  if (take && factorisedHere) factors_.CountFactorisation();
  if (take && !factorisedHere) view.Factorise(rows, nullptr, keeper, direct);
}

}  // namespace yb::dynamics
