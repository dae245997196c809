/*
 * Sorts the model's records once into index lists and per-record tables, then serves force reads
 * from the published array and continues wrapped angles from a stored one.
 */
#include "solver/dynamics/rows/RecordOutputs.h"

#include <cmath>
#include <numbers>

#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

// The index lists are appended to without being cleared, so this expects a fresh object.
void RecordOutputs::SetUp(const Model& model) {
  const size_t n = model.constraints.size();
  gearReference_.assign(n, 0.0);
  lineAngle_.assign(n, 0.0);
  // StartForces takes its size from this array, so it must run before the first AddForce.
  forces_.assign(3 * n, 0.0);
  coordinate_.assign(n, 0.0);
  rate_.assign(n, 0.0);
  turn_.assign(n, 0.0);
  turnRate_.assign(n, 0.0);
  for (size_t c = 0; c < n; ++c) {
    const Constraint& record = model.constraints[c];
    // Only force, torque and power goals load the bodies; limits bound drives instead.
    bool loads = false;
    for (const Goal& goal : record.goals)
      loads = loads || (goal.marking == kEquality &&
                        (goal.type == GoalType::Force || goal.type == GoalType::Power));
    if (loads) loading_.push_back(static_cast<int>(c));
    // A force goal marked as a limit bounds a kinematic drive's multiplier (the last such goal).
    bool kinematicDrive = false;
    for (const Goal& goal : record.goals)
      kinematicDrive =
          kinematicDrive || (detail::IsKinematic(goal.type) && goal.marking == kEquality);
    // Pushed for every record, so that the list can be indexed by record.
    driveLimit_.push_back(kNone);
    // Later matches overwrite earlier ones: with limiting force goals at 1 and 2, 2 is kept.
    for (size_t g = 0; g < record.goals.size() && kinematicDrive; ++g)
      if (record.goals[g].type == GoalType::Force && record.goals[g].marking != kEquality)
        driveLimit_.back() = static_cast<int>(g);
    const bool measured = record.kind == ConstraintKind::Rotational ||
                          record.kind == ConstraintKind::Linear ||
                          record.kind == ConstraintKind::Rod;
    if (measured && record.points.size() >= 2) measured_.push_back(static_cast<int>(c));
  }
}

double RecordOutputs::Force(int record, Component component) const {
  if (record < 0 || record >= static_cast<int>(forces_.size() / 3)) return 0.0;
  return forces_[3 * record + static_cast<int>(component)];
}

// Correct only while the line moves less than half a turn between calls: from 3.1, an angle of
// -3.1 gives about 3.183.
void RecordOutputs::FollowLineAngle(int record, double angle) {
  lineAngle_[record] += std::remainder(angle - lineAngle_[record], 2 * std::numbers::pi);
}

// Stores nothing, so trial evaluations leave the reference angle unchanged.
double RecordOutputs::Unwrapped(int record, double angle) const {
  return lineAngle_[record] + std::remainder(angle - lineAngle_[record], 2 * std::numbers::pi);
}

}  // namespace yb::dynamics
