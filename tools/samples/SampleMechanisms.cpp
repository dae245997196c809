// The linkages, gears and cam of the bundled worlds.

#include <cmath>
#include <numbers>

#include "bodies/Background.h"
#include "bodies/BodyTags.h"
#include "bodies/Table.h"
#include "constraints/CurvedSlot.h"
#include "constraints/Gear.h"
#include "constraints/Ropes.h"
#include "constraints/Slot.h"
#include "constraints/SplinePoint.h"
#include "tools/samples/SampleBuilder.h"
#include "tools/samples/SampleWorlds.h"

namespace sample_worlds {

using namespace body_tags;

namespace {

// The length is taken as given, not measured from the points, so callers place the bodies at that
// distance to begin with.
TRod& AddRod(TWorldDoc& world, int16_t identifier, TPoint& first, TPoint& second, double length) {
  TRod& rod = Add<TRod>(world, identifier);
  rod.SetShortProperty(kTagAlwaysActive, 1);
  rod.AttachObject(&first);
  rod.AttachObject(&second);
  rod.Quantity().SetConstant(length);
  return rod;
}

// A keyed slot along the track point's direction through it, holding the slider point on that
// line and its body's rotation.
TSlot& AddKeyedSlot(TWorldDoc& world, int16_t identifier, TPoint& track, TPoint& slider) {
  TSlot& slot = Add<TSlot>(world, identifier);
  slot.SetShortProperty(kTagAlwaysActive, 1);
  // Locked before the points come, so that they take its lock as a document read back gives it
  // to them.
  slot.SetLocked(1);
  slot.AttachObject(&track);
  slot.AttachObject(&slider);
  return slot;
}

// A gear between the points and its three companions at the identifiers after it.
TGear& AddGear(TWorldDoc& world, int16_t identifier, TPoint& first, TPoint& second) {
  // Takes four numbers in a row: a gear at 20 also uses 21, 22 and 23, which the sample must leave
  // free. The companions are handed over in a fixed order, the constraint first and then its two
  // points.
  TGear& gear = Add<TGear>(world, identifier);
  gear.SetShortProperty(kTagAlwaysActive, 1);
  gear.AttachObject(&first);
  gear.AttachObject(&second);
  gear.CompanionAdded(&Add<TGearCnstr>(world, static_cast<int16_t>(identifier + 1)));
  gear.CompanionAdded(&Add<TGearCnstrPoint>(world, static_cast<int16_t>(identifier + 2)));
  gear.CompanionAdded(&Add<TGearCnstrPoint>(world, static_cast<int16_t>(identifier + 3)));
  return gear;
}

// Where the coupler meets the rocker, above the ground line, for the crank's end at crankEnd.
TVector FourBarJoint(const TVector& crankEnd) {
  using namespace four_bar;
  const double dx = kGround - crankEnd.x, dy = -crankEnd.y;
  const double d = std::hypot(dx, dy);
  // The joint is where a circle of the coupler's length about the crank's end meets one of the
  // rocker's length about the ground pivot. This is how far along the line between those centres
  // the joint lies. With both links 5 and the centres 6 apart, it is 36 / 12 = 3.
  const double along = (kCoupler * kCoupler - kRocker * kRocker + d * d) / (2.0 * d);
  // The joint's distance from that line: sqrt(25 - 9) = 4 in the same example. The links must be
  // able to meet, for otherwise the root is of a negative number and the result is not a number.
  const double across = std::sqrt(kCoupler * kCoupler - along * along);
  // The offset across the line is along (-dy, dx), the direction turned a quarter to the left,
  // which picks the upper of the two crossings.
  return {crankEnd.x + (along * dx - across * dy) / d, crankEnd.y + (along * dy + across * dx) / d};
}

}  // namespace

std::unique_ptr<TQVDoc> MakePendulum() {
  using namespace pendulum;
  auto document = NewSampleDocument();
  TWorldDoc& world = document->World();
  TZeroMass& background = AddGround(world);
  // The start angle is measured from straight down: 0 puts the bob at (0, -kLength) and a quarter
  // turn at (kLength, 0). The bob is kLength from the pivot at any angle, so the rod fits from the
  // start.
  TOval& bob = AddDisk(world, kBobId, 0.05, 1.0, kLength * std::sin(kStartAngle),
                       -kLength * std::cos(kStartAngle));
  TPoint& pivot = AddPoint(world, 3, background, {0.0, 0.0});
  TPoint& centre = AddPoint(world, 4, bob, {0.0, 0.0});
  AddRod(world, kRodId, pivot, centre, kLength);
  AddGravity(world, 7, 6, kGravity);
  AddCollisionGroup(world);
  return document;
}

// Both arms start level, stretched out to the right and at rest, with the disks at kLength and 2 *
// kLength from the pivot. The upper disk has two points at its centre, one for the end of each
// rod.
std::unique_ptr<TQVDoc> MakeDoublePendulum() {
  using namespace double_pendulum;
  auto document = NewSampleDocument();
  TWorldDoc& world = document->World();
  TZeroMass& background = AddGround(world);
  TOval& upper = AddDisk(world, kUpperId, 0.05, kMass, kLength, 0.0);
  TOval& lower = AddDisk(world, kLowerId, 0.05, kMass, 2.0 * kLength, 0.0);
  TPoint& pivot = AddPoint(world, 4, background, {0.0, 0.0});
  TPoint& upperEnd = AddPoint(world, 5, upper, {0.0, 0.0});
  TPoint& upperStart = AddPoint(world, 6, upper, {0.0, 0.0});
  TPoint& lowerEnd = AddPoint(world, 7, lower, {0.0, 0.0});
  AddRod(world, kUpperRodId, pivot, upperEnd, kLength);
  AddRod(world, kLowerRodId, upperStart, lowerEnd, kLength);
  AddGravity(world, 13, 12, kGravity);
  AddCollisionGroup(world);
  return document;
}

std::unique_ptr<TQVDoc> MakeFourBarLinkage() {
  using namespace four_bar;
  auto document = NewSampleDocument();
  TWorldDoc& world = document->World();
  TZeroMass& background = AddGround(world);
  const TVector a{0.0, 0.0}, b{kCrank, 0.0}, d{kGround, 0.0};
  // The crank starts along the ground line. Solving for the joint makes the coupler and rocker
  // bars come out at kCoupler and kRocker long, which the pin points at half those lengths rely
  // on.
  const TVector c = FourBarJoint(b);
  TRectangle& crank = AddBar(world, kCrankId, a, b, 1.0);
  TRectangle& coupler = AddBar(world, kCouplerId, b, c, 1.0);
  // Drawn from the ground pivot up to the joint, so the rocker's negative end is the one pinned to
  // the background and its positive end meets the coupler.
  TRectangle& rocker = AddBar(world, kRockerId, d, c, 1.0);
  TPoint& pivot = AddPoint(world, 10, background, a);
  TPoint& crankFoot = AddPoint(world, 11, crank, {-kCrank / 2.0, 0.0});
  AddPin(world, kPinIds[0], pivot, crankFoot);
  AddPin(world, kPinIds[1], AddPoint(world, 12, crank, {kCrank / 2.0, 0.0}),
         AddPoint(world, 13, coupler, {-kCoupler / 2.0, 0.0}));
  AddPin(world, kPinIds[2], AddPoint(world, 14, coupler, {kCoupler / 2.0, 0.0}),
         AddPoint(world, 15, rocker, {kRocker / 2.0, 0.0}));
  AddPin(world, kPinIds[3], AddPoint(world, 16, background, d),
         AddPoint(world, 17, rocker, {-kRocker / 2.0, 0.0}));
  // The motor uses the same two points as the first pin: the pin holds the crank's foot in place
  // while the motor turns it.
  AddMotor(world, 30, pivot, crankFoot, kSpin);
  AddCollisionGroup(world);
  return document;
}

std::unique_ptr<TQVDoc> MakeSliderCrank() {
  using namespace slider_crank;
  auto document = NewSampleDocument();
  TWorldDoc& world = document->World();
  TZeroMass& background = AddGround(world);
  // Crank and rod start in one straight line, with the slider at its farthest. For a crank of 1
  // and a rod of 3 the slider starts at 4 and comes in as far as 2.
  const TVector a{0.0, 0.0}, b{kCrank, 0.0}, s{kCrank + kRod, 0.0};
  TRectangle& crank = AddBar(world, kCrankId, a, b, 1.0);
  TRectangle& rod = AddBar(world, kRodId, b, s, 1.0);
  TRectangle& slider = Add<TRectangle>(world, kSliderId);
  slider.SetNumberProperty(kTagWidth, 0.2);
  slider.SetNumberProperty(kTagHeight, 0.1);
  GiveMass(slider, 1.0);
  slider.SetFormulaProperty(kTagPosX, TFormula(s.x));
  slider.SetFormulaProperty(kTagPosY, TFormula(s.y));
  TPoint& pivot = AddPoint(world, 10, background, a);
  TPoint& crankFoot = AddPoint(world, 11, crank, {-kCrank / 2.0, 0.0});
  AddPin(world, 20, pivot, crankFoot);
  AddPin(world, 21, AddPoint(world, 12, crank, {kCrank / 2.0, 0.0}),
         AddPoint(world, 13, rod, {-kRod / 2.0, 0.0}));
  AddPin(world, 22, AddPoint(world, 14, rod, {kRod / 2.0, 0.0}),
         AddPoint(world, 15, slider, {0.0, 0.0}));
  // The track point is not turned, so the slot runs along the x axis. The slider has separate
  // points for the rod's pin, which lets the rod swing, and for the slot, which keeps the slider
  // from turning.
  AddKeyedSlot(world, 24, AddPoint(world, 16, background, a),
               AddPoint(world, 17, slider, {0.0, 0.0}));
  AddMotor(world, 30, pivot, crankFoot, kSpin);
  AddCollisionGroup(world);
  return document;
}

std::unique_ptr<TQVDoc> MakeGearTrainAndRack() {
  using namespace gear_train;
  auto document = NewSampleDocument();
  TWorldDoc& world = document->World();
  TZeroMass& background = AddGround(world);
  // The sum of the radii sets the wheels' rims touching, at x = kDriverRadius.
  const double between = kDriverRadius + kDrivenRadius;
  TOval& driver = AddDisk(world, kDriverId, kDriverRadius, 1.0, 0.0, 0.0);
  TPoint& driverCentre = AddPoint(world, 4, driver, {0.0, 0.0});
  TOval& driven = AddDisk(world, kDrivenId, kDrivenRadius, 1.0, between, 0.0);
  TPoint& drivenCentre = AddPoint(world, 6, driven, {0.0, 0.0});
  AddGear(world, 20, driverCentre, drivenCentre);
  TPoint& driverAxle = AddPoint(world, 11, background, {0.0, 0.0});
  // The gear, the pin and the motor share the driver's centre point; the pin and the motor also
  // share the axle on the background.
  AddPin(world, 10, driverAxle, driverCentre);
  AddPin(world, 12, AddPoint(world, 13, background, {between, 0.0}), drivenCentre);
  AddMotor(world, 14, driverAxle, driverCentre, kSpin);

  TRectangle& rack = Add<TRectangle>(world, kRackId);
  rack.SetNumberProperty(kTagWidth, 1.0);
  rack.SetNumberProperty(kTagHeight, 0.1);
  GiveMass(rack, 1.0);
  rack.SetFormulaProperty(kTagPosX, TFormula(between));
  rack.SetFormulaProperty(kTagPosY, TFormula(-kRackDepth));
  TPoint& rackCentre = AddPoint(world, 41, rack, {0.0, 0.0});
  // The ratio is of the distances from the wheel's centre and from the rack's to the contact:
  // this one puts the contact on the wheel's rim.
  TGear& rackGear = AddGear(world, 50, drivenCentre, rackCentre);
  rackGear.SetShortProperty(kTagGearRatioAuto, 0);
  // The contact is kDrivenRadius from the wheel's centre and the rest of kRackDepth from the
  // rack's. A radius of 0.2 and a depth of 0.25 would give 0.2 / 0.05 = 4. The depth must be
  // greater than the radius.
  rackGear.SetFormulaProperty(kTagGearRatio,
                              TFormula(kDrivenRadius / (kRackDepth - kDrivenRadius)));
  // The track lies level at the rack's depth, so the rack can only slide sideways under the driven
  // wheel.
  AddKeyedSlot(world, 60, AddPoint(world, 61, background, {between, -kRackDepth}),
               AddPoint(world, 62, rack, {0.0, 0.0}));
  AddCollisionGroup(world);
  return document;
}

std::unique_ptr<TQVDoc> MakeCamFollower() {
  using namespace cam_follower;
  auto document = NewSampleDocument();
  TWorldDoc& world = document->World();
  TZeroMass& background = AddGround(world);
  // The groove's circle is centred kEccentricity away from the axle, so its farthest point is
  // kGrooveRadius + kEccentricity out; the last 0.05 leaves a margin of disk around it.
  TOval& cam = AddDisk(world, kCamId, kGrooveRadius + kEccentricity + 0.05, 1.0, 0.0, 0.0);
  // The height at which the groove's circle, centred at (kEccentricity, 0), crosses the y axis. A
  // radius of 5 and an eccentricity of 3 give 4. As the cam turns, the follower then moves between
  // 2 and 8, the radius less and plus the eccentricity.
  const double lift = std::sqrt(kGrooveRadius * kGrooveRadius - kEccentricity * kEccentricity);
  TRectangle& follower = Add<TRectangle>(world, kFollowerId);
  follower.SetNumberProperty(kTagWidth, 0.1);
  follower.SetNumberProperty(kTagHeight, 0.1);
  GiveMass(follower, 0.2);
  follower.SetFormulaProperty(kTagPosX, TFormula(0.0));
  follower.SetFormulaProperty(kTagPosY, TFormula(lift));

  TPoint& axle = AddPoint(world, 4, background, {0.0, 0.0});
  TPoint& camCentre = AddPoint(world, 5, cam, {0.0, 0.0});
  AddPin(world, 20, axle, camCentre);
  AddMotor(world, 21, axle, camCentre, kSpin);
  // The quarter turn of the track point stands the slot upright, so the follower moves only along
  // the y axis.
  AddKeyedSlot(world, 22, AddPoint(world, 6, background, {0.0, 0.0}, std::numbers::pi / 2.0),
               AddPoint(world, 7, follower, {0.0, 0.0}));

  // The groove's points go round from the follower's starting place, so that it starts on the
  // curve exactly.
  TPoint& rider = AddPoint(world, 8, follower, {0.0, 0.0});
  TTable& table = Add<TTable>(world, 10);
  // The angle of the follower's start as seen from the groove's centre. At i = 0 the cosine term
  // is -kEccentricity, which cancels the offset and gives the point (0, lift).
  const double start = std::atan2(lift, -kEccentricity);
  for (int i = 0; i < kGroovePoints; ++i) {
    // The last point stops one step short of the full turn, so the first is not repeated; the
    // closed spline joins them.
    const double a = start + 2.0 * std::numbers::pi * i / kGroovePoints;
    table.AppendPoint({kEccentricity + kGrooveRadius * std::cos(a), kGrooveRadius * std::sin(a)});
  }
  // The groove's origin sits on the cam's centre without a turn, so the table's coordinates are
  // those of the cam's frame and the groove goes round with it.
  TSplinePoint& grooveOrigin = Add<TSplinePoint>(world, 11);
  grooveOrigin.AttachToBody(&cam);
  grooveOrigin.SetLocalPosition({0.0, 0.0, 0.0});
  TCurvedSlot& groove = Add<TCurvedSlot>(world, kGrooveId);
  groove.SetShortProperty(kTagAlwaysActive, 1);
  groove.AttachObject(&grooveOrigin);
  groove.AttachObject(&rider);
  groove.SetPointTable(&table);
  groove.SetSplineType(TCurvedSlot::kClosed);
  AddCollisionGroup(world);
  return document;
}

}  // namespace sample_worlds
