#pragma once
// The constrained equations of motion of a planar rigid-body system in maximal coordinates.
//
// Every free body has three coordinates (x, y, rotation of its centre of mass). Constraint goals
// become scalar rows J a = gamma on the accelerations; the multipliers come from the sparse
// symmetric system (J W J') lambda = gamma - J W F with W the inverse mass matrix, so that a chain
// costs linear time. One-sided goals (ropes, separators, limits) and limited drives make the
// multipliers a bounded complementarity problem, solved by pivoting on the few bounded rows.
// After each accepted step the integrator projects positions and velocities back onto the rows.

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/BodyKin.h"
#include "solver/dynamics/Context.h"
#include "solver/dynamics/DynamicsError.h"
#include "solver/dynamics/Model.h"
#include "solver/dynamics/PointKin.h"
#include "solver/dynamics/contacts/Colliders.h"
#include "solver/dynamics/contacts/ConstantSlides.h"
#include "solver/dynamics/contacts/ContactEvents.h"
#include "solver/dynamics/contacts/ContactFinder.h"
#include "solver/dynamics/contacts/ContactFlags.h"
#include "solver/dynamics/contacts/ContactKey.h"
#include "solver/dynamics/contacts/ContactReports.h"
#include "solver/dynamics/contacts/ContactRowBuilder.h"
#include "solver/dynamics/contacts/ContactSet.h"
#include "solver/dynamics/contacts/ContactSettings.h"
#include "solver/dynamics/contacts/HeldApproaches.h"
#include "solver/dynamics/contacts/KeptSearches.h"
#include "solver/dynamics/contacts/LeftOutBodies.h"
#include "solver/dynamics/contacts/Sleep.h"
#include "solver/dynamics/contacts/StepLimit.h"
#include "solver/dynamics/factorisation/BoundedSolve.h"
#include "solver/dynamics/factorisation/RowSolves.h"
#include "solver/dynamics/forces/AppliedForces.h"
#include "solver/dynamics/friction/FastRunSlips.h"
#include "solver/dynamics/friction/FrictionRounds.h"
#include "solver/dynamics/friction/HeldFriction.h"
#include "solver/dynamics/impacts/Impacts.h"
#include "solver/dynamics/kinematics/Kinematics.h"
#include "solver/dynamics/projection/PositionProjection.h"
#include "solver/dynamics/projection/VelocityProjection.h"
#include "solver/dynamics/rows/CurvedSlots.h"
#include "solver/dynamics/rows/PlainPins.h"
#include "solver/dynamics/rows/PulleyEvents.h"
#include "solver/dynamics/rows/RecordOutputs.h"
#include "solver/dynamics/rows/RecordRows.h"
#include "solver/dynamics/rows/Row.h"
#include "solver/dynamics/rows/RowBuild.h"
#include "solver/dynamics/sweeps/SweptSolve.h"

namespace yb::dynamics {

// A report made while running: redundant or inconsistent constraints, a fixed step that could
// not keep the integrator error, or bodies found overlapping by more than the overlap error
// (constraint kNone for the last two; an overlap names the two bodies of its deepest point).
struct Warning {
  enum class Kind : uint8_t { Redundant, Inconsistent, Inaccurate, Overlap } kind;
  int constraint;
  double time;
  int body = kNone, otherBody = kNone;
};

class Mechanics {
 public:
  explicit Mechanics(Model model);
  // Its stages hold views of its own members.
  Mechanics(const Mechanics&) = delete;
  Mechanics& operator=(const Mechanics&) = delete;

  const Model& GetModel() const { return model_; }
  // Free coordinates: three per body that is neither the background nor anchored.
  int DegreesOfFreedom() const { return kin_.DofCount(); }
  // The integration state: coordinates then velocities, 2 * DegreesOfFreedom() values.
  Eigen::VectorXd State() const { return kin_.State(); }
  // Whether a free coordinate is a rotation (the others are lengths).
  static bool IsAngle(int coordinate) { return coordinate % 3 == 2; }
  // The body a free coordinate (or its velocity) belongs to, or kNone.
  int BodyOfCoordinate(int coordinate) const;
  // Per free coordinate, what a change of one unit moves the body's mass by, in lengths: 1 for
  // a length, the radius of gyration for a rotation.
  std::vector<double> LengthScales() const { return kin_.LengthScales(model_); }
  void SetState(double time, const Eigen::VectorXd& state);
  double Time() const { return time_; }

