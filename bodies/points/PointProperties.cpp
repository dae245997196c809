// TPoint properties: local coordinates as formulas, world coordinates as values, the names of
// its body and constraint, the four rows of the property table and coordinates from inputs.

#include "bodies/Body.h"
#include "bodies/points/Point.h"
#include "core/Resources.h"
#include "model/world/WorldDoc.h"
#include "simulation/UnitHandler.h"

namespace {

constexpr uint32_t kTagBodyName = MakeTag("mass");
constexpr uint32_t kTagConstraintName = MakeTag("cstr");
constexpr uint32_t kTagConstraintNote = MakeTag("PaOf");
constexpr uint32_t kTagTrackConstraint = MakeTag(" Tt ");
constexpr int16_t kNoteList = 10000;
constexpr int16_t kNoteEntry = 10;
constexpr int16_t kConstraintForceVector = 2;

bool IsWorldTag(uint32_t tag) {
  return tag == kTagWorldX || tag == kTagWorldY || tag == kTagWorldR;
}

bool IsCoordinateTag(uint32_t tag) {
  return tag == kTagLocalX || tag == kTagLocalY || tag == kTagLocalR || IsWorldTag(tag);
}

}  // namespace

bool TPoint::HasPointTag(uint32_t tag) const {
  return IsCoordinateTag(tag);
}

// The formula returned is the point's own object, not a copy, so whoever changes it must call
// FormulaChanged. Each out pointer may be null. For the rotation, first and second are not
// written, so a caller must give them values beforehand.
TFormula* TPoint::GetFormulaProperty(uint32_t tag, double* first, double* second,
                                     int32_t* dimension, uint16_t* flag) {
  TFormula* formula = nullptr;
  int32_t code = kDimLength;
  if (tag == kTagLocalX) formula = x_.get();
  if (tag == kTagLocalY) formula = y_.get();
  if (tag == kTagLocalR) {
    formula = rotation_.get();
    code = kDimAngle;
  }
  if (formula == nullptr)
    return TVectorPointBase::GetFormulaProperty(tag, first, second, dimension, flag);
  if (dimension != nullptr) *dimension = code;
  // A place on its body is bounded as the body's own place is.
  if (code == kDimLength) {
    if (first != nullptr) *first = kMagnitudeRange.lowest;
    if (second != nullptr) *second = kMagnitudeRange.highest;
  }
  return formula;
}

void TPoint::SetFormulaProperty(uint32_t tag, const TFormula& formula) {
  // A world coordinate has no formula of its own to hold, so just the formula's present value is
  // used.
  if (IsWorldTag(tag)) return SetValueProperty(tag, formula.GetValue());
  TFormula* target = tag == kTagLocalX   ? x_.get()
                     : tag == kTagLocalY ? y_.get()
                     : tag == kTagLocalR ? rotation_.get()
                                         : nullptr;
  if (target == nullptr) return;
  AssignFormula(formula, *target);
  // A new rotation moves nothing the world places.
  if (tag == kTagLocalR) return;
  // The 1 keeps the point on its body: an edited coordinate may set or clear the outside flag but
  // does not move the point to another body.
  if (TWorldDoc* world = GetWorld()) PointChangedInWorld(*world, *this, 1);
}

uint16_t TPoint::GetValueProperty(uint32_t tag, double& value, int32_t& dimension,
                                  uint16_t& editable) {
  if (!IsWorldTag(tag)) return 0;
  // A fixing constraint makes the value read-only but still readable. The flag is written before
  // the formula test below, so it is set even when that test returns 0.
  editable = HasFixingConstraint() ? 0 : 1;
  if (tag == kTagWorldR) {
    value = GetWorldRotation();
    dimension = kDimAngle;
    // The world angle depends on one formula, so it can still be shown while that formula drives
    // it; it just cannot be edited.
    if (rotation_->IsFormula()) editable = 0;
    return 1;
  }
  // One formula is enough to withhold both world coordinates, because on a turned body each of
  // them depends on x_ and y_ together.
  if (x_->IsFormula() || y_->IsFormula()) return 0;
  const TVector world = GetWorldXY();
  value = tag == kTagWorldX ? world.x : world.y;
  dimension = kDimLength;
  return 1;
}

void TPoint::SetValueProperty(uint32_t tag, double value) {
  if (!IsWorldTag(tag) || HasFixingConstraint()) return;
  // The whole position is read, one component replaced and everything written back, since one
  // world coordinate can affect both local ones. Setting x to 7 on a point at (3, 4) stores (7, 4)
  // in world coordinates, whatever the body's angle.
  TVector3 position = GetWorldPosition();
  if (tag == kTagWorldX) position.x = value;
  if (tag == kTagWorldY) position.y = value;
  if (tag == kTagWorldR) position.r = value;
  SetWorldPosition(position);
  // SetWorldPosition reaches the constraints but not the linked objects, so they are told here,
  // before the outside flag is brought up to date.
  ForEachLinked(1);
  if (TWorldDoc* world = GetWorld()) PointChangedInWorld(*world, *this, 1);
}

