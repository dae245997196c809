#pragma once
// The approaches a fast step holds. A fast run finds its collisions ahead of the step instead of
// locating them inside it: every point with a row and not in contact that could close within the
// step may approach by no more than its gap over the step, and the slips its kinetic friction
// would turn back within the step stop in it. What holds them is remembered by key for the
// impacts at the step's end and for the event values inside the next.

#include <cstddef>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/contacts/ContactKey.h"
#include "solver/dynamics/contacts/ContactSet.h"
#include "solver/dynamics/rows/Row.h"

namespace yb::dynamics {

// What holding reads of the contacts (points and manifolds, by index), of the rows (by their
// index among all rows) and of the bodies, and the rows it asks for. The points, manifolds and
// rows are handed over whole and read in place: a pile's hold reads every point at every step.
class ApproachContacts {
 public:
  using ContactKey = dynamics::ContactKey;
  struct Point {
    const ContactKey* key;
    double separation;
    int manifold;
    bool inSolve;  // it has a normal row, and that row takes part in the solve
  };
  struct Manifold {
    const ContactKey* key;
    int a, b;         // bodies; the normal runs from a to b
    int frictionRow;  // or -1
    int slide;        // the direction of sliding along the tangent, 0 while it sticks
    bool touching;    // one of its points is in contact
  };
  struct Row {
    int contact;  // the point (normal rows) or manifold (friction rows), or -1
    bool friction;
    bool speculative;  // a point held to its gap over the step
  };

  // `fastRun`: the contacts are those of a fast run, which holds its approaches; `heldByRecord`:
  // per body, whether a record's point is on it. The rows grow as HoldPoint makes them.
  ApproachContacts(bool fastRun, const std::vector<char>& heldByRecord,
                   const LargeVector<ContactPoint>& points,
                   const LargeVector<ContactManifold>& manifolds,
                   const LargeVector<dynamics::Row>& rows)
      : fastRun_(fastRun),
        heldByRecord_(heldByRecord),
        points_(points),
        manifolds_(manifolds),
        rows_(rows) {}
  ApproachContacts(const ApproachContacts&) = delete;
  ApproachContacts& operator=(const ApproachContacts&) = delete;

  bool FastRun() const { return fastRun_; }
  bool HeldByRecord(int body) const { return heldByRecord_[body] != 0; }

  virtual int BodyCount() const = 0;
  // Fixed, or asleep.
  virtual bool Immobile(int body) const = 0;
  // How fast the body's outline moves as the velocities stand: its centre's speed and its turn
  // times its reach; 0 for a fixed body.
  virtual double OutlineSpeed(int body) const = 0;
  virtual double Thickness(int body) const = 0;
  // Whether the search in use found no pair at all, far or near.
  virtual bool NoPairsFound() const = 0;
  // How deep two outlines may overlap where a collision of a fast run is located.
  virtual double LocatedOverlap() const = 0;
  // How far out each collider's points were followed by the search made where the bodies are,
  // or null; and with it, how far apart a point of two bodies may be and still have a row.
  virtual const std::vector<double>* ReachHere() const = 0;
  virtual double RowedGap(const std::vector<double>* reach, int a, int b) const = 0;
  size_t PointCount() const { return points_.size(); }
  size_t ManifoldCount() const { return manifolds_.size(); }
  Point PointAt(size_t k) const {
    const ContactPoint& p = points_[k];
    return Point{&p.key, p.separation, p.manifold, p.row >= 0 && rows_[p.row].candidate};
  }
  Manifold ManifoldAt(size_t k) const {
    const ContactManifold& m = manifolds_[k];
    return Manifold{&m.key, m.a, m.b, m.frictionRow, m.slide, m.touching};
  }
  Row RowAt(int row) const {
    const dynamics::Row& r = rows_[row];
    return Row{r.contact, r.friction, r.speculative};
  }
  // J v of the row.
  virtual double RowRate(int row) const = 0;
  // The rate at which the point's bodies move apart along its manifold's normal (below zero
  // where they approach).
  virtual double ApproachRate(size_t point) const = 0;
  // The tangential speed of the manifold's b against its a at its centre.
  virtual double ManifoldSlip(size_t manifold) const = 0;
  // The way (+1 or -1) a sliding manifold the last evaluation made stick slid, or 0.
  virtual int TurnedWay(const ContactKey& manifold) const = 0;

  // Holds the point to its gap over the step: its normal row (made where it has none) takes part
  // in the solve, is speculative, and aims at `target` (the wanted J v).
  virtual void HoldPoint(size_t point, double target) = 0;
  // Sets the wanted J v of a point held.
  virtual void AimHeldPoint(size_t point, double target) = 0;
  // Stops the manifold's slip in the step: its friction row takes part in the solve, and is
  // speculative.
  virtual void HoldSlip(size_t manifold) = 0;

