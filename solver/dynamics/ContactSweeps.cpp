// A fast run's pile of contacts solved by sweeps (the stage itself in sweeps/SweptSolve.h).

#include "solver/dynamics/Mechanics.h"
#include "solver/dynamics/factorisation/FactorCache.h"
#include "solver/dynamics/friction/KineticFriction.h"
#include "solver/dynamics/sweeps/SweptSolve.h"

namespace yb::dynamics {

// The rows, contacts and bodies of a swept pile as the sweeps read them, and what they ask of
// the solve.
class Mechanics::SweptView final : public SweptContacts {
 public:
  // The entries go over as a bare pointer, so a view must not outlive a rebuild of build_.entries.
  // Both callers below therefore make one on the stack for a single solve.
  explicit SweptView(Mechanics& mechanics)
      : SweptContacts(SweptArrays{mechanics.build_.rows, mechanics.kept_.Points(),
                                  mechanics.kept_.Manifolds(), mechanics.build_.entries.data(),
                                  mechanics.kin_.invMass, mechanics.applied_.Force(),
                                  mechanics.applied_.Base()}),
        mechanics_(mechanics) {}
  int BodyCount() const override { return static_cast<int>(mechanics_.kin_.bodies.size()); }
  int BodyDof(int body) const override { return mechanics_.kin_.bodies[body].dof; }
  bool Immobile(int body) const override { return mechanics_.Immobile(body); }
  void ApplyKineticFriction() override {
    Mechanics& m = mechanics_;
    // The qualifier is needed: inside this class the plain name finds the member, which takes no
    // arguments and hides the free function. The friction goes into applied_.Force(), the same
    // array the constructor hands to the base.
    dynamics::ApplyKineticFriction(m.kept_.Manifolds(), m.kept_.Points(), m.kin_.bodies, m.kin_.q,
                                   m.applied_.Force());
  }
  Terms SolveTerms() override {
    // Must run before the three vectors are handed over, so that each call returns freshly
    // computed terms.
    mechanics_.ComputeB();
    return {mechanics_.solveB_, mechanics_.solveLower_, mechanics_.solveUpper_};
  }
  void SolveToStart(const std::vector<int>& rows, const Eigen::VectorXd& b,
                    const Eigen::VectorXd& lower, const Eigen::VectorXd& upper, Eigen::VectorXd& x,
                    std::vector<Bound>& state) override {
    // The pivoting mode marks this solve as a start for the sweeps. The bound states go in by
    // address and come back in the caller's own vector.
    mechanics_.SolveBounded(rows, b, lower, upper, x, &state, Pivoting::StartForSweeps);
  }
  void Multiply(const std::vector<int>& rows, const Eigen::VectorXd& x,
                Eigen::VectorXd& out) override {
    mechanics_.MulJWJt(rows, x, out);
  }
  FactorCache& Factors() override { return mechanics_.solves_.Factors(); }

 private:
  Mechanics& mechanics_;
};

// The setting is tested first, so with it off the rows are not examined at all.
bool Mechanics::SweepsApply(const std::vector<int>& rows) const {
  return settings_.sweptContacts && SweptSolve::Applies(build_.rows, rows);
}

bool Mechanics::SweepsApplyAhead(const std::vector<int>& rows) const {
  return settings_.sweptContacts && SweptSolve::AppliesAhead(build_.rows, rows);
}

// Takes its rows from the selection in build_, which must therefore be made beforehand, whereas
// SweepVelocities is given them.
bool Mechanics::SweepAccelerations() {
  SweptView pile(*this);
  return sweeps_.Accelerations(pile, build_.selection.Rows(), rounds_, time_, solveX_);
}

// As in the exact projection, a fast step's push may be taken back (SolveVelocities).
bool Mechanics::SweepVelocities(const std::vector<int>& rows, Eigen::VectorXd& state) {
  // Being const, this view offers the velocity sweeps the body queries but not the calls that add
  // friction, compute terms or solve.
  const SweptView pile(*this);
  if (!sweeps_.Velocities(pile, rows, state, kin_.DofCount(), kin_.velocity,
                          settings_.RestSpeed(frameStep_), velocities_.ForcedStep(),
                          velocities_.SweptStep(), rounds_))
    return false;
  // Set only on success and not cleared here: after a false return it keeps the value it had
  // before the call.
  velocitiesSwept_ = true;
  return true;
}

}  // namespace yb::dynamics