  // d(state)/dt at the given time and state; the state becomes the current one.
  void Derivative(double time, const Eigen::VectorXd& state, Eigen::VectorXd& derivative);
  // Moves positions, then velocities, back onto the constraints (mass-weighted, so that the
  // correction is the smallest in kinetic energy). Returns the largest position residual left.
  double Project(double time, Eigen::VectorXd& state, double tolerance);
  // The part of an error estimate of the state (positions, then velocities) that the projection
  // after the step keeps: the estimate with what moves across the constraints taken out, in the
  // mass metric, by the rows and factorisation of the last evaluation (a drive's coordinate,
  // which the positions' projection keeps, is not taken out of the positions). False, and the
  // estimate left whole, when that evaluation's rows are not all plain equalities (limits,
  // contacts, bounded drives), whose projection is not a linear map.
  bool KeepTangentPart(Eigen::VectorXd& estimate);
  // Moves only the velocities onto the constraints, at the given positions. `step`, when the
  // velocities are those the last evaluation's accelerations reached over a step of that length,
  // lets the forces a swept pile starts its next evaluation from take up what the projection
  // had to add.
  void ProjectVelocities(double time, Eigen::VectorXd& state, double step = 0);
  // The values whose sign changes the integrator locates inside a step: every activation
  // condition, then every pulley segment (closing as a load reaches a pulley point), then every
  // one-sided row not currently in contact. The state becomes the current one, unless it is not
  // needed and no value depends on it.
  void EventValues(double time, const Eigen::VectorXd& state, std::vector<double>& values,
                   bool stateNeeded = true);
  // The constraint whose pulley a load has reached, when the event value of that index (as
  // EventValues lays them out) is one of a pulley's; else kNone. A rope through pulley points is
  // the path length through them: at a point that one of its segments runs into, the path has a
  // kink the motion cannot be continued across, so the run has to stop there.
  int PulleyOfEvent(int index) const;
  // The error a run ends with when the event value of that index has closed: a load has reached
  // a pulley point. It names the rope and the load's body.
  DynamicsError PulleyReached(int index, double time) const;
  // Whether the applied forces (fields and force records) at the given state are the same at
  // each of the later times as at `time`. The state becomes the current one; the last
  // evaluation's forces are kept.
  bool ForcesStand(const Eigen::VectorXd& state, double time, std::initializer_list<double> later);
  // Whether every evaluation inside a step of length h answers as the motion free of rows: the
  // last evaluation had no row of any kind, no body is asleep, and either no point touches or no
  // pair near, as the last step limit found them, moves against the other. An evaluation inside
  // such a step gives the velocities of its state and the accelerations of the applied forces
  // alone.
  bool NothingNear(double h) const;
  // The same for a step of any length: no row, no body asleep and no point touching. A contact's
  // rows take part in an evaluation only where its point touched as the step began, so outlines
  // that meet within the step (a ball falling onto a floor) change none of its evaluations, and
  // their meeting is found from the step's end.
  bool NothingTouches() const;
  // The accelerations the applied forces alone give at the given time and state (what an
  // evaluation that meets nothing gives). The state becomes the current one; the last
  // evaluation's forces are kept.
  void FreeAccelerations(double time, const Eigen::VectorXd& state, Eigen::VectorXd& out);
  // Called by the integrator after an accepted step (and after projection): refreshes which
  // one-sided rows are in contact.
  void AcceptState(double time, const Eigen::VectorXd& state);
  // Whether nothing can move: a fast run without records whose every free body sleeps. Until a
  // force on a sleeping body changes (which an evaluation sees, and wakes it), a step leaves
  // every body where it is and finds nothing new: no contacts (sleeping bodies are not searched),
  // no event, no rows.
  bool AtRest() const;
  // Takes the world at rest on to the given time, as a step would that changed nothing.
  void RestTo(double time) {
    time_ = time;
    sleep_.SetClock(time);
    constantSlides_.ForgetFollowed();
  }