 protected:
  ~ApproachContacts() = default;

 private:
  bool fastRun_;
  const std::vector<char>& heldByRecord_;
  const LargeVector<ContactPoint>& points_;
  const LargeVector<ContactManifold>& manifolds_;
  const LargeVector<dynamics::Row>& rows_;
};

class HeldApproaches {
 public:
  using ContactKey = dynamics::ContactKey;
  // By key, sorted.
  using HeldByKey = std::vector<std::pair<ContactKey, double>>;

  // Before a fast step's projection of the velocities over `step` (the rows built): holds to
  // their gap the points that can close within the step, and stops the slips that would turn
  // back within it. Forgets what the step before held.
  void Hold(ApproachContacts& contacts, double step);
  // After that projection: the impulse each point held got (`impulses`, per row of `rows`, the
  // rows it solved), the rate at which it approached before, and the bodies the impulses
  // stopped.
  void Remember(const ApproachContacts& contacts, const std::vector<int>& rows,
                const Eigen::VectorXd& impulses);

  // Each point held to its gap in the last velocity projection of a fast step, with the impulse
  // that held it; and the rate at which it approached before it was held. Until the impacts at
  // the step's end have used them (ForgetHeld).
  const HeldByKey& Held() const { return held_; }
  const HeldByKey& Arrivals() const { return arrivals_; }
  void ForgetHeld() {
    held_.clear();
    arrivals_.clear();
  }
  // Points held in the last fast step whose bodies touch nothing else, by key, sorted: their
  // impact is located where they meet.
  const std::vector<ContactKey>& ExactImpacts() const { return exactImpacts_; }
  // Whether the last fast step stopped the manifold's slip (by its key), or struck one of its
  // bodies (a, b) as it met something.
  bool SlipStopped(const ContactKey& manifold, int a, int b) const;
  // The approach that the accelerations of a fast step give a row (its `count` entries from
  // `begin`, as (coordinate, value)) over the last step held, or 0: asked only of a fast run's
  // own accelerations.
  double StepApproach(const std::pair<int, double>* entries, int begin, int count,
                      const Eigen::VectorXd& acceleration) const;

  // Counts, per body, the touching manifolds it takes part in, for MayStopSlip.
  void CountTouchingManifolds(const ApproachContacts& contacts);
  // Whether a fast step may stop the slip of a sliding manifold of bodies a and b (after
  // CountTouchingManifolds): no record holds either body, and neither slides alone on a fixed
  // one.
  bool MayStopSlip(const ApproachContacts& contacts, int a, int b) const {
    return MayHoldAhead(contacts, a, b) && !SlidesAlone(contacts, a, b);
  }

 private:
  // What each point near is to the hold, worked out once for both passes.
  enum Kind : char { kApart = 0, kTouching, kRowed, kCloses };
  void Classify(const ApproachContacts& contacts, double step, double aim);
  // Holds the points that close, or that their bodies could close; gives how many pairs of
  // bodies it holds.
  int HoldPoints(ApproachContacts& contacts, double step, double aim);
  double Speed(const ApproachContacts& contacts, int body);
  void StopSlipsAhead(ApproachContacts& contacts);
  static bool MayHoldAhead(const ApproachContacts& contacts, int a, int b) {
    return !contacts.HeldByRecord(a) && !contacts.HeldByRecord(b);
  }
  // Whether the manifold joins a fixed body to a moving one that touches nothing else: a block
  // sliding alone on a slope.
  bool SlidesAlone(const ApproachContacts& contacts, int a, int b) const;

  HeldByKey held_, arrivals_;
  std::vector<ContactKey> exactImpacts_;
  std::vector<ContactKey> stoppedSlips_;  // manifolds a fast step stopped sliding, sorted
  std::vector<char> stoppedBodies_;       // per body: a point held in the step stopped it
  double fastStep_ = 0;                   // the last step a fast run held its approaches over
  // Buffers of Hold: per point its kind; per body whether a point touches or closes on it,
  // whether it is moving and touches something, and its speed (below zero until asked); the
  // held points of a lone impact.
  std::vector<char> kinds_;
  std::vector<char> meeting_, engaged_;
  std::vector<double> speeds_;
  bool speedsCleared_ = false;
  std::vector<int> lone_;
  std::vector<int> touchingManifolds_;  // per body, see CountTouchingManifolds
};

}  // namespace yb::dynamics
