// What takes part in an impact: two equal, perfectly elastic balls exchange their velocities
// though the struck ball hangs on a taut rope, is driven at a set acceleration or by a motor
// whose force limit is reached. Ropes and limits only pull or push, force-level drives and
// saturated motors give no impulse: none of them may hold the struck ball.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/Simulation.h"
#include "solver/dynamics/contacts/HeldApproaches.h"
#include "solver/dynamics/impacts/Impacts.h"

namespace yb::dynamics {
namespace {

constexpr double kRadius = 0.1;
constexpr double kSpeed = 3.0;
constexpr double kG = 9.81;

Body Ball(double x, double y, double vx, double vy) {
  Body b;
  b.x = x;
  b.y = y;
  b.vx = vx;
  b.vy = vy;
  b.mass = 1.0;
  b.moment = 0.5 * kRadius * kRadius;
  b.elasticity = 1.0;
  b.shape.kind = Shape::Kind::Circle;
  b.shape.w = 2 * kRadius;
  return b;
}

// The two balls collide with each other only.
void Collide(Model& model, int a, int b) {
  CollisionGroup group;
  group.mode = 2;
  group.includes = true;
  group.members = {a, b};
  model.collisionGroups.push_back(group);
}

TEST(ImpactRows, ARopeHoldingTheStruckBallGoesSlackInsteadOfHoldingIt) {
  // Ball a hangs at rest on a taut rope 1 m below its anchor; ball b, free of gravity, comes up
  // from below at 3 m/s and meets it when its centre is 0.2 below a's.
  Model model;
  const int a = model.AddBody(Ball(0, 0, 0, 0));
  const int b = model.AddBody(Ball(0, -1, 0, kSpeed));
  const int anchor = model.AddPoint(kBackground, 0, 1);
  const int top = model.AddPoint(a, 0, 0);
  model.AddConstraint(MakeRod({anchor, top}, 1.0, RodType::Rope));
  model.AddField(MakeLineGravity({a}, kG));
  Collide(model, a, b);
  Simulation sim(model, RunSettings{});
  const double hit = 0.8 / kSpeed;
  sim.AdvanceTo(hit - 0.05);
  EXPECT_NEAR(sim.GetMechanics().Body(a).y, 0.0, 1e-9);  // held by the rope until struck
  const double t = hit + 0.1;
  sim.AdvanceTo(t);
  const Mechanics& m = sim.GetMechanics();
  EXPECT_NEAR(m.Body(b).vy, 0.0, 1e-6);
  EXPECT_NEAR(m.Body(a).vy, kSpeed - kG * (t - hit), 1e-6);
}

// Ball a sits at the origin, driven along x from an anchor 5 m to its left by what the builder
// adds and pushed towards b by push; ball b comes from the right at 3 m/s. Before the impact a
// moves off with accelerations before, after it with after: b leaves with a's velocity at the
// impact and a with b's.
struct Drive {
  const char* what;
  std::function<void(Model&, int anchor, int centre)> add;
  double push, before, after;
};

void ExpectVelocitiesExchanged(const Drive& drive) {
  Model model;
  const int a = model.AddBody(Ball(0, 0, 0, 0));
  const int b = model.AddBody(Ball(1, 0, -kSpeed, 0));
  const int anchor = model.AddPoint(kBackground, -5, 0);
  const int centre = model.AddPoint(a, 0, 0);
  drive.add(model, anchor, centre);
  if (drive.push != 0) model.AddConstraint(MakeForce(centre, drive.push, 0.0));
  Collide(model, a, b);
  Simulation sim(model, RunSettings{});
  // The centres meet 0.2 apart: 1 - 3 t - before t^2 / 2 = 0.2.
  const double q = drive.before / 2;
  const double hit = q == 0 ? 0.8 / kSpeed : (-kSpeed + std::sqrt(kSpeed * kSpeed + 3.2 * q)) / (2 * q);
  sim.AdvanceTo(hit - 0.05);
  ASSERT_NEAR(sim.GetMechanics().Body(b).vx, -kSpeed, 1e-9) << drive.what;
  ASSERT_NEAR(sim.GetMechanics().Body(a).vx, drive.before * (hit - 0.05), 1e-9) << drive.what;
  const double t = hit + 0.1;
  sim.AdvanceTo(t);
  const Mechanics& m = sim.GetMechanics();
  EXPECT_NEAR(m.Body(b).vx, drive.before * hit, 1e-6) << drive.what;
  EXPECT_NEAR(m.Body(a).vx, -kSpeed + drive.after * (t - hit), 1e-6) << drive.what;
}

TEST(ImpactRows, ForceLevelDrivesAndSaturatedMotorsGiveNoImpulse) {
  // A drive holding the distance's acceleration at 0: the velocity it had before the impact
  // is not one it must keep.
  ExpectVelocitiesExchanged(
      {"acceleration drive",
       [](Model& model, int anchor, int centre) {
         model.AddConstraint(MakeMotor(anchor, centre, GoalType::Acceleration, 0.0, false));
       },
       0.0, 0.0, 0.0});
  // A motor that would hold the distance still, pushed past its 0.01 N limit by a 1 N force:
  // it slips, holding back with its limit before the impact and after.
  ExpectVelocitiesExchanged(
      {"saturated motor",
       [](Model& model, int anchor, int centre) {
         Constraint motor = MakeMotor(anchor, centre, GoalType::Velocity, 0.0, false);
         AddDriveLimit(motor, GoalType::Force, 0.01);
         model.AddConstraint(motor);
       },
       1.0, 0.99, 0.99});
}

// Three free balls of 1 kg in a row along x, each touching the next: ball 0 comes at 1 m/s onto
// the two at rest. Point k joins ball k to ball k + 1 through row k, whose rate is their
// separating speed. The bounded solve is projected Gauss-Seidel over the dense J W J'.
struct Cradle {
  std::vector<std::pair<int, double>> entries{{0, -1}, {3, 1}, {3, -1}, {6, 1}};
  Eigen::VectorXd invMass = Eigen::VectorXd::Ones(9);
  Eigen::VectorXd velocity = Eigen::VectorXd::Zero(9);  // where the bodies stand
  Eigen::VectorXd state = Eigen::VectorXd::Zero(18);
  bool standing = true;
  Cradle() {
    velocity[0] = 1;
    state[9] = 1;
  }
};

class CradleContacts final : public ImpactContacts {
 public:
  CradleContacts(Cradle& cradle, double elasticity)
      : ImpactContacts(cradle.entries.data(), cradle.invMass, cradle.velocity, cradle.standing,
                       Settings{0.0, false, 0}),
        cradle_(cradle),
        elasticity_(elasticity) {}
  std::vector<char> struck{1, 1};

