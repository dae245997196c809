#pragma once
// A pile's factorisation of J W J' kept for the pivots, friction rounds and evaluations (or
// steps) after it. A pivot holds or frees a few of a pile's rows at a time, and a new
// factorisation for each would cost as much as the first: the kept one solves the new set
// instead, through a small dense system for the rows changed since it was made, and refines the
// answer against the rows as they now stand.

#include <cstdint>
#include <vector>

#include <Eigen/Core>
#include <Eigen/LU>

#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/factorisation/FactorPattern.h"
#include "solver/dynamics/factorisation/FactorRows.h"

namespace yb::dynamics {

// The rows of a solve as the kept factorisation reads them: by their place among the rows
// solved, products by J W J' over them and the compliance each carries on its diagonal.
class RowSystem {
 public:
  explicit RowSystem(const std::vector<int>& rows) : rows_(rows) {}
  RowSystem(const RowSystem&) = delete;
  RowSystem& operator=(const RowSystem&) = delete;
  // The rows solved, by their index among all rows.
  const std::vector<int>& Rows() const { return rows_; }
  int Count() const { return static_cast<int>(rows_.size()); }
  // out = J W J' x over the rows.
  virtual void Multiply(const Eigen::VectorXd& x, Eigen::VectorXd& out) const = 0;
  // The compliance of the row at place i.
  virtual double Compliance(int i) const = 0;
  // The spans of the rows in their order, where they are at hand, or null: a residual over a
  // pile's rows then reads each row's compliance there rather than through a call per row.
  virtual const RowSpan* Spans() const { return nullptr; }

 protected:
  ~RowSystem() = default;

 private:
  const std::vector<int>& rows_;
};

// The factorisation kept: the rows held when it was made, those held and freed since, and the
// solves and small system that stand for the changed rows.
struct KeptFactorisation {
  // The pattern factorised, what it stamped it with, and the rows and held set it was made for.
  FactorPattern* pattern = nullptr;
  int64_t stamp = -1;
  std::vector<int> rows;
  std::vector<char> held;
  std::vector<int> newlyHeld, freed;
  Eigen::MatrixXd columns, byFreed, byHeld;
  Eigen::FullPivLU<Eigen::MatrixXd> changed;
  Eigen::VectorXd right, unknowns, unit, column, product, residual, correction;
  // Solves that stay while the factorisation does: of the unit vector of each row held since
  // it was made, and of each freed row's column of J W J' (kept whole in `freedColumns`) with
  // the rows it holds left out. Only the first of them, one per row listed, hold solves; the
  // rest are the vectors of an earlier factorisation's, kept so as not to allocate a pile's
  // vectors anew each time.
  std::vector<int> unitRows, freedRows;
  std::vector<Eigen::VectorXd> unitSolves, freedColumns, freedSolves;
  // The first solve of the right-hand side that the changed rows are prepared for, made in
  // their batch (a large factor is then read once for both), and whether it waits there.
  Eigen::VectorXd first;
  bool firstMade = false;
  // The last refined solve of these rows (held rows at zero) and its right-hand side, or
  // empty: the next evaluation's answer lies near it, and the refinement may start there
  // rather than from nothing.
  Eigen::VectorXd last, lastRight;
  // Whether the last solve that started from the last answer reached the target in one.
  bool startPaid = true;
  // The solves SolveChangedRows makes together, and their permuted work.
  std::vector<Eigen::VectorXd*> batch;
  std::vector<double*> batchWork;
  LargeVector<double> permuted;
};

// Keeps the factorisation `pattern` holds, made for the rows with those in `held` held.
void KeepFactorisation(KeptFactorisation& k, FactorPattern* pattern, const std::vector<int>& rows,
                       const std::vector<char>& held);
// Whether the kept factorisation was made for these rows and is still the one its pattern
// holds.
bool KeptFits(const KeptFactorisation& k, const std::vector<int>& rows);
// How many rows are held or freed since the kept factorisation was made that it has no solve
// for yet.
int NewKeptSolves(const KeptFactorisation& k, const std::vector<char>& held);
// Prepares solves of the free rows with the rows in `held` held by the kept factorisation;
// false when too many rows changed since it was made.
// `rhs`, when given, is the right-hand side SolveKept is next asked for.
bool PrepareKeptSolve(KeptFactorisation& k, const RowSystem& rows, const std::vector<char>& held,
                      const Eigen::VectorXd* rhs = nullptr);
// Solves the prepared set (held rows at zero).
void SolveKept(KeptFactorisation& k, const Eigen::VectorXd& rhs, Eigen::VectorXd& x);
// The prepared set solved and refined against the rows as they now stand; false when the
// refinement does not reach its target in a few. k.product is J W J' x afterwards.
bool SolveKeptRefined(KeptFactorisation& k, const RowSystem& rows, const std::vector<char>& held,
                      const Eigen::VectorXd& rhs, Eigen::VectorXd& x);

}  // namespace yb::dynamics
