#pragma once
// The rows of the contacts: a one-sided row per point on its manifold's normal, a friction row
// per manifold along its tangent, appended after the records' rows. It keeps the last build
// that stood first in the rows, so that a build at the same search and for the same points
// only sets those rows back to how they were made. The rows, entries, points, manifolds and
// bodies' kinematics are read as the arrays given to each call: a pile builds a row for every
// point at every step, and a call per row or entry would cost a good part of the row.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/BodyKin.h"
#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/contacts/Colliders.h"
#include "solver/dynamics/contacts/ContactKey.h"
#include "solver/dynamics/contacts/ContactSet.h"
#include "solver/dynamics/rows/Row.h"

namespace yb::dynamics {

// What a build of contact rows reads and writes, whole, filled once per build.
struct ContactRowArrays {
  LargeVector<Row>& rows;
  LargeVector<std::pair<int, double>>& entries;
  int& builtRows;  // rows made so far by the build in progress
  LargeVector<ContactPoint>& points;
  LargeVector<ContactManifold>& manifolds;
  const std::vector<double>& q;  // per body, centre of mass: x, y, rotation
  const std::vector<BodyKin>& bodies;
  const Eigen::VectorXd& invMass;  // per free coordinate
  const Colliders& colliders;      // the reach of each body's outline
};

class ContactRowBuilder {
 public:
  // The rows of the points within `apart`, or touching (`flags`, per point), or whose keys
  // are among those `closed` where a projection began or `held` by the position projection,
  // and the friction rows of their manifolds, made after the `builtRows` rows made so far.
  // At the same `search` and for the same points, the last build's rows are brought back.
  // Inline: a small scene builds at every trial of a step, mostly with no point or the rows of
  // the last build, where a call of its own would cost as much as the build.
  void Build(const ContactRowArrays& arrays, const std::vector<char>& flags, double apart,
             const std::vector<ContactKey>& closed, const std::vector<ContactKey>& held,
             int64_t search) {
    const int firstRow = arrays.builtRows;
    detail::SetFlags(manifoldRowed_, arrays.manifolds.size(), 0);
    rowedPoints_.clear();
    if (!arrays.points.empty()) FindRowedPoints(arrays.points, flags, apart, closed, held);
    for (ContactManifold& m : arrays.manifolds)
      m.frictionRow = -1;
    if (Restore(arrays, flags, firstRow, search)) return;
    Append(arrays, flags, firstRow, search);
  }
  // The one-sided row of a point on its manifold's normal, appended to the rows.
  Row& AddNormalRow(const ContactRowArrays& arrays, int point, bool touching);
  // Sets gamma of the contact rows among `selected` from the velocities `v` (per body, as the
  // positions), at the positions the rows were built at.
  static void AccelerationTerms(const ContactRowArrays& arrays, const std::vector<double>& v,
                                const std::vector<int>& selected);

 private:
  void FindRowedPoints(LargeVector<ContactPoint>& points, const std::vector<char>& flags,
                       double apart, const std::vector<ContactKey>& closed,
                       const std::vector<ContactKey>& held);
  bool Restore(const ContactRowArrays& arrays, const std::vector<char>& flags, int firstRow,
               int64_t search);
  void Append(const ContactRowArrays& arrays, const std::vector<char>& flags, int firstRow,
              int64_t search);

  std::vector<char> manifoldRowed_;  // buffer of Build: a point of it has a row
  std::vector<int> rowedPoints_;     // buffer of Build: the points given a row
  // The last build of contact rows that stood first in the rows: its search, the points it gave
  // a row, and how many rows and entries it made. search is -1 when no such build stands.
  struct Made {
    int64_t search = -1;
    std::vector<int> points;
    size_t rows = 0, entries = 0;
  };
  Made made_;
};

}  // namespace yb::dynamics
