#pragma once
// The kinetic friction of the sliding manifolds, made from their points' normal forces and added
// to the applied forces: a step of each friction round, and of a swept pile's sweeps, since the
// normal forces it comes from change from one to the next.

#include <span>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/BodyKin.h"
#include "solver/dynamics/contacts/ContactSet.h"

namespace yb::dynamics {

// Every touching manifold that slides: friction opposes the slip, at each point by its normal
// force. Writes each such manifold's friction, and adds its force and torque on both bodies to
// `force` (per free coordinate; a fixed body takes none), the arm taken from the body's centre
// of mass in `q` (three coordinates per body).
void ApplyKineticFriction(std::span<ContactManifold> manifolds,
                          std::span<const ContactPoint> points, const std::vector<BodyKin>& bodies,
                          const std::vector<double>& q, Eigen::VectorXd& force);

}  // namespace yb::dynamics
