// The shapes' dimension properties by tag ("rctW", "rctH", "Radu", "shwO"), the numbered
// properties of property sheets, the blocks that hold them and the inputs bound to them.

#include <algorithm>

#include "bodies/BodyTags.h"
#include "bodies/Shapes.h"
#include "model/FieldRange.h"

using namespace body_tags;

namespace {

// The same number stands for different quantities by shape: 19 is a rectangle's height but an
// oval's radius, 20 is a rectangle's width but an oval's rotation, and 21 is the rotation for a
// rectangle only. An oval passes 21 to its base.
constexpr int16_t kPropertyFirstDimension = 19;
constexpr int16_t kPropertySecondDimension = 20;
constexpr int16_t kPropertyRectangleRotation = 21;

// Codes by which AttachInput picks the formula to bind. A shape handles its own codes and leaves
// the others to TBasicMass.
constexpr int16_t kAttachHeight = 5226;
constexpr int16_t kAttachWidth = 5227;
constexpr int16_t kAttachRadius = 5228;

// Fills a property sheet's field from a formula, which must not be null. The field keeps a pointer
// to the body's own formula, while its value is a copy taken now and does not follow later
// changes. The limits are left as the caller had them, so a rotation field gets none here.
void FillField(TPositionField& field, TFormula* formula, int16_t label, int32_t unitKind) {
  field.formula = formula;
  field.value = formula->GetValue();
  field.label = TMass::BodyLabel(label);
  field.unitKind = unitKind;
  field.present = 1;
}

// A size field: a body's sides and radius are above zero, or it has no area to hold its mass,
// and at most the largest size, or its mass or moment would be infinite.
void FillSizeField(TPositionField& field, TFormula* formula, int16_t label) {
  // FillField leaves the limits alone, so they are set here. For an oval they bound the radius,
  // not the diameter.
  FillField(field, formula, label, kDimLength);
  field.lower = kLowestPositive;
  field.upper = kLargestBodySize;
}

}  // namespace

// ---- TRectangle ------------------------------------------------------------------------------

TFormula* TRectangle::GetFormulaProperty(uint32_t tag, double* lowest, double* second,
                                         int32_t* dimension, uint16_t* flag) {
  // The four outputs are optional and each may be null; "second" receives the upper limit. The
  // formula returned still belongs to the rectangle, so the caller must not delete it.
  if (tag != kTagWidth && tag != kTagHeight)
    return TBasicMass::GetFormulaProperty(tag, lowest, second, dimension, flag);
  if (dimension != nullptr) *dimension = kDimLength;
  if (flag != nullptr) *flag = 1;
  if (lowest != nullptr) *lowest = kLowestPositive;
  if (second != nullptr) *second = kLargestBodySize;
  return tag == kTagWidth ? widthFormula_.get() : heightFormula_.get();
}

// The common path of the three setters below that take a formula. A null source counts as 0: the
// address of a real 0 is passed on, so SetRealProperty does not take its null branch and the side
// becomes 0, a size that HasValidSize refuses.
void TRectangle::ChangeDimension(uint32_t tag, const TFormula* source) {
  const double value = source != nullptr ? source->GetValue() : 0.0;
  if (source != nullptr)
    AssignQuantity(*source, tag == kTagWidth ? *widthFormula_ : *heightFormula_);
  // Finishes the change through the path for plain numbers, which also sets the other side of a
  // square and recomputes the bounds.
  SetRealProperty(tag, &value);
}

void TRectangle::SetFormulaProperty(uint32_t tag, const TFormula& source) {
  if (tag == kTagWidth || tag == kTagHeight) {
    ChangeDimension(tag, &source);
    return;
  }
  TBasicMass::SetFormulaProperty(tag, source);
}

void TRectangle::SetPositionProperty(uint32_t tag, const TFormula& formula, int32_t first,
                                     int32_t second) {
  // A dimension needs the formula alone; "first" and "second" matter only to the tags passed to
  // the base.
  if (tag == kTagWidth || tag == kTagHeight) {
    ChangeDimension(tag, &formula);
    return;
  }
  TBasicMass::SetPositionProperty(tag, formula, first, second);
}

