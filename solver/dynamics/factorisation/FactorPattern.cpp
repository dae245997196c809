// The plan of J W J' for a pattern of rows, its assembly, the holding of rows and the
// factorisation of its values, dense or sparse, and the solves with it.

#include "solver/dynamics/factorisation/FactorPattern.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <utility>

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCore>

#include "solver/dynamics/EliminationOrder.h"
#include "solver/dynamics/WideVectors.h"

namespace yb::dynamics {

namespace {

// The products beyond which a sparse pattern's are grouped as it is planned.
constexpr size_t kGroupedWhenPlanned = size_t{1} << 16;

// The plan of CholeskyInPlace that factorises the matrix whole, in its own order: no plan.
void PlanWhole(std::vector<int>& order, std::vector<int>& first, std::vector<int>& last) {
  order.clear();
  first.clear();
  last.clear();
}

// CholeskyInPlace of the whole matrix in its own order, reading its lower triangle through
// a(i, j), i >= j: the one loop that every whole dense factor is made by, so that a factor made
// from an Eigen matrix and one made from a packed buffer agree to the bit.
template <class Lower>
bool CholeskyWholeOf(const Lower& a, int n, double* l, double smallest) {
  for (int j = 0; j < n; ++j) {
    const double* lj = l + static_cast<size_t>(j) * n;
    double s = a(j, j);
    for (int k = 0; k < j; ++k)
      s -= lj[k] * lj[k];
    if (!(s > smallest * a(j, j))) return false;
    const double inverse = 1 / std::sqrt(s);
    l[static_cast<size_t>(j) * n + j] = inverse;
    for (int i = j + 1; i < n; ++i) {
      double* li = l + static_cast<size_t>(i) * n;
      double t = a(i, j);
      for (int k = 0; k < j; ++k)
        t -= li[k] * lj[k];
      li[j] = t * inverse;
    }
  }
  return true;
}

// The order of the rows of CholeskyInPlace's factor and its envelope, from where the matrix of
// n rows may have nonzeros (`meets(r, c)`, c < r, for the lower triangle): a pattern's places,
// the same for every matrix of it (a held row only adds zeros, which the envelope may hold).
// A row of L is zero before the row's first nonzero (its envelope), and a column is zero below
// the last row whose envelope reaches it. The rows are taken in the order of the first row each
// one meets, so that a row that meets only its neighbours lies beside them: a stack's friction
// rows, which come after all its normal rows, then lie with their own manifold's, and the
// envelope of a stack or a chain is a narrow band. `order` receives the original row of each row
// of the factor, `first` where each factor row starts and `last` the last row each factor
// column reaches. A matrix whose envelope is most of it (an island of a heap) is planned whole.
template <class Meets>
void PlanEnvelope(int n, const Meets& meets, std::vector<int>& order, std::vector<int>& first,
                  std::vector<int>& last) {
  // A few rows (the impact of a pair) are factorised whole: finding their envelope would cost
  // more than the zeros it passes over.
  constexpr int kFewRows = 8;
  if (n <= kFewRows) {
    PlanWhole(order, first, last);
    return;
  }
  order.resize(n);
  first.assign(n, -1);
  last.resize(n);
  // The first row each row meets, in the given order.
  for (int c = 0; c < n; ++c) {
    if (first[c] < 0) first[c] = c;
    for (int r = c + 1; r < n; ++r)
      if (first[r] < 0 && meets(r, c)) first[r] = c;
  }
  for (int i = 0; i < n; ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return first[x] < first[y]; });
  int64_t envelope = 0;
  for (int r = 0; r < n; ++r) {
    int f = 0;
    while (f < r && !meets(std::max(order[r], order[f]), std::min(order[r], order[f])))
      ++f;
    first[r] = f;
    last[r] = r;
    envelope += r - f;
  }
  // The envelope's loops cost more per product than the whole matrix's: they pay only where
  // they pass over most of it.
  if (2 * envelope > int64_t{n} * (n - 1) / 2) {
    PlanWhole(order, first, last);
    return;
  }
  for (int r = 0; r < n; ++r)
    for (int c = first[r]; c < r; ++c)
      last[c] = std::max(last[c], r);
}

// The Cholesky factor L (row by row) of a small symmetric matrix given by its lower triangle,
// with the reciprocals of its diagonal in place of the diagonal (solves then multiply instead of
// dividing); false when the matrix is not positive definite. Plain loops: at these sizes the
// work is a few hundred operations, less than a general routine spends on dispatch. The rows
// and the envelope are those PlanEnvelope planned for the pattern, or the whole matrix in its
// own order where `order` is empty.
bool CholeskyInPlace(const Eigen::MatrixXd& a, std::vector<double>& l,
                     const std::vector<int>& order, const std::vector<int>& first,
                     const std::vector<int>& last, double smallest) {
  const int n = static_cast<int>(a.rows());
  l.resize(static_cast<size_t>(n) * n);  // only the lower triangle is written and read
  if (order.empty()) return CholeskyWholeOf(a, n, l.data(), smallest);
  // The matrix in the factor's order, within the envelope, into L's place: each entry is then
  // brought down in place.
  for (int r = 0; r < n; ++r) {
    double* lr = l.data() + static_cast<size_t>(r) * n;
    const int i = order[r];
    for (int c = first[r]; c <= r; ++c) {
      const int j = order[c];
      lr[c] = i >= j ? a(i, j) : a(j, i);
    }
  }
  for (int j = 0; j < n; ++j) {
    double* lj = l.data() + static_cast<size_t>(j) * n;
    const double diagonal = lj[j];
    double s = diagonal;
    for (int k = first[j]; k < j; ++k)
      s -= lj[k] * lj[k];
    if (!(s > smallest * diagonal)) return false;
    const double inverse = 1 / std::sqrt(s);
    lj[j] = inverse;
    for (int i = j + 1; i <= last[j]; ++i) {
      double* li = l.data() + static_cast<size_t>(i) * n;
      if (first[i] > j) continue;
      double t = li[j];
      for (int k = std::max(first[i], first[j]); k < j; ++k)
        t -= li[k] * lj[k];
      li[j] = t * inverse;
    }
  }
  return true;
}

// Solves with a factor of CholeskyInPlace; b and x may be the same vector.
void CholeskySolve(const std::vector<double>& l, const std::vector<int>& order,
                   const std::vector<int>& first, const std::vector<int>& last, int n,
                   const Eigen::VectorXd& b, Eigen::VectorXd& x, std::vector<double>& work) {
  if (order.empty()) {
    x = b;
    SolveCholeskyWhole(l.data(), n, x.data());
    return;
  }
  work.resize(n);
  double* y = work.data();
  for (int r = 0; r < n; ++r)
    y[r] = b[order[r]];
  for (int i = 0; i < n; ++i) {
    const double* li = l.data() + static_cast<size_t>(i) * n;
    double t = y[i];
    for (int k = first[i]; k < i; ++k)
      t -= li[k] * y[k];
    y[i] = t * li[i];
  }
  for (int i = n - 1; i >= 0; --i) {
    double t = y[i];
    for (int k = i + 1; k <= last[i]; ++k)
      if (first[k] <= i) t -= l[static_cast<size_t>(k) * n + i] * y[k];
    y[i] = t * l[static_cast<size_t>(i) * n + i];
  }
  x.resize(n);
  for (int r = 0; r < n; ++r)
    x[order[r]] = y[r];
}

// Every place of J W J' that the products reach, (row, column) with row >= column, once: listed
// row by row, each row's places in the order its products first reach them. placeOf gets each
// product's place among them; rowOf is the row of each entry.
template <typename Products>
LargeVector<std::pair<int, int>> DistinctPlaces(const Products& products, int n,
                                                const LargeVector<int>& rowOf,
                                                LargeVector<int>& placeOf) {
  std::vector<int> start(static_cast<size_t>(n) + 1, 0);
  for (const auto& product : products)
    ++start[rowOf[product.a] + 1];
  for (int r = 0; r < n; ++r)
    start[r + 1] += start[r];
  // Each product with the column it reaches, so that the rows' passes read them in order.
  LargeVector<std::pair<int, int>> byRow(products.size());
  {
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (size_t k = 0; k < products.size(); ++k)
      byRow[fill[rowOf[products[k].a]]++] = {static_cast<int>(k), rowOf[products[k].b]};
  }
  // No more places than products: room for them all at once, where grown a pile's list would
  // leave each of its earlier sizes behind as new memory.
  LargeVector<std::pair<int, int>> places;
  places.reserve(products.size());
  placeOf.resize(products.size());
  // Per column, the row whose places last reached it and the place it was there.
  std::vector<int> reachedBy(n, -1), placeAt(n, 0);
  for (int r = 0; r < n; ++r)
    for (int k = start[r]; k < start[r + 1]; ++k) {
      const auto [product, column] = byRow[k];
      if (reachedBy[column] != r) {
        reachedBy[column] = r;
        placeAt[column] = static_cast<int>(places.size());
        places.emplace_back(r, column);
      }
      placeOf[product] = placeAt[column];
    }
  return places;
}

// Both triangles of the pattern of distinct places. Only the pattern is read, and a value of a
// byte each spares the ordering copying eight for every entry as it works. The places come row
// by row, so column k is filled with row k's own places (none below the diagonal) before any of
// the rows after k, which reach it in ascending order: only the first part of each column is
// sorted, as soon as its row is through.
void SymmetricPattern(int n, const LargeVector<std::pair<int, int>>& places,
                      Eigen::SparseMatrix<char>& out) {
  out.resize(n, n);
  int* outer = out.outerIndexPtr();
  std::fill(outer, outer + n + 1, 0);
  for (const auto& [row, column] : places) {
    ++outer[column + 1];
    if (row != column) ++outer[row + 1];
  }
  for (int c = 0; c < n; ++c)
    outer[c + 1] += outer[c];
  out.resizeNonZeros(outer[n]);
  std::fill(out.valuePtr(), out.valuePtr() + outer[n], char{1});
  int* inner = out.innerIndexPtr();
  std::vector<int> fill(outer, outer + n);
  for (size_t k = 0; k < places.size();) {
    const int row = places[k].first;
    for (; k < places.size() && places[k].first == row; ++k) {
      const int column = places[k].second;
      inner[fill[column]++] = row;
      if (row != column) inner[fill[row]++] = column;
    }
    std::sort(inner + outer[row], inner + fill[row]);
  }
}

// The upper triangle of the pattern of distinct places in the given order, with every row's
// diagonal; only its pattern is read, and its values are left unset. `placed` gets where each
// place went in its storage and `diagonal` where each row's diagonal did, so that their slots
// need no search. Counted out by row first, the entries reach each column with their rows
// ascending, and each one's place is known as it is put: a sort within the columns would lose
// it. (Sorting each column's rows together with their indices measured slower.)
void UpperPattern(int n, const LargeVector<std::pair<int, int>>& places,
                  const std::vector<int>& order, Eigen::SparseMatrix<double>& out,
                  LargeVector<int>& placed, std::vector<int>& diagonal) {
  const int count = static_cast<int>(places.size());
  out.resize(n, n);
  int* outer = out.outerIndexPtr();
  std::fill(outer, outer + n + 1, 0);
  std::vector<int> rowStart(static_cast<size_t>(n) + 1, 0);
  for (int r = 0; r < n; ++r) {
    ++outer[order[r] + 1];
    ++rowStart[order[r] + 1];
  }
  for (const auto& [row, column] : places) {
    if (row == column) continue;
    const int a = order[row], b = order[column];
    ++outer[std::max(a, b) + 1];
    ++rowStart[std::min(a, b) + 1];
  }
  for (int k = 0; k < n; ++k) {
    outer[k + 1] += outer[k];
    rowStart[k + 1] += rowStart[k];
  }
  out.resizeNonZeros(outer[n]);
  // Every entry by its row: its column, and which entry it is (place k, or count + r for the
  // diagonal of row r).
  LargeVector<int> columnByRow(outer[n]), entryByRow(outer[n]);
  {
    std::vector<int> fill(rowStart.begin(), rowStart.end() - 1);
    auto put = [&](int row, int column, int entry) {
      const int at = fill[row]++;
      columnByRow[at] = column;
      entryByRow[at] = entry;
    };
    for (int r = 0; r < n; ++r)
      put(order[r], order[r], count + r);
    for (int k = 0; k < count; ++k) {
      const auto& [row, column] = places[k];
      if (row == column) continue;
      const int a = order[row], b = order[column];
      put(std::min(a, b), std::max(a, b), k);
    }
  }
  int* inner = out.innerIndexPtr();
  placed.resize(places.size());
  diagonal.resize(n);
  std::vector<int> fill(outer, outer + n);
  for (int r = 0; r < n; ++r)
    for (int e = rowStart[r]; e < rowStart[r + 1]; ++e) {
      const int at = fill[columnByRow[e]]++;
      inner[at] = r;
      const int entry = entryByRow[e];
      if (entry < count)
        placed[entry] = at;
      else
        diagonal[entry - count] = at;
    }
  // A place on the diagonal goes where its row's diagonal went.
  for (int k = 0; k < count; ++k)
    if (places[k].first == places[k].second) placed[k] = diagonal[places[k].first];
}

// The rows that reach each coordinate, whose cliques make the pattern of J W J' (every product
// is of two entries of one coordinate). Each entry's clique is its coordinate counted from the
// lowest where the coordinates reached lie close together (a pile's rows), else the rank of its
// coordinate among them (a few rows far apart in a large world).
Cliques CoordinateCliques(const LargeVector<int>& structure, int n, const LargeVector<int>& rowOf) {
  const size_t count = rowOf.size();
  const int* dofs = structure.data() + n;
  std::vector<int> cliqueOf(count);
  int cliques = 0;
  if (count > 0) {
    const auto [lowest, highest] = std::minmax_element(dofs, dofs + count);
    if (static_cast<size_t>(*highest - *lowest) <= 2 * count + 64) {
      for (size_t k = 0; k < count; ++k)
        cliqueOf[k] = dofs[k] - *lowest;
      cliques = *highest - *lowest + 1;
    } else {
      std::vector<int> reached(dofs, dofs + count);
      std::sort(reached.begin(), reached.end());
      reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
      for (size_t k = 0; k < count; ++k)
        cliqueOf[k] = static_cast<int>(std::lower_bound(reached.begin(), reached.end(), dofs[k]) -
                                       reached.begin());
      cliques = static_cast<int>(reached.size());
    }
  }
  Cliques out;
  out.start.assign(static_cast<size_t>(cliques) + 1, 0);
  for (const int c : cliqueOf)
    ++out.start[c + 1];
  for (int c = 0; c < cliques; ++c)
    out.start[c + 1] += out.start[c];
  out.members.resize(count);
  std::vector<int> fill(out.start.begin(), out.start.end() - 1);
  for (size_t k = 0; k < count; ++k)
    out.members[fill[cliqueOf[k]]++] = rowOf[k];
  return out;
}

// The rows `factored` was held with.
void KeepHeldRows(FactorPattern& p, const std::vector<char>* held) {
  if (held != nullptr)
    p.heldInFactored = *held;
  else
    p.heldInFactored.assign(p.n, 0);
}

// Per row, the places it joins, its diagonal first where it has one.
void ListPlacesOfRows(FactorPattern& p) {
  const LargeVector<std::pair<int, int>>& rows = p.Groups().groupRows;
  std::vector<int>& begin = p.placesOfRowBegin;
  begin.assign(p.n + 1, 0);
  for (const auto& [a, b] : rows) {
    ++begin[a + 1];
    if (b != a) ++begin[b + 1];
  }
  for (int r = 0; r < p.n; ++r)
    begin[r + 1] += begin[r];
  p.placesOfRow.resize(begin[p.n]);
  std::vector<int> fill(begin.begin(), begin.end() - 1);
  for (int group = 0; group < static_cast<int>(rows.size()); ++group) {
    const auto [a, b] = rows[group];
    if (a == b) {
      // The diagonal goes first: whatever came before it moves to where it would have gone.
      const int first = begin[a];
      if (fill[a] != first) p.placesOfRow[fill[a]] = p.placesOfRow[first];
      ++fill[a];
      p.placesOfRow[first] = group;
      continue;
    }
    p.placesOfRow[fill[a]++] = group;
    p.placesOfRow[fill[b]++] = group;
  }
}

// The products of the row set's entries, coordinate by coordinate, and how many coordinates
// with mass the rows reach. The entries by coordinate are needed only for this, and a pile's
// are megabytes: they are gone before the ordering starts.
void ListProducts(FactorPattern& p, int n, bool dense, const Eigen::VectorXd& invMass) {
  // The entries by coordinate (coordinate, row, index into the row set's entries): sorted, so
  // that the plan costs what the row set holds, not what the world holds.
  struct Entry {
    int dof, row, flat;
    bool operator<(const Entry& other) const {
      return dof != other.dof ? dof < other.dof : flat < other.flat;
    }
  };
  LargeVector<Entry> byDof;
  const LargeVector<int>& structure = p.structure;
  byDof.reserve(structure.size());
  int flat = 0;
  int lowest = std::numeric_limits<int>::max(), highest = -1;
  for (int r = 0; r < n; ++r)
    for (int k = 0; k < structure[r]; ++k, ++flat) {
      const int dof = structure[n + flat];
      byDof.push_back({dof, r, flat});
      lowest = std::min(lowest, dof);
      highest = std::max(highest, dof);
    }
  // The entries come in the order of their index: counted out by coordinate they keep it, as
  // the sort would. Counting pays where the coordinates the row set reaches lie close together
  // (a pile's rows); a few rows far apart in a large world are sorted.
  const int span = flat > 0 ? highest - lowest + 1 : 0;
  if (flat > 0 && span <= 2 * flat + 64) {
    std::vector<int> at(static_cast<size_t>(span) + 1, 0);
    for (const Entry& e : byDof)
      ++at[e.dof - lowest + 1];
    for (int d = 0; d < span; ++d)
      at[d + 1] += at[d];
    LargeVector<Entry> counted(byDof.size());
    for (const Entry& e : byDof)
      counted[at[e.dof - lowest]++] = e;
    byDof.swap(counted);
  } else {
    std::sort(byDof.begin(), byDof.end());
  }
  p.coordinates = 0;
  for (size_t k = 0; k < byDof.size(); ++k)
    if ((k == 0 || byDof[k].dof != byDof[k - 1].dof) && invMass[byDof[k].dof] != 0)
      ++p.coordinates;
  // As many products as each coordinate's entries make pairs: room for them all at once.
  size_t count = 0;
  for (size_t begin = 0, end = 0; begin < byDof.size(); begin = end) {
    while (end < byDof.size() && byDof[end].dof == byDof[begin].dof)
      ++end;
    count += (end - begin) * (end - begin + 1) / 2;
  }
  p.products.reserve(count);
  for (size_t begin = 0, end = 0; begin < byDof.size(); begin = end) {
    while (end < byDof.size() && byDof[end].dof == byDof[begin].dof)
      ++end;
    for (size_t i = begin; i < end; ++i)
      for (size_t j = begin; j < end; ++j)
        if (byDof[i].row >= byDof[j].row) {
          p.products.push_back(
              {byDof[i].flat, byDof[j].flat, dense ? byDof[j].row * n + byDof[i].row : 0});
        }
  }
}

// A sparse pattern's fill-reducing ordering and symbolic analysis, and the slot of every product
// and diagonal where the factorisation reads them. Its patterns and places, some tens of a
// pile's megabytes, are gone before the products are grouped.
void PlanSparse(FactorPattern& p, int n, const LargeVector<int>& rowOf) {
  // Two rows that share coordinates meet through each of them: the ordering and the analysis
  // take every place once, and each product is told its place's slot.
  LargeVector<int> placeOf;
  const LargeVector<std::pair<int, int>> places = DistinctPlaces(p.products, n, rowOf, placeOf);
  // Rows peeled from every end of a chain or tree at once, where that fills no more: its pivots
  // then wait for each other along half the chain, and those of its two ends overlap. Which rows
  // peel does not depend on the ordering, and they are found on the pattern it then overwrites.
  std::vector<int> peeledFirst;
  {
    Eigen::SparseMatrix<char> full(n, n);
    SymmetricPattern(n, places, full);
    peeledFirst = PeelingSequence({full.outerIndexPtr(), static_cast<size_t>(n) + 1},
                                  {full.innerIndexPtr(), static_cast<size_t>(full.nonZeros())});
    // The minimum degree ordering that AMDOrdering makes, called on the symmetric pattern
    // directly: AMDOrdering would first add the pattern's transpose to it, which for a pile's
    // rows costs as much as the ordering.
    Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> inverse;
    Eigen::internal::minimum_degree_ordering(full, inverse);
    const Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> order = inverse.inverse();
    p.order.assign(order.indices().data(), order.indices().data() + n);
  }
  // Where nothing peels, the two orders are one and neither is costed.
  {
    std::vector<int> peeled = PeeledOrder(peeledFirst, p.order);
    if (peeled != p.order) {
      const Cliques cliques = CoordinateCliques(p.structure, n, rowOf);
      const EliminationCost byDegree = CostOfOrder(n, cliques, p.order);
      const EliminationCost byPeeling = CostOfOrder(n, cliques, peeled);
      if (byPeeling.entries <= byDegree.entries && byPeeling.height < byDegree.height)
        p.order.swap(peeled);
    }
  }
  // The reordered upper triangle is read only here: the analysis keeps what it needs of it.
  Eigen::SparseMatrix<double> upper;
  LargeVector<int> slotOf;
  UpperPattern(n, places, p.order, upper, slotOf, p.diagonal);
  p.ldl.Analyse(upper);
  // Products and diagonals go straight where the factorisation reads them.
  const LargeVector<int>& laidOut = p.ldl.LaidOutPlaces();
  for (int& slot : slotOf)
    slot = laidOut[slot];
  for (size_t i = 0; i < p.products.size(); ++i)
    p.products[i].slot = slotOf[placeOf[i]];
  for (int& slot : p.diagonal)
    slot = laidOut[slot];
}

}  // namespace

