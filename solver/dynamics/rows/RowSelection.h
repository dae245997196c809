#pragma once
// The rows of a solve: the candidate rows, less those that depend on the others. The set is
// nearly always the one of the last evaluation, so it is compared with that one as it is read,
// and the redundant rows, which a factorisation finds, are looked for again only when it changes.
// The rows are read as they are given to each call; the selection keeps only row indices.

#include <functional>
#include <span>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/rows/Row.h"

namespace yb::dynamics {

class RowSelection {
 public:
  // Selects the candidate rows of `rows`, in order, less those flagged redundant. When the rows
  // other than contacts' that take part are not the last selection's, calls `changed` with them
  // (Active()) set, before the redundant rows are left out: it is to flag those anew.
  void Select(std::span<const Row> rows, const std::function<void()>& changed);

  // Flags the active rows that depend on the others (in the mass metric, `invMass` per
  // coordinate, `coordinates` of them; `records` of them), clearing every row's flag first;
  // `flag` flags a row (and whatever outlives the build). Lists the records of the rows flagged,
  // each once, in the order of the rows.
  void FindRedundant(std::span<Row> rows, const std::pair<int, double>* entries,
                     const Eigen::VectorXd& invMass, int coordinates, int records,
                     const std::function<void(Row&)>& flag);

  const std::vector<int>& Rows() const { return solveRows_; }  // the rows of the solve
  const std::vector<int>& Active() const { return active_; }   // its candidate rows but contacts'
  const std::vector<int>& Redundant() const { return redundant_; }  // records, as last found

 private:
  std::vector<int> active_;         // candidate rows but contacts' of the last selection
  std::vector<int> lastSignature_;  // (constraint, goal, sub) of each of them
  std::vector<int> candidates_;     // buffer of Select
  std::vector<int> solveRows_;      // candidate rows that are independent
  std::vector<int> redundant_;      // records of the rows last found redundant
};

}  // namespace yb::dynamics
