#include "views/world/VectorMenuCommands.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "bodies/vectors/DocumentVectorWorld.h"
#include "bodies/vectors/VectorThing.h"
#include "model/command/PropertyOps.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"
#include "ui/dialogs/DialogCommand.h"

namespace {

// Whether showing or hiding the command's arrows on these things leaves the recorded frames as
// they are: a body's velocity arrow is drawn from the body's own recorded velocity and records
// nothing of its own; every other arrow records values the frames on hand do not hold.
bool NeedsNoRecording(int16_t command, const std::vector<TVectorThing*>& things) {
  return command == kCmdShowVelocity &&
         std::all_of(things.begin(), things.end(),
                     [](TVectorThing* thing) { return thing->IsBody(); });
}

// Records each target whole, so that undo brings back its vectors with its flags.
class TVectorMenuOp : public TPropertyOp {
 public:
  TVectorMenuOp(int16_t command, uint16_t value, bool needsNoRecording)
      : command_(command), value_(value), needsNoRecording_(needsNoRecording) {}
  void ApplyTo(TLink* object) override {
    if (auto* thing = dynamic_cast<TVectorThing*>(object)) thing->DoCommandValue(command_, value_);
  }

 protected:
  bool ReachesSolver(const TWorldDoc& world) const override {
    return !needsNoRecording_ && TPropertyOp::ReachesSolver(world);
  }

 private:
  int16_t command_;
  uint16_t value_;
  bool needsNoRecording_;
};

}  // namespace

bool IsVectorMenuCommand(int16_t command) {
  return command >= kCmdShowVelocity && command <= kCmdRemoveVectors;
}

TCommandCore* MakeVectorMenuCommand(int16_t command, TWorldDoc& world) {
  std::vector<TVectorThing*> knowing;
  bool allShown = true;
  for (TLink* object : world.Selection()) {
    auto* thing = dynamic_cast<TVectorThing*>(object);
    uint16_t enabled = 1;
    uint16_t shown = 0;
    if (thing == nullptr || !thing->GetCommandState(command, enabled, shown) || enabled == 0)
      continue;
    knowing.push_back(thing);
    allShown = allShown && shown != 0;
  }
  if (knowing.empty()) return nullptr;
  // The recorded frames hold no values for most arrows shown now, and a change part of the way
  // through a run would make the frame on the screen the world's start: the user is asked
  // first, as before any edit of a world that has run.
  const bool needsNoRecording = NeedsNoRecording(command, knowing);
  if (!needsNoRecording) CheckWorldEdit(world);
  const uint16_t value = command == kCmdRemoveVectors || !allShown ? 1 : 0;
  auto op = std::make_unique<TVectorMenuOp>(command, value, needsNoRecording);
  op->InitPropertyOp(command, &world, 1);
  for (TVectorThing* thing : knowing) op->AddTarget(thing);
  return op.release();
}

TCommandCore* MakeVectorSettingsCommand(int16_t command, TWorldDoc& world) {
  TGlobalVectorHandler* handler = TDocumentVectorWorld(world).MakeVectorHandler();
  if (handler == nullptr) return nullptr;
  auto dialog = std::make_unique<TRefHolder>();
  dialog->InitForObject(command, handler);
  return dialog.release();
}