void TRectangle::ChangeProperty(uint32_t tagOrId, const TFormula* source,
                                TAssemblySolver* assembly) {
  // The source may be null here, unlike in the two setters above that take a reference. The
  // assembly solver is not used for a dimension.
  if (tagOrId == kTagWidth || tagOrId == kTagHeight) {
    ChangeDimension(tagOrId, source);
    return;
  }
  TBasicMass::ChangeProperty(tagOrId, source, assembly);
}

uint16_t TRectangle::GetRealProperty(uint32_t tag, double& value, double& lowest,
                                     int32_t& dimension, uint16_t& editable) {
  if (tag != kTagWidth && tag != kTagHeight)
    return TBasicMass::GetRealProperty(tag, value, lowest, dimension, editable);
  // GetSize reads the formulas, not the copy in size_, so the value is that of the formula even if
  // size_ has not been refreshed yet.
  const TVector size = GetSize();
  value = tag == kTagWidth ? size.x : size.y;
  lowest = kLowestPositive;
  dimension = kDimLength;
  editable = 1;
  return 1;
}

void TRectangle::SetRealProperty(uint32_t tag, const double* value) {
  // A null value goes to the base even for a width or height tag, so the code below can read
  // through the pointer.
  if ((tag != kTagWidth && tag != kTagHeight) || value == nullptr) {
    TBasicMass::SetRealProperty(tag, value);
    return;
  }
  // Starting from the present size keeps the side that is not named. Setting the width of a 4 by 2
  // rectangle to 5 gives 5 by 2; setting either side of a 4 by 4 square to 5 gives 5 by 5.
  TVector size = GetSize();
  // A square keeps its sides equal whichever is set.
  if (tag == kTagWidth || equalSides_ != 0) size.x = *value;
  if (tag == kTagHeight || equalSides_ != 0) size.y = *value;
  SetSize(size);
  // SetSize only stores the numbers. The bounds and the screen cache follow from here, so this
  // call must come after it.
  ShapeChanged(1);
}

// The locals take the limit, dimension and editable flag that GetRealProperty hands out and this
// caller has no place for. "extra" is used by the base alone.
uint16_t TRectangle::GetNumberProperty(uint32_t tag, double& value, void* extra) {
  double lowest = 0.0;
  int32_t dimension = 0;
  uint16_t editable = 0;
  if (tag == kTagWidth || tag == kTagHeight)
    return GetRealProperty(tag, value, lowest, dimension, editable);
  return TBasicMass::GetNumberProperty(tag, value, extra);
}

void TRectangle::SetNumberProperty(uint32_t tag, const double& value) {
  if (tag == kTagWidth || tag == kTagHeight) {
    SetRealProperty(tag, &value);
    return;
  }
  TBasicMass::SetNumberProperty(tag, value);
}

uint16_t TRectangle::IsPositionProperty(uint32_t tag) {
  return tag == kTagWidth || tag == kTagHeight ? 1 : TBasicMass::IsPositionProperty(tag);
}

uint16_t TRectangle::GetPropertyById(int16_t id, TPositionField& field) {
  // Cleared first, so that a field left over from an earlier call does not pass as filled;
  // FillField sets it again.
  field.present = 0;
  switch (id) {
    case kPropertyFirstDimension:
      FillSizeField(field, heightFormula_.get(), 3442);
      return 1;
    case kPropertySecondDimension:
      FillSizeField(field, widthFormula_.get(), 3453);
      return 1;
    case kPropertyRectangleRotation:
      FillField(field, Rotation(), 3438, kDimAngle);
      return 1;
    default:
      return TBasicMass::GetPropertyById(id, field);
  }
}

// Must stay in step with GetPropertyById: for each number, the tag has to name the same quantity
// as the formula shown there, such as 19 for the height in both.
uint32_t TRectangle::TagForPropertyId(int16_t id) {
  switch (id) {
    case kPropertyFirstDimension:
      return kTagHeight;
    case kPropertySecondDimension:
      return kTagWidth;
    case kPropertyRectangleRotation:
      return kTagPosRot;
    default:
      return TBasicMass::TagForPropertyId(id);
  }
}

