#pragma once
// A large pile's friction held at its bounds, solved for its fixed point with the normal forces
// at once, in place of the friction rounds that would approach it slowly. It solves against the
// kept factorisation of the pile's accelerations, and reads the rows of the solve and the
// contacts they stand for through HeldFrictionRows.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/contacts/ContactSet.h"
#include "solver/dynamics/factorisation/BoundedSolve.h"
#include "solver/dynamics/factorisation/FactorCache.h"
#include "solver/dynamics/factorisation/FactorPattern.h"
#include "solver/dynamics/factorisation/KeptFactorisation.h"
#include "solver/dynamics/rows/Row.h"

namespace yb::dynamics {

// What held friction reads of the rows (by their index among all rows) and of the contacts they
// stand for, and the products it asks for.
class HeldFrictionRows {
 public:
  HeldFrictionRows(const std::pair<int, double>* entries, const Eigen::VectorXd& invMass,
                   int rowCount)
      : entries_(entries), invMass_(invMass), rowCount_(rowCount) {}
  HeldFrictionRows(const HeldFrictionRows&) = delete;
  HeldFrictionRows& operator=(const HeldFrictionRows&) = delete;
  // Every row's Jacobian entries (coordinate, value).
  const std::pair<int, double>* Entries() const { return entries_; }
  // Per coordinate.
  const Eigen::VectorXd& InvMass() const { return invMass_; }
  // How many rows there are.
  int RowCount() const { return rowCount_; }

  virtual RowSpan Span(int row) const = 0;
  // The manifold whose friction the row is, or -1 for a row that is not a contact's friction.
  virtual int FrictionManifold(int row) const = 0;
  // The rows of the manifold's points that take part in the solve, in the order of its points.
  virtual void PointRows(int manifold, std::vector<int>& rows) const = 0;
  // The manifold's kinetic or static friction coefficient.
  virtual double Friction(int manifold, bool kinetic) const = 0;
  // out = J W J' x over the rows; `held`: with the rows' spans held for the product.
  virtual void Multiply(const std::vector<int>& rows, const Eigen::VectorXd& x,
                        Eigen::VectorXd& out, bool held) = 0;

 protected:
  ~HeldFrictionRows() = default;

 private:
  const std::pair<int, double>* entries_;
  const Eigen::VectorXd& invMass_;
  int rowCount_;
};

class HeldFriction {
 public:
  // The friction of the manifolds held at their bounds (`bounds`, per row of the solve, where
  // the last round ended; `x` its answer), solved together with the normal forces it leaves. While
  // no row changes side, a round is linear in the held rows' values c: the answer moves by
  // Y (c - c1) from the last round's, and each held row's value is its bound, sigma mu N(c), with
  // N the normal force of its manifold (mu the kinetic coefficient where `kinetic`, per
  // manifold). A pile's many indeterminate contacts make the rounds converge slowly, by a few
  // tens of percent each; the fixed point comes instead from a dense system of as many rows as
  // are held. True when it found the normal forces the next round starts from (see Change);
  // false where `kept`, the factorisation of the accelerations, is not a large pile's one in
  // use (`inUse`), too many rows are held, or the prediction has a manifold pull.
  bool Solve(HeldFrictionRows& view, const std::vector<int>& rows,
             const std::vector<Bound>& bounds, const Eigen::VectorXd& x,
             const std::vector<char>& kinetic, KeptFactorisation& kept,
             const FactorPattern* inUse);
  // Solve, and where it found them, the normal force it predicts for every point whose row
  // (`allRows`, by their index among all rows) takes part in the solve, never a pull.
  bool SolveForPoints(HeldFrictionRows& view, const std::vector<int>& rows,
                      const std::vector<Bound>& bounds, const Eigen::VectorXd& x,
                      const std::vector<char>& kinetic, KeptFactorisation& kept,
                      const FactorPattern* inUse, std::span<ContactPoint> points,
                      std::span<const Row> allRows);
  // After a solve that found them: the place of a row (by its index among all rows) among the
  // rows of the solve, or -1 where it is not among them; and how far the answer at a place moves
  // from the last round's to the fixed point.
  int PlaceOf(int row) const { return s_.position[row]; }
  double Change(int place) const { return s_.work[place]; }
  // How often the fixed point was found.
  int64_t Solves() const { return solves_; }

 private:
  bool Gather(HeldFrictionRows& view, const std::vector<int>& rows,
              const std::vector<Bound>& bounds, KeptFactorisation& kept,
              const FactorPattern* inUse);
  void Responses(HeldFrictionRows& view, const std::vector<int>& rows, KeptFactorisation& kept);
  bool Predict(HeldFrictionRows& view, const std::vector<int>& rows, const Eigen::VectorXd& x,
               KeptFactorisation& kept, const Eigen::VectorXd& change);

  struct Scratch {
    std::vector<int> friction, position, points, pointBegin, wanted, place, nonzero, touched;
    std::vector<int> manifold;  // of each held friction row
    // The solve's rows (and their entries) by coordinate.
    std::vector<int> dofBegin;
    LargeVector<std::pair<int, double>> dofRows;
    std::vector<char> held;
    std::vector<ForwardSolve> units;
    ForwardSolve pushed;
    Eigen::VectorXd unit, column, work;
    Eigen::MatrixXd at;  // how each wanted row's answer moves with each held row's value
  };
  Scratch s_;
  std::vector<int> pointRows_;  // buffer of Gather
  int64_t solves_ = 0;
};

}  // namespace yb::dynamics
