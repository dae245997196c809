// The multipliers come from a dense factorisation for small row sets and a sparse one for large
// ones, and a factorisation is kept while the matrix does not change. Whichever path and
// whatever was solved before, an evaluation must give the same accelerations and forces.
// Products by J W J' must not depend on whether they read the rows through the index of the held
// rows by coordinate.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <Eigen/Cholesky>

#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/Simulation.h"
#include "solver/dynamics/factorisation/BoundedSolve.h"
#include "solver/dynamics/factorisation/FactorCache.h"
#include "solver/dynamics/factorisation/FactorPattern.h"
#include "solver/dynamics/factorisation/KeptFactorisation.h"
#include "solver/dynamics/factorisation/RowSolves.h"
#include "solver/dynamics/rows/RowSpans.h"
#include "tests/solver/contact/HeapScene.h"
#include "tests/solver/dynamics/Scenes.h"

namespace yb::dynamics {
namespace {

struct Case {
  std::string name;
  Model model;
};

// An anchored floor 20 m wide with its top at y = 0, friction 0.6.
Body FrictionFloor() {
  Body floor;
  floor.anchored = 1;
  floor.y = -0.5;
  floor.shape.kind = Shape::Kind::Rectangle;
  floor.shape.w = 20;
  floor.shape.h = 1;
  floor.staticFriction = floor.kineticFriction = 0.6;
  return floor;
}

// A box of 1 kg and half a metre a side, with the floor's friction, centred at (x, y).
Body HalfMetreBox(double x, double y) {
  Body box = FrictionFloor();
  box.anchored = 0;
  box.x = x;
  box.y = y;
  box.mass = 1;
  box.moment = (0.25 + 0.25) / 12;
  box.shape.w = box.shape.h = 0.5;
  return box;
}

CollisionGroup EveryBodyCollides() {
  CollisionGroup all;
  all.mode = 1;
  all.includes = false;
  return all;
}

// Mechanisms whose solves take every path: closed loops, drives, one-sided rows at their
// bound, limited drives and a row set large enough for the sparse path by default.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"four-bar", scenes::FourBar(true).model});
  cases.push_back({"double pendulum", scenes::DoublePendulum().model});
  cases.push_back({"slider-crank", scenes::SliderCrank().model});
  cases.push_back({"gear train", scenes::GearTrain().model});
  cases.push_back({"chain", scenes::Chain(30).model});
  {
    // A taut rope (one-sided, in contact) and a motor held back by its torque limit.
    Model m;
    const int bob = m.AddBody(scenes::Disk(0, -1, 1, 0.1));
    const int wheel = m.AddBody(scenes::Disk(3, 0, 1, 0.5));
    const int pivot = m.AddPoint(kBackground, 0, 0), end = m.AddPoint(bob, 0, 0);
    const int axle = m.AddPoint(kBackground, 3, 0), hub = m.AddPoint(wheel, 0, 0);
    m.AddConstraint(MakeRod({pivot, end}, 1.0, RodType::Rope));
    m.AddConstraint(MakePin(axle, hub));
    Constraint motor = MakeMotor(axle, hub, GoalType::Velocity, 1.0);
    AddDriveLimit(motor, GoalType::Force, 0.5);
    m.AddConstraint(motor);
    m.AddConstraint(MakeTorque(hub, -2.0));
    m.AddField(MakeLineGravity({bob, wheel}, scenes::kGravity));
    cases.push_back({"rope and limited motor", m});
  }
  {
    // Eight boxes stacked on a floor with friction, pushed sideways at the top: every
    // manifold's friction row carries load, and the rows of a stack (normal rows first, then
    // the friction rows) meet only their neighbours'.
    Model m;
    m.AddBody(FrictionFloor());
    std::vector<int> boxes;
    for (int k = 0; k < 8; ++k) {
      boxes.push_back(m.AddBody(HalfMetreBox(0.01 * k, 0.25 + 0.5 * k)));
    }
    m.AddField(MakeLineGravity(boxes, scenes::kGravity));
    const int top = m.AddPoint(boxes.back(), 0, 0.25);
    m.AddConstraint(MakeForce(top, 0.5, 0.0));
    m.collisionGroups.push_back(EveryBodyCollides());
    cases.push_back({"pushed stack of boxes", m});
  }
  {
    // A pyramid of boxes, each above the first row on two below: a normal row meets the rows of
    // its own manifold through both bodies' coordinates, and the rows form no chain or tree the
    // ordering could peel from its ends.
    Model m;
    m.AddBody(FrictionFloor());
    std::vector<int> boxes;
    constexpr int kRows = 4;
    for (int row = 0; row < kRows; ++row)
      for (int k = 0; k < kRows - row; ++k) {
        boxes.push_back(
            m.AddBody(HalfMetreBox((k - (kRows - row - 1) / 2.0) * 0.525, 0.25 + 0.5 * row)));
      }
    m.AddField(MakeLineGravity(boxes, scenes::kGravity));
    m.collisionGroups.push_back(EveryBodyCollides());
    cases.push_back({"pyramid of boxes", m});
  }
  return cases;
}

double Scale(const Eigen::VectorXd& v) {
  return std::max(1.0, v.cwiseAbs().maxCoeff());
}

TEST(Factorisation, DenseAndSparsePathsGiveTheSameAccelerationsAndForces) {
  for (const Case& c : Cases()) {
    Mechanics dense(c.model), sparse(c.model);
    dense.SetDenseLimit(1 << 20);
    sparse.SetDenseLimit(0);
    Eigen::VectorXd state = dense.State();
    dense.Project(0.0, state, 1e-13);
    Eigen::VectorXd other = state;
    sparse.Project(0.0, other, 1e-13);
    ASSERT_LE((state - other).cwiseAbs().maxCoeff(), 1e-12) << c.name;
    Eigen::VectorXd a, b;
    dense.Derivative(0.0, state, a);
    sparse.Derivative(0.0, state, b);
    EXPECT_LE((a - b).cwiseAbs().maxCoeff(), 1e-10 * Scale(a)) << c.name;
    for (int k = 0; k < static_cast<int>(c.model.constraints.size()); ++k)
      for (Component part : {Component::X, Component::Y, Component::Rotation})
        EXPECT_NEAR(dense.ConstraintForce(k, part), sparse.ConstraintForce(k, part),
                    1e-9 * std::max(1.0, std::abs(dense.ConstraintForce(k, part))))
            << c.name << " constraint " << k;
  }
}

TEST(Factorisation, DenseAndSparseRunsStayTogether) {
  for (const Case& c : Cases()) {
    RunSettings settings;
    settings.SetRunMode(RunMode::Custom);
    settings.autoIntegratorError = false;
    settings.integratorError = 1e-9;
    Simulation dense(c.model, settings), sparse(c.model, settings);
    dense.GetMechanics().SetDenseLimit(1 << 20);
    sparse.GetMechanics().SetDenseLimit(0);
    dense.AdvanceTo(0.3);
    sparse.AdvanceTo(0.3);
    const Eigen::VectorXd a = dense.GetMechanics().State(), b = sparse.GetMechanics().State();
    EXPECT_LE((a - b).cwiseAbs().maxCoeff(), 1e-8 * Scale(a)) << c.name;
  }
}

// A kept factorisation must never answer for another matrix: evaluations at alternating
// positions (and after projections, which solve other row sets) give exactly what a fresh
// system gives at each position.
TEST(Factorisation, KeptFactorisationsNeverAnswerForAnotherPosition) {
  for (int limit : {1 << 20, 0}) {
    for (const Case& c : Cases()) {
      Mechanics kept(c.model);
      kept.SetDenseLimit(limit);
      Eigen::VectorXd first = kept.State();
      kept.Project(0.0, first, 1e-13);
      Eigen::VectorXd second = first;
      Eigen::VectorXd d;
      kept.Derivative(0.0, first, d);
      second += 0.01 * d;  // a short step away: other positions and velocities
      kept.Project(0.01, second, 1e-13);
      for (const Eigen::VectorXd* state : {&first, &second, &first, &second}) {
        Mechanics fresh(c.model);
        fresh.SetDenseLimit(limit);
        Eigen::VectorXd mine, expected;
        kept.Derivative(0.0, *state, mine);
        fresh.Derivative(0.0, *state, expected);
        EXPECT_LE((mine - expected).cwiseAbs().maxCoeff(), 1e-12 * Scale(expected))
            << c.name << " limit " << limit;
      }
    }
  }
}

// A world of plain pins whose rows keep their layout (a chain swung away from where it was
// released, no entry exactly zero) reassembles its matrix by a kept plan and keeps its
// factorisation while the entries are not made anew: evaluations alternating between two such
// positions give to the last bit what a fresh system gives at each.
TEST(Factorisation, KeptPinAssemblyNeverAnswersForAnotherPosition) {
  const Model model = scenes::Chain(30).model;
  Simulation sim(model, RunSettings{});
  sim.AdvanceTo(0.1);
  const Eigen::VectorXd first = sim.GetMechanics().State();
  sim.AdvanceTo(0.12);
  const Eigen::VectorXd second = sim.GetMechanics().State();
  Mechanics kept(model);
  kept.SetDenseLimit(0);
  for (const Eigen::VectorXd* state : {&first, &second, &first, &first, &second}) {
    Mechanics fresh(model);
    fresh.SetDenseLimit(0);
    Eigen::VectorXd mine, expected;
    kept.Derivative(0.0, *state, mine);
    fresh.Derivative(0.0, *state, expected);
    ASSERT_EQ(mine.size(), expected.size());
    for (int i = 0; i < mine.size(); ++i)
      ASSERT_EQ(mine[i], expected[i]) << "coordinate " << i;
  }
}

// Bounded solves of a few rows (a pair's impact, a ball between two others, a box on a slope,
// the small islands of a heap, a column of balls, a rope beside a limited motor) take a path of
// their own; it must give the general path's answers to the last bit, in either run mode, over
// whole runs.
TEST(Factorisation, FewRowBoundedSolvesMatchTheGeneralPathBitForBit) {
  std::vector<Case> cases;
  {
    // Five touching balls without gravity, the first struck into the others.
    Model m;
    for (int k = 0; k < 5; ++k) {
      Body ball = heap::Ball(k == 0 ? -0.5 : 0.2 * k, 0, 0.1, k == 0 ? 1.0 : 0.0, 0, 0);
      ball.staticFriction = ball.kineticFriction = 0;
      ball.elasticity = 1;
      m.AddBody(ball);
    }
    m.collisionGroups.push_back(CollisionGroup{1, false, kNone, {}});
    cases.push_back({"cradle", m});
  }
  {
    // A box launched up a 20 degree slope, where static friction then holds it.
    const double t = 20 * M_PI / 180, c = std::cos(t), s = std::sin(t);
    Model m;
    Body slope;
    slope.anchored = 1;
    slope.x = 0.5 * s;
    slope.y = -0.5 * c;
    slope.r = t;
    slope.shape.kind = Shape::Kind::Rectangle;
    slope.shape.w = 40;
    slope.shape.h = 1;
    slope.staticFriction = 0.5;
    slope.kineticFriction = 0.3;
    m.AddBody(slope);
    Body box = slope;
    box.anchored = 0;
    box.x = -0.1 * s;
    box.y = 0.1 * c;
    box.mass = 1;
    box.moment = 0.08 / 12;
    box.shape.w = box.shape.h = 0.2;
    box.vx = 2 * c;
    box.vy = 2 * s;
    const int moving = m.AddBody(box);
    m.AddField(MakeLineGravity({moving}, scenes::kGravity));
    m.collisionGroups.push_back(CollisionGroup{1, false, kNone, {}});
    cases.push_back({"launched box", m});
  }
  cases.push_back({"heap", heap::Heap(false, 2, 4)});
  {
    // Columns of three to eight balls stacked on a floor, each ball a centimetre off the one
    // below: every column is an island of six to sixteen rows whose balls roll off each other,
    // stick and slip.
    Model m;
    m.AddBody(FrictionFloor());
    std::vector<int> balls;
    for (int column = 0; column < 6; ++column)
      for (int k = 0; k < 3 + column; ++k)
        balls.push_back(
            m.AddBody(heap::Ball(0.5 * column + 0.01 * (k % 2), 0.1 + 0.2 * k, 0.1, 0, 0, 0)));
    m.AddField(MakeLineGravity(balls, scenes::kGravity));
    m.collisionGroups.push_back(CollisionGroup{1, false, kNone, {}});
    cases.push_back({"columns of balls", m});
  }
  {
    // Taller columns, of nine, fourteen and twenty balls: islands of eighteen to forty rows,
    // which the stack's arrays of the larger size pivot.
    Model m;
    m.AddBody(FrictionFloor());
    std::vector<int> balls;
    for (const int height : {9, 14, 20})
      for (int k = 0; k < height; ++k)
        balls.push_back(m.AddBody(
            heap::Ball(0.5 * height + 0.01 * (k % 2), 0.1 + 0.2 * k, 0.1, 0, 0, 0)));
    m.AddField(MakeLineGravity(balls, scenes::kGravity));
    m.collisionGroups.push_back(CollisionGroup{1, false, kNone, {}});
    cases.push_back({"tall columns of balls", m});
  }
  {
    // Twice a box straddling two others on a floor: two islands of twelve rows, where the top
    // box pushes its supports apart, slipping at the bound of its slight friction.
    Model m;
    m.AddBody(FrictionFloor());
    std::vector<int> boxes;
    auto box = [&](double x, double y) {
      Body b = FrictionFloor();
      b.anchored = 0;
      b.x = x;
      b.y = y;
      b.mass = 1;
      b.moment = 0.5 / 12;
      b.shape.w = b.shape.h = 0.5;
      b.staticFriction = b.kineticFriction = 0.05;
      boxes.push_back(m.AddBody(b));
    };
    for (const double x : {-2.0, 2.0}) {
      box(x - 0.2625, 0.25);
      box(x + 0.2625, 0.25);
      box(x, 0.75);
    }
    m.AddField(MakeLineGravity(boxes, scenes::kGravity));
    m.collisionGroups.push_back(CollisionGroup{1, false, kNone, {}});
    cases.push_back({"straddling boxes", m});
  }
  {
    // A box straddling two others on a floor, pushed harder than its friction holds: it slides
    // off one of them and over the edge of the other, which tips under it. The rows its island
    // solves, and the coordinates they reach, change under the products of its held rows.
    Model m;
    m.AddBody(FrictionFloor());
    std::vector<int> boxes;
    for (const double x : {-0.2625, 0.2625, 0.0})
      boxes.push_back(m.AddBody(HalfMetreBox(x, x == 0 ? 0.75 : 0.25)));
    m.AddConstraint(MakeForce(m.AddPoint(boxes.back(), 0, 0), 10.0, 0.0));
    m.AddField(MakeLineGravity(boxes, scenes::kGravity));
    m.collisionGroups.push_back(EveryBodyCollides());
    cases.push_back({"box pushed off its supports", m});
  }
  for (const Case& c : Cases())
    if (c.name == "rope and limited motor") cases.push_back(c);
  ASSERT_EQ(cases.size(), 8u);
  for (const RunMode mode : {RunMode::Fast, RunMode::Accurate})
    for (const Case& c : cases) {
      RunSettings settings;
      settings.SetRunMode(mode);
      Simulation tiny(c.model, settings), general(c.model, settings);
      general.GetMechanics().SetTinySolves(false);
      for (double time = 0.05; time < 0.5; time += 0.05) {
        tiny.AdvanceTo(time);
        general.AdvanceTo(time);
        const Eigen::VectorXd a = tiny.GetMechanics().State(), b = general.GetMechanics().State();
        ASSERT_EQ(a.size(), b.size());
        for (int i = 0; i < a.size(); ++i)
          ASSERT_EQ(a[i], b[i]) << c.name << " mode " << static_cast<int>(mode) << " at " << time
                                << " coordinate " << i;
      }
      EXPECT_EQ(tiny.GetMechanics().Factorisations(), general.GetMechanics().Factorisations())
          << c.name;
    }
}

// A dense pattern's first assembly takes its products as they were made; later ones (and any
// with rows held) take them grouped by place. Both must add each place's products in the same
// order: a system whose pattern is grouped gives to the last bit what a fresh one gives.
TEST(Factorisation, FirstAndGroupedDenseAssembliesAgreeToTheBit) {
  for (const Case& c : Cases()) {
    Mechanics grouped(c.model);
    grouped.SetDenseLimit(1 << 20);
    Eigen::VectorXd first = grouped.State();
    grouped.Project(0.0, first, 1e-13);
    Eigen::VectorXd d;
    grouped.Derivative(0.0, first, d);
    Eigen::VectorXd second = first + 0.01 * d;
    for (const Eigen::VectorXd* state : {&second, &first}) {
      Mechanics fresh(c.model);
      fresh.SetDenseLimit(1 << 20);
      Eigen::VectorXd mine, expected;
      grouped.Derivative(0.0, *state, mine);
      fresh.Derivative(0.0, *state, expected);
      ASSERT_EQ(mine.size(), expected.size());
      for (int i = 0; i < mine.size(); ++i)
        ASSERT_EQ(mine[i], expected[i]) << c.name << " coordinate " << i;
    }
  }
}

// The rows of a chain, each joining two neighbouring bodies as a pile's or a linkage's rows
// do: their entries as a pattern is given them, and their J W J' whole.
struct ChainRows {
  static constexpr int kRows = 12;
  Eigen::VectorXd invMass = Eigen::VectorXd(3 * (kRows + 1));
  LargeVector<int> structure = LargeVector<int>(kRows, 6);  // counts, then coordinates
  std::vector<double> flat, weighted;
  Eigen::MatrixXd jacobian = Eigen::MatrixXd::Zero(kRows, 3 * (kRows + 1));