// Plans a dense pattern to be factorised whole, in its own order.
void PlanDenseWhole(FactorPattern& p) {
  PlanWhole(p.denseOrder, p.first, p.last);
}

// The plan of a pattern: every product's place in the matrix values and, for the sparse
// factorisation, a fill-reducing ordering of the rows and its symbolic analysis.
void PlanPattern(FactorPattern& p, const LargeVector<int>& structure, int n, bool dense,
                 const Eigen::VectorXd& invMass) {
  p.structure = structure;
  p.n = n;
  p.dense = dense;
  p.factored.clear();
  p.entries.clear();
  p.assembledFrom.clear();
  p.keepsAssembled = false;
  p.grouped = false;
  p.products.clear();
  p.grouping.reset();
  p.placesOfRowBegin.clear();
  p.heldInFactored.clear();
  p.keptFactors.clear();
  p.layoutWritten = -1;
  ListProducts(p, n, dense, invMass);
  p.diagonal.resize(n);
  if (dense) {
    p.matrix.setZero(n, n);
    for (int r = 0; r < n; ++r)
      p.diagonal[r] = r * n + r;
    std::vector<char> meets(static_cast<size_t>(n) * n, 0);
    for (const auto& product : p.products)
      meets[product.slot] = 1;
    PlanEnvelope(
        n, [&](int r, int c) { return meets[static_cast<size_t>(c) * n + r] != 0; }, p.denseOrder,
        p.first, p.last);
    return;
  }
  const LargeVector<int> rowOf = RowsOfEntries(p);
  PlanSparse(p, n, rowOf);
  // A pile's pattern is assembled again and again, and its products are the largest part of its
  // plan: they are grouped at once and given back. A smaller pattern's wait, as a dense one's do.
  if (p.products.size() > kGroupedWhenPlanned) GroupProducts(p, rowOf);
  p.laidOut = std::make_shared<LargeVector<double>>(p.ldl.LaidOutCount(), 0.0);
  p.permuted.resize(n);
}

