#pragma once
// The slips of a fast run's contacts that its evaluations turned or let go, by manifold key. A
// fast step moves by the accelerations of its first evaluation for the whole step: a slow slip
// that its kinetic friction would turn back within the step is made to stick instead, for the
// evaluation and the step after it, and a manifold held at its friction bound where a step
// starts slips over that step. The decisions are made over the solve's rows and contacts, handed
// whole (TurningArrays); whether a fast step may stop a slip is asked of TurningContacts.

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/contacts/ConstantSlides.h"
#include "solver/dynamics/contacts/ContactKey.h"
#include "solver/dynamics/contacts/ContactSet.h"
#include "solver/dynamics/rows/Row.h"

namespace yb::dynamics {

// The solve of a fast run's accelerations as the turning of its slips reads and writes it.
struct TurningArrays {
  std::span<Row> rows;  // all rows, by their index
  std::span<const ContactPoint> points;
  std::span<ContactManifold> manifolds;
  const std::pair<int, double>* entries;  // every row's Jacobian entries (coordinate, value)
  const std::vector<int>& solveRows;      // the rows of the solve, by their index among all
  const Eigen::VectorXd& solveX;          // its multipliers, per row of the solve
  const Eigen::VectorXd& velocity;        // per coordinate
  const Eigen::VectorXd& invMass;         // per coordinate
  const Eigen::VectorXd& force;           // the applied forces, per coordinate
  double frameStep;
};

// The arrays, and what the turning asks of the held approaches (HeldApproaches::MayStopSlip).
class TurningContacts {
 public:
  explicit TurningContacts(const TurningArrays& arrays) : arrays_(arrays) {}
  TurningContacts(const TurningContacts&) = delete;
  TurningContacts& operator=(const TurningContacts&) = delete;
  const TurningArrays& Arrays() const { return arrays_; }
  // Counts the touching manifolds of each body, which MayStopSlip reads.
  virtual void CountTouchingManifolds() = 0;
  // Whether a fast step may stop the slip of a sliding manifold.
  virtual bool MayStopSlip(const ContactManifold& m) = 0;

 protected:
  ~TurningContacts() = default;

 private:
  TurningArrays arrays_;
};

class FastRunSlips {
 public:
  using ContactKey = dynamics::ContactKey;

  // A new solve of the accelerations: no manifold is made to stick yet.
  void BeginSolve() {
    turned_.clear();
    unturned_.clear();
  }
  bool AnyTurned() const { return !turned_.empty(); }
  // The way (+1 or -1) a manifold made to stick slid, or 0 where it was not made to stick.
  int TurnedWay(const ContactKey& key) const {
    const auto way = Find(key);
    return way == turned_.end() || way->first != key ? 0 : way->second;
  }
  // Makes a manifold that slid `way` (not 0) stick.
  void Turn(const ContactKey& key, int way) { turned_.insert(Find(key), std::make_pair(key, way)); }
  // A manifold made to stick that cannot: it slides on, and is not made to stick again in this
  // solve.
  void CannotStick(const ContactKey& key) {
    const auto way = Find(key);
    if (way != turned_.end() && way->first == key) turned_.erase(way);
    unturned_.insert(std::lower_bound(unturned_.begin(), unturned_.end(), key), key);
  }
  bool CouldNotStick(const ContactKey& key) const {
    return std::binary_search(unturned_.begin(), unturned_.end(), key);
  }

  // Makes stick the sliding manifolds whose slip the accelerations of the solve turn back within
  // a frame, and lets those made to stick that cannot slide on: whether any manifold changed,
  // and the solve is to be made again.
  bool StickTurning(TurningContacts& contacts);
  // Bounds the friction of the manifolds made to stick against their slip only, in the bounds
  // `lower` and `upper` of the rows of the solve.
  void BoundTurned(std::span<const Row> rows, std::span<const ContactManifold> manifolds,
                   const std::vector<int>& solveRows, Eigen::VectorXd& lower,
                   Eigen::VectorXd& upper) const;

  // Remembers the sticking manifolds whose friction row (`rows`, by their index among all rows)
  // the last evaluation held at its bound, in a fast run (`fastRun`); none in any other.
  void RememberSlipped(std::span<const ContactManifold> manifolds, std::span<const Row> rows,
                       bool fastRun);
  bool AnySlipped() const { return !slipped_.empty(); }
  bool Slipped(const ContactKey& key) const {
    return std::binary_search(slipped_.begin(), slipped_.end(), key);
  }
  // Where any slipped: finds the slides alone (`slides`, over `bodies`), then takes out of the
  // solve the friction row of each slipped manifold where a moving body, touching no other
  // moving body, rests on an immobile one.
  void LetSlippedGo(const SlidingBodies& bodies, ConstantSlides& slides,
                    std::span<const ContactManifold> manifolds, std::span<Row> rows) const;

 private:
  std::vector<std::pair<ContactKey, int>>::const_iterator Find(const ContactKey& key) const {
    return std::lower_bound(turned_.begin(), turned_.end(), std::make_pair(key, -2));
  }
  // Lets slide on the manifolds made to stick that need all their friction against the slip
  // and more; whether any.
  bool SlideOnAtBound(const TurningArrays& arrays);
  // Makes stick the slips the accelerations turn back within a frame; whether any.
  bool StickTurned(TurningContacts& contacts);
  // The accelerations of the solve, into acceleration_.
  void Accelerate(const TurningArrays& arrays);

  std::vector<std::pair<ContactKey, int>> turned_;  // sorted, with the way each slid
  std::vector<ContactKey> unturned_;                // sorted
  std::vector<ContactKey> slipped_;                 // sorted
  Eigen::VectorXd acceleration_;                    // a buffer of StickTurned
};

}  // namespace yb::dynamics
