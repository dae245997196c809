/*
 * Lets scripts read and change a point: its kind, property cells, world-frame position, body and
 * first constraint. The property calls fetch the live point through PointOrFail, which records why
 * there is none. Positions are converted between internal and display units on the way in and out.
 * A move inside a world runs as a TPointPlacementOp command, while a change of body goes through
 * ApplyObjectsEdit with all the objects it touches. The collection filters a world's objects down
 * to the points scripts may see.
 */
#include "scripting/objects/APIPoint.h"

#include <vector>

#include "bodies/Body.h"
#include "bodies/BodyTags.h"
#include "bodies/points/Point.h"
#include "model/Formula.h"
#include "model/command/PropertyOps.h"
#include "model/world/WorldDoc.h"
#include "scripting/document/APIDocument.h"
#include "scripting/host/CallFrame.h"
#include "scripting/objects/APICell.h"
#include "scripting/objects/ObjectSupport.h"

IMPLEMENT_DYNAMIC(TAPIPoint, TAPILink)
IMPLEMENT_DYNAMIC(TAPIPointCollection, TAPIWorldCollection)

namespace {

constexpr int16_t kWorldPointIdentifier = 10012;

}  // namespace

TAPIPoint::TAPIPoint(TAPICallLog* callLog, TLink* target, TAPIDispatcher* parent)
    : TAPILink(callLog, target, parent) {
  SetTag(kTag);
}

bool TAPIPoint::IsKindOfTag(uint32_t tag) const {
  return tag == kTag || TAPILink::IsKindOfTag(tag);
}

const Str31& TAPIPoint::GetClassName() const {
  static const Str31 name("TAPIPoint");
  return name;
}

TPoint* TAPIPoint::Point() const {
  return static_cast<TPoint*>(TargetOfClass(TPoint::kClassID));
}

// Tells two failures apart: kAPINoTarget when the world object is gone, and the caller's own code
// when it lives but is not a TPoint. Callers pass kAPICannotGet or kAPICannotSet to match the
// direction of the call.
TPoint* TAPIPoint::PointOrFail(TAPICallContext& context, int16_t code) const {
  if (Link() == nullptr) {
    context.Fail(kAPINoTarget);
    return nullptr;
  }
  TPoint* point = Point();
  if (point == nullptr) context.Fail(code);
  return point;
}

APIResult TAPIPoint::GetTypeName(Str63& name) {
  TAPICallContext context(this, "");
  const TLink* point = Link();
  // Anchors are tested first, since one that also passes the point test would otherwise be named
  // "point" or "squarepoint".
  if (IsKindOfSafe(point, TAnchor::kClassID)) {
    name = "anchor";
  } else if (IsKindOfSafe(point, TPoint::kClassID)) {
    // The square picture is that of a locked point, the point of a weld.
    name = static_cast<const TPoint*>(point)->IsLocked() != 0 ? "squarepoint" : "point";
  } else {
    name = "undefined";
    context.Fail(kAPINoTarget, 6);
  }
  return context.Result();
}

APIResult TAPIPoint::GetCell(uint32_t tag, TAPICell** cell) {
  TAPICallContext context(this, "");
  *cell = nullptr;
  if (TPoint* point = PointOrFail(context, kAPICannotGet)) *cell = CellOfProperty(point, tag, this);
  return context.Result();
}

namespace {

// Components are numbered 0 for x, 1 for y and 2 for rotation; the first two are lengths and the
// last an angle.
int32_t DimensionOf(int component) {
  return component == 2 ? body_tags::kDimAngle : body_tags::kDimLength;
}

// Expects a component from 0 to 2. Any other number would read the rotation here, while
// DimensionOf would scale it as a length.
double Component(const TVector3& position, int component) {
  return component == 0 ? position.x : component == 1 ? position.y : position.r;
}

// Moves a point to a world-frame placement as one undoable step: the whole point is recorded
// before and after.
class TPointPlacementOp : public TPropertyOp {
 public:
  explicit TPointPlacementOp(const TVector3& placement) : placement_(placement) {}
  // The cast holds because SetGlobal adds only a TPoint as target. SetGlobal makes the same two
  // calls itself for a point outside any world, so keep both places alike.
  void ApplyTo(TLink* object) override {
    static_cast<TPoint*>(object)->SetWorldPosition(placement_);
    object->ForEachLinked(1);
  }

 private:
  TVector3 placement_;
};

}  // namespace

APIResult TAPIPoint::GetGlobal(int component, double& value) {
  TAPICallContext context(this, "");
  value = 0.0;
  TPoint* point = PointOrFail(context, kAPICannotGet);
  if (point == nullptr) return context.Result();
  // The internal value times the display factor: with a factor of 100, an internal 0.25 is read as
  // 25. SetGlobal applies the opposite factor.
  value = Component(point->GetWorldPosition(), component) *
          ToDisplayFactor(point, DimensionOf(component));
  return context.Result();
}

