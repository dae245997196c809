// A pile's factorisation kept from one solve to the next, and the solves through the rows held
// or freed since it was made.

#include "solver/dynamics/factorisation/KeptFactorisation.h"

#include <algorithm>
#include <cmath>

#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

using detail::kInfinity;

namespace {

// Appends a freed row and its column of the rows' matrix, with room for its solve; returns its
// place among the freed rows.
size_t AppendFreedColumn(KeptFactorisation& k, const RowSystem& rows, int row) {
  const size_t at = k.freedRows.size();
  k.freedRows.push_back(row);
  k.freedColumns.resize(std::max(k.freedColumns.size(), at + 1));
  k.freedSolves.resize(std::max(k.freedSolves.size(), at + 1));
  k.unit = Eigen::VectorXd::Zero(rows.Count());
  k.unit[row] = 1;
  rows.Multiply(k.unit, k.freedColumns[at]);
  return at;
}

// The solves for the rows held or freed since the factorisation was made that are not made yet,
// made together: one pass over a large factor then serves them all, each solved as alone. A
// large factor's batch takes the first solve of the right-hand side too, as SolveKept makes it.
void SolveChangedRows(KeptFactorisation& k, const RowSystem& rows, const Eigen::VectorXd* rhs) {
  const int n = rows.Count();
  const size_t units = k.unitRows.size(), freed = k.freedRows.size();
  for (const int row : k.newlyHeld) {
    if (std::find(k.unitRows.begin(), k.unitRows.end(), row) != k.unitRows.end()) continue;
    k.unitRows.push_back(row);
    k.unitSolves.resize(std::max(k.unitSolves.size(), k.unitRows.size()));
    k.unitSolves[k.unitRows.size() - 1].setZero(n);
    k.unitSolves[k.unitRows.size() - 1][row] = 1;
  }
  for (const int row : k.freed) {
    if (std::find(k.freedRows.begin(), k.freedRows.end(), row) != k.freedRows.end()) continue;
    const size_t at = AppendFreedColumn(k, rows, row);
    k.freedSolves[at] = k.freedColumns[at];
    for (int i = 0; i < n; ++i)
      if (k.held[i]) k.freedSolves[at][i] = 0;
  }
  // The vectors no longer move: the batch may point into them.
  k.batch.clear();
  for (size_t j = units; j < k.unitRows.size(); ++j)
    k.batch.push_back(&k.unitSolves[j]);
  for (size_t j = freed; j < k.freedRows.size(); ++j)
    k.batch.push_back(&k.freedSolves[j]);
  if (k.batch.empty()) return;
  FactorPattern& p = *k.pattern;
  if (p.dense) {
    for (Eigen::VectorXd* x : k.batch)
      SolveFactored(p, *x, *x);
    return;
  }
  if (rhs != nullptr) {
    k.first = *rhs;
    for (int j : k.freed)
      k.first[j] = 0;
    k.batch.push_back(&k.first);
    k.firstMade = true;
  }
  const int count = static_cast<int>(k.batch.size());
  k.permuted.resize(static_cast<size_t>(count) * p.n);
  k.batchWork.resize(count);
  for (int v = 0; v < count; ++v) {
    double* y = k.permuted.data() + static_cast<size_t>(v) * p.n;
    const Eigen::VectorXd& x = *k.batch[v];
    for (int i = 0; i < p.n; ++i)
      y[p.order[i]] = x[i];
    k.batchWork[v] = y;
  }
  p.ldl.Solve(k.batchWork.data(), count);
  for (int v = 0; v < count; ++v) {
    const double* y = k.batchWork[v];
    Eigen::VectorXd& x = *k.batch[v];
    for (int i = 0; i < p.n; ++i)
      x[i] = y[p.order[i]];
  }
}

// Where the kept factorisation's solve for the unit vector of a row is, made on first use.
int KeptUnitSolve(KeptFactorisation& k, int row) {
  const auto found = std::find(k.unitRows.begin(), k.unitRows.end(), row);
  if (found != k.unitRows.end()) return static_cast<int>(found - k.unitRows.begin());
  k.unit = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(k.rows.size()));
  k.unit[row] = 1;
  k.unitRows.push_back(row);
  k.unitSolves.resize(std::max(k.unitSolves.size(), k.unitRows.size()));
  SolveFactored(*k.pattern, k.unit, k.unitSolves[k.unitRows.size() - 1]);
  return static_cast<int>(k.unitRows.size()) - 1;
}

