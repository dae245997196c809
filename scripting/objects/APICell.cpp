/*
 * Lets a script read and change one formula-valued property, either as formula text or as a number
 * in display units. CellOfProperty asks the owner for the quantity, obtains the cell from that
 * quantity and binds to it the tag and dimension the owner reported. Later calls find the owner
 * through the cell's parent. Changes are built in a separate formula, checked against the
 * property's range and only then applied to the owner by tag.
 */
#include "scripting/objects/APICell.h"

#include <string>

#include "model/FieldRange.h"
#include "model/Formula.h"
#include "model/Link.h"
#include "model/world/QVDoc.h"
#include "scripting/document/APIDocument.h"
#include "scripting/host/CallFrame.h"
#include "scripting/objects/ObjectSupport.h"
#include "simulation/UnitHandler.h"

IMPLEMENT_DYNAMIC(TAPICell, TAPIDispatcher)

TAPICell::TAPICell(TAPICallLog* callLog, TFormula* target, TAPIDispatcher* parent)
    : TAPIDispatcher(callLog, target, parent) {
  SetTag(kTag);
}

// The quantity hands out this cell through GetAPICell, so it has to be told when the cell goes.
// The bound test comes first because the target may be gone before the cell.
TAPICell::~TAPICell() {
  if (bound() && Quantity() != nullptr) Quantity()->ForgetAPICell();
}

bool TAPICell::IsKindOfTag(uint32_t tag) const {
  return tag == kTag || TAPIDispatcher::IsKindOfTag(tag);
}

const Str31& TAPICell::GetClassName() const {
  static const Str31 name("TAPICell");
  return name;
}

void TAPICell::Bind(uint32_t tag, double first, double second, int32_t dimension, uint16_t flag) {
  propertyTag_ = tag;
  first_ = first;
  second_ = second;
  dimension_ = dimension;
  flag_ = flag;
}

TFormula* TAPICell::Quantity() const {
  return static_cast<TFormula*>(target());
}

// The parent is a script object, not the owner itself, so the owner is worked out from the kind of
// parent. Null means the cell has no usable owner, and the public calls then fail with
// kAPINoTarget.
TLink* TAPICell::Owner() const {
  if (parent() == nullptr) return nullptr;
  // A document's cells belong to its world.
  if (parent()->HasTag(TAPIDocument::kTag)) {
    TQVDoc* document = static_cast<TAPIDocument*>(parent())->Document();
    return document != nullptr ? &document->World() : nullptr;
  }
  // Of the other objects only the world objects' have a world object as their target.
  if (!parent()->IsKindOfTag(MakeTag("APLi"))) return nullptr;
  auto* owner = static_cast<TObject*>(parent()->target());
  return IsKindOfSafe(owner, TLink::kClassID) ? static_cast<TLink*>(owner) : nullptr;
}

// Overwrites the values stored by Bind with what the owner reports now, the dimension included.
TFormula* TAPICell::AskOwner() {
  TLink* owner = Owner();
  if (owner == nullptr) return nullptr;
  return owner->GetFormulaProperty(propertyTag_, &first_, &second_, &dimension_, &flag_);
}

// A plain constant gives an empty text without a failure; its number is read through GetValue.
APIResult TAPICell::GetFormula(Str255& text) {
  TAPICallContext context(this, "");
  text = "";
  if (!IsKindOfSafe(Quantity(), TFormula::kClassID) || Owner() == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  const TFormula* quantity = AskOwner();
  if (quantity == nullptr || !quantity->IsFormula()) return context.Result();
  Str255 stored;
  quantity->GetText(stored);
  std::string shown;
  for (const TFormulaToken& token :
       TokenizeFormula(std::string_view(stored.Chars(), stored.Length())))
    shown += token.text;
  text = shown.c_str();
  return context.Result();
}

APIResult TAPICell::SetFormula(const Str255& text) {
  TAPICallContext context(this, "");
  if (!IsKindOfSafe(Quantity(), TFormula::kClassID) || Owner() == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  TLink* owner = Owner();
  // Asking the owner also refreshes dimension_, which the parsing below uses to read the text in
  // the right units, so this must come before it.
  if (WorldOfObject(owner) == nullptr || AskOwner() == nullptr) return context.Result();
  // The text is tried on a formula of its own, which keeps the property untouched until both
  // checks have passed.
  std::unique_ptr<TFormula> formula = TFormula::New();
  // A text that does not compile changes nothing, and the script is told.
  // So does a value outside the property's range, as a dialog's field refuses it.
  if (formula->SetFormattedText(text, UnitHandlerOf(owner), dimension_) != 0 ||
      CheckInRange(*formula, FormulaPropertyRange(*owner, propertyTag_)) != 0) {
    context.Fail(kAPIBadParameter);
    return context.Result();
  }
  ApplyFormulaProperty(*owner, propertyTag_, *formula);
  return context.Result();
}

// Reads the quantity's current value, so it works for a formula and a constant alike.
APIResult TAPICell::GetValue(double& value) {
  TAPICallContext context(this, "");
  value = 0.0;
  if (!IsKindOfSafe(Quantity(), TFormula::kClassID) || Owner() == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  value = Quantity()->GetValue() * ToDisplayFactor(Owner(), dimension_);
  return context.Result();
}

APIResult TAPICell::SetValue(double value) {
  TAPICallContext context(this, "");
  if (!IsKindOfSafe(Quantity(), TFormula::kClassID) || Owner() == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  TLink* owner = Owner();
  if (WorldOfObject(owner) == nullptr) return context.Result();
  std::unique_ptr<TFormula> constant = TFormula::New();
  // The range check works on the converted value, not the one the script passed: with a factor of
  // 0.01, a script's 50 is checked as 0.5. Applying the constant replaces any formula the property
  // had.
  constant->SetConstant(value * FromDisplayFactor(owner, dimension_));
  if (CheckInRange(*constant, FormulaPropertyRange(*owner, propertyTag_)) != 0) {
    context.Fail(kAPIBadParameter);
    return context.Result();
  }
  ApplyFormulaProperty(*owner, propertyTag_, *constant);
  return context.Result();
}

TAPICell* CellOfProperty(TLink* owner, uint32_t tag, TAPIDispatcher* ownerObject) {
  if (owner == nullptr) return nullptr;
  double first = 0.0;
  double second = 0.0;
  int32_t dimension = 0;
  uint16_t flag = 1;
  TFormula* quantity = owner->GetFormulaProperty(tag, &first, &second, &dimension, &flag);
  if (quantity == nullptr) return nullptr;
  auto* cell = static_cast<TAPICell*>(quantity->GetAPICell(ownerObject));
  // Binding on every request brings the tag, dimension and flag up to date even if the quantity
  // returns a cell it made earlier.
  if (cell != nullptr) cell->Bind(tag, first, second, dimension, flag);
  return cell;
}
