#include "solver/dynamics/rows/RecordRows.h"

#include <algorithm>

#include "solver/dynamics/DynamicsError.h"
#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

using namespace detail;

// Collects one row's Jacobian entries and its velocity-product term c, so that the row's second
// time derivative is J a + c.
class RecordRows::RowBuilder {
 public:
  RowBuilder(LargeVector<std::pair<int, double>>& entries) : entries_(entries) {
    begin_ = static_cast<int>(entries.size());
  }
  // In scalars, and always inline: this runs for both ends of every row of every evaluation,
  // and a call for each costs more than its work.
  [[gnu::always_inline]] void AddPoint(const PointKin& p, const Vector2d& w) {
    const double wx = w.x(), wy = w.y();
    if (p.dof >= 0) {
      Add(p.dof, wx);
      Add(p.dof + 1, wy);
      Add(p.dof + 2, wx * -p.arm.y() + wy * p.arm.x());
    }
    c += wx * p.quad.x() + wy * p.quad.y();
  }
  void AddAngle(int dof, double k) {
    if (dof >= 0) Add(dof + 2, k);
  }
  void AddCoordinate(int index, double k) { Add(index, k); }
  int Begin() const { return begin_; }
  int Count() const { return static_cast<int>(entries_.size()) - begin_; }
  void Scale(double s) {
    for (size_t i = begin_; i < entries_.size(); ++i)
      entries_[i].second *= s;
    c *= s;
  }
  double c = 0;

 private:
  // Entries that are exactly zero (a world-frame pin row on the other axis, a point at the
  // centre of mass on the rotation) are left out: they add nothing but work to every product.
  void Add(int dof, double value) {
    if (value != 0) entries_.emplace_back(dof, value);
  }
  LargeVector<std::pair<int, double>>& entries_;
  int begin_;
};

// A rod held at a length of 0 or less, or a rope that may be no longer than that, would pull
// its points together along whatever line the last step's rounding left between them: the row
// has no direction of its own, and the steps shrink to follow it without end.
bool RecordRows::HoldsNoLength(const Context& context, const Constraint& record, const Goal& goal) {
  if (goal.type != GoalType::Position || goal.marking == kLowerLimit) return false;
  return Checked(goal.value(context), record) <= 0;
}

namespace {

// A record whose geometry gives its row no direction: the failure names the record, so that the
// user is told which one to look at.
DynamicsError Undirected(int c, const char* what) {
  DynamicsError error{kErrSingular, what};
  error.constraint = c;
  return error;
}

}  // namespace

int RecordRows::FrameBody(const Model& model, const Constraint& record) {
  if (record.frameBody != kNone) return record.frameBody;
  if (record.kind == ConstraintKind::Slot || record.kind == ConstraintKind::CurvedSlot)
    return model.points[record.points[0]].body;
  return kNone;
}

void RecordRows::Build(const Context& context) {
  const std::vector<Constraint>& records = arrays_.model.constraints;
  const int count = static_cast<int>(records.size());
  for (int c = 0; c < count; ++c) {
    if (!IsActive(context, records[c], c)) continue;
    if (arrays_.pins.Plain(c))
      AddPlainPinRows(c);
    else
      AddGoalRows(context.WithConstraint(c), c);
  }
}

