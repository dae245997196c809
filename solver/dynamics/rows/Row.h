#pragma once
// A scalar row of the constrained equations, J a = gamma on the accelerations: a record's goal,
// a contact point's normal or a manifold's friction. Every stage that builds, selects, solves or
// projects the rows reads them as this record; the entries of J it spans are kept apart, in one
// list for all rows.

#include <cstdint>
#include <utility>

#include <Eigen/Core>

#include "solver/dynamics/Model.h"

namespace yb::dynamics {

// What a row holds to: the positions, the velocities or the accelerations.
enum class RowLevel : uint8_t { Position, Velocity, Acceleration };

struct Row {
  int constraint = 0;
  int goal = 0;
  int sub = 0;   // which of the record's rows for this goal
  int slot = 0;  // the place of (constraint, goal, sub) among all the rows the records can make
  Component component = Component::X;
  RowLevel level = RowLevel::Position;
  bool oneSided = false;                 // admissible side g >= 0, lambda >= 0
  bool candidate = true;                 // takes part in the solve
  // Contact rows: the contact point (normal rows) or manifold (friction rows) they stand for.
  // (Its members are ordered so that a row holds no padding: a pile's rows are many.)
  int contact = -1;
  double lower = -1e300, upper = 1e300;  // bounds on lambda
  int begin = 0, count = 0;              // Jacobian entries
  double g = 0;                          // position residual (position rows) or one-sided gap
  double velocityTarget = 0;             // wanted J v
  double gamma = 0;                      // wanted J a
  double lambda = 0;
  bool redundant = false;
  bool saturated = false;
  bool friction = false;
  // Contact rows of a fast run's velocity projection: the point is not in contact, and may
  // approach by no more than its gap over the step (velocityTarget).
  bool speculative = false;
  // Contact rows: the small compliance that keeps a statically indeterminate stack solvable.
  double compliance = 0;
  // Contact rows: the overlap their projection can always bring them within. The rows of a
  // stack repeat each other, and their compliance makes the last digits converge slowly: a
  // tiny part of the bodies' size, far below anything seen, is what they are held to.
  double reachable = 0;
};

// J v of the row, from the entries (coordinate, value) of all the rows.
inline double RowRate(const Row& row, const std::pair<int, double>* entries,
                      const Eigen::VectorXd& velocity) {
  double rate = 0;
  for (int i = row.begin; i < row.begin + row.count; ++i)
    rate += entries[i].second * velocity[entries[i].first];
  return rate;
}

}  // namespace yb::dynamics
