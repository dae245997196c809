// Contacts of a fast run solved by sweeps: each evaluation starts from the forces of the last
// one, so that a pile at rest costs a bounded number of sweeps, each linear in its contacts,
// where the exact solve costs a factorisation of the whole pile per pivot.

#include "solver/dynamics/sweeps/PileSweeps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <Eigen/Eigenvalues>

#include "solver/contact/KeyCursor.h"
#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

using namespace detail;

namespace {

// Sweeps that end further than this many times their tolerance from settling are a pile too
// tall for them (its weight would need thousands to come down): it is solved exactly instead.
constexpr double kUnsettled = 1e4;

// The least forces, none pulling, of supports reaching a body along the given directions (its
// rows' entries on its coordinates), that make up the load: y solves (G G') y = load on the
// directions G its supports reach, and the forces are G' y; a support that would pull is left
// out and the rest solved again. Each support's force goes into `force` at its index; the
// supports that push are those left.
void HoldWithLeastForces(const Eigen::Vector3d& load, std::vector<int>& supports,
                         std::vector<Eigen::Vector3d>& reach, Eigen::VectorXd& force) {
  while (!supports.empty()) {
    Eigen::Matrix3d gram = Eigen::Matrix3d::Zero();
    for (const Eigen::Vector3d& g : reach)
      gram += g * g.transpose();
    // A direction no support reaches (a box on level ground cannot be pushed sideways by its
    // normals) is left out, not divided by a rounding's worth of reach.
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(gram);
    const double floor = 1e-12 * eigen.eigenvalues().cwiseAbs().maxCoeff();
    Eigen::Vector3d y = Eigen::Vector3d::Zero();
    for (int j = 0; j < 3; ++j)
      if (eigen.eigenvalues()[j] > floor)
        y += eigen.eigenvectors().col(j) *
             (eigen.eigenvectors().col(j).dot(load) / eigen.eigenvalues()[j]);
    size_t kept = 0;
    for (size_t j = 0; j < supports.size(); ++j) {
      const double f = reach[j].dot(y);
      force[supports[j]] = std::max(0.0, f);
      if (f < 0) continue;
      supports[kept] = supports[j];
      reach[kept] = reach[j];
      ++kept;
    }
    if (kept == supports.size()) return;
    supports.resize(kept);
    reach.resize(kept);
  }
}

}  // namespace

double PileSweeps::Sweep(const SweptPile& pile, double tolerance, int most) {
  const std::pair<int, double>* entries = pile.Entries();
  const Eigen::VectorXd& invMass = pile.InvMass();
  const SweepRows& sweep = rows_;
  const Eigen::VectorXd& b = b_;
  Eigen::VectorXd& lambda = lambda_;
  Eigen::VectorXd& x = x_;
  std::vector<double>& normal = normal_;
  const std::vector<double>& bound = bound_;
  int sweeps = 0;
  double changed = 0;
  while (sweeps < most) {
    ++sweeps;
    changed = 0;
    // Forward and backward in turn: a pile's weight then runs down it and its support up it
    // within one pair of sweeps, whichever order the rows were found in.
    const bool forward = sweeps % 2 == 1;
    const size_t count = sweep.size();
    for (size_t step = 0; step < count; ++step) {
      const size_t r = forward ? step : count - 1 - step;
      const SweepRow& s = sweep[r];
      const int end = s.begin + s.count;
      double measured = 0;
      for (int k = s.begin; k < end; ++k)
        measured += entries[k].second * x[entries[k].first];
      const int i = static_cast<int>(r);
      double next = lambda[i] + (b[i] - measured - s.compliance * lambda[i]) * s.inverse;
      double lo = s.lower, hi = s.upper;
      if (s.friction && bound[s.manifold] >= 0) {
        hi = bound[s.manifold] * std::max(0.0, normal[s.manifold]);
        lo = -hi;
      }
      next = std::clamp(next, lo, hi);
      const double delta = next - lambda[i];
      if (delta == 0) continue;
      lambda[i] = next;
      for (int k = s.begin; k < end; ++k)
        x[entries[k].first] += invMass[entries[k].first] * entries[k].second * delta;
      if (!s.friction) normal[s.manifold] += delta;
      if (s.inverse > 0) changed = std::max(changed, std::abs(delta) / s.inverse);
    }
    if (changed <= tolerance) break;
  }
  return changed;
}

bool PileSweeps::SweepToSettle(const SweptPile& pile, double tolerance) {
  return Sweep(pile, tolerance, kMostSweeps) <= kUnsettled * tolerance;
}

