// The mixing of friction rounds reaches the fixed point of an affine map in a few rounds where
// plain rounds creep towards it or swing away from it; the rounds settle where their forces come
// down to the solve's rounding, and their pivoting starts each contact row where it ended in the
// evaluation before. A manifold whose friction needs more than its static bound slides with
// kinetic friction, and the normal forces a settled solve found start the next.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <Eigen/Dense>

#include <vector>

#include "solver/dynamics/friction/ForceMixing.h"
#include "solver/dynamics/friction/CarriedBounds.h"
#include "solver/dynamics/friction/FrictionRounds.h"
#include "solver/dynamics/friction/RoundSettling.h"

namespace yb::dynamics {
namespace {

// x <- A x + b, with A symmetric of the given eigenvalues in a turned basis.
struct AffineMap {
  Eigen::MatrixXd a;
  Eigen::VectorXd b;
  explicit AffineMap(const Eigen::VectorXd& eigenvalues) {
    const int n = static_cast<int>(eigenvalues.size());
    Eigen::MatrixXd spread(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        spread(i, j) = std::sin(7.0 * i + 3.0 * j + 1.0);
    const Eigen::MatrixXd turn = Eigen::HouseholderQR<Eigen::MatrixXd>(spread).householderQ();
    a = turn * eigenvalues.asDiagonal() * turn.transpose();
    b = Eigen::VectorXd::LinSpaced(n, 1.0, 2.0);
  }
  Eigen::VectorXd operator()(const Eigen::VectorXd& x) const { return a * x + b; }
};

// Rounds from zero until the residual is below `tolerance`; how many it took, or `most`.
int Rounds(const AffineMap& map, bool mixed, double tolerance, int most) {
  ForceMixing mixing;
  Eigen::VectorXd x = Eigen::VectorXd::Zero(map.b.size()), next;
  for (int round = 1; round <= most; ++round) {
    const Eigen::VectorXd g = map(x);
    if ((g - x).norm() <= tolerance) return round;
    if (mixed) {
      mixing.Add(x, g, next);
      x = next;
    } else {
      x = g;
    }
  }
  return most;
}

TEST(ForceMixing, ReachesTheFixedPointWherePlainRoundsCreepOrSwing) {
  // One direction contracting barely, one swinging away, the rest quickly settling.
  Eigen::VectorXd eigenvalues(6);
  eigenvalues << 0.98, -1.5, 0.3, 0.1, 0.0, 0.0;
  const AffineMap map(eigenvalues);
  EXPECT_EQ(Rounds(map, false, 1e-10, 200), 200);
  EXPECT_LE(Rounds(map, true, 1e-10, 200), 12);
}

// The rounds before a reset, or of another size, belong to another map: the first round after
// either is a plain one.
TEST(ForceMixing, StartsAgainAfterAResetOrForAnotherSize) {
  Eigen::VectorXd eigenvalues(3);
  eigenvalues << 0.9, 0.5, -0.5;
  const AffineMap map(eigenvalues);
  ForceMixing mixing;
  Eigen::VectorXd x = Eigen::VectorXd::Zero(3), next;
  for (int round = 0; round < 3; ++round, x = next)
    mixing.Add(x, map(x), next);
  mixing.Reset();
  const Eigen::VectorXd y = Eigen::VectorXd::Constant(3, 7.0);
  mixing.Add(y, map(y), next);
  EXPECT_EQ(next, map(y));
  const Eigen::VectorXd z = Eigen::VectorXd::Ones(5);
  mixing.Add(z, 2 * z, next);
  EXPECT_EQ(next, 2 * z);
}

// Where a contact row ended is carried by its contact's key, not by the row's place: contacts
// whose rows come in another order start where they ended, a point and a manifold of the same
// key are kept apart, and free rows, the records' rows and forgotten bounds carry nothing.
TEST(CarriedBounds, StartEachContactRowWhereItEndedWhateverItsPlace) {
  using Key = CarriedBounds::ContactKey;
  struct RowOf {
    bool contact, friction;
    Key key;
  };
  auto contactOf = [](const std::vector<RowOf>& rows) {
    return [&rows](size_t i, bool& friction) -> const Key* {
      if (!rows[i].contact) return nullptr;
      friction = rows[i].friction;
      return &rows[i].key;
    };
  };
  const std::vector<RowOf> before = {{true, false, {1, 1}}, {true, true, {1, 1}},
                                     {false, false, {}},     {true, false, {2, 5}},
                                     {true, false, {3, 0}}};
  const std::vector<Bound> ended = {Bound::AtLower, Bound::AtUpper, Bound::AtLower, Bound::Free,
                                    Bound::AtUpper};
  CarriedBounds carried;
  carried.Remember(before.size(), contactOf(before), ended);
  // A record's row first, the contacts in another order, and a new one.
  const std::vector<RowOf> after = {{false, false, {}},     {true, false, {3, 0}},
                                    {true, true, {1, 1}},   {true, false, {1, 1}},
                                    {true, false, {2, 5}},  {true, false, {4, 4}}};
  std::vector<Bound> start;
  carried.Start(after.size(), contactOf(after), start);
  EXPECT_EQ(start, (std::vector<Bound>{Bound::Free, Bound::AtUpper, Bound::AtUpper,
                                       Bound::AtLower, Bound::Free, Bound::Free}));
  carried.Forget();
  carried.Start(after.size(), contactOf(after), start);
  EXPECT_EQ(start, std::vector<Bound>(after.size(), Bound::Free));
}

// Rounds that stop halving their small disagreement have come down to the solve's rounding and
// settle, and the next solve settles at once within a few times that rounding; rounds that still
// halve it, or a jammed pile's that stay far apart, go on. A checked fixed point settles with its
// own disagreement as the rounding.
TEST(RoundSettling, SettlesAtTheRoundingTheStalledRoundsShowed) {
  auto rounds = [](RoundSettling& settling, std::vector<double> disagreements) {
    settling.Begin();
    bool settled = false;
    for (const double disagreement : disagreements)
      settled = settling.Round(false, disagreement, false);
    settling.End(settled);
    return settled;
  };
  RoundSettling settling;
  EXPECT_FALSE(rounds(settling, {8e-5, 4e-5, 2e-5, 1e-5}));
  EXPECT_FALSE(rounds(settling, {1e-2, 1.1e-2, 1.2e-2, 1.3e-2, 1.4e-2}));
  EXPECT_FALSE(rounds(settling, {1e-5, 0.9e-5, 0.8e-5}));
  EXPECT_TRUE(rounds(settling, {1e-5, 0.9e-5, 0.8e-5, 0.7e-5}));
  EXPECT_TRUE(rounds(settling, {2.9e-5}));
  EXPECT_FALSE(rounds(settling, {3.1e-5}));
  RoundSettling checked;
  checked.Begin();
  EXPECT_FALSE(checked.Round(false, 2e-5, true));
  EXPECT_TRUE(checked.Round(false, 5e-6, true));
  EXPECT_FALSE(rounds(checked, {1.6e-5}));
  EXPECT_TRUE(rounds(checked, {1.4e-5}));
  checked.Begin();
  EXPECT_TRUE(checked.Round(true, 1e-3, false));
}

// One point pressed by a fixed normal force under a manifold whose friction must supply `demand`:
// each round's solve holds the friction within its row's bounds. Row 0 is the point's normal row,
// row 1 the manifold's friction row.
struct OnePointArrays {
  LargeVector<ContactPoint> points = LargeVector<ContactPoint>(1);
  LargeVector<ContactManifold> manifolds = LargeVector<ContactManifold>(1);
  LargeVector<Row> rows = LargeVector<Row>(2);
  std::vector<int> solveRows = {0, 1};
};

class OnePointContact final : private OnePointArrays, public RoundContacts {
 public:
  double pressure = 10, demand = 0;
  int solves = 0;
  ContactKey key{1, 2};
  double& force = points[0].force;
  double& friction = manifolds[0].friction;
  double& lower = rows[1].lower;
  double& upper = rows[1].upper;