// Makes `to` the plan `from` was made as, with its factorisation and what that was made of,
// but none of the values being assembled. The plan and the factor are copied field by field;
// the rest of a pile's values, tens of megabytes, would be copied only to be cleared, and the
// layout they are assembled into is shared.
void CopyPlan(const FactorPattern& from, FactorPattern& to) {
  if (&from != &to) {
    to.structure = from.structure;
    to.products = from.products;
    to.grouping = from.grouping;
    to.diagonal = from.diagonal;
    to.coordinates = from.coordinates;
    to.n = from.n;
    to.dense = from.dense;
    to.grouped = from.grouped;
    to.factor = from.factor;
    to.denseOrder = from.denseOrder;
    to.first = from.first;
    to.last = from.last;
    to.work = from.work;
    to.order = from.order;
    // The factorisation `from` holds comes along (its blocks copied, what its analysis made
    // shared): a factorisation of the same values then finds every block as it was, and makes
    // none of them again.
    to.ldl = from.ldl;
    to.matrix.resize(from.matrix.rows(), from.matrix.cols());
    to.laidOut = from.laidOut;
    to.permuted.resize(from.permuted.size());
  }
  // A dense pattern's values start as a new one's do: zero where no product reaches.
  to.matrix.setZero();
  // The factor that came along was made of these values: the first assembly compared with them
  // makes again only the blocks that differ.
  to.regularised = from.regularised;
  to.factored = from.factored;
  to.added = from.added;
  to.heldInFactored = from.heldInFactored;
  to.keptFactors.clear();
  to.layoutWritten = -1;
  to.placesOfRowBegin = from.placesOfRowBegin;
  to.placesOfRow = from.placesOfRow;
  to.entries.clear();
  to.entriesHeldNone = false;
  to.assembled.clear();
  to.assembledFrom.clear();
  to.keepsAssembled = false;
}

