#include "scripting/objects/APIConstraint.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

#include "bodies/BodyTags.h"
#include "bodies/Polygon.h"
#include "bodies/Table.h"
#include "bodies/points/Point.h"
#include "constraints/Constraint.h"
#include "constraints/CurvedSlot.h"
#include "constraints/Field.h"
#include "constraints/Forces.h"
#include "constraints/Gear.h"
#include "constraints/Pin.h"
#include "constraints/Pistons.h"
#include "constraints/Ropes.h"
#include "constraints/Slot.h"
#include "constraints/Springs.h"
#include "model/FieldRange.h"
#include "model/command/PropertyOps.h"
#include "model/filing/ObjectReader.h"
#include "model/world/ObjectNumbering.h"
#include "model/world/ObjectsAside.h"
#include "model/world/WorldDoc.h"
#include "scripting/host/CallFrame.h"
#include "scripting/objects/APICell.h"
#include "scripting/objects/ObjectSupport.h"

IMPLEMENT_DYNAMIC(TAPIConstraint, TAPILink)
IMPLEMENT_DYNAMIC(TAPIConstraintCollection, TAPIWorldCollection)

namespace {

constexpr uint32_t kTagDrive = MakeTag("kres");
constexpr uint32_t kTagOpenSlot = MakeTag("_oPn");
constexpr uint32_t kTagClosedSlot = MakeTag("_cLd");
constexpr int16_t kSubcodeNotOfKind = 7;
constexpr int16_t kSubcodeNoQuantity = 11;

struct KindName {
  int16_t classID;
  const char* name;
};

// Tested in order; the first class the constraint belongs to names it.
constexpr KindName kKindNames[] = {
    {TLDampSpring::kClassID, "springdamper"},
    {TLSpring::kClassID, "spring"},
    {TRSpring::kClassID, "rotationalspring"},
    {TRDamper::kClassID, "rotationaldamper"},
    {TLDamper::kClassID, "damper"},
    {TRPiston::kClassID, "motor"},
    {TLPiston::kClassID, "actuator"},
    {TGear::kClassID, "gear"},
    {TForce::kClassID, "force"},
    {TTorque::kClassID, "torque"},
    {TCurvedSlot::kClassID, "curvedslot"},
    {TSlot::kClassID, "slot"},
};

const char* RopeKind(const TLRope& rope) {
  if (rope.IsMemberClass(TRod::kClassID)) return "rod";
  if (rope.GetType() == TLRope::kSeparator) return "separator";
  return rope.AttachedCount() > 2 ? "pulley" : "rope";
}

int16_t BodyIdentifierOf(const TLink* point) {
  if (!IsKindOfSafe(point, TPoint::kClassID)) return 0;
  const TMass* body = static_cast<const TPoint*>(point)->GetBody();
  return body != nullptr ? body->GetIdentifier() : 0;
}

}  // namespace

TAPIConstraint::TAPIConstraint(TAPICallLog* callLog, TLink* target, TAPIDispatcher* parent)
    : TAPILink(callLog, target, parent) {
  SetTag(kTag);
}

bool TAPIConstraint::IsKindOfTag(uint32_t tag) const {
  return tag == kTag || TAPILink::IsKindOfTag(tag);
}

const Str31& TAPIConstraint::GetClassName() const {
  static const Str31 name("TAPIConstraint");
  return name;
}

TCnstr* TAPIConstraint::Constraint() const {
  return static_cast<TCnstr*>(TargetOfClass(TCnstr::kClassID));
}

APIResult TAPIConstraint::GetTypeName(Str63& name) {
  TAPICallContext context(this, "");
  const TCnstr* constraint = Constraint();
  if (constraint == nullptr) {
    name = "undefined";
    context.Fail(kAPINoTarget, kSubcodeNotOfKind);
    return context.Result();
  }
  name = "";
  for (const KindName& kind : kKindNames) {
    if (constraint->IsMemberClass(kind.classID)) {
      name = kind.name;
      return context.Result();
    }
  }
  if (constraint->IsMemberClass(TPin::kClassID)) {
    name = static_cast<const TPin*>(constraint)->GetWeld() == 0 ? "pin" : "squarepin";
  } else if (constraint->IsMemberClass(TLRope::kClassID)) {
    name = RopeKind(*static_cast<const TLRope*>(constraint));
  }
  return context.Result();
}