  OnePointContact() : RoundContacts(points, manifolds, rows, solveRows) {
    points[0].key = key;
    points[0].row = 0;
    rows[0].contact = 0;
    rows[1].contact = 0;
    rows[1].friction = true;
    ContactManifold& m = manifolds[0];
    m.key = key;
    m.count = 1;
    m.frictionRow = 1;
    m.touching = true;
    m.staticFriction = 0.5;
    m.kineticFriction = 0.4;
    rows[0].lower = 0;
  }
  void PrepareRound(bool) override {}
  bool SolveRound(std::vector<Bound>& start) override {
    ++solves;
    rows[0].lambda = pressure;
    rows[1].lambda = std::clamp(demand, lower, upper);
    start.assign(2, Bound::Free);
    return false;
  }
  bool PredictHeldFriction(const std::vector<Bound>&, const std::vector<char>&) override {
    return false;
  }
  double Mobility(size_t) const override { return 1; }
};

// A manifold of two points (rows 3 and 1, its friction row 2) beside a record's row 0, solved in
// another order than they were built.
class TwoPointContact final : private OnePointArrays, public RoundContacts {
 public:
  TwoPointContact() : RoundContacts(points, manifolds, rows, solveRows) {
    points.resize(2);
    rows.resize(4);
    solveRows = {2, 0, 3, 1};
    manifolds[0].key = {5, 6};
    for (int k = 0; k < 2; ++k) {
      points[k].key = {5, 6 + 10 * (k + 1)};
      rows[3 - 2 * k].contact = k;
    }
    rows[2].contact = 0;
    rows[2].friction = true;
  }
  void PrepareRound(bool) override {}
  bool SolveRound(std::vector<Bound>&) override { return false; }
  bool PredictHeldFriction(const std::vector<Bound>&, const std::vector<char>&) override {
    return false;
  }
  double Mobility(size_t) const override { return 1; }
  const ContactKey& PointKey(int k) const { return points[k].key; }
  const ContactKey& ManifoldKey() const { return manifolds[0].key; }
};

// A row of the solve stands for its point's key, or its manifold's where it is the friction row;
// a record's row for none, and leaves the flag as it was.
TEST(FrictionRounds, EachRowOfTheSolveStandsForItsContactsKey) {
  const TwoPointContact contact;
  ASSERT_EQ(contact.SolveRowCount(), 4u);
  bool friction = false;
  EXPECT_EQ(contact.ContactOfSolveRow(0, friction), &contact.ManifoldKey());
  EXPECT_TRUE(friction);
  EXPECT_EQ(contact.ContactOfSolveRow(1, friction), nullptr);
  EXPECT_TRUE(friction);
  EXPECT_EQ(contact.ContactOfSolveRow(2, friction), &contact.PointKey(0));
  EXPECT_FALSE(friction);
  EXPECT_EQ(contact.ContactOfSolveRow(3, friction), &contact.PointKey(1));
  EXPECT_FALSE(friction);
}

TEST(FrictionRounds, StickWithinTheStaticBoundAndSlideKineticallyBeyondIt) {
  FrictionRounds rounds;
  OnePointContact contact;
  contact.demand = 3;  // within 0.5 of 10
  rounds.Solve(contact, false, false);
  EXPECT_EQ(contact.friction, 3);
  EXPECT_EQ(contact.force, 10);
  EXPECT_EQ(contact.upper, 5);

  contact.demand = -8;  // beyond it: kinetic friction, 0.4 of 10, against the slide
  rounds.Solve(contact, false, false);
  EXPECT_DOUBLE_EQ(contact.friction, -4);
  EXPECT_DOUBLE_EQ(contact.lower, -4);
  EXPECT_EQ(rounds.Unsettled(), 0);
}

TEST(FrictionRounds, StartFromTheForcesTheLastSettledSolveCarried) {
  FrictionRounds rounds;
  OnePointContact contact;
  contact.demand = 3;
  rounds.Solve(contact, false, false);
  ASSERT_EQ(rounds.PointForces().size(), 1u);
  EXPECT_EQ(rounds.PointForces()[0].second, 10);

  // Carried, the force bounds the first round: pressed harder, the manifold takes a second.
  contact.pressure = 20;
  contact.demand = 7;
  rounds.Solve(contact, false, true);
  EXPECT_EQ(contact.solves, 1 + 2);
  EXPECT_EQ(contact.friction, 7);
  EXPECT_EQ(rounds.PointForces()[0].second, 10);  // a held start carries nothing new
  // From nothing, friction is unbounded at first and holds within its bound at once.
  rounds.Solve(contact, true, false);
  EXPECT_EQ(contact.solves, 1 + 2 + 1);
  EXPECT_EQ(rounds.PointForces()[0].second, 20);
}

}  // namespace
}  // namespace yb::dynamics
