#pragma once
// Every row the records can make has a slot of its own, kept from one build to the next: a
// build makes only the rows of the active records, and in no fixed place, but what was found of
// a row (in contact, redundant, a limited drive at its limit) must hold for the row made in its
// place. A record's rows take their slots goal by goal, in the records' order.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "solver/dynamics/Model.h"
#include "solver/dynamics/rows/Row.h"

namespace yb::dynamics {

class RowSlots {
 public:
  // What a row keeps from one build to the next, by its slot.
  enum Flag : uint8_t { kContact = 1, kRedundant = 2, kSaturated = 4 };

  // How many rows a goal makes: one per point after the primary for goals held point by point,
  // one for goals on the record as a whole; none for loads.
  static int RowsOfGoal(const Constraint& record, const Goal& goal);

  // Lays out the slots of every row `records` can make, with no flag set.
  void SetUp(const std::vector<Constraint>& records);
  // Lists the one-sided rows of `records` whose closing gap the integrator locates (a curved
  // slot's is not, nor a gear's or a rack's, which are never one-sided).
  void FindOneSided(const std::vector<Constraint>& records);

  // The slot of the first row of the goal `goalIndex` of record `c`.
  int Slot(int c, int goalIndex) const { return goalSlot_[goalOffset_[c] + goalIndex]; }
  uint8_t Flags(int slot) const { return flags_[slot]; }
  // Sets or clears the row's flag, and its slot's where it has one (a contact's row has none).
  void Set(Row& row, Flag flag, bool on);
  // Clears the flag of every slot, or of every one-sided slot.
  void ClearAll(Flag flag);
  void ClearOneSided(Flag flag);

  const std::vector<int>& OneSided() const { return oneSided_; }
  // Appends per one-sided slot the gap of its row among `rows` (`gap` of it), or 1 where the
  // row is in contact or not made.
  template <class Gap>
  void AppendGaps(std::span<const Row> rows, Gap gap, std::vector<double>& values) {
    for (int slot : oneSided_)
      rowOfSlot_[slot] = -1;
    // Contacts alone (no one-sided record) have no slot to look up among the rows.
    if (!oneSided_.empty())
      for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].oneSided && rows[i].contact < 0) rowOfSlot_[rows[i].slot] = static_cast<int>(i);
    for (int slot : oneSided_) {
      const int row = rowOfSlot_[slot];
      if ((flags_[slot] & kContact) != 0 || row < 0)
        values.push_back(1.0);
      else
        values.push_back(gap(rows[row]));
    }
  }

 private:
  std::vector<int> goalOffset_;  // per record: where its goals' first slots start in goalSlot_
  std::vector<int> goalSlot_;    // per goal (all records' goals in order): its first slot
  std::vector<uint8_t> flags_;   // per slot
  std::vector<int> oneSided_;    // every one-sided row the records can make
  std::vector<int> rowOfSlot_;   // buffer of AppendGaps
};

}  // namespace yb::dynamics
