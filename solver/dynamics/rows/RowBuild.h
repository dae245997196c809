#pragma once
// The rows a build makes, with what outlives it: the rows and their Jacobian entries, the slot of
// every row the records can make, the selection of the rows of the solve, and the counts that
// tell the factorisation whether the entries' layout or values changed. The records' rows, the
// contacts' rows and the solves hold references to these arrays, so one is never moved.

#include <cstdint>
#include <utility>

#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/rows/Row.h"
#include "solver/dynamics/rows/RowSelection.h"
#include "solver/dynamics/rows/RowSlots.h"

namespace yb::dynamics {

struct RowBuild {
  LargeVector<Row> rows;
  int made = 0;  // rows made so far by the build in progress
  LargeVector<std::pair<int, double>> entries;
  // The rows of the solve, selected from the candidate rows after each build.
  RowSelection selection;
  // The slot of every row the records can make, with the flags that outlive a build (in
  // contact, redundant, a limited drive at its limit in the last evaluation).
  RowSlots slots;
  // What the rows' entries are: `entryLayout` changes whenever which coordinate every entry
  // stands for and where it is may have changed, `entryValues` whenever the entries were made
  // anew. Plain pins' rows made in place keep their layout while they leave out the same exact
  // zeros.
  int64_t entryLayout = 0, entryValues = 0;
  bool fromProjection = false;  // the rows were built by the last projection
};

}  // namespace yb::dynamics
