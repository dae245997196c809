// What a new force law starts with and what its sliders offer: every template a tool or a script
// makes a spring, damper, motor, actuator, force or torque from acts in its first run, and the
// Input items of every constraint of the bundled samples give sliders no value their quantity
// may not take (a negative constant, damping, length, limit or magnitude).

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "constraints/Forces.h"
#include "constraints/Pistons.h"
#include "constraints/Ropes.h"
#include "constraints/Springs.h"
#include "model/filing/ObjectReader.h"
#include "tests/app/SampleFixture.h"
#include "tools/samples/SampleWorlds.h"

namespace {

using ForceLawDefaultsTest = SampleFixture;

std::string TextOf(const TFormula& formula) {
  Str255 text;
  formula.GetText(text);
  return text.AsCString();
}

// The constraint of the template, read as a tool reads it into the world.
struct Made {
  std::unique_ptr<TObjectReader> reader;
  TCnstr* constraint = nullptr;
};

Made FromTemplate(int16_t tool, TWorldDoc& world) {
  Made made;
  made.reader = ReadObjectsFromResource(tool, &world, nullptr, nullptr, true);
  made.reader->Complete(0);
  for (TLink* object : made.reader->Table().Objects())
    if (made.constraint == nullptr && IsKindOfSafe(object, TCnstr::kClassID))
      made.constraint = static_cast<TCnstr*>(object);
  return made;
}

TEST_F(ForceLawDefaultsTest, EveryForceLawTemplateActsFromTheStart) {
  TQVDoc document;
  TWorldDoc& world = document.World();
  struct Case {
    int16_t tool;
    double constant;
  };
  // The spring's 100 N/m is the spring-and-pin sample's.
  for (const Case c : {Case{2509, 100.0}, Case{2543, 100.0}, Case{2518, 10.0}, Case{2516, 10.0},
                       Case{2517, 1.0}, Case{2512, 10.0}, Case{2513, 1.0}, Case{2507, 1.0}}) {
    SCOPED_TRACE(c.tool);
    Made made = FromTemplate(c.tool, world);
    auto* law = dynamic_cast<TTwoPointConstraint*>(made.constraint);
    ASSERT_NE(law, nullptr);
    EXPECT_FALSE(law->Quantity().IsFormula());
    EXPECT_EQ(law->Quantity().GetValue(), c.constant);
    if (auto* spring = dynamic_cast<TSpringBase*>(law)) {
      // The rest value is a number the law can use, not one still to be given.
      EXPECT_FALSE(spring->RestValue().IsFormula());
      EXPECT_EQ(spring->RestValue().GetValue(), 0.0);
      EXPECT_EQ(spring->GetExponent(), 1);
    }
    if (auto* damped = dynamic_cast<TLDampSpring*>(law)) {
      EXPECT_EQ(damped->DampingProperty().GetValue(), 10.0);
    }
    if (auto* piston = dynamic_cast<TPiston*>(law)) {
      // A drive's speed limit of 0 would hold it still.
      ASSERT_TRUE(piston->HasLimit());
      EXPECT_EQ(piston->GetLimitKind(), TPiston::kVelocity);
      EXPECT_GT(piston->Limit().GetValue(), 0.0);
    }
  }
  Made made = FromTemplate(2506, world);
  auto* force = dynamic_cast<TForce*>(made.constraint);
  ASSERT_NE(force, nullptr);
  EXPECT_EQ(std::hypot(force->Fx().GetValue(), force->Fy().GetValue()), 10.0);
}

// Whether the quantity the command bound may not be negative: the formula that now reads the
// input tells which quantity it was.
bool NeverNegative(TCnstr& constraint, const std::string& input) {
  const auto reads = [&input](TFormula& formula) { return TextOf(formula) == input; };
  if (reads(constraint.Activation()) || reads(constraint.SecondQuantity())) return true;
  if (auto* spring = dynamic_cast<TLSpring*>(&constraint))
    return reads(spring->Quantity()) || reads(spring->RestValue());
  if (auto* law = dynamic_cast<TXCnstr*>(&constraint)) return reads(law->Quantity());
  if (auto* rope = dynamic_cast<TLRope*>(&constraint)) return reads(rope->Quantity());
  if (auto* piston = dynamic_cast<TPiston*>(&constraint)) {
    if (reads(piston->Limit())) return true;
    return dynamic_cast<TLPiston*>(piston) != nullptr &&
           piston->GetDriveKind() == TPiston::kPosition && reads(piston->Quantity());
  }
  if (auto* force = dynamic_cast<TForce*>(&constraint))
    return force->IsPolar() && reads(force->Fl());
  return false;
}

TEST_F(ForceLawDefaultsTest, SampleInputItemsOfferOnlyValuesTheirQuantitiesTake) {
  int bound = 0;
  int checked = 0;
  for (const sample_worlds::SampleWorld& sample : sample_worlds::AllSampleWorlds()) {
    SCOPED_TRACE(sample.file);
    // The Input items of every kind lie between 5240 and 5359; each binds a quantity of its own.
    const auto document = Open(sample.file);
    for (int16_t command = 5240; command < 5360; ++command) {
      for (TLink* object : document->World().Objects()) {
        auto* constraint = dynamic_cast<TCnstr*>(object);
        if (constraint == nullptr) continue;
        // Each binding names an input of its own, so that it tells which quantity it took.
        const std::string input = "Input[" + std::to_string(command) + "]";
        double value = 0, second = 0, low = 0, high = 0, secondLow = 0, secondHigh = 0;
        if (!constraint->AttachInputControls(command, Str255(input.c_str()), Str255(""), value,
                                             second, low, high, secondLow, secondHigh))
          continue;
        SCOPED_TRACE(std::to_string(command) + " on " + std::to_string(object->GetIdentifier()));
        ++bound;
        EXPECT_LT(low, high);
        if (!NeverNegative(*constraint, input)) continue;
        ++checked;
        EXPECT_GE(low, 0.0);
      }
    }
  }
  // The samples hold springs, pins, ropes and the like: the walk met them.
  EXPECT_GT(bound, 20);
  EXPECT_GT(checked, 10);
}

}  // namespace