// The quantity a goal holds, its Jacobian and velocity-product term, per kind.
void RecordRows::AddGoalRows(const Context& context, int c) {
  const Constraint& record = arrays_.model.constraints[c];
  if (record.kind == ConstraintKind::Expression) return AddExpressionRows(context, c);
  // A force goal marked as a limit bounds the drive's multiplier instead of loading the bodies.
  const double forceLimit =
      arrays_.outputs.DriveLimit(c) == kNone
          ? kInfinity
          : std::abs(Checked(record.goals[arrays_.outputs.DriveLimit(c)].value(context), record));

  // The record's frame, once for all its goals.
  bool framed = false;
  double frameAngle = 0;
  Vector2d frameX(1, 0);
  for (int gi = 0; gi < static_cast<int>(record.goals.size()); ++gi) {
    const Goal& goal = record.goals[gi];
    if (!IsKinematic(goal.type)) continue;
    const PointKin& p0 = arrays_.points[record.points[0]];
    auto emit = [&](RowBuilder& b, double quantity) {
      Row& row = AddPositionRow(b, context, record, goal, c, gi, quantity);
      if (goal.marking == kEquality && forceLimit < kInfinity) {
        row.lower = -forceLimit;
        row.upper = forceLimit;
      }
    };
    switch (record.kind) {
      case ConstraintKind::Pin:
      case ConstraintKind::Slot:
      case ConstraintKind::Custom:
      case ConstraintKind::Linear:
        if (record.kind == ConstraintKind::Linear && goal.component == Component::X) {
          const PointKin& p1 = arrays_.points[record.points[1]];
          const Vector2d d = p1.pos - p0.pos;
          const double length = d.norm();
          if (length == 0) throw Undirected(c, "the ends of a drive coincide");
          const Vector2d u = d / length;
          const Vector2d dv = p1.vel - p0.vel;
          RowBuilder b(arrays_.entries);
          b.AddPoint(p1, u);
          b.AddPoint(p0, -u);
          b.c += (dv.squaredNorm() - std::pow(u.dot(dv), 2)) / length;
          emit(b, length);
          break;
        }
        for (size_t k = 1; k < record.points.size(); ++k) {
          const PointKin& pk = arrays_.points[record.points[k]];
          RowBuilder b(arrays_.entries);
          if (goal.component == Component::Rotation) {
            b.AddAngle(pk.dof, 1);
            b.AddAngle(p0.dof, -1);
            emit(b, pk.angle - p0.angle);
            continue;
          }
          const int frameBody = FrameBody(arrays_.model, record);
          if (!framed) {
            frameAngle = FrameAngle(context, record, arrays_.bodies, arrays_.points);
            if (frameAngle != 0) frameX = Vector2d(std::cos(frameAngle), std::sin(frameAngle));
            framed = true;
          }
          const Vector2d e = goal.component == Component::Y ? Perp(frameX) : frameX;
          const Vector2d d = pk.pos - p0.pos;
          const Vector2d dd = pk.vel - p0.vel;
          b.AddPoint(pk, e);
          b.AddPoint(p0, -e);
          if (frameBody != kNone) {
            const double w = arrays_.bodies[frameBody].omega;
            b.AddAngle(arrays_.bodies[frameBody].dof, Perp(e).dot(d));
            b.c += -w * w * e.dot(d) + 2 * w * Perp(e).dot(dd);
          }
          emit(b, e.dot(d));
        }
        break;
      case ConstraintKind::Rotational: {
        const PointKin& p1 = arrays_.points[record.points[1]];
        RowBuilder b(arrays_.entries);
        b.AddAngle(p1.dof, 1);
        b.AddAngle(p0.dof, -1);
        emit(b, p1.angle - p0.angle);
        break;
      }
      case ConstraintKind::Rod: {
        if (HoldsNoLength(context, record, goal))
          throw Undirected(c,
                           "a rod or rope of length 0 has no direction to hold its points along");
        RowBuilder b(arrays_.entries);
        double length = 0;
        for (size_t k = 1; k < record.points.size(); ++k) {
          const PointKin& a = arrays_.points[record.points[k - 1]];
          const PointKin& e = arrays_.points[record.points[k]];
          const Vector2d d = e.pos - a.pos;
          const double segment = d.norm();
          if (segment == 0) throw Undirected(c, "two points of a rod coincide");
          const Vector2d u = d / segment;
          const Vector2d dv = e.vel - a.vel;
          b.AddPoint(e, u);
          b.AddPoint(a, -u);
          b.c += (dv.squaredNorm() - std::pow(u.dot(dv), 2)) / segment;
          length += segment;
        }
        emit(b, length);
        break;
      }
      case ConstraintKind::Gear: {
        // rho_a theta_a + rho_b theta_b - phi stays constant, phi being the angle of the line of
        // centres: the contact points of both gears move alike across that line.
        const PointKin& p1 = arrays_.points[record.points[1]];
        const double R = record.ratio;
        const double rhoA = record.internal ? R / (R - 1) : R / (1 + R);
        const double rhoB = record.internal ? 1 / (1 - R) : 1 / (1 + R);
        const Vector2d d = p1.pos - p0.pos;
        const Vector2d dd = p1.vel - p0.vel;
        const double d2 = d.squaredNorm();
        if (d2 == 0) throw Undirected(c, "gear centres coincide");
        double phi = std::atan2(d.y(), d.x());
        phi = arrays_.outputs.Unwrapped(c, phi);
        RowBuilder b(arrays_.entries);
        b.AddAngle(p0.dof, rhoA);
        b.AddAngle(p1.dof, rhoB);
        b.AddPoint(p1, -Perp(d) / d2);
        b.AddPoint(p0, Perp(d) / d2);
        b.c += 2 * d.dot(dd) * Cross(d, dd) / (d2 * d2);
        emit(b, rhoA * p0.angle + rhoB * p1.angle - phi);
        break;
      }
      case ConstraintKind::Rack: {
        // The pinion's rim moves with the rack along the rack's direction.
        const PointKin& rack = arrays_.points[record.points[1]];
        const Vector2d e(std::cos(rack.angle), std::sin(rack.angle));
        const Vector2d d = p0.pos - rack.pos;
        const Vector2d dd = p0.vel - rack.vel;
        const double w = rack.omega;
        RowBuilder b(arrays_.entries);
        b.AddPoint(p0, e);
        b.AddPoint(rack, -e);
        b.AddAngle(rack.dof, Perp(e).dot(d));
        b.c += -w * w * e.dot(d) + 2 * w * Perp(e).dot(dd);
        b.AddAngle(p0.dof, record.ratio);
        b.AddAngle(rack.dof, -record.ratio);
        emit(b, e.dot(d) + record.ratio * (p0.angle - rack.angle));
        break;
      }
      case ConstraintKind::CurvedSlot:
        for (size_t k = 1; k < record.points.size(); ++k) {
          RowBuilder b(arrays_.entries);
          const PointKin& slider = arrays_.points[record.points[k]];
          emit(b, CurveDistance(context, c, static_cast<int>(k) - 1, p0, slider, b));
        }
        break;
      case ConstraintKind::Force:
      case ConstraintKind::Expression:
        break;
    }
  }
}

