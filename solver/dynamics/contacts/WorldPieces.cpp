/*
 * Lays the colliders' pieces and corners end to end in shared arrays, sized by running totals, so
 * that placing a collider rewrites only its own stretch.
 */
#include "solver/dynamics/contacts/WorldPieces.h"

namespace yb::dynamics {

void WorldPieces::SetUp(const std::vector<const contact::BodyOutline*>& outlines) {
  // Outlines of 2 and 3 pieces give 0, 2, 5: the last entry is the room needed.
  pieceBegin_.assign(1, 0);
  cornerBegin_.assign(1, 0);
  for (const contact::BodyOutline* outline : outlines) {
    size_t corners = 0;
    for (const contact::ConvexPiece& piece : outline->pieces)
      corners += piece.vertices.size();
    pieceBegin_.push_back(pieceBegin_.back() + static_cast<int>(outline->pieces.size()));
    cornerBegin_.push_back(cornerBegin_.back() + static_cast<int>(corners));
  }
  pieces_.resize(pieceBegin_.back());
  corners_.resize(cornerBegin_.back());
  normals_.resize(cornerBegin_.back());
  // No search may be numbered -1, or its pieces would pass for placed.
  placedIn_.assign(outlines.size(), -1);
}

void WorldPieces::Place(size_t collider, int64_t search, const StandingOutline& standing) {
  placedIn_[collider] = search;
  contact::WorldPiece* placed = pieces_.data() + pieceBegin_[collider];
  int corner = cornerBegin_[collider];
  for (const contact::ConvexPiece& piece : standing.outline->pieces) {
    const contact::PlacedPiece at{&piece, standing.at, standing.cos, standing.sin};
    // (A circle writes no corners: past the last, where it may stand, nothing is read.)
    *placed++ = contact::PlaceInWorld(at, corners_.data() + corner, normals_.data() + corner);
    // Must advance as SetUp counted, or the pieces would leave their collider's stretch.
    corner += static_cast<int>(piece.vertices.size());
  }
}

}  // namespace yb::dynamics
