#pragma once
// The friction rounds of the accelerations' solve: friction bounds and kinetic friction are made
// from the normal forces, so the bounded solve is repeated until the two agree. The rounds read
// and write the contacts and the rows' bounds through RoundContacts, and ask there for each
// round's solve. They keep their buffers and mixing, the forces carried from one solve to the
// next and where each contact row ended.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/contacts/ContactKey.h"
#include "solver/dynamics/contacts/ContactSet.h"
#include "solver/dynamics/friction/ForceMixing.h"
#include "solver/dynamics/factorisation/BoundedSolve.h"
#include "solver/dynamics/friction/CarriedBounds.h"
#include "solver/dynamics/friction/RoundSettling.h"
#include "solver/dynamics/rows/Row.h"

namespace yb::dynamics {

// What the rounds read and write of the contacts (points and manifolds, by index) and of the rows
// (by their index among all rows, with those of the solve), and the solves they ask for. The
// points, manifolds and rows are handed over whole and read in place: a pile's rounds read each of
// them at every round.
class RoundContacts {
 public:
  using ContactKey = dynamics::ContactKey;
  struct Point {
    const ContactKey* key;
    double* force;  // its normal force
    int manifold;
    int row;  // its normal row, or -1
  };
  struct Manifold {
    const ContactKey* key;
    double* friction;  // its tangential force
    int first, count;  // its points
    int frictionRow;   // or -1
    int slide;         // the way it slides, 0 while it sticks
    bool touching;
    double staticFriction, kineticFriction;
  };
  struct Row {
    bool candidate;  // takes part in the solve
    double lambda;
    double* lower;
    double* upper;
  };

  RoundContacts(LargeVector<ContactPoint>& points, LargeVector<ContactManifold>& manifolds,
                LargeVector<dynamics::Row>& rows, const std::vector<int>& solveRows)
      : points_(points), manifolds_(manifolds), rows_(rows), solveRows_(solveRows) {}
  RoundContacts(const RoundContacts&) = delete;
  RoundContacts& operator=(const RoundContacts&) = delete;

  size_t PointCount() const { return points_.size(); }
  size_t ManifoldCount() const { return manifolds_.size(); }
  Point PointAt(size_t k) {
    ContactPoint& p = points_[k];
    return Point{&p.key, &p.force, p.manifold, p.row};
  }
  Manifold ManifoldAt(size_t k) {
    ContactManifold& m = manifolds_[k];
    return Manifold{&m.key,  &m.friction, m.first,          m.count,          m.frictionRow,
                    m.slide, m.touching,  m.staticFriction, m.kineticFriction};
  }
  Row RowAt(int row) {
    dynamics::Row& r = rows_[row];
    return Row{r.candidate, r.lambda, &r.lower, &r.upper};
  }
  // How many rows the solve has, and the key of the contact row i of it stands for with whether
  // it is its friction; null for a row that is no contact's.
  size_t SolveRowCount() const { return solveRows_.size(); }
  const ContactKey* ContactOfSolveRow(size_t i, bool& friction) const;
  // Sets the right-hand side of a round from the applied forces, with the kinetic friction of the
  // sliding manifolds where `kineticFriction`.
  virtual void PrepareRound(bool kineticFriction) = 0;
  // Solves the rows, their pivoting starting at `start` and ending there, and writes each row's
  // lambda; whether it pivoted.
  virtual bool SolveRound(std::vector<Bound>& start) = 0;
  // Writes the normal forces the fixed point of the friction held at its bounds predicts (`start`:
  // where the last round ended); false, and nothing written, where it finds none.
  virtual bool PredictHeldFriction(const std::vector<Bound>& start,
                                   const std::vector<char>& kinetic) = 0;
  // The most a unit force at a manifold's points accelerates a coordinate of its bodies, an
  // angle counted at the body's radius of gyration, as the integrator's error counts it.
  virtual double Mobility(size_t manifold) const = 0;

 protected:
  ~RoundContacts() = default;

 private:
  LargeVector<ContactPoint>& points_;
  LargeVector<ContactManifold>& manifolds_;
  LargeVector<dynamics::Row>& rows_;
  const std::vector<int>& solveRows_;  // by their index among all rows
};

class FrictionRounds {
 public:
  using ContactKey = RoundContacts::ContactKey;
  using KeptForces = std::vector<std::pair<ContactKey, double>>;

  // Rounds of the bounded solve until the friction bounds agree with the normal forces they come
  // from. `fromNothing`: start from no force at all rather than from the forces carried.
  // `holdStart`: the forces found are not carried to the next solve. `allowedAcceleration`: the
  // error of the bodies' accelerations the rounds may leave (0: they agree to the solve's
  // rounding).
  void Solve(RoundContacts& contacts, bool fromNothing, bool holdStart,
             double allowedAcceleration = 0);

  // Where the pivoting of the accelerations starts, per row of the solve.
  std::vector<Bound>& BoundStart() { return boundStart_; }
  // Forgets where the contact rows ended: the next pivoting starts free.
  void ForgetBounds() { carriedBounds_.Forget(); }
  // The normal force of every point that pressed in the last solve, and each manifold's friction
  // force, by key, sorted: where the next solve, and the sweeps of a fast run, start.
  KeptForces& PointForces() { return pointForces_; }
  KeptForces& FrictionForces() { return frictionForces_; }
  // How many solves ended without settling, and how many rounds all solves made.
  int64_t Unsettled() const { return unsettled_; }
  int64_t RoundsMade() const { return roundsMade_; }

  // Each candidate friction row bounded by its friction coefficient (kinetic where the manifold
  // slides, per manifold in `kinetic`) times the sum of its points' normal forces.
  static void BoundFrictionByPointForces(RoundContacts& contacts,
                                         const std::vector<char>& kinetic);

 private:
  bool Cold(RoundContacts& contacts, bool fromNothing);
  void AllowForceChanges(RoundContacts& contacts, double allowedAcceleration);
  bool StoreForces(RoundContacts& contacts, double& disagreement);
  void MixForces(RoundContacts& contacts);
  void SolveUnsettled(RoundContacts& contacts);
  void StartFromLastBounds(RoundContacts& contacts);
  void RememberBounds(RoundContacts& contacts);

  KeptForces pointForces_, frictionForces_;
  std::vector<Bound> boundStart_;
  CarriedBounds carriedBounds_;
  // The mixing, and the normal forces that went into the present round, came out of it and go
  // into the next.
  ForceMixing mixing_;
  Eigen::VectorXd in_, out_, next_;
  // The kinetic flags of the rounds: kept from solve to solve, since a small world solves at
  // every evaluation.
  std::vector<char> kinetic_;
  std::vector<double> normal_, change_;  // per manifold, buffers of StoreForces
  // Per manifold, how far its forces may still change from one round to the next for the rounds
  // to count as agreeing.
  std::vector<double> allowedChange_;
  RoundSettling settling_;
  int64_t unsettled_ = 0, roundsMade_ = 0;
};

}  // namespace yb::dynamics
