/*
 * Copies recorded run values from the world's frame store into an object's quantity formulas as
 * constants, with the no-value marker as the alternative where nothing is held.
 */
#include "constraints/RecordedQuantities.h"

#include "model/Formula.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"

void ShowRecordedQuantities(TLink& object, const std::vector<TFormula*>& quantities, int16_t frame,
                            int16_t first, int16_t last, bool noValueOutside) {
  if (quantities.empty()) return;
  TWorldDoc* world = WorldOf(object);
  TFrameStore* store = world != nullptr ? world->GetStore() : nullptr;
  // Without a store the offset is -1, so `held` implies a store and the loop can use it untested.
  const int32_t offset = store != nullptr ? world->RecordedValueOffset(&object) : -1;
  const bool held = offset >= 0 && frame >= 0 && frame >= first && frame <= last;
  if (!held && !noValueOutside) return;
  const int32_t recorded = held ? world->RecordLayout().RecordedCount(&object) : 0;
  for (int32_t i = 0; i < static_cast<int32_t>(quantities.size()); ++i) {
    // With offset 40 and two values recorded, quantities 0 and 1 read slots 40 and 41, and a third
    // has none.
    if (i < recorded) {
      quantities[static_cast<size_t>(i)]->StoreConstant(store->Value(frame, offset + i));
    } else if (noValueOutside) {
      quantities[static_cast<size_t>(i)]->StoreConstant(TFormula::kNoValue);
    }
  }
}
