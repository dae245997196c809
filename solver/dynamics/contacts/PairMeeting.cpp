/*
 * A pair of bodies can gain several manifolds here, one for each two pieces that meet within the
 * margin.
 */
#include "solver/dynamics/contacts/PairMeeting.h"

namespace yb::dynamics {

[[gnu::noinline]] void PairMeeting::MeetEachPiece(size_t ka, size_t kb,
                                                  const contact::WorldPiece* piecesA,
                                                  const contact::WorldPiece* piecesB, double margin,
                                                  contact::Manifold& found) {
  // The placed pieces come as bare pointers, so the outlines tell how many there are.
  const size_t countA = colliders_.Outline(colliders_.Body(ka)).pieces.size();
  const size_t countB = colliders_.Outline(colliders_.Body(kb)).pieces.size();
  // With pa outermost, the keys Add builds rise within the pair: pieces 0 and 2 (2 << 21) come
  // before 1 and 0 (1 << 42).
  for (size_t pa = 0; pa < countA; ++pa)
    for (size_t pb = 0; pb < countB; ++pb)
      if (contact::CollidePlaced(piecesA[pa], piecesB[pb], margin, found))
        Add(ka, kb, pa, pb, found);
}

}  // namespace yb::dynamics