// Adds the products of the row set's entries into their places in one pass, without a loop per
// place: places hold one to a few products, and a loop of so few turns costs more in
// mispredicted branches than its arithmetic. The first product of every place comes first, one
// per place in the order of the places, and sets it, so no place needs clearing before.
void Assemble(const FactorPattern& p, const double* weighted, const double* flat,
              double* values) {
  const FactorPattern::Grouping& g = p.Groups();
  const std::pair<int, int>* pairs = g.pairs.data();
  const int* slots = g.productSlot.data();
  const size_t groups = g.groupSlot.size(), products = g.pairs.size();
  for (size_t k = 0; k < groups; ++k)
    values[slots[k]] = weighted[pairs[k].first] * flat[pairs[k].second];
  for (size_t k = groups; k < products; ++k)
    values[slots[k]] += weighted[pairs[k].first] * flat[pairs[k].second];
}

// Adds the products into their places in the order they were made, which is each place's own
// order, so that the sums are those of the grouped assembly to the bit: the first product of a
// place sets it, as there.
void AssembleUngrouped(const FactorPattern& p, const double* weighted, const double* flat,
                       double* values) {
  const size_t places =
      p.dense ? static_cast<size_t>(p.n) * p.n : static_cast<size_t>(p.ldl.LaidOutCount());
  std::vector<char> reached(places, 0);
  for (const auto& product : p.products) {
    const double value = weighted[product.a] * flat[product.b];
    if (reached[product.slot]) {
      values[product.slot] += value;
    } else {
      reached[product.slot] = 1;
      values[product.slot] = value;
    }
  }
}

