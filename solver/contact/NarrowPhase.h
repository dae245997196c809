#pragma once
// Where two convex pieces touch or nearly touch: the normal from the first to the second, and up
// to two points, each with its separation along the normal (negative where they overlap) and a
// feature number that names the pair of features it comes from, so that a contact keeps its
// identity from one step to the next.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <Eigen/Core>

#include "solver/contact/ContactShape.h"

namespace yb::contact {

// A piece placed in the world.
struct PlacedPiece {
  const ConvexPiece* piece = nullptr;
  Eigen::Vector2d position{0, 0};  // the body's centre of mass
  double cos = 1, sin = 0;         // of the body's rotation
  Eigen::Vector2d World(const Eigen::Vector2d& local) const {
    return position + Eigen::Vector2d(cos * local.x() - sin * local.y(),
                                      sin * local.x() + cos * local.y());
  }
  Eigen::Vector2d Turn(const Eigen::Vector2d& local) const {
    return Eigen::Vector2d(cos * local.x() - sin * local.y(), sin * local.x() + cos * local.y());
  }
};

struct ManifoldPoint {
  Eigen::Vector2d point{0, 0};  // midway between the two surfaces
  double separation = 0;
  int feature = 0;
  // The radius of curvature of each outline at the point (the first piece's, the second's): a
  // circle's radius, zero at a corner, infinite on a straight edge. How the point moves along
  // the outlines as the bodies turn follows from them.
  double radiusA = 0, radiusB = 0;
};

struct Manifold {
  Eigen::Vector2d normal{0, 1};
  int count = 0;
  ManifoldPoint points[2];
};

// Room for the two polygons placed in the world, kept by a caller that collides many pairs so
// that a test allocates nothing.
struct CollideScratch {
  std::vector<Eigen::Vector2d> vertices[2], normals[2];
};

// Whether two circles in the world come within `margin` of each other, and if so the distance
// of their centres. Inline: a crowd of balls offers many pairs, most of them passed over at once.
inline bool CirclesNear(const Eigen::Vector2d& ca, double ra, const Eigen::Vector2d& cb, double rb,
                        double margin, double& distance) {
  const Eigen::Vector2d d = cb - ca;
  // Most pairs a crowd offers lie well apart: those are passed over without a square root. The
  // bound is a little generous, so that any pair the exact test would keep is kept.
  const double reach = ra + rb + margin;
  if (reach >= 0 && d.squaredNorm() > reach * reach * (1 + 1e-12)) return false;
  distance = d.norm();
  return !(distance - ra - rb > margin);
}

// The manifold of two circles that CirclesNear found near, at the distance it gave; the normal
// runs from the first.
inline void MeetCircles(const Eigen::Vector2d& ca, double ra, const Eigen::Vector2d& cb,
                        double rb, double distance, Manifold& out) {
  using Eigen::Vector2d;
  const double separation = distance - ra - rb;
  out.normal = distance > 0 ? Vector2d((cb - ca) / distance) : Vector2d(0, 1);
  out.count = 1;
  out.points[0] = {ca + out.normal * (ra + separation / 2), separation, 0, ra, rb};
}

// Two circles in the world, as Collide places and meets them; the normal runs from the first.
inline bool CollideCircles(const Eigen::Vector2d& ca, double ra, const Eigen::Vector2d& cb,
                           double rb, double margin, Manifold& out) {
  out.count = 0;
  double distance;
  if (!CirclesNear(ca, ra, cb, rb, margin, distance)) return false;
  MeetCircles(ca, ra, cb, rb, distance, out);
  return true;
}

// Fills the manifold with the points closer than `margin` and answers whether there is any.
bool Collide(const PlacedPiece& a, const PlacedPiece& b, double margin, Manifold& out,
             CollideScratch& scratch);

// A piece placed in the world: a circle's centre, or a polygon's corners and the normals of the
// edges from them, held where the placing was told to write them. A crowd's search meets each
// body in several pairs, and places each of its pieces once for all of them.
struct WorldPiece {
  const ConvexPiece* piece = nullptr;
  Eigen::Vector2d centre{0, 0};  // circles
  const Eigen::Vector2d* vertices = nullptr;
  const Eigen::Vector2d* normals = nullptr;
};

// Places the piece; a polygon's corners and normals go to `vertices` and `normals`, each with
// room for as many as the piece has.
WorldPiece PlaceInWorld(const PlacedPiece& p, Eigen::Vector2d* vertices, Eigen::Vector2d* normals);

// As Collide, for two pieces placed already: the same manifold to the bit.
bool CollidePlaced(const WorldPiece& a, const WorldPiece& b, double margin, Manifold& out);

// Of two polygons, the deepest face of each (the face whose supporting line leaves the other's
// corners furthest outside, the first of equals) and its lead: how much less deep the next
// deepest face of the same polygon lies.
struct DeepestFaces {
  uint32_t faceA = 0, faceB = 0;
  double leadA = 0, leadB = 0;
};

// As CollidePlaced for two polygons, telling their deepest faces: both are found, even where
// the first already shows the two apart.
bool CollidePolygons(const WorldPiece& a, const WorldPiece& b, double margin, Manifold& out,
                     DeepestFaces& faces);

// As CollidePolygons for two polygons whose deepest faces are known to be faceA and faceB: the
// same manifold to the bit, with the separations of those two faces alone worked out.
bool CollideOnFaces(const WorldPiece& a, const WorldPiece& b, size_t faceA, size_t faceB,
                    double margin, Manifold& out);

// Where the bodies of two polygons stand: their centres of mass, from which the corners are
// measured, and the angles whose cosines and sines turned them into the world.
struct PairPose {
  Eigen::Vector2d a{0, 0}, b{0, 0};
  double angleA = 0, angleB = 0;
};

// The largest sum of the sizes of a polygon's corner's two coordinates in its body's frame: no
// less than the corner's distance from the centre of mass.
double CornerReach(const ConvexPiece& piece);

// How far a body has gone since a search kept faces of its polygon, as KeptFaces weighs it: the
// move of its centre of mass and its turn, each with what rounding is allowed for.
struct BodyMove {
  double shift = 0, turn = 0;
};

// The deepest faces a search of two polygons found, kept so that a later search may take them as
// found while no other face can have overtaken either.
//
// Each face's least separation depends only on where the bodies stand relative to each other.
// With d the second centre of mass less the first when the faces were kept, moves of the two
// centres by Da and Db and turns of the bodies by Ta and Tb change any of them by at most
// |Da| + |Db| + (|Ta| + |Tb|) (|d| + 2 (Ra + Rb)), Ra and Rb the reaches of the corners: the
// normal turns with its body, and the span from the face's corner to the other's corner that it
// is measured along moves with both bodies' turns. Sums of the coordinates' sizes stand for
// lengths here, and are never shorter. While that change is less than half of each deepest
// face's lead, no other face can have reached it.
//
// That holds of separations worked out exactly from the corners and normals as placed. A search
// works each out from world coordinates no larger than S = |a| + |b| + Ra + Rb in a handful of
// operations, and comes within some thirty roundings (parts in 2^53) of S of the exact one.
// Each of the two searches is allowed 1e-12 S, hundreds of times as much, which covers too the
// cosines' and sines' own roundings and those in working out the lead and the change; the
// change is taken larger by 1e-12 of itself as well. Where the coordinates come near the
// largest double, nothing is kept.
class KeptFaces {
 public:
  KeptFaces() = default;
  KeptFaces(const DeepestFaces& found, const PairPose& pose, double reachA, double reachB)
      : faceA_(found.faceA),
        faceB_(found.faceB),
        arm_(std::abs(pose.b.x() - pose.a.x()) + std::abs(pose.b.y() - pose.a.y()) +
             2 * (reachA + reachB)) {
    // S with the reaches counted twice over and the distance of the centres of mass added, and
    // one more so that coordinates near zero still allow a little. The later search's allowance
    // is taken off here for its part in the arm and the one, and in MoveOf for its coordinates.
    const double size = std::abs(pose.a.x()) + std::abs(pose.a.y()) + std::abs(pose.b.x()) +
                        std::abs(pose.b.y()) + arm_ + 1;
    const bool leads = !std::isnan(found.leadA) && !std::isnan(found.leadB);
    room_ = size < kLargest && leads
                ? std::min(found.leadA, found.leadB) / 2 - kRounding * (size + arm_ + 1)
                : -HUGE_VAL;
  }
  // How far a body has gone from where it stood (then) when the faces were kept.
  static BodyMove MoveOf(const Eigen::Vector2d& then, double angleThen, const Eigen::Vector2d& now,
                         double angleNow) {
    const double size = std::abs(now.x()) + std::abs(now.y());
    if (!(size < kLargest)) return {HUGE_VAL, HUGE_VAL};
    const double moved = std::abs(now.x() - then.x()) + std::abs(now.y() - then.y());
    return {(1 + kRounding) * moved + kRounding * size,
            (1 + kRounding) * std::abs(angleNow - angleThen)};
  }
  // Whether the faces kept are still the deepest once the bodies have gone so far since.
  bool Hold(const BodyMove& a, const BodyMove& b) const {
    return a.shift + b.shift + (a.turn + b.turn) * arm_ < room_;
  }
  size_t FaceA() const { return faceA_; }
  size_t FaceB() const { return faceB_; }

 private:
  static constexpr double kRounding = 1e-12, kLargest = 1e300;
  uint32_t faceA_ = 0, faceB_ = 0;
  double arm_ = 0;           // |d| + 2 (Ra + Rb)
  double room_ = -HUGE_VAL;  // half the lesser lead, less the rounding allowed for
};

}  // namespace yb::contact
