#include "model/world/WorldDeleteCommand.h"

#include <algorithm>

#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"

TWorldDeleteCommand::TWorldDeleteCommand(TWorldDoc& world) : world_(world) {
  InitCommand(kCmdDelete, world.GetDocument(), nullptr, nullptr);
  SetCanUndo(1);
  SetCausesChange(1);
}

void TWorldDeleteCommand::Perform() {
  deleted_.clear();
  reachesSolver_ = false;
  // In the world's order, so that reading them back keeps it; the background (identifier 0)
  // is never deleted.
  for (TLink* object : world_.Objects()) {
    if (object->GetIdentifier() == 0) continue;
    const std::vector<TLink*>& selected = world_.Selection();
    if (std::find(selected.begin(), selected.end(), object) == selected.end()) continue;
    deleted_.push_back(object->GetIdentifier());
    reachesSolver_ = reachesSolver_ || SolverTakes(world_, object);
  }
  TakeOut();
}

void TWorldDeleteCommand::TakeOut() {
  std::vector<TLink*> objects;
  for (const int16_t identifier : deleted_)
    if (TLink* object = world_.FindObject(identifier)) objects.push_back(object);
  if (!objects.empty()) aside_ = TakeObjectsOut(world_, objects);
}

void TWorldDeleteCommand::Undo() {
  // What comes back is selected again, as it was when it went.
  BringObjectsBack(world_, aside_, deleted_);
}

void TWorldDeleteCommand::Redo() { TakeOut(); }

void TWorldDeleteCommand::CheckUndoOfRun() {
  if (reachesSolver_) CheckWorldEdit(world_);
}