  int BodyCount() const override { return 3; }
  int FirstDof(int body) const override { return 3 * body; }
  int DofCount() const override { return 9; }
  size_t PointCount() const override { return 2; }
  size_t ManifoldCount() const override { return 2; }
  Point PointAt(size_t k) const override {
    return Point{&keys_[k], Eigen::Vector2d(0.1 + 0.2 * k, 0), static_cast<int>(k),
                 static_cast<int>(k)};
  }
  Manifold ManifoldAt(size_t k) const override {
    const int a = static_cast<int>(k);
    return Manifold{a, a + 1, a, 1, Eigen::Vector2d(1, 0), 0, 0, elasticity_, -1};
  }
  Row RowAt(int row) const override { return Row{2 * row, 2, row, true, false, 0}; }
  double RowRate(int row) const override {
    return cradle_.velocity[3 * row + 3] - cradle_.velocity[3 * row];
  }
  double StepApproach(int) const override { return 0; }
  bool Struck(size_t point) const override { return struck[point] != 0; }
  const std::vector<int>& SolveRows() const override { return solveRows_; }
  void SolveBounded(const std::vector<int>& rows, const Eigen::VectorXd& b,
                    const Eigen::VectorXd& lower, const Eigen::VectorXd& upper,
                    Eigen::VectorXd& impulse, Passes) override {
    const int n = static_cast<int>(rows.size());
    // Rows k and k + 1 share the middle ball of their pair: J W J' is tridiagonal.
    auto product = [&](int i, int j) {
      if (i == j) return 2.0;
      return std::abs(rows[i] - rows[j]) == 1 ? -1.0 : 0.0;
    };
    impulse.setZero(n);
    for (int sweep = 0; sweep < 200; ++sweep)
      for (int i = 0; i < n; ++i) {
        double residual = b[i];
        for (int j = 0; j < n; ++j)
          residual -= product(i, j) * impulse[j];
        impulse[i] = std::clamp(impulse[i] + residual / 2, lower[i], upper[i]);
      }
  }

