#pragma once
// The factorisation of J W J' in use, and the patterns kept for the row sets it is asked for.
// Evaluations and projections alternate between a few row sets, so a few recent patterns are
// kept with their plans, and a factorisation is reused while its matrix is unchanged. The cache
// reads the rows only through FactorRows: where each row's entries are, its compliance, the
// entries themselves and the inverse mass of each coordinate.

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/factorisation/FactorPattern.h"
#include "solver/dynamics/factorisation/FactorRows.h"
#include "solver/dynamics/factorisation/RowGroups.h"

namespace yb::dynamics {

class FactorCache {
 public:
  // Row sets of a few rows (the impact of one pair) are assembled straight into a dense matrix:
  // their patterns differ from pair to pair, and planning each would cost more than its solve.
  static constexpr int kTinyRows = 4;

  // Factorises J W J' over the rows; rows marked in `held` (their multipliers fixed by the
  // caller) are kept in the pattern as rows of the identity, so that a pivoting solve whose
  // bounded rows come and go refactorises values only. A pattern among `keptElsewhere` (the
  // factorisations other solves keep) is not taken: its plan is copied into a pattern of this
  // one's own. False where the rows cannot be solved together.
  bool Factorise(const FactorRows& rows, const std::vector<char>* held,
                 std::span<const FactorPattern* const> keptElsewhere);
  // The same, assembled straight into a dense matrix of the few-row pattern, whatever the count.
  bool FactoriseTiny(const FactorRows& rows, const std::vector<char>* held);
  // As Factorise with no row held, but where the rows fall into several groups that share no
  // coordinate with mass, none beyond the dense limit, each group's block is factorised dense on
  // its own (see RowGroups): the same multipliers to rounding, with no pattern to plan. The
  // factorisation in use is then the groups', which no single pattern stands for (InUse() is
  // null).
  bool FactoriseByGroups(const FactorRows& rows,
                         std::span<const FactorPattern* const> keptElsewhere);

  // Solves with the factorisation in use; b and x may be the same vector.
  void Solve(const Eigen::VectorXd& b, Eigen::VectorXd& x) {
    if (byGroups_)
      groups_.Solve(b, x);
    else
      SolveFactored(*pattern_, b, x);
  }
  // Two solves with the factorisation in use at once, in place.
  void SolvePair(Eigen::VectorXd& a, Eigen::VectorXd& b) {
    if (!byGroups_) {
      SolveFactoredPair(*pattern_, a, b, pairWork_);
      return;
    }
    groups_.Solve(a, a);
    groups_.Solve(b, b);
  }

  // The factorisation the next solve uses (null before the first).
  FactorPattern* InUse() const { return pattern_; }
  // Makes a factorisation kept elsewhere the one in use.
  void Use(FactorPattern* pattern) {
    pattern_ = pattern;
    byGroups_ = false;
  }
  // Whether the factorisation in use carries the contact rows' compliance.
  bool Regularised() const {
    return byGroups_ ? groups_.Regularised() : pattern_ != nullptr && pattern_->regularised;
  }
  // Whether the factorisation in use is that of the few-row pattern.
  bool InUseIsTiny() const { return pattern_ == &tiny_; }
  // The few-row pattern made the one in use, for a solve that factorised it on its own and
  // writes its factor there (counted by CountFactorisation).
  FactorPattern& UseTiny() {
    pattern_ = &tiny_;
    byGroups_ = false;
    return tiny_;
  }
  void CountFactorisation() { ++count_; }
  // How many factorisations were asked for, those that found their matrix unchanged included.
  int64_t Count() const { return count_; }

  // Row sets up to this size are factorised dense, larger ones sparse.
  int DenseLimit() const { return denseLimit_; }
  void SetDenseLimit(int rows) { denseLimit_ = rows; }
  // Whether a factorisation made with rows held is kept for a pivoting that holds the same rows
  // again over the same matrix (see Factorise). An accurate run's friction passes do, again and
  // again; a fast run's evaluations were never seen to, and a copy of every such factor and of
  // the values it was made of is memory that each new world writes for the first time.
  void KeepFactorsWithRowsHeld(bool keep) { keepsFactors_ = keep; }

 private:
  // Gathers into values_ what a pattern's factorisation reads of its matrix (whose values are
  // `values`), and into compliance_ that of the rows.
  void FactorisedValues(const FactorPattern& p, const double* values, const FactorRows& rows);
  // A pattern's kept factorisation of the matrix its values now hold (before compliance), with
  // the rows held and their compliance as given, or null.
  FactorPattern::KeptFactor* FindKeptFactor(FactorPattern& p, const double* values,
                                            const FactorRows& rows, const std::vector<char>* held);
  // A place to keep the factorisation about to be made of the pattern's matrix (before
  // compliance), which Factorise fills where it succeeds.
  FactorPattern::KeptFactor& KeepFactorOf(FactorPattern& p, const std::vector<char>* held);

  enum class PinRows : uint8_t { NotPlanned, Factorised, Singular };
  PinRows FactorisePinRows(const FactorRows& rows);
  void PlanPinAssembly(const FactorRows& rows);
  // Adds the contact rows' compliance to the pattern's diagonals of the free rows where
  // `regularise`, and marks the blocks whose additions differ from the factorisation's.
  static void AddCompliance(FactorPattern& pattern, double* values, const FactorRows& rows,
                            const std::vector<char>* held, bool regularise);

  // The assembly of the last large set of plain pins' rows, planned straight from the entries
  // (the place in them of both entries of every product, in the order Assemble adds them):
  // while the set and its entries' layout stay, nothing needs looking up or copying before the
  // products.
  struct PinAssembly {
    FactorPattern* pattern = nullptr;
    std::vector<int> rows;
    int64_t layout = -1;  // the entries' layout it was planned for
    int64_t values = -1;  // the entries the pattern's factorisation was last made of
    std::vector<std::pair<int, int>> pairs;
    std::vector<double> weight;  // per product: the inverse mass of its coordinate
  };
  PinAssembly pinAssembly_;
  std::vector<std::unique_ptr<FactorPattern>> patterns_;
  FactorPattern* pattern_ = nullptr;  // the factorisation the next solve uses
  FactorPattern tiny_;                 // the factorisation of the last few-row set
  RowGroups groups_;                   // the factorisation of the last set split into groups
  bool byGroups_ = false;              // the groups' factorisation is the one in use
  LargeVector<int> structure_;         // the pattern asked for
  LargeVector<double> flat_;      // the Jacobian entries of the row set, row by row
  LargeVector<double> weighted_;  // the same, each times the inverse mass of its coordinate
  Eigen::VectorXd scatter_;       // buffer of FactoriseTiny, zero between uses
  std::vector<double> pairWork_;  // buffer of SolvePair
  std::vector<uint64_t> compliance_;  // buffers of FactorisedValues
  std::vector<double> values_;
  int64_t keptUses_ = 0;              // of the patterns' kept factorisations
  // A projection's row sets of some tens of rows are new at nearly every step: up to this size a
  // dense factorisation costs less than planning a sparse pattern for each.
  int denseLimit_ = 64;
  bool keepsFactors_ = true;
  int64_t count_ = 0;
  int64_t layoutWrites_ = 0;  // writes of any sparse pattern's laid out values so far
};

}  // namespace yb::dynamics