  ChainRows() {
    for (int i = 0; i < invMass.size(); ++i)
      invMass[i] = 1.0 / (1.0 + 0.1 * i);
    for (int r = 0; r < kRows; ++r)
      for (int k = 0; k < 6; ++k) {
        const int dof = 3 * r + k;
        const double value = std::cos(1.0 + r + 0.7 * k) * (k < 3 ? 1.0 : -1.0);
        structure.push_back(dof);
        flat.push_back(value);
        weighted.push_back(value * invMass[dof]);
        jacobian(r, dof) = value;
      }
  }
  // J W J' with the rows in `held` (if any) those of the identity.
  Eigen::MatrixXd Matrix(const std::vector<char>* held = nullptr) const {
    Eigen::MatrixXd matrix = jacobian * invMass.asDiagonal() * jacobian.transpose();
    for (int r = 0; held != nullptr && r < kRows; ++r) {
      if (!(*held)[r]) continue;
      matrix.row(r).setZero();
      matrix.col(r).setZero();
      matrix(r, r) = 1;
    }
    return matrix;
  }
  // Plans, assembles and factorises the pattern with the rows in `held` held.
  void Factorise(FactorPattern& p, bool dense, const std::vector<char>* held) const {
    PlanPattern(p, structure, kRows, dense, invMass);
    if (!p.grouped) GroupProducts(p, RowsOfEntries(p));
    double* values = dense ? p.matrix.data() : p.LaidOut();
    Assemble(p, weighted.data(), flat.data(), values);
    HoldAndCompare(p, values, held);
    ASSERT_TRUE(FactoriseValues(p, 0.0));
  }
};

Eigen::VectorXd RightSide(int n) {
  Eigen::VectorXd b(n);
  for (int r = 0; r < n; ++r)
    b[r] = std::sin(2.0 + r);
  return b;
}

// A pattern knows its rows only by their entries: planned from their counts and coordinates and
// given their values, it must solve J W J' x = b as a solve of that matrix does, dense or
// sparse, and a row it holds must stand as a row of the identity.
TEST(Factorisation, APatternSolvesTheSystemOfTheEntriesItIsGivenWithHeldRowsAsIdentity) {
  const ChainRows chain;
  const Eigen::VectorXd b = RightSide(ChainRows::kRows);
  std::vector<char> held(ChainRows::kRows, 0);
  held[3] = held[8] = 1;
  for (const bool dense : {true, false})
    for (const std::vector<char>* holding : {static_cast<const std::vector<char>*>(nullptr),
                                             static_cast<const std::vector<char>*>(&held)}) {
      SCOPED_TRACE(std::string(dense ? "dense" : "sparse") + (holding ? ", rows held" : ""));
      FactorPattern p;
      chain.Factorise(p, dense, holding);
      Eigen::VectorXd x;
      SolveFactored(p, b, x);
      const Eigen::VectorXd expected = chain.Matrix(holding).ldlt().solve(b);
      ASSERT_EQ(x.size(), ChainRows::kRows);
      for (int r = 0; r < ChainRows::kRows; ++r)
        EXPECT_NEAR(x[r], expected[r], 1e-10 * (1 + std::abs(expected[r]))) << "row " << r;
      if (holding != nullptr) {
        EXPECT_EQ(x[3], b[3]);
      }
    }
}

// A sparse pattern's first assembly, as a dense one's, takes its products as they were made,
// and later ones take them grouped by place: both lay out the same values to the bit (a chain's
// diagonal places each sum six products).
TEST(Factorisation, FirstAndGroupedSparseAssembliesAgreeToTheBit) {
  const ChainRows chain;
  FactorPattern p;
  PlanPattern(p, chain.structure, ChainRows::kRows, false, chain.invMass);
  ASSERT_FALSE(p.grouped);
  const int places = p.ldl.LaidOutCount();
  AssembleUngrouped(p, chain.weighted.data(), chain.flat.data(), p.LaidOut());
  const std::vector<double> first(p.LaidOut(), p.LaidOut() + places);
  GroupProducts(p, RowsOfEntries(p));
  std::fill(p.LaidOut(), p.LaidOut() + places, -1.0);
  Assemble(p, chain.weighted.data(), chain.flat.data(), p.LaidOut());
  for (int k = 0; k < places; ++k) {
    if (first[k] != 0) {
      ASSERT_EQ(p.LaidOut()[k], first[k]) << "place " << k;
    }
  }
}

// What a kept factorisation reads of its rows, here a matrix.
class MatrixRows final : public RowSystem {
 public:
  MatrixRows(const std::vector<int>& rows, const Eigen::MatrixXd& matrix)
      : RowSystem(rows), matrix_(matrix) {}
  void Multiply(const Eigen::VectorXd& x, Eigen::VectorXd& out) const override {
    out = matrix_ * x;
  }
  double Compliance(int) const override { return 0; }