  // State of a body's reference point. Inline: formulas that read one value of a body (its
  // mass) leave the rest uncomputed.
  BodyState Body(int index) const { return kin_.Body(model_, index); }
  int BodyCount() const { return static_cast<int>(model_.bodies.size()); }
  // The kinetic energy of all bodies. Potential energy depends on force laws given as formulas,
  // so callers that know their laws add it themselves.
  double KineticEnergy() const { return kin_.KineticEnergy(model_); }
  // World position and velocity of a point.
  Eigen::Vector2d PointPosition(int point) const { return kin_.PointPosition(point); }
  Eigen::Vector2d PointVelocity(int point) const { return kin_.PointVelocity(point); }

  double ConstraintForce(int constraint, Component component) const;
  double ConstraintCoordinate(int constraint) const;
  double ConstraintRate(int constraint) const;
  // How far a record's last point has turned against its first (the primary point), and how
  // fast, for every record of two points or more: what a meter of a joint's or a gear's
  // relative rotation shows.
  double ConstraintTurn(int constraint) const;
  double ConstraintTurnRate(int constraint) const;

  void BodyAcceleration(int index, double& ax, double& ay, double& ar) const {
    kin_.BodyAcceleration(model_, index, ax, ay, ar);
  }
  // The animation step, which formulas read as extdt().
  double FrameStep() const { return frameStep_; }
  void SetFrameStep(double step) { frameStep_ = step; }
  // Whether many contacts alone (no record's row in the solve) are solved by sweeps over their
  // rows, each started from the forces of the last evaluation, rather than exactly: what a fast
  // run wants, where a large pile solved exactly costs a factorisation per pivot.
  // Such a run also finds its collisions ahead of each step rather than locating them in it,
  // and keeps no factorisation made with rows held for a pivoting that would hold them again:
  // its evaluations never do (see FactorCache::KeepFactorsWithRowsHeld).
  void SetSweptContacts(bool on) {
    settings_.sweptContacts = on;
    solves_.KeepFactorsWithRowsHeld(!on);
  }
  // While held, the friction rounds of the evaluations start from the normal forces the last
  // evaluation before the hold found, and leave them standing for the next: the evaluations
  // inside an integrator step then answer for their states alone, not for the order they were
  // made in. Their pivoting still starts where the evaluation before ended: a pivoting ends at
  // the same answer from any start, and the nearest start is the cheapest.
  void HoldSolveStart(bool hold) { settings_.solveStartHeld = hold; }
  // Whether the contact solves of an accurate run start from no force at all, which makes their
  // answer one of the state alone whatever the evaluations before found, at a pile's cost of
  // several more rounds and factorisations.
  void SolveFromNothing(bool on) { settings_.solvesFromNothing = on; }
  bool SolvesFromNothing() const { return settings_.solvesFromNothing; }
  // How far the accelerations of the evaluations to come may be off, in length per time squared:
  // the friction rounds stop once their forces agree within what moves no body by more. 0 asks
  // them to agree to the solve's rounding.
  void AllowAccelerationError(double error) { settings_.allowedAcceleration = error; }
  // How often a pile that is swept had to be solved exactly because the sweeps did not settle.
  int64_t ExactPileSolves() const { return exactPileSolves_; }
  // How many products by the rows' matrix the projections of swept piles' velocities took.
  int64_t GradientProducts() const { return sweeps_.GradientProducts(); }
  // How often the rounds that bound friction by the normal forces ended without agreeing, and
  // how many rounds they made in all.
  int64_t UnsettledFrictionSolves() const { return rounds_.Unsettled(); }
  int64_t FrictionRoundsMade() const { return rounds_.RoundsMade(); }
  // How often the friction rounds of a large pile solved for the fixed point of the friction
  // held at its bounds at once.
  int64_t HeldFrictionSolves() const { return heldFriction_.Solves(); }
  // How many factorisations of J W J' were asked for since the world was made, those that found
  // their matrix unchanged and kept it included.
  int64_t Factorisations() const { return solves_.Factorisations(); }
  // How many pivots the exact solves of large islands made (each changes which rows are clamped
  // and solves again) since the world was made.
  int64_t Pivots() const { return solves_.Pivots(); }

  const std::vector<Warning>& Warnings() const { return warnings_; }
  // The rows found redundant when the row set last changed (constraint index per dropped row).
  const std::vector<int>& RedundantConstraints() const { return build_.selection.Redundant(); }

