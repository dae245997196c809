#pragma once
// Runs a mechanical system in time: Euler with a fixed step, or Kutta-Merson (fourth order with
// its embedded error estimate) with a fixed step or a step chosen under the integrator error.
// After every accepted step positions and velocities are projected back onto the constraints.
// Conditions that change sign inside a step (activation conditions, one-sided constraints coming
// into contact, pause conditions) are located in time, and the step ends there.

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/Mechanics.h"
#include "solver/dynamics/RunSettings.h"

namespace yb::dynamics {

// The values recorded for every body each frame.
struct BodyFrame {
  double x, y, r, vx, vy, vr, cos, sin;
};

struct ConditionEvent {
  int condition;
  double time;
  bool pause;
};

struct RunStatistics {
  int64_t accepted = 0, rejected = 0, evaluations = 0, located = 0;
  // The steps that islands split off from the world took inside the world's own steps (see
  // AdvanceTo); `accepted` counts the world's steps alone.
  int64_t islandSteps = 0;
};

class Simulation {
 public:
  // The world starts at the time given.
  Simulation(Model model, RunSettings settings, double start = 0);

  Mechanics& GetMechanics() { return mechanics_; }
  const Mechanics& GetMechanics() const { return mechanics_; }
  const RunSettings& Settings() const { return settings_; }
  double Time() const { return time_; }
  // Coordinates then velocities of the free bodies, as the mechanics lays them out.
  const Eigen::VectorXd& State() const { return state_; }
  const RunStatistics& Statistics() const { return statistics_; }

  // A condition is watched while the world runs: the time its value changes sign is found
  // inside the step. A pause condition stops the run there.
  int AddCondition(Value condition, bool pause);
  const std::vector<ConditionEvent>& Events() const { return events_; }
  // The reports the run settings' warning switches ask for, each kind and constraint once.
  std::vector<Warning> Warnings() const;

  // Integrates up to the given time, or until a pause condition changes sign. Returns false
  // when paused. An island of bodies that nothing else can meet within a step and whose pairs
  // would cut the step short (a fast projectile nearing a wall) takes that step in a world of
  // its own, in the short steps it needs (in an accurate run, those its own error allows),
  // while the rest of the world takes it whole. A collider too thin for the speeds reached (a
  // step below SmallestStep would be needed to keep bodies from passing through it) raises
  // kErrTooThin naming it and the fastest body, unless thin colliders were allowed: then the
  // steps stay at the smallest, and a body may pass through it.
  bool AdvanceTo(double time);
  // The shortest step the run takes: a contact needing shorter ones is refused.
  double SmallestStep() const;
  void AllowThinColliders() { allowThin_ = true; }
  // Runs one animation step; the frame's values are those at its end.
  bool NextFrame(std::vector<BodyFrame>& frame);
  // Something the formulas read from outside the world (an input's value) has changed: the
  // evaluation at the end of the last frame no longer answers for the next step's start.
  void ForgetEvaluation() { k1Ready_ = false; }

 private:
  // One step from the current state; the error estimate is zero for Euler.
  void Step(double h, Eigen::VectorXd& result, double& error);
  void ConditionValues(double time, const Eigen::VectorXd& state, std::vector<double>& values);
  // The first index whose value crosses in the way that counts, or -1.
  int FirstCrossing(const std::vector<double>& before, const std::vector<double>& after,
                    double& fraction) const;
  double LocateCrossing(int index, double h, Eigen::VectorXd& result, std::vector<double>& values);
  std::pair<double, double> LandingBand(int index) const;
  double FollowStoppedSlips(int index);
  double LandingDistance() const;
  bool StopSlowSlides();
  void EvaluateStart();
  void ProjectState();
  DynamicsError StepTooSmall() const;
  DynamicsError Stalled() const;
  // The short steps of a frame's run (see the definition of Stalled's rule).
  struct ShortSteps {
    int inARow = 0;         // short steps in a row, after which a step may be taken as a jump
    int sinceProgress = 0;  // short steps since the last step that got the run further
  };
  void CountStep(double h, bool shortStep, bool located, ShortSteps& steps) const;
  int LimitingBody() const;
  // Whether a step that misses the error met a jump of the derivative (see the definition).
  bool Jumped(double h, double error, int shortSteps) const;
  DynamicsError TooThin(double needed) const;
  double AssemblyTolerance(const Eigen::VectorXd& state) const;
  DynamicsError OffTheConstraints(double residual, double tolerance) const;
  void Accept(double h, Eigen::VectorXd& state);
  void AllowErrorOfNextStep();
  double StepToward(double remaining) const;
  // Whether the next fast step may be taken as one that moves nothing (see the definition).
  bool Rests();
  void Rest(double h, ShortSteps& shortSteps);
  static bool ConstantRecords(const Model& model);
  bool AtRest(double h) const;
  // Splitting islands off (see SplitLimit).
  static bool Splittable(const Model& model);
  double SplitLimit(double h);
  void StepIslands(double h, Eigen::VectorXd& result);
  struct SplitIsland;
  void StepIsland(Simulation& world, const SplitIsland& island, double h, Eigen::VectorXd& result);
  bool IslandWorldGoesOn(const Simulation& world, const SplitIsland& island) const;
  std::unique_ptr<Simulation> IslandWorld(const SplitIsland& island) const;
  void Evaluated();