// A goal that is its own quantity can read anything of the world, so its formula is taken as
// it is: its Jacobian by central differences over every free coordinate, and its velocity term
// by a second difference along the motion (the coordinates moved by their rates as the time
// moves), which gives d2f/dt2 - J a whatever the formula reads of the positions and the time.
void RecordRows::AddExpressionRows(const Context& context, int c) {
  const Constraint& record = arrays_.model.constraints[c];
  // Steps that balance truncation against rounding: the cube root of the rounding for the
  // first differences, its fourth root for the second.
  constexpr double kSlopeStep = 6e-6, kCurveStep = 1.2e-4;
  const std::vector<double> from = arrays_.q;
  const double time = context.Time();
  for (int gi = 0; gi < static_cast<int>(record.goals.size()); ++gi) {
    const Goal& goal = record.goals[gi];
    const double held = Checked(goal.value(context), record);
    RowBuilder b(arrays_.entries);
    for (int i = 0; i < BodyCount(); ++i) {
      const int dof = arrays_.bodies[i].dof;
      if (dof < 0) continue;
      for (int k = 0; k < 3; ++k) {
        double& q = arrays_.q[3 * i + k];
        const double h = kSlopeStep * std::max(1.0, std::abs(from[3 * i + k]));
        q = from[3 * i + k] + h;
        state_.Moved();
        const double up = Checked(goal.value(context), record);
        q = from[3 * i + k] - h;
        state_.Moved();
        const double down = Checked(goal.value(context), record);
        q = from[3 * i + k];
        b.AddCoordinate(dof + k, (up - down) / (2 * h));
      }
    }
    const double h = kCurveStep * std::max(1.0, std::abs(time));
    const double ahead = ValueMovedAlong(context, record, goal, from, h, time + h);
    const double behind = ValueMovedAlong(context, record, goal, from, -h, time - h);
    const double rateInTime = (ValueMovedAlong(context, record, goal, from, 0, time + h / 2) -
                               ValueMovedAlong(context, record, goal, from, 0, time - h / 2)) /
                              h;
    arrays_.q = from;
    state_.Moved();
    Row& row = NewRow(b, c, gi, goal.component);
    row.level = RowLevel::Position;
    row.g = held;
    row.velocityTarget = -rateInTime;
    row.gamma = -(ahead - 2 * held + behind) / (h * h);
  }
}

