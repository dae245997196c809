#pragma once
// The bodies' coordinates and velocities, and their motion and their points' worked out once per
// state, which every other stage of the solver reads.
//
// Every free body (neither the background nor anchored) has three coordinates, numbered in the
// bodies' order: x, y and rotation of its centre of mass. The arrays are public: the rows, the
// contacts and the solves read them in place, and a few write them (the formulas' rows move the
// coordinates, sleep and impacts stop or set velocities).

#include <cmath>
#include <cstdlib>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/BodyKin.h"
#include "solver/dynamics/Context.h"
#include "solver/dynamics/DynamicsError.h"
#include "solver/dynamics/Model.h"
#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/PointKin.h"
#include "solver/dynamics/kinematics/StepMotion.h"

namespace yb::dynamics {

class Kinematics {
 public:
  // Numbers the free coordinates and places the bodies where the model has them, with their
  // inverse masses. Throws where there is no background or a free body has no positive, finite
  // mass and moment. The kinematics are not worked out yet (Update).
  explicit Kinematics(const Model& model);

  int DofCount() const { return dofCount_; }
  // The integration state: coordinates then velocities of the free coordinates.
  Eigen::VectorXd State() const;
  // Per free coordinate, 1 for a length and the radius of gyration for a rotation.
  std::vector<double> LengthScales(const Model& model) const;
  // Takes the coordinates and velocities of the state; whether any coordinate changed. The
  // kinematics are left as they were (Update).
  bool Unpack(const Eigen::VectorXd& state);
  // Works out every body's and point's motion at the present coordinates and velocities.
  void Update(const Model& model);
  // Whether the bodies and their kinematics stand at the state, compared bit for bit (a zero of
  // the other sign is not the same state), and marking them as standing there.
  bool StandsAt(const Eigen::VectorXd& state) const;
  void StandAt(const Eigen::VectorXd& state);

  BodyState Body(const Model& model, int index) const;
  // A body's acceleration of the last evaluation at its reference point; zeros where there is
  // none or the body is fixed.
  void BodyAcceleration(const Model& model, int index, double& ax, double& ay, double& ar) const;
  double KineticEnergy(const Model& model) const;
  // World position and velocity of a point; throws where there is no such point.
  Eigen::Vector2d PointPosition(int point) const { return points.at(point).pos; }
  Eigen::Vector2d PointVelocity(int point) const { return points.at(point).vel; }
  // How fast any point of an outline of that reach on the body can move during a step of
  // length h, and how the body moves over it.
  double OutlineSpeed(int body, double h, double reach) const;
  StepMotion MotionOver(int body, double h, double reach) const;

  std::vector<double> q, v;      // per body, centre of mass: x, y, rotation
  Eigen::VectorXd velocity;      // per free coordinate
  Eigen::VectorXd acceleration;  // per free coordinate, from the last evaluation
  Eigen::VectorXd invMass;       // per free coordinate
  std::vector<BodyKin> bodies;
  std::vector<PointKin> points;
  // The bodies and their kinematics stand at the state they were last moved to as a whole
  // (StandAt), while nothing else has moved them since.
  bool standing = false;

 private:
  int dofCount_ = 0;
  Eigen::VectorXd standingState_;
};

// Inline: formulas that read one value of a body (its mass) leave the rest uncomputed.
inline BodyState Kinematics::Body(const Model& model, int index) const {
  if (index < 0 || index >= static_cast<int>(model.bodies.size()))
    throw DynamicsError{kErrBadModel, "a formula names a body that does not exist"};
  const dynamics::Body& b = model.bodies[index];
  const double angle = q[3 * index + 2], omega = v[3 * index + 2];
  // Formulas ask for bodies many times an evaluation: the rotation of the present angle is kept.
  const BodyKin& k = bodies[index];
  const Eigen::Vector2d arm =
      k.turned && k.angle == angle
          ? Eigen::Vector2d(k.cos * b.comX - k.sin * b.comY, k.sin * b.comX + k.cos * b.comY)
          : detail::Rotate(angle, b.comX, b.comY);
  BodyState s;
  s.x = q[3 * index] - arm.x();
  s.y = q[3 * index + 1] - arm.y();
  s.r = angle;
  s.vx = v[3 * index] + omega * arm.y();
  s.vy = v[3 * index + 1] - omega * arm.x();
  s.vr = omega;
  s.mass = b.mass;
  s.moment = b.moment;
  s.charge = b.charge;
  return s;
}

// Its speed now, and what its acceleration of the last evaluation adds over the step. Inline:
// every step limit and search asks it of every collider.
inline double Kinematics::OutlineSpeed(int body, double h, double reach) const {
  double speed = detail::Length(v[3 * body], v[3 * body + 1]) + std::abs(v[3 * body + 2]) * reach;
  // Over no time the acceleration adds nothing: the searches ask so for every collider.
  if (h == 0) return speed;
  const int dof = bodies[body].dof;
  if (acceleration.size() == dofCount_)
    speed += h * (detail::Length(acceleration[dof], acceleration[dof + 1]) +
                  std::abs(acceleration[dof + 2]) * reach);
  return speed;
}

// As far as the closing of outlines goes: its velocity now and at the end of the step (with the
// acceleration of the last evaluation), and how fast its turning moves its outline.
inline StepMotion Kinematics::MotionOver(int body, double h, double reach) const {
  StepMotion motion;
  const int dof = bodies[body].dof;
  if (dof < 0) return motion;
  const bool accelerated = acceleration.size() == dofCount_;
  for (int k = 0; k < 2; ++k) {
    motion.now[k] = v[3 * body + k];
    motion.end[k] = motion.now[k] + (accelerated ? h * acceleration[dof + k] : 0.0);
  }
  const double turn = accelerated ? std::abs(acceleration[dof + 2]) : 0.0;
  motion.turning = (std::abs(v[3 * body + 2]) + h * turn) * reach;
  return motion;
}

}  // namespace yb::dynamics