  // Contacts, as the contact formula functions read them: per body, the pairs of bodies it
  // touches (forces of the last evaluation), or the pairs that struck it since the frame began
  // (impulses). Pairs are numbered from 1 (the reports themselves in contacts/ContactReports.h).
  using ContactReport = dynamics::ContactReport;
  int ContactPairCount(int body) const;
  bool ContactPair(int body, int pair, ContactReport& out) const;
  int CollisionPairCount(int body) const;
  bool CollisionPair(int body, int pair, ContactReport& out) const;
  bool HasContacts() const { return !colliders_.Empty(); }

  // Fields, as the field formula functions read them, at the present state: the force a field
  // puts on a body, and, for a field between bodies, the pairs of a member body (the field's
  // other members in the field's order, numbered from 1) with the force of each partner on it.
  // A body outside the field has no pairs and no force from it.
  // The field with the identifier formulas name it by, or kNone.
  int FindField(int32_t id) const;
  int FieldPairCount(int field, int body) const;
  // The force of the pair's partner on the body, or false when the body has no such pair.
  bool FieldPairForce(const Context& context, int field, int body, int pair,
                      Eigen::Vector2d& out) const;
  // The field's whole force on the body, and its torque about the body's centre of mass.
  void FieldForce(const Context& context, int field, int body, Eigen::Vector2d& force,
                  double& torque) const;
  // Whether a body sleeps: it has rested in contact only for a while and is left out of the
  // motion until something wakes it.
  bool Asleep(int body) const { return sleep_.Asleep(body); }
  // Wall seconds spent in each contact stage since the world was made.
  struct ContactStageTimes {
    double findPairs = 0, narrowPhase = 0, prepare = 0, solve = 0, impacts = 0;
  };
  // The times stay zero unless the stages are timed (off by default: the clock is not free).
  const ContactStageTimes& ContactTimes() const { return contactTimes_; }
  void TimeContactStages(bool on) { settings_.timeStages = on; }
  // Forgets the collisions recorded so far (a new frame begins).
  void ClearCollisions() { impacts_.Clear(); }
  // Whether a collision has been recorded since the frame began.
  bool HasCollisions() const { return impacts_.Any(); }
  // Whether anything (a formula) has read the collisions since WatchCollisionReads: an
  // evaluation that did not read them answers the same once they are forgotten.
  void WatchCollisionReads() { impacts_.WatchReads(); }
  bool CollisionsRead() const { return impacts_.Read(); }
  // The longest step, up to h, over which no body can pass through another: for every pair of
  // bodies that could meet within h, a tenth of the thinner outline over the speed at which
  // their outlines can close. Infinite without collisions or when no pair can meet. A limit
  // shorter than h or than `shortest` (the shortest step the caller takes) is exact; any other
  // answer is only known to be no shorter than both, for the pairs that cannot limit the step
  // are passed over. Pairs with a body left out of the contacts (see LeaveOut) are passed over
  // too, unless `everyBody`: then the limit of the other pairs is found as well, for
  // StayingLimit.
  double ContactStepLimit(double h, double shortest = 0, bool everyBody = false);
  // After a limit for every body while some were left out: the limit of the pairs of the others,
  // as ContactStepLimit would have found it leaving them out, and the pair that set it becomes
  // the limiting pair.
  double StayingLimit();
  // The bodies that can meet the moving body of the pair that set the last limit within the step
  // that limit was found for: its island of moving bodies whose swept boxes of the step meet,
  // one through another (`moving`), and the fixed ones any of them may meet (`fixed`), sorted.
  // False, and nothing found, where no pair set the limit, or a body of that island sleeps.
  bool StepIsland(std::vector<int>& moving, std::vector<int>& fixed) const;
  // Leaves the bodies given (sorted) out of the contacts of every search, step limit and event
  // value until the next call: a world of their own takes their step while nothing else can
  // meet them in it. An empty list leaves none out.
  void LeaveOut(const std::vector<int>& bodies);
  const std::vector<int>& LeftOut() const { return leftOut_.List(); }
  // Lets a pair whose outline boxes stand apart where the step starts close by that gap too
  // within a step, beyond what the step limit allows any pair: the step that brings a fast body
  // up to what it will meet is then one step, not one per tenth of the thinner outline. An
  // island's own world (see Simulation) takes such steps.
  void ApproachAcrossGaps(bool on) { settings_.acrossGaps = on; }
  // The first of a free body's three coordinates in the state, or -1 for a fixed one.
  int FirstCoordinate(int body) const { return kin_.bodies[body].dof; }
  // Records the collisions another world of the same bodies recorded since its frame began.
  void TakeCollisions(const Mechanics& other);
  // Reports the contacts of another world of the same bodies, as its last evaluation found them,
  // beside those of this world's last evaluation.
  void TakeTouches(const Mechanics& other);
  // After a fast step moved the positions by its end velocities (`result`, from `start` with the
  // rates `rates` over h): a body that slides on fixed ones under an acceleration that has not
  // changed since the step before is moved as that acceleration moves it, up to where its slip
  // stopped, so that a slide follows its closed form at any step.
  void FollowConstantSlides(double time, const Eigen::VectorXd& start,
                            const Eigen::VectorXd& rates, Eigen::VectorXd& result, double h);
  // The pair of bodies that set the last limit, the thinner first (model indices; kNone when no
  // pair limited the step).
  std::pair<int, int> LimitingPair() const { return stepLimit_.LimitingPair(); }
  // The index among EventValues of the nearest approach of outlines not in contact (it closes
  // when two bodies meet), or kNone without collisions.
  int CollisionEventIndex() const;
  // The index of the slowest slip of sliding contacts (it closes when one stops), or kNone.
  int SlipEventIndex() const {
    const int collision = CollisionEventIndex();
    return collision == kNone ? kNone : collision + 1;
  }
  // How deep two outlines may overlap where a collision of a fast run is located: the overlap
  // error, and never more than a small part of the thinnest outline. Locating to this instead
  // of to the contact gap saves most of the trial steps of a crowded world.
  double LocatedOverlap() const { return settings_.LocatedOverlap(); }
  // Whether the collision value of the last EventValues left out a point returning into its
  // contact too slowly to bounce: the value then jumps where that return speeds past the rest
  // speed, an instant of no physical meaning.
  bool LeftOutSlowReturn() const { return contactEvents_.LeftOutSlowReturn(); }
  // Whether the last fast step held the approach of two bodies that touch nothing else: their
  // impact is located where they meet, as an accurate run's is, and leaves with the velocities
  // of the textbook rather than with what a hold along the normal where the step began leaves.
  bool LocatesImpactExactly() const { return !approaches_.ExactImpacts().empty(); }
  // Overlaps deeper than this are reported.
  void SetOverlapError(double error) { settings_.overlapError = error; }
  // The sliding manifolds of one point that press, and that the last evaluation slows to rest
  // within `distance`: the next projection makes them stick, its impulse taking out what is left
  // of their slip. False, and none, where there are none.
  bool StopSlidesWithin(double distance);
  void ForgetStoppingSlides() { contactFlags_.ForgetStoppingSlides(); }
  // The slip within which the slide that last set the slip event value comes to rest within
  // `distance`, slowed as the last evaluation slows it, and no more than the flags after a step
  // take for a stop: zero for a slide on a face, whose stop must be found to the last rounding.
  double SlipEventStopSpeed(double distance) const {
    return contactEvents_.SlipEventStopSpeed(distance);
  }
  // The sliding manifolds that had stopped where the last EventValues stood, and, while a stop
  // inside a step is searched out, which of them alone the slip value reads (see
  // ContactEvents::FollowSlips; empty: all again).
  const std::vector<dynamics::ContactKey>& StoppedSlips() const {
    return contactEvents_.StoppedSlips();
  }
  void FollowSlips(const std::vector<dynamics::ContactKey>& keys) {
    contactEvents_.FollowSlips(keys);
  }

