// Collisions and contacts: which bodies may collide, the contact points found each build (broad
// phase, then narrow phase per pair of convex pieces), their rows (a one-sided row per point on
// the normal, a friction row per manifold while it sticks), kinetic friction while it slides,
// impacts with restitution at the state a collision was located at, and what the contact
// formula functions read.

#include <algorithm>
#include <cmath>
#include <functional>

#include "solver/contact/KeyCursor.h"
#include "solver/contact/NarrowPhase.h"
#include "solver/dynamics/Mechanics.h"
#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/StageTimer.h"
#include "solver/dynamics/friction/KineticFriction.h"

namespace yb::dynamics {

using namespace detail;

namespace {

// How near two outlines come before their points are followed, in parts of the thinnest
// outline.
constexpr double kMargin = 0.25;

}  // namespace

void Mechanics::SetUpContacts() {
  if (model_.collisionGroups.empty()) return;
  colliders_.SetUp(model_);
  for (const int i : colliders_.Bodies())
    settings_.thinnest = std::min(settings_.thinnest, Outline(i).thickness);
  if (colliders_.Empty()) return;
  settings_.margin = kMargin * settings_.thinnest;
  SetUpSleep();
  finder_.SetUp(colliders_);
  // A fixed body never moves: its box is found once (a slope's or a floor's, asked for by every
  // search and step limit).
  std::vector<contact::Box> fixed;
  fixed.reserve(colliders_.Count());
  for (const int i : colliders_.Bodies())
    fixed.push_back(ContactFinder::OutlineBox(colliders_, kin_, i));
  colliders_.KeepFixedBoxes(std::move(fixed));
}

// The bodies and contacts as sleep reads them.
class Mechanics::SleepView final : public SleepBodies {
 public:
  explicit SleepView(Mechanics& mechanics)
      : SleepBodies(mechanics.colliders_.Bodies(), mechanics.kin_.invMass), mechanics_(mechanics) {}
  int BodyCount() const override { return mechanics_.BodyCount(); }
  int Dof(int body) const override { return mechanics_.kin_.bodies[body].dof; }
  double OutlineSpeed(int body) const override {
    const std::vector<double>& v = mechanics_.kin_.v;
    return Length(v[3 * body], v[3 * body + 1]) +
           std::abs(v[3 * body + 2]) * mechanics_.Outline(body).reach;
  }
  size_t ManifoldCount() const override { return mechanics_.kept_.Manifolds().size(); }
  std::pair<int, int> ManifoldBodies(size_t manifold) const override {
    const ContactManifold& m = mechanics_.kept_.Manifolds()[manifold];
    return {m.a, m.b};
  }
  bool ManifoldTouching(size_t manifold) const override {
    return mechanics_.kept_.Manifolds()[manifold].touching;
  }
  const std::vector<Touch>& Touches() const override { return mechanics_.reports_.Touches(); }
  void ForgetFoundContacts() override { mechanics_.kept_.Forget(); }

 private:
  Mechanics& mechanics_;
};

// The bodies a record holds (a joint, a spring, a force, a drive) may not sleep.
void Mechanics::SetUpSleep() {
  std::vector<char>& held = heldByRecord_;
  held.assign(BodyCount(), 0);
  for (const Constraint& record : model_.constraints) {
    for (int p : record.points)
      held[model_.points[p].body] = 1;
    // A formula constraint may read any body: none sleeps under it.
    if (record.kind == ConstraintKind::Expression) held.assign(BodyCount(), 1);
  }
  SleepView view(*this);
  sleep_.SetUp(view, held);
}

// A body at rest whose applied forces change (a field or a formula that depends on time or on
// other bodies) wakes with its island, before the rows of the evaluation are built.
void Mechanics::WakeWhereForcesChanged() {
  SleepView view(*this);
  sleep_.WakeWhereForcesChanged(view, applied_.Force());
}

// After an accepted step: the islands that have rested long enough fall asleep, and their
// bodies stop.
void Mechanics::UpdateSleep(Eigen::VectorXd& state) {
  SleepView view(*this);
  const std::vector<int>& fell =
      sleep_.Update(view, time_, settings_.contactGap / contact::Islands::kRestTime);
  if (fell.empty()) return;
  auto velocity = state.tail(kin_.DofCount());
  for (int i : fell) {
    const int dof = kin_.bodies[i].dof;
    velocity.segment<3>(dof).setZero();
    kin_.velocity.segment<3>(dof).setZero();
    kin_.v[3 * i] = kin_.v[3 * i + 1] = kin_.v[3 * i + 2] = 0;
    kin_.standing = false;
  }
}

bool Mechanics::Collides(int a, int b) const {
  return !(Immobile(a) && Immobile(b)) && colliders_.MayCollide(a, b);
}

// The colliders, bodies, step limit and contacts as a search reads and writes them, with the run's
// settings as they stand.
class Mechanics::SearchView final : public SearchedWorld {
 public:
  explicit SearchView(Mechanics& mechanics)
      : SearchedWorld(mechanics.colliders_, mechanics.kin_, mechanics.sleep_, mechanics.stepLimit_,
                      mechanics.kept_, mechanics.contactFlags_,
                      Settings{mechanics.settings_.margin, mechanics.frameStep_,
                               mechanics.settings_.thinnest, mechanics.settings_.RowlessGap(),
                               mechanics.settings_.sweptContacts, mechanics.leftOut_.Flags()},
                      Timers{mechanics.contactTimes_.findPairs, mechanics.contactTimes_.narrowPhase,
                             mechanics.settings_.timeStages}),
        mechanics_(mechanics) {}
  void ListKeptPairs() override { mechanics_.ListKeptPairs(); }