// Where a freed row's column of J W J' and the kept factorisation's solve for it are, made on
// first use. Both stay while the factorisation does, though the rows be built again at other
// positions: the column then stands for the matrix the factorisation was made of, and the
// refinement of each solve makes up for the difference as it does for the factorisation's own.
int KeptFreedSolve(KeptFactorisation& k, const RowSystem& rows, int row) {
  const auto found = std::find(k.freedRows.begin(), k.freedRows.end(), row);
  if (found != k.freedRows.end()) return static_cast<int>(found - k.freedRows.begin());
  const int n = rows.Count();
  const size_t at = AppendFreedColumn(k, rows, row);
  k.column = k.freedColumns[at];
  for (int i = 0; i < n; ++i)
    if (k.held[i]) k.column[i] = 0;
  SolveFactored(*k.pattern, k.column, k.freedSolves[at]);
  return static_cast<int>(at);
}

// The free rows' residual of x (held rows zero) into k.residual, with x's product in k.product;
// returns the largest.
double KeptResidual(KeptFactorisation& k, const RowSystem& rows, const std::vector<char>& held,
                    const Eigen::VectorXd& rhs, const Eigen::VectorXd& x) {
  const int n = rows.Count();
  const bool regularised = k.pattern->regularised;
  // The held rows' multipliers are zero (theirs are on the right), so the product is of the
  // free rows' alone.
  rows.Multiply(x, k.product);
  const RowSpan* spans = regularised ? rows.Spans() : nullptr;
  k.residual.resize(n);
  double largest = 0;
  for (int i = 0; i < n; ++i) {
    double r = 0;
    if (!held[i]) {
      r = rhs[i] - k.product[i];
      if (regularised) r -= (spans != nullptr ? spans[i].compliance : rows.Compliance(i)) * x[i];
    }
    k.residual[i] = r;
    largest = std::max(largest, std::abs(r));
  }
  return largest;
}

}  // namespace

