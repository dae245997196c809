#pragma once
// What a search for contacts finds: the points where two outlines come within the margin, each
// pair's manifold of points with its normal and coefficients, and the pairs too far apart for a
// row. The search in use, and the two kept before it, are held as these.

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/contact/BroadPhase.h"
#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/contacts/ContactKey.h"

namespace yb::dynamics {

// A crowd's searches hold tens of thousands of points and manifolds, each written whole at
// every search: their members are ordered so that neither holds padding.
struct ContactPoint {
  ContactKey key;
  Eigen::Vector2d point{0, 0};
  double separation = 0;
  double radiusA = 0, radiusB = 0;  // of curvature of each outline there
  double force = 0;                 // the normal multiplier of the last evaluation
  int manifold = 0;
  int row = -1;
};
struct ContactManifold {
  int a = 0, b = 0;          // bodies; the normal runs from a to b
  ContactKey key;            // the bodies and the pieces
  int first = 0, count = 0;  // its points
  Eigen::Vector2d normal{0, 1}, centre{0, 0};
  double staticFriction = 0, kineticFriction = 0, elasticity = 0;
  double friction = 0;    // the tangential force on b of the last evaluation
  int frictionRow = -1;
  int slide = 0;          // the direction of sliding along the tangent, 0 while it sticks
  bool touching = false;  // one of its points is in contact
  // The normal turned a quarter counter-clockwise: made where it is read, not kept.
  Eigen::Vector2d Tangent() const { return Eigen::Vector2d(-normal.y(), normal.x()); }
};

// The pairs of circles an accurate search found within the margin but too far apart for a
// row, with nothing kept under their keys: they take part in nothing but the collision
// event's value, which reads the least of their gaps. A crowd falling together has a
// thousand such pairs, and records for them would cost more than all the rest of a step.
struct FarPairs {
  double leastGap = HUGE_VAL;
  int count = 0;
};

// What a search found, and the colliders' positions it was made at (x, y, rotation each): the
// last search, and the one before it. The points and manifolds of the search in use are held
// apart from these, where the rows read them, until another search is taken up.
struct FoundContacts {
  int64_t search = 0;  // which search it was, counted from 1
  std::vector<double> at;
  std::vector<double> reach;  // per collider, how much further out a fast run followed it
  std::vector<contact::Box> outlines;  // per collider, its OutlineBox where it was made
  LargeVector<ContactPoint> points;
  LargeVector<ContactManifold> manifolds;
  FarPairs far;
  // Member by member: a swap through a temporary moves every list twice more.
  friend void swap(FoundContacts& a, FoundContacts& b) noexcept {
    std::swap(a.search, b.search);
    a.at.swap(b.at);
    a.reach.swap(b.reach);
    a.outlines.swap(b.outlines);
    a.points.swap(b.points);
    a.manifolds.swap(b.manifolds);
    std::swap(a.far, b.far);
  }
};

}  // namespace yb::dynamics
