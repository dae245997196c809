// The solves of J W J' over sets of rows.

#include "solver/dynamics/factorisation/RowSolves.h"

#include <array>

#include "solver/dynamics/DynamicsError.h"

namespace yb::dynamics {

// The view holds raw pointers into the arrays, so it is made anew for each product and not stored:
// growing the vectors could move what it points to.
RowEntries RowSolves::Entries() const {
  return RowEntries{arrays_.entries.data(), arrays_.kin.invMass.data(), arrays_.kin.DofCount()};
}

void RowSolves::HoldSpans(const std::vector<int>& rows) { rowSpans_.Hold(rows, SpanOfRow()); }

const RowSpan* RowSolves::SpansOf(const std::vector<int>& rows) {
  return rowSpans_.Of(rows, SpanOfRow());
}

void RowSolves::Multiply(const std::vector<int>& rows, const Eigen::VectorXd& x,
                         Eigen::VectorXd& out) {
  rowSpans_.Multiply(rows, SpanOfRow(), Entries(), x, out);
}

void RowSolves::MultiplyHolding(const std::vector<int>& rows, const Eigen::VectorXd& x,
                                Eigen::VectorXd& out) {
  // Named so that it lives to the end of the function and spans the product; an unnamed temporary
  // would be destroyed before Multiply runs.
  const RowSpans::Held spans(rowSpans_, rows, SpanOfRow());
  Multiply(rows, x, out);
}

// Each factorisation builds one as a temporary, for its own row list, so the spans kept here serve
// that one call and are not carried over to another set.
class RowSolves::FactorisedRows final : public FactorRows {
 public:
  FactorisedRows(RowSolves& solves, const std::vector<int>& rows);
  const RowSpan* Spans() const override;

 private:
  RowSolves& solves_;
  // Null until Spans is first called; mutable because that const call fills it.
  mutable const RowSpan* spans_ = nullptr;
};

RowSolves::FactorisedRows::FactorisedRows(RowSolves& solves, const std::vector<int>& rows)
    : FactorRows(rows, solves.arrays_.entries.data(), solves.arrays_.kin.invMass),
      solves_(solves) {
  const RowSolveArrays& arrays = solves.arrays_;
  // Taken when the object is built, so each factorisation sees the counts of layout and values as
  // they stand at its start.
  pins = {arrays.pins.Only(), arrays.entryLayout, arrays.entryValues};
}

const RowSpan* RowSolves::FactorisedRows::Spans() const {
  if (spans_ == nullptr) spans_ = solves_.SpansOf(Rows());
  return spans_;
}

void RowSolves::FactoriseTiny(RowSolveOwner& owner, const std::vector<int>& rows,
                              const std::vector<char>* held) {
  // The owner is told before the attempt, so it hears of it even when the factorisation fails and
  // this throws.
  owner.Refactorised();
  if (!factors_.FactoriseTiny(FactorisedRows(*this, rows), held))
    throw DynamicsError{kErrSingular, "the constraints cannot be solved together"};
}

void RowSolves::Factorise(RowSolveOwner& owner, const std::vector<int>& rows,
                          const std::vector<char>* held, const KeptFactorisation* keeper) {
  owner.Refactorised();
  const std::array<KeptFactorisation, 2>& kept = bounded_.Kept();
  // The patterns that other solves still need, which this factorisation must not take over. The
  // caller's own place stays null: with keeper at kept[0], the cache gets {null, kept[1].pattern}.
  // Without a keeper both are passed.
  std::array<const FactorPattern*, 2> keptElsewhere{};
  // The keeper is recognised by its address, so it must point into the solver's own pair; an equal
  // copy would not match.
  for (size_t k = 0; k < kept.size(); ++k)
    if (&kept[k] != keeper) keptElsewhere[k] = kept[k].pattern;
  if (!factors_.Factorise(FactorisedRows(*this, rows), held, keptElsewhere))
    throw DynamicsError{kErrSingular, "the constraints cannot be solved together"};
}

void RowSolves::FactoriseByGroups(RowSolveOwner& owner, const std::vector<int>& rows) {
  owner.Refactorised();
  const std::array<KeptFactorisation, 2>& kept = bounded_.Kept();
  // No bounded solve is the caller here, so there is no keeper to leave out and both kept patterns
  // are protected.
  const std::array<const FactorPattern*, 2> keptElsewhere{kept[0].pattern, kept[1].pattern};
  if (!factors_.FactoriseByGroups(FactorisedRows(*this, rows), keptElsewhere))
    throw DynamicsError{kErrSingular, "the constraints cannot be solved together"};
}

// Joins the solver to the row arrays and to the owner for one bounded solve. It holds references
// alone, so it must not outlive either.
class RowSolves::BoundedView final : public BoundedRows {
 public:
  BoundedView(RowSolves& solves, RowSolveOwner& owner)
      : BoundedRows(solves.arrays_.entries.data(), solves.arrays_.kin.invMass),
        solves_(solves),
        owner_(owner) {}
  RowSpan Span(int row) const override { return solves_.Span(row); }
  bool IsContact(int row) const override { return solves_.arrays_.rows[row].contact >= 0; }
  double FrictionCoefficient(int row) const override {
    const Row& r = solves_.arrays_.rows[row];
    // Zero for a row that is not friction or belongs to no contact; the test also keeps a negative
    // contact from reaching the owner as a manifold.
    if (!r.friction || r.contact < 0) return 0.0;
    return owner_.ManifoldFriction(r.contact);
  }
  void HoldSpans(const std::vector<int>& rows) override { solves_.HoldSpans(rows); }
  void ReleaseSpans() override { solves_.rowSpans_.Release(); }
  const RowSpan* Spans(const std::vector<int>& rows) override { return solves_.SpansOf(rows); }
  void Multiply(const std::vector<int>& rows, const Eigen::VectorXd& x,
                Eigen::VectorXd& out) override {
    solves_.Multiply(rows, x, out);
  }
  void Factorise(const std::vector<int>& rows, const std::vector<char>* held,
                 const KeptFactorisation* keeper, bool direct) override {
    // The direct path has no use for the keeper, so it is dropped there. Both paths notify the
    // owner themselves.
    if (direct)
      solves_.FactoriseTiny(owner_, rows, held);
    else
      solves_.Factorise(owner_, rows, held, keeper);
  }
  // Passes on the same notice that the two factorising paths above give, for a factorisation made
  // without them.
  void FactorisedAlone() override { owner_.Refactorised(); }

 private:
  RowSolves& solves_;
  RowSolveOwner& owner_;
};

void RowSolves::SolveBounded(RowSolveOwner& owner, const std::vector<int>& rows,
                             const Eigen::VectorXd& b, const Eigen::VectorXd& lower,
                             const Eigen::VectorXd& upper, Eigen::VectorXd& x,
                             std::vector<Bound>* start, Pivoting pivoting, Keeping keeping,
                             bool takeNothing, Passes passes,
                             const BoundedSolver::SameRows* same) {
  // On the stack for this call only. The solver's requests for spans, products and factorisations
  // come back through it, so a DynamicsError for a singular set starts inside the Solve below.
  BoundedView view(*this, owner);
  bounded_.Solve(view, rows, b, lower, upper, x, start, pivoting, keeping, takeNothing, passes,
                 same);
}

}  // namespace yb::dynamics