APIResult TAPIConstraint::GetCell(int16_t classID, uint32_t tag, int16_t code, int16_t subcode,
                                  TAPICell** cell) {
  TAPICallContext context(this, "");
  *cell = nullptr;
  TLink* constraint = TargetOfClass(classID);
  if (constraint == nullptr) {
    context.Fail(code, subcode);
    return context.Result();
  }
  *cell = CellOfProperty(constraint, tag, this);
  return context.Result();
}

APIResult TAPIConstraint::GetLength(TAPICell** cell) {
  if (TargetOfClass(TLRope::kClassID) != nullptr)
    return GetCell(TLRope::kClassID, MakeTag("a___"), kAPICannotGet, kSubcodeNoQuantity, cell);
  return GetCell(TLSpring::kClassID, MakeTag("b___"), kAPICannotGet, kSubcodeNoQuantity, cell);
}

APIResult TAPIConstraint::GetRotation(TAPICell** cell) {
  if (TargetOfClass(TRSpring::kClassID) != nullptr)
    return GetCell(TRSpring::kClassID, MakeTag("b___"), kAPICannotGet, kSubcodeNoQuantity, cell);
  return GetCell(TRDamper::kClassID, MakeTag("a___"), kAPICannotGet, kSubcodeNoQuantity, cell);
}

APIResult TAPIConstraint::GetCurrentValue(uint32_t tag, int32_t dimension, double& value) {
  TAPICallContext context(this, "");
  value = 0.0;
  TLink* constraint = TargetOfClass(TConstraint::kClassID);
  if (constraint == nullptr) {
    context.Fail(kAPICannotGet, kSubcodeNoQuantity);
    return context.Result();
  }
  constraint->GetNumberProperty(tag, value, nullptr);
  value *= ToDisplayFactor(constraint, dimension);
  return context.Result();
}

APIResult TAPIConstraint::GetExponent(int16_t& exponent) {
  TAPICallContext context(this, "");
  exponent = 0;
  if (auto* spring = static_cast<TXCnstr*>(TargetOfClass(TXCnstr::kClassID)))
    exponent = spring->GetExponent();
  return context.Result();
}

APIResult TAPIConstraint::SetExponent(int16_t exponent) {
  TAPICallContext context(this, "");
  auto* spring = static_cast<TXCnstr*>(TargetOfClass(TXCnstr::kClassID));
  if (spring == nullptr) {
    context.Fail(kAPICannotSet, kSubcodeNoQuantity);
    return context.Result();
  }
  // Written as the dialogs write it, through a command: clamped to what a spring keeps.
  const auto kept = static_cast<int16_t>(std::clamp<int>(exponent, -5, 5));
  ApplyObjectEdit(*spring, [kept](TLink& object) {
    auto& constraint = static_cast<TXCnstr&>(object);
    constraint.SetExponent(kept);
    constraint.Changed();
  });
  return context.Result();
}

APIResult TAPIConstraint::GetAlwaysActive(bool& on) {
  TAPICallContext context(this, "");
  on = false;
  if (TCnstr* constraint = Constraint()) {
    on = constraint->IsAlwaysActive();
  } else {
    context.Fail(kAPINoTarget);
  }
  return context.Result();
}

