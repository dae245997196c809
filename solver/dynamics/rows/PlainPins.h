#pragma once
// A pin between two points in the world's frame whose goals hold its x and y at constants: the
// joint of nearly every linkage and chain. Its rows are built without the frame, formula and
// drive cases of the general path, to the same rows and the same numbers. Where every record is
// such a pin, always active, and nothing collides, every build makes the same rows: once they
// are made in full, only what the positions change is made anew, the entries written in place.
// The rows, entries and points' kinematics are read as the arrays given to each call: a chain's
// rows are made at every evaluation, where a call per row would cost a fifth of the row.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/Model.h"
#include "solver/dynamics/PointKin.h"
#include "solver/dynamics/rows/Row.h"
#include "solver/dynamics/rows/RowSlots.h"

namespace yb::dynamics {

class PlainPins {
 public:
  using Entries = LargeVector<std::pair<int, double>>;
  // What a plain pin's row is made of: its two points and the value its goal holds.
  struct Plan {
    int point0, point1;
    double held;
  };

  static bool IsPlain(const Constraint& record);
  // Finds which of `records` are plain pins, and whether they are the only rows: every record a
  // plain pin whose activation is a constant, and nothing `collides`.
  void SetUp(const std::vector<Constraint>& records, bool collides);
  bool Plain(int c) const { return plain_[c] != 0; }
  // Every record a plain pin always active, and nothing collides: the rows then change only
  // with the positions, and their velocity terms with the velocities.
  bool Only() const { return only_; }
  // The rows hold every plain pin's rows, made in full once.
  bool RowsBuilt() const { return only_ && built_; }
  // And the rows to solve have been selected of them since: the set is the same, and so are
  // the rows left out as redundant.
  bool SelectionKept() const { return only_ && built_ && selected_; }
  void Selected() { selected_ = only_ && built_; }

  // A full build: begun before any row is made; each plain pin's row set from its plan once
  // made, its entries appended to `entries`; ended once every row is made, `entryCount` of
  // entries in all.
  void BeginBuild();
  void AddRow(Row& row, const Plan& plan, Entries& entries, const PointKin* points);
  void EndBuild(size_t entryCount, const PointKin* points);
  // Makes the rows of the last full build anew at the positions of `points`, their entries
  // written in place, each taking the flags its slot kept. Returns whether the entries kept
  // their layout: exact zeros are left out, so the layout stays only while none is.
  bool Remake(std::span<Row> rows, Entries& entries, const PointKin* points, const RowSlots& slots);
  // The velocity terms of the rows anew, where every row is a plain pin's of `records` and the
  // rows stand at the present positions.
  static void RefreshTerms(std::span<Row> rows, const std::vector<Constraint>& records,
                           const PointKin* points);

 private:
  std::vector<char> plain_;  // per record: a pin whose rows take the short path
  bool only_ = false;
  bool built_ = false;       // the rows hold every plain pin's rows, made in full once
  bool selected_ = false;    // and the rows to solve have been selected of them since
  std::vector<Plan> plans_;  // per row of plain pins, as the last full build made them
  // How many entries the last full build would make with no zero left out, and whether the
  // last build left out none.
  size_t fullEntries_ = 0;
  bool entriesFull_ = false;
};

}  // namespace yb::dynamics
