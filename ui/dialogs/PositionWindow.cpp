#include "ui/dialogs/PositionWindow.h"

#include "core/Tag.h"
#include "simulation/DimensionCode.h"
#include "ui/items/FormulaField.h"

namespace {

// The unit kind of the place a field shows, or none for a tag that is no part of a place.
uint32_t PlaceUnitKind(uint32_t tag) {
  if (tag == MakeTag("pM_x") || tag == MakeTag("pM_y")) return kDimensionLength;
  if (tag == MakeTag("pM_r")) return kDimensionAngle;
  return kNoUnitKind;
}

}  // namespace

void TPositionWindow::RefreshItem(TMacDialogItem* item, int16_t flag) {
  if (auto* const field = dynamic_cast<TFormulaFieldView*>(item); field != nullptr)
    field->SetOneQuantity(PlaceUnitKind(field->GetPropertyTag()));
  WindowBase2::RefreshItem(item, flag);
}