// Sets the places of held rows to those of the identity and the others to `from` (per place, in
// the order of the places) where it is given, and keeps the values the factorisation is made of
// as they are compared with the last ones; true when they changed. All in one pass over the
// places: a pile's are many, and each is reached where the factorisation lays it out.
// A factor made by supernodes learns on the way which of its blocks hold a changed place: the
// places come in ascending order, and so do the blocks.
bool HoldAndCompare(FactorPattern& p, double* values, const std::vector<char>* held,
                    const double* from) {
  const FactorPattern::Grouping& g = p.Groups();
  const size_t groups = g.groupSlot.size();
  bool changed = p.factored.size() != groups;
  const bool blocks = !changed && !p.dense && p.ldl.BySupernodes();
  if (blocks)
    p.changedBlocks.assign(p.ldl.Supernodes(), 0);
  else
    p.changedBlocks.clear();
  int block = 0;
  p.factored.resize(groups);
  double* factored = p.factored.data();
  const int* slots = g.groupSlot.data();
  const char* holding = held != nullptr ? held->data() : nullptr;
  for (size_t group = 0; group < groups; ++group) {
    double value = from != nullptr ? from[group] : values[slots[group]];
    if (holding != nullptr) {
      const auto [a, b] = g.groupRows[group];
      if (holding[a] || holding[b]) value = a == b ? 1.0 : 0.0;
    }
    values[slots[group]] = value;
    if (value != factored[group]) {
      changed = true;
      if (blocks) {
        while (slots[group] >= p.ldl.LaidOutEnd(block))
          ++block;
        p.changedBlocks[block] = 1;
      }
    }
    factored[group] = value;
  }
  KeepHeldRows(p, held);
  return changed;
}

