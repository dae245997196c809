/*
 * Gives scripts access to a world's bodies: type names, quantities as cells, scaled numbers and
 * the vertices of polygons. The circle, rectangle and polygon objects build on the general body
 * object and add what belongs to their shape. Calls that touch a body look the target up again as
 * the class they need, so a null result covers both a lost target and one of another class.
 * Numbers are multiplied into display units on the way out and converted back on the way in,
 * before an edit goes to the world as a command. Vertex indices count from 1.
 */
#include "scripting/objects/APIBody.h"

#include "bodies/Background.h"
#include "bodies/BodyTags.h"
#include "bodies/Polygon.h"
#include "bodies/Shapes.h"
#include "bodies/Table.h"
#include "scripting/host/CallFrame.h"
#include "scripting/objects/APICell.h"
#include "scripting/objects/ObjectSupport.h"

IMPLEMENT_DYNAMIC(TAPIBody, TAPILink)
IMPLEMENT_DYNAMIC(TAPICircle, TAPIBody)
IMPLEMENT_DYNAMIC(TAPIRectangle, TAPIBody)
IMPLEMENT_DYNAMIC(TAPIPolygon, TAPIBody)
IMPLEMENT_DYNAMIC(TAPIBodyCollection, TAPIWorldCollection)

namespace {

// The flag that IsCurved reads and SetCurved writes. It also decides whether a vertex's second
// coordinate is scaled as an angle or as a length.
constexpr uint32_t kTagCurved = MakeTag("curv");

// The name of the shape when the body is of the class, else "undefined" with code 1.
APIResult ShapeName(TAPIDispatcher* object, const TLink* body, int16_t classID, const char* shape,
                    Str63& name) {
  TAPICallContext context(object, "");
  if (IsKindOfSafe(body, classID)) {
    name = shape;
  } else {
    // The name is filled in on this path too, so the caller gets a word along with the failure
    // code.
    name = "undefined";
    context.Fail(kAPINoTarget);
  }
  return context.Result();
}

}  // namespace

// Base constructors run first, so a circle, rectangle or polygon sets its own tag after this one.
TAPIBody::TAPIBody(TAPICallLog* callLog, TLink* target, TAPIDispatcher* parent)
    : TAPILink(callLog, target, parent) {
  SetTag(kTag);
}

// Each class accepts its own tag and then asks its base, so a circle answers to the tags of a
// circle and of a body as well as to those the link class accepts.
bool TAPIBody::IsKindOfTag(uint32_t tag) const {
  return tag == kTag || TAPILink::IsKindOfTag(tag);
}

// The name is returned by reference, so it must outlive the call; the static is built on the first
// call and shared by all objects of the class.
const Str31& TAPIBody::GetClassName() const {
  static const Str31 name("TAPIBody");
  return name;
}

// Names the body by the first class that matches, whatever script class wraps it. The shape
// classes override this to accept their own class alone: a circle object whose target is a
// rectangle answers "undefined", where this version would say "rectangle".
APIResult TAPIBody::GetTypeName(Str63& name) {
  TAPICallContext context(this, "");
  const TLink* body = Link();
  if (IsKindOfSafe(body, TOval::kClassID)) {
    name = "circle";
  } else if (IsKindOfSafe(body, TRectangle::kClassID)) {
    name = "rectangle";
  } else if (IsKindOfSafe(body, TPolygon::kClassID)) {
    name = "polygon";
  } else if (IsKindOfSafe(body, TZeroMass::kClassID)) {
    name = "background";
  } else {
    name = "undefined";
    context.Fail(kAPINoTarget);
  }
  return context.Result();
}

// Two outcomes leave the cell null: a target that is no body fails with kAPICannotGet, while a
// body that keeps no quantity for the tag returns without a failure. Callers must therefore test
// the cell as well as the result.
APIResult TAPIBody::GetCell(uint32_t tag, TAPICell** cell) {
  TAPICallContext context(this, "");
  *cell = nullptr;
  TLink* body = TargetOfClass(TMass::kClassID);
  if (body == nullptr) {
    context.Fail(kAPICannotGet);
    return context.Result();
  }
  *cell = CellOfProperty(body, tag, this);
  return context.Result();
}

