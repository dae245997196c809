#pragma once
// The spans of the rows of a solve, and products by J W J' over them. A row's RowSpan is what the
// products, residuals and factorisations of a solve read of it: a row's record is two cache lines
// of which they need these, and a pile's products pass over tens of thousands of rows several
// times a pivot. The rows are read only through a callable that gives a row's span by its index
// among all rows, and the entries and inverse masses through RowEntries.

#include <cstdint>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/factorisation/FactorCache.h"

namespace yb::dynamics {

// What a product by J W J' reads besides the rows' spans.
struct RowEntries {
  const std::pair<int, double>* entries;  // every row's (coordinate, value), which spans index
  const double* invMass;                  // per coordinate
  int coordinates;
};

class RowSpans {
 public:
  // Makes the spans of the rows the ones held: those of the bounded solve under way, made once
  // for all its products until released (the rows cannot change during the solve, their entries
  // neither); any other row set's spans are gathered for each product. `spanOf(row)` gives a
  // row's span by its index among all rows.
  template <class SpanOf>
  void Hold(const std::vector<int>& rows, SpanOf&& spanOf) {
    held_ = nullptr;
    spans_.resize(rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
      spans_[r] = spanOf(rows[r]);
    held_ = &rows;
    rowsByDof_.check = RowsByDof::Check::Pending;
  }
  void Release() { held_ = nullptr; }
  bool Holds(const std::vector<int>& rows) const { return held_ == &rows; }

  // The spans of the rows, in their order: the held ones, or gathered anew.
  template <class SpanOf>
  const RowSpan* Of(const std::vector<int>& rows, SpanOf&& spanOf) {
    if (Holds(rows)) return spans_.data();
    gathered_.resize(rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
      gathered_[r] = spanOf(rows[r]);
    return gathered_.data();
  }

  // J W J' x over the rows.
  template <class SpanOf>
  void Multiply(const std::vector<int>& rows, SpanOf&& spanOf, const RowEntries& at,
                const Eigen::VectorXd& x, Eigen::VectorXd& out) {
    const int n = static_cast<int>(rows.size());
    const bool held = Holds(rows);
    // Spans not held are gathered at a cost, which a product with no row pushed (a bounded solve
    // starting with every row free) does without; held ones are looked for as they are pushed.
    if (!held && NonePushed(x, n)) {
      out.setZero(n);
      return;
    }
    Product(Of(rows, spanOf), n, held, at, x, out);
  }

  // Releases the held spans when it goes.
  class Held {
   public:
    template <class SpanOf>
    Held(RowSpans& spans, const std::vector<int>& rows, SpanOf&& spanOf) : spans_(spans) {
      spans.Hold(rows, spanOf);
    }
    ~Held() { spans_.Release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    RowSpans& spans_;
  };

 private:
  // The rows of the bounded solve under way by the coordinates they reach, for its products that
  // push a few rows: a row that reaches no pushed coordinate is a sum of zeros, +0, and is not
  // read. Made of the rows' places and coordinates when it was made, and kept for every later
  // solve whose rows have the same (a pile's rows are built again at each evaluation, but in the
  // same places and over the same contacts).
  struct RowsByDof {
    std::vector<std::pair<int, int>> spans;  // of each row: where its entries begin, how many
    int first = 0;                           // the place of dofs[0] in the entries
    LargeVector<int> dofs;      // the coordinate of each place from the rows' first to their last
    std::vector<int> begin;     // of each coordinate: where its rows are in `at`
    LargeVector<int> at;        // the rows of each coordinate, by coordinate
    std::vector<char> reached;  // of each row, by the pushed coordinates; zero between uses
    std::vector<int> rows;      // the rows reached in the product under way
    enum class Check : uint8_t { Pending, Fits, Unusable } check = Check::Pending;
  };

  static bool NonePushed(const Eigen::VectorXd& x, int n);
  void Product(const RowSpan* spans, int n, bool held, const RowEntries& at,
               const Eigen::VectorXd& x, Eigen::VectorXd& out);
  RowsByDof* HeldRowsByDof(const RowEntries& at);
  bool RowsByDofFits(const RowSpan* spans, int n, const RowEntries& at) const;
  bool MakeRowsByDof(const RowSpan* spans, int n, const RowEntries& at);

  const std::vector<int>* held_ = nullptr;
  std::vector<RowSpan> spans_, gathered_;
  RowsByDof rowsByDof_;
  Eigen::VectorXd scatter_;  // buffer of the products, zero between uses
};

}  // namespace yb::dynamics
