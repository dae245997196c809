#include "solver/dynamics/rows/PulleyEvents.h"

#include <cstdio>
#include <string>

namespace yb::dynamics {

int PulleyEvents::EventCount(const Model& model) const {
  int count = 0;
  for (const Pulley& pulley : pulleys_)
    count += static_cast<int>(model.constraints[pulley.constraint].points.size()) - 1;
  return count;
}

std::pair<int, int> PulleyEvents::Segment(const Model& model, int index) const {
  int at = static_cast<int>(model.constraints.size());
  for (const Pulley& pulley : pulleys_) {
    const int segments = static_cast<int>(model.constraints[pulley.constraint].points.size()) - 1;
    if (index >= at && index < at + segments) return {pulley.constraint, index - at};
    at += segments;
  }
  return {kNone, 0};
}

DynamicsError PulleyEvents::Reached(const Model& model, int index, double time) const {
  const auto [constraint, segment] = Segment(model, index);
  const Constraint& record = model.constraints[constraint];
  const std::string name = !record.name.empty()
                               ? "\"" + record.name + "\""
                               : "Constraint[" + std::to_string(record.id != kNone ? record.id
                                                                                   : constraint) +
                                     "]";
  // The load is the body at the rope's end of the segment that ran out; between two pulley
  // points, the one that is not the background.
  const std::vector<int>& points = record.points;
  const int last = static_cast<int>(points.size()) - 1;
  int load = segment == 0 ? points[0] : points[segment + 1];
  if (segment != 0 && segment + 1 != last && model.points[load].body == kBackground)
    load = points[segment];
  char when[64];
  std::snprintf(when, sizeof when, "%.6g", time);
  DynamicsError error{kErrSingular, "at t = " + std::string(when) + " s a load on the rope " +
                                        name +
                                        " has reached a pulley point: the rope cannot pass over "
                                        "its pulley, so the motion cannot go on"};
  // The rope is what holds the load there (its length may be what drew it up); the load is
  // named with it.
  error.constraint = constraint;
  error.body = model.points[load].body;
  return error;
}

}  // namespace yb::dynamics
