// Goal values given as formula texts, evaluated against the running world.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/FormulaValues.h"
#include "solver/dynamics/Simulation.h"
#include "solver/dynamics/forces/FieldForces.h"
#include "solver/formula/FormulaErrors.h"
#include "tests/solver/dynamics/Scenes.h"

namespace yb::dynamics {
namespace {

TEST(FormulaValues, SpringAndDamperLawsFromTextMatchTheClosedForm) {
  Model model;
  const int mass = model.AddBody(scenes::Disk(1.1, 0, 1, 0.05));
  const int anchor = model.AddPoint(kBackground, 0, 0);
  const int end = model.AddPoint(mass, 0, 0);
  model.AddConstraint(MakeForceLaw(anchor, end, CompileFormula("-100*(Constraint[0].dp.x - 1)")));
  model.AddConstraint(MakeForceLaw(anchor, end, CompileFormula("-(2) * Constraint[1].dv.x")));
  Simulation sim(model, RunSettings{});
  sim.AdvanceTo(1.0);
  EXPECT_NEAR(sim.GetMechanics().Body(mass).x - 1, scenes::SpringMass::Displacement(2.0, 1.0),
              1e-9);
}

TEST(FormulaValues, FieldActivationAndConstraintForceFormulas) {
  Model model;
  const int body = model.AddBody(scenes::Disk(0, -1, 2, 0.1));
  const int pivot = model.AddPoint(kBackground, 0, 0);
  const int top = model.AddPoint(body, 0, 1);
  Constraint pin = MakePin(pivot, top);
  pin.activation = CompileFormula("0.25 - time");
  model.AddConstraint(pin);
  Field gravity;
  gravity.members = {body};
  gravity.goals.push_back(
      Goal{GoalType::Force, kEquality, Component::Y, CompileFormula("-self.mass*(9.81)")});
  model.AddField(gravity);
  Simulation sim(model, RunSettings{});
  sim.AdvanceTo(0.1);
  // Hanging at rest: the pin carries the weight, and a formula reads the same force.
  const Context context(sim.GetMechanics(), sim.Time());
  EXPECT_NEAR(CompileFormula("constraintforce(Constraint[0]).y")(context),
              sim.GetMechanics().ConstraintForce(0, Component::Y), 1e-12);
  EXPECT_NEAR(std::abs(sim.GetMechanics().ConstraintForce(0, Component::Y)), 2 * 9.81, 1e-9);
  EXPECT_NEAR(CompileFormula("body[1].p.y")(context), -1, 1e-12);
  EXPECT_NEAR(CompileFormula("point[1].p.y")(context), 0, 1e-12);
  EXPECT_NEAR(CompileFormula("body[1].a.y")(context), 0, 1e-9);
  // Released at 0.25 s, then it falls freely.
  sim.AdvanceTo(0.75);
  EXPECT_NEAR(sim.GetMechanics().Body(body).y, -1 - 9.81 * 0.25 / 2, 1e-10);
  const Context falling(sim.GetMechanics(), sim.Time());
  EXPECT_NEAR(CompileFormula("body[1].a.y")(falling), -9.81, 1e-9);
  EXPECT_NEAR(CompileFormula("GroupCofM(0).y")(falling), -1 - 9.81 * 0.25 / 2, 1e-10);
  double p[3], v[3];
  falling.PointState(1, p, v);
  EXPECT_NEAR(v[1], -9.81 * 0.5, 1e-9);
  EXPECT_EQ(CompileFormula("point[1].v.x")(falling), v[0]);
  EXPECT_EQ(CompileFormula("point[1].v.y")(falling), v[1]);
  EXPECT_EQ(CompileFormula("point[1].v.r")(falling), v[2]);
}

// A disk spinning on a pin at its centre: the pin's displacement r is how far its last point has
// turned against its first (the point's own rotation included), and its rate the spin; with the
// points the other way round, both change sign.
TEST(FormulaValues, APinsTurnAndTurnRateFollowTheBodies) {
  for (const bool diskFirst : {false, true}) {
    Model model;
    Body disk = scenes::Disk(0, 0, 1, 0.1);
    disk.vr = 2;
    const int body = model.AddBody(disk);
    const int pivot = model.AddPoint(kBackground, 0, 0);
    const int onDisk = model.AddPoint(body, 0, 0, 0.3);
    model.AddConstraint(diskFirst ? MakePin(onDisk, pivot) : MakePin(pivot, onDisk));
    Simulation sim(model, RunSettings{});
    sim.AdvanceTo(0.5);
    const Context context(sim.GetMechanics(), sim.Time());
    const double sign = diskFirst ? -1 : 1;
    EXPECT_NEAR(CompileFormula("Constraint[0].dp.r")(context), sign * 1.3, 1e-9) << diskFirst;
    EXPECT_NEAR(CompileFormula("Constraint[0].dv.r")(context), sign * 2, 1e-9) << diskFirst;
  }
}

// Three bodies under their mutual gravity and one of them under a uniform field too: each body's
// partners come in the field's order with G m1 m2 / r^2 along the line, equal and opposite, and the
// field's whole force on a body is what moves it.
TEST(FormulaValues, FieldPairsAndForcesOfTheFieldsOnEachBody) {
  Model model;
  const int a = model.AddBody(scenes::Disk(0, 0, 2, 0.1));
  model.AddBody(scenes::Disk(3, 4, 3, 0.1));
  model.AddBody(scenes::Disk(-1, 0, 5, 0.1));
  model.AddBody(scenes::Disk(9, 9, 1, 0.1));
  constexpr double G = 0.5;
  Field mutual = MakePlanetaryGravity({1, 2, 3}, G);
  mutual.id = 7;
  model.AddField(mutual);
  Field weight = MakeLineGravity({a}, 9.81);
  weight.id = 9;
  model.AddField(weight);
  Mechanics mechanics(model);
  const Context context(mechanics, 0.0);
  const auto value = [&](const char* text) { return CompileFormula(text)(context); };
  EXPECT_EQ(value("constraintpairs(7,1)"), 2);
  EXPECT_EQ(value("constraintpairs(7,4)"), 0);  // not in the field
  EXPECT_EQ(value("constraintpairs(9,1)"), 0);  // a field on each body alone has no pairs
  // Body 1's partners: body 2 at 5 m, then body 3 at 1 m.
  const double near = G * 2 * 3 / 25;
  EXPECT_NEAR(value("constraintforcepair(7,1,1).x"), near * 3 / 5, 1e-15);
  EXPECT_NEAR(value("constraintforcepair(7,1,1).y"), near * 4 / 5, 1e-15);
  EXPECT_NEAR(value("constraintforcepair(7,2,1).x"), -near * 3 / 5, 1e-15);
  EXPECT_NEAR(value("constraintforcepair(7,2,1).y"), -near * 4 / 5, 1e-15);
  EXPECT_NEAR(value("constraintforcepair(7,1,2).x"), -G * 2 * 5, 1e-14);
  EXPECT_EQ(value("constraintforcepair(7,1,3).x"), 0);  // beyond the pairs
  EXPECT_NEAR(value("constraintforce(7,1).x"), near * 3 / 5 - G * 10, 1e-14);
  EXPECT_NEAR(value("constraintforce(9,1).y"), -2 * 9.81, 1e-12);
  EXPECT_EQ(value("constraintforce(9,2).y"), 0);
  try {
    value("constraintpairs(8,1)");
    FAIL();
  } catch (const DynamicsError& e) {
    EXPECT_EQ(e.code, FormulaErrorNumber(kFormulaUnknownObject));
  }
  // While they fall together, each body's fields give its mass times its acceleration.
  Simulation sim(model, RunSettings{});
  sim.AdvanceTo(0.2);
  const Context moving(sim.GetMechanics(), sim.Time());
  for (const char* body : {"1", "2", "3"}) {
    SCOPED_TRACE(body);
    const std::string b = body;
    const double fx =
        CompileFormula("constraintforce(7," + b + ").x + constraintforce(9," + b + ").x")(moving);
    const double fy =
        CompileFormula("constraintforce(7," + b + ").y + constraintforce(9," + b + ").y")(moving);
    EXPECT_NEAR(fx, CompileFormula("body[" + b + "].mass * body[" + b + "].a.x")(moving), 1e-9);
    EXPECT_NEAR(fy, CompileFormula("body[" + b + "].mass * body[" + b + "].a.y")(moving), 1e-9);
  }
}

// The bodies a field reads, placed by hand: each one's first coordinate (negative when fixed),
// reference point and centre of mass.
class PlacedBodies final : public FieldBodies {
 public:
  struct Placed {
    int dof;
    Eigen::Vector2d point, centre;
  };
  explicit PlacedBodies(std::vector<Placed> placed) : placed_(std::move(placed)) {}
  int Dof(int body) const override { return placed_[body].dof; }
  BodyState Body(int body) const override {
    BodyState s{};
    s.x = placed_[body].point.x();
    s.y = placed_[body].point.y();
    return s;
  }
  Eigen::Vector2d CentreOfMass(int body) const override { return placed_[body].centre; }

