// A record whose goal is its own quantity takes its rows by differences, moving the coordinates
// that every other row and the solve read: it must leave them as it found them, and have the
// kinematics made from them last, or what follows it reads a state the motion never reached.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "solver/dynamics/Mechanics.h"
#include "solver/dynamics/rows/RecordRows.h"
#include "tests/solver/dynamics/Scenes.h"

namespace yb::dynamics {
namespace {

// The kinematics as the formulas read them: made anew from the coordinates at each move.
class Kinematics final : public MovedState {
 public:
  explicit Kinematics(const std::vector<double>& q) : made(q), q_(q) {}
  void Moved() override { made = q_; }
  std::vector<double> made;

 private:
  const std::vector<double>& q_;
};

TEST(RecordRows, AFormulasRowLeavesTheStateAsFoundWithItsKinematicsMadeLast) {
  Model model;
  model.AddBody(scenes::Disk(1, 2, 1, 0.1));
  std::vector<double> q{0, 0, 0, 1, 2, 0.5}, v{0, 0, 0, 3, -1, 2};
  Constraint record;
  record.kind = ConstraintKind::Expression;
  Goal goal;
  // x + y^2 + t r: rates along the motion (3, -1, 2) give a second derivative of 2 vy^2 + 2 vr.
  std::unique_ptr<Kinematics> kinematics;
  goal.value = Value::Formula([&kinematics](const Context& c) {
    const std::vector<double>& at = kinematics->made;
    return at[3] + at[4] * at[4] + c.Time() * at[5];
  });
  record.goals = {goal};
  model.AddConstraint(record);

  std::vector<BodyKin> bodies(2);
  bodies[1].dof = 0;
  const std::vector<PointKin> points;
  Eigen::VectorXd velocity(3);
  velocity << 3, -1, 2;
  LargeVector<Row> rows;
  int built = 0;
  LargeVector<std::pair<int, double>> entries;
  RowSlots slots;
  slots.SetUp(model.constraints);
  RecordOutputs outputs;
  outputs.SetUp(model);
  CurvedSlots curves;
  curves.SetUp(model);
  PlainPins pins;
  pins.SetUp(model.constraints, false);
  const RecordRowArrays arrays{model, bodies,  points, q,       v,      velocity, rows,
                               built, entries, slots,  outputs, curves, pins};
  const std::vector<double> start = q;
  kinematics = std::make_unique<Kinematics>(q);
  const Mechanics mechanics(model);
  RecordRows(arrays, *kinematics).Build(Context(mechanics, 0.5));

  EXPECT_EQ(q, start);
  EXPECT_EQ(kinematics->made, start);
  ASSERT_EQ(built, 1);
  const Row& row = rows[0];
  EXPECT_DOUBLE_EQ(row.g, 1 + 4 + 0.25);
  EXPECT_NEAR(row.velocityTarget, -0.5, 1e-8);
  EXPECT_NEAR(row.gamma, -(2 * 1 + 2 * 2), 1e-6);
  ASSERT_EQ(row.count, 3);
  const double slope[] = {1, 4, 0.5};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(entries[row.begin + k].first, k);
    EXPECT_NEAR(entries[row.begin + k].second, slope[k], 1e-8);
  }
}

}  // namespace
}  // namespace yb::dynamics
