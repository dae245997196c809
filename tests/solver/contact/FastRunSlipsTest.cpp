// A fast run's slow slips: made to stick where the accelerations turn them back within a frame,
// let slide on where sticking needs all their friction, and their friction bounded against the
// slip.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/contacts/ConstantSlides.h"
#include "solver/dynamics/friction/FastRunSlips.h"

namespace yb::dynamics {
namespace {

// One coordinate of unit mass, sliding `way` at `speed` on a manifold with one friction row
// (the coordinate itself), pushed back by `push`.
class OneSlip final : public TurningContacts {
 public:
  OneSlip(std::vector<Row>& rows, std::vector<ContactManifold>& manifolds,
          const Eigen::VectorXd& velocity, const Eigen::VectorXd& force)
      : TurningContacts(TurningArrays{rows, {}, manifolds, kEntries, kNoRows, kNoAnswer, velocity,
                                      kUnitMass, force, 0.01}) {}
  void CountTouchingManifolds() override { ++counts; }
  bool MayStopSlip(const ContactManifold&) override { return mayStop; }

  int counts = 0;
  bool mayStop = true;

 private:
  static constexpr std::pair<int, double> kEntries[] = {{0, 1.0}};
  inline static const std::vector<int> kNoRows;
  inline static const Eigen::VectorXd kNoAnswer;
  inline static const Eigen::VectorXd kUnitMass = Eigen::VectorXd::Ones(1);
};

struct Slip {
  std::vector<Row> rows;
  std::vector<ContactManifold> manifolds;
  Eigen::VectorXd velocity, force;