 private:
  Mechanics& mechanics_;
};

// Lists the pairs of bodies that the lists kept between steps hold keys of, for an accurate
// search to find them as records: a touching, leaving, closed or held point, or one with a
// force to start from, is read under its key by the rows, flags and event values.
void Mechanics::ListKeptPairs() {
  if (settings_.sweptContacts) {
    contactFlags_.ForgetKeptPairs();
    return;
  }
  contactFlags_.StartKeptPairs();
  contactFlags_.AddKeptPairs(positions_.Held(), contact::Itself{});
  contactFlags_.AddKeptPairs(approaches_.ExactImpacts(), contact::Itself{});
  contactFlags_.AddKeptPairs(rounds_.PointForces(), contact::FirstOf{});
  contactFlags_.AddKeptPairs(approaches_.Held(), contact::FirstOf{});
  contactFlags_.EndKeptPairs();
}

void Mechanics::FindContacts() {
  if (ContactFinder::TakeUpHere(colliders_, kin_, kept_, contactFlags_)) return;
  SearchView view(*this);
  finder_.Search(view);
}

void Mechanics::FindAwakeContacts() {
  FindContacts();
  if (!sleep_.AnyAsleep()) return;
  // A sleeping island that an awake body has come near wakes before the rows are made, and
  // its own contacts are found again.
  SleepView view(*this);
  while (sleep_.AnyAsleep() && sleep_.WakeTouched(view))
    FindContacts();
}

void Mechanics::FindContactGaps() {
  build_.fromProjection = false;
  FindAwakeContacts();
  const std::vector<char>& flags = PointFlags();
  for (size_t k = 0; k < kept_.Points().size(); ++k)
    if ((flags[k] & ContactFlags::kTouching) != 0)
      kept_.Manifolds()[kept_.Points()[k].manifold].touching = true;
}

// Prepare: a one-sided row per point, a friction row per manifold, after the records' rows.
// Where no record has rows, the last build's contact rows are still in place (BuildRows leaves
// them): at the same search and for the same points they are only brought back to how they were
// made.
void Mechanics::BuildContactRows(ContactRowsFor scope) {
  FindAwakeContacts();
  const StageTimer timer(contactTimes_.prepare, settings_.timeStages);
  // A fast run makes the rows of the points it holds to their gaps when it projects the
  // velocities. Rows made for the flags alone stop at the contact gap: a fast run's first
  // projection rows about the same points, and takes those rows up as they are.
  const double apart =
      scope == ContactRowsFor::Flags ? settings_.contactGap : settings_.RowlessGap();
  const std::vector<char>& flags = PointFlags();
  contactRows_.Build(contactRowArrays_, flags, apart, contactFlags_.ClosedBefore(),
                     positions_.Held(), kept_.InUse());
}

bool Mechanics::StopSlidesWithin(double distance) {
  const EventBodies& bodies = eventBodies_;
  return ContactEvents::StopSlidesWithin(bodies, kept_.Points(), kept_.Manifolds(), distance,
                                         contactFlags_);
}

// After a step: which points touch (closed and not opening), and which manifolds slide. The
// rows' rates and gaps say so; the contacts' flags keep it.
void Mechanics::RefreshContactFlags() {
  if (colliders_.Empty()) return;
  for (ContactManifold& m : kept_.Manifolds())
    m.touching = false;
  const double opening = OpeningSpeed();
  // A fast run's point that touched where the step began, and is still at its surface opening
  // no faster than a resting contact may (by the overlap error in a frame), still rests there.
  // Counted as opening it would carry nothing: a box rocking a hair on its support would stand
  // on one corner and be thrown over it by its own friction. A point that has just struck and
  // bounces off is leaving, however slowly.
  const double resting =
      settings_.sweptContacts ? std::max(opening, settings_.RestSpeed(frameStep_)) : opening;
  contact::KeyCursor before(touchingBefore_);
  const double gap = settings_.contactGap;
  const ContactPoint* const points = kept_.Points().data();
  Row* const rows = build_.rows.data();
  ContactManifold* const manifolds = kept_.Manifolds().data();
  auto flagOf = [&](size_t k) -> char {
    const ContactPoint& p = points[k];
    if (p.row < 0) return 0;  // well apart
    Row& row = rows[p.row];
    const double rate = RowRate(row);
    const bool touching =
        row.g <= gap && (rate <= opening || (rate <= resting && before.Contains(p.key)));
    row.candidate = touching;
    if (touching) manifolds[p.manifold].touching = true;
    return touching ? ContactFlags::kTouching : row.g <= gap ? ContactFlags::kLeaving : 0;
  };
  const EventBodies& bodies = eventBodies_;
  contactFlags_.Refresh(
      kept_.InUse(), kept_.Points(), kept_.Manifolds(), flagOf,
      [&bodies](const ContactManifold& m) { return ContactEvents::ManifoldSlip(bodies, m); });
  for (const ContactManifold& m : kept_.Manifolds())
    if (m.frictionRow >= 0) build_.rows[m.frictionRow].candidate = m.touching && m.slide == 0;
}

// What the velocities alone bring to the accelerations of the contact rows to solve (gamma): the
// rows are built for the projections and the event values too, several times a step, but only
// the solve of the accelerations reads it.
void Mechanics::ContactAccelerationTerms() {
  ContactRowBuilder::AccelerationTerms(contactRowArrays_, kin_.v, build_.selection.Rows());
}

// Solve: the multipliers of all rows, records and contacts in one system. Friction bounds and
// kinetic friction depend on the normal forces, so the solve is repeated until they agree.
void Mechanics::SolveAccelerations() {
  if (kept_.NoPairsFound()) {
    ComputeB();
    SolveBounded(build_.selection.Rows(), solveB_, solveLower_, solveUpper_, solveX_);
    reports_.ReportSleeping(sleep_.SleepingTouches());
    return;
  }
  const StageTimer timer(contactTimes_.solve, settings_.timeStages);
  slips_.BeginSolve();
  ContactAccelerationTerms();
  applied_.KeepBase();
  if (!SweepsApply(build_.selection.Rows())) {
    SolveContactRounds();
    while (StickTurningSlips()) {
      SelectBuiltRows();
      ContactAccelerationTerms();
      SolveContactRounds();
    }
  } else if (!SweepAccelerations()) {
    ++exactPileSolves_;
    SolveContactRounds();
  }
  reports_.Report(kept_.Manifolds(), kept_.Points(), sleep_.SleepingTouches());
}

// The contacts, the rows and their solve as the friction rounds read them.
class Mechanics::RoundView final : public RoundContacts {
 public:
  explicit RoundView(Mechanics& mechanics)
      : RoundContacts(mechanics.kept_.Points(), mechanics.kept_.Manifolds(), mechanics.build_.rows,
                      mechanics.build_.selection.Rows()),
        mechanics_(mechanics),
        sameRows_(mechanics.solves_.RepeatRows()) {}
  void PrepareRound(bool kineticFriction) override;
  bool SolveRound(std::vector<Bound>& start) override;
  bool PredictHeldFriction(const std::vector<Bound>& start,
                           const std::vector<char>& kinetic) override;
  double Mobility(size_t manifold) const override;

