/*
 * Turns the points' current normal forces into sliding friction and adds it to the force vector,
 * so a second call on the same vector counts the friction twice.
 */
#include "solver/dynamics/friction/KineticFriction.h"

#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {
namespace {

using detail::Cross;
using Eigen::Vector2d;

void AddContactForce(const std::vector<BodyKin>& bodies, const std::vector<double>& q,
                     Eigen::VectorXd& applied, int body, const Vector2d& point,
                     const Vector2d& force) {
  const int dof = bodies[body].dof;
  if (dof < 0) return;
  // Positions are indexed by body but forces by `dof`, so the two offsets are not interchangeable.
  const Vector2d arm = point - Vector2d(q[3 * body], q[3 * body + 1]);
  applied[dof] += force.x();
  applied[dof + 1] += force.y();
  applied[dof + 2] += Cross(arm, force);
}

}  // namespace

void ApplyKineticFriction(std::span<ContactManifold> manifolds,
                          std::span<const ContactPoint> points, const std::vector<BodyKin>& bodies,
                          const std::vector<double>& q, Eigen::VectorXd& force) {
  for (ContactManifold& m : manifolds) {
    if (!m.touching || m.slide == 0) continue;
    // The sum restarts on each call; manifolds skipped above keep their earlier value.
    m.friction = 0;
    for (int k = m.first; k < m.first + m.count; ++k) {
      // With slide 1, coefficient 0.5 and normal force 10, f is -5: b is pushed 5 against the
      // tangent, a 5 along it.
      const double f = -m.slide * m.kineticFriction * points[k].force;
      m.friction += f;
      AddContactForce(bodies, q, force, m.b, points[k].point, f * m.Tangent());
      AddContactForce(bodies, q, force, m.a, points[k].point, -f * m.Tangent());
    }
  }
}

}  // namespace yb::dynamics