APIResult TAPIPoint::SetGlobal(int component, double value) {
  TAPICallContext context(this, "");
  TPoint* point = PointOrFail(context, kAPICannotSet);
  if (point == nullptr) return context.Result();
  const double internal = value * FromDisplayFactor(point, DimensionOf(component));
  // A coordinate driven by a formula is not overwritten. For x or y both local formulas are
  // checked, because on a turned body a move along one world axis can change either local
  // coordinate; at 90 degrees, world x runs along local y.
  const bool formula = component == 2
                           ? point->LocalRotation()->IsFormula()
                           : point->LocalX()->IsFormula() || point->LocalY()->IsFormula();
  // The call ends without a change and without a failure.
  if (formula) return context.Result();
  // Starts from the present placement, so the two components not being set keep their values.
  TVector3 position = point->GetWorldPosition();
  (component == 0 ? position.x : component == 1 ? position.y : position.r) = internal;
  TWorldDoc* world = WorldOfObject(point);
  if (world == nullptr) {
    point->SetWorldPosition(position);
    point->ForEachLinked(1);
    return context.Result();
  }
  // A move in a world is a command of it, undone as one step; reached from the document, the
  // world then brings what follows the point up to date.
  auto command = std::make_unique<TPointPlacementOp>(position);
  // The command is set up and given its target before it is performed. PerformAtOnce then receives
  // it by move, so it must not be used afterwards.
  command->InitPropertyOp(ScriptCommandNumber(*point), world, 1);
  command->AddTarget(point);
  PerformAtOnce(std::move(command));
  if (parent() != nullptr && parent()->HasTag(TAPIDocument::kTag)) world->Changed(0);
  return context.Result();
}

APIResult TAPIPoint::GetBody(TAPIDispatcher** body) {
  TAPICallContext context(this, "");
  *body = nullptr;
  TPoint* point = PointOrFail(context, kAPICannotGet);
  // A point without a body gives null and no failure.
  if (point == nullptr || point->GetBody() == nullptr) return context.Result();
  *body = static_cast<TAPIDispatcher*>(point->GetBody()->GetAPIObject(parent()));
  return context.Result();
}

APIResult TAPIPoint::SetBody(TAPIDispatcher* body) {
  TAPICallContext context(this, "");
  TPoint* point = PointOrFail(context, kAPICannotSet);
  // A null argument or a script object that is not a body is ignored without a failure.
  if (point == nullptr || body == nullptr || !body->IsKindOfTag(MakeTag("APBo")))
    return context.Result();
  auto* mass = static_cast<TObject*>(body->target());
  // The tag checked above speaks only for the script object; the class of the world object behind
  // it is tested before the cast to TMass.
  if (!IsKindOfSafe(mass, TMass::kClassID)) return context.Result();
  // A body of another world would leave the point joined across documents: the script is told.
  auto* joined = static_cast<TMass*>(mass);
  TWorldDoc* world = WorldOfObject(point);
  // The null test is needed as well: a point and a body that are both outside any world would
  // otherwise compare as equal and be joined.
  if (world == nullptr || WorldOfObject(joined) != world) {
    context.Fail(kAPIBadParameter);
    return context.Result();
  }
  // The point, the body it leaves and the body it joins change together.
  std::vector<TLink*> changed = {point, joined};
  // The old body is added only if there is one and it differs from the new one, so no body is
  // listed twice. Moving from body A to body B lists the point, B and A.
  if (TMass* left = point->GetBody(); left != nullptr && left != joined) changed.push_back(left);
  ApplyObjectsEdit(changed, [point, joined] { point->AttachToBody(joined); });
  return context.Result();
}

APIResult TAPIPoint::GetConstraint(TAPIDispatcher** constraint) {
  TAPICallContext context(this, "");
  *constraint = nullptr;
  TPoint* point = PointOrFail(context, kAPICannotGet);
  if (point == nullptr || point->ConstraintCount() == 0) return context.Result();
  // The list counts from 1, so this is the first constraint; any further ones are not reported.
  // The count is tested beforehand, so an empty list is never indexed.
  auto* first = static_cast<TLink*>(point->Constraints()->At(1));
  if (first != nullptr) *constraint = static_cast<TAPIDispatcher*>(first->GetAPIObject(this));
  return context.Result();
}

TAPIPointCollection::TAPIPointCollection(TAPICallLog* callLog, TWorldDoc* world,
                                         TAPIDispatcher* parent)
    : TAPIWorldCollection(callLog, world, parent, kTag) {}

const Str31& TAPIPointCollection::GetClassName() const {
  static const Str31 name("TAPIPointCollection");
  return name;
}

bool TAPIPointCollection::Holds(const TLink& object) const {
  // The world's own point stands last in its list; scripts never see it, and no point that the
  // user made is left out in its place.
  return object.IsMemberClass(TPoint::kClassID) && object.GetIdentifier() != kWorldPointIdentifier;
}

// Wraps by the same point class that Holds tests, so the two need to change together.
TAPIDispatcher* TAPIPointCollection::WrapItem(TObject* element) {
  return WrapAs(element, TPoint::kClassID, TAPIPoint::kTag, false);
}