 private:
  std::vector<Placed> placed_;
};

// A constant pull of one newton between every two members: a fixed member pulls but is not
// loaded, two members on one point have no line between them and leave each other alone, and a
// reference point off the centre of mass turns its body. The loads are added to the forces there.
TEST(FieldForces, PairsPullAlongTheLineBetweenReferencePoints) {
  const Mechanics mechanics{Model{}};
  const Context context(mechanics, 0.0);
  const PlacedBodies bodies({{-1, {2, 0}, {2, 0}},
                             {0, {0, 0}, {0, -1}},
                             {3, {0, 2}, {0, 2}},
                             {6, {0, 0}, {0, 0}}});
  Field pull;
  pull.pairwise = true;
  pull.members = {0, 1, 2, 3};
  pull.goals.push_back(Goal{GoalType::Force, kEquality, Component::X, -1.0});
  const std::vector<Field> fields{pull};
  const FieldForces forces(fields);
  Eigen::VectorXd force = Eigen::VectorXd::Ones(9);
  forces.Apply(context, bodies, force);
  const double h = std::sqrt(0.5);
  const std::vector<double> expected{2, 2, 0, 1 + h, 1 - h - 2, 1, 2, 2, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(force[i], expected[i], 1e-12) << i;

  EXPECT_EQ(forces.PairCount(0, 2), 3);
  Eigen::Vector2d out;
  ASSERT_TRUE(forces.PairForce(context, bodies, 0, 2, 2, out));  // body 1, after body 0
  EXPECT_NEAR(out.x(), 0, 1e-15);
  EXPECT_NEAR(out.y(), -1, 1e-15);
  EXPECT_FALSE(forces.PairForce(context, bodies, 0, 2, 4, out));
  double torque = 0;
  forces.Force(context, bodies, 0, 1, out, torque);
  EXPECT_NEAR(out.x(), 1, 1e-12);
  EXPECT_NEAR(out.y(), 1, 1e-12);
  EXPECT_NEAR(torque, -1, 1e-12);
}

// A field along a fixed direction loads its members as one whose direction is a formula does,
// turned once for all of them; a goal that gives no number fails naming the field.
TEST(FieldForces, AFixedDirectionLoadsAsAFormulaDirectionDoes) {
  const Mechanics mechanics{Model{}};
  const Context context(mechanics, 0.0);
  const PlacedBodies bodies({{-1, {0, 0}, {0, 0}}, {0, {1, 1}, {1, 2}}, {3, {5, 0}, {4, 0}}});
  Field fixed;
  fixed.members = {0, 1, 2};
  fixed.direction = 0.5;
  fixed.goals = {Goal{GoalType::Force, kEquality, Component::X, -3.0},
                 Goal{GoalType::Force, kEquality, Component::Y, 2.0},
                 Goal{GoalType::Force, kEquality, Component::Rotation, 0.25}};
  fixed.id = 4;
  Field turned = fixed;
  turned.direction = Value::Formula([](const Context&) { return 0.5; });
  const std::vector<Field> fixedFields{fixed}, turnedFields{turned};
  Eigen::VectorXd a = Eigen::VectorXd::Zero(6), b = Eigen::VectorXd::Zero(6);
  FieldForces(fixedFields).Apply(context, bodies, a);
  FieldForces(turnedFields).Apply(context, bodies, b);
  const double c = std::cos(0.5), s = std::sin(0.5);
  EXPECT_NEAR(a[0], -3 * c - 2 * s, 1e-15);
  EXPECT_NEAR(a[1], -3 * s + 2 * c, 1e-15);
  EXPECT_EQ(a[2], 0.25);  // a field on one body acts at its centre of mass
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(a[i], b[i]) << i;
  EXPECT_EQ(FieldForces(fixedFields).Find(4), 0);
  EXPECT_EQ(FieldForces(fixedFields).Find(kNone), kNone);

  fixed.goals[1].value = Value::Formula([](const Context&) { return NAN; });
  fixed.name = "wind";
  const std::vector<Field> failing{fixed};
  try {
    FieldForces(failing).Apply(context, bodies, a);
    FAIL();
  } catch (const DynamicsError& e) {
    EXPECT_EQ(e.code, kErrNotANumber);
    EXPECT_NE(e.message.find("wind"), std::string::npos);
  }
}

TEST(FormulaValues, InputsSectionsAndConstants) {
  Model model;
  Body plate = scenes::Bar(0, 0, std::numbers::pi / 2, 1, 2);
  plate.shape.kind = Shape::Kind::Rectangle;
  plate.shape.w = 2;
  plate.shape.h = 0.5;
  model.AddBody(plate);
  model.inputs = {3.5};
  Mechanics mechanics(model);
  const Context context(mechanics, 0.0);
  EXPECT_DOUBLE_EQ(CompileFormula("Input[1] * 2")(context), 7.0);
  // A number that names no input reads as no number, never as a plausible 0.
  EXPECT_TRUE(std::isnan(context.Input(0)));
  EXPECT_TRUE(std::isnan(context.Input(2)));
  // Turned upright, the 2 m side faces a horizontal flow.
  WorldEnvironment world(context);
  double width = 0;
  ASSERT_EQ(
      world.Section(FormulaObject{FormulaObjectKind::kBody, 1}, FormulaVector{1, 0, 0}, width),
      kFormulaOk);
  EXPECT_NEAR(width, 2.0, 1e-12);
  ASSERT_EQ(
      world.Section(FormulaObject{FormulaObjectKind::kBody, 1}, FormulaVector{0, 3, 0}, width),
      kFormulaOk);
  EXPECT_NEAR(width, 0.5, 1e-12);
  const Value constant = CompileFormula("3+4");
  EXPECT_TRUE(constant.IsConstant());
  EXPECT_DOUBLE_EQ(constant.Constant(), 7.0);
}

TEST(FormulaValues, BadTextAndFailedEvaluationAreReported) {
  try {
    CompileFormula("3 + * 4");
    FAIL();
  } catch (const DynamicsError& e) {
    EXPECT_GE(e.code, -28819);
    EXPECT_LE(e.code, -28809);
  }
  Model model;
  model.AddBody(scenes::Disk(0, 0, 1, 0.1));
  Mechanics mechanics(model);
  const Context context(mechanics, 0.0);
  try {
    CompileFormula("body[7].p.x")(context);
    FAIL();
  } catch (const DynamicsError& e) {
    EXPECT_EQ(e.code, FormulaErrorNumber(kFormulaUnknownObject));
  }
  try {
    CompileFormula("1/time")(context);
    FAIL();
  } catch (const DynamicsError& e) {
    EXPECT_EQ(e.code, FormulaErrorNumber(kFormulaDivideByZero));
  }
}

}  // namespace
}  // namespace yb::dynamics