 private:
  Cradle& cradle_;
  double elasticity_;
  std::vector<int> solveRows_{0, 1};
  ContactKey keys_[2] = {{1, 1}, {2, 2}};
};

TEST(Impacts, AnElasticRowPassesTheMomentumOnOneManifoldAtATime) {
  Cradle cradle;
  CradleContacts contacts(cradle, 1.0);
  Impacts impacts;
  impacts.WatchReads();
  impacts.Resolve(contacts, cradle.state);
  EXPECT_EQ(cradle.state.tail(9), cradle.velocity);
  EXPECT_EQ(cradle.velocity[0], 0);
  EXPECT_EQ(cradle.velocity[3], 0);
  EXPECT_EQ(cradle.velocity[6], 1);
  EXPECT_FALSE(cradle.standing);
  EXPECT_FALSE(impacts.Read());
  const std::vector<Impacts::Impact>& recorded = impacts.Recorded();
  EXPECT_TRUE(impacts.Read());
  ASSERT_EQ(recorded.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(recorded[k].a, k);
    EXPECT_EQ(recorded[k].b, k + 1);
    EXPECT_EQ(recorded[k].impulse, Eigen::Vector2d(1, 0));  // on b, along the normal
    EXPECT_DOUBLE_EQ(recorded[k].location.x(), 0.1 + 0.2 * k);
  }
}

TEST(Impacts, ImpactsThatCannotBounceAreSettledTogether) {
  // One manifold at a time, the balls would pass ever smaller parts of the impact to and fro;
  // settled together, all three leave at once with a third of the momentum each.
  Cradle cradle;
  CradleContacts contacts(cradle, 0.0);
  Impacts impacts;
  impacts.Resolve(contacts, cradle.state);
  for (int ball = 0; ball < 3; ++ball)
    EXPECT_NEAR(cradle.velocity[3 * ball], 1.0 / 3, 1e-12);
  const std::vector<Impacts::Impact>& recorded = impacts.Recorded();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_NEAR(recorded[0].impulse.x(), 2.0 / 3, 1e-12);
  EXPECT_NEAR(recorded[1].impulse.x(), 1.0 / 3, 1e-12);
}

TEST(Impacts, OnlyStruckPointsTakePartAndTheRecordIsKeptUntilCleared) {
  Cradle cradle;
  CradleContacts contacts(cradle, 1.0);
  contacts.struck[1] = 0;  // the second pair is not in contact
  Impacts impacts;
  impacts.Resolve(contacts, cradle.state);
  EXPECT_EQ(cradle.velocity[0], 0);
  EXPECT_EQ(cradle.velocity[3], 1);
  EXPECT_EQ(cradle.velocity[6], 0);
  ASSERT_EQ(impacts.Recorded().size(), 1u);

  // Nothing approaches any more: no impact, and the record stands.
  impacts.Resolve(contacts, cradle.state);
  EXPECT_EQ(impacts.Recorded().size(), 1u);
  Impacts other;
  other.Take(impacts);
  other.Take(impacts);
  EXPECT_EQ(other.Recorded().size(), 2u);
  impacts.Clear();
  EXPECT_FALSE(impacts.Any());
  EXPECT_TRUE(other.Any());
}

TEST(Impacts, AHeldApproachIsGivenBackNoFasterThanThePointArrived) {
  // A fast step held both points with an impulse and stopped the balls; the first point arrived
  // approaching at 1 m/s, the second at 0.1 m/s. J W J' of each row is 2.
  Cradle cradle;
  cradle.velocity.setZero();
  cradle.state.setZero();
  CradleContacts contacts(cradle, 1.0);
  const Impacts::HeldByKey held{{{1, 1}, 3.0}, {{2, 2}, 0.02}};
  const Impacts::HeldByKey arrivals{{{1, 1}, -1.0}, {{2, 2}, -0.1}};
  Impacts::GiveBackHeld(contacts, held, arrivals, cradle.state);
  // The first gives back 0.5 of its 3, as far as its arrival; the second all of its 0.02.
  EXPECT_DOUBLE_EQ(cradle.velocity[0], 0.5);
  EXPECT_DOUBLE_EQ(cradle.velocity[3], -0.5 + 0.02);
  EXPECT_DOUBLE_EQ(cradle.velocity[6], -0.02);
  EXPECT_EQ(cradle.state.tail(9), cradle.velocity);

  // A point no longer struck keeps what held it.
  cradle.velocity.setZero();
  cradle.state.setZero();
  contacts.struck[0] = 0;
  Impacts::GiveBackHeld(contacts, held, arrivals, cradle.state);
  EXPECT_EQ(cradle.velocity[0], 0);
  EXPECT_DOUBLE_EQ(cradle.velocity[6], -0.02);
}

// A row of balls, point k joining ball k to ball k + 1 through row k, whose rate is their
// separating speed: enough points for the queue of impacts to order many at once.
class ChainContacts final : public ImpactContacts {
 public:
  ChainContacts(int balls, Eigen::VectorXd& velocity, const Eigen::VectorXd& invMass,
                bool& standing)
      : ImpactContacts(nullptr, invMass, velocity, standing, Settings{0.0, true, 0}),
        balls_(balls),
        velocity_(velocity) {}
  int BodyCount() const override { return balls_; }
  int FirstDof(int body) const override { return 3 * body; }
  int DofCount() const override { return 3 * balls_; }
  size_t PointCount() const override { return static_cast<size_t>(balls_ - 1); }
  size_t ManifoldCount() const override { return PointCount(); }
  Point PointAt(size_t k) const override {
    return Point{&key_, Eigen::Vector2d::Zero(), static_cast<int>(k), static_cast<int>(k)};
  }
  Manifold ManifoldAt(size_t k) const override {
    const int a = static_cast<int>(k);
    return Manifold{a, a + 1, a, 1, Eigen::Vector2d(1, 0), 0, 0, 1, -1};
  }
  Row RowAt(int row) const override { return Row{2 * row, 2, row, true, false, 0}; }
  double RowRate(int row) const override { return velocity_[3 * row + 3] - velocity_[3 * row]; }
  double StepApproach(int) const override { return 0; }
  bool Struck(size_t) const override { return true; }
  const std::vector<int>& SolveRows() const override { return none_; }
  void SolveBounded(const std::vector<int>&, const Eigen::VectorXd&, const Eigen::VectorXd&,
                    const Eigen::VectorXd&, Eigen::VectorXd&, Passes) override {
    ADD_FAILURE() << "the queue solves nothing";
  }

