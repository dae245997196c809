#include "views/world/CentreOfMassCommand.h"

#include <utility>
#include <vector>

#include "bodies/Body.h"
#include "bodies/points/Point.h"
#include "core/Failure.h"
#include "model/command/PlacingCommands.h"
#include "model/filing/ObjectReader.h"
#include "model/world/ObjectNumbering.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"

namespace {

class TAddCentreOfMassCommand : public TCommandSub {
 public:
  explicit TAddCentreOfMassCommand(TWorldDoc& world) {
    // The point as a new world has it: read from the new world's objects, of which the others
    // are dropped again.
    std::unique_ptr<TObjectReader> defaults =
        ReadObjectsFromResource(kWorldDefaultsResource, nullptr, nullptr, nullptr, true);
    FailIfNull(defaults.get());
    defaults->Complete(0);
    TCOMPoint* point = nullptr;
    for (TLink* object : defaults->Table().Objects())
      if (point == nullptr && IsKindOfSafe(object, TCOMPoint::kClassID))
        point = static_cast<TCOMPoint*>(object);
    FailIfNull(point);
    // The new world's point stands on that world's background, which goes with the other
    // default objects: it stands on this world's.
    point->AttachToBody(dynamic_cast<TMass*>(world.FindObject(kBackgroundIdentifier)));
    auto placed = std::make_unique<TObjectReader>();
    std::unique_ptr<TLink> taken = defaults->ReleaseObject(point);
    FailIfNull(taken.get());
    // A number the document already gives to an object of its own is not taken twice.
    if (world.FindObject(taken->GetIdentifier()) != nullptr)
      taken->SetIdentifier(FreeIdentifiers(world, 1).front());
    placed->AdoptObject(std::move(taken));
    point_ = point;
    InitPlacing(kCmdToggleCOM, nullptr, &world, 1, 0, std::move(placed));
    SetDeselectsFirst(0);
  }

  // Once in the world the point is switched on, as the item does to a point the world has; undo
  // takes the point out again, redo brings it back shown.
  void Perform() override {
    TCommandSub::Perform();
    if (point_->IsShown() == 0) point_->ToggleShown();
  }

 private:
  TCOMPoint* point_ = nullptr;
};

}  // namespace

bool WorldHasCentreOfMass(const TWorldDoc& world) {
  for (TLink* object : world.Objects())
    if (IsKindOfSafe(object, TCOMPoint::kClassID)) return true;
  return false;
}

std::unique_ptr<TCommandCore> MakeAddCentreOfMassCommand(int16_t command, TWorldDoc& world) {
  if (command != kCmdToggleCOM || WorldHasCentreOfMass(world)) return nullptr;
  CheckWorldEdit(world);
  return std::make_unique<TAddCentreOfMassCommand>(world);
}
