#include "views/world/VectorMenuCommands.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "bodies/vectors/DocumentVectorWorld.h"
#include "bodies/vectors/VectorThing.h"
#include "model/command/CommandHandler.h"
#include "model/command/PropertyOps.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/ObjectsAside.h"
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

// The stream of an object as a document files it.
std::vector<uint8_t> StreamOf(TLink* object) {
  const std::vector<TLink*> objects{object};
  std::unique_ptr<TObjectWriter> writer = WriteObjectsDefault(&objects, 1, nullptr, 2, nullptr);
  return TakeWrittenBytes(*writer);
}

// The dialog of the world's vector settings. A world that has none gets them for the dialog,
// and they stay once an edit made there changes them. The Undo of the dialog's last edit takes
// them out again when it leaves them as they were made, so that the world is as it was before
// the dialog opened; a dialog left without an edit takes them out at once.
class TVectorSettingsCommand : public TRefHolder {
 public:
  ~TVectorSettingsCommand() override {
    if (edit_ != nullptr && edit_->IsFreeWhenDone() != 0) delete edit_;
  }
  bool HoldsCommand(const TCommandCore* inner) const override { return inner == edit_; }

  bool InitForWorld(int16_t command, TWorldDoc& world) {
    world_ = &world;
    const bool had = TDocumentVectorWorld(world).GetVectorHandler() != nullptr;
    TGlobalVectorHandler* handler = TDocumentVectorWorld(world).MakeVectorHandler();
    if (handler == nullptr) return false;
    if (!had) made_ = StreamOf(handler);
    try {
      InitForObject(command, handler);
    } catch (...) {
      TakeOutMade();
      throw;
    }
    return true;
  }

  void Perform() override {
    TCommandHandler* const application = TCommandHandler::Application();
    TCommandCore* const lastBefore =
        application != nullptr ? application->GetLastCommand() : nullptr;
    try {
      TRefHolder::Perform();
    } catch (...) {
      TakeOutMade();
      throw;
    }
    if (made_.empty()) return;
    TCommandCore* const last = application != nullptr ? application->GetLastCommand() : nullptr;
    if (last == nullptr || last == lastBefore || last->CanUndo() == 0 || last->IsPerformed() == 0) {
      TakeOutMade();
      return;
    }
    // The dialog's last edit becomes part of this command, which the application keeps as its
    // last in the edit's place.
    edit_ = last;
    SetCanUndo(1);
    SetCausesChange(1);
  }

  void Undo() override {
    if (edit_ == nullptr) return;
    edit_->Undo();
    edit_->SetPerformed(0);
    TakeOutMade();
  }

  void Redo() override {
    if (edit_ == nullptr) return;
    PutObjectsBack(*world_, aside_);
    edit_->Redo();
    edit_->SetPerformed(1);
  }

  void Commit() override {
    if (edit_ != nullptr && edit_->IsPerformed() != 0) edit_->Commit();
  }

 private:
  // Takes the settings made for the dialog out of the world, kept aside for a Redo, when they
  // are as they were made (earlier edits of the dialog stay with them).
  void TakeOutMade() {
    if (made_.empty() || world_ == nullptr) return;
    TGlobalVectorHandler* const handler = TDocumentVectorWorld(*world_).GetVectorHandler();
    if (handler == nullptr || StreamOf(handler) != made_) return;
    aside_ = TakeObjectsOut(*world_, {handler});
  }

  TWorldDoc* world_ = nullptr;
  // The stream of the settings made for the dialog, as made; empty when the world had them.
  std::vector<uint8_t> made_;
  TCommandCore* edit_ = nullptr;
  TObjectsAside aside_;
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
  auto dialog = std::make_unique<TVectorSettingsCommand>();
  if (!dialog->InitForWorld(command, world)) return nullptr;
  return dialog.release();
}
