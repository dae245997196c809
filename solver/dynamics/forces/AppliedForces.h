#pragma once
// The applied forces on the free coordinates: the fields' loads, then those of the records that
// load the bodies (force and power drives), summed per coordinate at each evaluation; what the
// contact solve adds to them (kinetic friction) over the forces it starts from; and, at a state
// the bodies are moved to, whether they stand over later times and the accelerations they alone
// give, the forces of the last evaluation kept.

#include <initializer_list>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/BodyKin.h"
#include "solver/dynamics/Context.h"
#include "solver/dynamics/Model.h"
#include "solver/dynamics/PointKin.h"
#include "solver/dynamics/forces/FieldForces.h"
#include "solver/dynamics/rows/RecordOutputs.h"

namespace yb::dynamics {

// The bodies, points and records as the applied forces read them.
struct LoadedArrays {
  const Model& model;
  const std::vector<BodyKin>& bodies;   // per body: its first coordinate
  const std::vector<PointKin>& points;  // per point: its body, coordinate, arm and position
  // The records that load the bodies and their rates; the forces they report are summed there.
  RecordOutputs& outputs;
};

// The world the applied forces load, and what they ask of it: the fields' view of the bodies,
// whether a record acts and its frame, and, to evaluate the forces at another state, moving the
// bodies there, the world's time and a formula context at a time.
class LoadedBodies {
 public:
  explicit LoadedBodies(const LoadedArrays& arrays) : arrays_(arrays) {}
  LoadedBodies(const LoadedBodies&) = delete;
  LoadedBodies& operator=(const LoadedBodies&) = delete;
  const LoadedArrays& Arrays() const { return arrays_; }

  virtual const FieldBodies& Fields() const = 0;
  virtual bool IsActive(const Context& context, int record) const = 0;
  // The angle of the record's frame, which a force along x or y turns with.
  virtual double FrameAngle(const Context& context, const Constraint& record) const = 0;
  // Moves the bodies and their kinematics to the state (coordinates, then velocities).
  virtual void MoveBodies(const Eigen::VectorXd& state) = 0;
  virtual double Time() const = 0;
  virtual void SetTime(double time) = 0;
  virtual Context At(double time) const = 0;

 protected:
  ~LoadedBodies() = default;

 private:
  const LoadedArrays arrays_;
};

class AppliedForces {
 public:
  void SetUp(int dofCount) { force_.resize(dofCount); }

  // Per free coordinate (x, y, rotation of each free body's centre of mass).
  Eigen::VectorXd& Force() { return force_; }
  const Eigen::VectorXd& Force() const { return force_; }
  // The forces the contact solve starts from, before kinetic friction is added: kept once the
  // evaluation's forces are summed, and taken up again at each friction round.
  const Eigen::VectorXd& Base() const { return base_; }
  void KeepBase() { base_ = force_; }
  void BackToBase() { force_ = base_; }

  // The applied forces of an evaluation, from zero: the fields' loads, then the active
  // records' force and power goals, whose forces the records report.
  void Add(const Context& context, LoadedBodies& world);
  // Whether the applied forces at the state are the same at each of the later times as at
  // `time`. The bodies are moved to the state; the last evaluation's forces are kept.
  bool Stand(LoadedBodies& world, const Eigen::VectorXd& state, double time,
             std::initializer_list<double> later);
  // The accelerations the applied forces alone give at the time and state. The bodies are moved
  // to the state; the last evaluation's forces are kept.
  void FreeAccelerations(LoadedBodies& world, double time, const Eigen::VectorXd& state,
                         const Eigen::VectorXd& invMass, Eigen::VectorXd& out);

 private:
  void ApplyGoal(const Context& context, LoadedBodies& world, int c, const Goal& goal,
                 double value);
  void AddPointForce(const PointKin& p, const Eigen::Vector2d& force);
  void AddTorque(const std::vector<BodyKin>& bodies, int body, double torque);

  Eigen::VectorXd force_, base_;
  Eigen::VectorXd held_, standing_;  // buffers of Stand and FreeAccelerations
};

}  // namespace yb::dynamics
