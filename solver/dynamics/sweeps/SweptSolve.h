#pragma once
// A fast run's pile of contacts solved by sweeps: the rows swept filled from the rows of the
// solve, the sweeps run, and what they found written back into the rows, the contacts and the
// forces carried to the next evaluation. The rows, contacts and applied forces are handed whole
// (SweptArrays); the bodies, the kinetic friction of the applied forces and the exact solve that
// may start the sweeps are asked of SweptContacts.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/contacts/ContactSet.h"
#include "solver/dynamics/factorisation/BoundedSolve.h"
#include "solver/dynamics/factorisation/FactorCache.h"
#include "solver/dynamics/friction/FrictionRounds.h"
#include "solver/dynamics/rows/Row.h"
#include "solver/dynamics/sweeps/PileSweeps.h"

namespace yb::dynamics {

// The rows, contacts and forces a solve by sweeps reads and writes.
struct SweptArrays {
  std::span<Row> rows;  // all rows, by their index
  std::span<ContactPoint> points;
  std::span<ContactManifold> manifolds;
  const std::pair<int, double>* entries;  // every row's Jacobian entries (coordinate, value)
  const Eigen::VectorXd& invMass;         // per coordinate
  Eigen::VectorXd& force;                 // the applied forces, with kinetic friction
  const Eigen::VectorXd& baseForce;       // the applied forces without it
};

// The pile as the sweeps read it, with the manifolds and rows' keys read from the arrays, and
// what a solve by sweeps asks of the rest of the solver.
class SweptContacts : public SweptPile {
 public:
  explicit SweptContacts(const SweptArrays& arrays)
      : SweptPile(arrays.entries, arrays.invMass), arrays_(arrays) {}
  const SweptArrays& Arrays() const { return arrays_; }

  std::pair<int, int> Bodies(int manifold) const final {
    const ContactManifold& m = arrays_.manifolds[manifold];
    return {m.a, m.b};
  }
  double StaticFriction(int manifold) const final {
    return arrays_.manifolds[manifold].staticFriction;
  }
  double KineticFriction(int manifold) const final {
    return arrays_.manifolds[manifold].kineticFriction;
  }
  const ContactKey& Key(int row) const final {
    const Row& r = arrays_.rows[row];
    return r.friction ? arrays_.manifolds[r.contact].key : arrays_.points[r.contact].key;
  }
  bool Speculative(int row) const final { return arrays_.rows[row].speculative; }

  // Adds to the applied forces each sliding manifold's kinetic friction, made from its points'
  // forces, and sets the manifold's friction to it.
  virtual void ApplyKineticFriction() = 0;
  // The right-hand side and bounds of each row of the solve of the accelerations, made anew.
  struct Terms {
    const Eigen::VectorXd& b;
    const Eigen::VectorXd& lower;
    const Eigen::VectorXd& upper;
  };
  virtual Terms SolveTerms() = 0;
  // The bounded solve of `rows` (indices among all rows) that starts the sweeps, every row that
  // would pull clamped at once (Pivoting::StartForSweeps); where each row ended goes into `state`.
  virtual void SolveToStart(const std::vector<int>& rows, const Eigen::VectorXd& b,
                            const Eigen::VectorXd& lower, const Eigen::VectorXd& upper,
                            Eigen::VectorXd& x, std::vector<Bound>& state) = 0;
  // out = J W J' x over `rows`.
  virtual void Multiply(const std::vector<int>& rows, const Eigen::VectorXd& x,
                        Eigen::VectorXd& out) = 0;
  // The factorisation in use, which that solve made.
  virtual FactorCache& Factors() = 0;

 protected:
  ~SweptContacts() = default;

 private:
  SweptArrays arrays_;
};

class SweptSolve {
 public:
  // Whether the sweeps solve `rows` (indices among all rows `all`): contacts' rows alone, and
  // enough of them that the sweeps cost less than a factorisation; or, ahead of a fast step,
  // contacts' rows alone of which some hold a point to its gap.
  static bool Applies(std::span<const Row> all, const std::vector<int>& rows);
  static bool AppliesAhead(std::span<const Row> all, const std::vector<int>& rows);

  // The accelerations of the rows of the solve `rows`, each row's force going into `answer`, the
  // points' and manifolds' forces and the forces carried (`rounds`) written from them at `time`.
  // False, having changed nothing the exact solve starts from, where the sweeps cannot settle.
  bool Accelerations(SweptContacts& pile, const std::vector<int>& rows, FrictionRounds& rounds,
                     double time, Eigen::VectorXd& answer);
  // The last `coordinates` of `state`, the velocities, projected onto `rows`. A row of a point
  // at rest (its rate by `velocity` at most `restSpeed`) may take back the push of a fast step
  // of `forcedStep` (none where 0); the impulses correct the forces carried (`rounds`), spread
  // over `sweptStep`. False, with `state` unchanged, where the projection does not settle.
  bool Velocities(const SweptContacts& pile, const std::vector<int>& rows, Eigen::VectorXd& state,
                  int coordinates, const Eigen::VectorXd& velocity, double restSpeed,
                  double forcedStep, double sweptStep, FrictionRounds& rounds);

  // What the last sweeps found: each row's force or impulse, in the order of its rows.
  const Eigen::VectorXd& Forces() const { return sweeps_.Forces(); }
  // The time of the last forces the sweeps found, or NaN where a projection has corrected them
  // since.
  double ForcesFoundAt() const { return sweeps_.ForcesFoundAt(); }
  // How many products by the rows' matrix the projections of the velocities took.
  int64_t GradientProducts() const { return sweeps_.GradientProducts(); }

 private:
  int PrepareAccelerations(const SweptContacts& pile, const std::vector<int>& rows,
                           const FrictionRounds::KeptForces& frictionForces, double& largest);
  void PrepareVelocities(const SweptContacts& pile, const std::vector<int>& rows);
  void StartExactly(SweptContacts& pile, const std::vector<int>& rows);
  void RefineWithoutCompliance(SweptContacts& pile, const std::vector<int>& rows,
                               const Eigen::VectorXd& b, const std::vector<Bound>& state,
                               Eigen::VectorXd& x);
  bool FollowKineticFriction(SweptContacts& pile, const std::vector<int>& rows,
                             double tolerance);
  void Store(const SweptContacts& pile, const std::vector<int>& rows, FrictionRounds& rounds,
             Eigen::VectorXd& answer);

  PileSweeps sweeps_;
  // Buffers: the places of the normal rows among the rows swept, where the exact start left
  // each of them, the points' normal forces the sweeps found, and the applied forces before
  // kinetic friction followed those.
  std::vector<int> normalRows_;
  std::vector<Bound> startBounds_;
  std::vector<double> pointForce_;
  Eigen::VectorXd forceBefore_;
};

}  // namespace yb::dynamics
