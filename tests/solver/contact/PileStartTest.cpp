// The first frame of a pile in fast mode: forces found for a pile met for the first time hold
// it still, whatever its boxes weigh, whether it leans on its friction, and whether anything
// holds it up at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "solver/dynamics/Simulation.h"
#include "solver/dynamics/sweeps/ContactGradients.h"
#include "solver/dynamics/sweeps/PileSweeps.h"
#include "solver/dynamics/sweeps/SweptSolve.h"

namespace yb::dynamics {
namespace {

constexpr double g = 9.81;

// A pyramid of boxes on a wide floor, the whole turned by `tilt` about the origin (the floor
// then an incline under vertical gravity), each box weighing what `massOf` says of its place.
struct Pile {
  Model model;
  int floorBody = kNone;
  std::vector<int> boxes;
  double weight = 0;
  Pile(int rows, double tilt, bool floor, const std::function<double(int, int)>& massOf) {
    const double c = std::cos(tilt), s = std::sin(tilt);
    auto place = [&](Body& body, double x, double y) {
      body.x = c * x - s * y;
      body.y = s * x + c * y;
      body.r = tilt;
    };
    if (floor) {
      Body ground;
      ground.anchored = 1;
      place(ground, 0, -0.5);
      ground.shape.kind = Shape::Kind::Rectangle;
      ground.shape.w = 200;
      ground.shape.h = 1;
      ground.staticFriction = ground.kineticFriction = 0.6;
      floorBody = model.AddBody(ground);
    }
    const double size = 0.5, gap = 0.025;
    for (int row = 0; row < rows; ++row)
      for (int k = 0; k < rows - row; ++k) {
        Body box;
        place(box, (k - (rows - row - 1) / 2.0) * (size + gap), size / 2 + row * size);
        box.mass = massOf(row, k);
        box.moment = box.mass * size * size / 6;
        box.shape.kind = Shape::Kind::Rectangle;
        box.shape.w = box.shape.h = size;
        box.staticFriction = box.kineticFriction = 0.6;
        boxes.push_back(model.AddBody(box));
        weight += g * box.mass;
      }
    model.AddField(MakeLineGravity(boxes, g));
    model.collisionGroups.push_back(CollisionGroup{1, false, kNone, {}});
  }
};

RunSettings Fast() {
  RunSettings settings;
  settings.SetRunMode(RunMode::Fast);
  return settings;
}

// The largest part of any box's acceleration, less the one given.
double LargestAcceleration(const Mechanics& mechanics, const std::vector<int>& boxes,
                           double expectedY = 0) {
  double largest = 0;
  for (int box : boxes) {
    double ax = 0, ay = 0, ar = 0;
    mechanics.BodyAcceleration(box, ax, ay, ar);
    largest = std::max({largest, std::abs(ax), std::abs(ay - expectedY), std::abs(ar)});
  }
  return largest;
}

// Boxes of three different weights, the heaviest highest up, on 30 rows (contacts enough to be
// swept): each box is held by what is above it, the floor carries the whole weight, and no
// factorisation of the pile is needed to find that.
TEST(PileStart, UnequalBoxesAreHeldStillWithoutFactorisingThePile) {
  const Pile pile(30, 0.0, true, [](int row, int k) { return 1.0 + row / 10 * 4.0 + k % 2; });
  const RunSettings settings = Fast();
  Simulation sim(pile.model, settings);
  ASSERT_NO_THROW(sim.AdvanceTo(settings.animationStep));
  const Mechanics& mechanics = sim.GetMechanics();
  EXPECT_EQ(mechanics.ExactPileSolves(), 0);
  EXPECT_EQ(mechanics.Factorisations(), 0);
  EXPECT_LT(LargestAcceleration(mechanics, pile.boxes), 1e-9 * g);
  Eigen::Vector2d onFloor(0, 0);
  Mechanics::ContactReport report;
  for (int pair = 1; pair <= mechanics.ContactPairCount(pile.floorBody); ++pair) {
    ASSERT_TRUE(mechanics.ContactPair(pile.floorBody, pair, report));
    onFloor += report.force + report.friction;
  }
  EXPECT_NEAR(onFloor.y(), -pile.weight, 1e-9 * pile.weight);
  EXPECT_NEAR(onFloor.x(), 0.0, 1e-9 * pile.weight);
}

// On an incline of 3 degrees, well within the friction of 0.6, the normal forces alone hold no
// box: friction takes up the slope's share of every weight from the first frame, and the pile
// stays where it was put.
TEST(PileStart, PileOnAnInclineIsHeldByItsFrictionFromTheFirstFrame) {
  const double tilt = 3 * M_PI / 180;
  const Pile pile(24, tilt, true, [](int, int) { return 1.0; });
  const RunSettings settings = Fast();
  Simulation sim(pile.model, settings);
  ASSERT_NO_THROW(sim.AdvanceTo(settings.animationStep));
  EXPECT_LT(LargestAcceleration(sim.GetMechanics(), pile.boxes), 1e-6 * g);
  ASSERT_NO_THROW(sim.AdvanceTo(1));
  for (int box : pile.boxes) {
    const BodyState s = sim.GetMechanics().Body(box);
    const Body& start = pile.model.bodies[box];
    ASSERT_NEAR(s.x, start.x, 1e-6) << "box " << box;
    ASSERT_NEAR(s.y, start.y, 1e-6) << "box " << box;
    ASSERT_NEAR(s.r, tilt, 1e-6) << "box " << box;
  }
}

// On a steep incline, still well within the friction of 0.6 (31 degrees), the pile is held by
// friction alone for as long as it is left: it stays where it was put, neither sinking into the
// incline nor creeping down the slope. A resting pile's contacts drift at the rounding of their
// forces; left alone, the drift grows every step until points count as opening and carry
// nothing, and the pile slides (fast mode) or the variable step stalls (accurate mode).
void ExpectStandingOnAnIncline(int rows, double degrees, RunMode mode) {
  const double tilt = degrees * M_PI / 180;
  const Pile pile(rows, tilt, true, [](int, int) { return 1.0; });
  RunSettings settings;
  settings.SetRunMode(mode);
  Simulation sim(pile.model, settings);
  ASSERT_NO_THROW(sim.AdvanceTo(10)) << rows << " rows";
  const double allowed = mode == RunMode::Accurate ? 1e-9 : 1e-6;
  const double c = std::cos(tilt), s = std::sin(tilt);
  for (int box : pile.boxes) {
    const BodyState now = sim.GetMechanics().Body(box);
    const Body& start = pile.model.bodies[box];
    const double dx = now.x - start.x, dy = now.y - start.y;
    // Along the slope and across it, in the incline's own frame.
    ASSERT_NEAR(c * dx + s * dy, 0.0, allowed) << rows << " rows, box " << box;
    ASSERT_NEAR(-s * dx + c * dy, 0.0, allowed) << rows << " rows, box " << box;
    ASSERT_NEAR(now.r, tilt, allowed) << rows << " rows, box " << box;
  }
}

// Small piles are solved exactly. Eight rows on 20 degrees in fast mode slide within seconds if
// the drift is left alone; in accurate mode, on 10 degrees, where the pile comes to rest well
// within the tighter bound, the step stalls.
TEST(PileStart, PileOnASteepInclineStandsTenSeconds) {
  ExpectStandingOnAnIncline(8, 20, RunMode::Fast);
  ExpectStandingOnAnIncline(8, 10, RunMode::Accurate);
}

// In fast mode a large pile's contacts are swept rather than solved exactly (24 rows have enough
// of them); it must stand as well. It costs most of this group's time in a checked build, which
// a test of its own spreads over another core.
TEST(PileStart, SweptPileOnASteepInclineStandsTenSeconds) {
  ExpectStandingOnAnIncline(24, 10, RunMode::Fast);
}

// Touching boxes with nothing under them fall together: no contact pushes, whatever their
// weights.
TEST(PileStart, TouchingBoxesFallingFreelyPushNoOtherOne) {
  const Pile pile(24, 0.0, false, [](int row, int) { return 1.0 + row % 3; });
  const RunSettings settings = Fast();
  Simulation sim(pile.model, settings);
  ASSERT_NO_THROW(sim.AdvanceTo(settings.animationStep));
  const Mechanics& mechanics = sim.GetMechanics();
  EXPECT_LT(LargestAcceleration(mechanics, pile.boxes, -g), 1e-9 * g);
  Mechanics::ContactReport report;
  for (int box : pile.boxes)
    for (int pair = 1; pair <= mechanics.ContactPairCount(box); ++pair) {
      ASSERT_TRUE(mechanics.ContactPair(box, pair, report));
      ASSERT_LT(report.force.norm(), 1e-9 * g) << "box " << box;
    }
}


// Two boxes stacked on a fixed floor, as the sweeps read them: the floor is body 0 (fixed), box A
// body 1 (coordinates 0..2), box B body 2 (3..5). Rows: the floor's push on A, its friction
// along x, and A's push on B; manifold 0 is floor and A, manifold 1 is A and B.
struct Column final : SweptPile {
  static constexpr double kMassA = 2, kMassB = 3, kMoment = 0.5;
  static inline const std::vector<std::pair<int, double>> kEntries = {
      {1, 1.0}, {0, 1.0}, {1, -1.0}, {4, 1.0}};
  static inline const Eigen::VectorXd kInvMass = [] {
    Eigen::VectorXd w(6);
    w << 1 / kMassA, 1 / kMassA, 1 / kMoment, 1 / kMassB, 1 / kMassB, 1 / kMoment;
    return w;
  }();
  double staticFriction = 0.6, kineticFriction = 0.6;

