#pragma once
// The bounded solve of (J W J') x = b over a set of rows, each multiplier between its bounds: a
// pivoting that clamps the rows leaving their bounds and frees the clamped rows no longer needed.
// Contact rows split into islands that do not act on each other; islands of a few rows are
// pivoted in arrays on the stack; a pile's solves of its accelerations and velocities each keep
// their factorisation for the next (see KeptFactorisation). The rows are read, multiplied and
// factorised through BoundedRows.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/factorisation/FactorCache.h"
#include "solver/dynamics/factorisation/KeptFactorisation.h"

namespace yb::dynamics {

// Where a row of a bounded solve stands: free, or clamped at one of its bounds.
enum class Bound : uint8_t { Free, AtLower, AtUpper };
// An exact pivoting, or a start for sweeps, which clamps every row outside its bounds at once
// and frees none again: it ends once no free row leaves its bounds.
enum class Pivoting : uint8_t { Exact, StartForSweeps };
// Whether a bounded solve is one of several passes over the same rows, matrix and right-hand
// side that differ in their bounds alone (an impact's friction bounds, which follow its normal
// impulses): the first pass keeps what no bound changes, and each pass after it takes that again.
enum class Passes : uint8_t { One, First, Again };
// Which kept factorisation a pile's exact solve keeps and solves against: a pile solves its
// accelerations at every evaluation and its velocities after every step, each of them from
// nearly the matrix of the time before.
enum class Keeping : uint8_t { None, Accelerations, Velocities };

// What a bounded solve reads of the rows (by their index among all rows), and asks of whoever
// owns them: products by J W J', and factorisations in the cache.
class BoundedRows {
 public:
  BoundedRows(const std::pair<int, double>* entries, const Eigen::VectorXd& invMass)
      : entries_(entries), invMass_(invMass) {}
  BoundedRows(const BoundedRows&) = delete;
  BoundedRows& operator=(const BoundedRows&) = delete;
  // Every row's Jacobian entries (coordinate, value).
  const std::pair<int, double>* Entries() const { return entries_; }
  // Per coordinate.
  const Eigen::VectorXd& InvMass() const { return invMass_; }

  virtual RowSpan Span(int row) const = 0;
  // Whether the row is a contact's (only contact rows are split into islands).
  virtual bool IsContact(int row) const = 0;
  // Of a contact's friction row, the larger of its manifold's friction coefficients; zero for
  // any other row.
  virtual double FrictionCoefficient(int row) const = 0;
  // The spans of the rows of a solve, held for all its products until ReleaseSpans.
  virtual void HoldSpans(const std::vector<int>& rows) = 0;
  virtual void ReleaseSpans() = 0;
  // The spans of the rows, in their order.
  virtual const RowSpan* Spans(const std::vector<int>& rows) = 0;
  // out = J W J' x over the rows.
  virtual void Multiply(const std::vector<int>& rows, const Eigen::VectorXd& x,
                        Eigen::VectorXd& out) = 0;
  // Factorises J W J' over the rows in the cache (see FactorCache::Factorise; `direct`:
  // FactorCache::FactoriseTiny), for the kept factorisation `keeper` when given; throws where
  // they cannot be solved together.
  virtual void Factorise(const std::vector<int>& rows, const std::vector<char>* held,
                         const KeptFactorisation* keeper, bool direct) = 0;
  // Told when the solve has put a factorisation of its own in the cache's few-row pattern.
  virtual void FactorisedAlone() = 0;

 protected:
  ~BoundedRows() = default;

 private:
  const std::pair<int, double>* entries_;
  const Eigen::VectorXd& invMass_;
};

class BoundedSolver {
 public:
  // A run of bounded solves over the same rows with the same entries, from one to the next of
  // which only the right-hand side and the bounds move (the friction rounds of one evaluation).
  // The solves made under it take the islands that the first of them found, and each small
  // island's J W J' that the second found; what one run found serves no other, so a later run
  // finds them anew.
  class SameRows {
   public:
    SameRows(const SameRows&) = delete;
    SameRows& operator=(const SameRows&) = delete;

   private:
    friend class BoundedSolver;
    explicit SameRows(uint64_t run) : run_(run) {}
    const uint64_t run_;
  };

