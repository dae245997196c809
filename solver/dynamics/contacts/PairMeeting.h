#pragma once
// Turns the near pairs of one search into its manifolds and points: two circles are met as such
// by the caller and added here, two polygons through the faces kept for them, and any other pair
// piece by piece. Made for one search, over the lists that search writes into.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <Eigen/Core>

#include "solver/contact/BroadPhase.h"
#include "solver/contact/KeyCursor.h"
#include "solver/contact/NarrowPhase.h"
#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/contacts/Colliders.h"
#include "solver/dynamics/contacts/ContactKey.h"
#include "solver/dynamics/contacts/ContactSet.h"
#include "solver/dynamics/contacts/KeptPolygonFaces.h"
#include "solver/dynamics/contacts/StepLimit.h"
#include "solver/dynamics/contacts/WorldPieces.h"

namespace yb::dynamics {

class PairMeeting {
 public:
  // The search `search` over `colliders`, with the boxes it grew for them (each with its body):
  // their pieces are placed in `pieces`, the pairs of polygons met through `faces`, and what is
  // met is appended to `manifolds` and `points`.
  PairMeeting(const Colliders& colliders, const std::vector<contact::Box>& boxes,
              WorldPieces& pieces, KeptPolygonFaces& faces, int64_t search,
              LargeVector<ContactManifold>& manifolds, LargeVector<ContactPoint>& points)
      : colliders_(colliders),
        boxes_(boxes),
        pieces_(pieces),
        faces_(faces),
        search_(search),
        manifolds_(manifolds),
        points_(points) {}
  PairMeeting(const PairMeeting&) = delete;
  PairMeeting& operator=(const PairMeeting&) = delete;

  // Whether an accurate search (not `swept`) may leave a pair of two circles of bodies a and b,
  // `separation` apart, as a far pair: beyond `rowlessGap`, neither body asleep or fixed
  // (immobile(body), as an awake body near one wakes its island), and not among the kept pairs
  // (read by the cursor).
  template <class ImmobileOf>
  [[gnu::always_inline]] static bool LeftFar(int a, int b, double separation, bool swept,
                                             double rowlessGap, const ImmobileOf& immobile,
                                             contact::KeyCursor<uint64_t>& kept) {
    return !swept && separation > rowlessGap && !immobile(a) && !immobile(b) &&
           !kept.Contains(PairKey(a, b));
  }

  // The pieces of the colliders at places ka and kb, of which one at least is not one circle:
  // the manifold of each pair of pieces closer than the margin is added. Each body's pieces are
  // placed where it stands (standingOf(k), a StandingOutline) by the first pair of the search
  // that meets it; a pair of bodies that are both immobile(body) is passed over.
  template <class ImmobileOf, class StandingOf>
  void MeetPieces(size_t ka, size_t kb, double margin, const ImmobileOf& immobile,
                  const StandingOf& standingOf, contact::Manifold& found) {
    const contact::Box& boxA = boxes_[ka];
    const contact::Box& boxB = boxes_[kb];
    if (!StepLimit::Overlap(boxA, boxB)) return;
    if (immobile(boxA.body) && immobile(boxB.body)) return;
    const contact::WorldPiece* piecesA = pieces_.Placed(ka, search_, standingOf);
    const contact::WorldPiece* piecesB = pieces_.Placed(kb, search_, standingOf);
    // Two polygons (a pile's boxes) are met through the faces kept for them, others piece by
    // piece.
    if (colliders_.Collider(ka).cornerReach < 0 || colliders_.Collider(kb).cornerReach < 0) {
      MeetEachPiece(ka, kb, piecesA, piecesB, margin, found);
      return;
    }
    if (faces_.Meet(ka, kb, *piecesA, *piecesB, colliders_.Collider(ka).cornerReach,
                    colliders_.Collider(kb).cornerReach, margin, found))
      Add(ka, kb, 0, 0, found);
  }

  // A manifold found between pieces pa and pb of the colliders ka and kb, with its points. Each
  // is appended whole, every member given: a crowd's searches append thousands, and a default
  // made first and written over costs as much again.
  [[gnu::always_inline]] void Add(int ka, int kb, size_t pa, size_t pb,
                                  const contact::Manifold& found) {
    const ColliderOutline& ca = colliders_.Collider(ka);
    const ColliderOutline& cb = colliders_.Collider(kb);
    const int a = colliders_.Body(ka), b = colliders_.Body(kb);
    const int index = static_cast<int>(manifolds_.size());
    const uint64_t pieces = static_cast<uint64_t>(pa) << 42 | static_cast<uint64_t>(pb) << 21;
    const ContactKey key{PairKey(a, b), pieces};
    Eigen::Vector2d centre = found.points[0].point;
    if (found.count == 2) centre = found.points[0].point / 2 + found.points[1].point / 2;
    manifolds_.push_back(
        ContactManifold{.a = a,
                        .b = b,
                        .key = key,
                        .first = static_cast<int>(points_.size()),
                        .count = found.count,
                        .normal = found.normal,
                        .centre = centre,
                        .staticFriction = Combined(ca.staticFriction, cb.staticFriction),
                        .kineticFriction = Combined(ca.kineticFriction, cb.kineticFriction),
                        .elasticity = Combined(ca.elasticity, cb.elasticity),
                        .friction = 0,
                        .frictionRow = -1,
                        .slide = 0,
                        .touching = false});
    for (int k = 0; k < found.count; ++k) {
      const contact::ManifoldPoint& p = found.points[k];
      points_.push_back(
          ContactPoint{.key = {key.first, key.second | static_cast<uint64_t>(p.feature)},
                       .point = p.point,
                       .separation = p.separation,
                       .radiusA = p.radiusA,
                       .radiusB = p.radiusB,
                       .force = 0,
                       .manifold = index,
                       .row = -1});
    }
  }

  // A pair's coefficient from its two bodies': the geometric mean, so that two equal bodies keep
  // their value and a body without friction or bounce gives none.
  [[gnu::always_inline]] static double Combined(double a, double b) {
    // The root of a square is the number itself, short of overflow and underflow: equal bodies,
    // as a crowd's are, need no root taken for every pair found.
    if (a == b && a >= 1e-150 && a <= 1e150) return a;
    return std::sqrt(std::max(0.0, a) * std::max(0.0, b));
  }

 private:
  // As MeetPieces, every piece of the one against every piece of the other. Apart, so that the
  // way a pile's boxes take is laid out alone.
  void MeetEachPiece(size_t ka, size_t kb, const contact::WorldPiece* piecesA,
                     const contact::WorldPiece* piecesB, double margin, contact::Manifold& found);

  const Colliders& colliders_;
  const std::vector<contact::Box>& boxes_;
  WorldPieces& pieces_;
  KeptPolygonFaces& faces_;
  const int64_t search_;
  LargeVector<ContactManifold>& manifolds_;
  LargeVector<ContactPoint>& points_;
};

}  // namespace yb::dynamics