uint16_t TPoint::GetNumberProperty(uint32_t tag, double& value, void* extra) {
  if (!IsWorldTag(tag)) return TVectorPointBase::GetNumberProperty(tag, value, extra);
  // The dimension and the editable flag are needed for the call and then dropped; this interface
  // has no place for them.
  int32_t dimension = 0;
  uint16_t editable = 0;
  return GetValueProperty(tag, value, dimension, editable);
}

void TPoint::SetNumberProperty(uint32_t tag, const double& value) {
  if (IsWorldTag(tag)) return SetValueProperty(tag, value);
  TVectorPointBase::SetNumberProperty(tag, value);
}

void TPoint::SetPropertyFromFormula(uint32_t tag, const TFormula& formula) {
  if (tag == kTagLocalX || tag == kTagLocalY) return SetFormulaProperty(tag, formula);
  if (tag == kTagWorldX || tag == kTagWorldY) return SetValueProperty(tag, formula.GetValue());
  // The rotation tags end up here as well: the local one changes its formula, while the world one
  // is passed on to SetValueProperty. A tag that is no coordinate is ignored there.
  SetFormulaProperty(tag, formula);
}

uint16_t TPoint::GetStringProperty(uint32_t tag, Str255& value, void* extra) {
  if (tag == kTagBodyName) {
    // Without a body the property does not exist and the result is 0. The two constraint texts
    // below differ: they answer 1 with an empty string when there is no constraint.
    if (body_ == nullptr) return 0;
    value = body_->GetName();
    return 1;
  }
  if (tag == kTagConstraintName) {
    value = Str255();
    if (ConstraintCount() > 0) {
      // The first constraint alone supplies the name, and the list counts from 1. The class is
      // checked because GetName is called through TNamedLink.
      TObject* first = constraints_->At(1);
      if (first != nullptr && first->IsMemberClass(TNamedLink::kClassID))
        value = static_cast<TNamedLink*>(first)->GetName();
    }
    return 1;
  }
  if (tag == kTagConstraintNote) {
    value = Str255();
    if (ConstraintCount() > 0) LookupIndString(value, kNoteList, kNoteEntry);
    return 1;
  }
  return TVectorPointBase::GetStringProperty(tag, value, extra);
}

uint16_t TPoint::GetFlagProperty(uint32_t tag, uint16_t& value, void* extra) {
  if (tag != kTagTrackConstraint) return TVectorPointBase::GetFlagProperty(tag, value, extra);
  value = IsVectorShown(kConstraintForceVector);
  // The caller's extra must point to a uint16_t. It reports whether the point has a constraint at
  // all, separately from whether the vector is shown.
  if (extra != nullptr) *static_cast<uint16_t*>(extra) = ConstraintCount() > 0 ? 1 : 0;
  return 1;
}

uint32_t TPoint::GetRowTag(int16_t row) const {
  switch (row) {
    case kRowLocalX: return kTagLocalX;
    case kRowLocalY: return kTagLocalY;
    case kRowWorldX: return kTagWorldX;
    case kRowWorldY: return kTagWorldY;
    default: return 0;
  }
}

uint16_t TPoint::GetPropertyRow(int16_t row, TPositionField& field, uint16_t& paired) {
  // A result of 1 means that the row exists, not that it has a value. A world row of a point
  // driven by formulas returns 1 with present at 0, so callers must look at present before using
  // the value.
  field.present = 0;
  paired = 0;
  // A place on its body, or in the world, is bounded as a body's place is.
  field.lower = kMagnitudeRange.lowest;
  field.upper = kMagnitudeRange.highest;
  switch (row) {
    case kRowLocalX:
    case kRowLocalY:
      field.formula = GetFormulaProperty(GetRowTag(row), nullptr, nullptr, &field.unitKind,
                                         nullptr);
      // The tag is that of local x or y, for which GetFormulaProperty hands back x_ or y_, so no
      // null test is needed.
      field.value = field.formula->GetValue();
      field.present = 1;
      // The y row is marked as the second of the local pair; the world rows leave paired at 0.
      paired = row == kRowLocalY ? 1 : 0;
      field.label = TMass::BodyLabel(row == kRowLocalX ? 3443 : 3444);
      return 1;
    case kRowWorldX:
    case kRowWorldY: {
      uint16_t editable = 0;
      // A world coordinate is a plain value, so the field must not keep a formula from an earlier
      // row.
      field.formula = nullptr;
      field.present = GetValueProperty(GetRowTag(row), field.value, field.unitKind, editable);
      field.label = TMass::BodyLabel(row == kRowWorldX ? 3445 : 3446);
      return 1;
    }
    default:
      return 0;
  }
}