void TRectangle::FormulaChanged(TFormula* formula) {
  // Formulas are told apart by address, not by value, so the caller must pass the rectangle's own
  // formula object and not a copy.
  if (formula != widthFormula_.get() && formula != heightFormula_.get()) {
    TBasicMass::FormulaChanged(formula);
    return;
  }
  // size_ is a second copy of the formulas' values. Only the side whose formula changed is
  // refreshed.
  if (formula == heightFormula_.get())
    size_.y = formula->GetValue();
  else
    size_.x = formula->GetValue();
  InvalidateShownTransform();
  ForEachLinked(1);
  // Recomputes the bounds from the formulas and drops the screen cache. SetRealProperty ends with
  // the same call.
  ShapeChanged(1);
}

// The base's formulas come first, then height and width, in the order in which the formula block
// stores them.
void TRectangle::ForEachFormula(FormulaCallback callback, void* context) {
  TBasicMass::ForEachFormula(callback, context);
  callback(heightFormula_.get(), context);
  callback(widthFormula_.get(), context);
}

// The dimensions count as position formulas too, so a callback meant for the position also visits
// height and width.
void TRectangle::ForEachPositionFormula(FormulaCallback callback, void* context) {
  TBasicMass::ForEachPositionFormula(callback, context);
  callback(heightFormula_.get(), context);
  callback(widthFormula_.get(), context);
}

void TRectangle::ReportPropertyBlocks(uint32_t tag, uint16_t& found, BlockCallback blockCallback,
                                      ObjectCallback objectCallback, void* blockContext,
                                      void* objectContext) {
  // Both sides live in one block, so either tag reports the same blocks: the base's position
  // blocks and then the rectangle's formulas. The object callback runs once after them. "found" is
  // set here but not cleared, so the caller has to start it at 0.
  if (tag == kTagWidth || tag == kTagHeight) {
    ReportPositionBlocks(blockCallback, blockContext);
    objectCallback(objectContext);
    found = 1;
    return;
  }
  TBasicMass::ReportPropertyBlocks(tag, found, blockCallback, objectCallback, blockContext,
                                   objectContext);
}

void TRectangle::ReportPositionBlocks(BlockCallback blockCallback, void* blockContext) {
  TBasicMass::ReportPositionBlocks(blockCallback, blockContext);
  blockCallback(kBlockRectangleFormulas, blockContext);
}

void TRectangle::ReportSolverBlocks(BlockCallback callback, void* context) {
  // Here the rectangle's own block comes before the base's, the reverse of the position and
  // geometry reports around it.
  callback(kBlockRectangleFormulas, context);
  TBasicMass::ReportSolverBlocks(callback, context);
}

void TRectangle::ReportGeometryBlocks(BlockCallback callback, void* context) {
  TBasicMass::ReportGeometryBlocks(callback, context);
  callback(kBlockRectangleFormulas, context);
}

uint16_t TRectangle::AttachInput(int16_t code, const Str255& first, const Str255& second,
                                 double& value, double& value2, double& low, double& high,
                                 double& low2, double& high2) {
  if (code != kAttachHeight && code != kAttachWidth)
    return TBasicMass::AttachInput(code, first, second, value, value2, low, high, low2, high2);
  // "named" is the side the code asks for; "other" matters only for a square.
  TFormula& named = code == kAttachHeight ? *heightFormula_ : *widthFormula_;
  TFormula& other = code == kAttachHeight ? *widthFormula_ : *heightFormula_;
  BindInput(named, first, value, kDimLength);
  // A square binds both sides to the same input name, so that they move together. The second
  // binding gets a variable of its own, which keeps it from writing to the caller's value.
  if (equalSides_ != 0) {
    double ignored = 0.0;
    BindInput(other, first, ignored, kDimLength);
  }
  // The value is read back from the formula after binding and then converted in place to display
  // units. The second value and its limits are not touched for a dimension.
  value = named.GetValue();
  ToDisplay(kDimLength, value);
  low = GridStep();
  // The range reaches the world's right edge but spans at least ten grid steps: with a step of
  // 0.5, an edge at 20 gives 20, while an edge at 3 gives 5.
  high = std::max(10.0 * low, WorldBounds().right);
  return 1;
}

