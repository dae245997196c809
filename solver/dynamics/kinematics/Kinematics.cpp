/*
 * Turns the model's bodies into flat arrays measured at each centre of mass and derives from them
 * the motion of every body and point. The constructor fills q and v; Unpack then overwrites the
 * free coordinates from an integration state, and Update must follow before the point records
 * match. Free bodies are reached through their dof, the index of their first coordinate, while q
 * and v are indexed by body. Unpack and Update both clear standing, so StandAt has to come after
 * them.
 */
#include "solver/dynamics/kinematics/Kinematics.h"

#include <cstring>

namespace yb::dynamics {

using namespace detail;

Kinematics::Kinematics(const Model& model) {
  const int bodyCount = static_cast<int>(model.bodies.size());
  if (bodyCount < 1) throw DynamicsError{kErrBadModel, "no background body"};
  q.assign(3 * bodyCount, 0.0);
  v.assign(3 * bodyCount, 0.0);
  bodies.resize(bodyCount);
  for (int i = 0; i < bodyCount; ++i) {
    const dynamics::Body& b = model.bodies[i];
    const bool fixed = i == kBackground || b.anchored != 0;
    if (!fixed) {
      if (!(b.mass > 0) || !(b.moment > 0) || !std::isfinite(b.mass) || !std::isfinite(b.moment))
        throw DynamicsError{kErrBadModel, "a free body needs a positive mass and moment"};
      // Numbers run on over free bodies only: background, free, anchored, free gives the free ones
      // dof 0 and 3, and dofCount_ 6.
      bodies[i].dof = dofCount_;
      dofCount_ += 3;
    }
    const Vector2d arm = Rotate(b.r, b.comX, b.comY);
    q[3 * i] = b.x + arm.x();
    q[3 * i + 1] = b.y + arm.y();
    q[3 * i + 2] = b.r;
    if (!fixed) {
      // The model gives the velocity at the reference point, so the turning about it is added: vr
      // = 2 with arm (0, 3) changes vx by -6. Fixed bodies keep zero velocity.
      v[3 * i] = b.vx - b.vr * arm.y();
      v[3 * i + 1] = b.vy + b.vr * arm.x();
      v[3 * i + 2] = b.vr;
    }
  }
  // Sized in a second pass because dofCount_ is final only once every body is numbered.
  invMass.resize(dofCount_);
  for (int i = 0; i < bodyCount; ++i) {
    const int dof = bodies[i].dof;
    if (dof < 0) continue;
    invMass[dof] = invMass[dof + 1] = 1.0 / model.bodies[i].mass;
    invMass[dof + 2] = 1.0 / model.bodies[i].moment;
  }
  velocity = State().tail(dofCount_);
}

Eigen::VectorXd Kinematics::State() const {
  Eigen::VectorXd state(2 * dofCount_);
  for (size_t i = 0; i < bodies.size(); ++i) {
    const int dof = bodies[i].dof;
    if (dof < 0) continue;
    for (int k = 0; k < 3; ++k) {
      state[dof + k] = q[3 * i + k];
      state[dofCount_ + dof + k] = v[3 * i + k];
    }
  }
  return state;
}

std::vector<double> Kinematics::LengthScales(const Model& model) const {
  // A moment of 8 and a mass of 2 give a rotation the scale 2, which makes an angle comparable
  // with a length.
  std::vector<double> scales(dofCount_, 1.0);
  for (size_t i = 0; i < bodies.size(); ++i)
    if (bodies[i].dof >= 0)
      scales[bodies[i].dof + 2] = std::sqrt(model.bodies[i].moment / model.bodies[i].mass);
  return scales;
}

bool Kinematics::Unpack(const Eigen::VectorXd& state) {
  standing = false;
  bool moved = false;
  for (size_t i = 0; i < bodies.size(); ++i) {
    const int dof = bodies[i].dof;
    if (dof < 0) continue;
    for (int k = 0; k < 3; ++k) {
      // Compared before the overwrite below; a change in velocity alone does not count as moved.
      moved = moved || q[3 * i + k] != state[dof + k];
      q[3 * i + k] = state[dof + k];
      v[3 * i + k] = state[dofCount_ + dof + k];
    }
  }
  velocity = state.tail(dofCount_);
  return moved;
}

bool Kinematics::StandsAt(const Eigen::VectorXd& state) const {
  // The sizes must agree before memcmp reads both buffers, and an empty state matches without
  // reading either.
  return standing && state.size() == standingState_.size() &&
         (state.size() == 0 ||
          std::memcmp(state.data(), standingState_.data(), sizeof(double) * state.size()) == 0);
}

void Kinematics::StandAt(const Eigen::VectorXd& state) {
  standingState_ = state;
  standing = true;
}

void Kinematics::Update(const Model& model) {
  standing = false;
  for (size_t i = 0; i < bodies.size(); ++i) {
    BodyKin& k = bodies[i];
    // The sine and cosine are redone only for a new angle; turned covers the first call, when no
    // rotation has been worked out.
    if (k.angle != q[3 * i + 2] || !k.turned) {
      k.angle = q[3 * i + 2];
      k.cos = std::cos(k.angle);
      k.sin = std::sin(k.angle);
      k.turned = true;
    }
    k.omega = v[3 * i + 2];
  }
  // What a point keeps of its record, once: every evaluation works out every point from it.
  if (points.size() != model.points.size()) {
    // Body, local offset and turn are read from the model only when the number of points changes.
    points.resize(model.points.size());
    for (size_t k = 0; k < model.points.size(); ++k) {
      const Point& p = model.points[k];
      const dynamics::Body& b = model.bodies[p.body];
      PointKin& pk = points[k];
      pk.body = p.body;
      pk.dof = bodies[p.body].dof;
      pk.local = Vector2d(p.x - b.comX, p.y - b.comY);
      pk.turn = p.r;
    }
  }
  for (PointKin& pk : points) {
    const int i = pk.body;
    const BodyKin& bk = bodies[i];
    const double angle = q[3 * i + 2], omega = v[3 * i + 2];
    // Worked out in locals and stored once.
    const double lx = pk.local.x(), ly = pk.local.y();
    const double ax = bk.cos * lx - bk.sin * ly, ay = bk.sin * lx + bk.cos * ly;
    pk.arm = Vector2d(ax, ay);
    pk.pos = Vector2d(q[3 * i] + ax, q[3 * i + 1] + ay);
    pk.vel = Vector2d(v[3 * i] - omega * ay, v[3 * i + 1] + omega * ax);
    // The part of the point's acceleration due to spin alone, towards the centre of mass: omega =
    // 2 and arm (3, 0) give (-12, 0).
    pk.quad = Vector2d(-omega * omega * ax, -omega * omega * ay);
    pk.angle = angle + pk.turn;
    pk.omega = omega;
  }
}

void Kinematics::BodyAcceleration(const Model& model, int index, double& ax, double& ay,
                                  double& ar) const {
  ax = ay = ar = 0;
  if (index < 0 || index >= static_cast<int>(bodies.size()))
    throw DynamicsError{kErrBadModel, "a formula names a body that does not exist"};
  const int dof = bodies[index].dof;
  // Until an evaluation has filled acceleration to the free coordinate count, the zeros set above
  // are the answer.
  if (dof < 0 || acceleration.size() != dofCount_) return;
  const dynamics::Body& b = model.bodies[index];
  const double angle = q[3 * index + 2], omega = v[3 * index + 2];
  const Vector2d arm = Rotate(angle, -b.comX, -b.comY);  // from the centre of mass to the point
  ar = acceleration[dof + 2];
  ax = acceleration[dof] - ar * arm.y() - omega * omega * arm.x();
  ay = acceleration[dof + 1] + ar * arm.x() - omega * omega * arm.y();
}

double Kinematics::KineticEnergy(const Model& model) const {
  double energy = 0;
  for (size_t i = 0; i < bodies.size(); ++i) {
    if (bodies[i].dof < 0) continue;
    const dynamics::Body& b = model.bodies[i];
    // These are centre of mass velocities, so the two energies add without a cross term.
    const double vx = v[3 * i], vy = v[3 * i + 1], w = v[3 * i + 2];
    energy += 0.5 * b.mass * (vx * vx + vy * vy) + 0.5 * b.moment * w * w;
  }
  return energy;
}

}  // namespace yb::dynamics
