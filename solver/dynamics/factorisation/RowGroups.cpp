// The groups of a row set joined through the coordinates with mass they share, and each
// group's factorisation and solve.

#include "solver/dynamics/factorisation/RowGroups.h"

#include <algorithm>

namespace yb::dynamics {

namespace {

// J W J' of n rows into their lower triangle through store(i, j, value), with the rows marked in
// `held` those of the identity; whether any row has compliance. Each row's weighted entries are
// spread over the coordinates (a buffer left zero again), and every row before it reads its own
// entries there: a product per entry of the pair, not one per pair of entries. An island of a
// poured heap holds some tens of rows.
template <class Store>
bool AssembleLower(const RowSpan* spans, int n, const std::pair<int, double>* entries,
                   const Eigen::VectorXd& invMass, const std::vector<char>* held,
                   Eigen::VectorXd& scatter, const Store& store) {
  bool contacts = false;
  if (scatter.size() != invMass.size()) scatter = Eigen::VectorXd::Zero(invMass.size());
  for (int i = 0; i < n; ++i) {
    const RowSpan& a = spans[i];
    contacts = contacts || a.compliance != 0;
    if (held != nullptr && (*held)[i]) {
      for (int j = 0; j < i; ++j)
        store(i, j, 0.0);
      store(i, i, 1.0);
      continue;
    }
    for (int k = a.begin; k < a.begin + a.count; ++k)
      scatter[entries[k].first] += entries[k].second * invMass[entries[k].first];
    for (int j = 0; j <= i; ++j) {
      if (held != nullptr && (*held)[j]) {
        store(i, j, 0.0);
        continue;
      }
      const RowSpan& b = spans[j];
      double sum = 0;
      for (int k = b.begin; k < b.begin + b.count; ++k)
        sum += scatter[entries[k].first] * entries[k].second;
      store(i, j, sum);
    }
    for (int k = a.begin; k < a.begin + a.count; ++k)
      scatter[entries[k].first] = 0;
  }
  return contacts;
}

}  // namespace

bool AssembleDense(FactorPattern& p, const FactorRows& rows, const std::vector<char>* held,
                   Eigen::VectorXd& scatter) {
  const int n = rows.Count();
  p.matrix.setZero(n, n);
  p.diagonal.resize(n);
  for (int i = 0; i < n; ++i)
    p.diagonal[i] = i * n + i;
  Eigen::MatrixXd& matrix = p.matrix;
  return AssembleLower(rows.Spans(), n, rows.Entries(), rows.InvMass(), held, scatter,
                       [&matrix](int i, int j, double value) { matrix(i, j) = value; });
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
  // Each group is named by its first row, in the rows' order; its members are counted first, then
  // laid out group after group, each in the rows' order.
  groupOf_.assign(n, -1);
  groups_.clear();
  for (int r = 0; r < n; ++r) {
    int& group = groupOf_[Root(r)];
    if (group < 0) {
      group = static_cast<int>(groups_.size());
      groups_.emplace_back();
    }
    groupOf_[r] = group;
    if (++groups_[group].count > largest) return false;
  }
  int begin = 0;
  for (Group& group : groups_) {
    group.begin = begin;
    begin += group.count;
    group.count = 0;
  }
  members_.resize(n);
  for (int r = 0; r < n; ++r) {
    Group& group = groups_[groupOf_[r]];
    members_[group.begin + group.count++] = r;
  }
  return groups_.size() > 1;
}

bool RowGroups::Factorise(const FactorRows& rows) {
  const RowSpan* spans = rows.Spans();
  const int n = rows.Count();
  spans_.resize(n);
  for (int k = 0; k < n; ++k)
    spans_[k] = spans[members_[k]];
  // Each group's block, then room for its factor.
  size_t size = 0;
  for (Group& group : groups_) {
    group.block = size;
    size += 2 * static_cast<size_t>(group.count) * group.count;
  }
  blocks_.resize(size);
  bool contacts = false;
  for (const Group& group : groups_) {
    const int m = group.count;
    double* block = blocks_.data() + group.block;
    // Only the lower triangle is written: the upper one is never read.
    const auto store = [block, m](int i, int j, double value) { block[i * m + j] = value; };
    contacts = AssembleLower(spans_.data() + group.begin, m, rows.Entries(), rows.InvMass(),
                             nullptr, scatter_, store) ||
               contacts;
  }
  // More rows than coordinates they can move make J W J' singular, whatever the groups: only the
  // compliance makes it solvable (as FactorCache::Factorise decides for the whole).
  const bool singular = contacts && n > coordinates_;
  regularised_ = false;
  if (!singular && FactoriseGroups(contacts ? 1e-9 : 0.0)) return true;
  if (!contacts) return false;
  for (const Group& group : groups_) {
    const int m = group.count;
    double* block = blocks_.data() + group.block;
    for (int i = 0; i < m; ++i)
      block[i * m + i] += spans_[group.begin + i].compliance;
  }
  regularised_ = true;
  return FactoriseGroups(0.0);
}

bool RowGroups::FactoriseGroups(double smallest) {
  for (const Group& group : groups_) {
    const size_t square = static_cast<size_t>(group.count) * group.count;
    double* block = blocks_.data() + group.block;
    if (!CholeskyWhole(block, group.count, block + square, smallest)) return false;
  }
  return true;
}

void RowGroups::Solve(const Eigen::VectorXd& b, Eigen::VectorXd& x) {
  x.resize(b.size());
  for (const Group& group : groups_) {
    const int m = group.count;
    const int* members = members_.data() + group.begin;
    part_.resize(m);
    for (int i = 0; i < m; ++i)
      part_[i] = b[members[i]];
    const size_t square = static_cast<size_t>(m) * m;
    SolveCholeskyWhole(blocks_.data() + group.block + square, m, part_.data());
    for (int i = 0; i < m; ++i)
      x[members[i]] = part_[i];
  }
}

}  // namespace yb::dynamics
