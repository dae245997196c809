// The rows of a set that depend on the others, in the mass metric: a sparse factorisation of
// J W J' that drops the rows whose pivots vanish, in an order that keeps each record's rows
// together.

#include "solver/dynamics/factorisation/DependentRows.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCore>

#include "solver/dynamics/SparseLdl.h"

namespace yb::dynamics {

namespace {

// The LDL' factorisation of a symmetric positive semidefinite matrix, given by its upper
// triangle in compressed columns, that leaves out every row whose pivot is no more than a
// small part of its diagonal: what is left is the factorisation of the matrix without those
// rows, so the rows left out are exactly those that depend on the ones before them. Up-looking,
// along the elimination tree, so that a matrix whose factor does not fill in costs its size.
void DropDependentPivots(const Eigen::SparseMatrix<double>& upper, std::vector<char>& dropped) {
  // A pivot this small against its diagonal is a row within 1e-6 rad of the others' span: at
  // most rounding for rows that truly depend, far below any mechanism that can still move.
  constexpr double kDependent = 1e-12;
  const int n = static_cast<int>(upper.cols());
  const int* ap = upper.outerIndexPtr();
  const int* ai = upper.innerIndexPtr();
  const double* ax = upper.valuePtr();
  std::vector<int> parent, count;
  EliminationTree(upper, parent, count);
  // Each step k sets its own flag before the tree below it is walked: a column's flag is never
  // k before step k reaches it.
  std::vector<int> flag(n), lp(n + 1, 0);
  for (int k = 0; k < n; ++k)
    lp[k + 1] = lp[k] + count[k];
  std::vector<int> li(lp[n]), pattern(n);
  std::vector<double> lx(lp[n]), d(n, 0.0), y(n, 0.0);
  dropped.assign(n, 0);
  std::fill(count.begin(), count.end(), 0);
  for (int k = 0; k < n; ++k) {
    int top = n;
    flag[k] = k;
    for (int p = ap[k]; p < ap[k + 1]; ++p) {
      int i = ai[p];
      if (i > k) continue;
      y[i] += ax[p];
      int length = 0;
      for (; flag[i] != k; i = parent[i]) {
        pattern[length++] = i;
        flag[i] = k;
      }
      while (length > 0)
        pattern[--top] = pattern[--length];
    }
    const double diagonal = y[k];
    d[k] = y[k];
    y[k] = 0;
    for (; top < n; ++top) {
      const int i = pattern[top];
      const double yi = y[i];
      y[i] = 0;
      if (dropped[i]) continue;  // a row left out takes no part
      for (int p = lp[i]; p < lp[i] + count[i]; ++p)
        y[li[p]] -= lx[p] * yi;
      const double l = yi / d[i];
      d[k] -= l * yi;
      li[lp[i] + count[i]] = k;
      lx[lp[i] + count[i]] = l;
      ++count[i];
    }
    if (!(d[k] > kDependent * diagonal)) dropped[k] = 1;
  }
}

// A fill-reducing order of the rows (the new place of each) chosen for their records, each
// record's rows kept together: of two records that repeat each other, the later in that order
// has all its rows dropped, so one record is reported, not a row of each.
Eigen::VectorXi RecordOrder(const std::vector<DependenceRow>& rows, int records,
                            const Eigen::SparseMatrix<double>& full) {
  const int n = static_cast<int>(rows.size());
  std::vector<int> node(records, -1), nodeOfRow(n);
  int nodes = 0;
  for (int r = 0; r < n; ++r) {
    int& id = node[rows[r].record];
    if (id < 0) id = nodes++;
    nodeOfRow[r] = id;
  }
  std::vector<Eigen::Triplet<double>> links;
  for (int k = 0; k < full.outerSize(); ++k)
    for (Eigen::SparseMatrix<double>::InnerIterator it(full, k); it; ++it)
      links.emplace_back(nodeOfRow[it.row()], nodeOfRow[it.col()], 1.0);
  Eigen::SparseMatrix<double> graph(nodes, nodes);
  graph.setFromTriplets(links.begin(), links.end());
  Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> inverse;
  Eigen::AMDOrdering<int>()(graph, inverse);
  const Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> nodeOrder = inverse.inverse();
  const Eigen::VectorXi& placeOfNode = nodeOrder.indices();
  std::vector<int> byPlace(n);
  for (int r = 0; r < n; ++r)
    byPlace[r] = r;
  std::stable_sort(byPlace.begin(), byPlace.end(), [&](int a, int b) {
    return placeOfNode[nodeOfRow[a]] < placeOfNode[nodeOfRow[b]];
  });
  Eigen::VectorXi place(n);
  for (int k = 0; k < n; ++k)
    place[byPlace[k]] = k;
  return place;
}

}  // namespace

void MarkDependentRows(const std::vector<DependenceRow>& rows, int records,
                       const Eigen::VectorXd& invMass, int coordinates,
                       std::vector<char>& dependent) {
  const int n = static_cast<int>(rows.size());
  dependent.assign(n, 0);
  if (n == 0) return;
  // J W J' by products of the entries that share a coordinate.
  std::vector<std::vector<std::pair<int, double>>> byDof(coordinates);
  for (int r = 0; r < n; ++r) {
    const DependenceRow& row = rows[r];
    for (int i = 0; i < row.count; ++i)
      byDof[row.entries[i].first].emplace_back(r, row.entries[i].second);
  }
  std::vector<Eigen::Triplet<double>> triplets;
  for (int r = 0; r < n; ++r)
    triplets.emplace_back(r, r, 0.0);  // a row on no free coordinate has a zero diagonal
  for (int dof = 0; dof < coordinates; ++dof)
    for (const auto& [ra, va] : byDof[dof])
      for (const auto& [rb, vb] : byDof[dof])
        triplets.emplace_back(ra, rb, va * invMass[dof] * vb);
  Eigen::SparseMatrix<double> full(n, n);
  full.setFromTriplets(triplets.begin(), triplets.end());
  Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> order(n);
  order.indices() = RecordOrder(rows, records, full);
  Eigen::SparseMatrix<double> upper(n, n);
  upper.selfadjointView<Eigen::Upper>() = full.selfadjointView<Eigen::Upper>().twistedBy(order);
  upper.makeCompressed();
  std::vector<char> dropped;
  DropDependentPivots(upper, dropped);
  for (int r = 0; r < n; ++r)
    dependent[r] = dropped[order.indices()[r]];
}

}  // namespace yb::dynamics