 private:
  double BodyMobility(int body, const ContactManifold& m) const;
  Mechanics& mechanics_;
  // A round has been prepared: the rows of the solve and the velocities stand for the rounds
  // after it, and so do the drifts that round read from them.
  bool prepared_ = false;
  // The rounds' solves are one run over the same rows with the same entries: nothing between
  // them changes the rows, and the view lives for one evaluation.
  const BoundedSolver::SameRows sameRows_;
};

// The rows of the solve and their contacts as held friction reads them.
class Mechanics::HeldFrictionView final : public HeldFrictionRows {
 public:
  explicit HeldFrictionView(Mechanics& mechanics);
  RowSpan Span(int row) const override { return mechanics_.solves_.Span(row); }
  int FrictionManifold(int row) const override {
    const Row& r = mechanics_.build_.rows[row];
    return r.friction && r.contact >= 0 ? r.contact : -1;
  }
  void PointRows(int manifold, std::vector<int>& rows) const override;
  double Friction(int manifold, bool kinetic) const override {
    const ContactManifold& m = mechanics_.kept_.Manifolds()[manifold];
    return kinetic ? m.kineticFriction : m.staticFriction;
  }
  void Multiply(const std::vector<int>& rows, const Eigen::VectorXd& x, Eigen::VectorXd& out,
                bool held) override;

