// The projection of the velocities as it reads the rows through its view: which rows it solves,
// when the velocities already meet them, the bounds of its impulses, and what its impulses do.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/projection/VelocityProjection.h"

namespace yb::dynamics {
namespace {

// Three rows, each on one coordinate of its own (entry 1); the rows of the solve are all three.
struct ThreeRowLayout {
  std::vector<int> solveRows{0, 1, 2};
  std::vector<std::pair<int, double>> entries{{0, 1.0}, {1, 1.0}, {2, 1.0}};
};

class OneCoordinateRows final : private ThreeRowLayout, public ProjectedRows {
 public:
  OneCoordinateRows(std::vector<ProjectedRow> rows, const Eigen::VectorXd& velocity,
                    const Eigen::VectorXd& invMass, std::vector<double> forces = {})
      : ProjectedRows(solveRows, entries.data(), invMass, velocity),
        rows_(std::move(rows)),
        forces_(std::move(forces)) {}
  ProjectedRow Row(int row) const override { return rows_[row]; }
  double PointForce(int contact) const override { return forces_[contact]; }

  // A contact point's one-sided row on coordinate `row`.
  static ProjectedRow Contact(int row, double target) {
    ProjectedRow r;
    r.begin = row;
    r.count = 1;
    r.contact = row;
    r.velocityTarget = target;
    r.oneSided = true;
    return r;
  }

 private:
  std::vector<ProjectedRow> rows_;
  std::vector<double> forces_;
};

TEST(VelocityProjection, OnlyAFastRunTakesVelocitiesMeetingItsContactsForTheAnswer) {
  const Eigen::VectorXd velocity = Eigen::Vector3d(0.0, 1e-13, 5.0);
  const Eigen::VectorXd invMass = Eigen::Vector3d::Ones();
  std::vector<ProjectedRow> rows{OneCoordinateRows::Contact(0, 0.0),
                                 OneCoordinateRows::Contact(1, 0.0),
                                 OneCoordinateRows::Contact(2, 0.0)};
  rows[2].acceleration = true;  // not the velocities' to meet, however far off
  VelocityProjection projection;
  {
    const OneCoordinateRows view(rows, velocity, invMass);
    EXPECT_TRUE(projection.PickRows(view, true));
    EXPECT_EQ(projection.Rows(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(projection.PickRows(view, false));
  }
  // A joint's row met as closely is solved all the same, and so is a contact approaching.
  rows[1].contact = -1;
  rows[1].oneSided = false;
  EXPECT_FALSE(projection.PickRows(OneCoordinateRows(rows, velocity, invMass), true));
  rows[1] = OneCoordinateRows::Contact(1, 1e-11);
  EXPECT_FALSE(projection.PickRows(OneCoordinateRows(rows, velocity, invMass), true));
  // A saturated row is left out.
  rows[1].saturated = true;
  projection.PickRows(OneCoordinateRows(rows, velocity, invMass), false);
  EXPECT_EQ(projection.Rows(), (std::vector<int>{0}));
}

TEST(VelocityProjection, AFastStepsPushIsTakenBackOnlyAtPointsThatRest) {
  // Point 0 rests, point 1 leaves faster than a resting one may, point 2 is not in contact.
  const Eigen::VectorXd velocity = Eigen::Vector3d(-0.5, 2.0, -0.5);
  const Eigen::VectorXd invMass = Eigen::Vector3d::Ones();
  std::vector<ProjectedRow> rows{OneCoordinateRows::Contact(0, 0.0),
                                 OneCoordinateRows::Contact(1, 0.0),
                                 OneCoordinateRows::Contact(2, 0.0)};
  rows[2].speculative = true;
  const OneCoordinateRows view(rows, velocity, invMass, {3.0, 4.0, 5.0});
  constexpr double kRestSpeed = 1.0;
  Eigen::VectorXd b, lower, upper;
  VelocityProjection projection;
  projection.PickRows(view, false);
  projection.Targets(view, kRestSpeed, b, lower, upper);
  EXPECT_EQ(b, Eigen::Vector3d(0.5, -2.0, 0.5));
  EXPECT_EQ(lower, Eigen::Vector3d::Zero());
  projection.Begin(0.0, 0.01);
  projection.Targets(view, kRestSpeed, b, lower, upper);
  EXPECT_EQ(lower, Eigen::Vector3d(-0.01 * 3.0, 0.0, 0.0));
  EXPECT_EQ(upper, Eigen::Vector3d::Constant(detail::kInfinity));
  // A joint's row is bounded on neither side, and takes nothing back.
  rows[0].oneSided = false;
  rows[0].contact = -1;
  projection.Targets(OneCoordinateRows(rows, velocity, invMass, {3.0, 4.0, 5.0}), kRestSpeed, b,
                     lower, upper);
  EXPECT_EQ(lower[0], -detail::kInfinity);
  projection.End();
  EXPECT_EQ(projection.ForcedStep(), 0.0);
}

TEST(VelocityProjection, ImpulsesChangeTheVelocitiesByTheInverseMass) {
  const Eigen::VectorXd velocity = Eigen::Vector3d(1.0, 2.0, 3.0);
  const Eigen::VectorXd invMass = Eigen::Vector3d(0.5, 2.0, 4.0);
  std::vector<ProjectedRow> rows{OneCoordinateRows::Contact(0, 0.0),
                                 OneCoordinateRows::Contact(1, 0.0),
                                 OneCoordinateRows::Contact(2, 0.0)};
  rows[1].saturated = true;
  const OneCoordinateRows view(rows, velocity, invMass);
  VelocityProjection projection;
  projection.PickRows(view, false);
  Eigen::VectorXd moved = velocity;
  projection.Apply(view, Eigen::Vector2d(2.0, -1.0), moved);
  EXPECT_EQ(moved, Eigen::Vector3d(2.0, 2.0, -1.0));
}

}  // namespace
}  // namespace yb::dynamics
