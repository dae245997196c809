#include "solver/dynamics/Mechanics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/forces/FieldForces.h"

namespace yb::dynamics {

using namespace detail;

Mechanics::Mechanics(Model model) : model_(std::move(model)), kin_(model_) {
  const int bodies = BodyCount();
  for (const Point& p : model_.points)
    if (p.body < 0 || p.body >= bodies) throw DynamicsError{kErrBadModel, "a point has no body"};
  for (const Constraint& c : model_.constraints) {
    for (int p : c.points)
      if (p < 0 || p >= static_cast<int>(model_.points.size()))
        throw DynamicsError{kErrBadModel, "a constraint names a point that does not exist"};
    const size_t needed = c.kind == ConstraintKind::Expression ? 0
                          : c.kind == ConstraintKind::Force    ? 1
                                                               : 2;
    if (c.kind == ConstraintKind::Expression)
      for (const Goal& goal : c.goals)
        if (goal.type != GoalType::Position || goal.marking != kEquality)
          throw DynamicsError{kErrNotBuilt, "a formula constraint holds position goals only"};
    if (c.points.size() < needed)
      throw DynamicsError{kErrBadModel, "a constraint has too few points"};
    if (c.frameBody >= bodies) throw DynamicsError{kErrBadModel, "a frame body does not exist"};
    if (c.kind == ConstraintKind::CurvedSlot) {
      if (c.curveX.size() != c.curveY.size())
        throw DynamicsError{kErrBadModel, "a curved slot's coordinates do not pair up"};
      for (const Goal& goal : c.goals)
        if (IsKinematic(goal.type) && goal.component != Component::Y)
          throw DynamicsError{kErrNotBuilt, "a curved slot holds its points on the curve only"};
    }
    if (c.kind == ConstraintKind::Gear && !(std::abs(c.ratio) > 0 && std::isfinite(c.ratio)))
      throw DynamicsError{kErrBadModel, "a gear needs a non-zero ratio"};
    if (c.kind == ConstraintKind::Gear && c.internal && std::abs(c.ratio - 1) < 1e-12)
      throw DynamicsError{kErrBadModel, "an internal gear cannot have ratio 1"};
  }
  for (const Field& f : model_.fields)
    for (int m : f.members)
      if (m < 0 || m >= bodies) throw DynamicsError{kErrBadModel, "a field member does not exist"};

  applied_.SetUp(kin_.DofCount());
  const size_t n = model_.constraints.size();
  curvedSlots_.SetUp(model_);
  build_.slots.SetUp(model_.constraints);
  outputs_.SetUp(model_);
  UpdateKinematics();
  SetUpContacts();
  pins_.SetUp(model_.constraints, !colliders_.Empty());
  for (size_t c = 0; c < n; ++c) {
    const Constraint& record = model_.constraints[c];
    if (record.kind == ConstraintKind::Gear) {
      const Vector2d d = kin_.points[record.points[1]].pos - kin_.points[record.points[0]].pos;
      if (d.norm() == 0) throw DynamicsError{kErrBadModel, "gear centres coincide"};
      outputs_.StartLineAngle(c, std::atan2(d.y(), d.x()));
    }
  }
  pulleys_.SetUp(model_, PointPosition());
  // The no-slip coordinates hold the values they have at the start; the contacts' flags say
  // which points touch there.
  Context context(*this, 0.0);
  BuildRows(context, ContactRowsFor::Flags);
  for (const Row& row : build_.rows) {
    if (row.contact >= 0) continue;
    const Constraint& record = model_.constraints[row.constraint];
    if (record.kind == ConstraintKind::Gear || record.kind == ConstraintKind::Rack)
      outputs_.SetGearReference(row.constraint, row.g);
  }
  build_.slots.FindOneSided(model_.constraints);
  RefreshContacts();
  stateFreeEvents_ = pulleys_.Empty() && build_.slots.OneSided().empty() && colliders_.Empty();
  for (const Constraint& record : model_.constraints)
    stateFreeEvents_ = stateFreeEvents_ && record.activation.IsConstant();
}

void Mechanics::SetState(double time, const Eigen::VectorXd& state) {
  time_ = time;
  Unpack(state);
  UpdateKinematics();
}

void Mechanics::Unpack(const Eigen::VectorXd& state) {
  kinematicsProjected_ = false;
  if (kin_.Unpack(state)) kept_.Moved();
}

// A fast step comes back to the same state from its event values, projection and evaluation in
// turn: where the bodies already stand at it, they are left as they are.
void Mechanics::MoveTo(const Eigen::VectorXd& state) {
  if (kin_.StandsAt(state)) {
    kinematicsProjected_ = false;
    return;
  }
  Unpack(state);
  UpdateKinematics();
  kin_.StandAt(state);
}

void Mechanics::UpdateKinematics() {
  kin_.Update(model_);
  // Coordinates and rates of two-ended records, which force laws read.
  for (const int c : outputs_.Measured()) {
    const Constraint& record = model_.constraints[c];
    double coordinate = 0, rate = 0;
    if (record.kind == ConstraintKind::Rotational) {
      const PointKin& a = kin_.points[record.points[0]];
      const PointKin& b = kin_.points[record.points[1]];
      coordinate = b.angle - a.angle;
      rate = b.omega - a.omega;
    } else if (record.kind == ConstraintKind::Linear || record.kind == ConstraintKind::Rod) {
      for (size_t k = 1; k < record.points.size(); ++k) {
        const PointKin& a = kin_.points[record.points[k - 1]];
        const PointKin& b = kin_.points[record.points[k]];
        const Vector2d d = b.pos - a.pos;
        const double length = d.norm();
        coordinate += length;
        if (length > 0) rate += d.dot(b.vel - a.vel) / length;
      }
    }
    outputs_.SetMeasure(c, coordinate, rate);
  }
  for (size_t c = 0; c < model_.constraints.size(); ++c) {
    const std::vector<int>& points = model_.constraints[c].points;
    if (points.size() < 2) continue;
    const PointKin& first = kin_.points[points.front()];
    const PointKin& last = kin_.points[points.back()];
    outputs_.SetTurn(c, last.angle - first.angle, last.omega - first.omega);
  }
}

double Mechanics::ConstraintForce(int constraint, Component component) const {
  return outputs_.Force(constraint, component);
}

double Mechanics::ConstraintCoordinate(int constraint) const {
  return outputs_.Coordinate(constraint);
}

double Mechanics::ConstraintRate(int constraint) const {
  return outputs_.Rate(constraint);
}

double Mechanics::ConstraintTurn(int constraint) const {
  return outputs_.Turn(constraint);
}

double Mechanics::ConstraintTurnRate(int constraint) const {
  return outputs_.TurnRate(constraint);
}

// The bodies as the fields read them (the stage itself in forces/FieldForces.h): a free body's
// first coordinate, its reference point's state and where its centre of mass lies.
class Mechanics::FieldView final : public FieldBodies {
 public:
  explicit FieldView(const Mechanics& mechanics) : mechanics_(mechanics) {}
  int Dof(int body) const override { return mechanics_.kin_.bodies[body].dof; }
  BodyState Body(int body) const override { return mechanics_.Body(body); }
  Vector2d CentreOfMass(int body) const override {
    return Vector2d(mechanics_.kin_.q[3 * body], mechanics_.kin_.q[3 * body + 1]);
  }