// Whether HoldChangedRows may stand for HoldAndCompare from the matrix before holding: a
// factor made by supernodes whose values are all known, and few rows held or freed since.
// Beyond a sixteenth of the rows, a pass over every place costs less than the rows' own.
bool FewHoldsChanged(const FactorPattern& p, const std::vector<char>* held) {
  const size_t n = static_cast<size_t>(p.n);
  if (p.dense || !p.ldl.BySupernodes() || p.factored.size() != p.Groups().groupSlot.size() ||
      p.heldInFactored.size() != n || p.added.size() != n)
    return false;
  size_t changed = 0;
  for (size_t r = 0; r < n; ++r)
    changed += (held != nullptr && (*held)[r] != 0) != (p.heldInFactored[r] != 0) ? 1 : 0;
  return changed <= n / 16;
}

// HoldAndCompare from the matrix before holding, for a pattern whose layout holds what its last
// factorisation was made of: only the places of the rows held or freed since are set and
// compared. The diagonals the factorisation added compliance to are given back the values
// before it, so the layout comes out as HoldAndCompare would leave it. A pile's pivots hold
// some tens of its tens of thousands of rows, and a pass over all its places cost a sixth of
// the factorisation that follows.
bool HoldChangedRows(FactorPattern& p, double* values, const std::vector<char>* held) {
  if (p.placesOfRowBegin.empty()) ListPlacesOfRows(p);
  const FactorPattern::Grouping& g = p.Groups();
  const double* from = p.assembled.data();
  const int* slots = g.groupSlot.data();
  double* factored = p.factored.data();
  auto holding = [&](int r) { return held != nullptr && (*held)[r] != 0; };
  p.changedBlocks.assign(p.ldl.Supernodes(), 0);
  bool changed = false;
  for (int r = 0; r < p.n; ++r) {
    if (holding(r) == (p.heldInFactored[r] != 0)) continue;
    for (int k = p.placesOfRowBegin[r]; k < p.placesOfRowBegin[r + 1]; ++k) {
      const int group = p.placesOfRow[k];
      const auto [a, b] = g.groupRows[group];
      const double value = holding(a) || holding(b) ? (a == b ? 1.0 : 0.0) : from[group];
      values[slots[group]] = value;
      if (value != factored[group]) {
        changed = true;
        p.changedBlocks[p.ldl.SupernodeOfPlace(slots[group])] = 1;
      }
      factored[group] = value;
    }
  }
  // The factorisation's compliance off the diagonals again, as HoldAndCompare sets them.
  for (int r = 0; r < p.n; ++r) {
    if (p.added[r] == 0 || p.placesOfRowBegin[r] == p.placesOfRowBegin[r + 1]) continue;
    const int first = p.placesOfRow[p.placesOfRowBegin[r]];
    if (g.groupRows[first] == std::pair(r, r)) values[slots[first]] = factored[first];
  }
  KeepHeldRows(p, held);
  return changed;
}

