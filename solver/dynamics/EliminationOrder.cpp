#include "solver/dynamics/EliminationOrder.h"

#include <algorithm>

namespace yb::dynamics {

namespace {

// Every node's neighbours, without loops and repeats, in increasing order: counted and placed
// node by node, then each node's few sorted, so that the cost follows the edges rather than a
// sort of them all.
void Neighbours(int n, std::span<const std::pair<int, int>> edges, std::vector<int>& start,
                std::vector<int>& list) {
  start.assign(n + 1, 0);
  for (const auto& [a, b] : edges)
    if (a != b) {
      ++start[a + 1];
      ++start[b + 1];
    }
  for (int i = 0; i < n; ++i)
    start[i + 1] += start[i];
  list.resize(start[n]);
  std::vector<int> fill(start.begin(), start.end() - 1);
  for (const auto& [a, b] : edges)
    if (a != b) {
      list[fill[a]++] = b;
      list[fill[b]++] = a;
    }
  // Each node's list sorted and its repeats dropped, the lists moved up over the gaps left.
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    const int begin = start[i], end = start[i + 1];
    std::sort(list.begin() + begin, list.begin() + end);
    start[i] = kept;
    int previous = -1;
    for (int e = begin; e < end; ++e)
      if (list[e] != previous) {
        previous = list[e];
        list[kept++] = previous;
      }
  }
  start[n] = kept;
  list.resize(kept);
}

}  // namespace

std::vector<int> PeelingSequence(std::span<const int> start, std::span<const int> list) {
  const int n = static_cast<int>(start.size()) - 1;
  std::vector<char> gone(n, 0), queued(n, 0);
  std::vector<int> mark(n, -1);
  // Whether the node's remaining neighbours are all joined to each other. Since only such nodes
  // are taken out, the remaining graph never gains an edge, and the lists stay those given.
  auto fillsNothing = [&](int v) {
    for (int e = start[v]; e < start[v + 1]; ++e) {
      const int u = list[e];
      if (u == v || gone[u]) continue;
      for (int f = start[u]; f < start[u + 1]; ++f)
        mark[list[f]] = u;
      mark[u] = u;
      for (int g = start[v]; g < start[v + 1]; ++g) {
        const int w = list[g];
        if (!gone[w] && mark[w] != u) return false;
      }
    }
    return true;
  };
  std::vector<int> sequence, round, next;
  for (int v = 0; v < n; ++v)
    round.push_back(v);
  while (!round.empty()) {
    next.clear();
    std::vector<int> taken;
    for (int v : round) {
      queued[v] = 0;
      if (!gone[v] && fillsNothing(v)) taken.push_back(v);
    }
    // A round is taken out whole: taking out a node that fills nothing leaves every other such
    // node filling nothing.
    for (int v : taken) {
      gone[v] = 1;
      sequence.push_back(v);
    }
    // Only the neighbours of nodes taken out can have come to fill nothing.
    for (int v : taken)
      for (int e = start[v]; e < start[v + 1]; ++e) {
        const int u = list[e];
        if (gone[u] || queued[u]) continue;
        queued[u] = 1;
        next.push_back(u);
      }
    round.swap(next);
  }
  return sequence;
}

std::vector<int> PeeledOrder(const std::vector<int>& sequence, const std::vector<int>& fallback) {
  // The rest are read off in the fallback's order rather than sorted by it: a pile's rows
  // nearly all stay, and their sort cost more than the peeling.
  const int n = static_cast<int>(fallback.size());
  std::vector<int> byFallback(n);
  for (int v = 0; v < n; ++v)
    byFallback[fallback[v]] = v;
  std::vector<int> place(n, -1);
  int next = 0;
  for (const int v : sequence)
    place[v] = next++;
  for (const int v : byFallback)
    if (place[v] < 0) place[v] = next++;
  return place;
}

std::vector<int> PeeledOrder(int n, std::span<const std::pair<int, int>> edges,
                             const std::vector<int>& fallback) {
  std::vector<int> start, list;
  Neighbours(n, edges, start, list);
  return PeeledOrder(PeelingSequence(start, list), fallback);
}