  Slip(int way, double speed, double push)
      : rows(1), manifolds(1), velocity(Eigen::VectorXd::Constant(1, speed)),
        force(Eigen::VectorXd::Constant(1, push)) {
    rows[0].count = 1;
    rows[0].friction = true;
    rows[0].contact = 0;
    rows[0].candidate = false;
    rows[0].lower = -2;
    rows[0].upper = 2;
    manifolds[0].key = {1, 2};
    manifolds[0].touching = true;
    manifolds[0].frictionRow = 0;
    manifolds[0].slide = way;
    manifolds[0].friction = -1;
  }
};

TEST(FastRunSlips, StickOnlyTheSlipsTurnedBackWithinAFrame) {
  FastRunSlips slips;
  Slip slow(1, 0.01, -5);  // turned back after 0.002 of the 0.01 frame
  OneSlip slowView(slow.rows, slow.manifolds, slow.velocity, slow.force);
  EXPECT_TRUE(slips.StickTurning(slowView));
  EXPECT_EQ(slowView.counts, 1);
  EXPECT_EQ(slow.manifolds[0].slide, 0);
  EXPECT_TRUE(slow.rows[0].candidate);
  EXPECT_EQ(slips.TurnedWay(slow.manifolds[0].key), 1);

  slips.BeginSolve();
  Slip fast(1, 0.1, -5);  // still slipping at the end of the frame
  OneSlip fastView(fast.rows, fast.manifolds, fast.velocity, fast.force);
  EXPECT_FALSE(slips.StickTurning(fastView));
  EXPECT_EQ(fast.manifolds[0].slide, 1);

  Slip alone(-1, -0.01, 5);  // a slip that may not be stopped is left alone
  OneSlip aloneView(alone.rows, alone.manifolds, alone.velocity, alone.force);
  aloneView.mayStop = false;
  EXPECT_FALSE(slips.StickTurning(aloneView));
  EXPECT_EQ(alone.manifolds[0].slide, -1);
}

TEST(FastRunSlips, StuckSlipNeedingAllItsFrictionSlidesOnAndStaysSliding) {
  for (const double lambda : {-1.0, -2.0}) {
    FastRunSlips slips;
    Slip slip(1, 0.01, -5);
    OneSlip view(slip.rows, slip.manifolds, slip.velocity, slip.force);
    ASSERT_TRUE(slips.StickTurning(view));
    slip.rows[0].lambda = lambda;  // the friction of the solve made with it stuck
    const bool atBound = lambda == -2.0;
    EXPECT_EQ(slips.StickTurning(view), atBound) << lambda;
    EXPECT_EQ(slip.manifolds[0].slide, atBound ? 1 : 0) << lambda;
    EXPECT_EQ(slips.CouldNotStick(slip.manifolds[0].key), atBound) << lambda;
    // Once let slide on, it is not made to stick again in this solve.
    if (atBound) {
      EXPECT_FALSE(slips.StickTurning(view));
    }
  }
}

TEST(FastRunSlips, TurnedFrictionIsBoundedAgainstTheSlipOnly) {
  FastRunSlips slips;
  slips.Turn({1, 2}, 1);
  slips.Turn({3, 4}, -1);
  std::vector<ContactManifold> manifolds(3);
  manifolds[0].key = {1, 2};
  manifolds[1].key = {3, 4};
  manifolds[2].key = {5, 6};
  std::vector<Row> rows(4);
  for (int i = 0; i < 3; ++i) {
    rows[i].friction = true;
    rows[i].contact = i;
  }
  rows[3].contact = 0;  // a normal row of the first manifold's point
  const std::vector<int> solveRows = {3, 2, 1, 0};
  Eigen::VectorXd lower = Eigen::VectorXd::Constant(4, -5);
  Eigen::VectorXd upper = Eigen::VectorXd::Constant(4, 5);
  slips.BoundTurned(rows, manifolds, solveRows, lower, upper);
  EXPECT_EQ(lower, Eigen::Vector4d(-5, -5, 0, -5));
  EXPECT_EQ(upper, Eigen::Vector4d(5, 5, 5, 0));
}

// Body 0 is fixed; 1 rests on it alone, 2 on it and under the moving body 3.
class ThreeBlocks final : public SlidingBodies {
 public:
  explicit ThreeBlocks(const LargeVector<ContactManifold>& manifolds) : SlidingBodies(manifolds) {}
  int BodyCount() const override { return 4; }
  int DofCount() const override { return 9; }
  int FirstDof(int body) const override { return body == 0 ? -1 : 3 * (body - 1); }
  bool Immobile(int body) const override { return body == 0; }
  double Reach(int) const override { return 1; }
  bool NoPairsFound() const override { return false; }
  bool Slides(size_t) const override { return false; }
};

// Friction that a fast run's evaluation held at its bound, on a sticking manifold, slips over the
// next step: its row leaves the projection where a block rests on a fixed body alone, and stays
// where another moving body rests on it too. Another run remembers no slip.
TEST(FastRunSlips, FrictionHeldAtItsBoundSlipsWhereABlockRestsAlone) {
  LargeVector<ContactManifold> manifolds(4);
  std::vector<Row> rows(4);
  const int bodies[4][2] = {{0, 1}, {0, 2}, {2, 3}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    manifolds[k].a = bodies[k][0];
    manifolds[k].b = bodies[k][1];
    manifolds[k].key = {bodies[k][0], bodies[k][1] + 10 * k};
    manifolds[k].touching = true;
    manifolds[k].frictionRow = k;
    rows[k].candidate = true;
    rows[k].saturated = k != 2;
  }
  manifolds[3].slide = 1;  // sliding already: its friction is kinetic, and no row of the solve

  FastRunSlips slips;
  ConstantSlides slides;
  slips.RememberSlipped(manifolds, rows, false);
  EXPECT_FALSE(slips.AnySlipped());
  slips.RememberSlipped(manifolds, rows, true);
  EXPECT_TRUE(slips.Slipped(manifolds[0].key));
  EXPECT_TRUE(slips.Slipped(manifolds[1].key));
  EXPECT_FALSE(slips.Slipped(manifolds[2].key));
  EXPECT_FALSE(slips.Slipped(manifolds[3].key));

  slips.LetSlippedGo(ThreeBlocks(manifolds), slides, manifolds, rows);
  EXPECT_FALSE(rows[0].candidate);
  EXPECT_TRUE(rows[1].candidate);
  EXPECT_TRUE(rows[2].candidate);
  EXPECT_TRUE(rows[3].candidate);
}

}  // namespace
}  // namespace yb::dynamics