 private:
  int balls_;
  const Eigen::VectorXd& velocity_;
  std::vector<int> none_;
  ContactKey key_{1, 1};
};

TEST(Impacts, TheQueueTakesTheFastestApproachFirstAsTheRatesChange) {
  // Speeds in quarters of a metre a second: many points tie, and many stop approaching and
  // approach again as one or two balls at a time change speed, as an impact's bodies do.
  constexpr int kBalls = 40;
  Eigen::VectorXd velocity = Eigen::VectorXd::Zero(3 * kBalls);
  const Eigen::VectorXd invMass = Eigen::VectorXd::Ones(3 * kBalls);
  bool standing = true;
  ChainContacts contacts(kBalls, velocity, invMass, standing);
  uint32_t seed = 7;
  auto speed = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return 0.25 * static_cast<double>((seed >> 8) % 9) - 1;
  };
  for (int ball = 0; ball < kBalls; ++ball)
    velocity[3 * ball] = speed();
  // The point approaching fastest, the lower on a tie, or -1.
  auto fastest = [&] {
    int best = -1;
    for (int k = 0; k + 1 < kBalls; ++k)
      if (contacts.RowRate(k) < 0 && (best < 0 || contacts.RowRate(k) < contacts.RowRate(best)))
        best = k;
    return best;
  };
  ImpactQueue queue;
  queue.Begin(contacts);
  for (int change = 0; change < 400; ++change) {
    ASSERT_EQ(queue.Fastest(), fastest()) << "after " << change << " changes";
    for (int moved = 0; moved < 2; ++moved) {
      const int ball = static_cast<int>(seed % kBalls);
      velocity[3 * ball] = speed();
      queue.Moved(3 * ball);
    }
    queue.Refresh(contacts);
  }
}

// Bodies 0 (fixed) to 4 (free), each 0.2 thick, whose outlines move at `speeds`; the points,
// manifolds and rows as each case sets them, laid out as the solver's own before each hold. What
// the hold asks for is kept: the target each point was held at (NaN where it was not) and the
// manifolds whose slip it stopped.
struct ApproachArrays {
  LargeVector<ContactPoint> pointArray;
  LargeVector<ContactManifold> manifoldArray;
  LargeVector<dynamics::Row> rowArray;
};

class ApproachScene final : private ApproachArrays, public ApproachContacts {
 public:
  struct Near {
    ContactKey key;
    double separation;
    int manifold;
    double rate;  // how fast its bodies move apart along the normal
  };
  struct Pair {
    ContactKey key;
    int a, b;
    int slide;
    bool touching;
    double slip;
  };
  explicit ApproachScene(const std::vector<char>& records)
      : ApproachContacts(true, records, pointArray, manifoldArray, rowArray) {}
  std::vector<Near> points;
  std::vector<Pair> manifolds;
  std::vector<Row> rows;
  std::vector<double> speeds = std::vector<double>(5, 1.0);
  std::vector<double> targets;
  std::vector<char> slipsHeld;

