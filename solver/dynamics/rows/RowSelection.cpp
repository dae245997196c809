#include "solver/dynamics/rows/RowSelection.h"

#include <algorithm>

#include "solver/dynamics/factorisation/DependentRows.h"

namespace yb::dynamics {

void RowSelection::Select(std::span<const Row> rows, const std::function<void()>& changed) {
  // Written in place, room for every row made: a pile's rows are selected several times a step.
  // The buffer only grows, and the solve's list is resized only when its length changes: a
  // small world's selections would otherwise spend more on sizing than on selecting.
  if (candidates_.size() < rows.size()) candidates_.resize(rows.size());
  int* const first = candidates_.data();
  int* candidate = first;
  // The rows that take part, as (constraint, goal, sub) in order, compared with the last set as
  // they are read: the set is nearly always the one of the last evaluation.
  size_t at = 0;
  bool same = true;
  bool others = false;  // rows other than contacts' take part
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (!row.candidate) continue;
    *candidate++ = static_cast<int>(i);
    // Contact rows are never dropped as redundant: their compliance keeps them solvable.
    if (row.contact >= 0) continue;
    others = true;
    if (same && at + 3 <= lastSignature_.size() && lastSignature_[at] == row.constraint &&
        lastSignature_[at + 1] == row.goal && lastSignature_[at + 2] == row.sub) {
      at += 3;
      continue;
    }
    if (same) {
      same = false;
      lastSignature_.resize(at);
    }
    lastSignature_.push_back(row.constraint);
    lastSignature_.push_back(row.goal);
    lastSignature_.push_back(row.sub);
  }
  const int count = static_cast<int>(candidate - first);
  if (same && at != lastSignature_.size()) {
    same = false;
    lastSignature_.resize(at);
  }
  if (!same) {
    active_.clear();
    for (int k = 0; k < count; ++k)
      if (rows[first[k]].contact < 0) active_.push_back(first[k]);
    changed();
  }
  // A pile's rows are all contacts': none is dropped, and they need not be read again.
  int solved = count;
  if (others) {
    solved = 0;
    for (int k = 0; k < count; ++k)
      if (!rows[first[k]].redundant) first[solved++] = first[k];
  }
  if (solveRows_.size() != static_cast<size_t>(solved)) solveRows_.resize(solved);
  std::copy(first, first + solved, solveRows_.begin());
}

// Rows that depend on others are dropped from the solve (their multipliers stay zero) and
// reported; consistent redundant constraints are then still satisfied by the others.
void RowSelection::FindRedundant(std::span<Row> rows, const std::pair<int, double>* entries,
                                 const Eigen::VectorXd& invMass, int coordinates, int records,
                                 const std::function<void(Row&)>& flag) {
  redundant_.clear();
  for (Row& row : rows)
    row.redundant = false;
  std::vector<DependenceRow> dependence;
  dependence.reserve(active_.size());
  for (const int r : active_)
    dependence.push_back({rows[r].constraint, entries + rows[r].begin, rows[r].count});
  std::vector<char> dependent;
  MarkDependentRows(dependence, records, invMass, coordinates, dependent);
  for (size_t j = 0; j < active_.size(); ++j)
    if (dependent[j]) flag(rows[active_[j]]);
  for (const Row& row : rows) {
    if (!row.redundant) continue;
    if (std::find(redundant_.begin(), redundant_.end(), row.constraint) != redundant_.end())
      continue;
    redundant_.push_back(row.constraint);
  }
}

}  // namespace yb::dynamics
