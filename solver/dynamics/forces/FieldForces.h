#pragma once
// The forces of the fields: a field on one body alone (a line gravity, air resistance) and a
// field between every two of its members (gravitation, electric charge), summed into the applied
// forces of an evaluation; and the force each field puts on a body as the field formula
// functions read it.

#include <cstdint>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/Context.h"
#include "solver/dynamics/Model.h"

namespace yb::dynamics {

// The bodies as the fields read them.
class FieldBodies {
 public:
  // A free body's first coordinate, or a negative one for a fixed body, which no field loads.
  virtual int Dof(int body) const = 0;
  // The state of the body's reference point, as formulas read it.
  virtual BodyState Body(int body) const = 0;
  // Where the body's centre of mass lies, about which a field's torque turns it.
  virtual Eigen::Vector2d CentreOfMass(int body) const = 0;

 protected:
  ~FieldBodies() = default;
};

class FieldForces {
 public:
  explicit FieldForces(const std::vector<Field>& fields) : fields_(fields) {}

  // Adds every field's load on each free member to `force` (per coordinate: x, y, rotation).
  void Apply(const Context& context, const FieldBodies& bodies, Eigen::VectorXd& force) const;

  // The field with the identifier formulas name it by, or kNone.
  int Find(int32_t id) const;
  // The pairs of a member body of a field between bodies: the field's other members in its
  // order, numbered from 1. A body outside the field, or a field on one body, has none.
  int PairCount(int field, int body) const;
  // The force of the pair's partner on the body, or false when the body has no such pair.
  bool PairForce(const Context& context, const FieldBodies& bodies, int field, int body, int pair,
                 Eigen::Vector2d& out) const;
  // The field's whole force on the body, and its torque about the body's centre of mass; none
  // for a body outside the field.
  void Force(const Context& context, const FieldBodies& bodies, int field, int body,
             Eigen::Vector2d& force, double& torque) const;

 private:
  // The load of a field's goals on body self (from other, kNone for a field on one body): the
  // force and its torque about self's centre of mass.
  struct Load {
    Eigen::Vector2d force{0, 0};
    double torque = 0;
  };
  static Load LoadOf(const Context& context, const FieldBodies& bodies, const Field& field,
                     int self, int other);
  static void ApplyFixedDirection(const Context& context, const FieldBodies& bodies,
                                  const Field& field, Eigen::VectorXd& force);
  static Load LoadAlong(const Context& context, const Field& field, double angle,
                        const Eigen::Vector2d& arm);

  const std::vector<Field>& fields_;
};

}  // namespace yb::dynamics