 private:
  const Mechanics& mechanics_;
};

// The world as the applied forces read it and move it (the stage itself in
// forces/AppliedForces.h): the bodies, points and records, the fields' view of the bodies, and
// moving the bodies and the clock to evaluate the forces elsewhere.
class Mechanics::ForceView final : public LoadedBodies {
 public:
  explicit ForceView(Mechanics& mechanics)
      : LoadedBodies(LoadedArrays{mechanics.model_, mechanics.kin_.bodies, mechanics.kin_.points,
                                  mechanics.outputs_}),
        mechanics_(mechanics),
        fields_(mechanics) {}
  const FieldBodies& Fields() const override { return fields_; }
  bool IsActive(const Context& context, int record) const override {
    return RecordRows::IsActive(context, mechanics_.model_.constraints[record], record);
  }
  double FrameAngle(const Context& context, const Constraint& record) const override {
    return RecordRows::FrameAngle(context, record, mechanics_.kin_.bodies, mechanics_.kin_.points);
  }
  void MoveBodies(const Eigen::VectorXd& state) override {
    mechanics_.Unpack(state);
    mechanics_.UpdateKinematics();
  }
  double Time() const override { return mechanics_.time_; }
  void SetTime(double time) override { mechanics_.time_ = time; }
  Context At(double time) const override { return Context(mechanics_, time); }

