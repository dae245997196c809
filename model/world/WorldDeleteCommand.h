#pragma once
// The world's Delete command: takes the selected objects out of the world, undoably: undo puts
// them back with the world as it was, redo takes them out again.

#include <cstdint>
#include <vector>

#include "model/command/CommandCore.h"
#include "model/world/ObjectsAside.h"

class TLink;
class TWorldDoc;

inline constexpr int16_t kCmdDelete = 106;

class TWorldDeleteCommand : public TCommandCore {
 public:
  // Deletes the world's selection as it is when the command is performed.
  explicit TWorldDeleteCommand(TWorldDoc& world);

  void Perform() override;
  void Undo() override;
  void Redo() override;
  // Bringing back, or taking out again, objects the solver is handed checks the world first.
  void CheckUndoOfRun() override;

  // The identifiers of the objects the command took out, in the world's order.
  const std::vector<int16_t>& Deleted() const { return deleted_; }

 private:
  void TakeOut();

  TWorldDoc& world_;
  std::vector<int16_t> deleted_;
  bool reachesSolver_ = false;
  TObjectsAside aside_;
};
