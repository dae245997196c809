#pragma once
// The rows a factorisation of J W J' is asked for, as it reads them: where each row's entries are,
// its compliance, the entries themselves and the inverse mass of each coordinate.

#include <cstdint>
#include <utility>
#include <vector>

#include <Eigen/Core>

namespace yb::dynamics {

// Where a row's entries are and its compliance: what the products, residuals and
// factorisations of a solve read of each row.
struct RowSpan {
  int begin = 0, count = 0;
  double compliance = 0;
};

// The rows a factorisation is asked for, as it reads them.
class FactorRows {
 public:
  FactorRows(const std::vector<int>& rows, const std::pair<int, double>* entries,
             const Eigen::VectorXd& invMass)
      : rows_(rows), entries_(entries), invMass_(invMass) {}
  FactorRows(const FactorRows&) = delete;
  FactorRows& operator=(const FactorRows&) = delete;
  // The rows by their index among all rows: what names the row set.
  const std::vector<int>& Rows() const { return rows_; }
  int Count() const { return static_cast<int>(rows_.size()); }
  // Every row's Jacobian entries (coordinate, value), which the spans index.
  const std::pair<int, double>* Entries() const { return entries_; }
  // Per coordinate.
  const Eigen::VectorXd& InvMass() const { return invMass_; }
  // Per row of the set, in its order. Asked only where the factorisation reads them: a set of
  // plain pins' rows whose planned assembly holds does not.
  virtual const RowSpan* Spans() const = 0;

  // Where every row is a plain pin's: the assembly of a large set may then be planned straight
  // from the entries' places. `layout` changes whenever which coordinate each entry stands for
  // and where it is may have changed, `values` whenever the entries were made anew.
  struct PinEntries {
    bool onlyPlainPins = false;
    int64_t layout = -1, values = -1;
  };
  PinEntries pins;

 protected:
  ~FactorRows() = default;

 private:
  const std::vector<int>& rows_;
  const std::pair<int, double>* entries_;
  const Eigen::VectorXd& invMass_;
};

}  // namespace yb::dynamics
