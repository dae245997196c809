#pragma once
// Which bodies collide, and with what outline: each body's outline (bodies made alike share one),
// the bodies that have one, by the place every search and step limit knows them by, what each
// pair reads of their outlines and coefficients, which pairs may collide (the collision groups,
// less the bodies a joint joins), and the box of each collider where its body is fixed. Made
// once from the model: the outlines never change.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/contact/BroadPhase.h"
#include "solver/contact/ContactShape.h"
#include "solver/dynamics/Model.h"

namespace yb::dynamics {

// What the searches and step limits read of a collider's outline for every pair: where it is
// one circle (in the body frame), and its thickness; and its body's coefficients, which each
// manifold found combines.
struct ColliderOutline {
  Eigen::Vector2d centre{0, 0};
  double radius = -1;  // below zero where the outline is not one circle
  double thickness = 0;
  double staticFriction = 0, kineticFriction = 0, elasticity = 0;
  double cornerReach = -1;  // below zero where the outline is not one polygon
};

class Colliders {
 public:
  // Makes the outline of every body of the model, lists those with one, in the bodies' order,
  // and keeps the collision groups with the pairs of bodies a joint joins.
  void SetUp(const Model& model);
  // Keeps each collider's box where its body is fixed, found once where the bodies first stand.
  void KeepFixedBoxes(std::vector<contact::Box> boxes) { fixedBoxes_ = std::move(boxes); }

  // The colliding bodies, by place.
  const std::vector<int>& Bodies() const { return bodies_; }
  int Body(size_t collider) const { return bodies_[collider]; }
  size_t Count() const { return bodies_.size(); }
  bool Empty() const { return bodies_.empty(); }
  // Whether the colliders are every body from the first of them to the last.
  bool InARun() const { return inARun_; }
  // A body's place among the colliders, or -1; only where there are any.
  int Of(int body) const { return colliderOf_[body]; }

  // A body's outline, the empty one where it has none.
  const contact::BodyOutline& Outline(int body) const { return shapes_[outlineOf_[body]]; }
  const ColliderOutline& Collider(size_t collider) const { return outlines_[collider]; }
  // Per collider, its box where its body is fixed; empty until kept.
  const std::vector<contact::Box>& FixedBoxes() const { return fixedBoxes_; }

  // Whether bodies a and b (either way round) may collide as the groups and joints say, whatever sleeps
  // or is fixed.
  bool MayCollide(int a, int b) const;

 private:
  // Each body names its outline by place in shapes_, whose first is the empty one.
  std::vector<contact::BodyOutline> shapes_;
  std::vector<int> outlineOf_;
  std::vector<int> bodies_;
  bool inARun_ = false;
  std::vector<int> colliderOf_;  // per body, its place in bodies_, or -1
  std::vector<ColliderOutline> outlines_;
  std::vector<CollisionGroup> groups_;
  std::vector<uint64_t> joined_;  // the pairs of bodies a joint joins (PairKey), sorted
  std::vector<contact::Box> fixedBoxes_;
};

}  // namespace yb::dynamics