 private:
  Mechanics& mechanics_;
};

// The exact solve: rounds of the bounded solve, until the friction bounds agree with the normal
// forces they come from (FrictionRounds). Inside an integrator step every evaluation starts from
// the normal forces the step's first one found (see HoldSolveStart).
void Mechanics::SolveContactRounds() {
  RoundView view(*this);
  rounds_.Solve(view, settings_.solvesFromNothing && !settings_.sweptContacts,
                settings_.solveStartHeld, settings_.allowedAcceleration);
}

Mechanics::HeldFrictionView::HeldFrictionView(Mechanics& mechanics)
    : HeldFrictionRows(mechanics.build_.entries.data(), mechanics.kin_.invMass,
                       static_cast<int>(mechanics.build_.rows.size())),
      mechanics_(mechanics) {}

void Mechanics::HeldFrictionView::PointRows(int manifold, std::vector<int>& rows) const {
  const ContactManifold& m = mechanics_.kept_.Manifolds()[manifold];
  for (int j = m.first; j < m.first + m.count; ++j) {
    const int row = mechanics_.kept_.Points()[j].row;
    if (row >= 0 && mechanics_.build_.rows[row].candidate) rows.push_back(row);
  }
}

void Mechanics::HeldFrictionView::Multiply(const std::vector<int>& rows, const Eigen::VectorXd& x,
                                           Eigen::VectorXd& out, bool held) {
  if (!held) {
    mechanics_.MulJWJt(rows, x, out);
    return;
  }
  mechanics_.solves_.MultiplyHolding(rows, x, out);
}

void Mechanics::RoundView::PrepareRound(bool kineticFriction) {
  Mechanics& m = mechanics_;
  m.applied_.BackToBase();
  if (kineticFriction)
    ApplyKineticFriction(m.kept_.Manifolds(), m.kept_.Points(), m.kin_.bodies, m.kin_.q,
                         m.applied_.Force());
  m.ComputeB(prepared_);
  prepared_ = true;
}

bool Mechanics::RoundView::SolveRound(std::vector<Bound>& start) {
  Mechanics& m = mechanics_;
  const int64_t pivotsBefore = m.Pivots();
  m.SolveBounded(m.build_.selection.Rows(), m.solveB_, m.solveLower_, m.solveUpper_, m.solveX_,
                 &start, Pivoting::Exact, Keeping::Accelerations, Passes::One, &sameRows_);
  for (size_t i = 0; i < m.build_.selection.Rows().size(); ++i)
    m.build_.rows[m.build_.selection.Rows()[i]].lambda = m.solveX_[static_cast<int>(i)];
  return m.Pivots() != pivotsBefore;
}

bool Mechanics::RoundView::PredictHeldFriction(const std::vector<Bound>& start,
                                               const std::vector<char>& kinetic) {
  Mechanics& m = mechanics_;
  HeldFrictionView view(m);
  return m.heldFriction_.SolveForPoints(view, m.build_.selection.Rows(), start, m.solveX_, kinetic,
                                        m.solves_.Kept(Keeping::Accelerations),
                                        m.solves_.Factors().InUse(), m.kept_.Points(),
                                        m.build_.rows);
}

double Mechanics::RoundView::Mobility(size_t manifold) const {
  const ContactManifold& m = mechanics_.kept_.Manifolds()[manifold];
  return std::max(BodyMobility(m.a, m), BodyMobility(m.b, m));
}

// A unit force at any of the manifold's points moves the body's centre by its inverse mass and
// turns it by its lever over the moment, which the integrator's error counts at the radius of
// gyration.
double Mechanics::RoundView::BodyMobility(int body, const ContactManifold& m) const {
  const Kinematics& kin = mechanics_.kin_;
  const int dof = kin.bodies[body].dof;
  if (dof < 0) return 0;
  const double invMass = kin.invMass[dof];
  const double invMoment = kin.invMass[dof + 2];
  if (!(invMoment > 0)) return invMass;
  const Eigen::Vector2d centre(kin.q[3 * body], kin.q[3 * body + 1]);
  double lever = 0;
  for (int j = m.first; j < m.first + m.count; ++j)
    lever = std::max(lever, (mechanics_.kept_.Points()[j].point - centre).norm());
  const double gyration = std::sqrt(invMass / invMoment);
  return std::max(invMass, lever * invMoment * gyration);
}

// The contacts, rows and velocities as the impacts read and write them.
class Mechanics::ImpactView final : public ImpactContacts {
 public:
  ImpactView(Mechanics& mechanics, contact::KeyCursor<ContactKey>& closed);
  int BodyCount() const override { return mechanics_.BodyCount(); }
  int FirstDof(int body) const override { return mechanics_.kin_.bodies[body].dof; }
  int DofCount() const override { return mechanics_.kin_.DofCount(); }
  size_t PointCount() const override { return mechanics_.kept_.Points().size(); }
  size_t ManifoldCount() const override { return mechanics_.kept_.Manifolds().size(); }
  Point PointAt(size_t k) const override {
    const ContactPoint& p = mechanics_.kept_.Points()[k];
    return Point{&p.key, p.point, p.manifold, p.row};
  }
  Manifold ManifoldAt(size_t k) const override {
    const ContactManifold& m = mechanics_.kept_.Manifolds()[k];
    return Manifold{m.a,        m.b,
                    m.first,    m.count,
                    m.normal,   m.staticFriction,
                    m.kineticFriction, m.elasticity,
                    m.frictionRow};
  }
  Row RowAt(int row) const override {
    const Mechanics::Row& r = mechanics_.build_.rows[row];
    const bool joint =
        r.contact < 0 && !r.oneSided && r.level != Level::Acceleration && !r.saturated;
    return Row{r.begin, r.count, r.contact, r.candidate, joint, r.velocityTarget};
  }
  double RowRate(int row) const override { return mechanics_.RowRate(mechanics_.build_.rows[row]); }
  // The approach of a fast step's own accelerations: a bounce slower than that would rise and
  // land again within one step.
  double StepApproach(int row) const override {
    if (!mechanics_.settings_.sweptContacts ||
        mechanics_.kin_.acceleration.size() != mechanics_.kin_.DofCount())
      return 0.0;
    const Mechanics::Row& r = mechanics_.build_.rows[row];
    return mechanics_.approaches_.StepApproach(mechanics_.build_.entries.data(), r.begin, r.count,
                                               mechanics_.kin_.acceleration);
  }
  bool Struck(size_t point) const override {
    const ContactPoint& p = mechanics_.kept_.Points()[point];
    return p.separation <= mechanics_.settings_.contactGap || closed_.Contains(p.key);
  }
  const std::vector<int>& SolveRows() const override { return mechanics_.build_.selection.Rows(); }
  void SolveBounded(const std::vector<int>& rows, const Eigen::VectorXd& b,
                    const Eigen::VectorXd& lower, const Eigen::VectorXd& upper,
                    Eigen::VectorXd& impulse, Passes passes) override {
    mechanics_.SolveBounded(rows, b, lower, upper, impulse, nullptr, Pivoting::Exact,
                            Keeping::None, passes);
  }

