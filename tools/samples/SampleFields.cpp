// The bundled worlds moved by force fields: charges, a thrown ball in air and a pulley under
// gravity and a spring.

#include <cmath>

#include "bodies/Background.h"
#include "bodies/BodyTags.h"
#include "constraints/Field.h"
#include "constraints/Ropes.h"
#include "constraints/Springs.h"
#include "tools/samples/SampleBuilder.h"
#include "tools/samples/SampleWorlds.h"

namespace sample_worlds {

using namespace body_tags;

namespace {

// Does for any field what AddGravity does for gravity, but leaves the strength and the choice of
// law to the caller. The field's number comes first in the arguments, although the group is added
// first so that the field can be given it.
template <class Field, class Group>
Field& AddField(TWorldDoc& world, int16_t fieldId, int16_t groupId) {
  Group& group = Add<Group>(world, groupId);
  Field& field = Add<Field>(world, fieldId);
  field.SetFieldGroup(&group);
  field.SetShortProperty(kTagAlwaysActive, 1);
  return field;
}

TRectangle& AddBox(TWorldDoc& world, int16_t identifier, double mass, double x, double y) {
  TRectangle& box = Add<TRectangle>(world, identifier);
  box.SetNumberProperty(kTagWidth, 0.1);
  box.SetNumberProperty(kTagHeight, 0.1);
  GiveMass(box, mass);
  box.SetFormulaProperty(kTagPosX, TFormula(x));
  box.SetFormulaProperty(kTagPosY, TFormula(y));
  return box;
}

}  // namespace

// Two unit masses with opposite charges circle the point half way between them. Their velocities
// are equal and opposite, so the total momentum is zero and that point stays at the origin. With a
// constant of 2 and a distance of 1 the speed is 1: v^2 / 0.5 and 2 / 1^2 both give 2.
std::unique_ptr<TQVDoc> MakeChargesInOrbit() {
  using namespace charges;
  auto document = NewSampleDocument();
  TWorldDoc& world = document->World();
  AddGround(world);
  // Each body circles at half the distance: v^2 / (d / 2) = k / d^2 for a mass of 1.
  const double speed = std::sqrt(kConstant / (2.0 * kDistance));
  TOval& positive = AddDisk(world, kPositiveId, kRadius, 1.0, -kDistance / 2.0, 0.0);
  // The left body starts downward and the right one upward, so both go round the same way,
  // counterclockwise.
  positive.SetFormulaProperty(kTagVelY, TFormula(-speed));
  positive.SetFormulaProperty(kTagCharge, TFormula(1.0));
  TOval& negative = AddDisk(world, kNegativeId, kRadius, 1.0, kDistance / 2.0, 0.0);
  negative.SetFormulaProperty(kTagVelY, TFormula(speed));
  negative.SetFormulaProperty(kTagCharge, TFormula(-1.0));
  auto& electric = AddField<TElectCnstr, TElectGroup>(world, 5, 4);
  electric.SetNumberProperty(kTagElectConstant, kConstant);
  electric.SelectChoice(kTagElectOn);
  AddCollisionGroup(world);
  return document;
}

std::unique_ptr<TQVDoc> MakeProjectileWithDrag() {
  using namespace projectile;
  auto document = NewSampleDocument();
  TWorldDoc& world = document->World();
  AddGround(world);
  // The mass of 1 makes each force on the ball equal in number to the acceleration it causes.
  TOval& ball = AddDisk(world, kBallId, kRadius, 1.0, 0.0, 0.0);
  ball.SetFormulaProperty(kTagVelX, TFormula(kVx));
  ball.SetFormulaProperty(kTagVelY, TFormula(kVy));
  AddGravity(world, 4, 3, kGravity);
  auto& air = AddField<TAirCnstr, TAirGroup>(world, 6, 5);
  air.SetNumberProperty(kTagAirLinearCoefficient, kDrag);
  air.SelectChoice(kTagAirLinear);
  AddCollisionGroup(world);
  return document;
}

std::unique_ptr<TQVDoc> MakePulley() {
  using namespace pulley;
  auto document = NewSampleDocument();
  TWorldDoc& world = document->World();
  TZeroMass& background = AddGround(world);
  // Each box hangs straight below its rope point, so the x values here must match those of the
  // background points at -0.5 and 0.5.
  TRectangle& light = AddBox(world, kLightId, kLightMass, -0.5, -kDrop);
  TRectangle& heavy = AddBox(world, kHeavyId, kHeavyMass, 0.5, -kDrop);
  TLRope& rope = Add<TLRope>(world, kRopeId);
  rope.SetShortProperty(kTagAlwaysActive, 1);
  rope.SetType(TLRope::kRope);
  // The points are attached in the order the rope passes them: light box, left support, right
  // support, heavy box.
  rope.AttachObject(&AddPoint(world, 5, light, {0.0, 0.0}));
  rope.AttachObject(&AddPoint(world, 6, background, {-0.5, 0.0}));
  rope.AttachObject(&AddPoint(world, 7, background, {0.5, 0.0}));
  rope.AttachObject(&AddPoint(world, 8, heavy, {0.0, 0.0}));
  // Two hanging parts of kDrop and the span of 1 between the supports, so the rope starts exactly
  // taut. A drop of 2 would give 5.
  rope.Quantity().SetConstant(2.0 * kDrop + 1.0);
  AddGravity(world, 10, 9, kGravity);
  TLSpring& spring = Add<TLSpring>(world, kAnchorSpringId);
  spring.SetShortProperty(kTagAlwaysActive, 1);
  // The spring's foot is kDrop below the heavy box's start. Its rest value is that same distance,
  // so it pushes or pulls only once the box has moved.
  spring.AttachObject(&AddPoint(world, 11, background, {0.5, -2.0 * kDrop}));
  spring.AttachObject(&AddPoint(world, 12, heavy, {0.0, 0.0}));
  spring.SetFormulaProperty(kTagQuantity, TFormula(kStiffness));
  spring.SetFormulaProperty(kTagRestValue, TFormula(kDrop));
  AddCollisionGroup(world);
  return document;
}

}  // namespace sample_worlds
