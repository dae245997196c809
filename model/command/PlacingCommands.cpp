/*
 * Carries objects from a reader into a world as a command that can be undone. The reader owns them
 * until AfterPrepare notes them in the change recorders and passes ownership to the placing world;
 * from then on the command keeps bare pointers, which AfterWork uses for naming. TCommandSub fills
 * the reader from a stream or a resource before the command is performed. With a context that is
 * no placing world the handover is skipped, and the objects stay with the reader, which Perform
 * frees.
 */
#include "model/command/PlacingCommands.h"

#include <utility>

#include "core/Failure.h"
#include "model/Link.h"
#include "model/filing/ChangeRecorder.h"
#include "model/filing/FollowedIdentifiers.h"
#include "model/filing/ObjectReader.h"

// Defined here because the header only forward-declares TObjectReader, and destroying the
// unique_ptr member needs the complete type.
TCommandMid::TCommandMid() = default;
TCommandMid::~TCommandMid() = default;

void TCommandMid::InitPlacing(int16_t commandNumber, TTrackerView* view, TActionContext* context,
                              uint16_t canUndo, int32_t kind,
                              std::unique_ptr<TObjectReader> placed) {
  InitTracker(commandNumber, view, context, canUndo, kind);
  // Null when the context is null or of another kind, so each use tests it first.
  placingWorld_ = dynamic_cast<TPlacingWorld*>(context);
  placed_ = std::move(placed);
  adopted_.clear();
  SetCausesChange(1);
  deselectFirst_ = 1;
}

void TCommandMid::SetPlaced(std::unique_ptr<TObjectReader> placed) { placed_ = std::move(placed); }

std::unique_ptr<TLink> TCommandMid::TakePlaced(TLink* object) {
  return placed_ != nullptr ? placed_->ReleaseObject(object) : nullptr;
}

// The object is moved from only on success; after false the caller still owns it. A reader that
// holds no objects refuses too.
bool TCommandMid::AddPlaced(std::unique_ptr<TLink>& object) {
  if (placed_ == nullptr || placed_->Table().Objects().empty()) return false;
  placed_->AdoptObject(std::move(object));
  return true;
}

int32_t TCommandMid::PlacedCount() const {
  return placed_ != nullptr ? static_cast<int32_t>(placed_->Table().Objects().size()) : 0;
}

std::vector<TLink*> TCommandMid::PlacedObjects() const {
  return placed_ != nullptr ? placed_->Table().Objects() : std::vector<TLink*>();
}

void TCommandMid::Perform() {
  TCommandBase::Perform();
  // Reached only when the base returns normally; after a failure the reader lives on until it is
  // replaced or the command is destroyed.
  placed_.reset();
}

void TCommandMid::Redo() {
  // The placed objects first: what the placing changed in the objects that stay (a formula naming
  // a new slider) can only find them once they are back.
  if (placingWorld_ != nullptr) placingWorld_->PlacingRedone(0, 1);
  TCommandBase::Redo();
}

void TCommandMid::Undo() {
  TCommandBase::Undo();
  if (placingWorld_ != nullptr) placingWorld_->PlacingUndone();
}

void TCommandMid::BeforePrepare() {
  if (deselectFirst_ != 0 && placingWorld_ != nullptr) placingWorld_->DeselectAll();
}

void TCommandMid::AfterPrepare() {
  const std::vector<TLink*> objects = PlacedObjects();
  if (CanUndo() != 0) {
    for (TLink* object : objects) {
      NoteReach(object);
      if (TChangeRecorder* undo = UndoRecorder()) undo->NoteObject(object, true);
      // A world that places brings the objects back itself on redo. Their whole records in the
      // redo image would be read into new objects that the world links with but never owns,
      // holding the identifiers that the objects brought back need.
      if (placingWorld_ != nullptr) continue;
      if (TChangeRecorder* redo = RedoRecorder()) redo->NoteObject(object, false);
    }
  }
  // Runs without undo as well: CanUndo decides only whether the objects are noted.
  if (placed_ != nullptr && placingWorld_ != nullptr) {
    adopted_ = objects;
    placingWorld_->AdoptPlacedObjects(placed_->TakeObjects());
  }
  TCommandBase::AfterPrepare();
}

void TCommandMid::AfterWork() {
  for (TLink* object : adopted_) {
    if (IsKindOfSafe(object, TNamedLink::kClassID))
      static_cast<TNamedLink*>(object)->FillNamePlaceholder();
  }
  TCommandBase::AfterWork();
}

void TCommandSub::InitFromStream(int16_t commandNumber, TActionContext* context,
                                 uint16_t canUndo, Handle stream, int realFormat) {
  // Starts without a reader, because the read below takes the recorders from this command.
  InitPlacing(commandNumber, nullptr, context, canUndo, 0, nullptr);
  TLink* container = context != nullptr ? &context->ContextLink() : nullptr;
  std::unique_ptr<TObjectReader> reader =
      stream != nullptr
          ? ReadObjects(stream, 2, realFormat, container, UndoRecorder(), RedoRecorder(), {})
          : ReadObjectsFromResource(commandNumber, container, UndoRecorder(), RedoRecorder());
  // Only a missing reader fails; one with an empty table passes and gives a PlacedCount of 0.
  if (reader == nullptr) ThrowFailure(-108, 0);
  CompleteFollowingIdentifiers(*reader);
  SetPlaced(std::move(reader));
}

void TCommandSub::AfterWork() {
  if (PlacingWorld() != nullptr) PlacingWorld()->AfterPlacing();
  TCommandMid::AfterWork();
}

namespace {

void VisitDisplayLinks(const std::vector<TLink*>& objects, bool second,
                       const TCommandSub::DisplayLinkVisitor& visit) {
  for (TLink* object : objects) {
    if (!IsKindOfSafe(object, TDisplayLink::kClassID)) continue;
    auto& link = static_cast<TDisplayLink&>(*object);
    // The bits are tested separately, so a link with both set is visited by either call.
    if (second ? link.IsStateBit1Set() : link.IsStateBit0Set()) visit(link);
  }
}

}  // namespace

// Useful only before the handover: once Perform has freed the reader, the list is empty and
// nothing is visited.
void TCommandSub::ForEachPlacedWithFirstState(const DisplayLinkVisitor& visit) const {
  VisitDisplayLinks(PlacedObjects(), false, visit);
}

void TCommandSub::ForEachPlacedWithSecondState(const DisplayLinkVisitor& visit) const {
  VisitDisplayLinks(PlacedObjects(), true, visit);
}