 private:
  Mechanics& mechanics_;
  const FieldView fields_;
};

int Mechanics::FindField(int32_t id) const {
  return FieldForces(model_.fields).Find(id);
}

int Mechanics::FieldPairCount(int field, int body) const {
  return FieldForces(model_.fields).PairCount(field, body);
}

bool Mechanics::FieldPairForce(const Context& context, int field, int body, int pair,
                               Vector2d& out) const {
  return FieldForces(model_.fields).PairForce(context, FieldView(*this), field, body, pair, out);
}

void Mechanics::FieldForce(const Context& context, int field, int body, Vector2d& force,
                           double& torque) const {
  FieldForces(model_.fields).Force(context, FieldView(*this), field, body, force, torque);
}

void Mechanics::AddForces(const Context& context) {
  ForceView view(*this);
  applied_.Add(context, view);
}

bool Mechanics::ForcesStand(const Eigen::VectorXd& state, double time,
                            std::initializer_list<double> later) {
  ForceView view(*this);
  return applied_.Stand(view, state, time, later);
}

void Mechanics::FreeAccelerations(double time, const Eigen::VectorXd& state, Eigen::VectorXd& out) {
  ForceView view(*this);
  applied_.FreeAccelerations(view, time, state, kin_.invMass, out);
}

// The right-hand side of the multipliers' system for the rows to solve: what each row's
// acceleration must be, less what the applied forces alone would give it. `again`: a friction
// round after the first, whose rows and velocities are those of the round before: each row's
// resting drift is the one that round found, and only the applied forces (with the kinetic
// friction of the sliding manifolds) are read anew.
void Mechanics::ComputeB(bool again) {
  const std::vector<int>& rows = build_.selection.Rows();
  const int n = static_cast<int>(rows.size());
  solveB_.resize(n);
  solveLower_.resize(n);
  solveUpper_.resize(n);
  solveDrift_.resize(n);
  free_ = kin_.invMass.cwiseProduct(applied_.Force());
  const double* free = free_.data();
  const double* velocity = kin_.velocity.data();
  const std::pair<int, double>* entries = build_.entries.data();
  for (int i = 0; i < n; ++i) {
    const Row& row = build_.rows[rows[i]];
    double pushed = 0;
    if (again) {
      for (int k = row.begin; k < row.begin + row.count; ++k)
        pushed += entries[k].second * free[entries[k].first];
    } else {
      double rate = 0;
      for (int k = row.begin; k < row.begin + row.count; ++k) {
        pushed += entries[k].second * free[entries[k].first];
        rate += entries[k].second * velocity[entries[k].first];
      }
      solveDrift_[i] = RestingDrift(row, rate);
    }
    solveB_[i] = row.gamma - pushed - solveDrift_[i];
    solveLower_[i] = row.lower;
    solveUpper_[i] = row.upper;
  }
  if (slips_.AnyTurned())
    slips_.BoundTurned(build_.rows, kept_.Manifolds(), rows, solveLower_, solveUpper_);
}

// The solve of the accelerations as a fast run's slips turn, and the held approaches it asks
// whether a fast step may stop a slip.
class Mechanics::TurningView final : public TurningContacts {
 public:
  explicit TurningView(Mechanics& mechanics)
      : TurningContacts(TurningArrays{mechanics.build_.rows, mechanics.kept_.Points(),
                                      mechanics.kept_.Manifolds(), mechanics.build_.entries.data(),
                                      mechanics.build_.selection.Rows(), mechanics.solveX_,
                                      mechanics.kin_.velocity, mechanics.kin_.invMass,
                                      mechanics.applied_.Force(), mechanics.frameStep_}),
        mechanics_(mechanics) {}
  void CountTouchingManifolds() override { mechanics_.CountTouchingManifolds(); }
  bool MayStopSlip(const ContactManifold& m) override { return mechanics_.MayStopSlip(m); }

