#pragma once
// The deepest faces of the pairs of colliders that are each one polygon, as a search found and
// kept them, in the order of the pairs it walked, and where each collider's body stood then.
// Between one search and the next a pile's bodies move by far less than their faces lead by: the
// searches after it take the faces kept while both bodies of a pair have gone too little since
// for any other face to have overtaken them. A search that finds many pairs without faces to take
// has the next one find and keep them all anew.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <Eigen/Core>

#include "solver/contact/NarrowPhase.h"

namespace yb::dynamics {

// Where a collider's body stands: its centre of mass, and the angle whose cosine and sine placed
// its pieces in the world.
struct KeptPose {
  Eigen::Vector2d at{0, 0};
  double angle = 0;
};

class KeptPolygonFaces {
 public:
  // Forgets every face kept, for `colliders` colliders of which those at the places `polygons`
  // (in order) are each one polygon; the next search finds and keeps every pair's faces.
  void SetUp(size_t colliders, std::vector<int> polygons);

  // A search's first look at the polygons: where each body stands (poseOf(k), k a collider's
  // place) is kept, when every pair's faces are to be found and kept anew, or else how far each
  // has gone since they were.
  template <class PoseOf>
  void Start(const PoseOf& poseOf) {
    search_ = Search{pairFaces_.data(), 0, 0};
    if (keepFaces_) pairFaces_.clear();
    for (const int k : polygons_) {
      const KeptPose now = poseOf(k);
      KeptPose& kept = keptAt_[k];
      if (keepFaces_)
        kept = now;
      else
        moves_[k] = contact::KeptFaces::MoveOf(kept.at, kept.angle, now.at, now.angle);
    }
  }

  // Two colliders that are each one polygon, at places ka < kb (placed as pa and pb, the reaches
  // of their corners reachA and reachB), met in the order of the pairs. Where the search keeps
  // faces, they are found and kept; else those kept for the pair are taken while they must still
  // be the deepest, and where they cannot be the pair is met the whole way and counted as missed.
  // Inline: a pile's search meets thousands of pairs through it.
  [[gnu::always_inline]] bool Meet(size_t ka, size_t kb, const contact::WorldPiece& pa,
                                   const contact::WorldPiece& pb, double reachA, double reachB,
                                   double margin, contact::Manifold& found) {
    if (keepFaces_) return MeetAndKeep(ka, kb, pa, pb, reachA, reachB, margin, found);
    ++search_.met;
    const uint64_t pair = PlacesKey(ka, kb);
    while (search_.at->pair < pair)
      ++search_.at;
    const contact::KeptFaces& faces = search_.at->faces;
    if (search_.at->pair == pair && faces.Hold(moves_[ka], moves_[kb]))
      return contact::CollideOnFaces(pa, pb, faces.FaceA(), faces.FaceB(), margin, found);
    ++search_.missed;
    return contact::CollidePlaced(pa, pb, margin, found);
  }

  // After the search's last pair: whether the next search finds and keeps the faces anew.
  void End();

 private:
  // After the last pair's faces, one for no pair ends them.
  struct PairFaces {
    uint64_t pair = 0;  // PlacesKey
    contact::KeptFaces faces;
  };
  // A search that takes the faces kept: where it has walked to along pairFaces_ (which pairs'
  // order it walks in), and how many pairs of polygons it met, how many without faces to take.
  struct Search {
    const PairFaces* at = nullptr;
    size_t met = 0, missed = 0;
  };

  // A pair of colliders by their places, in the order of the pairs.
  static uint64_t PlacesKey(size_t ka, size_t kb) { return static_cast<uint64_t>(ka) << 32 | kb; }
  bool MeetAndKeep(size_t ka, size_t kb, const contact::WorldPiece& pa,
                   const contact::WorldPiece& pb, double reachA, double reachB, double margin,
                   contact::Manifold& found);

  std::vector<PairFaces> pairFaces_;
  std::vector<KeptPose> keptAt_;          // per collider
  std::vector<contact::BodyMove> moves_;  // per collider, in the search under way
  bool keepFaces_ = true;                 // the next search finds every pair's faces anew
  std::vector<int> polygons_;             // the places of the colliders that are one polygon
  Search search_;
};

}  // namespace yb::dynamics