  // Row sets up to this size are solved with a dense factorisation, larger ones with the sparse
  // one (whose cost follows the joints). Both give the same multipliers to rounding.
  void SetDenseLimit(int rows) { solves_.SetDenseLimit(rows); }
  // Whether bounded solves of a few rows take their own path (on by default; off, they take the
  // general one, which gives the same answers bit for bit).
  void SetTinySolves(bool on) { solves_.SetTinySolves(on); }

 private:
  using Level = RowLevel;
  using BodyKin = dynamics::BodyKin;
  using PointKin = dynamics::PointKin;
  using Row = dynamics::Row;
  using ContactKey = dynamics::ContactKey;
  using ContactPoint = dynamics::ContactPoint;
  using ContactManifold = dynamics::ContactManifold;
  using FoundContacts = dynamics::FoundContacts;

  // Each stage's narrow view of the others, defined in the source beside the calls that make it.
  class RecordRowsView;
  class FieldView;
  class ForceView;
  class RowSolveView;
  class VelocityView;
  class PositionView;
  class SleepView;
  class SearchView;
  class RoundView;
  class HeldFrictionView;
  class ImpactView;
  class ApproachView;
  class StepLimitView;
  class StepSearchView;
  class TurningView;
  class SweptView;
  class SlidingView;