double RecordRows::ValueMovedAlong(const Context& context, const Constraint& record,
                                   const Goal& goal, const std::vector<double>& from, double scale,
                                   double time) {
  for (int i = 0; i < BodyCount(); ++i)
    if (arrays_.bodies[i].dof >= 0)
      for (int k = 0; k < 3; ++k)
        arrays_.q[3 * i + k] = from[3 * i + k] + scale * arrays_.v[3 * i + k];
  state_.Moved();
  return Checked(goal.value(context.WithTime(time)), record);
}

// The signed distance of a point from the curve, which is held in the frame of the primary
// point. Near the curve its gradient is the unit normal n at the foot, and its Hessian in the
// curve's frame is -k t t' / (1 - k d) for the curvature k, which gives the velocity-product term.
double RecordRows::CurveDistance(const Context& context, int c, int slider, const PointKin& origin,
                                 const PointKin& point, RowBuilder& b) {
  const CubicSpline& curve = arrays_.curvedSlots.Curve(c);
  const Constraint& record = arrays_.model.constraints[c];
  const int frameBody = FrameBody(arrays_.model, record);
  const double angle = FrameAngle(context, record, arrays_.bodies, arrays_.points);
  const double w = arrays_.bodies[frameBody].omega;
  const double cs = std::cos(angle), sn = std::sin(angle);
  const Vector2d d = point.pos - origin.pos, dd = point.vel - origin.vel;
  const Vector2d q(cs * d.x() + sn * d.y(), -sn * d.x() + cs * d.y());
  const Vector2d rdd(cs * dd.x() + sn * dd.y(), -sn * dd.x() + cs * dd.y());
  const Vector2d qdot = rdd - w * Perp(q);
  const SplineFoot foot = arrays_.curvedSlots.Nearest(c, slider, {q.x(), q.y()}, true);
  SplinePoint tangent;
  curve.At(foot.t, &tangent);
  Vector2d t(tangent.x, tangent.y);
  const double speed = t.norm();
  if (speed == 0) throw Undirected(c, "a curved slot has no direction here");
  t /= speed;
  const Vector2d n = Perp(t);
  // Curvature from the change of the tangent along the curve.
  const double h = 1e-6 * std::max(1.0, curve.Length());
  SplinePoint ta, tb;
  curve.At(foot.t - h, &ta);
  curve.At(foot.t + h, &tb);
  const Vector2d second((tb.x - ta.x) / (2 * h), (tb.y - ta.y) / (2 * h));
  const double kappa = Cross(t * speed, second) / (speed * speed * speed);
  const SplinePoint at = curve.At(foot.t);
  const double distance = n.dot(q - Vector2d(at.x, at.y));
  const Vector2d N(cs * n.x() - sn * n.y(), sn * n.x() + cs * n.y());
  b.AddPoint(point, N);
  b.AddPoint(origin, -N);
  b.AddAngle(arrays_.bodies[frameBody].dof, -N.dot(Perp(d)));
  const double tq = t.dot(qdot);
  b.c += -w * N.dot(Perp(dd)) - w * n.dot(Perp(qdot)) - kappa * tq * tq / (1 - kappa * distance);
  return distance;
}

// A new two-sided row of a record's goal with no velocity or acceleration target yet, with the
// flags its slot kept from the last build. Built in place over the row of the last build, every
// field set: a row is large, and a copy or a clearing per row shows in every evaluation.
Row& RecordRows::NewRow(const RowBuilder& b, int c, int goalIndex, Component component) {
  return NewRow(b.Begin(), b.Count(), c, goalIndex, component);
}