 private:
  Mechanics& mechanics_;
};

bool Mechanics::StickTurningSlips() {
  if (!settings_.sweptContacts || !(frameStep_ > 0)) return false;
  TurningView view(*this);
  return slips_.StickTurning(view);
}

// A resting contact that drifts (a point opening or closing, a sticking manifold slipping, at the
// few nanometres a second that the rounding and compliance of its forces leave) is brought back
// to rest within a frame: left alone, the drift of a pile on a slope grows every step until its
// points count as opening, carry no weight and no friction, and the pile slides. A point or
// manifold that really moves is past the opening speed and left alone. Closing drift is aimed
// back as well as opening: what is asked of the rows is then their own rate, a motion the
// bodies can make, so it sets no row against another. Asked of the opening points alone, it
// would be a squeeze the pile cannot take up by moving, and the small compliance of the rows
// that repeat each other would turn it into internal forces that move its normal forces by
// several per cent from one evaluation to the next (and its friction rounds and pivots with
// them).
double Mechanics::RestingDrift(const Row& row, double rate) const {
  if (!(frameStep_ > 0) || row.contact < 0 || !row.candidate) return 0;
  return std::abs(rate) <= OpeningSpeed() ? rate / frameStep_ : 0.0;
}

// Rows made anew in place of the same plain pins' rows keep what a selection found of them: the
// set is the same, and so are the rows left out as redundant.
void Mechanics::SelectBuiltRows() {
  if (pins_.SelectionKept()) return;
  build_.selection.Select(build_.rows, [this] {
    chordReady_ = false;
    FindRedundantRows();
  });
  pins_.Selected();
}

void Mechanics::Derivative(double time, const Eigen::VectorXd& state, Eigen::VectorXd& derivative) {
  time_ = time;
  if (!StandsAsProjected(time, state)) MoveTo(state);
  const Context context(*this, time);
  AddForces(context);
  if (sleep_.Sleeps()) WakeWhereForcesChanged();
  if (RowsStandAsProjected(time, state)) {
    PlainPins::RefreshTerms(build_.rows, model_.constraints, kin_.points.data());
  } else {
    BuildRows(context);
  }
  SelectBuiltRows();
  SolveAccelerations();
  derivative.resize(2 * kin_.DofCount());
  derivative.head(kin_.DofCount()) = kin_.velocity;
  auto acceleration = derivative.tail(kin_.DofCount());
  acceleration = applied_.Force();
  const bool linear = ApplyMultipliers(acceleration.data());
  slips_.RememberSlipped(kept_.Manifolds(), build_.rows, settings_.sweptContacts);
  linearProjection_ = linear;
  // The factorisation of these rows at these positions is the one the projection after the step
  // starts from: they lie within the step's error of the positions it corrects.
  chordReady_ = linear;
  if (chordReady_ && chordRows_ != build_.selection.Rows()) chordRows_ = build_.selection.Rows();
  acceleration.array() *= kin_.invMass.array();
  kin_.acceleration = acceleration;
  outputs_.PublishForces();
  // A value that is no number leaves one in the sum of every value times zero.
  if ((derivative.array() * 0.0).sum() != 0) throw NoAcceleration(derivative);
}

// The failure of an evaluation whose accelerations are no number, naming the first body that
// has one: a body moving too fast for its forces and constraints to be held in a number.
DynamicsError Mechanics::NoAcceleration(const Eigen::VectorXd& derivative) const {
  DynamicsError error{kErrNotANumber, "the accelerations gave no number"};
  const int dof = kin_.DofCount();
  for (int i = 0; i < derivative.size(); ++i) {
    if (std::isfinite(derivative[i])) continue;
    error.body = BodyOfCoordinate(i % dof);
    break;
  }
  return error;
}

int Mechanics::BodyOfCoordinate(int coordinate) const {
  for (size_t body = 0; body < kin_.bodies.size(); ++body) {
    const int first = kin_.bodies[body].dof;
    if (first >= 0 && coordinate >= first && coordinate < first + 3) return static_cast<int>(body);
  }
  return kNone;
}

// The evaluation that starts a step is made where the projection left the bodies, whose
// kinematics it worked out last.
bool Mechanics::StandsAsProjected(double time, const Eigen::VectorXd& state) const {
  return kinematicsProjected_ && time == projectedTime_ &&
         state.size() == projectedState_.size() && state == projectedState_;
}

// Right after a projection the rows stand at these positions (the evaluation that starts the
// next step): rows of plain pins then need only their velocity terms anew.
bool Mechanics::RowsStandAsProjected(double time, const Eigen::VectorXd& state) const {
  return pins_.Only() && build_.fromProjection && time == projectedTime_ &&
         state.size() == projectedState_.size() &&
         state.head(kin_.DofCount()) == projectedState_.head(kin_.DofCount());
}

bool Mechanics::ApplyMultipliers(double* forces) {
  const int n = static_cast<int>(build_.selection.Rows().size());
  // Whether the rows are all plain equalities, as they were solved (before saturation is
  // updated below), in the same pass that applies their multipliers.
  bool linear = kept_.NoPairsFound() && solves_.Factors().InUse() != nullptr &&
                solves_.Factors().InUse()->n == n;
  const Eigen::VectorXd& lambda = solveX_;
  const std::pair<int, double>* entries = build_.entries.data();
  for (int i = 0; i < n; ++i) {
    Row& row = build_.rows[build_.selection.Rows()[i]];
    // A plain pin's rows are equalities without bounds.
    linear = linear && !row.saturated &&
             (pins_.Only() || (!row.oneSided && row.contact < 0 &&
                                 row.level != Level::Acceleration && row.lower <= -kInfinity &&
                                 row.upper >= kInfinity));
    const double multiplier = lambda[i];
    for (int k = row.begin; k < row.begin + row.count; ++k)
      forces[entries[k].first] += entries[k].second * multiplier;
    row.lambda = multiplier;
    const bool saturated = !row.oneSided && (multiplier <= row.lower || multiplier >= row.upper);
    if (saturated != row.saturated) build_.slots.Set(row, RowSlots::kSaturated, saturated);
    if (row.contact >= 0) continue;
    outputs_.AddForce(row.constraint, row.component, multiplier);
  }
  return linear;
}

// The rows, contacts and solves as the projection of the positions reads them and asks for them,
// at the time it projects at.
class Mechanics::PositionView final : public ProjectedPositions {
 public:
  PositionView(Mechanics& mechanics, double time)
      : ProjectedPositions(mechanics.kin_.invMass, mechanics.kin_.DofCount(),
                           mechanics.settings_.sweptContacts && mechanics.frameStep_ > 0,
                           mechanics.build_.rows, mechanics.kept_.Points()),
        mechanics_(mechanics),
        context_(mechanics, time),
        time_(time) {}
  const std::pair<int, double>* Entries() const override {
    return mechanics_.build_.entries.data();
  }
  const std::vector<int>& SolveRows() const override { return mechanics_.build_.selection.Rows(); }
  void MoveBodies(const Eigen::VectorXd& state) override {
    mechanics_.Unpack(state);
    mechanics_.UpdateKinematics();
  }
  void BuildRows() override { mechanics_.BuildRows(context_); }
  void SelectRows() override { mechanics_.SelectBuiltRows(); }
  void RefreshContacts() override {
    mechanics_.RefreshContacts();
    mechanics_.ReportOverlap(time_);
    mechanics_.contactFlags_.RememberClosed(mechanics_.kept_.Points(),
                                            mechanics_.settings_.contactGap);
  }
  SunkContacts Contacts() const override {
    return {mechanics_.contactFlags_.Leaving(), mechanics_.kin_.velocity,
            mechanics_.settings_.contactGap, mechanics_.frameStep_};
  }
  const std::vector<int>& FactorisedRows() const override { return mechanics_.chordRows_; }
  bool FactorisationStands() const override { return mechanics_.chordReady_; }
  void Factorise(const std::vector<int>& rows) override {
    mechanics_.FactoriseByGroups(rows);
    mechanics_.chordRows_ = rows;
  }
  void ForgetFactorisation() override { mechanics_.chordReady_ = false; }
  const Eigen::VectorXd& Solve(const Eigen::VectorXd& g) override {
    mechanics_.solves_.Factors().Solve(g, mechanics_.solveX_);
    return mechanics_.solveX_;
  }
  void WarnInconsistent(int worstRow, double tolerance) override;
  void ProjectVelocities(Eigen::VectorXd& state) override {
    mechanics_.ResolveImpacts(state);
    mechanics_.SolveVelocities(state);
    mechanics_.MoveTo(state);
  }
  void Accept(Eigen::VectorXd& state, bool flagsStand) override {
    mechanics_.FinishAccept(flagsStand);
    mechanics_.UpdateSleep(state);
  }

