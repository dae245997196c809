#pragma once
// The impacts at the state a collision was located at, resolved manifold by manifold, the fastest
// approach first, or settled together where nothing would bounce; and the collisions they record
// for the frame. They read and write the velocities, and read the contacts and the rows through
// ImpactContacts, where they ask for their bounded solves.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/contacts/ContactKey.h"
#include "solver/dynamics/factorisation/BoundedSolve.h"

namespace yb::dynamics {

// What the impacts read of the contacts (points and manifolds, by index) and of the rows (by
// their index among all rows), the velocities they write, and the solves they ask for.
class ImpactContacts {
 public:
  using ContactKey = dynamics::ContactKey;
  struct Point {
    const ContactKey* key;
    Eigen::Vector2d location;
    int manifold;
    int row;  // its normal row, or -1
  };
  struct Manifold {
    int a, b;  // bodies; the normal runs from a to b
    int first, count;  // its points
    Eigen::Vector2d normal;
    double staticFriction, kineticFriction, elasticity;
    int frictionRow;  // or -1
    // The normal turned a quarter counter-clockwise.
    Eigen::Vector2d Tangent() const { return Eigen::Vector2d(-normal.y(), normal.x()); }
  };
  struct Row {
    int begin, count;  // its Jacobian entries
    int contact;       // the point (normal rows) or manifold (friction rows), or -1
    bool candidate;    // takes part in the solve
    // A joint's row: no contact's, two-sided, not held by an acceleration, not saturated.
    bool joint;
    double velocityTarget;  // wanted J v
  };
  // How the impacts are to go.
  struct Settings {
    // Below this approach an impact does not bounce.
    double restSpeed;
    // A fast run: it goes one manifold at a time, and leaves a point in contact that
    // approaches too slowly to bounce to the projection of the velocities after it.
    bool fastRun;
    // Pairs the search left apart, which the limit of impacts counts as manifolds.
    int pairsApart;
  };

  // `velocity`: the velocities the bodies stand at, written with the state's; `standing`: whether
  // the kinematics stand at the state, cleared where an impact moves a body.
  ImpactContacts(const std::pair<int, double>* entries, const Eigen::VectorXd& invMass,
                 Eigen::VectorXd& velocity, bool& standing, const Settings& settings)
      : entries_(entries),
        invMass_(invMass),
        velocity_(velocity),
        standing_(standing),
        settings_(settings) {}
  ImpactContacts(const ImpactContacts&) = delete;
  ImpactContacts& operator=(const ImpactContacts&) = delete;

  // Every row's Jacobian entries (coordinate, value).
  const std::pair<int, double>* Entries() const { return entries_; }
  // Per coordinate.
  const Eigen::VectorXd& InvMass() const { return invMass_; }
  const Settings& Setup() const { return settings_; }
  // Sets a coordinate's velocity where the bodies stand to the state's.
  void Moved(int dof, double velocity) {
    velocity_[dof] = velocity;
    standing_ = false;
  }

  virtual int BodyCount() const = 0;
  // The body's first coordinate, or -1 for a fixed one.
  virtual int FirstDof(int body) const = 0;
  virtual int DofCount() const = 0;
  virtual size_t PointCount() const = 0;
  virtual size_t ManifoldCount() const = 0;
  virtual Point PointAt(size_t k) const = 0;
  virtual Manifold ManifoldAt(size_t k) const = 0;
  virtual Row RowAt(int row) const = 0;
  // J v of the row at the velocities the bodies stand at.
  virtual double RowRate(int row) const = 0;
  // The approach that a fast step's own accelerations give the row's point, or 0.
  virtual double StepApproach(int row) const = 0;
  // Whether the point is struck: within the contact gap, or within it before the joints'
  // position correction moved the bodies apart.
  virtual bool Struck(size_t point) const = 0;
  // The rows of the solve.
  virtual const std::vector<int>& SolveRows() const = 0;
  // The bounded solve of the rows' velocities: J W J' impulse = b, within the bounds; `passes`
  // tells the friction passes over the same rows and b whose bounds alone differ.
  virtual void SolveBounded(const std::vector<int>& rows, const Eigen::VectorXd& b,
                            const Eigen::VectorXd& lower, const Eigen::VectorXd& upper,
                            Eigen::VectorXd& impulse, Passes passes) = 0;

 protected:
  ~ImpactContacts() = default;

 private:
  const std::pair<int, double>* entries_;
  const Eigen::VectorXd& invMass_;
  Eigen::VectorXd& velocity_;
  bool& standing_;
  Settings settings_;
};

// The order in which impacts are resolved: the struck points by their approach, the fastest
// first, with the buffers of each impact's solve.
struct ImpactQueue {
  void Begin(const ImpactContacts& contacts);
  bool Empty() const { return heap.empty(); }
  // The manifold of the point approaching fastest (the lowest point on a tie), or -1.
  int Fastest() const { return heap.empty() ? -1 : manifoldOf[heap.front()]; }
  // The approach rate of that point; only where the queue is not empty.
  double FastestRate() const { return rate[heap.front()]; }
  void Moved(int dof);
  void Refresh(const ImpactContacts& contacts);