// Inline: a linkage whose pins are not its only records makes each pin row here at every
// evaluation.
[[gnu::always_inline]] inline Row& RecordRows::NewRow(int begin, int count, int c, int goalIndex,
                                                      Component component) {
  if (arrays_.builtRows == static_cast<int>(arrays_.rows.size())) arrays_.rows.emplace_back();
  // The rows of one goal follow each other.
  int sub = 0;
  if (arrays_.builtRows > 0) {
    const Row& last = arrays_.rows[arrays_.builtRows - 1];
    if (last.constraint == c && last.goal == goalIndex) sub = last.sub + 1;
  }
  Row& row = arrays_.rows[arrays_.builtRows++];
  row.constraint = c;
  row.goal = goalIndex;
  row.sub = sub;
  row.slot = arrays_.slots.Slot(c, goalIndex) + sub;
  const uint8_t flags = arrays_.slots.Flags(row.slot);
  row.component = component;
  row.level = RowLevel::Position;
  row.oneSided = false;
  row.candidate = true;
  row.lower = -kInfinity;
  row.upper = kInfinity;
  row.g = 0;
  row.velocityTarget = 0;
  row.gamma = 0;
  row.lambda = 0;
  row.redundant = (flags & RowSlots::kRedundant) != 0;
  row.saturated = (flags & RowSlots::kSaturated) != 0;
  row.contact = -1;
  row.friction = false;
  row.compliance = 0;
  row.begin = begin;
  row.count = count;
  return row;
}

void RecordRows::AddPlainPinRows(int c) {
  const Constraint& record = arrays_.model.constraints[c];
  for (int gi = 0; gi < static_cast<int>(record.goals.size()); ++gi) {
    const PlainPins::Plan plan{record.points[0], record.points[1],
                               Checked(record.goals[gi].value.Constant(), record)};
    Row& row = NewRow(0, 0, c, gi, record.goals[gi].component);
    arrays_.pins.AddRow(row, plan, arrays_.entries, arrays_.points.data());
  }
}

Row& RecordRows::AddPositionRow(RowBuilder& b, const Context& context, const Constraint& record,
                                const Goal& goal, int c, int goalIndex, double quantity) {
  Row& row = NewRow(b, c, goalIndex, goal.component);
  const bool noSlip = record.kind == ConstraintKind::Gear || record.kind == ConstraintKind::Rack;
  const double value =
      noSlip ? arrays_.outputs.GearReference(c) : Checked(goal.value(context), record);
  row.oneSided = goal.marking != kEquality && !noSlip;
  row.candidate = !row.oneSided || (arrays_.slots.Flags(row.slot) & RowSlots::kContact) != 0;
  switch (goal.type) {
    case GoalType::Position:
      row.level = RowLevel::Position;
      row.g = quantity - value;
      row.velocityTarget = noSlip ? 0 : FirstDerivative(goal.value, context);
      row.gamma = -b.c + (noSlip ? 0 : SecondDerivative(goal.value, context));
      break;
    case GoalType::Velocity: {
      double rate = 0;
      for (int i = b.Begin(); i < b.Begin() + b.Count(); ++i)
        rate += arrays_.entries[i].second * arrays_.velocity[arrays_.entries[i].first];
      row.level = RowLevel::Velocity;
      row.g = rate - value;
      row.velocityTarget = value;
      row.gamma = -b.c + FirstDerivative(goal.value, context);
      break;
    }
    default:
      row.level = RowLevel::Acceleration;
      row.gamma = -b.c + value;
      break;
  }
  // One-sided rows are turned so that the admissible side is g >= 0, pushed by lambda >= 0.
  if (row.oneSided) {
    const double sign = goal.marking == kUpperLimit ? -1.0 : 1.0;
    b.Scale(sign);
    row.g *= sign;
    row.velocityTarget *= sign;
    row.gamma = sign * row.gamma;
    row.lower = 0;
  }
  return row;
}

}  // namespace yb::dynamics