// ---- TOval -----------------------------------------------------------------------------------

uint16_t TOval::GetFlagProperty(uint32_t tag, uint16_t& value, void* extra) {
  if (tag != kTagRadiusLine) return TBasicMass::GetFlagProperty(tag, value, extra);
  value = showRadiusLine_ != 0 ? 1 : 0;
  return 1;
}

void TOval::SetFlagProperty(uint32_t tag, uint16_t value) {
  if (tag != kTagRadiusLine) {
    TBasicMass::SetFlagProperty(tag, value);
    return;
  }
  // Any value other than 0 is stored as 1. The line does not alter the oval's size, so Changed is
  // enough and the bounds are not recomputed.
  showRadiusLine_ = value != 0 ? 1 : 0;
  Changed();
}

TFormula* TOval::GetFormulaProperty(uint32_t tag, double* lowest, double* second,
                                    int32_t* dimension, uint16_t* flag) {
  // Works as for a rectangle's sides: null outputs are skipped, and the formula stays the oval's
  // own. The limits are for the radius.
  if (tag != kTagRadius)
    return TBasicMass::GetFormulaProperty(tag, lowest, second, dimension, flag);
  if (dimension != nullptr) *dimension = kDimLength;
  if (flag != nullptr) *flag = 1;
  if (lowest != nullptr) *lowest = kLowestPositive;
  if (second != nullptr) *second = kLargestBodySize;
  return radiusFormula_.get();
}

// The oval's counterpart of ChangeDimension, with the same rule for a null source: the radius
// becomes 0.
void TOval::ChangeRadius(const TFormula* source) {
  const double value = source != nullptr ? source->GetValue() : 0.0;
  if (source != nullptr) AssignQuantity(*source, *radiusFormula_);
  SetRealProperty(kTagRadius, &value);
}

void TOval::SetFormulaProperty(uint32_t tag, const TFormula& source) {
  if (tag == kTagRadius) {
    ChangeRadius(&source);
    return;
  }
  TBasicMass::SetFormulaProperty(tag, source);
}

void TOval::SetPositionProperty(uint32_t tag, const TFormula& formula, int32_t first,
                                int32_t second) {
  if (tag == kTagRadius) {
    ChangeRadius(&formula);
    return;
  }
  TBasicMass::SetPositionProperty(tag, formula, first, second);
}

void TOval::ChangeProperty(uint32_t tagOrId, const TFormula* source, TAssemblySolver* assembly) {
  if (tagOrId == kTagRadius) {
    ChangeRadius(source);
    return;
  }
  TBasicMass::ChangeProperty(tagOrId, source, assembly);
}

uint16_t TOval::GetRealProperty(uint32_t tag, double& value, double& lowest, int32_t& dimension,
                                uint16_t& editable) {
  if (tag != kTagRadius)
    return TBasicMass::GetRealProperty(tag, value, lowest, dimension, editable);
  // The radius is read from the right edge of the bounds, which ComputeExtent puts at half the
  // diameter: a diameter of 6 gives 3. It is therefore only as current as the bounds, and a change
  // of radius has to be followed by ShapeChanged.
  value = LocalBounds().right;
  lowest = kLowestPositive;
  dimension = kDimLength;
  editable = 1;
  return 1;
}

void TOval::SetRealProperty(uint32_t tag, const double* value) {
  if (tag != kTagRadius || value == nullptr) {
    TBasicMass::SetRealProperty(tag, value);
    return;
  }
  // SetSize takes full sides and halves x again for the radius: 3 goes in as 6 by 6 and is stored
  // as 3.
  SetSize(TVector(2.0 * *value, 2.0 * *value));
  ShapeChanged(1);
}

uint16_t TOval::GetNumberProperty(uint32_t tag, double& value, void* extra) {
  double lowest = 0.0;
  int32_t dimension = 0;
  uint16_t editable = 0;
  if (tag == kTagRadius) return GetRealProperty(tag, value, lowest, dimension, editable);
  return TBasicMass::GetNumberProperty(tag, value, extra);
}