 private:
  Mechanics& mechanics_;
  contact::KeyCursor<ContactKey>& closed_;
};

Mechanics::ImpactView::ImpactView(Mechanics& mechanics, contact::KeyCursor<ContactKey>& closed)
    : ImpactContacts(mechanics.build_.entries.data(), mechanics.kin_.invMass,
                     mechanics.kin_.velocity, mechanics.kin_.standing,
                     Settings{mechanics.settings_.RestSpeed(mechanics.frameStep_),
                              mechanics.settings_.sweptContacts, mechanics.kept_.Far().count}),
      mechanics_(mechanics),
      closed_(closed) {}

// Impacts at the state a collision was located at (see Impacts::Resolve), once the approaches a
// fast step held are given back.
void Mechanics::ResolveImpacts(Eigen::VectorXd& state) {
  if (kept_.NoPairsFound()) return;
  const StageTimer timer(contactTimes_.impacts, settings_.timeStages);
  // A point struck: within the contact gap, or within it before the joints' position correction
  // moved the bodies apart.
  contact::KeyCursor closed(contactFlags_.ClosedBefore());
  ImpactView view(*this, closed);
  if (!approaches_.Held().empty()) {
    Impacts::GiveBackHeld(view, approaches_.Held(), approaches_.Arrivals(), state);
    approaches_.ForgetHeld();
  }
  impacts_.Resolve(view, state);
  contactFlags_.ForgetClosed();
}

// The contacts, rows and bodies as holding a fast step's approaches reads them, and the rows it
// asks for.
class Mechanics::ApproachView final : public ApproachContacts {
 public:
  explicit ApproachView(Mechanics& mechanics)
      : ApproachContacts(mechanics.settings_.sweptContacts, mechanics.heldByRecord_,
                         mechanics.kept_.Points(), mechanics.kept_.Manifolds(),
                         mechanics.build_.rows),
        mechanics_(mechanics),
        bodies_(mechanics.eventBodies_) {}
  int BodyCount() const override { return mechanics_.BodyCount(); }
  bool Immobile(int body) const override { return mechanics_.Immobile(body); }
  double OutlineSpeed(int body) const override {
    if (mechanics_.kin_.bodies[body].dof < 0) return 0.0;
    const std::vector<double>& v = mechanics_.kin_.v;
    return Length(v[3 * body], v[3 * body + 1]) +
           std::abs(v[3 * body + 2]) * mechanics_.Outline(body).reach;
  }
  double Thickness(int body) const override { return mechanics_.Outline(body).thickness; }
  bool NoPairsFound() const override { return mechanics_.kept_.NoPairsFound(); }
  double LocatedOverlap() const override { return mechanics_.LocatedOverlap(); }
  const std::vector<double>* ReachHere() const override { return mechanics_.ReachHere(); }
  double RowedGap(const std::vector<double>* reach, int a, int b) const override {
    return mechanics_.RowedGap(reach, a, b);
  }
  double RowRate(int row) const override { return mechanics_.RowRate(mechanics_.build_.rows[row]); }
  double ApproachRate(size_t point) const override {
    const ContactPoint& p = mechanics_.kept_.Points()[point];
    const ContactManifold& m = mechanics_.kept_.Manifolds()[p.manifold];
    return m.normal.dot(ContactEvents::VelocityAt(bodies_, m.b, p.point) -
                        ContactEvents::VelocityAt(bodies_, m.a, p.point));
  }
  double ManifoldSlip(size_t manifold) const override {
    return ContactEvents::ManifoldSlip(bodies_, mechanics_.kept_.Manifolds()[manifold]);
  }
  int TurnedWay(const ContactKey& manifold) const override {
    return mechanics_.slips_.TurnedWay(manifold);
  }
  void HoldPoint(size_t point, double target) override {
    const ContactPoint& p = mechanics_.kept_.Points()[point];
    Mechanics::Row& row = p.row >= 0
                              ? mechanics_.build_.rows[p.row]
                              : mechanics_.contactRows_.AddNormalRow(
                                    mechanics_.contactRowArrays_, static_cast<int>(point), false);
    row.candidate = true;
    row.speculative = true;
    row.velocityTarget = target;
  }
  void AimHeldPoint(size_t point, double target) override {
    mechanics_.build_.rows[mechanics_.kept_.Points()[point].row].velocityTarget = target;
  }
  void HoldSlip(size_t manifold) override {
    Mechanics::Row& row =
        mechanics_.build_.rows[mechanics_.kept_.Manifolds()[manifold].frictionRow];
    row.candidate = true;
    row.speculative = true;
  }