// What the rows measure and each manifold's normal force, from the forces the sweeps start from.
void PileSweeps::Start(const SweptPile& pile, const Eigen::VectorXd& force, size_t manifolds) {
  const std::pair<int, double>* entries = pile.Entries();
  const Eigen::VectorXd& invMass = pile.InvMass();
  x_ = invMass.cwiseProduct(force);
  normal_.assign(manifolds, 0.0);
  for (size_t r = 0; r < rows_.size(); ++r) {
    const SweepRow& row = rows_[r];
    const double lambda = lambda_[static_cast<int>(r)];
    if (!row.friction) normal_[row.manifold] += lambda;
    for (int k = row.begin; k < row.begin + row.count; ++k)
      x_[entries[k].first] += invMass[entries[k].first] * entries[k].second * lambda;
  }
}

// A pile's weight carried down from its top: every body, from those furthest (in contacts) from
// any that does not move to the nearest, rests on the normal rows that join it to bodies nearer,
// with the least forces, none pulling, that hold it still under its own forces and those the
// bodies above press on it with. Where such rows can hold every body, the forces are an
// equilibrium of the pile, and the sweeps have only the rows' own small accelerations to add;
// where they cannot, the sweeps start from what they can. Friction rows start from nothing.
void PileSweeps::CarryWeightDown(const SweptPile& pile, const Eigen::VectorXd& force) {
  const std::pair<int, double>* entries = pile.Entries();
  const Eigen::VectorXd& invMass = pile.InvMass();
  const int n = static_cast<int>(rows_.size());
  const int bodies = pile.BodyCount();
  lambda_.setZero(n);
  auto still = [&](int body) {
    const int dof = pile.BodyDof(body);
    return pile.Immobile(body) || (invMass[dof] == 0 && invMass[dof + 1] == 0);
  };
  // The two bodies of every normal row, read once: reached through its point and manifold each
  // time, a pile's rows would cost three loads that wait on each other at every visit.
  std::vector<std::pair<int, int>>& joined = carryBodies_;
  joined.assign(n, {kNone, kNone});
  for (int r = 0; r < n; ++r) {
    const SweepRow& row = rows_[r];
    if (row.friction) continue;
    joined[r] = pile.Bodies(row.manifold);
  }
  auto bodiesOf = [&](int r) { return joined[r]; };
  // The normal rows of every body.
  std::vector<int>& start = carryStart_;
  start.assign(bodies + 1, 0);
  for (int r = 0; r < n; ++r) {
    if (joined[r].first == kNone) continue;
    const auto [a, b] = bodiesOf(r);
    ++start[a + 1];
    ++start[b + 1];
  }
  for (int k = 0; k < bodies; ++k)
    start[k + 1] += start[k];
  std::vector<int>& of = carryRows_;
  of.resize(start[bodies]);
  {
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int r = 0; r < n; ++r) {
      if (joined[r].first == kNone) continue;
      const auto [a, b] = bodiesOf(r);
      of[fill[a]++] = r;
      of[fill[b]++] = r;
    }
  }
  // Each body's distance in contacts from one that does not move, found outwards from those;
  // the bodies in the order found.
  std::vector<int>& level = carryLevel_;
  level.assign(bodies, -1);
  std::vector<int>& order = carryOrder_;
  order.clear();
  for (int body = 0; body < bodies; ++body)
    if (start[body + 1] > start[body] && still(body)) {
      level[body] = 0;
      order.push_back(body);
    }
  for (size_t next = 0; next < order.size(); ++next) {
    const int body = order[next];
    for (int e = start[body]; e < start[body + 1]; ++e) {
      const auto [a, b] = bodiesOf(of[e]);
      const int other = a == body ? b : a;
      if (level[other] >= 0 || still(other)) continue;
      level[other] = level[body] + 1;
      order.push_back(other);
    }
  }
  // Taken from the top down, each body's supports hold what it carries with the least forces.
  carried_ = force;
  std::vector<int> supports;
  std::vector<Eigen::Vector3d> reach;
  for (size_t k = order.size(); k-- > 0;) {
    const int body = order[k];
    if (level[body] == 0) break;
    const int dof = pile.BodyDof(body);
    supports.clear();
    reach.clear();
    for (int e = start[body]; e < start[body + 1]; ++e) {
      const int r = of[e];
      const auto [a, b] = bodiesOf(r);
      if (level[a == body ? b : a] >= level[body]) continue;
      const SweepRow& row = rows_[r];
      Eigen::Vector3d g = Eigen::Vector3d::Zero();
      for (int i = row.begin; i < row.begin + row.count; ++i)
        if (entries[i].first >= dof && entries[i].first < dof + 3)
          g[entries[i].first - dof] += entries[i].second;
      supports.push_back(r);
      reach.push_back(g);
    }
    HoldWithLeastForces(-carried_.segment<3>(dof), supports, reach, lambda_);
    for (int r : supports) {
      const SweepRow& row = rows_[r];
      for (int i = row.begin; i < row.begin + row.count; ++i)
        carried_[entries[i].first] += entries[i].second * lambda_[r];
    }
  }
}