 private:
  Mechanics& mechanics_;
  const Context context_;
  double time_;
};

void Mechanics::PositionView::WarnInconsistent(int worstRow, double tolerance) {
  std::vector<Warning>& warnings = mechanics_.warnings_;
  if (worstRow >= 0 && mechanics_.build_.rows[worstRow].contact < 0)
    warnings.push_back(
        Warning{Warning::Kind::Inconsistent, mechanics_.build_.rows[worstRow].constraint, time_});
  // A row left out as redundant must still hold once the others do; if it does not, the
  // constraints contradict each other.
  for (const Mechanics::Row& row : mechanics_.build_.rows) {
    if (!row.redundant || !row.candidate || row.level != Level::Position) continue;
    if (row.oneSided ? row.g >= -kContactGap : std::abs(row.g) <= std::max(tolerance, 1e-9))
      continue;
    bool known = false;
    for (const Warning& w : warnings)
      known = known || (w.kind == Warning::Kind::Inconsistent && w.constraint == row.constraint);
    if (!known) warnings.push_back(Warning{Warning::Kind::Inconsistent, row.constraint, time_});
  }
}

double Mechanics::Project(double time, Eigen::VectorXd& state, double tolerance) {
  time_ = time;
  // The projection leaves contacts anywhere within its tolerance: that close, they are closed
  // (but never further apart than a tiny part of the thinnest outline, however loose the
  // assembly error: a body must not rest on air).
  settings_.contactGap = std::max(kContactGap, std::min(tolerance, 1e-6 * settings_.thinnest));
  MoveTo(state);
  PositionView view(*this, time);
  if (settings_.sweptContacts) {
    const std::vector<ContactKey>& touching = contactFlags_.Touching();
    touchingBefore_.assign(touching.begin(), touching.end());
  }
  const double residual = positions_.Project(view, state, tolerance);
  projectedTime_ = time;
  projectedState_ = state;
  build_.fromProjection = true;
  kinematicsProjected_ = pins_.Only();
  return residual;
}

// A fast run's forces hold its contacts to their rounding and the compliance of their rows, not
// to nothing: a resting pile's points drift apart at a few nanometres a second. A point that
// would not leave the contact gap within a frame at its rate still rests there; counted as
// opening, it would carry neither weight nor friction for a step, and a pile on a slope would
// slip.
double Mechanics::OpeningSpeed() const {
  if (!settings_.sweptContacts || !(frameStep_ > 0)) return kContactSpeed;
  return std::max(kContactSpeed, settings_.contactGap / frameStep_);
}

void Mechanics::ProjectVelocities(double time, Eigen::VectorXd& state, double step) {
  time_ = time;
  MoveTo(state);
  const Context context(*this, time);
  BuildRows(context);
  HoldApproaches(step);
  LetSlippedFrictionGo();
  SelectBuiltRows();
  velocities_.Begin(time == sweeps_.ForcesFoundAt() ? step : 0.0,
                    settings_.sweptContacts ? step : 0.0);
  velocitiesSwept_ = false;
  SolveVelocities(state);
  velocities_.End();
  RememberHeldApproaches();
  MoveTo(state);
}

bool Mechanics::AtRest() const {
  if (!settings_.sweptContacts || !sleep_.AnyAsleep() || !model_.constraints.empty()) return false;
  for (int i = 0; i < BodyCount(); ++i)
    if (kin_.bodies[i].dof >= 0 && !sleep_.Asleep(i)) return false;
  return true;
}

// A one-sided row that the records do not make at present (an inactive record) is not in contact.
void Mechanics::RefreshContacts() {
  build_.slots.ClearOneSided(RowSlots::kContact);
  RefreshContactFlags();
  for (Row& row : build_.rows) {
    if (!row.oneSided || row.contact >= 0) continue;
    const bool touching = row.level == Level::Position
                              ? row.g <= kContactGap && Gap(row, true) <= kContactSpeed
                              : Gap(row, false) <= kContactSpeed;
    build_.slots.Set(row, RowSlots::kContact, touching);
  }
}

// The gap of a one-sided row: its position residual, or its rate against the target (for rate
// rows always, for position rows when asked), from the current velocities.
double Mechanics::Gap(const Row& row, bool rate) const {
  if (row.level == Level::Position && !rate) return row.g;
  return RowRate(row) - row.velocityTarget;
}

void Mechanics::FinishAccept(bool flagsStand) {
  for (size_t c = 0; c < model_.constraints.size(); ++c) {
    const Constraint& record = model_.constraints[c];
    if (record.kind != ConstraintKind::Gear) continue;
    const Vector2d d = kin_.points[record.points[1]].pos - kin_.points[record.points[0]].pos;
    outputs_.FollowLineAngle(c, std::atan2(d.y(), d.x()));
  }
  curvedSlots_.Accept();
  pulleys_.RecordDirections(model_, PointPosition());
  if (!flagsStand) RefreshContacts();
}

int Mechanics::PulleyOfEvent(int index) const {
  return pulleys_.PulleyOfEvent(model_, index);
}

DynamicsError Mechanics::PulleyReached(int index, double time) const {
  return pulleys_.Reached(model_, index, time);
}

void Mechanics::AcceptState(double time, const Eigen::VectorXd& state) {
  time_ = time;
  MoveTo(state);
  const Context context(*this, time);
  curvedSlots_.ForgetKept();
  BuildRows(context);
  FinishAccept();
}

void Mechanics::EventValues(double time, const Eigen::VectorXd& state,
                            std::vector<double>& values, bool stateNeeded) {
  // Values that cannot depend on the state (every activation a constant, nothing one-sided,
  // no pulley, nothing that collides) are read without moving the bodies there.
  if (!stateNeeded && stateFreeEvents_) {
    values.clear();
    for (const Constraint& record : model_.constraints)
      values.push_back(Checked(record.activation.Constant(), record));
    return;
  }
  // Right after a projection the rows are those of this state.
  const bool current = build_.fromProjection && time == projectedTime_ &&
                       state.size() == projectedState_.size() && state == projectedState_;
  time_ = time;
  MoveTo(state);
  const Context context(*this, time);
  values.clear();
  for (size_t c = 0; c < model_.constraints.size(); ++c)
    values.push_back(
        Checked(model_.constraints[c].activation(context.WithConstraint(static_cast<int>(c))),
                model_.constraints[c]));
  pulleys_.AppendEventValues(model_, PointPosition(), values);
  // The rows are needed only for the gaps of one-sided rows and contacts.
  if (build_.slots.OneSided().empty() && colliders_.Empty()) return;
  // Without one-sided records, the contacts alone have gaps: they need no rows.
  if (!current && build_.slots.OneSided().empty())
    FindContactGaps();
  else if (!current)
    BuildRows(context);
  build_.slots.AppendGaps(
      build_.rows, [this](const Row& row) { return Gap(row, false); }, values);
  if (!colliders_.Empty()) ContactEventValues(values);
}

}  // namespace yb::dynamics