 private:
  const Eigen::MatrixXd& matrix_;
};

// A factorisation kept with some rows held solves a set where others are held and some of those
// freed, through its rows alone, as a factorisation of that set would: the held rows' answers
// zero, the free rows' those of their own system.
TEST(Factorisation, AKeptFactorisationSolvesForRowsHeldAndFreedSinceItWasMade) {
  const ChainRows chain;
  const Eigen::MatrixXd matrix = chain.Matrix();
  std::vector<int> rows(ChainRows::kRows);
  for (int r = 0; r < ChainRows::kRows; ++r)
    rows[r] = r;
  const MatrixRows system(rows, matrix);
  std::vector<char> heldThen(ChainRows::kRows, 0), heldNow(ChainRows::kRows, 0);
  heldThen[3] = heldThen[7] = 1;
  heldNow[7] = heldNow[5] = heldNow[10] = 1;  // 3 freed since, 5 and 10 held
  Eigen::VectorXd b = RightSide(ChainRows::kRows);
  for (int r = 0; r < ChainRows::kRows; ++r)
    if (heldNow[r]) b[r] = 0;
  std::vector<int> free;
  for (int r = 0; r < ChainRows::kRows; ++r)
    if (!heldNow[r]) free.push_back(r);
  Eigen::MatrixXd freeMatrix(free.size(), free.size());
  Eigen::VectorXd freeRight(free.size());
  for (size_t i = 0; i < free.size(); ++i) {
    freeRight[i] = b[free[i]];
    for (size_t j = 0; j < free.size(); ++j)
      freeMatrix(i, j) = matrix(free[i], free[j]);
  }
  const Eigen::VectorXd expected = freeMatrix.ldlt().solve(freeRight);
  for (const bool dense : {true, false}) {
    SCOPED_TRACE(dense ? "dense" : "sparse");
    FactorPattern p;
    chain.Factorise(p, dense, &heldThen);
    KeptFactorisation k;
    KeepFactorisation(k, &p, rows, heldThen);
    ASSERT_TRUE(KeptFits(k, rows));
    ASSERT_TRUE(PrepareKeptSolve(k, system, heldNow, &b));
    Eigen::VectorXd x;
    ASSERT_TRUE(SolveKeptRefined(k, system, heldNow, b, x));
    for (int r = 0; r < ChainRows::kRows; ++r) {
      if (heldNow[r]) {
        EXPECT_EQ(x[r], 0.0) << "row " << r;
      }
    }
    for (size_t i = 0; i < free.size(); ++i)
      EXPECT_NEAR(x[free[i]], expected[i], 1e-10 * (1 + std::abs(expected[i])))
          << "row " << free[i];
  }
}

// A chain's entries, the second row's scaled by `scale`.
std::vector<std::pair<int, double>> ChainEntries(const ChainRows& chain, double scale) {
  std::vector<std::pair<int, double>> entries;
  for (size_t k = 0; k < chain.flat.size(); ++k)
    entries.emplace_back(chain.structure[ChainRows::kRows + k],
                         chain.flat[k] * (k / 6 == 1 ? scale : 1.0));
  return entries;
}

// A chain's rows as the factorisation cache reads them: each row's span over the entries.
class ChainFactorRows final : public FactorRows {
 public:
  ChainFactorRows(const ChainRows& chain, const std::vector<int>& rows,
                  const std::vector<std::pair<int, double>>& entries, double compliance = 0.0)
      : FactorRows(rows, entries.data(), chain.invMass) {
    for (const int r : rows)
      spans_.push_back(RowSpan{6 * r, 6, compliance});
  }
  const RowSpan* Spans() const override { return spans_.data(); }