 private:
  Mechanics& mechanics_;
  const EventBodies& bodies_;
};

// A fast run finds its collisions ahead of the step instead of locating them inside it (see
// HeldApproaches::Hold): the rows of the points it holds are made here.
void Mechanics::HoldApproaches(double step) {
  ApproachView view(*this);
  approaches_.Hold(view, step);
}

// The impulses the projection of the velocities just made held the approaching points with,
// and the bodies they stopped.
void Mechanics::RememberHeldApproaches() {
  const ApproachView view(*this);
  approaches_.Remember(view, velocities_.Rows(), velocitiesSwept_ ? sweeps_.Forces() : solveX_);
}

// StickTurningSlips asks these as holding does.
void Mechanics::CountTouchingManifolds() {
  const ApproachView view(*this);
  approaches_.CountTouchingManifolds(view);
}

bool Mechanics::MayStopSlip(const ContactManifold& m) {
  const ApproachView view(*this);
  return approaches_.MayStopSlip(view, m.a, m.b);
}

// How far out each collider's points were followed by the search made where the bodies are,
// or null where none was.
const std::vector<double>* Mechanics::ReachHere() const {
  const FoundContacts* here = SearchHere();
  return here != nullptr ? &here->reach : nullptr;
}

// How far apart the points of two bodies may be and still have a row: half the margin, and the
// further reach of a fast run's moving bodies in the search made where they are.
double Mechanics::RowedGap(const std::vector<double>* reach, int a, int b) const {
  const int ka = colliders_.Of(a), kb = colliders_.Of(b);
  const double further = reach != nullptr && ka >= 0 && kb >= 0 ? (*reach)[ka] + (*reach)[kb] : 0;
  return std::max(0.5 * settings_.margin + further, 2 * settings_.contactGap);
}

// The contacts' two event values (see ContactEvents::Values), from the least gap of the pairs
// without points.
void Mechanics::ContactEventValues(std::vector<double>& values) {
  const EventBodies& bodies = eventBodies_;
  const EventContacts contacts{kept_.Points(),
                               kept_.Manifolds(),
                               approaches_,
                               settings_.sweptContacts,
                               settings_.RestSpeed(frameStep_),
                               LocatedOverlap()};
  contactEvents_.Values(bodies, contacts, PointFlags(),
                        std::min(settings_.margin, kept_.Far().leastGap), values);
}

int Mechanics::CollisionEventIndex() const {
  if (colliders_.Empty()) return kNone;
  return static_cast<int>(model_.constraints.size() + build_.slots.OneSided().size()) +
         pulleys_.EventCount(model_);
}

void Mechanics::ReportOverlap(double time) {
  for (const Warning& w : warnings_)
    if (w.kind == Warning::Kind::Overlap) return;
  // The deepest point names the bodies the user is told to move apart.
  const ContactPoint* deepest = nullptr;
  for (const ContactPoint& p : kept_.Points())
    if (p.separation < -settings_.overlapError && (!deepest || p.separation < deepest->separation))
      deepest = &p;
  if (!deepest) return;
  const ContactManifold& m = kept_.Manifolds()[deepest->manifold];
  warnings_.push_back(Warning{Warning::Kind::Overlap, kNone, time, m.a, m.b});
}

// The bodies and contacts as the step limit reads them, beyond the colliders and their motion.
class Mechanics::StepLimitView final : public LimitedBodies {
 public:
  explicit StepLimitView(const Mechanics& mechanics)
      : LimitedBodies(mechanics.colliders_, mechanics.kin_, mechanics.leftOut_,
                      mechanics.kept_.Manifolds(), mechanics.kept_.Points()),
        mechanics_(mechanics) {}
  double Margin() const override { return mechanics_.settings_.margin; }
  const std::vector<contact::Box>* OutlinesHere() const override {
    const FoundContacts* here = mechanics_.SearchHere();
    return here != nullptr ? &here->outlines : nullptr;
  }
  const std::vector<double>* ReachHere() const override { return mechanics_.ReachHere(); }
  bool Immobile(int body) const override { return mechanics_.Immobile(body); }
  bool Asleep(int body) const override { return mechanics_.sleep_.Asleep(body); }
  bool Collides(int a, int b) const override { return mechanics_.Collides(a, b); }
  bool FastRun() const override { return mechanics_.settings_.sweptContacts; }
  bool HeldByRecord(int body) const override { return mechanics_.heldByRecord_[body] != 0; }
  double RowedGap(const std::vector<double>* reach, int a, int b) const override {
    return mechanics_.RowedGap(reach, a, b);
  }
  bool AcrossGaps() const override { return mechanics_.settings_.acrossGaps; }
  // Such a slide is the same at any step: its step need not be cut short for what it slides by
  // (ClosingAlongNormal). An accurate run solves each evaluation's contacts exactly and keeps
  // the motion to the error asked at any step, whatever the forces.
  bool SlidesUnderConstantForces(int body) const override {
    return !mechanics_.settings_.sweptContacts || mechanics_.constantSlides_.Followed(body);
  }
  double TouchingGap() const override { return mechanics_.settings_.RowlessGap(); }