  // ---- The bodies and the step (Mechanics.cpp) --------------------------------------------------

  // Moves the bodies to the state (Kinematics::Unpack), and tells the searches kept where they
  // moved.
  void Unpack(const Eigen::VectorXd& state);
  // The failure of an evaluation whose derivative holds a value that is no number.
  DynamicsError NoAcceleration(const Eigen::VectorXd& derivative) const;
  // Works out the bodies' and points' kinematics, then the records' measures and turns.
  void UpdateKinematics();
  // Unpack and UpdateKinematics, unless the bodies already stand at the state.
  void MoveTo(const Eigen::VectorXd& state);
  void AddForces(const Context& context);
  // `flagsStand`: the contacts' flags were refreshed at these rows and velocities, and need
  // not be again.
  void FinishAccept(bool flagsStand = false);
  // Where the pulleys read a point: its position.
  auto PointPosition() const {
    return [this](int point) -> const Eigen::Vector2d& { return kin_.points[point].pos; };
  }
  // How the body moves over a step of length h (Kinematics::MotionOver).
  StepMotion MotionOver(int body, double h) const {
    return kin_.MotionOver(body, h, Outline(body).reach);
  }

  // ---- The rows and their solves (ConstraintRows.cpp, ConstraintSolve.cpp, Mechanics.cpp) -------

  // Which contact points a build gives rows: every point a solve, an impact or a projection
  // may take up, or only those within the contact gap, the only ones whose rows can count as
  // touching or leaving (what the first build, made before the run is set up, is for).
  enum class ContactRowsFor : uint8_t { Solves, Flags };
  void BuildRows(const Context& context, ContactRowsFor scope = ContactRowsFor::Solves);
  // J v of the row: asked of every contact row several times a step, it is made in place.
  double RowRate(const Row& row) const {
    return dynamics::RowRate(row, build_.entries.data(), kin_.velocity);
  }
  double Gap(const Row& row, bool rate) const;
  // The rate above which a closed contact point counts as opening.
  double OpeningSpeed() const;
  // The acceleration that brings a resting contact row, at its rate, back to rest within a
  // frame.
  double RestingDrift(const Row& row, double rate) const;
  // Selects the rows of the solve after a build, unless the build kept the rows of the last
  // selection as they were.
  void SelectBuiltRows();
  // Has the selection flag the redundant rows of its set anew (and their slots), and warns of
  // their records.
  void FindRedundantRows();
  // Solves (J W J') x = b over the candidate rows with x bounded per row by the bounded solver
  // (see BoundedSolver::Solve); returns x per row. `same`: the run of solves over the same rows
  // this one belongs to, if any.
  void SolveBounded(const std::vector<int>& rows, const Eigen::VectorXd& b,
                    const Eigen::VectorXd& lower, const Eigen::VectorXd& upper, Eigen::VectorXd& x,
                    std::vector<Bound>* start = nullptr, Pivoting pivoting = Pivoting::Exact,
                    Keeping keeping = Keeping::None, Passes passes = Passes::One,
                    const BoundedSolver::SameRows* same = nullptr);
  void MulJWJt(const std::vector<int>& rows, const Eigen::VectorXd& x, Eigen::VectorXd& out) {
    solves_.Multiply(rows, x, out);
  }
  // Factorises J W J' over the rows by groups (see RowSolves::FactoriseByGroups).
  void FactoriseByGroups(const std::vector<int>& rows);
  void SolveAccelerations();
  // Whether the bodies, or at least their rows, stand where the last projection left them, and
  // the evaluation need not move them or build their rows anew.
  bool StandsAsProjected(double time, const Eigen::VectorXd& state) const;
  bool RowsStandAsProjected(double time, const Eigen::VectorXd& state) const;
  // Adds each row's multiplier times its entries to the forces given, per free coordinate, keeps
  // it on the row and its record, and flags the rows it saturates: whether the rows solved are
  // all plain equalities.
  bool ApplyMultipliers(double* forces);
  void SolveVelocities(Eigen::VectorXd& state);
  void ComputeB(bool again = false);

