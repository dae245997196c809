// A fast run's slow slips: made to stick where the accelerations turn them back within a frame,
// let slide on where sticking needs all their friction, and their friction bounded against the
// slip.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <Eigen/Core>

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

}  // namespace
}  // namespace yb::dynamics