  Mechanics mechanics_;
  RunSettings settings_;
  double time_ = 0;
  Eigen::VectorXd state_;
  double step_;  // the next variable step
  // The share of the step before a located crossing that the step after it starts at, as the
  // last such step showed; and the step before the crossing whose next step has yet to show it.
  double afterCrossing_ = 1.0;
  double crossedStep_ = 0;
  // The last variable step tried: when it started, how long it was and its error.
  struct Tried {
    double time = -HUGE_VAL, step = 0, error = 0;
  } tried_;
  // The free coordinate whose error was the largest in the last step tried, or kNone.
  int worstCoordinate_ = kNone;
  std::vector<Value> conditions_;
  std::vector<bool> pauses_;
  std::vector<double> conditionValues_;
  std::vector<ConditionEvent> events_;
  int activationCount_ = 0;
  RunStatistics statistics_;
  std::vector<Warning> ownWarnings_;
  Eigen::VectorXd k1_, k2_, k3_, k4_, k5_, scratch_;
  // Whether k1_ holds the evaluation at the present time and state, and whether that evaluation
  // read the collisions of the frame (then it is made anew once they are forgotten).
  bool k1Ready_ = false;
  bool k1ReadCollisions_ = true;
  Eigen::VectorXd trial_;  // a trial step of locating a crossing
  Eigen::VectorXd result_;         // the step being taken
  std::vector<double> values_;     // its condition values
  Eigen::VectorXd estimate_;  // a step's error estimate
  Eigen::VectorXd whole_;  // a step's error estimate before the projection's part is taken out
  std::vector<double> previousValues_;  // the condition values before the last accepted step
  // The slides a located stop follows, and the condition values where its step starts.
  std::vector<ContactKey> followedSlips_;
  std::vector<double> startValues_;
  double previousStep_ = 0;  // the last accepted step, 0 where it ended at a located crossing
  double slidesStoppedAt_ = NAN;  // the time StopSlowSlides last looked at
  std::vector<double> lengthScale_;  // per free coordinate, for the error estimate
  bool allowThin_ = false;
  // The last step was taken whole with every body asleep from its start to its end.
  bool settled_ = false;
  bool constantRecords_ = false;  // see ConstantRecords
  bool locating_ = false;         // a crossing is being located
  Eigen::VectorXd freeAcceleration_;
  // Whether the world's records allow an island to be split off: no joint, spring, force or
  // field between bodies, no formula (see Splittable).
  bool splittable_ = false;
  // The islands split off for the step being taken: their moving bodies, and the fixed ones
  // they may meet.
  struct SplitIsland {
    std::vector<int> moving, fixed;
  };
  std::vector<SplitIsland> split_;
  // The worlds the islands split off in the last step took it in, kept for their next; and, in
  // such a world, the island's bodies.
  std::vector<std::unique_ptr<Simulation>> islandWorlds_;
  std::vector<int> islandMoving_, islandFixed_;
  std::vector<int> leftOutScratch_;  // buffer of SplitLimit
  std::vector<int> k1LeftOut_;       // the bodies left out of the contacts when k1_ was evaluated
  std::vector<Warning> islandWarnings_;  // what the islands' own worlds reported
};

}  // namespace yb::dynamics