  // ---- Contacts (ContactRows.cpp) ---------------------------------------------------------------
  // Find pairs, narrow phase, prepare rows, solve with friction, store what happened; impacts
  // resolved at the state a collision was located at.

  void SetUpContacts();
  void RefreshContacts();
  // Sleeping (the stage itself in contacts/Sleep.h): bodies at rest in contact only are left out
  // of the motion until something awake comes near them or the forces on them change.
  void SetUpSleep();
  bool Immobile(int body) const { return kin_.bodies[body].dof < 0 || sleep_.Asleep(body); }
  void WakeWhereForcesChanged();
  void UpdateSleep(Eigen::VectorXd& state);
  bool Collides(int a, int b) const;
  // The contacts where the bodies stand (the search itself in contacts/ContactFinder.h).
  void FindContacts();
  // The contacts where the bodies are, with sleeping islands that something came near woken.
  void FindAwakeContacts();
  // The contacts and which of them touch, without their rows: all that their event values need.
  // The rows of the last build no longer stand for them.
  void FindContactGaps();
  // Lists the kept pairs of the contacts' flags (ContactFlags::KeptPairs) from the lists kept
  // between steps.
  void ListKeptPairs();
  // The search in use, where it was made where the bodies stand; null where it was not.
  const FoundContacts* SearchHere() const { return kept_.SearchHere(colliders_, kin_.q); }
  const std::vector<double>* ReachHere() const;
  // Per point of the search in use, its ContactFlags flags.
  const std::vector<char>& PointFlags() const {
    return contactFlags_.PointFlags(kept_.InUse(), kept_.Points());
  }
  const contact::BodyOutline& Outline(int body) const { return colliders_.Outline(body); }
  // The contacts' rows (the stage itself in contacts/ContactRowBuilder.h), made of the arrays
  // it reads and writes, as they stand.
  void BuildContactRows(ContactRowsFor scope);
  // How far apart a contact point of two bodies may be and still have a row.
  double RowedGap(const std::vector<double>* reach, int a, int b) const;
  void RefreshContactFlags();
  // Sets gamma of the contact rows to solve, from the velocities where they were built.
  void ContactAccelerationTerms();
  void SolveContactRounds();
  void ResolveImpacts(Eigen::VectorXd& state);
  void ContactEventValues(std::vector<double>& values);
  void ReportOverlap(double time);
  // Collisions found ahead of a fast step (the stage itself in contacts/HeldApproaches.h): the
  // points near enough to close within the step are held to their gap, and the impulses that
  // held them remembered.
  void HoldApproaches(double step);
  void RememberHeldApproaches();
  // Counts the touching manifolds of each body, then answers whether a fast step may stop a
  // sliding manifold's slip (see HeldApproaches::MayStopSlip).
  void CountTouchingManifolds();
  bool MayStopSlip(const ContactManifold& m);
  // Makes a fast run's slowly slipping manifolds stick, or lets them slide on (FastRunSlips):
  // whether any changed, and the solve is to be made again.
  bool StickTurningSlips();
  void LetSlippedFrictionGo();

  // ---- Sweeps (ContactSweeps.cpp, the stage itself in sweeps/SweptSolve.h) ----------------------
  // Projected Gauss-Seidel over the contact rows.

  bool SweepsApply(const std::vector<int>& rows) const;
  bool SweepsApplyAhead(const std::vector<int>& rows) const;
  bool SweepAccelerations();
  bool SweepVelocities(const std::vector<int>& rows, Eigen::VectorXd& state);

