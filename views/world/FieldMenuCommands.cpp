#include "views/world/FieldMenuCommands.h"

#include <set>
#include <utility>
#include <vector>

#include "constraints/Field.h"
#include "core/Failure.h"
#include "model/command/CommandHandler.h"
#include "model/command/PlacingCommands.h"
#include "model/filing/ObjectReader.h"
#include "model/world/ObjectNumbering.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"

namespace {

TFieldCnstr* FieldOf(TLink* object, int16_t command) {
  if (!IsKindOfSafe(object, TFieldCnstr::kClassID)) return nullptr;
  auto* field = static_cast<TFieldCnstr*>(object);
  return field->GetMenuCommand() == command ? field : nullptr;
}

class TAddFieldCommand : public TCommandSub {
 public:
  TAddFieldCommand(int16_t command, TWorldDoc& world) {
    // The field and its group as a new world has them: read from the new world's objects, of
    // which the others are dropped again.
    std::unique_ptr<TObjectReader> defaults =
        ReadObjectsFromResource(kWorldDefaultsResource, nullptr, nullptr, nullptr, true);
    FailIfNull(defaults.get());
    defaults->Complete(0);
    TFieldCnstr* field = nullptr;
    for (TLink* object : defaults->Table().Objects())
      if (field == nullptr) field = FieldOf(object, command);
    FailIfNull(field);
    TLink* group = field->GetRelatedObject();
    if (!IsKindOfSafe(group, TGroup::kClassID)) group = nullptr;
    auto placed = std::make_unique<TObjectReader>();
    std::unique_ptr<TLink> taken = defaults->ReleaseObject(field);
    FailIfNull(taken.get());
    // The group first: the field refers to it.
    if (group != nullptr) placed->AdoptObject(defaults->ReleaseObject(group));
    placed->AdoptObject(std::move(taken));
    GiveFreeNumbers(*placed, world);
    field_ = field;
    InitPlacing(command, nullptr, &world, 1, 0, std::move(placed));
    SetDeselectsFirst(0);
  }

  // Numbers the document holds (its objects' and those kept for what Undo can bring back) are not
  // taken twice; nor is a number
  // one placed object keeps given to the other (a group renumbered onto its field's number would
  // leave Undo and Redo two objects under one number).
  static void GiveFreeNumbers(TObjectReader& placed, const TWorldDoc& world) {
    std::set<int32_t> held = HeldIdentifiers(world);
    std::vector<TLink*> clashing;
    for (TLink* object : placed.Table().Objects()) {
      if (object == nullptr) continue;
      if (!held.insert(object->GetIdentifier()).second) clashing.push_back(object);
    }
    const std::vector<int16_t> free = FreeIdentifiers(held, clashing.size());
    if (free.size() < clashing.size()) ThrowFailure(kErrOutOfMemory, 0);
    for (size_t i = 0; i < clashing.size(); ++i) clashing[i]->SetIdentifier(free[i]);
  }

  // Once the field is in the world, its settings open as they do for a world that had it, within
  // this command: a settings command handed to the application would commit this addition before
  // its dialog opened, so that neither a cancel nor Undo could take the field back. The world
  // keeps the placed field while it is undone, so what the settings change in it comes back on
  // Redo and goes with it on Undo.
  void Perform() override {
    TCommandSub::Perform();
    try {
      OpenSettings();
    } catch (const QVException&) {
      // Settings that could not be shown leave the world as it was before the item.
      Undo();
      throw;
    }
  }

 private:
  void OpenSettings() {
    bool handled = false;
    std::unique_ptr<TCommandCore> settings =
        field_->DoObjectMenuCommand(GetCommandNumber(), handled);
    if (settings == nullptr) return;
    try {
      settings->Perform();
    } catch (const QVException& failure) {
      if (failure.error() != kErrNone) throw;
    }
    // An edit made in the dialog became the application's last command; this addition stands for
    // it now, as the field it changed comes and goes with the addition.
    TCommandHandler* const application = TCommandHandler::Application();
    if (application != nullptr && application->GetLastCommand() != nullptr)
      application->CommitLastCommand();
  }

  TFieldCnstr* field_ = nullptr;
};

}  // namespace

bool IsForceFieldCommand(int16_t command) {
  return command >= kCmdGravityField && command <= kCmdCustomField;
}

bool WorldHasField(const TWorldDoc& world, int16_t command) {
  for (TLink* object : world.Objects())
    if (FieldOf(object, command) != nullptr) return true;
  return false;
}

std::unique_ptr<TCommandCore> MakeAddFieldCommand(int16_t command, TWorldDoc& world) {
  if (!IsForceFieldCommand(command) || WorldHasField(world, command)) return nullptr;
  CheckWorldEdit(world);
  return std::make_unique<TAddFieldCommand>(command, world);
}