// Sticking manifolds whose friction the sweeps took to its static bound go over to kinetic
// friction, where that is lower. Answers whether any did.
bool PileSweeps::TurnKinetic(const SweptPile& pile) {
  bool switched = false;
  for (size_t r = 0; r < rows_.size(); ++r) {
    const SweepRow& s = rows_[r];
    if (!s.friction) continue;
    const double staticFriction = pile.StaticFriction(s.manifold);
    const double kineticFriction = pile.KineticFriction(s.manifold);
    double& coefficient = bound_[s.manifold];
    const double held = staticFriction * normal_[s.manifold];
    if (coefficient != staticFriction || kineticFriction >= staticFriction) continue;
    if (!(held > 0) || std::abs(lambda_[static_cast<int>(r)]) < held * (1 - 1e-12)) continue;
    coefficient = kineticFriction;
    switched = true;
  }
  return switched;
}

bool PileSweeps::ProjectVelocities(const SweptPile& pile, double tolerance, double reachable,
                                   int most) {
  const int n = static_cast<int>(rows_.size());
  warm_.resize(n);
  contact::KeyCursor pointImpulse(pointImpulses_, contact::FirstOf{});
  contact::KeyCursor frictionImpulse(frictionImpulses_, contact::FirstOf{});
  for (int r = 0; r < n; ++r) {
    const SweepRow& row = rows_[r];
    warm_[r] = row.friction ? contact::ValueOr0(frictionImpulse, pile.Key(row.row))
                            : contact::ValueOr0(pointImpulse, pile.Key(row.row));
  }
  return gradients_.Project(GradientRows{rows_, pile.Entries(), pile.InvMass()}, b_, x_, lambda_,
                            tolerance, reachable, most, &warm_);
}

void PileSweeps::KeepImpulses(const SweptPile& pile) {
  const int n = static_cast<int>(rows_.size());
  pointImpulses_.clear();
  frictionImpulses_.clear();
  for (int r = 0; r < n; ++r) {
    const SweepRow& row = rows_[r];
    if (lambda_[r] == 0 || pile.Speculative(row.row)) continue;
    if (row.friction)
      frictionImpulses_.emplace_back(pile.Key(row.row), lambda_[r]);
    else
      pointImpulses_.emplace_back(pile.Key(row.row), lambda_[r]);
  }
  contact::SortKept(pointImpulses_);
  contact::SortKept(frictionImpulses_);
}

// The impulses with which a projection brought the velocities of a step onto the rows, at the
// positions the step started from, are what the forces the sweeps found there lacked, spread
// over the step: added to those forces, they start the next sweeps nearer the forces that hold
// the pile, which leave its velocities less to bring back. They are only where the sweeps
// start: what they settle on is theirs.
void PileSweeps::CorrectCarriedForces(const SweptPile& pile, double step,
                                      FrictionRounds::KeptForces& pointForces,
                                      FrictionRounds::KeptForces& frictionForces) {
  forcesAt_ = NAN;
  if (!(step > 0)) return;
  // A row the sweeps left without force gains one, appended and sorted in after.
  auto correct = [](FrictionRounds::KeptForces& kept, size_t before,
                    const SweptPile::ContactKey& key, double by, double least) {
    const auto end = kept.begin() + static_cast<std::ptrdiff_t>(before);
    const auto at = std::lower_bound(kept.begin(), end, std::make_pair(key, -HUGE_VAL));
    if (at != end && at->first == key)
      at->second = std::max(least, at->second + by);
    else
      kept.emplace_back(key, std::max(least, by));
  };
  const size_t points = pointForces.size(), frictions = frictionForces.size();
  for (size_t r = 0; r < rows_.size(); ++r) {
    const double impulse = lambda_[static_cast<int>(r)];
    const SweepRow& row = rows_[r];
    // A point held to its gap was no contact the forces missed.
    if (impulse == 0 || pile.Speculative(row.row)) continue;
    if (row.friction)
      correct(frictionForces, frictions, pile.Key(row.row), impulse / step, -kInfinity);
    else
      correct(pointForces, points, pile.Key(row.row), impulse / step, 0.0);
  }
  contact::SortKept(pointForces);
  contact::SortKept(frictionForces);
}

}  // namespace yb::dynamics
