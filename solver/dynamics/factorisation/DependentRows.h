#pragma once
// The rows of a set that depend on the others in the mass metric: redundant constraints, whose
// multipliers the solve leaves at zero while the others still hold them.

#include <utility>
#include <vector>

#include <Eigen/Core>

namespace yb::dynamics {

// A row of the set: the record it belongs to (a constraint's index) and its Jacobian entries
// (coordinate, value).
struct DependenceRow {
  int record;
  const std::pair<int, double>* entries;
  int count;
};

// Marks the rows that depend on those before them (in the mass metric, `invMass` per
// coordinate, `coordinates` of them), by a sparse factorisation of J W J' that drops the rows
// whose pivots vanish. The rows of a record (`records` of them) are ordered together, so that of
// two records that repeat each other, all the rows of one are marked.
void MarkDependentRows(const std::vector<DependenceRow>& rows, int records,
                       const Eigen::VectorXd& invMass, int coordinates,
                       std::vector<char>& dependent);

}  // namespace yb::dynamics