 private:
  std::vector<RowSpan> spans_;
};

// A factorisation another solve keeps is that solve's alone: asked for the same pattern with
// other values, the cache factorises in a pattern of its own and leaves the kept one answering
// for the matrix it was made of.
TEST(Factorisation, TheCacheLeavesAPatternKeptElsewhereStanding) {
  const ChainRows chain;
  std::vector<int> rows(ChainRows::kRows);
  for (int r = 0; r < ChainRows::kRows; ++r)
    rows[r] = r;
  const Eigen::VectorXd b = RightSide(ChainRows::kRows);
  for (const bool dense : {true, false}) {
    SCOPED_TRACE(dense ? "dense" : "sparse");
    FactorCache cache;
    cache.SetDenseLimit(dense ? ChainRows::kRows : 0);
    const auto entries = ChainEntries(chain, 1.0), scaledEntries = ChainEntries(chain, 2.0);
    ASSERT_TRUE(cache.Factorise(ChainFactorRows(chain, rows, entries), nullptr, {}));
    FactorPattern* kept = cache.InUse();
    const FactorPattern* keptElsewhere[] = {kept};
    ASSERT_TRUE(
        cache.Factorise(ChainFactorRows(chain, rows, scaledEntries), nullptr, keptElsewhere));
    EXPECT_NE(cache.InUse(), kept);
    // Row sets of other patterns, more than the cache keeps, each planned anew: none of them may
    // take the pattern kept elsewhere for its own.
    for (int count = 5; count < ChainRows::kRows; ++count) {
      const std::vector<int> some(rows.begin(), rows.begin() + count);
      ASSERT_TRUE(cache.Factorise(ChainFactorRows(chain, some, entries), nullptr, keptElsewhere));
      ASSERT_NE(cache.InUse(), kept) << count << " rows";
    }
    Eigen::VectorXd x;
    SolveFactored(*kept, b, x);
    EXPECT_TRUE(x.isApprox(chain.Matrix().ldlt().solve(b), 1e-10));
    ASSERT_TRUE(
        cache.Factorise(ChainFactorRows(chain, rows, scaledEntries), nullptr, keptElsewhere));
    ChainRows scaled = chain;
    scaled.jacobian.row(1) *= 2.0;
    cache.Solve(b, x);
    EXPECT_TRUE(x.isApprox(scaled.Matrix().ldlt().solve(b), 1e-10));
  }
}

// Rows that share no coordinate with mass (a fixed body parts the chain) fall into groups, each
// factorised on its own: the answers are the whole matrix's, to rounding. Where one group's rows
// repeat each other, every group carries the contacts' compliance, as the whole matrix does.
TEST(Factorisation, GroupsOfRowsApartSolveAsTheWholeSet) {
  ChainRows chain;
  for (int dof = 12; dof < 15; ++dof)
    chain.invMass[dof] = 0;
  const auto entries = ChainEntries(chain, 1.0);
  std::vector<int> apart(ChainRows::kRows);
  for (int r = 0; r < ChainRows::kRows; ++r)
    apart[r] = r;
  std::vector<int> repeating = apart;
  repeating.push_back(7);
  for (const std::vector<int>& rows : {apart, repeating}) {
    const bool repeats = rows.size() > apart.size();
    SCOPED_TRACE(repeats ? "a row repeated" : "independent rows");
    const double compliance = repeats ? 1e-3 : 0.0;
    FactorCache whole, groups;
    ASSERT_TRUE(whole.Factorise(ChainFactorRows(chain, rows, entries, compliance), nullptr, {}));
    ASSERT_TRUE(groups.FactoriseByGroups(ChainFactorRows(chain, rows, entries, compliance), {}));
    EXPECT_EQ(groups.InUse(), nullptr) << "factorised whole, not by groups";
    EXPECT_EQ(whole.Regularised(), repeats);
    EXPECT_EQ(groups.Regularised(), repeats);
    const Eigen::VectorXd b = RightSide(static_cast<int>(rows.size()));
    Eigen::VectorXd expected, x;
    whole.Solve(b, expected);
    groups.Solve(b, x);
    EXPECT_TRUE(x.isApprox(expected, 1e-10)) << (x - expected).transpose();
  }
}

// One cache split over and over into groups of other counts and sizes, as a projection's steps
// split theirs, answers each time as the dense factorisation of each group alone does, to the
// bit: nothing of an earlier split's groups may stand in a later one's.
TEST(Factorisation, GroupsSplitAnewAnswerAsEachGroupFactorisedAlone) {
  // The fixed bodies of each split, and the groups of rows they part the chain into.
  struct Split {
    std::vector<int> fixed;
    std::vector<std::vector<int>> groups;
  };
  const std::vector<Split> splits = {
      {{3, 6, 9}, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}}},
      {{2, 4, 8, 10}, {{0, 1}, {2, 3}, {4, 5, 6, 7}, {8, 9}, {10, 11}}},
      {{1, 3, 7, 10}, {{0}, {1, 2}, {3, 4, 5, 6}, {7, 8, 9}, {10, 11}}},
      {{3, 6, 9}, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}}},
  };
  std::vector<int> all(ChainRows::kRows);
  for (int r = 0; r < ChainRows::kRows; ++r)
    all[r] = r;
  const Eigen::VectorXd b = RightSide(ChainRows::kRows);
  FactorCache cache;
  for (size_t k = 0; k < splits.size(); ++k) {
    SCOPED_TRACE("split " + std::to_string(k));
    ChainRows chain;
    for (const int body : splits[k].fixed)
      for (int dof = 3 * body; dof < 3 * body + 3; ++dof)
        chain.invMass[dof] = 0;
    const auto entries = ChainEntries(chain, 1.0);
    ASSERT_TRUE(cache.FactoriseByGroups(ChainFactorRows(chain, all, entries), {}));
    ASSERT_EQ(cache.InUse(), nullptr) << "factorised whole, not by groups";
    Eigen::VectorXd x;
    cache.Solve(b, x);
    for (const std::vector<int>& group : splits[k].groups) {
      FactorCache alone;
      ASSERT_TRUE(alone.Factorise(ChainFactorRows(chain, group, entries), nullptr, {}));
      Eigen::VectorXd part(static_cast<int>(group.size())), expected;
      for (size_t i = 0; i < group.size(); ++i)
        part[static_cast<int>(i)] = b[group[i]];
      alone.Solve(part, expected);
      for (size_t i = 0; i < group.size(); ++i)
        ASSERT_EQ(x[group[i]], expected[static_cast<int>(i)]) << "row " << group[i];
    }
  }
}

