/*
 * Answers what a formula asks about the world by forwarding to the Mechanics the context refers
 * to. Nothing is cached, so an answer follows the state of the mechanics at the moment of the
 * call. Constraints are addressed by index; FindConstraint turns an identifier into one. Point and
 * constraint indices are used here without a range check, while an input number is checked.
 */
#include "solver/dynamics/Context.h"

#include "solver/dynamics/Mechanics.h"

namespace yb::dynamics {

int Context::BodyCount() const {
  return mechanics_.BodyCount();
}

BodyState Context::Body(int index) const {
  return mechanics_.Body(index);
}

double Context::ConstraintForce(int constraint, Component component) const {
  return mechanics_.ConstraintForce(constraint, component);
}

void Context::BodyAcceleration(int index, double& ax, double& ay, double& ar) const {
  mechanics_.BodyAcceleration(index, ax, ay, ar);
}

int Context::PointCount() const {
  return static_cast<int>(mechanics_.GetModel().points.size());
}

void Context::PointState(int point, double p[3], double v[3]) const {
  const Eigen::Vector2d pos = mechanics_.PointPosition(point);
  const Eigen::Vector2d vel = mechanics_.PointVelocity(point);
  const int body = mechanics_.GetModel().points[point].body;
  const BodyState b = mechanics_.Body(body);
  p[0] = pos.x();
  p[1] = pos.y();
  // The directions are added without wrapping: a body at 3.0 with a point at 0.5 gives 3.5. The
  // rate is the body's alone.
  p[2] = b.r + mechanics_.GetModel().points[point].r;
  v[0] = vel.x();
  v[1] = vel.y();
  v[2] = b.vr;
}

int Context::FindConstraint(int32_t id) const {
  const auto& constraints = mechanics_.GetModel().constraints;
  // A linear scan in which the first match wins if an identifier occurs twice. Check the result
  // for kNone before using it as an index, as in IsRotational.
  for (size_t c = 0; c < constraints.size(); ++c)
    if (constraints[c].id == id) return static_cast<int>(c);
  return kNone;
}

bool Context::IsRotational(int constraint) const {
  return mechanics_.GetModel().constraints[constraint].kind == ConstraintKind::Rotational;
}

double Context::Input(int number) const {
  const auto& inputs = mechanics_.GetModel().inputs;
  // With three inputs, numbers 1 to 3 read elements 0 to 2, and 0 or 4 gives NaN.
  if (number < 1 || number > static_cast<int>(inputs.size())) return NAN;
  return inputs[number - 1];
}

int Context::InputCount() const {
  return static_cast<int>(mechanics_.GetModel().inputs.size());
}

double Context::FrameStep() const {
  return mechanics_.FrameStep();
}

const Model& Context::GetModel() const {
  return mechanics_.GetModel();
}

double Context::ConstraintCoordinate(int constraint) const {
  return mechanics_.ConstraintCoordinate(constraint);
}

double Context::ConstraintRate(int constraint) const {
  return mechanics_.ConstraintRate(constraint);
}

double Context::ConstraintTurn(int constraint) const {
  return mechanics_.ConstraintTurn(constraint);
}

double Context::ConstraintTurnRate(int constraint) const {
  return mechanics_.ConstraintTurnRate(constraint);
}

}  // namespace yb::dynamics