void TOval::SetNumberProperty(uint32_t tag, const double& value) {
  if (tag == kTagRadius) {
    SetRealProperty(tag, &value);
    return;
  }
  TBasicMass::SetNumberProperty(tag, value);
}

uint16_t TOval::IsPositionProperty(uint32_t tag) {
  return tag == kTagRadius ? 1 : TBasicMass::IsPositionProperty(tag);
}

uint16_t TOval::GetPropertyById(int16_t id, TPositionField& field) {
  field.present = 0;
  switch (id) {
    case kPropertyFirstDimension:
      FillSizeField(field, radiusFormula_.get(), 3450);
      return 1;
    case kPropertySecondDimension:
      // An oval has one dimension, so its rotation takes the second number, which is the width in
      // a rectangle.
      FillField(field, Rotation(), 3449, kDimAngle);
      return 1;
    default:
      return TBasicMass::GetPropertyById(id, field);
  }
}

uint32_t TOval::TagForPropertyId(int16_t id) {
  switch (id) {
    // The same pairing as in GetPropertyById above; a number changed in one has to be changed in
    // the other.
    case kPropertyFirstDimension:
      return kTagRadius;
    case kPropertySecondDimension:
      return kTagPosRot;
    default:
      return TBasicMass::TagForPropertyId(id);
  }
}

void TOval::FormulaChanged(TFormula* formula) {
  if (formula != radiusFormula_.get()) {
    TBasicMass::FormulaChanged(formula);
    return;
  }
  // The formula holds the radius but size_ holds full sides, so both axes get the doubled value.
  const double diameter = 2.0 * formula->GetValue();
  size_ = TVector(diameter, diameter);
  InvalidateShownTransform();
  ForEachLinked(1);
  ShapeChanged(1);
}

void TOval::ForEachFormula(FormulaCallback callback, void* context) {
  TBasicMass::ForEachFormula(callback, context);
  callback(radiusFormula_.get(), context);
}

void TOval::ForEachPositionFormula(FormulaCallback callback, void* context) {
  TBasicMass::ForEachPositionFormula(callback, context);
  callback(radiusFormula_.get(), context);
}

void TOval::ReportPropertyBlocks(uint32_t tag, uint16_t& found, BlockCallback blockCallback,
                                 ObjectCallback objectCallback, void* blockContext,
                                 void* objectContext) {
  // The radius shares its report with the position: the base's position blocks, then the radius
  // formula's block, then the object callback once.
  if (tag == kTagRadius) {
    ReportPositionBlocks(blockCallback, blockContext);
    objectCallback(objectContext);
    found = 1;
    return;
  }
  TBasicMass::ReportPropertyBlocks(tag, found, blockCallback, objectCallback, blockContext,
                                   objectContext);
}

void TOval::ReportPositionBlocks(BlockCallback blockCallback, void* blockContext) {
  TBasicMass::ReportPositionBlocks(blockCallback, blockContext);
  blockCallback(kBlockRadiusFormula, blockContext);
}

void TOval::ReportSolverBlocks(BlockCallback callback, void* context) {
  // As in TRectangle, the solver hears of the shape's own block before the base's.
  callback(kBlockRadiusFormula, context);
  TBasicMass::ReportSolverBlocks(callback, context);
}

void TOval::ReportGeometryBlocks(BlockCallback callback, void* context) {
  TBasicMass::ReportGeometryBlocks(callback, context);
  callback(kBlockRadiusFormula, context);
}

uint16_t TOval::AttachInput(int16_t code, const Str255& first, const Str255& second, double& value,
                            double& value2, double& low, double& high, double& low2,
                            double& high2) {
  if (code != kAttachRadius)
    return TBasicMass::AttachInput(code, first, second, value, value2, low, high, low2, high2);
  BindInput(*radiusFormula_, first, value, kDimLength);
  value = radiusFormula_->GetValue();
  ToDisplay(kDimLength, value);
  low = GridStep();
  // The upper limit is half the world's right edge, as the diameter is twice the radius, and again
  // at least ten steps: with a step of 0.5, an edge at 20 gives 10, and an edge at 6 gives 5
  // rather than 3.
  high = std::max(10.0 * low, 0.5 * WorldBounds().right);
  return 1;
}