// One factorisation asked of a cache: the rows' entries, inverse masses and compliance, and the
// rows held.
struct FactorAsk {
  const ChainRows* chain;
  const std::vector<std::pair<int, double>>* entries;
  double compliance;
  const std::vector<char>* held;
};

// Asks the cache for each factorisation in turn, dense or by a sparse pattern as `denseLimit`
// makes it, keeping its factorisations made with rows held or not, and checks each answer
// against that of a cache that never saw the rows before, to the bit.
void ExpectAnswersOfFreshCaches(const std::vector<int>& rows, const std::vector<FactorAsk>& asks,
                                int denseLimit, bool keep = true) {
  const int n = static_cast<int>(rows.size());
  const Eigen::VectorXd b = RightSide(n);
  FactorCache cache;
  cache.SetDenseLimit(denseLimit);
  cache.KeepFactorsWithRowsHeld(keep);
  for (size_t k = 0; k < asks.size(); ++k) {
    SCOPED_TRACE("ask " + std::to_string(k));
    const FactorAsk& ask = asks[k];
    FactorCache fresh;
    fresh.SetDenseLimit(denseLimit);
    auto factorise = [&](FactorCache& c) {
      const ChainFactorRows chainRows(*ask.chain, rows, *ask.entries, ask.compliance);
      return c.Factorise(chainRows, ask.held, {});
    };
    Eigen::VectorXd x, expected;
    const bool made = factorise(cache) && factorise(fresh);
    if (made) {
      cache.Solve(b, x);
      fresh.Solve(b, expected);
    }
    ASSERT_TRUE(made);
    EXPECT_EQ(cache.Regularised(), fresh.Regularised());
    for (int r = 0; r < n; ++r)
      ASSERT_EQ(x[r], expected[r]) << "row " << r;
  }
  EXPECT_EQ(cache.Count(), static_cast<int64_t>(asks.size()));
}

