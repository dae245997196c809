// The groups of a row set joined through the coordinates with mass they share, and each
// group's factorisation and solve.

#include "solver/dynamics/factorisation/RowGroups.h"

#include <algorithm>

namespace yb::dynamics {

namespace {

// One group's rows as the dense assembly reads them.
class GroupRows final : public FactorRows {
 public:
  GroupRows(const std::vector<int>& rows, const RowSpan* spans,
            const std::pair<int, double>* entries, const Eigen::VectorXd& invMass)
      : FactorRows(rows, entries, invMass), spans_(spans) {}
  const RowSpan* Spans() const override { return spans_; }

 private:
  const RowSpan* spans_;
};

}  // namespace

// Each row's weighted entries are spread over the coordinates (a buffer left zero again), and
// every row before it reads its own entries there: a product per entry of the pair, not one per
// pair of entries. An island of a poured heap holds some tens of rows.
bool AssembleDense(FactorPattern& p, const FactorRows& rows, const std::vector<char>* held,
                   Eigen::VectorXd& scatter) {
  const int n = rows.Count();
  p.matrix.setZero(n, n);
  p.diagonal.resize(n);
  bool contacts = false;
  const Eigen::VectorXd& invMass = rows.InvMass();
  if (scatter.size() != invMass.size()) scatter = Eigen::VectorXd::Zero(invMass.size());
  const std::pair<int, double>* entries = rows.Entries();
  const RowSpan* spans = rows.Spans();
  for (int i = 0; i < n; ++i) {
    const RowSpan& a = spans[i];
    contacts = contacts || a.compliance != 0;
    p.diagonal[i] = i * n + i;
    if (held != nullptr && (*held)[i]) {
      for (int j = 0; j < i; ++j)
        p.matrix(i, j) = 0.0;
      p.matrix(i, i) = 1.0;
      continue;
    }
    for (int k = a.begin; k < a.begin + a.count; ++k)
      scatter[entries[k].first] += entries[k].second * invMass[entries[k].first];
    for (int j = 0; j <= i; ++j) {
      if (held != nullptr && (*held)[j]) {
        p.matrix(i, j) = 0.0;
        continue;
      }
      const RowSpan& b = spans[j];
      double sum = 0;
      for (int k = b.begin; k < b.begin + b.count; ++k)
        sum += scatter[entries[k].first] * entries[k].second;
      p.matrix(i, j) = sum;
    }
    for (int k = a.begin; k < a.begin + a.count; ++k)
      scatter[entries[k].first] = 0;
  }
  return contacts;
}

int RowGroups::Root(int row) {
  while (parent_[row] != row) {
    parent_[row] = parent_[parent_[row]];
    row = parent_[row];
  }
  return row;
}

bool RowGroups::Split(const FactorRows& rows, int largest) {
  const int n = rows.Count();
  const RowSpan* spans = rows.Spans();
  const std::pair<int, double>* entries = rows.Entries();
  const Eigen::VectorXd& invMass = rows.InvMass();
  if (owner_.size() != static_cast<size_t>(invMass.size())) owner_.assign(invMass.size(), -1);
  parent_.resize(n);
  for (int r = 0; r < n; ++r)
    parent_[r] = r;
  reached_.clear();
  // Two rows reaching one coordinate join; the lower root stays, so a group's root is its first
  // row. A row's entries come body by body, and a body's coordinates mostly have one first row:
  // the row last joined needs no second look.
  for (int r = 0; r < n; ++r) {
    int joined = -1;
    for (int k = spans[r].begin; k < spans[r].begin + spans[r].count; ++k) {
      const int dof = entries[k].first;
      if (invMass[dof] == 0) continue;
      if (owner_[dof] < 0) {
        owner_[dof] = r;
        reached_.push_back(dof);
        continue;
      }
      if (owner_[dof] == joined) continue;
      joined = owner_[dof];
      const int a = Root(joined), b = Root(r);
      if (a != b) parent_[std::max(a, b)] = std::min(a, b);
    }
  }
  for (const int dof : reached_)
    owner_[dof] = -1;
  coordinates_ = static_cast<int>(reached_.size());
  groupOf_.assign(n, -1);
  count_ = 0;
  for (int r = 0; r < n; ++r) {
    const int root = Root(r);
    if (groupOf_[root] < 0) {
      groupOf_[root] = count_++;
      if (groups_.size() < static_cast<size_t>(count_)) groups_.emplace_back();
      groups_[count_ - 1].members.clear();
    }
    std::vector<int>& members = groups_[groupOf_[root]].members;
    members.push_back(r);
    if (static_cast<int>(members.size()) > largest) return false;
  }
  return count_ > 1;
}

bool RowGroups::Factorise(const FactorRows& rows) {
  const RowSpan* spans = rows.Spans();
  const Eigen::VectorXd& invMass = rows.InvMass();
  bool contacts = false;
  for (int g = 0; g < count_; ++g) {
    Group& group = groups_[g];
    group.rows.clear();
    group.spans.clear();
    for (const int m : group.members) {
      group.rows.push_back(rows.Rows()[m]);
      group.spans.push_back(spans[m]);
    }
    FactorPattern& p = group.pattern;
    p.n = static_cast<int>(group.members.size());
    p.dense = true;
    PlanDenseWhole(p);
    contacts = AssembleDense(p, GroupRows(group.rows, group.spans.data(), rows.Entries(), invMass),
                             nullptr, scatter_) ||
               contacts;
  }
  // More rows than coordinates they can move make J W J' singular, whatever the groups: only the
  // compliance makes it solvable (as FactorCache::Factorise decides for the whole).
  const bool singular = contacts && rows.Count() > coordinates_;
  regularised_ = false;
  if (!singular && FactoriseGroups(contacts ? 1e-9 : 0.0)) return true;
  if (!contacts) return false;
  for (int g = 0; g < count_; ++g) {
    Group& group = groups_[g];
    for (int i = 0; i < group.pattern.n; ++i)
      group.pattern.matrix(i, i) += group.spans[i].compliance;
  }
  regularised_ = true;
  return FactoriseGroups(0.0);
}

bool RowGroups::FactoriseGroups(double smallest) {
  for (int g = 0; g < count_; ++g)
    if (!FactoriseValues(groups_[g].pattern, smallest)) return false;
  return true;
}

void RowGroups::Solve(const Eigen::VectorXd& b, Eigen::VectorXd& x) {
  x.resize(b.size());
  for (int g = 0; g < count_; ++g) {
    Group& group = groups_[g];
    const int m = static_cast<int>(group.members.size());
    group.part.resize(m);
    for (int i = 0; i < m; ++i)
      group.part[i] = b[group.members[i]];
    SolveFactored(group.pattern, group.part, group.part);
    for (int i = 0; i < m; ++i)
      x[group.members[i]] = group.part[i];
  }
}

}  // namespace yb::dynamics
