// Every row the records can make keeps its flags in a slot of its own from one build to the next.
// Slots that overlapped would hand one row's flags to another; a one-sided row listed wrongly
// would give the integrator a gap to locate that no row has, or hide one that closes.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "solver/dynamics/rows/RowSlots.h"

namespace yb::dynamics {
namespace {

Goal Held(Component component, uint8_t marking = kEquality) {
  Goal goal;
  goal.component = component;
  goal.marking = marking;
  return goal;
}

Constraint Record(ConstraintKind kind, int points, std::vector<Goal> goals) {
  Constraint record;
  record.kind = kind;
  for (int p = 0; p < points; ++p)
    record.points.push_back(p);
  record.goals = std::move(goals);
  return record;
}

// A pin through three points (two rows per goal), a limit on a rod, a force goal (no row), a
// gear's one-sided goal and a slot with a lower and an upper limit.
std::vector<Constraint> Records() {
  Goal force = Held(Component::X);
  force.type = GoalType::Force;
  return {Record(ConstraintKind::Pin, 3, {Held(Component::X), Held(Component::Y)}),
          Record(ConstraintKind::Rod, 2, {force, Held(Component::X, kUpperLimit)}),
          Record(ConstraintKind::Gear, 2, {Held(Component::X, kLowerLimit)}),
          Record(ConstraintKind::Slot, 2,
                 {Held(Component::Y, kLowerLimit), Held(Component::Y, kUpperLimit)})};
}

Row RowOf(const RowSlots& slots, int c, int goal, int sub, bool oneSided) {
  Row row;
  row.constraint = c;
  row.goal = goal;
  row.sub = sub;
  row.slot = slots.Slot(c, goal) + sub;
  row.oneSided = oneSided;
  return row;
}

TEST(RowSlots, EveryRowTheRecordsCanMakeHasASlotOfItsOwn) {
  const std::vector<Constraint> records = Records();
  RowSlots slots;
  slots.SetUp(records);
  std::set<int> seen;
  int rows = 0;
  for (size_t c = 0; c < records.size(); ++c)
    for (size_t g = 0; g < records[c].goals.size(); ++g)
      for (int sub = 0; sub < RowSlots::RowsOfGoal(records[c], records[c].goals[g]); ++sub) {
        seen.insert(slots.Slot(static_cast<int>(c), static_cast<int>(g)) + sub);
        ++rows;
      }
  EXPECT_EQ(rows, 2 + 2 + 1 + 1 + 2);
  EXPECT_EQ(static_cast<int>(seen.size()), rows);
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), rows - 1);
}

TEST(RowSlots, ListsTheOneSidedRowsWhoseGapsCloseAndKeepsTheirFlags) {
  const std::vector<Constraint> records = Records();
  RowSlots slots;
  slots.SetUp(records);
  slots.FindOneSided(records);
  // The rod's limit and both of the slot's; a gear's goal never counts as one-sided.
  const std::vector<int> expected{slots.Slot(1, 1), slots.Slot(3, 0), slots.Slot(3, 1)};
  EXPECT_EQ(slots.OneSided(), expected);

  Row pin = RowOf(slots, 0, 1, 1, false), limit = RowOf(slots, 3, 1, 0, true);
  slots.Set(pin, RowSlots::kRedundant, true);
  slots.Set(limit, RowSlots::kContact, true);
  slots.Set(limit, RowSlots::kSaturated, true);
  EXPECT_TRUE(pin.redundant);
  EXPECT_TRUE(limit.candidate);
  // A contact's row has no slot: only the row takes the flag.
  Row contact;
  contact.slot = -1;
  contact.contact = 0;
  slots.Set(contact, RowSlots::kRedundant, true);
  EXPECT_TRUE(contact.redundant);

  slots.ClearOneSided(RowSlots::kContact);
  EXPECT_EQ(slots.Flags(limit.slot), RowSlots::kSaturated);
  EXPECT_EQ(slots.Flags(pin.slot), RowSlots::kRedundant);
  slots.ClearAll(RowSlots::kRedundant);
  EXPECT_EQ(slots.Flags(pin.slot), 0);
  slots.Set(limit, RowSlots::kContact, false);
  EXPECT_FALSE(limit.candidate);
}

TEST(RowSlots, GapsAreThoseOfTheRowsMadeWhereNotInContact) {
  const std::vector<Constraint> records = Records();
  RowSlots slots;
  slots.SetUp(records);
  slots.FindOneSided(records);
  // The slot's upper limit is in contact, its lower limit is not made; the rod's limit stands
  // after a contact's row that shares nothing with it.
  Row contact;
  contact.slot = -1;
  contact.contact = 0;
  contact.oneSided = true;
  contact.g = -5;
  Row rod = RowOf(slots, 1, 1, 0, true), upper = RowOf(slots, 3, 1, 0, true);
  rod.g = 0.25;
  upper.g = 0.5;
  slots.Set(upper, RowSlots::kContact, true);
  const std::vector<Row> rows{upper, contact, rod};
  std::vector<double> values{7};
  slots.AppendGaps(
      rows, [](const Row& row) { return row.g; }, values);
  EXPECT_EQ(values, (std::vector<double>{7, 0.25, 1, 1}));
}

}  // namespace
}  // namespace yb::dynamics
