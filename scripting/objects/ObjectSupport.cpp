/*
 * Turns changes that a script makes to world objects into commands of the world and performs them
 * at once. Each Apply function looks up the world, sets up a command with its number and targets,
 * and passes it to PerformAtOnce, which gives it to the application's handler or performs it
 * itself. Without a world, the formula, tag action and number changes do nothing, while the edits
 * given as functions still run, directly and without a command. The Keeps functions let callers
 * leave out a change that would alter nothing.
 */
#include "scripting/objects/ObjectSupport.h"

#include "model/Formula.h"
#include "model/command/CommandHandler.h"
#include "model/command/FormulaPropertyOp.h"
#include "model/command/PropertyOps.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"
#include "model/world/WorldWrites.h"
#include "simulation/Engine.h"
#include "simulation/UnitHandler.h"

namespace {

// A script's change carries the number of the dialog that makes the same change, so that Undo
// names it as it names the dialog's: the object's own properties dialog, the world's Simulation
// or Numbers and Units dialog for their settings, else the Properties dialog of the selection.
constexpr int16_t kSimulationDialog = 1005;
constexpr int16_t kNumbersAndUnitsDialog = 1014;
constexpr int16_t kSelectionProperties = 1600;

// Performs an edit given as a function on each target; its targets are recorded whole.
class TObjectEditOp : public TPropertyOp {
 public:
  explicit TObjectEditOp(std::function<void(TLink&)> edit) : edit_(std::move(edit)) {}
  void ApplyTo(TLink* object) override { edit_(*object); }

 private:
  std::function<void(TLink&)> edit_;
};

}  // namespace

// The two settings objects are recognised before the kind code is looked at, so their dialogs win
// whatever code they carry. For other objects a kind code of 7 is returned as 7, and a code of 0
// falls back to 1600.
int16_t ScriptCommandNumber(const TLink& object) {
  if (object.IsMemberClass(TEngine::kClassID)) return kSimulationDialog;
  if (object.IsMemberClass(TWorldUnitHandler::kClassID)) return kNumbersAndUnitsDialog;
  const int16_t kind = object.GetObjectKindCode();
  return kind != 0 ? kind : kSelectionProperties;
}

TWorldDoc* WorldOfObject(const TLink* object) {
  if (object == nullptr) return nullptr;
  // A world document is its own answer; other objects are asked which world they belong to. The
  // result can be modified even though the object came in as const.
  if (object->IsMemberClass(TWorldDoc::kClassID))
    return static_cast<TWorldDoc*>(const_cast<TLink*>(object));
  return WorldOf(*object);
}

TWorldUnitHandler* UnitHandlerOf(const TLink* object) {
  TWorldDoc* world = WorldOfObject(object);
  if (world == nullptr) return nullptr;
  TLink* handler = world->GetUnitHandler();
  // The class is checked before the cast, so callers have a single null test that covers both a
  // missing world and a handler of another class.
  return IsKindOfSafe(handler, TWorldUnitHandler::kClassID)
             ? static_cast<TWorldUnitHandler*>(handler)
             : nullptr;
}

double ToDisplayFactor(const TLink* object, int32_t dimension) {
  double factor = 1.0;
  if (const TWorldUnitHandler* units = UnitHandlerOf(object))
    units->GetToDisplayFactor(dimension, factor);
  return factor;
}

double FromDisplayFactor(const TLink* object, int32_t dimension) {
  double factor = 1.0;
  if (const TWorldUnitHandler* units = UnitHandlerOf(object))
    units->GetFromDisplayFactor(dimension, factor);
  return factor;
}

void PerformAtOnce(std::unique_ptr<TCommandCore> command) {
  if (TCommandHandler* application = TCommandHandler::Application()) {
    // release() passes ownership to the handler, so the command must not be touched afterwards.
    // The return keeps it from being performed a second time below.
    application->PerformQueuedCommand(command.release());
    return;
  }
  // On this path no handler takes the command, so the writes are sanctioned here, before Perform,
  // and the command is destroyed when the function returns.
  SanctionWorldWrites();
  command->Perform();
}

void ApplyFormulaProperty(TLink& object, uint32_t tag, const TFormula& formula) {
  TWorldDoc* world = WorldOfObject(&object);
  if (world == nullptr) return;
  auto command = std::make_unique<TFormulaPropertyOp>();
  command->InitValue(ScriptCommandNumber(object), world, 1, tag, &formula);
  command->AddTarget(&object);
  // Reached only once a world is found, so an object without one keeps its state bit as well as
  // its property. The class test is what permits the cast.
  if (object.IsMemberClass(TDisplayLink::kClassID))
    static_cast<TDisplayLink&>(object).SetStateBit2(0);
  PerformAtOnce(std::move(command));
}