  // Solves with the factorisations of `factors`, which must outlive the solver.
  explicit BoundedSolver(FactorCache& factors) : factors_(factors) {}
  BoundedSolver(const BoundedSolver&) = delete;
  BoundedSolver& operator=(const BoundedSolver&) = delete;

  // A new run of solves over the same rows; its caller promises that every solve made under it
  // is given the same rows with the same entries.
  SameRows RepeatRows() { return SameRows(++runs_); }

  // Solves (J W J') x = b over the rows with x bounded per row; returns x per row. `start`, when
  // given, is where the pivoting starts (per row, free or clamped at a bound) and receives where
  // it ended. `takeNothing`: a few rows that no multiplier at all answers take that answer
  // exactly, not the pivoting's rounding of it. `same`: the run of solves over the same rows
  // this one belongs to, if any.
  void Solve(BoundedRows& view, const std::vector<int>& rows, const Eigen::VectorXd& b,
             const Eigen::VectorXd& lower, const Eigen::VectorXd& upper, Eigen::VectorXd& x,
             std::vector<Bound>* start, Pivoting pivoting, Keeping keeping, bool takeNothing,
             Passes passes = Passes::One, const SameRows* same = nullptr);

  // The kept factorisations: of the accelerations, then of the velocities.
  std::array<KeptFactorisation, 2>& Kept() { return kept_; }
  KeptFactorisation& Kept(Keeping keeping) {
    return kept_[keeping == Keeping::Accelerations ? 0 : 1];
  }
  // Whether bounded solves of a few rows take their own path (on by default; off, they take the
  // general one, which gives the same answers bit for bit).
  void SetTinySolves(bool on) { tinySolves_ = on; }
  // How many pivots the exact solves of large islands made (each changes which rows are clamped
  // and solves again).
  int64_t Pivots() const { return pivotCount_; }

