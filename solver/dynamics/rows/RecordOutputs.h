#pragma once
// What each record reports after an evaluation, which the meters and the formulas read: the force
// it exerts in each component, the coordinate and rate of a two-ended record, the turn between
// its first and last points. The forces of an evaluation are summed aside and published whole
// when it ends, so that a formula read while it runs sees the last evaluation's.
//
// It keeps, too, what the no-slip records need between evaluations: the coordinate a gear or rack
// held at the start, and the last angle of a gear's line of centres, unwrapped across turns.

#include <vector>

#include "solver/dynamics/Model.h"

namespace yb::dynamics {

class RecordOutputs {
 public:
  // Every output zero, one per record (three forces each); finds the records whose goals load
  // the bodies, those whose coordinate and rate mean something, and the goal that limits each
  // record's kinematic drive.
  void SetUp(const Model& model);

  // The records with force or power goals, which load the bodies.
  const std::vector<int>& Loading() const { return loading_; }
  // The rotational, linear and rod records with two points or more.
  const std::vector<int>& Measured() const { return measured_; }
  // The last force goal marked as a limit of a record with a kinematic drive, or kNone.
  int DriveLimit(int record) const { return driveLimit_[record]; }

  // The forces of the last evaluation that finished; zero for a record that does not exist.
  double Force(int record, Component component) const;
  // Starts summing an evaluation's forces from zero.
  void StartForces() { nextForces_.assign(forces_.size(), 0.0); }
  void AddForce(int record, Component component, double value) {
    nextForces_[3 * record + static_cast<int>(component)] += value;
  }
  // The evaluation finished: its forces are those reported.
  void PublishForces() { forces_.swap(nextForces_); }
  // The forces summed so far, kept while something else sums forces of its own, and given back.
  std::vector<double> SummedForces() const { return nextForces_; }
  void RestoreSummedForces(std::vector<double>& summed) { nextForces_.swap(summed); }

  // Zero for a record that does not exist.
  double Coordinate(int record) const { return Of(coordinate_, record); }
  double Rate(int record) const { return Of(rate_, record); }
  double Turn(int record) const { return Of(turn_, record); }
  double TurnRate(int record) const { return Of(turnRate_, record); }
  void SetMeasure(int record, double coordinate, double rate) {
    coordinate_[record] = coordinate;
    rate_[record] = rate;
  }
  void SetTurn(int record, double turn, double turnRate) {
    turn_[record] = turn;
    turnRate_[record] = turnRate;
  }

  double GearReference(int record) const { return gearReference_[record]; }
  void SetGearReference(int record, double value) { gearReference_[record] = value; }

  // A gear's line of centres at an angle: taken as it is at the start, and after each accepted
  // step turned by the part of a turn it moved (so the angle keeps counting whole turns).
  void StartLineAngle(int record, double angle) { lineAngle_[record] = angle; }
  void FollowLineAngle(int record, double angle);
  // The angle equal to `angle` up to whole turns that lies within half a turn of the last one.
  double Unwrapped(int record, double angle) const;

 private:
  static double Of(const std::vector<double>& values, int record) {
    if (record < 0 || record >= static_cast<int>(values.size())) return 0.0;
    return values[record];
  }

  std::vector<double> forces_;  // per record, three components
  std::vector<double> nextForces_;
  std::vector<double> coordinate_, rate_;
  std::vector<double> turn_, turnRate_;
  std::vector<int> measured_;
  std::vector<int> loading_;
  std::vector<int> driveLimit_;
  std::vector<double> gearReference_;  // the no-slip coordinate at the start
  std::vector<double> lineAngle_;      // a gear's line of centres, unwrapped
};

}  // namespace yb::dynamics