// Serves the radius, height and width getters. Unlike GetCell it tells a missing target from one
// of the wrong class, which is why Link is tested before the class lookup.
APIResult TAPIBody::GetShapeCell(int16_t classID, uint32_t tag, TAPICell** cell) {
  TAPICallContext context(this, "");
  *cell = nullptr;
  if (Link() == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  TLink* body = TargetOfClass(classID);
  if (body == nullptr) {
    context.Fail(kAPICannotGet);
    return context.Result();
  }
  *cell = CellOfProperty(body, tag, this);
  return context.Result();
}

// Reads a number straight from the body, with no cell, so the script gets a plain value that it
// cannot set through this path. The dimension must suit the tag, since it picks the display
// factor: with a factor of 100, a stored 0.5 comes out as 50.
APIResult TAPIBody::GetDisplayedNumber(uint32_t tag, int32_t dimension, double& value) {
  TAPICallContext context(this, "");
  // Set before the lookup, so a failed call hands back 0 and not the caller's old value.
  value = 0.0;
  TLink* body = TargetOfClass(TMass::kClassID);
  if (body == nullptr) {
    context.Fail(kAPICannotGet);
    return context.Result();
  }
  body->GetNumberProperty(tag, value, nullptr);
  value *= ToDisplayFactor(body, dimension);
  return context.Result();
}

APIResult TAPIBody::GetDensity(double& density) {
  return GetDisplayedNumber(body_tags::kTagDensity, body_tags::kDimDensity, density);
}

APIResult TAPIBody::GetArea(double& area) {
  return GetDisplayedNumber(body_tags::kTagArea, body_tags::kDimArea, area);
}

TAPICircle::TAPICircle(TAPICallLog* callLog, TLink* target, TAPIDispatcher* parent)
    : TAPIBody(callLog, target, parent) {
  SetTag(kTag);
}

bool TAPICircle::IsKindOfTag(uint32_t tag) const {
  return tag == kTag || TAPIBody::IsKindOfTag(tag);
}

const Str31& TAPICircle::GetClassName() const {
  static const Str31 name("TAPICircle");
  return name;
}

APIResult TAPICircle::GetTypeName(Str63& name) {
  return ShapeName(this, Link(), TOval::kClassID, "circle", name);
}

APIResult TAPICircle::GetRadius(TAPICell** cell) {
  return GetShapeCell(TOval::kClassID, body_tags::kTagRadius, cell);
}

TAPIRectangle::TAPIRectangle(TAPICallLog* callLog, TLink* target, TAPIDispatcher* parent)
    : TAPIBody(callLog, target, parent) {
  SetTag(kTag);
}

bool TAPIRectangle::IsKindOfTag(uint32_t tag) const {
  return tag == kTag || TAPIBody::IsKindOfTag(tag);
}

const Str31& TAPIRectangle::GetClassName() const {
  static const Str31 name("TAPIRectangle");
  return name;
}

APIResult TAPIRectangle::GetTypeName(Str63& name) {
  return ShapeName(this, Link(), TRectangle::kClassID, "rectangle", name);
}

APIResult TAPIRectangle::GetHeight(TAPICell** cell) {
  return GetShapeCell(TRectangle::kClassID, body_tags::kTagHeight, cell);
}

APIResult TAPIRectangle::GetWidth(TAPICell** cell) {
  return GetShapeCell(TRectangle::kClassID, body_tags::kTagWidth, cell);
}

TAPIPolygon::TAPIPolygon(TAPICallLog* callLog, TLink* target, TAPIDispatcher* parent)
    : TAPIBody(callLog, target, parent) {
  SetTag(kTag);
}

bool TAPIPolygon::IsKindOfTag(uint32_t tag) const {
  return tag == kTag || TAPIBody::IsKindOfTag(tag);
}

const Str31& TAPIPolygon::GetClassName() const {
  static const Str31 name("TAPIPolygon");
  return name;
}

APIResult TAPIPolygon::GetTypeName(Str63& name) {
  return ShapeName(this, Link(), TPolygon::kClassID, "polygon", name);
}

// Null when the target is not a polygon; the methods below test for that before they use the
// result.
TPolygon* TAPIPolygon::Polygon() const {
  return static_cast<TPolygon*>(TargetOfClass(TPolygon::kClassID));
}

// A target that is no polygon counts as straight. The flag starts at 0, so a polygon that leaves
// it untouched reads as straight too.
bool TAPIPolygon::IsCurved() const {
  TPolygon* polygon = Polygon();
  if (polygon == nullptr) return false;
  uint16_t curved = 0;
  polygon->GetFlagProperty(kTagCurved, curved, nullptr);
  return curved != 0;
}

namespace {

// A polygon without a vertex table counts as empty, which makes every index fail the range checks
// of the methods below.
int32_t VertexCountOf(TPolygon& polygon) {
  const TTable* table = polygon.GetVertices();
  return table != nullptr ? table->GetCount() : 0;
}

// The second coordinate of a curved polygon's vertex is an angle.
int32_t SecondDimension(bool curved) {
  return curved ? body_tags::kDimAngle : body_tags::kDimLength;
}

}  // namespace

APIResult TAPIPolygon::GetVertexCount(int32_t& count) {
  TAPICallContext context(this, "");
  count = 0;
  TPolygon* polygon = Polygon();
  if (polygon == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  count = VertexCountOf(*polygon);
  return context.Result();
}

APIResult TAPIPolygon::GetVertex(int32_t index, double& x, double& y) {
  TAPICallContext context(this, "");
  TPolygon* polygon = Polygon();
  if (polygon == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  x = 0.0;
  y = 0.0;
  if (index < 1 || index > VertexCountOf(*polygon)) return context.Result();
  // The polygon's hot-point frame: its own coordinates, or (distance, angle) while curved.
  polygon->GetNumberProperty(point_ref::Make(point_ref::kHotFrame, index, true), x, nullptr);
  polygon->GetNumberProperty(point_ref::Make(point_ref::kHotFrame, index, false), y, nullptr);
  // The first coordinate is a length in both forms, an x or a distance; only the second changes
  // its dimension with the curved flag.
  x *= ToDisplayFactor(polygon, body_tags::kDimLength);
  y *= ToDisplayFactor(polygon, SecondDimension(IsCurved()));
  return context.Result();
}

// Inserts a copy of an existing vertex and then moves the copy to the wanted place. An index
// outside 1..count + 1 changes nothing and reports no failure.
APIResult TAPIPolygon::AddVertex(int32_t index, double x, double y) {
  TAPICallContext context(this, "");
  TPolygon* polygon = Polygon();
  if (polygon == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  const int32_t count = VertexCountOf(*polygon);
  // An empty outline has no vertex to copy; no command names a vertex that does not exist.
  if (count == 0 || index < 1 || index > count + 1) return context.Result();
  // Both values are converted before the edit, so the command carries numbers already in the
  // polygon's own units.
  const double first = x * FromDisplayFactor(polygon, body_tags::kDimLength);
  const double second = y * FromDisplayFactor(polygon, SecondDimension(IsCurved()));
  // The position after the last has no vertex to copy, so the last one is copied instead. With 4
  // vertices, index 5 copies vertex 4 and places the new one at 5, while index 2 copies vertex 2
  // and places the new one at 2.
  const int32_t copied = index == count + 1 ? count : index;
  const int32_t placed = index == count + 1 ? count + 1 : index;
  // One edit, so that one undo takes the new vertex back whole. The copy of its neighbour is
  // moved in the polygon's hot-point frame, which converts the values once.
  ApplyObjectEdit(*polygon, [copied, placed, first, second](TLink& object) {
    // The insert must come first: when appending, the position that the next two calls write to
    // does not exist until it is done.
    object.DoAction(point_ref::Make(point_ref::kInsert, copied, true));
    object.SetNumberProperty(point_ref::Make(point_ref::kHotFrame, placed, true), first);
    object.SetNumberProperty(point_ref::Make(point_ref::kHotFrame, placed, false), second);
  });
  return context.Result();
}

APIResult TAPIPolygon::DeleteVertex(int32_t index) {
  TAPICallContext context(this, "");
  TPolygon* polygon = Polygon();
  if (polygon == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  const int32_t count = VertexCountOf(*polygon);
  // An index outside the outline names nothing and is passed over. An outline keeps at least
  // its fewest vertices: one it cannot give up is refused, not dropped without a word.
  if (index < 1 || index > count) return context.Result();
  // The range check comes first, so a bad index is ignored even on a polygon at its minimum. If
  // the minimum is 3, a triangle refuses index 2 with kAPIBadParameter but passes over index 9.
  if (count <= polygon->GetMinVertexCount()) {
    context.Fail(kAPIBadParameter);
    return context.Result();
  }
  ApplyTagAction(*polygon, point_ref::Make(point_ref::kDelete, index, true));
  return context.Result();
}

APIResult TAPIPolygon::GetCurved(bool& curved) {
  TAPICallContext context(this, "");
  curved = IsCurved();
  return context.Result();
}

APIResult TAPIPolygon::SetCurved(bool curved) {
  TAPICallContext context(this, "");
  TPolygon* polygon = Polygon();
  if (polygon == nullptr) return context.Result();
  // Only a polygon that can bend answers the flag; a straight one stays straight, and the script
  // hears that the property is not its to set rather than a silent success.
  uint16_t current = 0;
  // The return value tells whether the polygon answers the flag at all; the value read into
  // current is not used.
  if (polygon->GetFlagProperty(kTagCurved, current, nullptr) == 0) {
    context.Fail(kAPICannotSet);
    return context.Result();
  }
  ApplyObjectEdit(*polygon,
                  [curved](TLink& object) { object.SetFlagProperty(kTagCurved, curved ? 1 : 0); });
  return context.Result();
}

TAPIBodyCollection::TAPIBodyCollection(TAPICallLog* callLog, TWorldDoc* world,
                                       TAPIDispatcher* parent)
    : TAPIWorldCollection(callLog, world, parent, kTag) {}

const Str31& TAPIBodyCollection::GetClassName() const {
  static const Str31 name("TAPIBodyCollection");
  return name;
}

// The background passes the first test as a body too, so it has to be excluded by its own class.
bool TAPIBodyCollection::Holds(const TLink& object) const {
  return object.IsMemberClass(TMass::kClassID) && !object.IsMemberClass(TZeroMass::kClassID);
}

// Elements are wrapped under the general body tag, whatever their shape, so GetTypeName is how a
// script tells a circle from a polygon here.
TAPIDispatcher* TAPIBodyCollection::WrapItem(TObject* element) {
  return WrapAs(element, TMass::kClassID, TAPIBody::kTag, false);
}