  std::vector<int> bodyOfDof, start, onBody, moved, jointRows, rows;
  std::vector<int> fill;
  Eigen::VectorXd b, lower, upper, impulse;  // of each impact's solve
  std::vector<char> isStruck, movedBody;
  std::vector<double> rate;  // per point, its approach rate
  // Per struck point, what the queue reads of it at every impact, taken once: its normal row,
  // its manifold and whether that row is a candidate of the solve (a point resting in contact).
  std::vector<int> rowOf, manifoldOf;
  std::vector<char> resting;
  // The approaching points, the one that comes first on top (see Before), and each point's
  // place in it (-1 where it is not there).
  std::vector<int> heap, heapAt;
  // Buffers of settling the impacts at once: per manifold settled, its rows, its normal impulse
  // and whether it slides; per row, whether it is friction.
  struct Settling {
    int manifold;
    int first, end;  // its struck points' rows, [first, end) in `rows`
    int friction;    // its friction row in `rows`, or -1
  };
  std::vector<Settling> settling;
  std::vector<double> normals;
  std::vector<char> sliding, isFriction;
  // The impulses of the friction pass that left the least kinetic energy so far, and the
  // velocity change of a pass's impulses (zero between uses).
  Eigen::VectorXd leastImpulse, velocityChange;
  // Below this approach a point already in contact is left to the velocities' projection
  // after the impacts (0: every approaching point is struck).
  double restingApproach = 0;
  bool ApproachesAt(double pointRate, bool pointResting) const;
  bool AnyBounces(const ImpactContacts& contacts, double restSpeed) const;
  // Whether any struck point approaches: where none does (a resting pile's step), there is
  // no queue to make.
  bool AnyApproaches(const ImpactContacts& contacts) const;

 private:
  // Puts the point where its rate, just set, belongs: in the heap where it approaches, out of
  // it where it does not.
  void Place(int point);
  // Whether point a comes before point b: the faster approach, the lower point on a tie.
  bool Before(int a, int b) const {
    return rate[a] < rate[b] || (rate[a] == rate[b] && a < b);
  }
  void SiftUp(size_t at);
  void SiftDown(size_t at);
  void Swap(size_t i, size_t j);
};

class Impacts {
 public:
  // A collision recorded: the bodies and the impulse on b.
  struct Impact {
    int a, b;
    Eigen::Vector2d location, impulse;
  };

  // The impacts at the state a collision was located at; `state` holds the velocities after the
  // positions, which the impacts change (with those the contacts stand at).
  void Resolve(ImpactContacts& contacts, Eigen::VectorXd& state);

  // Each point held to its gap in a fast step with the impulse that held it, or with the rate at
  // which it approached before it was held; by key, sorted.
  using HeldByKey = std::vector<std::pair<ImpactContacts::ContactKey, double>>;
  // Gives back, at each struck point a fast step held, the impulse that held it (`held`), as far
  // as the approach it arrived with (`arrivals`), before its impact.
  static void GiveBackHeld(ImpactContacts& contacts, const HeldByKey& held,
                           const HeldByKey& arrivals, Eigen::VectorXd& state);

  // The collisions recorded since the frame began; reading them marks them read.
  const std::vector<Impact>& Recorded() const {
    read_ = true;
    return recorded_;
  }
  // Forgets the collisions recorded so far (a new frame begins).
  void Clear() { recorded_.clear(); }
  bool Any() const { return !recorded_.empty(); }
  // Records the collisions another world recorded.
  void Take(const Impacts& other) {
    recorded_.insert(recorded_.end(), other.recorded_.begin(), other.recorded_.end());
  }
  // Whether the collisions have been read since WatchReads.
  void WatchReads() { read_ = false; }
  bool Read() const { return read_; }

 private:
  void SettleSlow(ImpactContacts& contacts, Eigen::VectorXd& state);
  static constexpr int kFrictionPasses = 20;
  double EnergyChangeOfImpulses(const ImpactContacts& contacts, const std::vector<int>& rows,
                                const Eigen::VectorXd& impulse,
                                const Eigen::Ref<const Eigen::VectorXd>& velocity);
  void KeepLeastEnergetic(const ImpactContacts& contacts, const std::vector<int>& rows,
                          const Eigen::VectorXd& impulse,
                          const Eigen::Ref<const Eigen::VectorXd>& velocity, double& least);
  void TakeLeastEnergeticIfGaining(const ImpactContacts& contacts, const std::vector<int>& rows,
                                   Eigen::VectorXd& impulse,
                                   const Eigen::Ref<const Eigen::VectorXd>& velocity);

  ImpactQueue queue_;
  std::vector<Impact> recorded_;
  mutable bool read_ = true;
};

}  // namespace yb::dynamics