 private:
  // What the first of several passes keeps of an island for those after it: every pass starts
  // with every row free, so its first pivot reads no bound and is the same in each, as is the
  // island's J W J' (the few-row paths', which they assemble themselves).
  // The few-row paths keep the factors of the island's last few pivots as well, each by the rows
  // it held (a bit a row): over the same matrix, a pivot that holds the same rows makes the same
  // factor, and a round's or pass's pivoting mostly starts where the one before ended.
  struct FirstPivot {
    std::vector<double> x, residual, matrix, factor;
    bool regularised = false;  // whether its factorisation carried the compliance
    static constexpr int kHeldFactors = 4;
    std::array<uint64_t, kHeldFactors> heldSets{};
    std::array<bool, kHeldFactors> heldRegularised{};
    std::vector<double> heldFactors;  // heldCount factors, kept in turn
    int heldCount = 0, heldNext = 0;
    // Forgets all it kept, keeping its buffers.
    void Forget() {
      x.clear();
      residual.clear();
      matrix.clear();
      factor.clear();
      heldFactors.clear();
      heldCount = heldNext = 0;
    }
  };
  // The first pivot of the island under way: taken where `take`, else recorded where given.
  // `firstPivot`: whether the solves repeat their first pivot (passes) or only their matrix (a
  // run over the same rows, whose right-hand sides and starts move), which is all they keep then.
  struct PivotKept {
    FirstPivot* pivot = nullptr;
    bool take = false;
    bool firstPivot = true;
  };
  // What the first pass kept: its rows and right-hand side (which the passes after it must
  // repeat), its islands (`islands` 0 until split) and their first pivots. A run over the same
  // rows keeps the same, less the right-hand side and each pivot but the matrix (`firstPivots`
  // false), for the run `run`.
  struct PassesKept {
    bool taking = false;
    bool firstPivots = true;
    uint64_t run = 0;
    std::vector<int> rows;
    Eigen::VectorXd b;
    int islands = 0;
    std::vector<int> grouped, offsets;
    std::vector<FirstPivot> pivots;
    PivotKept Of(int island) {
      return pivots.size() > static_cast<size_t>(island)
                 ? PivotKept{&pivots[island], taking, firstPivots}
                 : PivotKept{};
    }
  };
  // Whether the solve is a pass that can keep or take a first pass's work, and if so makes
  // `passesKept_` ready for it.
  bool PrepareKeptPasses(const std::vector<int>& rows, const Eigen::VectorXd& b,
                         std::vector<Bound>* start, Pivoting pivoting, Keeping keeping,
                         Passes passes);
  // What a solve of the run `same` takes or keeps (`sameRowsKept_`), made ready for it; null
  // where it is of none.
  PassesKept* PrepareSameRows(const std::vector<int>& rows, Pivoting pivoting,
                              const SameRows* same);
  // The pivoting over rows that are one island; `direct` assembles each factorisation straight
  // into a dense matrix, without a planned pattern.
  void SolveIsland(BoundedRows& view, const std::vector<int>& rows, const Eigen::VectorXd& b,
                   const Eigen::VectorXd& lower, const Eigen::VectorXd& upper,
                   Eigen::VectorXd& x, std::vector<Bound>* start, Pivoting pivoting,
                   Keeping keeping, bool direct, PivotKept kept);
  // Solves contact rows island by island (rows that reach no common free coordinate, directly or
  // through other rows, do not act on each other); false, having done nothing, for one island.
  bool SolveByIslands(BoundedRows& view, const std::vector<int>& rows,
                      const Eigen::VectorXd& b, const Eigen::VectorXd& lower,
                      const Eigen::VectorXd& upper, Eigen::VectorXd& x,
                      std::vector<Bound>* start, Keeping keeping, PassesKept* passes);
  // The islands SolveByIslands splits the rows into, in its scratch; their count.
  int FindIslands(BoundedRows& view, const std::vector<int>& rows);
  // The exact pivoting over a few rows (at most FactorCache::kTinyRows), island by island where
  // SolveByIslands would split them, each island by SolveTinyIsland.
  void SolveTiny(BoundedRows& view, const std::vector<int>& rows, const Eigen::VectorXd& b,
                 const Eigen::VectorXd& lower, const Eigen::VectorXd& upper, Eigen::VectorXd& x,
                 std::vector<Bound>* start);
  // SolveIsland's exact pivoting over an island of a few rows, in arrays on the stack: `state`
  // is each row's start and receives where it ended.
  void SolveTinyIsland(BoundedRows& view, const int* rows, int n, const double* b,
                       const double* lower, const double* upper, double* x, Bound* state,
                       PivotKept kept);
  // SolveIsland's direct pivoting (see SolveByIslands) over an island of more rows than a tiny
  // one and at most kDirectIslandRows, in arrays on the stack, to the bit: sticking friction may
  // end as far past its bound as `keeping` lets it, and the pivots are counted.
  void SolveSmallIsland(BoundedRows& view, const int* rows, int n, const double* b,
                        const double* lower, const double* upper, double* x, Bound* state,
                        Keeping keeping, PivotKept kept);
  // The pivoting of both, over at most N rows: exactly N where N is a tiny count, so that the
  // loops over them unroll, else `count`. `allowance` (null: none) is how much further than the
  // rounding each free row may end outside its bounds.
  template <int N>
  void SolveTinyIslandOf(BoundedRows& view, const int* rows, int count, const double* b,
                         const double* lower, const double* upper, const double* allowance,
                         bool countPivots, double* x, Bound* state, PivotKept kept);

  FactorCache& factors_;
  std::array<KeptFactorisation, 2> kept_;
  bool tinySolves_ = true;
  int64_t pivotCount_ = 0;
  Eigen::VectorXd scatter_;  // buffer of the few-row paths, zero between uses
  // The buffers of SolveByIslands: the island of each row (with the first row on each coordinate
  // and the coordinates that have one), the rows grouped by island, and one island's part of the
  // problem.
  struct IslandScratch {
    std::vector<int> parent, owner, owned, members, offsets, rows;
    Eigen::VectorXd b, lower, upper, x;
    std::vector<Bound> start;
  };
  IslandScratch islandScratch_;
  PassesKept passesKept_;
  // What the run of solves over the same rows under way keeps, and how many runs were begun.
  PassesKept sameRowsKept_;
  uint64_t runs_ = 0;
  // The buffers of SolveIsland, kept so that a solve per impact allocates nothing.
  struct BoundedScratch {
    std::vector<Bound> own;
    std::vector<char> held;
    std::vector<int> freeRows;
    Eigen::VectorXd clamped, rhs, solution, pushed, residual, pastBound;
  };
  BoundedScratch boundedScratch_;
};

}  // namespace yb::dynamics