// A pile's pivots hold or free a few of its rows at a time (a box's friction that meets its
// bound, or leaves it), and a new factorisation for each would cost as much as the first. The
// kept factorisation M0 solves the new set instead. With P the rows held since it was made and
// Q those freed since, the answer is x = z - Y xQ + Z mu: z solves M0 for the right-hand side,
// Y for the columns of J W J' of the freed rows, Z for the unit vectors of the newly held ones,
// and xQ with the multipliers mu that keep xP at zero come from a dense system of |P| + |Q|
// rows: xP = 0, and the freed rows' own equations. z, Y and Z are zero on the rows M0 holds,
// so the freed rows' columns (the matrix is symmetric) give their coupling to the rest.
bool PrepareKeptSolve(KeptFactorisation& k, const RowSystem& rows, const std::vector<char>& held,
                      const Eigen::VectorXd* rhs) {
  // Beyond this many changed rows a new factorisation costs less than the solves.
  constexpr int kMostChanges = 8;
  const int n = rows.Count();
  k.firstMade = false;
  k.newlyHeld.clear();
  k.freed.clear();
  for (int i = 0; i < n; ++i) {
    if (held[i] && !k.held[i]) k.newlyHeld.push_back(i);
    if (!held[i] && k.held[i]) k.freed.push_back(i);
    if (static_cast<int>(k.newlyHeld.size() + k.freed.size()) > kMostChanges) return false;
  }
  const int p = static_cast<int>(k.newlyHeld.size()), q = static_cast<int>(k.freed.size());
  // Nothing changed since the factorisation: it solves the set as it stands.
  if (p + q == 0) return true;
  SolveChangedRows(k, rows, rhs);
  // Room for the most changes the solve takes, made once for the rows: a pile's columns are
  // some megabytes, and sized anew for each count of changes they would be new memory each time.
  if (k.columns.rows() != n) {
    k.columns.resize(n, kMostChanges);
    k.byFreed.resize(n, kMostChanges);
    k.byHeld.resize(n, kMostChanges);
  }
  for (int j = 0; j < q; ++j) {
    const int at = KeptFreedSolve(k, rows, k.freed[j]);
    k.columns.col(j) = k.freedColumns[at];
    k.byFreed.col(j) = k.freedSolves[at];
  }
  for (int j = 0; j < p; ++j)
    k.byHeld.col(j) = k.unitSolves[KeptUnitSolve(k, k.newlyHeld[j])];
  // The unknowns are (xQ, mu); the equations xP = 0, then the freed rows', each with the
  // compliance M0 carries on its diagonal.
  Eigen::MatrixXd system(p + q, p + q);
  for (int i = 0; i < p; ++i) {
    const int row = k.newlyHeld[i];
    system.row(i).head(q) = -k.byFreed.row(row).head(q);
    system.row(i).tail(p) = k.byHeld.row(row).head(p);
  }
  for (int i = 0; i < q; ++i) {
    const auto column = k.columns.col(i);
    for (int j = 0; j < q; ++j)
      system(p + i, j) = column[k.freed[j]] - column.dot(k.byFreed.col(j));
    system(p + i, i) += rows.Compliance(k.freed[i]);
    for (int j = 0; j < p; ++j)
      system(p + i, q + j) = column.dot(k.byHeld.col(j));
  }
  k.changed.compute(system);
  if (k.changed.isInvertible()) return true;
  k.firstMade = false;
  return false;
}

void SolveKept(KeptFactorisation& k, const Eigen::VectorXd& rhs, Eigen::VectorXd& x) {
  const int p = static_cast<int>(k.newlyHeld.size()), q = static_cast<int>(k.freed.size());
  // The freed rows are held in M0, with nothing on their right.
  k.right = rhs;
  for (int j : k.freed)
    k.right[j] = 0;
  if (k.firstMade) {
    x = k.first;
    k.firstMade = false;
  } else {
    SolveFactored(*k.pattern, k.right, x);
  }
  if (p + q == 0) return;
  k.right.resize(p + q);
  for (int i = 0; i < p; ++i)
    k.right[i] = -x[k.newlyHeld[i]];
  for (int i = 0; i < q; ++i)
    k.right[p + i] = rhs[k.freed[i]] - k.columns.col(i).dot(x);
  k.unknowns = k.changed.solve(k.right);
  x -= k.byFreed.leftCols(q) * k.unknowns.head(q);
  x += k.byHeld.leftCols(p) * k.unknowns.tail(p);
  for (int j = 0; j < q; ++j)
    x[k.freed[j]] = k.unknowns[j];
  for (int j : k.newlyHeld)
    x[j] = 0;
}

void KeepFactorisation(KeptFactorisation& k, FactorPattern* pattern, const std::vector<int>& rows,
                       const std::vector<char>& held) {
  k.pattern = pattern;
  k.stamp = pattern->lastUse;
  // The last answer stays a start only for the same rows.
  if (k.rows != rows) {
    k.last.resize(0);
    k.lastRight.resize(0);
  }
  k.rows = rows;
  k.held = held;
  // The solves' vectors stay for the next factorisation's to be written into.
  k.unitRows.clear();
  k.freedRows.clear();
}