// Factorises the pattern's present values; false when a pivot is not above `smallest` times
// its diagonal.
bool FactoriseValues(FactorPattern& p, double smallest) {
  if (p.dense) return CholeskyInPlace(p.matrix, p.factor, p.denseOrder, p.first, p.last, smallest);
  const bool made = p.ldl.FactoriseLaidOut(
      p.LaidOut(), p.changedBlocks.empty() ? nullptr : &p.changedBlocks);
  // What changed is known only up to this factorisation: a second try makes every block.
  p.changedBlocks.clear();
  if (!made) return false;
  if (smallest == 0) return true;
  const double* values = p.LaidOut();
  const std::vector<double>& d = p.ldl.Pivots();
  for (int r = 0; r < p.n; ++r)
    if (!(d[p.order[r]] > smallest * values[p.diagonal[r]])) return false;
  return true;
}

// The row of each entry of the pattern's row set, from the entry counts its structure begins
// with.
LargeVector<int> RowsOfEntries(const FactorPattern& p) {
  LargeVector<int> rowOf(p.structure.size() - static_cast<size_t>(p.n));
  for (int r = 0, k = 0; r < p.n; ++r)
    for (int i = 0; i < p.structure[r]; ++i)
      rowOf[k++] = r;
  return rowOf;
}

// Groups the products by their place, keeping their order within a place, and lists the
// places. Places are small integers, so the products are counted out by place rather than
// sorted: a general sort of a pile's products cost more than its factorisation, and a short run
// of a small pile plans its pattern again as the rows settle.
YB_WIDE_VECTORS void GroupProducts(FactorPattern& p, const LargeVector<int>& rowOf) {
  const size_t count = p.products.size();
  // Where the products' places lie: the dense matrix, or the layout the factorisation reads.
  const size_t places =
      p.dense ? static_cast<size_t>(p.n) * p.n : static_cast<size_t>(p.ldl.LaidOutCount());
  // The places reached, a bit each. A factor made row by row lays out L's fill as well, which
  // no product reaches, and a dense pattern's places are every pair of rows: what is kept per
  // place reached is indexed by the place's rank among them, the places reached before its word
  // and before it in its word, so that no array the size of the layout is written for a few of
  // its places.
  std::vector<uint64_t> reachedBits((places + 63) / 64, 0);
  for (const auto& product : p.products)
    reachedBits[product.slot >> 6] |= uint64_t{1} << (product.slot & 63);
  std::vector<int> rankBefore(reachedBits.size() + 1, 0);
  for (size_t w = 0; w < reachedBits.size(); ++w)
    rankBefore[w + 1] = rankBefore[w] + std::popcount(reachedBits[w]);
  auto rankOf = [&](int slot) {
    const uint64_t below = (uint64_t{1} << (slot & 63)) - 1;
    return rankBefore[slot >> 6] + std::popcount(reachedBits[slot >> 6] & below);
  };
  const size_t reached = static_cast<size_t>(rankBefore.back());
  // How many products each place reached has; walked in order, the places reached are listed,
  // and each one's count becomes where its products start among them all: group g's are
  // bySlot[start[g], start[g + 1]).
  LargeVector<int> at(reached, 0);
  for (const auto& product : p.products)
    ++at[rankOf(product.slot)];
  auto grouping = std::make_shared<FactorPattern::Grouping>();
  LargeVector<int>& groupSlot = grouping->groupSlot;
  groupSlot.reserve(reached);
  LargeVector<int> start;
  start.reserve(reached + 1);
  int placed = 0;
  for (size_t w = 0; w < reachedBits.size(); ++w)
    for (uint64_t bits = reachedBits[w]; bits != 0; bits &= bits - 1) {
      groupSlot.push_back(static_cast<int>(w * 64) + std::countr_zero(bits));
      start.push_back(placed);
      placed += std::exchange(at[start.size() - 1], placed);
    }
  start.push_back(placed);
  // The products of each place in their own order, with what the grouping reads of them: a
  // pile's products are many, and read through their indices they would be read at random.
  // Counted out by place, they keep their order within each.
  struct Placed {
    int a, b;
  };
  LargeVector<Placed> bySlot(count);
  for (const auto& product : p.products)
    bySlot[at[rankOf(product.slot)]++] = {product.a, product.b};
  LargeVector<std::pair<int, int>>& groupRows = grouping->groupRows;
  groupRows.reserve(reached);
  for (size_t g = 0; g < reached; ++g) {
    const Placed& first = bySlot[start[g]];
    groupRows.emplace_back(rowOf[first.a], rowOf[first.b]);
  }
  // The products are added in the order of their ranks: every place's first product, then
  // every place's second... so that additions that follow each other go to different places
  // and need not wait for each other, while each place still adds its products in their own
  // order. The places still to add to shrink as their products run out.
  grouping->pairs.resize(count);
  grouping->productSlot.resize(count);
  LargeVector<int> open(reached);
  for (size_t g = 0; g < reached; ++g)
    open[g] = static_cast<int>(g);
  size_t next = 0;
  for (int r = 0; !open.empty(); ++r) {
    size_t kept = 0;
    for (const int g : open) {
      const Placed& product = bySlot[start[g] + r];
      grouping->pairs[next] = {product.a, product.b};
      grouping->productSlot[next++] = groupSlot[g];
      if (start[g + 1] - start[g] > r + 1) open[kept++] = g;
    }
    open.resize(kept);
  }
  p.grouping = std::move(grouping);
  p.grouped = true;
  p.placesOfRowBegin.clear();
  // Grouped, a sparse pattern's products are read only by place.
  if (!p.dense) LargeVector<FactorPattern::Product>().swap(p.products);
}