uint16_t TPoint::AttachInput(int16_t code, const Str255& first, const Str255& second,
                             double& value, double& value2) {
  TWorldDoc* world = GetWorld();
  TWorldUnitHandler* units = nullptr;
  // The handler's class is checked before the cast. With no suitable handler, units stays null:
  // the text is still set, but nothing is converted for display.
  if (world != nullptr && world->GetUnitHandler() != nullptr &&
      world->GetUnitHandler()->IsMemberClass(TWorldUnitHandler::kClassID))
    units = static_cast<TWorldUnitHandler*>(world->GetUnitHandler());
  // The formula takes the input's text in the world's units; its current value comes back in
  // display units. Until the world evaluates the formula it keeps the value it had, so the point
  // stays where it is instead of losing its place.
  const auto bind = [this, units](TFormula& formula, const Str255& text, double& out,
                                  int32_t dimension) {
    // The old value must be read before the text is replaced, as it is the fallback two lines
    // further on.
    const double before = formula.GetValue();
    if (!formula.IsFormula()) out = before;
    formula.SetFormattedText(text, units, dimension);
    if (formula.GetValue() == TFormula::kNoValue) formula.StoreConstant(before);
    // The notice comes after the fallback value is in place, so constraints and linked objects do
    // not see a point without a value.
    FormulaChanged(&formula);
    if (units != nullptr) units->ConvertToDisplay(dimension, &out);
  };
  switch (code) {
    case kInputPointX: bind(*x_, first, value, kDimLength); return 1;
    case kInputPointY: bind(*y_, first, value, kDimLength); return 1;
    case kInputPointR: bind(*rotation_, first, value, kDimAngle); return 1;
    case kInputPointXY:
      // The two coordinates are bound one after the other, so the constraints and linked objects
      // are told twice, the first time with the new x and the old y.
      bind(*x_, first, value, kDimLength);
      bind(*y_, second, value2, kDimLength);
      return 1;
    default: return 0;
  }
}

void TPoint::ReportPropertyBlocks(uint32_t tag, uint16_t& found, BlockCallback blockCallback,
                                  ObjectCallback objectCallback, void* blockContext,
                                  void* objectContext) {
  if (tag != kTagFormulaBlocks) {
    return TVectorPointBase::ReportPropertyBlocks(tag, found, blockCallback, objectCallback,
                                                  blockContext, objectContext);
  }
  ReportFormulaBlocks(blockCallback, blockContext);
  found = 1;
  // Here found is set before the object callback runs, and either callback may be null.
  if (objectCallback != nullptr) objectCallback(objectContext);
}

void TPoint::ReportPositionBlocks(BlockCallback blockCallback, void* blockContext) {
  ReportFormulaBlocks(blockCallback, blockContext);
}

void TPoint::LinkPropertyUser(uint32_t tagOrRow, TLink* user) {
  if (user == nullptr) return;
  AddDependent(user);
  // The parameter carries a row number or a property tag. The range test relies on the four row
  // numbers being consecutive and on no tag falling among them.
  const bool row = tagOrRow >= kRowLocalX && tagOrRow <= kRowWorldY;
  if (!row && !IsCoordinateTag(tagOrRow) && tagOrRow != kTagSecondX && tagOrRow != kTagSecondY)
    return;
  // The direction is reversed here: the user was added to the point's dependents above, while the
  // body is added to the user's. Tags that are not coordinates have already returned.
  if (body_ != nullptr) user->AddDependent(body_);
  // The bodies of all the points held by the constraints follow. A body carrying several of these
  // points is passed to AddDependent once for each.
  ForEachConstraint([user](TPointConstraintHooks& hooks, TLink*) {
    for (TPoint* held : hooks.OwnPoints())
      if (TMass* body = held != nullptr ? held->GetBody() : nullptr) user->AddDependent(body);
  });
}

void TPoint::ReportFormulaBlocks(BlockCallback callback, void* context) {
  // One block holds x, y and rotation together, so the same code is reported whichever of them is
  // meant.
  if (callback != nullptr) callback(kBlockPositionValues, context);
}

// The function must not be null. It gets the point's own formulas in the order x, y, rotation; if
// it changes one, it has to see to FormulaChanged itself, as nothing is announced here.
void TPoint::ForEachFormula(void (*function)(TFormula*, void*), void* context) {
  for (TFormula* formula : {x_.get(), y_.get(), rotation_.get()})
    function(formula, context);
}