// How many rows are held or freed since the kept factorisation was made that it has no solve
// for yet: each costs a solve of the whole pile on its first use.
int NewKeptSolves(const KeptFactorisation& k, const std::vector<char>& held) {
  int count = 0;
  for (size_t i = 0; i < held.size(); ++i) {
    if (held[i] == k.held[i]) continue;
    const std::vector<int>& made = held[i] ? k.unitRows : k.freedRows;
    if (std::find(made.begin(), made.end(), static_cast<int>(i)) == made.end()) ++count;
  }
  return count;
}

// Whether the kept factorisation was made for these rows and is still the one its pattern
// holds. The rows may since have been built again at other positions: the refinement of each
// solve makes up for the difference, or reports that it cannot.
bool KeptFits(const KeptFactorisation& k, const std::vector<int>& rows) {
  return k.pattern != nullptr && k.pattern->lastUse == k.stamp && k.rows == rows;
}

// The free rows solved against the kept factorisation and refined against the matrix as it
// now stands, until their residual is down to some tens of times what a fresh factorisation
// leaves. The solve through the rows held or freed since loses digits to the pile's repeated
// rows (its residual is millions of times a fresh one's), and a kept factorisation from other
// positions is off by their difference: each refinement takes off all but a millionth or so of
// what is left. One refinement then lands a large pile within this target; a target at a
// fresh solve's own rounding would take a second one (another solve of the whole pile) for
// digits far below what the friction rounds settle to. False when it does not get there in a
// few.
bool SolveKeptRefined(KeptFactorisation& k, const RowSystem& rows, const std::vector<char>& held,
                      const Eigen::VectorXd& rhs, Eigen::VectorXd& x) {
  constexpr int kRefinements = 3;
  constexpr double kResidual = 5e-13;
  // How near the last right-hand side, in parts of the largest, one that starts from the last
  // answer lies: one refinement takes off all but a millionth or so (see above).
  constexpr double kNearRight = 1e-6;
  const int n = rows.Count();
  double largestRight = 0;
  for (int i = 0; i < n; ++i)
    if (!held[i]) largestRight = std::max(largestRight, std::abs(rhs[i]));
  const double target = kResidual * std::max(1.0, largestRight);
  // The evaluations of a step ask nearly what the one before asked: refined from the last
  // answer, one solve takes a resting pile's residual from some hundred millionths of the
  // forces to far below the target, where the solve of the right-hand side leaves a millionth
  // of them, and a second solve to refine it. A right-hand side further from the last one (the
  // friction rounds of a first evaluation move it by a per cent) takes the two solves either
  // way, and its start a product more: it starts from the last answer only while that paid the
  // last time. A start no nearer than nothing (the rows stand for other contacts) is dropped.
  // Where the right-hand side's solve was made with the changed rows', it is taken.
  double largest = kInfinity;
  const bool near = k.lastRight.size() == n &&
                    (rhs - k.lastRight).lpNorm<Eigen::Infinity>() <= kNearRight * largestRight;
  bool started = !k.firstMade && k.last.size() == n && (near || k.startPaid);
  if (started) {
    x = k.last;
    for (int i = 0; i < n; ++i)
      if (held[i]) x[i] = 0;
    largest = KeptResidual(k, rows, held, rhs, x);
    started = largest < largestRight;
    k.startPaid = started;
  }
  if (!started) {
    SolveKept(k, rhs, x);
    largest = KeptResidual(k, rows, held, rhs, x);
  }
  double last = kInfinity;
  for (int refinement = 0;; ++refinement) {
    if (largest <= target) {
      if (started) k.startPaid = refinement <= 1;
      k.last = x;
      k.lastRight = rhs;
      return true;
    }
    if (refinement == kRefinements || !(largest < 0.5 * last)) return false;
    last = largest;
    SolveKept(k, k.residual, k.correction);
    for (int i = 0; i < n; ++i)
      if (!held[i]) x[i] += k.correction[i];
    largest = KeptResidual(k, rows, held, rhs, x);
  }
}

}  // namespace yb::dynamics
