#include "solver/dynamics/forces/FieldForces.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "solver/dynamics/DynamicsError.h"
#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

using namespace detail;
using Eigen::Vector2d;

namespace {

// The value, when it is a number; else the failure naming the field. Checked for every goal of
// every member at every evaluation, so the test is inline and the failure out of line.
inline double Checked(double value, const std::string& name) {
  return std::isfinite(value) ? value : NotANumber(name, "a formula of");
}

}  // namespace

// A body's position in a field formula (self.p, other.p) is its reference point, as everywhere
// else in formulas: the point the body record places and the user sees. A field on one body
// alone (a gravity line, air resistance) acts at the centre of mass, as a uniform field does. A
// field between two bodies measures their distance between reference points, so it acts there,
// along the line between them, with the torque that follows about the centre of mass: the force
// then derives from a potential of that distance, and a body whose reference point lies off its
// centre of mass keeps its energy and angular momentum in orbit.
void FieldForces::Apply(const Context& context, const FieldBodies& bodies,
                        Eigen::VectorXd& force) const {
  for (const Field& field : fields_) {
    if (!field.pairwise && field.direction.IsConstant()) {
      ApplyFixedDirection(context, bodies, field, force);
      continue;
    }
    for (int self : field.members) {
      const int dof = bodies.Dof(self);
      if (dof < 0) continue;
      const auto add = [&](const Load& load) {
        force[dof] += load.force.x();
        force[dof + 1] += load.force.y();
        force[dof + 2] += load.torque;
      };
      if (!field.pairwise) {
        add(LoadOf(context, bodies, field, self, kNone));
        continue;
      }
      const BodyState s = bodies.Body(self);
      const Vector2d centre = bodies.CentreOfMass(self);
      const Vector2d arm(s.x - centre.x(), s.y - centre.y());
      for (int other : field.members) {
        if (other == self) continue;
        const BodyState o = bodies.Body(other);
        if (s.x == o.x && s.y == o.y) continue;  // no line between them
        add(LoadAlong(context.WithSelf(self, other), field, std::atan2(s.y - o.y, s.x - o.x), arm));
      }
    }
  }
}

// A field along one fixed direction (a line gravity) loads each member as LoadAlong does, by its
// goals' values alone: the direction is turned once for all of them, not once a body, which a
// crowd of a thousand bodies pays for at every evaluation.
void FieldForces::ApplyFixedDirection(const Context& context, const FieldBodies& bodies,
                                      const Field& field, Eigen::VectorXd& force) {
  const double angle = field.direction.Constant();
  const Vector2d along = angle == 0 ? Vector2d(1, 0) : Vector2d(std::cos(angle), std::sin(angle));
  const Vector2d across = Perp(along);
  for (int self : field.members) {
    const int dof = bodies.Dof(self);
    if (dof < 0) continue;
    Checked(angle, field.name);
    const Context ctx = context.WithSelf(self);
    Vector2d sum(0, 0);
    double torque = 0;
    for (const Goal& goal : field.goals) {
      if (goal.type != GoalType::Force) continue;
      const double value = Checked(goal.value(ctx), field.name);
      if (goal.component == Component::Rotation) {
        torque += value;
        continue;
      }
      sum += value * (goal.component == Component::Y ? across : along);
    }
    force[dof] += sum.x();
    force[dof + 1] += sum.y();
    force[dof + 2] += torque;
  }
}

FieldForces::Load FieldForces::LoadAlong(const Context& context, const Field& field, double angle,
                                         const Vector2d& arm) {
  Load load;
  // Component X along the angle, Y across it; a field along the axes needs no rotation.
  const Vector2d along = angle == 0 ? Vector2d(1, 0) : Vector2d(std::cos(angle), std::sin(angle));
  for (const Goal& goal : field.goals) {
    if (goal.type != GoalType::Force) continue;
    const double value = Checked(goal.value(context), field.name);
    if (goal.component == Component::Rotation) {
      load.torque += value;
      continue;
    }
    const Vector2d force = value * (goal.component == Component::Y ? Perp(along) : along);
    load.force += force;
    load.torque += Cross(arm, force);
  }
  return load;
}

FieldForces::Load FieldForces::LoadOf(const Context& context, const FieldBodies& bodies,
                                      const Field& field, int self, int other) {
  if (other == kNone) {
    const Context ctx = context.WithSelf(self);
    return LoadAlong(ctx, field, Checked(field.direction(ctx), field.name), Vector2d(0, 0));
  }
  const BodyState s = bodies.Body(self);
  const BodyState o = bodies.Body(other);
  if (s.x == o.x && s.y == o.y) return Load{};
  const Vector2d centre = bodies.CentreOfMass(self);
  return LoadAlong(context.WithSelf(self, other), field, std::atan2(s.y - o.y, s.x - o.x),
                   Vector2d(s.x - centre.x(), s.y - centre.y()));
}

int FieldForces::Find(int32_t id) const {
  if (id == kNone) return kNone;
  for (size_t f = 0; f < fields_.size(); ++f)
    if (fields_[f].id == id) return static_cast<int>(f);
  return kNone;
}

int FieldForces::PairCount(int field, int body) const {
  const Field& record = fields_[static_cast<size_t>(field)];
  if (!record.pairwise) return 0;
  const auto& members = record.members;
  if (std::find(members.begin(), members.end(), body) == members.end()) return 0;
  return static_cast<int>(members.size()) - 1;
}

bool FieldForces::PairForce(const Context& context, const FieldBodies& bodies, int field, int body,
                            int pair, Vector2d& out) const {
  out = Vector2d(0, 0);
  if (pair < 1 || pair > PairCount(field, body)) return false;
  const Field& record = fields_[static_cast<size_t>(field)];
  for (int other : record.members) {
    if (other == body || --pair > 0) continue;
    out = LoadOf(context, bodies, record, body, other).force;
    return true;
  }
  return false;
}

void FieldForces::Force(const Context& context, const FieldBodies& bodies, int field, int body,
                        Vector2d& force, double& torque) const {
  const Field& record = fields_[static_cast<size_t>(field)];
  force = Vector2d(0, 0);
  torque = 0;
  const auto& members = record.members;
  if (std::find(members.begin(), members.end(), body) == members.end()) return;
  const auto add = [&](const Load& load) {
    force += load.force;
    torque += load.torque;
  };
  if (!record.pairwise) return add(LoadOf(context, bodies, record, body, kNone));
  for (int other : members)
    if (other != body) add(LoadOf(context, bodies, record, body, other));
}

}  // namespace yb::dynamics
