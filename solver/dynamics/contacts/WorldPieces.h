#pragma once
// Each collider's pieces placed in the world for the search in use. A crowd's search meets a body
// in several pairs: its pieces are placed once, the first time a pair asks for them, and every
// pair of the same search after it reads them as placed.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <Eigen/Core>

#include "solver/contact/ContactShape.h"
#include "solver/contact/NarrowPhase.h"

namespace yb::dynamics {

// What placing a collider's pieces reads: its body's outline, and where the body stands.
struct StandingOutline {
  const contact::BodyOutline* outline = nullptr;
  Eigen::Vector2d at{0, 0};  // the body's centre of mass
  double cos = 1, sin = 0;   // of the body's rotation
};

class WorldPieces {
 public:
  // Room for the pieces of every collider, `outlines` holding each one's outline by its place;
  // nothing is placed yet. Made once: the outlines never change.
  void SetUp(const std::vector<const contact::BodyOutline*>& outlines);

  // The pieces of the collider at place `collider`, placed where its body stands in the search
  // `search`: standingOf(collider) is asked only where this search has not placed them yet.
  // Inline: a pile's search asks it of each body in every pair, and finds it placed already in
  // most of them.
  template <class StandingOf>
  [[gnu::always_inline]] const contact::WorldPiece* Placed(size_t collider, int64_t search,
                                                           const StandingOf& standingOf) {
    const contact::WorldPiece* const first = pieces_.data() + pieceBegin_[collider];
    if (placedIn_[collider] == search) return first;
    Place(collider, search, standingOf(collider));
    return first;
  }

 private:
  void Place(size_t collider, int64_t search, const StandingOutline& standing);

  // Per collider, its first placed piece (one more entry ends the last) and first corner, and
  // the search that placed it last.
  std::vector<contact::WorldPiece> pieces_;
  std::vector<int> pieceBegin_, cornerBegin_;
  std::vector<Eigen::Vector2d> corners_, normals_;
  std::vector<int64_t> placedIn_;
};

}  // namespace yb::dynamics
