#pragma once
// Elimination orders for the sparse factorisation of J W J'. A fill-reducing order such as the
// approximate minimum degree may eliminate a chain from one end to the other: every pivot then
// waits for the one before it, in the factorisation and in both passes of every solve. Peeled
// from all its ends at once, a chain or a tree fills nothing either, and the pivots of its
// different ends, independent of each other, follow each other in the order, so the processor
// overlaps them.

#include <span>
#include <utility>
#include <vector>

namespace yb::dynamics {

// The nodes of a graph taken out in rounds while any fills nothing: every node whose remaining
// neighbours are all joined to each other, each round in the order the nodes were found. Node v's
// neighbours are neighbours[start[v]] to neighbours[start[v + 1] - 1], in increasing order, each
// once; a node may list itself. The nodes taken do not depend on any order of the rest, so they
// can be found before that order is.
std::vector<int> PeelingSequence(std::span<const int> start, std::span<const int> neighbours);

// The place of each node when the nodes of `sequence` come first, in its order, and the rest
// follow in the order of `fallback` (a place per node, each place once).
std::vector<int> PeeledOrder(const std::vector<int>& sequence, const std::vector<int>& fallback);

// Both of the above for n nodes of the graph with the given edges (either direction, repeats and
// loops allowed).
std::vector<int> PeeledOrder(int n, std::span<const std::pair<int, int>> edges,
                             const std::vector<int>& fallback);

// A graph given as cliques: every two members of a clique are joined. The members of clique c are
// members[start[c]] to members[start[c + 1] - 1], a node perhaps more than once. Rows of J W J'
// meet where they reach the same coordinate, so its pattern is a clique per coordinate, and a
// pile's rows reach four coordinates each but meet some twenty other rows.
struct Cliques {
  std::vector<int> start{0};
  std::vector<int> members;
};

// What eliminating the graph's matrix in an order (the place of each node) costs: the entries of
// the factor below its diagonal, and the height of its elimination tree (the longest chain of
// pivots that wait for each other).
struct EliminationCost {
  long entries = 0;
  int height = 0;
};
EliminationCost CostOfOrder(int n, const Cliques& cliques, const std::vector<int>& place);

}  // namespace yb::dynamics
