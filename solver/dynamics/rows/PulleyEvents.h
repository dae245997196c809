#pragma once
// Rods through more than two points are pulleys: the rope is the path length through its points,
// and where one of its segments runs into a pulley point the path has a kink the motion cannot be
// continued across. Each segment's direction at the last accepted state is kept; the segment's
// length along it, less a reach, is an event value that closes as a load comes onto the point.

#include <algorithm>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/DynamicsError.h"
#include "solver/dynamics/Model.h"

namespace yb::dynamics {

class PulleyEvents {
 public:
  // Takes the model's rods through more than two points as its pulleys, each segment pointing
  // along +x until its points say otherwise, and records their directions where the points stand
  // (positionOf(point), a point's position). The reach grows with the largest coordinate of any
  // pulley's point, so that it stays above the rounding of the positions.
  template <class PositionOf>
  void SetUp(const Model& model, const PositionOf& positionOf) {
    double largest = 1;
    for (size_t c = 0; c < model.constraints.size(); ++c) {
      const Constraint& record = model.constraints[c];
      if (record.kind != ConstraintKind::Rod || record.points.size() <= 2) continue;
      pulleys_.push_back(Pulley{static_cast<int>(c), static_cast<int>(directions_.size())});
      directions_.resize(directions_.size() + record.points.size() - 1, Eigen::Vector2d(1, 0));
      for (int point : record.points)
        largest = std::max(largest, positionOf(point).template lpNorm<Eigen::Infinity>());
    }
    reach_ = 1e-9 * largest;
    RecordDirections(model, positionOf);
  }

  bool Empty() const { return pulleys_.empty(); }
  // How many event values the pulleys add: one per segment.
  int EventCount(const Model& model) const;

  // Keeps each segment's direction where the points stand, at an accepted state.
  template <class PositionOf>
  void RecordDirections(const Model& model, const PositionOf& positionOf) {
    for (const Pulley& pulley : pulleys_) {
      const std::vector<int>& points = model.constraints[pulley.constraint].points;
      for (size_t k = 1; k < points.size(); ++k) {
        const Eigen::Vector2d d = positionOf(points[k]) - positionOf(points[k - 1]);
        const double length = d.norm();
        // A segment of no length keeps the direction it had.
        if (length > 0) directions_[pulley.first + k - 1] = d / length;
      }
    }
  }

  // Appends each segment's length along its direction at the last accepted state, less the
  // reach: it closes when a load comes onto a pulley point.
  template <class PositionOf>
  void AppendEventValues(const Model& model, const PositionOf& positionOf,
                         std::vector<double>& values) const {
    for (const Pulley& pulley : pulleys_) {
      const std::vector<int>& points = model.constraints[pulley.constraint].points;
      for (size_t k = 1; k < points.size(); ++k) {
        const Eigen::Vector2d d = positionOf(points[k]) - positionOf(points[k - 1]);
        values.push_back(directions_[pulley.first + k - 1].dot(d) - reach_);
      }
    }
  }

  // The constraint whose pulley the event value of that index is one of, the values laid out as
  // one per constraint first and then the pulleys' (AppendEventValues); else kNone.
  int PulleyOfEvent(const Model& model, int index) const { return Segment(model, index).first; }
  // The error a run ends with when the pulley event value of that index has closed at `time`: it
  // names the rope and the load's body.
  DynamicsError Reached(const Model& model, int index, double time) const;

 private:
  // The pulley and the segment (0 from the rope's first point to its second) of an event value;
  // the constraint is kNone for any other value.
  std::pair<int, int> Segment(const Model& model, int index) const;

  // Per pulley its constraint and where its segments' directions begin in directions_.
  struct Pulley {
    int constraint, first;
  };
  std::vector<Pulley> pulleys_;
  // Each segment's direction at the last accepted state (a segment that turns back along it has
  // run into its pulley point).
  std::vector<Eigen::Vector2d> directions_;
  double reach_ = 0;  // how near a load comes to a pulley point before it counts as there
};

}  // namespace yb::dynamics
