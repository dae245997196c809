#pragma once
// What the contact formula functions read of the contacts: per body, the pairs of bodies it
// touches, with the forces the last evaluation of the accelerations found, and the pairs that
// struck it since the frame began, with their impulses. Pairs are numbered from 1, in the order
// the contacts were reported.

#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/Model.h"
#include "solver/dynamics/contacts/ContactSet.h"
#include "solver/dynamics/contacts/Touch.h"
#include "solver/dynamics/impacts/Impacts.h"

namespace yb::dynamics {

// One pair of a body, as a formula reads it: the other body, where they meet, and the forces or
// the impulse on the body.
struct ContactReport {
  int other = kNone;
  Eigen::Vector2d location{0, 0};
  Eigen::Vector2d force{0, 0};     // the normal force on the body (contacts)
  Eigen::Vector2d friction{0, 0};  // the friction force on the body (contacts)
  Eigen::Vector2d impulse{0, 0};   // the impulse on the body (collisions)
};

class ContactReports {
 public:
  // After an evaluation of the accelerations: each touching manifold, at the mean of its points
  // with the sum of their normal forces and its friction, then the contacts the sleeping bodies
  // fell asleep in.
  void Report(const LargeVector<ContactManifold>& manifolds,
              const LargeVector<ContactPoint>& points, const std::vector<Touch>& sleeping);
  // Where nothing but what sleeps touches: no contact of an earlier evaluation is reported as if
  // it still were.
  void ReportSleeping(const std::vector<Touch>& sleeping) { touches_ = sleeping; }
  // Reports the contacts of another world of the same bodies beside these.
  void Take(const ContactReports& other) {
    touches_.insert(touches_.end(), other.touches_.begin(), other.touches_.end());
  }
  const std::vector<Touch>& Touches() const { return touches_; }

  int ContactPairCount(int body) const;
  bool ContactPair(int body, int pair, ContactReport& out) const;
  // The same of the collisions recorded (Impacts::Recorded).
  static int CollisionPairCount(const std::vector<Impacts::Impact>& recorded, int body);
  static bool CollisionPair(const std::vector<Impacts::Impact>& recorded, int body, int pair,
                            ContactReport& out);

 private:
  std::vector<Touch> touches_;  // of the last evaluation of the accelerations
};

}  // namespace yb::dynamics