  Column() : SweptPile(kEntries.data(), kInvMass) {}
  int BodyCount() const override { return 3; }
  int BodyDof(int body) const override { return body == 0 ? -1 : 3 * (body - 1); }
  bool Immobile(int body) const override { return body == 0; }
  std::pair<int, int> Bodies(int manifold) const override {
    return manifold == 0 ? std::pair{0, 1} : std::pair{1, 2};
  }
  double StaticFriction(int) const override { return staticFriction; }
  double KineticFriction(int) const override { return kineticFriction; }
  // Each row's own key; the push on B holds it to its gap where `bAhead`.
  const ContactKey& Key(int row) const override { return keys[row]; }
  bool Speculative(int row) const override { return bAhead && row == 2; }
  std::vector<ContactKey> keys = {{1, 1}, {1, 2}, {2, 1}};
  bool bAhead = false;

  // Fills the sweeps' rows, targets and friction bounds, every force at 0.
  static void Prepare(PileSweeps& sweeps) {
    auto row = [](int begin, int count, bool friction, int manifold) {
      SweepRow s;
      s.row = begin == 0 ? 0 : begin == 1 ? 1 : 2;
      s.begin = begin;
      s.count = count;
      double diagonal = 0;
      for (int k = begin; k < begin + count; ++k)
        diagonal += kEntries[k].second * kEntries[k].second * kInvMass[kEntries[k].first];
      s.inverse = 1 / diagonal;
      s.lower = friction ? -HUGE_VAL : 0.0;
      s.upper = HUGE_VAL;
      s.friction = friction;
      s.manifold = manifold;
      return s;
    };
    sweeps.Rows().assign({row(0, 1, false, 0), row(1, 1, true, 0), row(2, 2, false, 1)});
    sweeps.Targets().setZero(3);
    sweeps.Forces().setZero(3);
    sweeps.FrictionBounds().assign(2, 0.6);
  }
  // Gravity on both boxes, and `push` along x on A.
  static Eigen::VectorXd Applied(double push = 0) {
    Eigen::VectorXd force(6);
    force << push, -kMassA * g, 0, 0, -kMassB * g, 0;
    return force;
  }
};

// A column's weight carried down from its top is the equilibrium: the floor carries both boxes,
// A carries B, friction starts from nothing, and the sweeps then have nothing left to move.
TEST(PileSweeps, TheWeightCarriedDownAColumnHoldsItStill) {
  const Column column;
  PileSweeps sweeps;
  Column::Prepare(sweeps);
  sweeps.CarryWeightDown(column, Column::Applied());
  const Eigen::VectorXd& force = sweeps.Forces();
  EXPECT_NEAR(force[0], (Column::kMassA + Column::kMassB) * g, 1e-9);
  EXPECT_EQ(force[1], 0.0);
  EXPECT_NEAR(force[2], Column::kMassB * g, 1e-9);
  sweeps.Start(column, Column::Applied(), 2);
  EXPECT_LT(sweeps.Measured().cwiseAbs().maxCoeff(), 1e-9);
  EXPECT_NEAR(sweeps.Normal()[0], (Column::kMassA + Column::kMassB) * g, 1e-9);
  EXPECT_NEAR(sweeps.Normal()[1], Column::kMassB * g, 1e-9);
  EXPECT_LT(sweeps.Sweep(column, 1e-9, PileSweeps::kMostSweeps), 1e-9);
}

// Swept from no force at all, the column settles on the same forces; a push along the floor
// beyond what static friction holds leaves the friction at its bound, where it goes over to
// kinetic friction when that is lower, and A accelerates by the rest of the push.
TEST(PileSweeps, SweepsFromNothingSettleWithFrictionHeldAtItsBound) {
  Column column;
  column.kineticFriction = 0.4;
  PileSweeps sweeps;
  Column::Prepare(sweeps);
  const double weight = (Column::kMassA + Column::kMassB) * g;
  const double push = 0.8 * weight;
  sweeps.Start(column, Column::Applied(push), 2);
  // A solve sweeps a bounded number of times; the next starts where it stopped.
  auto settle = [&] {
    for (int solve = 0; solve < 20; ++solve) {
      ASSERT_TRUE(sweeps.SweepToSettle(column, 1e-9 * g));
      if (sweeps.Sweep(column, 1e-9 * g, 1) <= 1e-9 * g) return;
    }
    FAIL() << "the column did not settle";
  };
  settle();
  const Eigen::VectorXd& force = sweeps.Forces();
  EXPECT_NEAR(force[0], weight, 1e-6);
  EXPECT_NEAR(force[1], -0.6 * weight, 1e-6);
  EXPECT_NEAR(force[2], Column::kMassB * g, 1e-6);
  EXPECT_NEAR(sweeps.Measured()[0], (push - 0.6 * weight) / Column::kMassA, 1e-6);
  ASSERT_TRUE(sweeps.TurnKinetic(column));
  EXPECT_EQ(sweeps.FrictionBounds()[0], 0.4);
  settle();
  EXPECT_NEAR(sweeps.Forces()[1], -0.4 * weight, 1e-6);
  EXPECT_FALSE(sweeps.TurnKinetic(column));
}

// The conjugate gradients stop a column falling onto the floor by impulses that push, and leave
// one already lifting off as it goes: a row at its bound takes no impulse that would pull. The
// impulses, spread over the step, are added to the forces the next sweeps start from, save
// where a row held a point to its gap ahead of the step.
TEST(PileSweeps, GradientsStopApproachingRowsAndLeaveSeparatingOnesFree) {
  const Column column;
  PileSweeps sweeps;
  Column::Prepare(sweeps);
  Eigen::VectorXd& v = sweeps.Measured();
  v = Eigen::VectorXd::Zero(6);
  v[1] = v[4] = -1;  // both boxes falling together
  const int productsBefore = static_cast<int>(sweeps.GradientProducts());
  ASSERT_TRUE(sweeps.ProjectVelocities(column, 1e-10, 1e-8, 100));
  EXPECT_NEAR(sweeps.Measured()[1], 0.0, 1e-9);
  EXPECT_NEAR(sweeps.Measured()[4], 0.0, 1e-9);
  EXPECT_NEAR(sweeps.Forces()[0], Column::kMassA + Column::kMassB, 1e-8);
  EXPECT_NEAR(sweeps.Forces()[2], Column::kMassB, 1e-8);
  EXPECT_GT(sweeps.GradientProducts(), productsBefore);
  Column ahead;
  ahead.bAhead = true;
  FrictionRounds::KeptForces points = {{{1, 1}, 10.0}}, frictions;
  sweeps.SetForcesFoundAt(1.0);
  sweeps.CorrectCarriedForces(ahead, 0.5, points, frictions);
  EXPECT_TRUE(std::isnan(sweeps.ForcesFoundAt()));
  ASSERT_EQ(points.size(), 1u);
  EXPECT_NEAR(points[0].second, 10 + 2 * (Column::kMassA + Column::kMassB), 1e-7);
  EXPECT_TRUE(frictions.empty());

  sweeps.Measured() = Eigen::VectorXd::Zero(6);
  sweeps.Measured()[4] = 2;  // B lifting off A
  ASSERT_TRUE(sweeps.ProjectVelocities(column, 1e-10, 1e-8, 100));
  EXPECT_EQ(sweeps.Measured()[4], 2.0);
  EXPECT_EQ(sweeps.Forces()[2], 0.0);
}

// Velocities the impulses of the last projection bring onto the rows again are confirmed by
// the one product that makes them afresh: neither the step of the gradients is estimated nor
// the velocities made afresh a second time, and the impulses are those of that projection.
TEST(PileSweeps, GradientsStartedWhereTheyEndedTakeOneProduct) {
  const Column column;
  PileSweeps sweeps;
  Column::Prepare(sweeps);
  auto fall = [&] {
    sweeps.Measured() = Eigen::VectorXd::Zero(6);
    sweeps.Measured()[1] = sweeps.Measured()[4] = -1;
  };
  fall();
  ASSERT_TRUE(sweeps.ProjectVelocities(column, 1e-10, 1e-8, 100));
  const Eigen::VectorXd first = sweeps.Forces();
  sweeps.KeepImpulses(column);
  fall();
  const int64_t productsBefore = sweeps.GradientProducts();
  ASSERT_TRUE(sweeps.ProjectVelocities(column, 1e-10, 1e-8, 100));
  EXPECT_EQ(sweeps.GradientProducts(), productsBefore + 1);
  for (int r = 0; r < 3; ++r)
    EXPECT_NEAR(sweeps.Forces()[r], first[r], 1e-12);
  EXPECT_NEAR(sweeps.Measured()[1], 0.0, 1e-9);
  EXPECT_NEAR(sweeps.Measured()[4], 0.0, 1e-9);
}

// The column of Column as the solver holds it: rows, points and manifolds, each point and
// manifold keyed, the applied forces handed whole. Nothing slides, and the weight carried down
// holds the column, so no exact start is asked for.
struct ColumnArrays {
  std::vector<Row> rows = std::vector<Row>(3);
  std::vector<ContactPoint> points = std::vector<ContactPoint>(2);
  std::vector<ContactManifold> manifolds = std::vector<ContactManifold>(2);
  Eigen::VectorXd force, baseForce;
  FactorCache factors;
};
struct SweptColumn final : ColumnArrays, SweptContacts {
  explicit SweptColumn(double push)
      : SweptContacts(SweptArrays{rows, points, manifolds, Column::kEntries.data(),
                                  Column::kInvMass, force, baseForce}) {
    force = baseForce = Column::Applied(push);
    const int begin[] = {0, 1, 2}, count[] = {1, 1, 2}, contact[] = {0, 0, 1};
    for (int r = 0; r < 3; ++r) {
      rows[r].begin = begin[r];
      rows[r].count = count[r];
      rows[r].contact = contact[r];
      rows[r].friction = r == 1;
      rows[r].oneSided = r != 1;
      rows[r].lower = r == 1 ? -HUGE_VAL : 0.0;
      rows[r].upper = HUGE_VAL;
    }
    points[0] = {.key = {7, 1}, .manifold = 0, .row = 0};
    points[1] = {.key = {3, 2}, .manifold = 1, .row = 2};
    for (int k = 0; k < 2; ++k) {
      ContactManifold& m = manifolds[k];
      m.a = k;
      m.b = k + 1;
      m.key = {9 - k, 0};
      m.first = k;
      m.count = 1;
      m.staticFriction = m.kineticFriction = 0.6;
      m.touching = true;
    }
    manifolds[0].frictionRow = 1;
  }
  int BodyCount() const override { return 3; }
  int BodyDof(int body) const override { return body == 0 ? -1 : 3 * (body - 1); }
  bool Immobile(int body) const override { return body == 0; }
  void ApplyKineticFriction() override {}
  Terms SolveTerms() override {
    ADD_FAILURE() << "an exact start";
    return {force, force, force};
  }
  void SolveToStart(const std::vector<int>&, const Eigen::VectorXd&, const Eigen::VectorXd&,
                    const Eigen::VectorXd&, Eigen::VectorXd&, std::vector<Bound>&) override {
    ADD_FAILURE() << "an exact start";
  }
  void Multiply(const std::vector<int>&, const Eigen::VectorXd&, Eigen::VectorXd&) override {
    ADD_FAILURE() << "an exact start";
  }
  FactorCache& Factors() override { return factors; }
};

// A solve by sweeps writes what it found into the rows, points and manifolds, keeps the forces by
// key, sorted, for the next solve to start from, and frees where the exact solve's pivoting
// starts.
TEST(PileSweeps, ASweptSolveWritesItsForcesBack) {
  const double weight = (Column::kMassA + Column::kMassB) * g, push = 0.3 * weight;
  SweptColumn column(push);
  const std::vector<int> solved = {0, 1, 2};
  SweptSolve solve;
  FrictionRounds rounds;
  rounds.BoundStart().assign(3, Bound::AtLower);
  Eigen::VectorXd answer;
  ASSERT_TRUE(solve.Accelerations(column, solved, rounds, 2.5, answer));
  ASSERT_EQ(answer.size(), 3);
  EXPECT_NEAR(answer[0], weight, 1e-6);
  EXPECT_NEAR(answer[1], -push, 1e-6);
  EXPECT_NEAR(answer[2], Column::kMassB * g, 1e-6);
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(column.rows[r].lambda, answer[r]);
  EXPECT_EQ(column.points[0].force, answer[0]);
  EXPECT_EQ(column.points[1].force, answer[2]);
  EXPECT_EQ(column.manifolds[0].friction, answer[1]);
  const FrictionRounds::KeptForces points = {{{3, 2}, answer[2]}, {{7, 1}, answer[0]}};
  EXPECT_EQ(rounds.PointForces(), points);
  const FrictionRounds::KeptForces frictions = {{{9, 0}, answer[1]}};
  EXPECT_EQ(rounds.FrictionForces(), frictions);
  EXPECT_EQ(rounds.BoundStart(), std::vector<Bound>(3, Bound::Free));
  EXPECT_EQ(solve.ForcesFoundAt(), 2.5);
}

}  // namespace
}  // namespace yb::dynamics