  Model model_;
  Kinematics kin_;  // the bodies' coordinates and velocities, kinematics and inverse masses
  double time_ = 0;
  double frameStep_ = 0;
  // The applied forces per free coordinate, with those the contact solve starts from.
  AppliedForces applied_;
  RowBuild build_;  // the rows, their entries, slots and selection, as the last build made them
  Eigen::VectorXd solveB_, solveLower_, solveUpper_, solveX_, free_;  // buffers of Derivative
  // Per row of the solve its resting drift, which the friction rounds after the first read
  // again (ComputeB).
  Eigen::VectorXd solveDrift_;
  bool linearProjection_ = false;  // the last evaluation's rows are all plain equalities
  // The points touching where a fast run's step began (its projection's), sorted.
  std::vector<ContactKey> touchingBefore_;
  std::vector<int> chordRows_;  // the rows the projection's factorisation was made for
  // The present factorisation is that of chordRows_ at the last evaluation's positions.
  bool chordReady_ = false;
  VelocityProjection velocities_;
  PositionProjection positions_;
  PulleyEvents pulleys_;
  bool stateFreeEvents_ = false;  // no event value depends on the state
  std::vector<Warning> warnings_;
  RecordOutputs outputs_;  // what each record reports, and the no-slip records' references
  PlainPins pins_;  // pins in the world's frame at constant goals, whose rows take the short path
  double projectedTime_ = -1;
  // The kinematics are still those of the state the last projection left (worlds of plain pins
  // alone, where nothing else moves the bodies between).
  bool kinematicsProjected_ = false;
  Eigen::VectorXd projectedState_;
  CurvedSlots curvedSlots_;
  // Contacts: which bodies collide and with what outline, how near they are followed, the
  // searches with their points and manifolds, and the pair bookkeeping that outlives a step.
  Colliders colliders_;
  ContactSettings settings_;
  ContactFinder finder_;       // the search, with the pairs kept from search to search
  StepLimit stepLimit_;        // the step limit, with the pairs whose swept boxes meet
  KeptSearches kept_;          // the last search and the one before it, one of them in use
  ContactFlags contactFlags_;  // which points touch and leave, and which manifolds slide, by key
  ContactEvents contactEvents_;
  Impacts impacts_;
  ContactReports reports_;  // the last evaluation's contacts, as the formulas read them
  ContactRowBuilder contactRows_;
  FrictionRounds rounds_;  // with the forces and bounds they carry from one solve to the next
  HeldFriction heldFriction_;
  ContactStageTimes contactTimes_;
  LeftOutBodies leftOut_;  // see LeaveOut
  Sleep sleep_;
  SweptSolve sweeps_;  // the solve of a swept pile, with the rows it sweeps and what it found
  int64_t exactPileSolves_ = 0;
  bool velocitiesSwept_ = false;    // the last projection of the velocities was swept
  HeldApproaches approaches_;       // the approaches a fast step held, and the slips it stopped
  ConstantSlides constantSlides_;   // the slides fast steps follow in closed form
  std::vector<char> heldByRecord_;  // per body: a record's point is on it
  FastRunSlips slips_;              // the slips a fast run's evaluations turned or let go

  // The arrays that the records' rows (rows/RecordRows.h) and the contacts' rows
  // (contacts/ContactRowBuilder.h) read and write, and the bodies as the contacts' events read
  // them (contacts/ContactEvents.h): made once, after every member they refer to, for a small
  // scene builds its rows at every trial of a step. They are why a world is never copied.
  const RecordRowArrays recordRowArrays_{
      model_,      kin_.bodies,    kin_.points,  kin_.q,   kin_.v,       kin_.velocity, build_.rows,
      build_.made, build_.entries, build_.slots, outputs_, curvedSlots_, pins_};
  const ContactRowArrays contactRowArrays_{build_.rows,    build_.entries,    build_.made,
                                           kept_.Points(), kept_.Manifolds(), kin_.q,
                                           kin_.bodies,    kin_.invMass,      colliders_};
  const EventBodies eventBodies_{kin_.q, kin_.v, kin_.bodies, kin_.acceleration, kin_.DofCount()};
  // The solves of J W J' over the rows: products, factorisations and bounded solves (the stage
  // itself in factorisation/RowSolves.h), over the same arrays.
  RowSolves solves_{RowSolveArrays{build_.rows, build_.entries, kin_, pins_, build_.entryLayout,
                                   build_.entryValues}};
};

}  // namespace yb::dynamics