 private:
  const Mechanics& mechanics_;
};

// The search's kept pairs as the step limit brings them up to its swept boxes and weighs them.
class Mechanics::StepSearchView final : public LimitedSearch {
 public:
  explicit StepSearchView(Mechanics& mechanics) : mechanics_(mechanics) {}
  // Afterwards every pair of the boxes given (one per collider) that overlap and may collide is
  // among the kept pairs, by place in colliders_, in ascending order.
  void KeepPairsNear(const std::vector<contact::Box>& boxes) override {
    const Mechanics& m = mechanics_;
    mechanics_.finder_.KeepPairsNear(boxes, m.colliders_, m.kin_, m.settings_.margin, m.frameStep_);
  }
  const std::vector<std::pair<int, int>>& Pairs() const override {
    return mechanics_.finder_.Pairs();
  }
  void DropStalePairs(size_t listed) override {
    const Mechanics& m = mechanics_;
    mechanics_.finder_.DropStalePairs(listed, m.stepLimit_.SweptBoxes(), m.colliders_, m.kin_,
                                      m.settings_.margin, m.frameStep_);
  }

 private:
  Mechanics& mechanics_;
};

double Mechanics::ContactStepLimit(double h, double shortest, bool everyBody) {
  StepSearchView search(*this);
  return stepLimit_.Find(StepLimitView(*this), search, h, shortest, everyBody);
}

double Mechanics::StayingLimit() {
  return stepLimit_.TakeStayingLimit();
}

// The bodies and manifolds as the slides followed in closed form read them.
class Mechanics::SlidingView final : public SlidingBodies {
 public:
  explicit SlidingView(const Mechanics& mechanics)
      : SlidingBodies(mechanics.kept_.Manifolds()), mechanics_(mechanics) {}
  int BodyCount() const override { return mechanics_.BodyCount(); }
  int DofCount() const override { return mechanics_.kin_.DofCount(); }
  int FirstDof(int body) const override { return mechanics_.kin_.bodies[body].dof; }
  bool Immobile(int body) const override { return mechanics_.Immobile(body); }
  double Reach(int body) const override { return mechanics_.Outline(body).reach; }
  bool NoPairsFound() const override { return mechanics_.kept_.NoPairsFound(); }
  bool Slides(size_t manifold) const override {
    const ContactManifold& m = mechanics_.kept_.Manifolds()[manifold];
    return m.slide != 0 || mechanics_.slips_.Slipped(m.key);
  }