namespace {

// A graph's cliques seen from the columns of its matrix in an order: the column of each member
// (its node's place), and the cliques of every column, cliques[start[k]] on.
struct ColumnCliques {
  std::vector<int> column, start, cliques;
};

ColumnCliques ByColumn(int n, const Cliques& graph, const std::vector<int>& place) {
  ColumnCliques out;
  out.column.resize(graph.members.size());
  out.start.assign(n + 1, 0);
  for (size_t e = 0; e < out.column.size(); ++e) {
    out.column[e] = place[graph.members[e]];
    ++out.start[out.column[e] + 1];
  }
  for (int k = 0; k < n; ++k)
    out.start[k + 1] += out.start[k];
  out.cliques.resize(out.column.size());
  std::vector<int> fill(out.start.begin(), out.start.end() - 1);
  for (size_t c = 0; c + 1 < graph.start.size(); ++c)
    for (int e = graph.start[c]; e < graph.start[c + 1]; ++e)
      out.cliques[fill[out.column[e]]++] = static_cast<int>(c);
  return out;
}

// The parent of every column in the elimination tree, -1 for a root. Every two columns of a
// clique meet, so a column's edges up the tree follow from the clique's last column before it
// alone; the tree is climbed with its paths shortened as they are walked.
std::vector<int> EliminationTree(int n, int cliqueCount, const ColumnCliques& graph) {
  std::vector<int> parent(n, -1), ancestor(n, -1), last(cliqueCount, -1);
  for (int k = 0; k < n; ++k)
    for (int e = graph.start[k]; e < graph.start[k + 1]; ++e) {
      const int c = graph.cliques[e];
      for (int i = last[c]; i != -1 && i < k;) {
        const int up = ancestor[i];
        ancestor[i] = k;
        if (up == -1) parent[i] = k;
        i = up;
      }
      last[c] = k;
    }
  return parent;
}

// The tree in postorder, each subtree's columns together and its root last: a column's subtree
// size, where its subtree begins, and the column at each position. A parent always comes after
// its children, so the sizes add up going forward and the subtrees are laid out going back.
struct Postorder {
  std::vector<int> size, first, column;
};

Postorder InPostorder(const std::vector<int>& parent) {
  const int n = static_cast<int>(parent.size());
  Postorder out{std::vector<int>(n, 1), std::vector<int>(n), std::vector<int>(n)};
  for (int k = 0; k < n; ++k)
    if (parent[k] >= 0) out.size[parent[k]] += out.size[k];
  std::vector<int> nextChild(n);
  for (int k = n - 1, roots = 0; k >= 0; --k) {
    if (parent[k] < 0) {
      out.first[k] = roots;
      roots += out.size[k];
    } else {
      out.first[k] = nextChild[parent[k]];
      nextChild[parent[k]] += out.size[k];
    }
    nextChild[k] = out.first[k];
    out.column[out.first[k] + out.size[k] - 1] = k;
  }
  return out;
}

// The factor's entries, diagonal included, counted column by column rather than found one by
// one: column j of L holds the rows whose row subtrees reach j, and a row subtree's size follows
// from its leaves and the least common ancestors of its leaves next to each other in postorder.
// delta[j] summed over j's subtree is column j's count: one for every leaf j is of a row subtree,
// less one at the ancestor where two such leaves' paths join, and less one at the parent of
// every column for the diagonal counted in the column's own.
long FactorEntries(const Cliques& graph, const std::vector<int>& column,
                   const std::vector<int>& parent, const Postorder& order) {
  const int n = static_cast<int>(parent.size());
  const int cliqueCount = static_cast<int>(graph.start.size()) - 1;
  // A clique's columns lie on one path up the tree, so only its lowest can be a leaf of the
  // others' row subtrees: each clique is listed at its lowest column.
  std::vector<int> head(n, -1), nextClique(cliqueCount, -1);
  for (int c = 0; c < cliqueCount; ++c) {
    int lowest = n;
    for (int e = graph.start[c]; e < graph.start[c + 1]; ++e)
      lowest = std::min(lowest, column[e]);
    if (lowest == n) continue;
    nextClique[c] = head[lowest];
    head[lowest] = c;
  }
  std::vector<int> delta(n), ancestor(n), lastFirst(n, -1), previousLeaf(n, -1);
  for (int k = 0; k < n; ++k) {
    delta[k] = order.size[k] == 1 ? 1 : 0;
    ancestor[k] = k;
  }
  for (const int j : order.column) {
    if (parent[j] >= 0) --delta[parent[j]];
    for (int c = head[j]; c != -1; c = nextClique[c])
      for (int e = graph.start[c]; e < graph.start[c + 1]; ++e) {
        const int i = column[e];
        // j is a new leaf of i's row subtree when no column of j's subtree was one already.
        if (i <= j || order.first[j] <= lastFirst[i]) continue;
        lastFirst[i] = order.first[j];
        ++delta[j];
        const int previous = previousLeaf[i];
        previousLeaf[i] = j;
        if (previous < 0) continue;
        // The least common ancestor of the two leaves, among the columns postordered so far,
        // each pointing up to the last such column above it (paths shortened as they are read).
        int q = previous;
        while (q != ancestor[q])
          q = ancestor[q];
        for (int s = previous; s != q;) {
          const int up = ancestor[s];
          ancestor[s] = q;
          s = up;
        }
        --delta[q];
      }
    if (parent[j] >= 0) ancestor[j] = parent[j];
  }
  long entries = 0;
  for (int k = 0; k < n; ++k) {
    entries += delta[k];
    if (parent[k] >= 0) delta[parent[k]] += delta[k];
  }
  return entries;
}

}  // namespace

// Both counts cost about the cliques' members, where finding every entry of the factor costs the
// entries: a pile's are over ten times more.
EliminationCost CostOfOrder(int n, const Cliques& cliques, const std::vector<int>& place) {
  const ColumnCliques byColumn = ByColumn(n, cliques, place);
  const std::vector<int> parent =
      EliminationTree(n, static_cast<int>(cliques.start.size()) - 1, byColumn);
  EliminationCost cost;
  std::vector<int> depth(n, 0);
  for (int k = n - 1; k >= 0; --k) {
    if (parent[k] >= 0) depth[k] = depth[parent[k]] + 1;
    cost.height = std::max(cost.height, depth[k] + 1);
  }
  cost.entries = FactorEntries(cliques, byColumn.column, parent, InPostorder(parent)) - n;
  return cost;
}

}  // namespace yb::dynamics
