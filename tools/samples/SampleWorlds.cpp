/*
 * Builds the world with a box on a spring and a wheel on a pin, and lists all the bundled worlds
 * as pairs of a file name and the function that makes the document. Listing them builds nothing: a
 * caller walks the span and calls make for the worlds it wants, getting a new document each time.
 */
#include "tools/samples/SampleWorlds.h"

#include <array>

#include "bodies/Background.h"
#include "bodies/BodyTags.h"
#include "constraints/Springs.h"
#include "tools/samples/SampleBuilder.h"

namespace sample_worlds {

using namespace body_tags;

std::unique_ptr<TQVDoc> MakeSpringAndPin() {
  auto document = NewSampleDocument();
  TWorldDoc& world = document->World();
  TZeroMass& background = AddGround(world);

  TRectangle& box = Add<TRectangle>(world, kBoxId);
  box.SetNumberProperty(kTagWidth, 0.1);
  box.SetNumberProperty(kTagHeight, 0.1);
  GiveMass(box, 1.0);
  box.SetFormulaProperty(kTagPosX, TFormula(kBoxStart));
  box.SetFormulaProperty(kTagPosY, TFormula(0.0));
  TPoint& anchor = AddPoint(world, 3, background, {0.0, 0.0});
  TPoint& end = AddPoint(world, 4, box, {0.0, 0.0});
  TLSpring& spring = Add<TLSpring>(world, kSpringId);
  spring.SetShortProperty(kTagAlwaysActive, 1);
  spring.AttachObject(&anchor);
  spring.AttachObject(&end);
  // A stiffness of 100 on a mass of 1 swings the box about x = 1 at 10 rad/s, a period of about
  // 0.63 s.
  spring.SetFormulaProperty(kTagQuantity, TFormula(100.0));
  spring.SetFormulaProperty(kTagRestValue, TFormula(1.0));

  TOval& wheel = Add<TOval>(world, kWheelId);
  wheel.SetRadius(kWheelRadius);
  wheel.SetFormulaProperty(kTagPosX, TFormula(0.0));
  wheel.SetFormulaProperty(kTagPosY, TFormula(-kWheelArm));
  // The centre starts with the speed that turning about the pin calls for, so the pinned point is
  // at rest. With a spin of 2 and an arm of 0.5 the centre moves at 1, and the spin takes 1 off at
  // the pin.
  wheel.SetFormulaProperty(kTagVelX, TFormula(kWheelSpin * kWheelArm));
  wheel.SetFormulaProperty(kTagVelRot, TFormula(kWheelSpin));
  TPoint& fixed = AddPoint(world, kWheelFixedPointId, background, {0.0, 0.0});
  TPoint& pinned = AddPoint(world, kWheelPinnedPointId, wheel, {0.0, kWheelArm});
  AddPin(world, kWheelPinId, fixed, pinned);
  // The first world a user opens shows all of its window's furniture.
  TWorldSettings& settings = world.Settings();
  settings.rulers = 1;
  settings.coordinates = 1;
  settings.frameIndicator = 1;
  AddCollisionGroup(world);
  return document;
}

std::span<const SampleWorld> AllSampleWorlds() {
  // Static, so the span returned stays valid after the call. The array's size has to change along
  // with the list.
  static constexpr std::array<SampleWorld, 10> kWorlds = {{
      {kSpringAndPinFile, MakeSpringAndPin},
      {pendulum::kFile, MakePendulum},
      {double_pendulum::kFile, MakeDoublePendulum},
      {four_bar::kFile, MakeFourBarLinkage},
      {slider_crank::kFile, MakeSliderCrank},
      {gear_train::kFile, MakeGearTrainAndRack},
      {cam_follower::kFile, MakeCamFollower},
      {charges::kFile, MakeChargesInOrbit},
      {projectile::kFile, MakeProjectileWithDrag},
      {pulley::kFile, MakePulley},
  }};
  return kWorlds;
}

}  // namespace sample_worlds
