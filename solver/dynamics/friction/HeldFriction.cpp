// A large pile's friction held at its bounds, solved for its fixed point with the normal forces
// at once, in place of the friction rounds that would approach it slowly.

#include "solver/dynamics/friction/HeldFriction.h"

#include <algorithm>
#include <cmath>

#include <Eigen/LU>

namespace yb::dynamics {

namespace {

// The rows of the solve as the kept factorisation reads them: products by J W J' over them, and
// the compliance of each.
class SolvedRows final : public RowSystem {
 public:
  SolvedRows(HeldFrictionRows& view, const std::vector<int>& rows)
      : RowSystem(rows), view_(view) {}
  void Multiply(const Eigen::VectorXd& x, Eigen::VectorXd& out) const override {
    view_.Multiply(Rows(), x, out, false);
  }
  double Compliance(int i) const override { return view_.Span(Rows()[i]).compliance; }

 private:
  HeldFrictionRows& view_;
};

}  // namespace

// The normal forces it predicts are where the next round starts, which checks them (and pivots
// where a row now leaves its bounds).
bool HeldFriction::Solve(HeldFrictionRows& view, const std::vector<int>& rows,
                         const std::vector<Bound>& bounds, const Eigen::VectorXd& x,
                         const std::vector<char>& kinetic, KeptFactorisation& kept,
                         const FactorPattern* inUse) {
  if (!Gather(view, rows, bounds, kept, inUse)) return false;
  Responses(view, rows, kept);
  Scratch& s = s_;
  const int h = static_cast<int>(s.friction.size());
  auto wantedAt = [&](int row) {
    return static_cast<int>(std::lower_bound(s.wanted.begin(), s.wanted.end(), row) -
                            s.wanted.begin());
  };
  Eigen::MatrixXd system(h, h);
  Eigen::VectorXd fixedPoint(h);
  for (int f = 0; f < h; ++f) {
    const int i = s.friction[f];
    const int manifold = s.manifold[f];
    const double sigma = bounds[i] == Bound::AtUpper ? 1.0 : -1.0;
    const double mu = view.Friction(manifold, kinetic[manifold] != 0);
    double normal = 0;
    for (int j = s.pointBegin[f]; j < s.pointBegin[f + 1]; ++j)
      normal += x[s.points[j]];
    for (int g = 0; g < h; ++g) {
      double moved = 0;
      for (int j = s.pointBegin[f]; j < s.pointBegin[f + 1]; ++j)
        moved += s.at(wantedAt(s.points[j]), g);
      system(f, g) = (f == g ? 1.0 : 0.0) - sigma * mu * moved;
    }
    fixedPoint[f] = sigma * mu * normal - x[i];
  }
  const Eigen::VectorXd change = system.partialPivLu().solve(fixedPoint);
  if (!change.allFinite() || !Predict(view, rows, x, kept, change)) return false;
  ++solves_;
  return true;
}

// The held friction rows of the last round, the normal rows of their manifolds, and every row
// whose answer the rows held or freed since the kept factorisation M0 was made read. False
// where the kept factorisation is not a large pile's or too many rows are held.
bool HeldFriction::Gather(HeldFrictionRows& view, const std::vector<int>& rows,
                          const std::vector<Bound>& bounds, KeptFactorisation& kept,
                          const FactorPattern* inUse) {
  // Beyond this many held rows the dense system costs more than the rounds it spares.
  constexpr int kMostHeld = 256;
  KeptFactorisation& k = kept;
  const int n = static_cast<int>(rows.size());
  if (!KeptFits(k, rows) || inUse != k.pattern || k.pattern->dense ||
      !k.pattern->ldl.BySupernodes() || bounds.size() != rows.size())
    return false;
  Scratch& s = s_;
  s.held.assign(n, 0);
  s.friction.clear();
  s.manifold.clear();
  for (int i = 0; i < n; ++i) {
    if (bounds[i] == Bound::Free) continue;
    s.held[i] = 1;
    const int manifold = view.FrictionManifold(rows[i]);
    if (manifold < 0) continue;
    s.friction.push_back(i);
    s.manifold.push_back(manifold);
  }
  const int h = static_cast<int>(s.friction.size());
  if (h == 0 || h > kMostHeld || !PrepareKeptSolve(k, SolvedRows(view, rows), s.held))
    return false;
  s.position.assign(view.RowCount(), -1);
  for (int i = 0; i < n; ++i)
    s.position[rows[i]] = i;
  s.points.clear();
  s.pointBegin.assign(1, 0);
  for (const int manifold : s.manifold) {
    pointRows_.clear();
    view.PointRows(manifold, pointRows_);
    for (const int row : pointRows_)
      if (s.position[row] >= 0) s.points.push_back(s.position[row]);
    s.pointBegin.push_back(static_cast<int>(s.points.size()));
  }
  s.wanted = s.points;
  s.wanted.insert(s.wanted.end(), k.newlyHeld.begin(), k.newlyHeld.end());
  for (int j = 0; j < static_cast<int>(k.freed.size()); ++j)
    for (int i = 0; i < n; ++i)
      if (k.columns(i, j) != 0) s.wanted.push_back(i);
  std::sort(s.wanted.begin(), s.wanted.end());
  s.wanted.erase(std::unique(s.wanted.begin(), s.wanted.end()), s.wanted.end());
  return true;
}

// How the answer on the wanted rows moves as each held friction row's value grows by one
// (s_.at). Only those rows are wanted, so no backward solve is made: e_t' M0^-1 r
// is the product of the forward solves of e_t and r, weighted by the pivots, and each forward
// solve reaches only the supernodes above its rows. The rows held or freed since M0 was made
// are then put right as SolveKept puts them.
void HeldFriction::Responses(HeldFrictionRows& view, const std::vector<int>& rows,
                             KeptFactorisation& kept) {
  KeptFactorisation& k = kept;
  Scratch& s = s_;
  const std::pair<int, double>* entries = view.Entries();
  const Eigen::VectorXd& invMass = view.InvMass();
  const int dofCount = static_cast<int>(invMass.size());
  const int n = static_cast<int>(rows.size()), w = static_cast<int>(s.wanted.size());
  const int h = static_cast<int>(s.friction.size());
  const int p = static_cast<int>(k.newlyHeld.size()), q = static_cast<int>(k.freed.size());
  auto wantedAt = [&](int row) {
    return static_cast<int>(std::lower_bound(s.wanted.begin(), s.wanted.end(), row) -
                            s.wanted.begin());
  };
  s.work.setZero(n);
  s.column.setZero(n);
  s.units.resize(w);
  for (int t = 0; t < w; ++t) {
    s.work[s.wanted[t]] = 1;
    s.nonzero.assign(1, s.wanted[t]);
    ForwardSolveOf(*k.pattern, s.nonzero, s.work, s.column, s.place, s.units[t]);
  }
  // The solve's rows by the coordinates they reach, so that a row's column of J W J' costs
  // what its neighbours hold, not a pass over the pile.
  s.dofBegin.assign(dofCount + 1, 0);
  for (const int r : rows) {
    const RowSpan span = view.Span(r);
    for (int i = span.begin; i < span.begin + span.count; ++i)
      ++s.dofBegin[entries[i].first + 1];
  }
  for (int dof = 0; dof < dofCount; ++dof)
    s.dofBegin[dof + 1] += s.dofBegin[dof];
  s.dofRows.resize(s.dofBegin[dofCount]);
  {
    std::vector<int>& fill = s.place;
    fill.assign(s.dofBegin.begin(), s.dofBegin.end() - 1);
    for (int j = 0; j < n; ++j) {
      const RowSpan span = view.Span(rows[j]);
      for (int i = span.begin; i < span.begin + span.count; ++i)
        s.dofRows[fill[entries[i].first]++] = {j, entries[i].second};
    }
  }
  s.at.resize(w, h);
  s.unit.setZero(n);
  Eigen::VectorXd right(p + q), unknowns;
  for (int g = 0; g < h; ++g) {
    // The held row's column of J W J' pushes on the rows now free; in M0 the freed rows are
    // held, and their part goes to the corrections alone.
    const RowSpan row = view.Span(rows[s.friction[g]]);
    s.touched.clear();
    for (int i = row.begin; i < row.begin + row.count; ++i) {
      const auto [dof, value] = entries[i];
      const double weighted = value * invMass[dof];
      if (weighted == 0) continue;
      for (int e = s.dofBegin[dof]; e < s.dofBegin[dof + 1]; ++e) {
        const auto [j, entry] = s.dofRows[e];
        if (s.held[j]) continue;
        if (s.unit[j] == 0) s.touched.push_back(j);
        s.unit[j] -= entry * weighted;
      }
    }
    std::sort(s.touched.begin(), s.touched.end());
    s.touched.erase(std::unique(s.touched.begin(), s.touched.end()), s.touched.end());
    s.nonzero.clear();
    for (const int j : s.touched) {
      if (s.unit[j] == 0 || k.held[j]) continue;
      s.work[j] = s.unit[j];
      s.nonzero.push_back(j);
    }
    ForwardSolveOf(*k.pattern, s.nonzero, s.work, s.column, s.place, s.pushed);
    for (int t = 0; t < w; ++t)
      s.at(t, g) = ProductOf(*k.pattern, s.units[t], s.pushed);
    if (p + q > 0) {
      for (int i = 0; i < p; ++i)
        right[i] = -s.at(wantedAt(k.newlyHeld[i]), g);
      for (int i = 0; i < q; ++i) {
        double sum = 0;
        for (int t = 0; t < w; ++t)
          sum += k.columns(s.wanted[t], i) * s.at(t, g);
        right[p + i] = s.unit[k.freed[i]] - sum;
      }
      unknowns = k.changed.solve(right);
      for (int t = 0; t < w; ++t) {
        const int row = s.wanted[t];
        s.at(t, g) +=
            k.byHeld.row(row).head(p).dot(unknowns.tail(p)) -
            k.byFreed.row(row).head(q).dot(unknowns.head(q));
      }
      for (int j = 0; j < q; ++j) {
        const int t = wantedAt(k.freed[j]);
        if (t < w && s.wanted[t] == k.freed[j]) s.at(t, g) = unknowns[j];
      }
      for (const int held : k.newlyHeld)
        s.at(wantedAt(held), g) = 0;
    }
    for (const int j : s.touched)
      s.unit[j] = 0;
  }
}

// How far the held rows' changed values move the answer of every row: one more solve, of what
// their change pushes on the free rows. False where a held manifold would pull: there is no
// fixed point with its rows on these sides.
bool HeldFriction::Predict(HeldFrictionRows& view, const std::vector<int>& rows,
                           const Eigen::VectorXd& x, KeptFactorisation& kept,
                           const Eigen::VectorXd& change) {
  Scratch& s = s_;
  const int n = static_cast<int>(rows.size()), h = static_cast<int>(s.friction.size());
  s.unit.setZero(n);
  for (int f = 0; f < h; ++f)
    s.unit[s.friction[f]] = change[f];
  view.Multiply(rows, s.unit, s.column, true);
  for (int i = 0; i < n; ++i)
    s.column[i] = s.held[i] ? 0.0 : -s.column[i];
  SolveKept(kept, s.column, s.work);
  for (int f = 0; f < h; ++f) {
    double normal = 0;
    for (int j = s.pointBegin[f]; j < s.pointBegin[f + 1]; ++j)
      normal += x[s.points[j]] + s.work[s.points[j]];
    if (!(normal >= 0)) return false;
  }
  return true;
}

bool HeldFriction::SolveForPoints(HeldFrictionRows& view, const std::vector<int>& rows,
                                  const std::vector<Bound>& bounds, const Eigen::VectorXd& x,
                                  const std::vector<char>& kinetic, KeptFactorisation& kept,
                                  const FactorPattern* inUse, std::span<ContactPoint> points,
                                  std::span<const Row> allRows) {
  if (!Solve(view, rows, bounds, x, kinetic, kept, inUse)) return false;
  for (ContactPoint& point : points) {
    if (point.row < 0 || !allRows[point.row].candidate) continue;
    const int at = PlaceOf(point.row);
    if (at < 0) continue;
    point.force = std::max(x[at] + Change(at), 0.0);
  }
  return true;
}

}  // namespace yb::dynamics
