/*
 * Assembles the parts of the sample worlds, starting from a document whose default world objects
 * have been dropped. Bodies, points, constraints and fields are made through Add, which passes
 * ownership to the world, so the references returned here point at objects the world holds. A
 * sample adds bodies first, then points on them, then the constraints that join the points. The
 * collision group picks its own number and so has to follow everything with a fixed one.
 */
#include "tools/samples/SampleBuilder.h"

#include <cmath>

#include "bodies/Background.h"
#include "bodies/BodyTags.h"
#include "constraints/CollisionGroup.h"
#include "constraints/Field.h"
#include "model/world/ObjectNumbering.h"

namespace sample_worlds {

using namespace body_tags;

namespace {

// The height of the bars: thin beside their length, so they read as links.
constexpr double kBarHeight = 0.05;

}  // namespace

std::unique_ptr<TQVDoc> NewSampleDocument() {
  auto document = std::make_unique<TQVDoc>();
  document->World().DropDefaultWorldObjects();
  return document;
}

TZeroMass& AddGround(TWorldDoc& world) {
  return Add<TZeroMass>(world, 0);
}

TPoint& AddPoint(TWorldDoc& world, int16_t identifier, TMass& body, const TVector& where,
                 double r) {
  TPoint& point = Add<TPoint>(world, identifier);
  point.AttachToBody(&body);
  point.SetLocalPosition({where.x, where.y, r});
  return point;
}

void GiveMass(TMass& body, double mass) {
  body.SetMass(mass);
  body.ClearMaterial();
}

TOval& AddDisk(TWorldDoc& world, int16_t identifier, double radius, double mass, double x,
               double y) {
  TOval& disk = Add<TOval>(world, identifier);
  disk.SetRadius(radius);
  // The radius goes in before the mass because GiveMass counts on the body's size being set.
  GiveMass(disk, mass);
  disk.SetFormulaProperty(kTagPosX, TFormula(x));
  disk.SetFormulaProperty(kTagPosY, TFormula(y));
  return disk;
}

// The bar's own x axis runs from the first place to the second, so callers find the ends at minus
// and plus half its length. From (0, 0) to (0.3, 0.4) the width is 0.5, the centre (0.15, 0.2) and
// the turn about 0.927 rad.
TRectangle& AddBar(TWorldDoc& world, int16_t identifier, const TVector& from, const TVector& to,
                   double mass) {
  TRectangle& bar = Add<TRectangle>(world, identifier);
  bar.SetNumberProperty(kTagWidth, std::hypot(to.x - from.x, to.y - from.y));
  bar.SetNumberProperty(kTagHeight, kBarHeight);
  GiveMass(bar, mass);
  bar.SetFormulaProperty(kTagPosX, TFormula((from.x + to.x) / 2.0));
  bar.SetFormulaProperty(kTagPosY, TFormula((from.y + to.y) / 2.0));
  bar.SetFormulaProperty(kTagPosRot, TFormula(std::atan2(to.y - from.y, to.x - from.x)));
  return bar;
}

TPin& AddPin(TWorldDoc& world, int16_t identifier, TPoint& first, TPoint& second) {
  TPin& pin = Add<TPin>(world, identifier);
  pin.SetShortProperty(kTagAlwaysActive, 1);
  pin.AttachObject(&first);
  pin.AttachObject(&second);
  return pin;
}

TRPiston& AddMotor(TWorldDoc& world, int16_t identifier, TPoint& first, TPoint& second,
                   double speed) {
  TRPiston& motor = Add<TRPiston>(world, identifier);
  motor.SetShortProperty(kTagAlwaysActive, 1);
  motor.SetShortProperty(kTagLimitKind, static_cast<uint16_t>(-1));  // no limit
  motor.SetShortProperty(kTagDriveKind, TPiston::kVelocity);
  motor.Quantity().SetConstant(speed);
  motor.AttachObject(&first);
  motor.AttachObject(&second);
  return motor;
}

TCollisionGroup& AddCollisionGroup(TWorldDoc& world) {
  // The number is chosen from those free at this moment; an object added later under a fixed
  // number could ask for the same one.
  TCollisionGroup& group = Add<TCollisionGroup>(world, FreeIdentifier(world));
  constexpr int32_t kPairs = 2;
  constexpr uint16_t kListedCollide = 1;
  group.SetMode(kPairs, kListedCollide);
  return group;
}

TGravCnstr& AddGravity(TWorldDoc& world, int16_t fieldId, int16_t groupId, double g) {
  TGravGroup& group = Add<TGravGroup>(world, groupId);
  TGravCnstr& gravity = Add<TGravCnstr>(world, fieldId);
  gravity.SetFieldGroup(&group);
  gravity.SetShortProperty(kTagAlwaysActive, 1);
  gravity.SetNumberProperty(kTagLineGravity, g);
  gravity.SelectChoice(kTagGravLine);
  return gravity;
}

}  // namespace sample_worlds