// A factorisation is taken again for a row set asked for anew with the same rows held, but only
// while every input of its matrix is the same: after an entry or a compliance changed, each
// answer must be that of a cache that never saw the rows before. The set repeats a row, so that
// only its compliance makes it solvable unless that row is held.
TEST(Factorisation, AFactorisationIsTakenAgainOnlyForItsOwnInputs) {
  const ChainRows chain;
  std::vector<int> rows(ChainRows::kRows);
  for (int r = 0; r < ChainRows::kRows; ++r)
    rows[r] = r;
  rows.push_back(5);
  const int n = static_cast<int>(rows.size());
  const auto entries = ChainEntries(chain, 1.0), scaledEntries = ChainEntries(chain, 2.0);
  std::vector<char> none(n, 0), some(n, 0), others(n, 0);
  some[2] = some[8] = 1;
  others[5] = others[9] = 1;
  // A pattern's matrix is assembled again only for new entries, so each change of compliance
  // comes with other rows held, and a change of entries stands for any change of the matrix.
  const std::vector<FactorAsk> asks = {
      {&chain, &entries, 1e-3, &some},       {&chain, &entries, 1e-3, &others},
      {&chain, &entries, 1e-3, &some},       {&chain, &entries, 2e-3, &others},
      {&chain, &entries, 2e-3, &some},       {&chain, &entries, 1e-3, &others},
      {&chain, &entries, 1e-3, nullptr},     {&chain, &scaledEntries, 1e-3, &some},
      {&chain, &scaledEntries, 1e-3, &none}, {&chain, &entries, 1e-3, &some},
      {&chain, &entries, 1e-3, &others},
  };
  // A cache that keeps none (a fast run's) makes each factorisation held again anew.
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "keeping factorisations" : "keeping none");
    {
      SCOPED_TRACE("dense");
      ExpectAnswersOfFreshCaches(rows, asks, n, keep);
    }
    SCOPED_TRACE("sparse, by rows");
    ExpectAnswersOfFreshCaches(rows, asks, 0, keep);
  }
}

