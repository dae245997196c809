/*
 * Numbers every row the records can make and keeps flags under that number, so they survive the
 * rows being rebuilt. SetUp must run once, before the rest: it appends to the offsets without
 * clearing them, and FindOneSided reads them. Both count rows through RowsOfGoal, which keeps
 * their numbering in step.
 */
#include "solver/dynamics/rows/RowSlots.h"

#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

int RowSlots::RowsOfGoal(const Constraint& record, const Goal& goal) {
  if (!detail::IsKinematic(goal.type)) return 0;
  const int perPoint = static_cast<int>(record.points.size()) - 1;
  switch (record.kind) {
    case ConstraintKind::Pin:
    case ConstraintKind::Slot:
    case ConstraintKind::Custom:
    case ConstraintKind::CurvedSlot:
      return perPoint;
    case ConstraintKind::Linear:
      // With three points, an X goal makes one row and any other component two.
      return goal.component == Component::X ? 1 : perPoint;
    case ConstraintKind::Rotational:
    case ConstraintKind::Rod:
    case ConstraintKind::Gear:
    case ConstraintKind::Rack:
    case ConstraintKind::Expression:
      return 1;
    case ConstraintKind::Force:
      return 0;
  }
  return 0;
}

void RowSlots::SetUp(const std::vector<Constraint>& records) {
  int slots = 0;
  for (const Constraint& record : records) {
    goalOffset_.push_back(static_cast<int>(goalSlot_.size()));
    for (const Goal& goal : record.goals) {
      // A goal without rows still gets an entry, so goal indices stay aligned: goals making 2, 0
      // and 1 rows start at 0, 2 and 2.
      goalSlot_.push_back(slots);
      slots += RowsOfGoal(record, goal);
    }
  }
  flags_.assign(slots, 0);
  rowOfSlot_.assign(slots, -1);
}

void RowSlots::FindOneSided(const std::vector<Constraint>& records) {
  for (size_t c = 0; c < records.size(); ++c) {
    const Constraint& record = records[c];
    if (record.kind == ConstraintKind::Gear || record.kind == ConstraintKind::Rack ||
        record.kind == ConstraintKind::CurvedSlot)
      continue;
    for (size_t gi = 0; gi < record.goals.size(); ++gi) {
      const Goal& goal = record.goals[gi];
      if (goal.marking == kEquality) continue;
      const int first = goalSlot_[goalOffset_[c] + gi];
      for (int k = 0; k < RowsOfGoal(record, goal); ++k)
        oneSided_.push_back(first + k);
    }
  }
}

void RowSlots::Set(Row& row, Flag flag, bool on) {
  if (row.slot >= 0) {
    uint8_t& flags = flags_[row.slot];
    flags = on ? flags | flag : flags & ~flag;
  }
  // An equality row stays a candidate whatever its contact flag; a one-sided row is one only while
  // in contact.
  if (flag == kContact) row.candidate = !row.oneSided || on;
  if (flag == kRedundant) row.redundant = on;
  if (flag == kSaturated) row.saturated = on;
}

// Only the slots change: rows already made keep their own booleans.
void RowSlots::ClearAll(Flag flag) {
  for (uint8_t& flags : flags_)
    flags &= ~flag;
}

// Slots FindOneSided passed over, such as a curved slot's, keep their flag.
void RowSlots::ClearOneSided(Flag flag) {
  for (int slot : oneSided_)
    flags_[slot] &= ~flag;
}

}  // namespace yb::dynamics
