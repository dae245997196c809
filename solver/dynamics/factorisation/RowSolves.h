#pragma once
// The solves of J W J' over sets of rows: products by it, its factorisations in the cache and the
// bounded solves, over the spans of the rows they read (see RowSpans). The rows, their entries,
// the inverse masses and the plain pins' layout are read through RowSolveArrays, referred to
// once for all; what the arrays do not tell is asked of the rows' owner through RowSolveOwner.

#include <cstdint>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/factorisation/BoundedSolve.h"
#include "solver/dynamics/factorisation/FactorCache.h"
#include "solver/dynamics/factorisation/KeptFactorisation.h"
#include "solver/dynamics/kinematics/Kinematics.h"
#include "solver/dynamics/rows/PlainPins.h"
#include "solver/dynamics/rows/Row.h"
#include "solver/dynamics/rows/RowSpans.h"

namespace yb::dynamics {

// The arrays the solves read, which must outlive them: the rows by their index among all rows,
// every row's entries (coordinate, value), the inverse mass of each coordinate, and whether the
// rows are all plain pins' with the counts of their entries' layout and values (see
// FactorRows::PinEntries).
struct RowSolveArrays {
  const LargeVector<Row>& rows;
  const LargeVector<std::pair<int, double>>& entries;
  const Kinematics& kin;
  const PlainPins& pins;
  const int64_t& entryLayout;
  const int64_t& entryValues;
};

// What the solves ask of the rows' owner.
class RowSolveOwner {
 public:
  // The larger of the friction coefficients of the contact manifold `contact`.
  virtual double ManifoldFriction(int contact) const = 0;
  // Told whenever a factorisation replaced the one the cache held.
  virtual void Refactorised() = 0;

 protected:
  ~RowSolveOwner() = default;
};

class RowSolves {
 public:
  explicit RowSolves(const RowSolveArrays& arrays) : arrays_(arrays) {}
  RowSolves(const RowSolves&) = delete;
  RowSolves& operator=(const RowSolves&) = delete;

  // Where a row's entries are and its compliance.
  RowSpan Span(int row) const {
    const Row& r = arrays_.rows[row];
    return RowSpan{r.begin, r.count, r.compliance};
  }
  // out = J W J' x over the rows; `holding`: with their spans held for the product (see
  // RowSpans::Hold).
  void Multiply(const std::vector<int>& rows, const Eigen::VectorXd& x, Eigen::VectorXd& out);
  void MultiplyHolding(const std::vector<int>& rows, const Eigen::VectorXd& x,
                       Eigen::VectorXd& out);
  // Factorises J W J' over the rows with no row held, by the groups of rows that share no body
  // where there are several (see FactorCache::FactoriseByGroups); throws where they cannot be
  // solved together.
  void FactoriseByGroups(RowSolveOwner& owner, const std::vector<int>& rows);
  // Solves (J W J') x = b over the rows with x bounded per row by the bounded solver (see
  // BoundedSolver::Solve); returns x per row.
  void SolveBounded(RowSolveOwner& owner, const std::vector<int>& rows, const Eigen::VectorXd& b,
                    const Eigen::VectorXd& lower, const Eigen::VectorXd& upper,
                    Eigen::VectorXd& x, std::vector<Bound>* start, Pivoting pivoting,
                    Keeping keeping, bool takeNothing, Passes passes = Passes::One,
                    const BoundedSolver::SameRows* same = nullptr);
  // A new run of bounded solves over the same rows (see BoundedSolver::SameRows).
  BoundedSolver::SameRows RepeatRows() { return bounded_.RepeatRows(); }

  // The cache and the factorisation in use.
  FactorCache& Factors() { return factors_; }
  const FactorCache& Factors() const { return factors_; }
  KeptFactorisation& Kept(Keeping keeping) { return bounded_.Kept(keeping); }
  // How many factorisations were asked for, those that found their matrix unchanged and kept it
  // included.
  int64_t Factorisations() const { return factors_.Count(); }
  // How many pivots the exact solves of large islands made.
  int64_t Pivots() const { return bounded_.Pivots(); }
  // Row sets up to this size are factorised dense, larger ones sparse.
  void SetDenseLimit(int rows) { factors_.SetDenseLimit(rows); }
  void KeepFactorsWithRowsHeld(bool keep) { factors_.KeepFactorsWithRowsHeld(keep); }
  // Whether bounded solves of a few rows take their own path (see BoundedSolver::SetTinySolves).
  void SetTinySolves(bool on) { bounded_.SetTinySolves(on); }

 private:
  // The rows of a factorisation as the cache reads them: their spans, gathered when first asked
  // (see SpansOf), and the entries.
  class FactorisedRows;
  // The rows of a bounded solve as the solver reads them, and the products and factorisations
  // it asks for.
  class BoundedView;

  auto SpanOfRow() const {
    return [this](int row) { return Span(row); };
  }
  RowEntries Entries() const;
  // Makes the spans of the rows the ones held (see RowSpans::Hold).
  void HoldSpans(const std::vector<int>& rows);
  const RowSpan* SpansOf(const std::vector<int>& rows);
  // Factorises J W J' over the rows by the cache (see FactorCache::Factorise); throws where
  // they cannot be solved together.
  // `keeper`: the kept factorisation of the pile's bounded solve that calls, which keeps this one
  // for its later solves; every solve leaves the others' kept factorisations standing and
  // factorises in a pattern of its own.
  void Factorise(RowSolveOwner& owner, const std::vector<int>& rows,
                 const std::vector<char>* held, const KeptFactorisation* keeper);
  void FactoriseTiny(RowSolveOwner& owner, const std::vector<int>& rows,
                     const std::vector<char>* held);

  RowSolveArrays arrays_;
  // The spans of the rows as the products and factorisations of a solve read them, those of the
  // bounded solve under way held for all its products.
  RowSpans rowSpans_;
  FactorCache factors_;
  BoundedSolver bounded_{factors_};
};

}  // namespace yb::dynamics