  void Hold(HeldApproaches& approaches, double step) {
    Lay();
    targets.assign(points.size(), NAN);
    slipsHeld.assign(manifolds.size(), 0);
    approaches.Hold(*this, step);
  }
  void Remember(HeldApproaches& approaches, const std::vector<int>& solved,
                const Eigen::VectorXd& impulses) {
    Lay();
    approaches.Remember(*this, solved, impulses);
  }
  int BodyCount() const override { return 5; }
  bool Immobile(int body) const override { return body == 0; }
  double OutlineSpeed(int body) const override { return body == 0 ? 0.0 : speeds[body]; }
  double Thickness(int) const override { return 0.2; }
  bool NoPairsFound() const override { return points.empty() && manifolds.empty(); }
  double LocatedOverlap() const override { return 0.002; }
  const std::vector<double>* ReachHere() const override { return nullptr; }
  double RowedGap(const std::vector<double>*, int, int) const override { return 0.1; }
  double RowRate(int row) const override { return -1.0 - row; }
  double ApproachRate(size_t point) const override { return points[point].rate; }
  double ManifoldSlip(size_t manifold) const override { return manifolds[manifold].slip; }
  int TurnedWay(const ContactKey&) const override { return 0; }
  // As the solver does, a point held without a row gets one: the list of rows may move while
  // the hold reads it.
  void HoldPoint(size_t point, double target) override {
    targets[point] = target;
    ContactPoint& p = pointArray[point];
    if (p.row < 0) {
      p.row = static_cast<int>(rowArray.size());
      rowArray.emplace_back().contact = static_cast<int>(point);
    }
    rowArray[p.row].speculative = true;
  }
  void AimHeldPoint(size_t point, double target) override {
    ASSERT_FALSE(std::isnan(targets[point]));
    targets[point] = target;
  }
  void HoldSlip(size_t manifold) override { slipsHeld[manifold] = 1; }

