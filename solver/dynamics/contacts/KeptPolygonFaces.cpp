#include "solver/dynamics/contacts/KeptPolygonFaces.h"

#include <utility>

namespace yb::dynamics {

namespace {

// A search that takes the deepest faces kept for fewer than all but one in this many of its
// pairs of polygons has the next search find and keep them all anew.
constexpr size_t kMissedFacesShare = 8;

}  // namespace

void KeptPolygonFaces::SetUp(size_t colliders, std::vector<int> polygons) {
  polygons_ = std::move(polygons);
  pairFaces_.clear();
  keptAt_.assign(colliders, KeptPose{});
  moves_.assign(colliders, contact::BodyMove{});
  keepFaces_ = true;
}

void KeptPolygonFaces::End() {
  // The pairs' faces end with one after every pair, so that a walk along them stops there.
  if (keepFaces_) {
    pairFaces_.push_back(PairFaces{UINT64_MAX, {}});
    keepFaces_ = false;
    return;
  }
  // A pile at rest finds its faces once; bodies on the move go too far for the faces kept within
  // a few steps, and then have them found anew.
  keepFaces_ = search_.missed * kMissedFacesShare > search_.met;
}

// As Meet in a search that keeps faces: they are found, and kept with the pair.
bool KeptPolygonFaces::MeetAndKeep(size_t ka, size_t kb, const contact::WorldPiece& pa,
                                   const contact::WorldPiece& pb, double reachA, double reachB,
                                   double margin, contact::Manifold& found) {
  contact::DeepestFaces deepest;
  const bool met = contact::CollidePolygons(pa, pb, margin, found, deepest);
  // Where the pieces were placed from: their cosines and sines were those of these angles.
  const KeptPose& a = keptAt_[ka];
  const KeptPose& b = keptAt_[kb];
  const contact::PairPose pose{a.at, b.at, a.angle, b.angle};
  pairFaces_.push_back(
      PairFaces{PlacesKey(ka, kb), contact::KeptFaces(deepest, pose, reachA, reachB)});
  return met;
}

}  // namespace yb::dynamics
