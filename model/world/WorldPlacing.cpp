// Placing new objects into the world, taking a placing out and back for undo and redo, and
// putting the world's objects back in an order they had.

#include <algorithm>
#include <utility>

#include "model/world/ObjectsAside.h"
#include "model/world/WorldDoc.h"

void TWorldDoc::AdoptPlacedObjects(std::vector<std::unique_ptr<TLink>> objects) {
  // The command that placed before may still be the one Undo or Redo takes, if this placing is
  // refused.
  placedBefore_ = std::exchange(lastPlaced_, {});
  asideBefore_ = std::exchange(placedAside_, {});
  for (const auto& object : objects)
    if (object) lastPlaced_.push_back(object->GetIdentifier());
  AdoptObjects(std::move(objects));
}

// Adopting told the world of its new objects, and the command handler counts the document's
// change: nothing is left to do.
void TWorldDoc::AfterPlacing() {}

void TWorldDoc::PlacingUndone() {
  std::vector<TLink*> placed;
  for (const int16_t identifier : lastPlaced_)
    if (TLink* object = FindObject(identifier)) placed.push_back(object);
  TObjectsAside aside = TakeObjectsOut(*this, placed);
  if (editState_.mode == TEditState::kPerforming) {
    // Its command is rolling back: nothing will bring these objects again.
    lastPlaced_ = std::exchange(placedBefore_, {});
    placedAside_ = std::exchange(asideBefore_, {});
    return;
  }
  placedAside_ = std::move(aside);
  // The placing's own undo images put back what placing changed in the objects that stay; read
  // again on redo, this image of them would undo the redo.
  placedAside_.staying.clear();
}

void TWorldDoc::PlacingRedone(int16_t, int16_t) { PutObjectsBack(*this, placedAside_); }

namespace {

// Sorts the list by the objects' places in the world's order; what the order does not hold (the
// world itself among its pause controls) stays first.
void SortByPlace(std::vector<TLink*>& list, const std::vector<TLink*>& order) {
  const auto place = [&order](const TLink* object) -> ptrdiff_t {
    const auto at = std::find(order.begin(), order.end(), object);
    return at == order.end() ? -1 : at - order.begin();
  };
  std::stable_sort(list.begin(), list.end(),
                   [&place](const TLink* a, const TLink* b) { return place(a) < place(b); });
}

}  // namespace

void TWorldDoc::RestoreObjectOrder(const std::vector<int32_t>& identifiers) {
  const auto place = [&identifiers](const std::unique_ptr<TLink>& object) {
    const auto at = std::find(identifiers.begin(), identifiers.end(), object->GetIdentifier());
    return at - identifiers.begin();
  };
  std::stable_sort(owned_.begin(), owned_.end(),
                   [&place](const auto& a, const auto& b) { return place(a) < place(b); });
  const std::vector<TLink*> order = Objects();
  // The objects linked to the world, which scripts walk, and the lists of each role (bodies in
  // the order the solver takes them, inputs in the order a run records them) follow the
  // world's order, as they did before the objects left.
  for (TLink* object : order) {
    if (GetIdentityIndex(object) == -1) continue;
    Delete(object);
    InsertLast(object);
  }
  for (auto* list : {&viewObjects_, &pauseControls_, &inputs_, &outputs_, &otherGadgets_,
                     &bodies_, &eightValue_, &frameListeners_, &memberWatchers_})
    SortByPlace(*list, order);
  WorldChanged();
}