APIResult TAPIConstraint::SetAlwaysActive(bool on) {
  TAPICallContext context(this, "");
  TCnstr* constraint = Constraint();
  if (constraint == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  ApplyObjectEdit(*constraint, [on](TLink& object) {
    auto& edited = static_cast<TCnstr&>(object);
    edited.SetAlwaysActive(on ? 1 : 0);
    edited.Changed();
  });
  return context.Result();
}

APIResult TAPIConstraint::GetFlag(int16_t classID, uint32_t tag, bool& on) {
  TAPICallContext context(this, "");
  on = false;
  TLink* constraint = TargetOfClass(classID);
  if (constraint == nullptr) {
    context.Fail(kAPICannotGet);
    return context.Result();
  }
  uint16_t value = 0;
  uint16_t attribute = 0;
  constraint->GetFlagProperty(tag, value, &attribute);
  on = value != 0;
  return context.Result();
}

APIResult TAPIConstraint::SetFlag(int16_t classID, uint32_t tag, bool on) {
  TAPICallContext context(this, "");
  TLink* constraint = TargetOfClass(classID);
  if (constraint == nullptr) {
    context.Fail(kAPICannotSet);
    return context.Result();
  }
  ApplyObjectEdit(*constraint,
                  [tag, on](TLink& object) { object.SetFlagProperty(tag, on ? 1 : 0); });
  return context.Result();
}

APIResult TAPIConstraint::GetDrive(const char* const words[4], Str63& word) {
  TAPICallContext context(this, "");
  TLink* piston = TargetOfClass(TPiston::kClassID);
  if (piston == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  uint16_t index = 0;
  piston->GetShortProperty(kTagDrive, index, nullptr);
  word = index < 4 ? words[index] : "undefined";
  return context.Result();
}

APIResult TAPIConstraint::SetDrive(const char* const words[4], const Str255& word) {
  TAPICallContext context(this, "");
  TCnstr* constraint = Constraint();
  if (constraint == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  Str31 folded;
  folded.Assign(word.Chars());
  std::string key(folded.Chars(), static_cast<size_t>(folded.Length()));
  for (char& c : key)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  uint16_t index = 0;
  for (uint16_t i = 0; i < 4; ++i) {
    if (key == words[i]) {
      index = i;
      break;
    }
  }
  // Only a motor or an actuator has a drive: any other constraint ignores the set, and a drive
  // set to the one it has changes nothing. Neither makes a command.
  if (TLink* piston = TargetOfClass(TPiston::kClassID)) ApplyShortEdit(*piston, kTagDrive, index);
  return context.Result();
}

APIResult TAPIConstraint::GetInternalBody(int16_t& identifier) {
  TAPICallContext context(this, "");
  identifier = 0;
  auto* gear = static_cast<TGear*>(TargetOfClass(TGear::kClassID));
  if (gear == nullptr) return context.Result();
  for (int member = 0; member < 2; ++member) {
    int16_t chosen = 0;
    gear->GetChoiceProperty(member == 0 ? kTagGearFirstInternal : kTagGearSecondInternal, chosen,
                            nullptr);
    if (chosen == 0) continue;
    if (gear->AttachedCount() > member) identifier = BodyIdentifierOf(gear->Attached()[member]);
    break;
  }
  return context.Result();
}

APIResult TAPIConstraint::SetInternalBody(int16_t identifier) {
  TAPICallContext context(this, "");
  auto* gear = static_cast<TGear*>(TargetOfClass(TGear::kClassID));
  if (gear == nullptr) {
    context.Fail(kAPICannotSet, kSubcodeNoQuantity);
    return context.Result();
  }
  const int16_t first = gear->AttachedCount() > 0 ? BodyIdentifierOf(gear->Attached()[0]) : 0;
  const int16_t second = gear->AttachedCount() > 1 ? BodyIdentifierOf(gear->Attached()[1]) : 0;
  // A body that is neither member's leaves the gear as it is, silently.
  uint32_t chosen = 0;
  if (identifier == first) {
    chosen = kTagGearFirstInternal;
  } else if (identifier == second) {
    chosen = kTagGearSecondInternal;
  }
  if (chosen != 0)
    ApplyObjectEdit(*gear, [chosen](TLink& object) { object.SelectChoice(chosen); });
  return context.Result();
}

APIResult TAPIConstraint::GetBasePoint(TAPIDispatcher** point) {
  TAPICallContext context(this, "");
  *point = nullptr;
  TCnstr* constraint = Constraint();
  if (constraint != nullptr && constraint->AttachedCount() > 1)
    *point = static_cast<TAPIDispatcher*>(constraint->Attached()[1]->GetAPIObject(this));
  return context.Result();
}

APIResult TAPIConstraint::GetTopPoint(TAPIDispatcher** point) {
  TAPICallContext context(this, "");
  *point = nullptr;
  TCnstr* constraint = Constraint();
  if (constraint != nullptr && constraint->AttachedCount() > 0)
    *point = static_cast<TAPIDispatcher*>(constraint->Attached()[0]->GetAPIObject(this));
  return context.Result();
}

APIResult TAPIConstraint::GetPoint(int16_t index, TAPIDispatcher** point) {
  TAPICallContext context(this, "");
  *point = nullptr;
  TCnstr* constraint = Constraint();
  if (constraint == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  if (index >= 1 && index <= constraint->AttachedCount()) {
    TLink* element = constraint->Attached()[static_cast<size_t>(index) - 1];
    if (element != nullptr) *point = static_cast<TAPIDispatcher*>(element->GetAPIObject(parent()));
  }
  return context.Result();
}

APIResult TAPIConstraint::GetPointCount(int32_t& count) {
  TAPICallContext context(this, "");
  count = 0;
  TCnstr* constraint = Constraint();
  if (constraint == nullptr) {
    context.Fail(kAPINoTarget, kSubcodeNotOfKind);
    return context.Result();
  }
  count = constraint->AttachedCount();
  return context.Result();
}

namespace {

// The template a new point is read from.
constexpr int16_t kPointTemplate = 2505;

// Threads a new point through a rope as one undoable step. The rope is recorded whole before and
// after; the point it adopts is no part of those images, so Undo takes it out of the world (kept
// aside) and Redo brings it back under its number, and the world is given back as it was.
class TRopePointOp : public TPropertyOp {
 public:
  TRopePointOp(std::unique_ptr<TLink> point, TWorldDoc& world, double x, double y)
      : point_(std::move(point)), world_(world), x_(x), y_(y) {}

  void ApplyTo(TLink* object) override {
    if (!point_) return;
    auto* point = static_cast<TPoint*>(point_.get());
    point->LocalX()->SetConstant(x_);
    point->LocalY()->SetConstant(y_);
    point->SetIdentifier(FreeIdentifier(world_));
    identifier_ = point->GetIdentifier();
    world_.AdoptObject(std::move(point_));
    auto& rope = static_cast<TLRope&>(*object);
    if (!rope.IsAttachedTo(point)) rope.AttachObjectAndUpdate(point);
  }

  void Undo() override {
    // Out first, while the rope still holds it: the world unthreads it as for a deletion, and
    // the rope's image then gives back the rope as it was.
    if (TLink* point = world_.FindObject(identifier_)) aside_ = TakeObjectsOut(world_, {point});
    TPropertyOp::Undo();
  }

  void Redo() override {
    PutObjectsBack(world_, aside_);
    TPropertyOp::Redo();
  }

 private:
  // The point until the work gives it to the world; a refused command frees it unmade.
  std::unique_ptr<TLink> point_;
  TWorldDoc& world_;
  double x_;
  double y_;
  int16_t identifier_ = 0;
  TObjectsAside aside_;
};

}  // namespace

APIResult TAPIConstraint::AppendPoint(double x, double y) {
  TAPICallContext context(this, "");
  auto* rope = static_cast<TLRope*>(TargetOfClass(TLRope::kClassID));
  if (rope == nullptr) {
    context.Fail(kAPINoTarget, kSubcodeNotOfKind);
    return context.Result();
  }
  TWorldDoc* world = WorldOfObject(rope);
  if (world == nullptr) return context.Result();
  std::vector<std::unique_ptr<TLink>> read =
      ReadDefaultObjects(kPointTemplate, nullptr)->TakeObjects();
  if (read.empty() || !read.front()->IsMemberClass(TPoint::kClassID)) return context.Result();
  // The point is made and threaded inside the command, so that the gate judges it (a running
  // pulley must not change under its run).
  auto command = std::make_unique<TRopePointOp>(std::move(read.front()), *world, x, y);
  command->InitPropertyOp(ScriptCommandNumber(*rope), world, 1);
  command->AddTarget(rope);
  PerformAtOnce(std::move(command));
  return context.Result();
}

namespace {

TCurvedSlot* CurvedSlotOf(TLink* link) {
  return IsKindOfSafe(link, TCurvedSlot::kClassID) ? static_cast<TCurvedSlot*>(link) : nullptr;
}

int32_t SplinePointCount(const TCurvedSlot& slot) {
  const TTable* table = slot.GetPointTable();
  return table != nullptr ? table->GetCount() : 0;
}

// A new spline point's first or second coordinate, shown in display units, in the curve's hot-
// point frame: its kind (a length, or an angle while polar) and range are those of the first
// point's. False when the curve cannot hold the value.
bool NewCoordinate(TCurvedSlot& slot, bool first, double shown, double& value) {
  double current = 0.0;
  int32_t kind = 0;
  if (!slot.GetControlPointValue(point_ref::Make(point_ref::kHotFrame, 1, first), current, kind))
    return false;
  value = shown * FromDisplayFactor(&slot, kind);
  return CheckInRange(value, TCurvedSlot::ControlPointRange(kind)) == 0;
}

}  // namespace

APIResult TAPIConstraint::GetVertexCount(int32_t& count) {
  TAPICallContext context(this, "");
  count = 0;
  TCurvedSlot* slot = CurvedSlotOf(Link());
  if (slot == nullptr) {
    context.Fail(kAPINoTarget, kSubcodeNotOfKind);
    return context.Result();
  }
  count = SplinePointCount(*slot);
  return context.Result();
}

APIResult TAPIConstraint::GetVertex(int32_t index, double& x, double& y) {
  TAPICallContext context(this, "");
  TCurvedSlot* slot = CurvedSlotOf(Link());
  if (slot == nullptr) {
    context.Fail(kAPINoTarget, kSubcodeNotOfKind);
    return context.Result();
  }
  x = 0.0;
  y = 0.0;
  if (index < 1 || index > SplinePointCount(*slot)) return context.Result();
  // The slot's hot-point frame: (distance, angle) while it is polar, else x and y.
  int32_t xKind = 0;
  int32_t yKind = 0;
  slot->GetControlPointValue(point_ref::Make(point_ref::kHotFrame, index, true), x, xKind);
  slot->GetControlPointValue(point_ref::Make(point_ref::kHotFrame, index, false), y, yKind);
  x *= ToDisplayFactor(slot, xKind);
  y *= ToDisplayFactor(slot, yKind);
  return context.Result();
}

APIResult TAPIConstraint::AddVertex(int32_t index, double x, double y) {
  TAPICallContext context(this, "");
  TCurvedSlot* slot = CurvedSlotOf(Link());
  if (slot == nullptr) {
    context.Fail(kAPINoTarget, kSubcodeNotOfKind);
    return context.Result();
  }
  const int32_t count = SplinePointCount(*slot);
  if (count == 0 || index < 1 || index > count + 1) return context.Result();
  double first = 0.0;
  double second = 0.0;
  // A coordinate the curve cannot hold is refused as the point table's cell refuses it, and
  // nothing changes.
  if (!NewCoordinate(*slot, true, x, first) || !NewCoordinate(*slot, false, y, second)) {
    context.Fail(kAPIBadParameter);
    return context.Result();
  }
  const int32_t copied = index == count + 1 ? count : index;
  // One edit, so that the world asks once and one undo takes the new point back whole. The copy
  // of its neighbour is moved in the curve's hot-point frame.
  ApplyObjectEdit(*slot, [copied, index, first, second](TLink& object) {
    object.DoAction(point_ref::Make(point_ref::kInsert, copied, true));
    object.SetNumberProperty(point_ref::Make(point_ref::kHotFrame, index, true), first);
    object.SetNumberProperty(point_ref::Make(point_ref::kHotFrame, index, false), second);
  });
  return context.Result();
}

APIResult TAPIConstraint::DeleteVertex(int32_t index) {
  TAPICallContext context(this, "");
  TCurvedSlot* slot = CurvedSlotOf(Link());
  if (slot == nullptr) {
    context.Fail(kAPINoTarget, kSubcodeNotOfKind);
    return context.Result();
  }
  const int32_t count = SplinePointCount(*slot);
  // An index outside the spline names nothing and is passed over. A spline keeps at least
  // three points: one it cannot give up is refused, not dropped without a word.
  if (index < 1 || index > count) return context.Result();
  if (count <= 3) {
    context.Fail(kAPIBadParameter);
    return context.Result();
  }
  ApplyTagAction(*slot, point_ref::Make(point_ref::kDelete, index, true));
  return context.Result();
}

APIResult TAPIConstraint::GetClosedSlot(bool& closed) {
  TAPICallContext context(this, "");
  closed = false;
  TCurvedSlot* slot = CurvedSlotOf(Link());
  if (slot == nullptr) {
    context.Fail(kAPICannotGet);
    return context.Result();
  }
  uint16_t open = 0;
  slot->GetFlagProperty(kTagOpenSlot, open, nullptr);
  closed = open == 0;
  return context.Result();
}

APIResult TAPIConstraint::SetClosedSlot(bool closed) {
  TAPICallContext context(this, "");
  TCurvedSlot* slot = CurvedSlotOf(Link());
  if (slot == nullptr) {
    context.Fail(kAPICannotSet);
    return context.Result();
  }
  const uint32_t tag = closed ? kTagClosedSlot : kTagOpenSlot;
  ApplyObjectEdit(*slot, [tag](TLink& object) { object.SetFlagProperty(tag, 1); });
  return context.Result();
}

TAPIConstraintCollection::TAPIConstraintCollection(TAPICallLog* callLog, TWorldDoc* world,
                                                   TAPIDispatcher* parent)
    : TAPIWorldCollection(callLog, world, parent, kTag) {}

const Str31& TAPIConstraintCollection::GetClassName() const {
  static const Str31 name("TAPIConstraintCollection");
  return name;
}

bool TAPIConstraintCollection::Holds(const TLink& object) const {
  // The force fields a world keeps stand last among its constraints; scripts do not walk them,
  // and no constraint the user made is left out in their place.
  return object.IsMemberClass(TCnstr::kClassID) && !object.IsMemberClass(TFieldCnstr::kClassID);
}

TAPIDispatcher* TAPIConstraintCollection::WrapItem(TObject* element) {
  return WrapAs(element, TCnstr::kClassID, TAPIConstraint::kTag, false);
}