void ApplyTagAction(TLink& object, uint32_t tag) {
  TWorldDoc* world = WorldOfObject(&object);
  if (world == nullptr) return;
  auto command = std::make_unique<TTagActionOp>();
  command->InitValue(ScriptCommandNumber(object), world, 1, tag);
  command->AddTarget(&object);
  PerformAtOnce(std::move(command));
}

void ApplyNumberProperty(TLink& object, uint32_t tag, double value) {
  TWorldDoc* world = WorldOfObject(&object);
  if (world == nullptr) return;
  auto command = std::make_unique<TNumberPropertyOp>();
  command->InitValue(ScriptCommandNumber(object), world, 1, tag, value);
  command->AddTarget(&object);
  PerformAtOnce(std::move(command));
}

void ApplyObjectEdit(TLink& object, std::function<void(TLink&)> edit) {
  TWorldDoc* world = WorldOfObject(&object);
  if (world == nullptr) {
    // With no world there is no command to record the change, so this edit cannot be undone.
    edit(object);
    return;
  }
  // The function is moved into the command and must not be called through edit after this line.
  auto command = std::make_unique<TObjectEditOp>(std::move(edit));
  command->InitPropertyOp(ScriptCommandNumber(object), world, 1);
  command->AddTarget(&object);
  PerformAtOnce(std::move(command));
}

namespace {

// Performs an edit given as a function on each target; the blocks its targets name for the tag
// are recorded.
class TTaggedEditOp : public TPropertyOpBase {
 public:
  explicit TTaggedEditOp(std::function<void(TLink&)> edit) : edit_(std::move(edit)) {}
  void ApplyTo(TLink* object) override { edit_(*object); }

 private:
  std::function<void(TLink&)> edit_;
};

}  // namespace

bool KeepsFlag(TLink& object, uint32_t tag, bool value) {
  uint16_t kept = 0;
  if (object.GetFlagProperty(tag, kept, nullptr) == 0) return false;
  // Both sides are compared as truth values: a kept 2 matches true, because 2 != 0 is true, and
  // only a kept 0 matches false.
  return (kept != 0) == value;
}

bool KeepsShort(TLink& object, uint32_t tag, uint16_t value) {
  uint16_t kept = 0;
  if (object.GetShortProperty(tag, kept, nullptr) == 0) return false;
  return kept == value;
}

bool KeepsNumber(TLink& object, uint32_t tag, double value) {
  double kept = 0.0;
  if (object.GetNumberProperty(tag, kept, nullptr) == 0) return false;
  // The comparison is exact, with no tolerance. A kept 0.1 + 0.2 differs from 0.3 in its last bits
  // and so counts as a change, and a NaN never equals anything, so it always does.
  return kept == value;
}

void ApplyShortEdit(TLink& object, uint32_t tag, uint16_t value) {
  if (KeepsShort(object, tag, value)) return;
  // Tag and value are captured by copy because the command holds the function and can outlive this
  // call. The edit works on the object it is handed, not on the one named here.
  ApplyObjectEdit(object, [tag, value](TLink& edited) { edited.SetShortProperty(tag, value); });
}

void ApplyTaggedEdit(TLink& object, uint32_t tag, std::function<void(TLink&)> edit) {
  TWorldDoc* world = WorldOfObject(&object);
  if (world == nullptr) {
    edit(object);
    return;
  }
  auto command = std::make_unique<TTaggedEditOp>(std::move(edit));
  // The tag goes into the command here because it decides which blocks are recorded; an edit that
  // changes anything outside those blocks would not be fully undone.
  command->InitTagged(ScriptCommandNumber(object), world, 1, tag);
  command->AddTarget(&object);
  PerformAtOnce(std::move(command));
}

namespace {

// Performs one edit that changes all its targets together; they are recorded whole.
class TObjectsEditOp : public TPropertyOp {
 public:
  explicit TObjectsEditOp(std::function<void()> edit) : edit_(std::move(edit)) {}
  // Overrides the step for all targets instead of the one for each, so the edit runs once however
  // many there are. It receives no object and has to capture those it changes.
  void ApplyToAll() override { edit_(); }

 private:
  std::function<void()> edit_;
};

}  // namespace

void ApplyObjectsEdit(const std::vector<TLink*>& objects, std::function<void()> edit) {
  // The first object decides the world for the whole list, so the objects should belong to the
  // same one. The empty test keeps front() from being called on an empty list, for which the edit
  // simply runs directly.
  TWorldDoc* world = objects.empty() ? nullptr : WorldOfObject(objects.front());
  if (world == nullptr) {
    edit();
    return;
  }
  auto command = std::make_unique<TObjectsEditOp>(std::move(edit));
  // Named for the first: a point and the body it joins are changed from the point's dialog.
  command->InitPropertyOp(ScriptCommandNumber(*objects.front()), world, 1);
  // Recording covers just the objects added here, so the list has to name every object that the
  // edit changes.
  for (TLink* object : objects) command->AddTarget(object);
  PerformAtOnce(std::move(command));
}
