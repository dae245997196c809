#pragma once
// What the sweeps of a swept pile and the conjugate gradients over it read of a contact row.

#include "solver/dynamics/LargeBuffer.h"

namespace yb::dynamics {

// What a sweep reads of a row, kept together: the sweeps pass over every row many times, and
// the rows themselves are too large to stay in the cache.
struct SweepRow {
  int row = 0;
  int begin = 0, count = 0;  // the row's Jacobian entries
  double compliance = 0;
  double inverse = 0;  // of the row's diagonal with its compliance
  double lower = 0, upper = 0;
  int manifold = -1;  // of a normal row (adds to its total) or a friction row (bounded)
  bool friction = false;
};

using SweepRows = LargeVector<SweepRow>;

}  // namespace yb::dynamics