// A chain's rows as a bounded solve reads them: its products from the whole matrix, its
// factorisations in a cache.
class ChainBoundedRows final : public BoundedRows {
 public:
  ChainBoundedRows(const ChainRows& chain, const std::vector<std::pair<int, double>>& entries,
                   FactorCache& factors, bool contacts = false)
      : BoundedRows(entries.data(), chain.invMass),
        matrix_(chain.Matrix()),
        chain_(chain),
        entries_(entries),
        factors_(factors),
        contacts_(contacts) {}
  RowSpan Span(int row) const override { return RowSpan{6 * row, 6, 0.0}; }
  bool IsContact(int) const override { return contacts_; }
  double FrictionCoefficient(int) const override { return 0; }
  void HoldSpans(const std::vector<int>&) override {}
  void ReleaseSpans() override {}
  const RowSpan* Spans(const std::vector<int>& rows) override {
    spans_.clear();
    for (const int r : rows)
      spans_.push_back(Span(r));
    return spans_.data();
  }
  void Multiply(const std::vector<int>& rows, const Eigen::VectorXd& x,
                Eigen::VectorXd& out) override {
    out.setZero(static_cast<Eigen::Index>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
      for (size_t j = 0; j < rows.size(); ++j)
        out[i] += matrix_(rows[i], rows[j]) * x[j];
  }
  void Factorise(const std::vector<int>& rows, const std::vector<char>* held,
                 const KeptFactorisation*, bool direct) override {
    const ChainFactorRows view(chain_, rows, entries_);
    ++factorisations;
    ASSERT_TRUE(direct ? factors_.FactoriseTiny(view, held) : factors_.Factorise(view, held, {}));
  }
  void FactorisedAlone() override {}
  int factorisations = 0;

 private:
  const Eigen::MatrixXd matrix_;
  const ChainRows& chain_;
  const std::vector<std::pair<int, double>>& entries_;
  FactorCache& factors_;
  const bool contacts_;
  std::vector<RowSpan> spans_;
};

// Given only its rows' spans, entries, products and factorisations, the bounded solve ends where
// every row meets its bounds: a free row inside them with no residual, a clamped one at its bound
// with its residual on the side that keeps it there; dense and sparse alike.
TEST(Factorisation, ABoundedSolveEndsWithEveryRowMeetingItsBounds) {
  const ChainRows chain;
  const auto entries = ChainEntries(chain, 1.0);
  std::vector<int> rows(ChainRows::kRows);
  Eigen::VectorXd lower(ChainRows::kRows), upper(ChainRows::kRows);
  for (int r = 0; r < ChainRows::kRows; ++r) {
    rows[r] = r;
    // One-sided rows and rows of a limited drive, in turn.
    lower[r] = r % 2 == 0 ? 0.0 : -0.05;
    upper[r] = r % 2 == 0 ? detail::kInfinity : 0.05;
  }
  const Eigen::VectorXd b = 3 * RightSide(ChainRows::kRows);
  const Eigen::MatrixXd matrix = chain.Matrix();
  for (const bool dense : {true, false}) {
    SCOPED_TRACE(dense ? "dense" : "sparse");
    FactorCache factors;
    factors.SetDenseLimit(dense ? ChainRows::kRows : 0);
    BoundedSolver solver(factors);
    ChainBoundedRows view(chain, entries, factors);
    Eigen::VectorXd x;
    std::vector<Bound> ended;
    solver.Solve(view, rows, b, lower, upper, x, &ended, Pivoting::Exact, Keeping::None, false);
    EXPECT_GT(view.factorisations, 1);
    const Eigen::VectorXd residual = matrix * x - b;
    int clamped = 0;
    for (int r = 0; r < ChainRows::kRows; ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      EXPECT_GE(x[r], lower[r] - 1e-12);
      EXPECT_LE(x[r], upper[r] + 1e-12);
      if (ended[r] == Bound::Free) {
        EXPECT_NEAR(residual[r], 0.0, 1e-9);
        continue;
      }
      ++clamped;
      const bool atLower = ended[r] == Bound::AtLower;
      EXPECT_EQ(x[r], atLower ? lower[r] : upper[r]);
      EXPECT_GE(atLower ? residual[r] : -residual[r], -1e-9);
    }
    EXPECT_GT(clamped, 0);
    EXPECT_LT(clamped, ChainRows::kRows);
  }
}

// Passes over the same rows, matrix and right-hand side whose bounds alone change (an impact's
// friction rounds) take again what the first pass solved before reading a bound: each pass
// gives to the bit what a solve of its own gives, with fewer factorisations, over one island
// (dense and sparse) or several (of a few rows, on the stack); a pass with another right-hand
// side takes nothing. The factorisations they are counted for are those of solves of their own.
TEST(Factorisation, PassesThatMoveOnlyTheBoundsAnswerAsSolvesOfTheirOwn) {
  const ChainRows chain;
  const auto entries = ChainEntries(chain, 1.0);
  std::vector<int> whole(ChainRows::kRows);
  for (int r = 0; r < ChainRows::kRows; ++r)
    whole[r] = r;
  // Without row 3, contact rows fall into an island of three rows and one of eight.
  std::vector<int> split = whole;
  split.erase(split.begin() + 3);
  for (const bool contacts : {false, true})
    for (const int denseLimit : {ChainRows::kRows, 0}) {
      SCOPED_TRACE(std::string(contacts ? "islands" : "one island") +
                   (denseLimit > 0 ? ", dense" : ", sparse"));
      const std::vector<int>& rows = contacts ? split : whole;
      const int n = static_cast<int>(rows.size());
      FactorCache passFactors, ownFactors;
      passFactors.SetDenseLimit(denseLimit);
      ownFactors.SetDenseLimit(denseLimit);
      BoundedSolver passes(passFactors), own(ownFactors);
      ChainBoundedRows passView(chain, entries, passFactors, contacts),
          ownView(chain, entries, ownFactors, contacts);
      Eigen::VectorXd b = 3 * RightSide(n), lower(n), upper(n), x, expected;
      for (int pass = 0; pass < 5; ++pass) {
        if (pass == 4) b[1] += 0.5;  // no longer the first pass's system
        for (int r = 0; r < n; ++r) {
          lower[r] = r % 2 == 0 ? 0.0 : -0.05 * (1 + 0.5 * pass);
          upper[r] = r % 2 == 0 ? detail::kInfinity : 0.05 * (1 + 0.5 * pass);
        }
        passes.Solve(passView, rows, b, lower, upper, x, nullptr, Pivoting::Exact,
                     Keeping::None, false, pass == 0 ? Passes::First : Passes::Again);
        own.Solve(ownView, rows, b, lower, upper, expected, nullptr, Pivoting::Exact,
                  Keeping::None, false);
        ASSERT_EQ(x.size(), n);
        for (int r = 0; r < n; ++r)
          ASSERT_EQ(x[r], expected[r]) << "pass " << pass << " row " << r;
        EXPECT_EQ(passFactors.Regularised(), ownFactors.Regularised());
      }
      // The few-row paths on the stack factorise without asking.
      if (!contacts || denseLimit == 0) {
        EXPECT_LT(passView.factorisations, ownView.factorisations);
      }
      EXPECT_EQ(passFactors.Count(), ownFactors.Count());
    }
}

// A run of solves over the same rows (an evaluation's friction rounds) takes the islands and
// matrices its first solves found, and each solve still gives to the bit what a solve of its own
// gives. A later run over the same list of rows finds its islands, matrices and factors anew:
// where its entries part the chain elsewhere, taking the earlier run's islands would solve rows
// apart that act on each other, and where only a mass differs, their matrices are not its own.
TEST(Factorisation, RunsOverTheSameRowsTakeNothingFromAnEarlierRun) {
  std::vector<int> rows(ChainRows::kRows);
  for (int r = 0; r < ChainRows::kRows; ++r)
    rows[r] = r;
  const int n = ChainRows::kRows;
  // A body without mass parts the chain: after row 3 in the first run, after row 7 in the next
  // two, the last of which makes its second body lighter.
  std::array<ChainRows, 3> chains;
  for (int dof = 12; dof < 15; ++dof)
    chains[0].invMass[dof] = 0;
  for (int dof = 24; dof < 27; ++dof) {
    chains[1].invMass[dof] = 0;
    chains[2].invMass[dof] = 0;
  }
  for (int dof = 3; dof < 6; ++dof)
    chains[2].invMass[dof] *= 3;
  FactorCache runFactors;
  BoundedSolver runs(runFactors);
  std::vector<Bound> runStart;
  for (size_t c = 0; c < chains.size(); ++c) {
    SCOPED_TRACE("run " + std::to_string(c));
    const ChainRows* chain = &chains[c];
    const auto entries = ChainEntries(*chain, 1.0);
    ChainBoundedRows runView(*chain, entries, runFactors, true);
    FactorCache ownFactors;
    BoundedSolver own(ownFactors);
    ChainBoundedRows ownView(*chain, entries, ownFactors, true);
    const BoundedSolver::SameRows run = runs.RepeatRows();
    const int64_t countBefore = runFactors.Count();
    std::vector<Bound> ownStart = runStart;
    Eigen::VectorXd b = 3 * RightSide(n), lower(n), upper(n), x, expected;
    for (int round = 0; round < 3; ++round) {
      b[2] += 0.25 * round;
      for (int r = 0; r < n; ++r) {
        lower[r] = r % 2 == 0 ? 0.0 : -0.05 * (1 + 0.5 * round);
        upper[r] = r % 2 == 0 ? detail::kInfinity : 0.05 * (1 + 0.5 * round);
      }
      runs.Solve(runView, rows, b, lower, upper, x, &runStart, Pivoting::Exact, Keeping::None,
                 false, Passes::One, &run);
      own.Solve(ownView, rows, b, lower, upper, expected, &ownStart, Pivoting::Exact,
                Keeping::None, false);
      ASSERT_EQ(x.size(), n);
      for (int r = 0; r < n; ++r) {
        ASSERT_EQ(x[r], expected[r]) << "round " << round << " row " << r;
        ASSERT_EQ(runStart[r], ownStart[r]) << "round " << round << " row " << r;
      }
    }
    EXPECT_EQ(runFactors.Count() - countBefore, ownFactors.Count());
  }
}

// A chain of rows over three coordinates a body, each row reaching two neighbouring bodies: row r
// holds entries 6r to 6r+5, over coordinates 3r to 3r+5.
struct SpanChain {
  static constexpr int kRows = 24, kCoordinates = 3 * kRows + 3;
  std::vector<std::pair<int, double>> entries;
  Eigen::VectorXd invMass = Eigen::VectorXd::Zero(kCoordinates);
  std::vector<int> rows;
  SpanChain() {
    for (int r = 0; r < kRows; ++r) {
      rows.push_back(r);
      for (int k = 0; k < 6; ++k)
        entries.emplace_back(3 * r + k, std::sin(1.0 + r + 0.7 * k));
    }
    for (int c = 0; c < kCoordinates; ++c)
      invMass[c] = 1.0 / (1.0 + 0.1 * c);
  }
  RowEntries At() const { return RowEntries{entries.data(), invMass.data(), kCoordinates}; }
  static RowSpan SpanOf(int row) { return RowSpan{6 * row, 6, 0.0}; }
  // J W J' x, read from every row.
  Eigen::VectorXd Product(const Eigen::VectorXd& x) const {
    Eigen::VectorXd pushed = Eigen::VectorXd::Zero(kCoordinates);
    for (int r = 0; r < kRows; ++r)
      for (int k = 6 * r; k < 6 * r + 6; ++k)
        pushed[entries[k].first] += entries[k].second * x[r];
    Eigen::VectorXd out = Eigen::VectorXd::Zero(kRows);
    for (int r = 0; r < kRows; ++r)
      for (int k = 6 * r; k < 6 * r + 6; ++k)
        out[r] += entries[k].second * invMass[entries[k].first] * pushed[entries[k].first];
    return out;
  }
};

Eigen::VectorXd Pushing(int row) {
  Eigen::VectorXd x = Eigen::VectorXd::Zero(SpanChain::kRows);
  x[row] = 0.75;
  return x;
}

// Held rows are multiplied through their index by coordinate, reading only the rows a pushed row
// reaches: every answer is the product read from every row, to the bit, a row not reached +0.
TEST(RowProducts, HeldRowsGiveTheProductOfEveryRowToTheBit) {
  const SpanChain chain;
  RowSpans spans;
  for (const int pushed : {0, 11, SpanChain::kRows - 1}) {
    SCOPED_TRACE("pushed row " + std::to_string(pushed));
    const Eigen::VectorXd x = Pushing(pushed);
    Eigen::VectorXd gathered, held;
    spans.Multiply(chain.rows, SpanChain::SpanOf, chain.At(), x, gathered);
    {
      const RowSpans::Held holding(spans, chain.rows, SpanChain::SpanOf);
      spans.Multiply(chain.rows, SpanChain::SpanOf, chain.At(), x, held);
    }
    const Eigen::VectorXd expected = chain.Product(x);
    for (int r = 0; r < SpanChain::kRows; ++r) {
      EXPECT_EQ(held[r], gathered[r]) << "row " << r;
      EXPECT_EQ(std::signbit(held[r]), std::signbit(gathered[r])) << "row " << r;
      EXPECT_NEAR(held[r], expected[r], 1e-12) << "row " << r;
    }
    EXPECT_NE(held[pushed], 0.0);
    EXPECT_EQ(held[(pushed + SpanChain::kRows / 2) % SpanChain::kRows], 0.0);
  }
}

// The index kept from one solve is not trusted for the next: rows whose entries moved to other
// coordinates are indexed again, and a row with an entry that is not finite, which no pushed row
// reaches, still gives the not-a-number its product with zero gives.
TEST(RowProducts, AnIndexOfOtherEntriesIsNotUsed) {
  SpanChain chain;
  RowSpans spans;
  const Eigen::VectorXd x = Pushing(3);
  Eigen::VectorXd out;
  {
    const RowSpans::Held holding(spans, chain.rows, SpanChain::SpanOf);
    spans.Multiply(chain.rows, SpanChain::SpanOf, chain.At(), x, out);
  }
  // Row 20 now reaches the coordinates of rows 3 and 4.
  for (int k = 0; k < 6; ++k)
    chain.entries[6 * 20 + k].first = 3 * 3 + k;
  {
    const RowSpans::Held holding(spans, chain.rows, SpanChain::SpanOf);
    spans.Multiply(chain.rows, SpanChain::SpanOf, chain.At(), x, out);
  }
  EXPECT_NE(out[20], 0.0);
  EXPECT_NEAR(out[20], chain.Product(x)[20], 1e-12);
  chain.entries[6 * 12].second = std::numeric_limits<double>::infinity();
  {
    const RowSpans::Held holding(spans, chain.rows, SpanChain::SpanOf);
    spans.Multiply(chain.rows, SpanChain::SpanOf, chain.At(), x, out);
  }
  EXPECT_TRUE(std::isnan(out[12]));
  EXPECT_EQ(out[11], 0.0);
}

// What the solves of the rows asked of their owner.
class CountingOwner final : public RowSolveOwner {
 public:
  double ManifoldFriction(int contact) const override {
    asked.push_back(contact);
    return 0.5;
  }
  void Refactorised() override { ++refactorised; }
  mutable std::vector<int> asked;
  int refactorised = 0;
};

// The solves of the rows read them from the arrays they were given, tell their owner of every
// factorisation they make by any path (the projection must not take it for its own), and ask
// for a manifold's friction only of a friction row, whose contact is a manifold (a normal row's
// is a point).
TEST(RowSolves, EveryFactorisationIsToldAndOnlyFrictionRowsAskForFriction) {
  const scenes::DoublePendulum pendulum;
  const Kinematics kin(pendulum.model);
  LargeVector<Row> rows;
  LargeVector<std::pair<int, double>> entries;
  for (int r = 0; r < 3; ++r) {
    Row row;
    row.begin = r;
    row.count = 1;
    rows.push_back(row);
    entries.push_back({2 * r, 1.0 + r});
  }
  rows[1].contact = 5;
  rows[2].contact = 0;
  rows[2].friction = true;
  const PlainPins pins;
  const int64_t layout = 0, values = 0;
  const std::vector<int> all{0, 1, 2};
  const Eigen::VectorXd b = Eigen::Vector3d(1, -2, 3);
  const Eigen::VectorXd free = Eigen::Vector3d::Constant(detail::kInfinity);
  const Eigen::VectorXd lower = Eigen::Vector3d::Constant(-0.1), upper = -lower;
  for (const bool tiny : {true, false}) {
    SCOPED_TRACE(tiny ? "tiny" : "general");
    RowSolves solves(RowSolveArrays{rows, entries, kin, pins, layout, values});
    solves.SetTinySolves(tiny);
    CountingOwner owner;
    Eigen::VectorXd x;
    solves.SolveBounded(owner, all, b, -free, free, x, nullptr, Pivoting::Exact,
                        Keeping::Accelerations, false);
    EXPECT_EQ(owner.refactorised, 1);
    for (int r = 0; r < 3; ++r)
      EXPECT_NEAR(x[r] * (1.0 + r) * (1.0 + r) * kin.invMass[2 * r], b[r], 1e-12) << r;
    solves.SolveBounded(owner, all, b, lower, upper, x, nullptr, Pivoting::Exact,
                        Keeping::Accelerations, false);
    EXPECT_GT(owner.refactorised, 1);
    for (const int contact : owner.asked)
      EXPECT_EQ(contact, 0);
    if (!tiny) {
      EXPECT_FALSE(owner.asked.empty());
    }
    const int before = owner.refactorised;
    solves.FactoriseByGroups(owner, all);
    EXPECT_EQ(owner.refactorised, before + 1);
  }
}

}  // namespace
}  // namespace yb::dynamics
