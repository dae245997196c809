// The rows of a solve are selected anew at every evaluation, but the redundant rows are looked
// for only when the set of rows other than contacts' changes: a set that shrinks to a part of the
// last one, or changes a row in place, must be looked at again, and the same set must not.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/rows/RowSelection.h"

namespace yb::dynamics {
namespace {

Row RecordRow(int constraint, int goal, int sub) {
  Row row;
  row.constraint = constraint;
  row.goal = goal;
  row.sub = sub;
  return row;
}

Row ContactRow(int contact) {
  Row row;
  row.contact = contact;
  return row;
}

struct Selecting {
  RowSelection selection;
  int changes = 0;
  void Select(const std::vector<Row>& rows) {
    selection.Select(rows, [this] { ++changes; });
  }
};

TEST(RowSelection, LooksForRedundantRowsOnlyWhenTheRecordsRowsChange) {
  Selecting s;
  std::vector<Row> rows{RecordRow(0, 0, 0), ContactRow(0), RecordRow(1, 0, 0), RecordRow(1, 0, 1)};
  rows[1].candidate = false;
  s.Select(rows);
  EXPECT_EQ(s.changes, 1);
  EXPECT_EQ(s.selection.Active(), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(s.selection.Rows(), (std::vector<int>{0, 2, 3}));

  // A contact row joining is no change; a row flagged redundant since is left out all the same.
  rows[1].candidate = true;
  rows[2].redundant = true;
  s.Select(rows);
  EXPECT_EQ(s.changes, 1);
  EXPECT_EQ(s.selection.Rows(), (std::vector<int>{0, 1, 3}));

  // The last set's first rows alone, then one row changed in place.
  rows[3].candidate = false;
  s.Select(rows);
  EXPECT_EQ(s.changes, 2);
  EXPECT_EQ(s.selection.Active(), (std::vector<int>{0, 2}));
  rows[3].candidate = true;
  s.Select(rows);
  EXPECT_EQ(s.changes, 3);
  rows[3].sub = 2;
  s.Select(rows);
  EXPECT_EQ(s.changes, 4);
}

TEST(RowSelection, ContactsRowsAreNeverLeftOutAsRedundant) {
  Selecting s;
  std::vector<Row> rows{ContactRow(0), ContactRow(1)};
  rows[1].redundant = true;  // left from an earlier build: only records' rows are looked at
  s.Select(rows);
  EXPECT_EQ(s.changes, 0);
  EXPECT_EQ(s.selection.Rows(), (std::vector<int>{0, 1}));
}

TEST(RowSelection, ReportsEachRecordOfTheRedundantRowsOnce) {
  // Records 1 and 2 repeat record 0's two rows on the same coordinates.
  const std::vector<std::pair<int, double>> entries{{0, 1.0}, {1, 1.0}};
  std::vector<Row> rows;
  for (int record = 0; record < 3; ++record)
    for (int sub = 0; sub < 2; ++sub) {
      Row row = RecordRow(record, 0, sub);
      row.begin = sub;
      row.count = 1;
      rows.push_back(row);
    }
  rows.push_back(ContactRow(0));
  rows.back().redundant = true;  // cleared: contacts' rows are never flagged
  Selecting s;
  int flagged = 0;
  s.selection.Select(rows, [&] {
    s.selection.FindRedundant(rows, entries.data(), Eigen::VectorXd::Ones(2), 2, 3, [&](Row& row) {
      row.redundant = true;
      ++flagged;
    });
  });
  EXPECT_EQ(flagged, 4);
  EXPECT_EQ(s.selection.Redundant(), (std::vector<int>{1, 2}));
  EXPECT_EQ(s.selection.Rows(), (std::vector<int>{0, 1, 6}));
}

}  // namespace
}  // namespace yb::dynamics