 private:
  const Mechanics& mechanics_;
};

void Mechanics::LetSlippedFrictionGo() {
  // Most steps let nothing go: the view is made only where something slipped.
  if (!slips_.AnySlipped()) return;
  slips_.LetSlippedGo(SlidingView(*this), constantSlides_, kept_.Manifolds(), build_.rows);
}

// A fast step moves the positions by the velocities it ends with: under a constant acceleration
// a that puts a body h^2 a / 2 further than the motion itself goes at every step, and a block
// sliding down a slope from rest would stay half a step's travel ahead of its closed form (a part
// in twice the number of steps taken, per cent after a second of frame-long steps). Where the
// acceleration of a body that slides on fixed bodies has not changed since its last step, the
// step moves it as that acceleration does (see ConstantSlides::Follow).
void Mechanics::FollowConstantSlides(double time, const Eigen::VectorXd& start,
                                     const Eigen::VectorXd& rates, Eigen::VectorXd& result,
                                     double h) {
  const SlidingView view(*this);
  constantSlides_.Follow(view, time, start, rates, result, h);
}

bool Mechanics::NothingTouches() const {
  return build_.selection.Rows().empty() && !sleep_.AnyAsleep() && contactFlags_.Touching().empty();
}

bool Mechanics::NothingNear(double h) const {
  if (!build_.selection.Rows().empty() || sleep_.AnyAsleep()) return false;
  if (colliders_.Empty() || contactFlags_.Touching().empty()) return true;
  // Outlines within the margin (a crowd falling together) are among the pairs near, which must
  // not move against each other: they then stand as the first evaluation found them.
  if (!stepLimit_.PairsValid()) return false;
  for (const auto& [ka, kb] : stepLimit_.Pairs())
    if (StepLimit::ClosingSpeedBound(MotionOver(colliders_.Body(ka), h),
                                     MotionOver(colliders_.Body(kb), h)) > 0)
      return false;
  return true;
}

int Mechanics::ContactPairCount(int body) const {
  return reports_.ContactPairCount(body);
}

bool Mechanics::ContactPair(int body, int pair, ContactReport& out) const {
  return reports_.ContactPair(body, pair, out);
}

bool Mechanics::StepIsland(std::vector<int>& moving, std::vector<int>& fixed) const {
  return stepLimit_.Island(StepLimitView(*this), moving, fixed);
}

void Mechanics::LeaveOut(const std::vector<int>& bodies) {
  if (!leftOut_.Set(bodies, BodyCount())) return;
  // What the searches found was found with other bodies in them.
  kept_.Forget();
  stepLimit_.ForgetPairs();
}

void Mechanics::TakeCollisions(const Mechanics& other) {
  impacts_.Take(other.impacts_);
}

void Mechanics::TakeTouches(const Mechanics& other) {
  reports_.Take(other.reports_);
}

int Mechanics::CollisionPairCount(int body) const {
  return ContactReports::CollisionPairCount(impacts_.Recorded(), body);
}

bool Mechanics::CollisionPair(int body, int pair, ContactReport& out) const {
  return ContactReports::CollisionPair(impacts_.Recorded(), body, pair, out);
}

}  // namespace yb::dynamics
