#pragma once
// The plan of J W J' for one pattern of rows, and the factorisation made in it. The matrix of a
// row set is assembled by a plan made once for its pattern: which Jacobian entries multiply into
// which place. Small row sets are factorised dense, in an envelope planned for the pattern;
// larger ones sparse, with the fill-reducing ordering and symbolic analysis of the pattern kept.
// A pattern knows nothing of the rows it stands for beyond their entry counts and coordinates:
// the caller gives it the rows' entries (as they are, and weighted by the inverse masses), holds
// rows by a flag per row, and adds the rows' compliance to the diagonals itself.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/SparseLdl.h"

namespace yb::dynamics {

// A pattern of rows: its plan, the values assembled in it and its factorisation.
struct FactorPattern {
  // Entries a and b of the row set, and their place. Their rows are not kept: a pile has
  // hundreds of thousands of products, and the rows follow from the structure (RowsOfEntries).
  struct Product {
    int a, b, slot;
  };
  // The products grouped by place. It follows from the plan alone, and a pile's is tens of
  // megabytes: patterns planned alike (CopyPlan) share it rather than each holding a copy.
  struct Grouping {
    LargeVector<std::pair<int, int>> pairs;      // the entries a and b of each product
    LargeVector<int> productSlot;                // where each product is added
    LargeVector<int> groupSlot;                  // per place: where it is
    LargeVector<std::pair<int, int>> groupRows;  // per place: the two rows it joins
  };
  const Grouping& Groups() const {
    static const Grouping none;
    return grouping != nullptr ? *grouping : none;
  }
  LargeVector<int> structure;     // every row's entry count, then every entry's coordinate
  LargeVector<Product> products;  // as the entries make them
  std::shared_ptr<const Grouping> grouping;  // null until the products are grouped
  std::vector<int> diagonal;               // per row: where its diagonal is
  bool regularised = false;                // contact rows' compliance is on the diagonal
  int coordinates = 0;                     // the coordinates with mass that the rows reach
  int n = 0;
  bool dense = false;
  Eigen::MatrixXd matrix;             // dense: the lower triangle
  std::vector<double> factor;         // dense: its Cholesky factor, row by row
  // dense: the original row of each row of the factor, where each factor row starts and the
  // last row each factor column reaches (all empty where it is factorised whole), and a
  // buffer of the solves
  std::vector<int> denseOrder, first, last;
  std::vector<double> work;
  // sparse: the matrix laid out as `ldl` reads it. Every factorisation assembles it whole
  // first; the places L fills in, where they are laid out (a small factor's), keep their zero.
  // Each pattern reads it only while its own factorisation is made, so patterns planned alike
  // (CopyPlan) share one: a pile's is megabytes.
  std::shared_ptr<LargeVector<double>> laidOut;
  double* LaidOut() const { return laidOut != nullptr ? laidOut->data() : nullptr; }
  std::vector<int> order;             // sparse: the place of each row in the ordering
  SparseLdl ldl;                      // sparse: its factorisation, in that order
  LargeVector<double> factored;  // per place, the value the factorisation was made of
  // Sparse by supernodes, where the values were compared with `factored` (empty where not):
  // per supernode, whether its block's values changed since the factorisation. Per row: what
  // the factorisation had added to its diagonal.
  std::vector<char> changedBlocks;
  std::vector<double> added;
  // The rows `factored` was held with (empty where not known), and the write of a sparse
  // layout (counted by the factorisation in use) that was this pattern's last: a layout shared with patterns planned
  // alike holds this one's values only while no other pattern has written it since.
  std::vector<char> heldInFactored;
  int64_t layoutWritten = -1;
  // Per row, the places of `Groups()` it joins (its diagonal's first), by where each row's
  // list begins: a pivot that holds or frees a few rows of a pile rewrites only their places.
  // A pile's list is megabytes, written whole once made: its memory is not cleared first.
  std::vector<int> placesOfRowBegin;
  LargeVector<int> placesOfRow;
  // The Jacobian entries the factorisation was made of (empty when not known), and whether it
  // held no row fixed.
  LargeVector<double> entries;
  bool entriesHeldNone = false;
  // The matrix before any row is held, per place, and the entries it was assembled from.
  LargeVector<double> assembled;
  LargeVector<double> assembledFrom;
  bool keepsAssembled = false;  // once a bounded solve has held rows of the pattern
  bool grouped = false;  // the products are grouped by place (at the second assembly)
  Eigen::VectorXd permuted;      // the right-hand side in the factor's order, solved in place
  int64_t lastUse = 0;
  // A factorisation, dense or by rows, and what it was made of beyond the plan: the rows held (as
  // given, or none), each row's compliance (as bits) and the rounding mode, and the values of the
  // matrix before compliance. The same plan given all of these to the bit makes the same factor
  // to the bit. Only what solves read is kept: a dense factor's rows within their envelope, one
  // after another, or the values of a factor by rows (SparseLdl::CopyFactorTo).
  struct KeptFactor {
    std::vector<char> held;
    std::vector<uint64_t> compliance;
    int rounding = 0;
    std::vector<double> values;
    std::vector<double> factor;
    bool regularised = false;
    int64_t lastUse = 0;
  };
  // Dense or by rows: factorisations of this plan with other rows held, kept for a pivoting that
  // holds them again over the same matrix (see FactorCache::Factorise). A new plan forgets them.
  std::vector<KeptFactor> keptFactors;
};

// Plans the pattern of n rows whose entry counts and coordinates `structure` lists (every row's
// entry count, then every entry's coordinate): every product's place in the matrix values and,
// for the sparse factorisation, a fill-reducing ordering of the rows and its symbolic analysis.
// `invMass` is per coordinate; coordinates without mass do not count among those the rows reach.
void PlanPattern(FactorPattern& p, const LargeVector<int>& structure, int n, bool dense,
                 const Eigen::VectorXd& invMass);
// Makes `to` the plan `from` was made as, with its factorisation and what that was made of,
// but none of the values being assembled.
void CopyPlan(const FactorPattern& from, FactorPattern& to);
// Plans a dense pattern to be factorised whole, in its own order.
void PlanDenseWhole(FactorPattern& p);
// The Cholesky factor of an n by n matrix factorised whole, in its own order, as a dense pattern
// planned by PlanDenseWhole makes it: `lower` holds the matrix row by row (its lower triangle is
// read), `l` receives the factor row by row with the reciprocals of its diagonal. False where
// a pivot is not above `smallest` times its diagonal.
bool CholeskyWhole(const double* lower, int n, double* l, double smallest);
// Solves in place with such a factor, as SolveFactored solves with the pattern's.
void SolveCholeskyWhole(const double* l, int n, double* x);

// The row of each entry of the pattern's row set.
LargeVector<int> RowsOfEntries(const FactorPattern& p);
// Groups the products by their place (`rowOf`: the row of each entry).
void GroupProducts(FactorPattern& p, const LargeVector<int>& rowOf);
// Adds the products of the row set's entries into the matrix values: `flat` holds the entries
// row by row, `weighted` each times the inverse mass of its coordinate. Grouped, then as the
// products were made; both give the same sums to the bit.
void Assemble(const FactorPattern& p, const double* weighted, const double* flat, double* values);
void AssembleUngrouped(const FactorPattern& p, const double* weighted, const double* flat,
                       double* values);
// Sets the places of held rows to those of the identity and the others to `from` where it is
// given, and keeps the values the factorisation is made of; true when they changed.
bool HoldAndCompare(FactorPattern& p, double* values, const std::vector<char>* held,
                    const double* from = nullptr);
// Whether HoldChangedRows may stand for HoldAndCompare from the matrix before holding.
bool FewHoldsChanged(const FactorPattern& p, const std::vector<char>* held);
// HoldAndCompare from the matrix before holding, over the places of the rows held or freed since
// the last factorisation only.
bool HoldChangedRows(FactorPattern& p, double* values, const std::vector<char>* held);
// Factorises the pattern's present values; false when a pivot is not above `smallest` times
// its diagonal.
bool FactoriseValues(FactorPattern& p, double smallest);

// Solves with the pattern's factorisation; b and x may be the same vector.
void SolveFactored(FactorPattern& p, const Eigen::VectorXd& b, Eigen::VectorXd& x);
// Two solves at once, in place; `work` is a buffer.
void SolveFactoredPair(FactorPattern& p, Eigen::VectorXd& a, Eigen::VectorXd& b,
                       std::vector<double>& work);

// A forward solve of a sparse factorisation (by supernodes) for a right-hand side nonzero in a
// few rows: the supernodes it reaches, and its values on their columns in that order.
struct ForwardSolve {
  std::vector<int> reach;
  std::vector<double> values;
};
// The forward solve of the right-hand side that `work` holds on the rows `nonzero` (and nowhere
// else), which leaves `work` zero; `column` (zero between uses, a value per row) and `place` are
// buffers.
void ForwardSolveOf(const FactorPattern& p, const std::vector<int>& nonzero,
                    Eigen::VectorXd& work, Eigen::VectorXd& column, std::vector<int>& place,
                    ForwardSolve& out);
// e_i' A^-1 e_j for the right-hand sides e_i and e_j of two forward solves.
double ProductOf(const FactorPattern& p, const ForwardSolve& a, const ForwardSolve& b);

}  // namespace yb::dynamics