// Solves with the pattern's factorisation; b and x may be the same vector.
void SolveFactored(FactorPattern& p, const Eigen::VectorXd& b, Eigen::VectorXd& x) {
  if (p.dense) {
    CholeskySolve(p.factor, p.denseOrder, p.first, p.last, p.n, b, x, p.work);
    return;
  }
  double* y = p.permuted.data();
  for (int i = 0; i < p.n; ++i)
    y[p.order[i]] = b[i];
  p.ldl.Solve(y);
  x.resize(p.n);
  for (int i = 0; i < p.n; ++i)
    x[i] = y[p.order[i]];
}

void SolveFactoredPair(FactorPattern& p, Eigen::VectorXd& a, Eigen::VectorXd& b,
                       std::vector<double>& work) {
  if (p.dense) {
    CholeskySolve(p.factor, p.denseOrder, p.first, p.last, p.n, a, a, p.work);
    CholeskySolve(p.factor, p.denseOrder, p.first, p.last, p.n, b, b, p.work);
    return;
  }
  work.resize(2 * p.n);
  double* x = work.data();
  double* y = x + p.n;
  for (int i = 0; i < p.n; ++i) {
    x[p.order[i]] = a[i];
    y[p.order[i]] = b[i];
  }
  p.ldl.Solve(x, y);
  for (int i = 0; i < p.n; ++i) {
    a[i] = x[p.order[i]];
    b[i] = y[p.order[i]];
  }
}

// The forward solve against the pattern's factorisation of a right-hand side that is nonzero
// only in the given rows, read from `work` (left zero again); `column` is zero between uses.
void ForwardSolveOf(const FactorPattern& p, const std::vector<int>& nonzero,
                    Eigen::VectorXd& work, Eigen::VectorXd& column, std::vector<int>& place,
                    ForwardSolve& out) {
  place.clear();
  for (const int i : nonzero)
    place.push_back(p.order[i]);
  // The work is in the order of elimination: the right-hand side moves there first.
  for (const int i : nonzero) {
    const double value = work[i];
    work[i] = 0;
    column[p.order[i]] = value;
  }
  p.ldl.SolveForwardSparse(column.data(), place, out.reach);
  out.values.clear();
  for (const int supernode : out.reach) {
    const int first = p.ldl.SupernodeStart(supernode), last = p.ldl.SupernodeStart(supernode + 1);
    for (int c = first; c < last; ++c) {
      out.values.push_back(column[c]);
      column[c] = 0;
    }
  }
}

// e_i' A^-1 e_j for the right-hand sides of two forward solves: their values over the
// supernodes both reach, each column weighted by its pivot's inverse.
double ProductOf(const FactorPattern& p, const ForwardSolve& a, const ForwardSolve& b) {
  const SparseLdl& ldl = p.ldl;
  const std::vector<double>& inverse = ldl.PivotInverses();
  double sum = 0;
  size_t i = 0, j = 0, atA = 0, atB = 0;
  while (i < a.reach.size() && j < b.reach.size()) {
    const int sa = a.reach[i], sb = b.reach[j];
    const int columnsA = ldl.SupernodeStart(sa + 1) - ldl.SupernodeStart(sa);
    const int columnsB = ldl.SupernodeStart(sb + 1) - ldl.SupernodeStart(sb);
    if (sa < sb) {
      atA += columnsA;
      ++i;
      continue;
    }
    if (sb < sa) {
      atB += columnsB;
      ++j;
      continue;
    }
    const int first = ldl.SupernodeStart(sa);
    for (int c = 0; c < columnsA; ++c)
      sum += a.values[atA + c] * b.values[atB + c] * inverse[first + c];
    atA += columnsA;
    atB += columnsB;
    ++i;
    ++j;
  }
  return sum;
}

bool CholeskyWhole(const double* lower, int n, double* l, double smallest) {
  const auto a = [lower, n](int i, int j) { return lower[static_cast<size_t>(i) * n + j]; };
  return CholeskyWholeOf(a, n, l, smallest);
}

void SolveCholeskyWhole(const double* l, int n, double* x) {
  for (int i = 0; i < n; ++i) {
    const double* li = l + static_cast<size_t>(i) * n;
    double t = x[i];
    for (int k = 0; k < i; ++k)
      t -= li[k] * x[k];
    x[i] = t * li[i];
  }
  for (int i = n - 1; i >= 0; --i) {
    double t = x[i];
    for (int k = i + 1; k < n; ++k)
      t -= l[static_cast<size_t>(k) * n + i] * x[k];
    x[i] = t * l[static_cast<size_t>(i) * n + i];
  }
}

}  // namespace yb::dynamics
