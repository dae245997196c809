#pragma once
// The rows each kind of constraint record makes of its goals: the quantity held, its Jacobian
// and the velocity-product term of its second derivative, appended to the rows in the records'
// order. Made over the arrays of one build (`RecordRowArrays`) and read in place: the entries
// of every row are made at every evaluation, inline, where a call per entry would cost more
// than its work. A record whose goals are their own quantities moves the coordinates to take
// its differences, and asks once per move for the kinematics of the moved state.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/BodyKin.h"
#include "solver/dynamics/Context.h"
#include "solver/dynamics/DynamicsError.h"
#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/Model.h"
#include "solver/dynamics/PointKin.h"
#include "solver/dynamics/rows/CurvedSlots.h"
#include "solver/dynamics/rows/PlainPins.h"
#include "solver/dynamics/rows/RecordOutputs.h"
#include "solver/dynamics/rows/Row.h"
#include "solver/dynamics/rows/RowSlots.h"

namespace yb::dynamics {

// What a build of the records' rows reads and writes, whole, filled once per build.
struct RecordRowArrays {
  const Model& model;
  const std::vector<BodyKin>& bodies;
  const std::vector<PointKin>& points;
  std::vector<double>& q;           // per body, centre of mass: x, y, rotation
  const std::vector<double>& v;     // per body, as q
  const Eigen::VectorXd& velocity;  // per free coordinate
  LargeVector<Row>& rows;
  int& builtRows;  // rows made so far by the build in progress
  LargeVector<std::pair<int, double>>& entries;
  const RowSlots& slots;         // the flags each row's slot kept
  const RecordOutputs& outputs;  // drives' limits, gears' references and lines of centres
  CurvedSlots& curvedSlots;      // which keep the feet found
  PlainPins& pins;
};

// The state the rows are built at, where a formula's rows move it: once q has been written,
// the bodies' and points' kinematics are made anew from it.
class MovedState {
 public:
  virtual void Moved() = 0;

 protected:
  ~MovedState() = default;
};

class RecordRows {
 public:
  RecordRows(const RecordRowArrays& arrays, MovedState& state) : arrays_(arrays), state_(state) {}

  // Appends the rows of every record active in `context`, after the rows made so far.
  void Build(const Context& context);

  // The body whose frame a record's directions turn with, or kNone for the world's.
  static int FrameBody(const Model& model, const Constraint& record);
  // The angle of a record's frame: its own angle, turned with its frame body, or with the
  // primary point of a slot.
  static double FrameAngle(const Context& context, const Constraint& record,
                           const std::vector<BodyKin>& bodies,
                           const std::vector<PointKin>& points) {
    double angle = Checked(record.frameAngle(context), record);
    if (record.frameBody != kNone) angle += bodies[record.frameBody].angle;
    if (record.kind == ConstraintKind::Slot || record.kind == ConstraintKind::CurvedSlot)
      angle += points[record.points[0]].angle;
    return angle;
  }
  static bool IsActive(const Context& context, const Constraint& record, int c) {
    if (record.activation.IsConstant()) return Checked(record.activation.Constant(), record) > 0;
    return Checked(record.activation(context.WithConstraint(c)), record) > 0;
  }

 private:
  class RowBuilder;

  void AddGoalRows(const Context& context, int c);
  static bool HoldsNoLength(const Context& context, const Constraint& record, const Goal& goal);
  // The rows of a record whose goals are their own quantities (ConstraintKind::Expression).
  void AddExpressionRows(const Context& context, int c);
  // A goal's value with every free coordinate moved by `scale` times its rate (0 leaves them),
  // at the time given; the kinematics are those of the moved state afterwards.
  double ValueMovedAlong(const Context& context, const Constraint& record, const Goal& goal,
                         const std::vector<double>& from, double scale, double time);
  void AddPlainPinRows(int c);
  Row& NewRow(const RowBuilder& b, int c, int goalIndex, Component component);
  Row& NewRow(int begin, int count, int c, int goalIndex, Component component);
  Row& AddPositionRow(RowBuilder& b, const Context& ctx, const Constraint& record, const Goal& goal,
                      int c, int goalIndex, double quantity);
  double CurveDistance(const Context& context, int c, int slider, const PointKin& origin,
                       const PointKin& point, RowBuilder& b);
  int BodyCount() const { return static_cast<int>(arrays_.model.bodies.size()); }

  RecordRowArrays arrays_;
  MovedState& state_;
};

}  // namespace yb::dynamics
