/*
 * Sums the loads on the free bodies into one vector, three entries a body, and can repeat that sum
 * at another time or state without losing the last result. Add starts from zero, takes the fields
 * first, then turns the goals of each active loading record into values that ApplyGoal spreads
 * over points and torques. The record outputs gather the reported forces alongside, so both sums
 * restart together. Stand and FreeAccelerations run Add as a trial, then put back the forces, the
 * reported sums and the time, but leave the bodies at the given state. SetUp must size the vector
 * before Add.
 */
#include "solver/dynamics/forces/AppliedForces.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "solver/dynamics/DynamicsError.h"
#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

using namespace detail;
using Eigen::Vector2d;

void AppliedForces::AddPointForce(const PointKin& p, const Vector2d& force) {
  // A point without free coordinates takes no load, so a force on it simply vanishes from the sum.
  if (p.dof < 0) return;
  force_[p.dof] += force.x();
  force_[p.dof + 1] += force.y();
  force_[p.dof + 2] += Cross(p.arm, force);
}

void AppliedForces::AddTorque(const std::vector<BodyKin>& bodies, int body, double torque) {
  const int dof = bodies[body].dof;
  if (dof >= 0) force_[dof + 2] += torque;
}

void AppliedForces::ApplyGoal(const Context& context, LoadedBodies& world, int c, const Goal& goal,
                              double value) {
  const LoadedArrays& arrays = world.Arrays();
  const std::vector<PointKin>& points = arrays.points;
  const Constraint& record = arrays.model.constraints[c];
  // Reported ahead of the returns below, so the record shows its value even where the ends
  // coincide or the body loaded is not free.
  arrays.outputs.AddForce(c, goal.component, value);
  const PointKin& p0 = points[record.points[0]];
  const bool twoEnded = record.points.size() >= 2;
  if (goal.component == Component::Rotation) {
    // A torque between two bodies acts on the second and reacts on the first.
    if (twoEnded && record.kind == ConstraintKind::Rotational) {
      AddTorque(arrays.bodies, points[record.points[1]].body, value);
      AddTorque(arrays.bodies, p0.body, -value);
    } else {
      AddTorque(arrays.bodies, p0.body, value);
    }
    return;
  }
  // Only X acts along the line between the ends; a Y goal of the same record falls through to the
  // frame's direction and loads the first point alone.
  if (twoEnded && (record.kind == ConstraintKind::Linear || record.kind == ConstraintKind::Rod) &&
      goal.component == Component::X) {
    // Along the line from the primary end to the other: positive pushes the ends apart.
    const PointKin& p1 = points[record.points[1]];
    const Vector2d d = p1.pos - p0.pos;
    const double length = d.norm();
    if (length == 0) return;  // no direction: the law cannot act
    // With ends at (0, 0) and (3, 4) the length is 5 and u is (0.6, 0.8); a value of 10 puts (6,
    // 8) on the second end and (-6, -8) on the first.
    const Vector2d u = d / length;
    AddPointForce(p1, value * u);
    AddPointForce(p0, -value * u);
    return;
  }
  double angle = world.FrameAngle(context, record);
  // Y lies a quarter turn on from X, so in a frame at angle 0 a Y goal of 5 gives (0, 5), up to
  // rounding.
  if (goal.component == Component::Y) angle += std::numbers::pi / 2;
  AddPointForce(p0, value * Vector2d(std::cos(angle), std::sin(angle)));
}

void AppliedForces::Add(const Context& context, LoadedBodies& world) {
  const LoadedArrays& arrays = world.Arrays();
  RecordOutputs& outputs = arrays.outputs;
  force_.setZero();
  outputs.StartForces();
  FieldForces(arrays.model.fields).Apply(context, world.Fields(), force_);
  for (const int c : outputs.Loading()) {
    if (!world.IsActive(context, c)) continue;
    const Constraint& record = arrays.model.constraints[c];
    const Context ctx = context.WithConstraint(c);
    double forceLimit = kInfinity;
    // Found in a pass of its own, so that a limit listed after the drive still bounds it. The sign
    // is dropped, and of several limits the last one counts.
    for (const Goal& goal : record.goals)
      if (goal.type == GoalType::Force && goal.marking != kEquality)
        forceLimit = std::abs(Checked(goal.value(ctx), record));
    for (const Goal& goal : record.goals) {
      if (goal.marking != kEquality) continue;  // limits bound drives; they load nothing
      if (goal.type == GoalType::Force) {
        ApplyGoal(ctx, world, c, goal, Checked(goal.value(ctx), record));
      } else if (goal.type == GoalType::Power) {
        // The force that delivers the power at the present rate, within the drive's limit; at
        // rest without a limit a power drive cannot start, so it gives no force.
        const double power = Checked(goal.value(ctx), record);
        const double rate = outputs.Rate(c);
        // A power of 100 at a rate of 20 gives 5, which a limit of 3 cuts to 3. At rest with that
        // limit the force is 3, turned to -3 by the next line when the power is negative.
        double f = rate != 0 ? power / rate : (forceLimit < kInfinity ? forceLimit : 0.0);
        if (rate == 0 && power < 0) f = -f;
        f = std::clamp(f, -forceLimit, forceLimit);
        ApplyGoal(ctx, world, c, goal, f);
      }
    }
  }
}

bool AppliedForces::Stand(LoadedBodies& world, const Eigen::VectorXd& state, double time,
                          std::initializer_list<double> later) {
  RecordOutputs& outputs = world.Arrays().outputs;
  const double was = world.Time();
  world.MoveBodies(state);
  // A copy, not a swap: force_ must keep its size, since Add zeroes it without resizing.
  held_ = force_;
  std::vector<double> reported = outputs.SummedForces();
  Add(world.At(time), world);
  standing_ = force_;
  bool stand = true;
  for (const double at : later) {
    if (!stand) break;
    world.SetTime(at);
    Add(world.At(at), world);
    // Compared exactly, with no tolerance, and the first time that differs ends the loop. With no
    // later times the answer is true.
    stand = force_ == standing_;
  }
  force_.swap(held_);
  // Every Add restarted the reported sums, so they go back together with the forces.
  outputs.RestoreSummedForces(reported);
  world.SetTime(was);
  return stand;
}

void AppliedForces::FreeAccelerations(LoadedBodies& world, double time,
                                      const Eigen::VectorXd& state, const Eigen::VectorXd& invMass,
                                      Eigen::VectorXd& out) {
  RecordOutputs& outputs = world.Arrays().outputs;
  const double was = world.Time();
  world.MoveBodies(state);
  held_.swap(force_);
  // After the swap force_ is whatever buffer held_ was, perhaps still empty, so it is sized here;
  // its old values do not matter, as Add zeroes them.
  force_.resize(invMass.size());
  std::vector<double> reported = outputs.SummedForces();
  world.SetTime(time);
  Add(world.At(time), world);
  out = force_;
  // Coordinate by coordinate: a force of 6 with an inverse mass of 0.5 gives 3. The result is
  // already in out when the next line swaps the kept forces back.
  out.array() *= invMass.array();
  force_.swap(held_);
  outputs.RestoreSummedForces(reported);
  world.SetTime(was);
}

}  // namespace yb::dynamics