 private:
  // Each manifold's friction row is its own index; no point has a row until it is held.
  void Lay() {
    pointArray.assign(points.size(), ContactPoint{});
    for (size_t k = 0; k < points.size(); ++k) {
      pointArray[k].key = points[k].key;
      pointArray[k].separation = points[k].separation;
      pointArray[k].manifold = points[k].manifold;
    }
    manifoldArray.assign(manifolds.size(), ContactManifold{});
    for (size_t k = 0; k < manifolds.size(); ++k) {
      const Pair& m = manifolds[k];
      ContactManifold& laid = manifoldArray[k];
      laid.key = m.key;
      laid.a = m.a;
      laid.b = m.b;
      laid.frictionRow = static_cast<int>(k);
      laid.slide = m.slide;
      laid.touching = m.touching;
    }
    rowArray.assign(rows.size(), dynamics::Row{});
    for (size_t k = 0; k < rows.size(); ++k) {
      rowArray[k].contact = rows[k].contact;
      rowArray[k].friction = rows[k].friction;
      rowArray[k].speculative = rows[k].speculative;
    }
  }
};

TEST(HeldApproaches, ALonePairMeetsWhereItMeetsAndACrowdIsHeldToItsGaps) {
  const std::vector<char> records(5, 0);
  ApproachScene scene(records);
  HeldApproaches approaches;
  // Bodies 1 and 2 close 0.05 at 10 m/s within a step of 0.01; a point of theirs closing at
  // 1 m/s could not close even were either stopped.
  scene.manifolds = {{{12, 0}, 1, 2, 0, false, 0}};
  scene.points = {{{12, 1}, 0.05, 0, -10}, {{12, 2}, 0.05, 0, -1}};
  scene.Hold(approaches, 0.01);
  EXPECT_EQ(approaches.ExactImpacts(), (std::vector<ContactKey>{{12, 1}}));
  EXPECT_DOUBLE_EQ(scene.targets[0], -(0.05 + 0.02) / 0.01);  // a tenth of the thinner outline
  EXPECT_TRUE(std::isnan(scene.targets[1]));
  // Bodies 3 and 4 meet in the same step: both pairs are held to their gaps and an aim's depth.
  scene.manifolds.push_back({{34, 0}, 3, 4, 0, false, 0});
  scene.points.push_back({{34, 1}, 0.05, 1, -10});
  scene.Hold(approaches, 0.01);
  EXPECT_TRUE(approaches.ExactImpacts().empty());
  EXPECT_DOUBLE_EQ(scene.targets[0], -(0.05 + 0.001) / 0.01);
  EXPECT_DOUBLE_EQ(scene.targets[2], -(0.05 + 0.001) / 0.01);
  // Held by a record, body 4's pair meets as a located collision; the other is alone again.
  const std::vector<char> holdsFour{0, 0, 0, 0, 1};
  ApproachScene held(holdsFour);
  held.manifolds = scene.manifolds;
  held.points = scene.points;
  held.Hold(approaches, 0.01);
  EXPECT_TRUE(std::isnan(held.targets[2]));
  EXPECT_EQ(approaches.ExactImpacts(), (std::vector<ContactKey>{{12, 1}}));
}

TEST(HeldApproaches, SlipsTurningBackStopButABodySlidingAloneOnAFixedOneSlides) {
  const std::vector<char> records(5, 0);
  ApproachScene scene(records);
  HeldApproaches approaches;
  // Body 1 slides on the fixed body 0, its slip already turned back, and touches nothing else.
  scene.manifolds = {{{1, 0}, 0, 1, 1, true, -0.1}};
  scene.Hold(approaches, 0.01);
  EXPECT_EQ(scene.slipsHeld[0], 0);
  EXPECT_FALSE(approaches.SlipStopped({1, 0}, 0, 1));
  // Resting on body 2 as well, it is no longer alone: its slip stops within the step. One that
  // still slides its way does not.
  scene.manifolds.push_back({{12, 0}, 1, 2, 0, true, 0});
  scene.manifolds.push_back({{23, 0}, 2, 3, -1, true, -0.1});
  scene.Hold(approaches, 0.01);
  EXPECT_EQ(scene.slipsHeld, (std::vector<char>{1, 0, 0}));
  EXPECT_TRUE(approaches.SlipStopped({1, 0}, 0, 1));
  EXPECT_FALSE(approaches.SlipStopped({23, 0}, 2, 3));
}

TEST(HeldApproaches, TheImpulsesThatHeldAreRememberedWithTheBodiesTheyStopped) {
  const std::vector<char> records(5, 0);
  ApproachScene scene(records);
  HeldApproaches approaches;
  scene.manifolds = {{{34, 0}, 3, 4, 0, false, 0}, {{12, 0}, 1, 2, 0, false, 0}};
  scene.points = {{{34, 1}, 0.05, 0, -10}, {{12, 1}, 0.05, 1, -10}};
  scene.Hold(approaches, 0.01);
  // Row 2 is a friction row held to its slip, row 3 a point's row that holds no approach.
  scene.rows = {{0, false, true}, {1, false, true}, {0, true, true}, {1, false, false}};
  scene.Remember(approaches, {0, 1, 2, 3}, Eigen::Vector4d(0, 0.5, 1, 1));
  using Held = HeldApproaches::HeldByKey;
  EXPECT_EQ(approaches.Held(), (Held{{{12, 1}, 0.5}, {{34, 1}, 0}}));
  EXPECT_EQ(approaches.Arrivals(), (Held{{{12, 1}, -2}, {{34, 1}, -1}}));
  // Only the impulse on bodies 1 and 2 stopped them: a slip of theirs is no slide to locate.
  EXPECT_TRUE(approaches.SlipStopped({99, 0}, 0, 2));
  EXPECT_FALSE(approaches.SlipStopped({99, 0}, 0, 3));
  approaches.ForgetHeld();
  EXPECT_FALSE(approaches.SlipStopped({99, 0}, 0, 2));
  // A step's own accelerations close the row (1 on coordinate 0, -1 on 3) at 5 m/s: over the
  // step of 0.01 held, by 0.05. Opening, they give none.
  const std::vector<std::pair<int, double>> entries{{0, 1}, {3, -1}};
  EXPECT_DOUBLE_EQ(approaches.StepApproach(entries.data(), 0, 2, Eigen::Vector4d(-2, 0, 0, 3)),
                   0.05);
  EXPECT_EQ(approaches.StepApproach(entries.data(), 0, 2, Eigen::Vector4d(2, 0, 0, -3)), 0);
}

}  // namespace
}  // namespace yb::dynamics
