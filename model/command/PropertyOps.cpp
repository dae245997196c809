#include "model/command/PropertyOps.h"

#include <algorithm>
#include <new>

#include "core/Failure.h"
#include "model/MenuProperty.h"
#include "model/Thing.h"
#include "model/command/CommandStates.h"
#include "model/command/DocumentInUse.h"
#include "model/filing/ChangeRecorder.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"

namespace {

// Both recorders of an action, those it has.
template <class Note>
void InBothRecorders(TActionBase& action, Note note) {
  if (TChangeRecorder* undo = action.UndoRecorder()) note(*undo);
  if (TChangeRecorder* redo = action.RedoRecorder()) note(*redo);
}

struct NotedObject {
  TPropertyOpBase* command;
  TLink* object;
  // Whether the object named a block, or itself, for the tag.
  bool reported = false;
};

void NotePositionBlock(int16_t code, void* context) {
  auto& noted = *static_cast<NotedObject*>(context);
  InBothRecorders(*noted.command,
                  [&](TChangeRecorder& recorder) { recorder.NoteBlock(noted.object, code); });
}

// What a target reports of the blocks that hold a tag: whether any is one the solver is handed
// (or the object as a whole, or its position), and whether it reported any at all.
struct TagBlocks {
  bool reported = false;
  bool reachSolver = false;
};

void NoteTagBlock(int16_t code, void* context) {
  auto& blocks = *static_cast<TagBlocks*>(context);
  blocks.reported = true;
  blocks.reachSolver = blocks.reachSolver || code < kFirstDocumentBlock;
}

void NoteTagObject(void* context) {
  auto& blocks = *static_cast<TagBlocks*>(context);
  blocks.reported = true;
  blocks.reachSolver = true;
}

TagBlocks BlocksOfTag(TLink& object, uint32_t tag) {
  TagBlocks blocks;
  uint16_t found = 0;
  object.ReportPropertyBlocks(tag, found, NoteTagBlock, NoteTagObject, &blocks, &blocks);
  return blocks;
}

// The world and its engine name a block for every setting they keep: a property change never
// images the world whole, so a setting of it that named no block could not be given back, and
// the engine names its run settings' block for each of its settings. A tag they name no block
// for is not theirs (the world's own dialogs give every field to both), and leaves them alone.
bool NamesEverySetting(const TWorldDoc& world, const TLink& object) {
  return &object == static_cast<const TLink*>(&world) || &object == world.GetEngineObject();
}

bool NothingPending(const TChangeRecorder* recorder) {
  return recorder == nullptr || recorder->Pending().empty();
}

// Whether the before and after images hold the same bytes, so that the states they were written
// from are equal. (An image holding both short records and other entries lists them in an order
// of its own, so such images never compare equal: they count as a change.)
bool ImagesAlike(Handle before, Handle after) {
  if (before == nullptr || after == nullptr) return false;
  const size_t size = GetHandleByteSize(before);
  if (size != GetHandleByteSize(after)) return false;
  const auto* first = reinterpret_cast<const uint8_t*>(HandleData(before));
  const auto* second = reinterpret_cast<const uint8_t*>(HandleData(after));
  return std::equal(first, first + size, second);
}

}  // namespace

// TPropertyOp

TPropertyOp::TPropertyOp() = default;

TPropertyOp::~TPropertyOp() = default;

void TPropertyOp::InitPropertyOp(int16_t commandNumber, TActionContext* context, uint16_t canUndo) {
  targets_.reset();
  InitAction(commandNumber, nullptr, context, canUndo);
  targets_.reset(new (std::nothrow) TLink518);
  FailIfNull(targets_.get());
  targets_->Initialize();
}

void TPropertyOp::AddTarget(TLink* object) {
  if (object != nullptr && targets_) targets_->AddDependent(object);
}

void TPropertyOp::ApplyTo(TLink*) {}

void TPropertyOp::NoteTarget(TLink* object) {
  InBothRecorders(*this, [&](TChangeRecorder& recorder) { recorder.NoteObject(object, false); });
}

void TPropertyOp::ApplyToAll() {
  for (TLink* object : Targets())
    ApplyTo(object);
}

bool TPropertyOp::ReachesSolver(const TWorldDoc& world) const {
  const std::vector<TLink*> targets = Targets();
  return std::any_of(targets.begin(), targets.end(), [this, &world](TLink* object) {
    return Alters(*object) && SolverTakes(world, object);
  });
}

bool TPropertyOp::Alters(TLink&) const {
  return true;
}

void TPropertyOp::CheckUndoOfRun() {
  if (CanUndo() != 0) CheckEditOfRun(true);
}

void TPropertyOp::CheckEditOfRun(bool givingBack) {
  auto* world = dynamic_cast<TWorldDoc*>(GetContext());
  if (world == nullptr) return;
  // A script's change carries no command number of its own, but is the user's edit all the
  // same; the program's own changes without a number are not. Giving any change back is.
  const bool scripts = ScriptCalls();
  if (scripts && TCommandStateTable::RefusesScript(TCommandStateTable::kRoadScriptEdit, world))
    ThrowFailure(kErrNone, 0);
  const bool usersEdit = GetCommandNumber() != 0 || scripts || givingBack;
  if (!usersEdit || CausesChange() == 0) return;
  // What the change reached is decided once, when it is made: a target may have gone by the time
  // it is given back (a script deletes without a command, so this one stays the last).
  if (!reachedSolver_) return;
  // Giving a change back asks as giving back any other command does: after Yes the world goes to
  // its start and the undo waits to be chosen again, as the question says.
  if (givingBack) {
    CheckWorldEdit(*world);
    return;
  }
  // Often typed in a dialog that stays open: after Yes the value goes to the world's start.
  CheckWorldEditThenAct(*world);
}

bool TPropertyOp::Holds(TLink&) const {
  return false;
}

bool TPropertyOp::ChangesNothing() const {
  const std::vector<TLink*> targets = Targets();
  return !targets.empty() && std::all_of(targets.begin(), targets.end(),
                                         [this](TLink* object) { return Holds(*object); });
}

void TPropertyOp::CheckEditFirst() {
  if ((CanUndo() != 0 || CausesChange() != 0) && ChangesNothing()) {
    heldAlready_ = true;
    SetCanUndo(0);
    SetCausesChange(0);
  }
  auto* world = dynamic_cast<TWorldDoc*>(GetContext());
  reachedSolver_ = world != nullptr && ReachesSolver(*world);
  CheckEditOfRun(false);
}

void TPropertyOp::BeforePrepare() {
  // Asked again for a change performed without the application; after a Yes the world is at its
  // start and nothing is asked twice.
  TPropertyOp::CheckEditFirst();
  for (TLink* object : Targets())
    NoteTarget(object);
  TActionBase::BeforePrepare();
}

void TPropertyOp::PrepareWithRecovery() {
  if (CanUndo() != 0 && NothingPending(UndoRecorder()) && NothingPending(RedoRecorder()))
    SetCanUndo(0);
  TActionBase::PrepareWithRecovery();
}

void TPropertyOp::FreeAttached() {
  TActionBase::FreeAttached();
  if (CanUndo() != 0 && ImagesAlike(UndoImage(), RedoImage())) SetCanUndo(0);
}

void TPropertyOp::DoWork() {
  TActionBase::DoWork();
  // Set again, a value its targets hold already could only change what no Undo gives back.
  if (heldAlready_) return;
  ApplyToAll();
  if (GetContext() != nullptr) GetContext()->Changed(0);
}

std::vector<TLink*> TPropertyOp::Targets() const {
  return targets_ ? targets_->Objects() : std::vector<TLink*>();
}

// TBlankTagOp

void TBlankTagOp::InitBlankTag(int16_t commandNumber, TActionContext* context, uint16_t canUndo,
                               uint16_t value) {
  InitPropertyOp(commandNumber, context, canUndo);
  value_ = value;
}

void TBlankTagOp::ApplyTo(TLink* object) {
  object->SetBlankTag(MakeTag("    "), value_);
}

// TPropertyOpBase

TPropertyOpBase::TPropertyOpBase() = default;

TPropertyOpBase::~TPropertyOpBase() = default;

void TPropertyOpBase::InitTagged(int16_t commandNumber, TActionContext* context, uint16_t canUndo,
                                 uint32_t tag) {
  geometryManager_ = nullptr;
  registration_.reset();
  geometryFlag_ = 0;
  InitPropertyOp(commandNumber, context, canUndo);
  SetKeepsSelection(1);
  tag_ = tag;
  if (context != nullptr)
    geometryManager_ = GeometryManagerOf(context->FindItem(kGeometryManagerTag));
}

void TPropertyOpBase::ObjectNoted(TLink*) {}

void TPropertyOpBase::AfterUndoRedo() {}

uint16_t TPropertyOpBase::AffectsGeometry() {
  return geometryFlag_;
}

void TPropertyOpBase::AddTarget(TLink* object) {
  if (object == nullptr) return;
  TPropertyOp::AddTarget(object);
  std::vector<TLink*> concerned;
  object->GetDependants(tag_, concerned);
  const std::vector<TLink*> targets = Targets();
  for (TLink* further : concerned) {
    if (std::find(targets.begin(), targets.end(), further) == targets.end()) {
      TPropertyOp::AddTarget(further);
    }
  }
}

void TPropertyOpBase::NoteBlockOfTarget(int16_t code, void* context) {
  auto& noted = *static_cast<NotedObject*>(context);
  noted.reported = true;
  if (noted.command->CanUndo() == 0) return;
  InBothRecorders(*noted.command, [&](TChangeRecorder& recorder) {
    if (code == TChangeRecorder::kWholeObject) recorder.NoteObject(noted.object, false);
    recorder.NoteBlock(noted.object, code);
  });
}

void TPropertyOpBase::TargetNoted(void* context) {
  auto& noted = *static_cast<NotedObject*>(context);
  noted.reported = true;
  noted.command->ObjectNoted(noted.object);
}

void TPropertyOpBase::NoteTarget(TLink* object) {
  NotedObject noted{this, object};
  uint16_t found = 0;
  object->ReportPropertyBlocks(tag_, found, NoteBlockOfTarget, TargetNoted, &noted, &noted);
  // A tag whose blocks the object does not name may be held anywhere in it: the whole object is
  // imaged (but the context's own world, which names what it keeps), so that the change can be
  // given back. One that changes nothing stored leaves the images alike and offers no Undo.
  if (!noted.reported && CanUndo() != 0) NoteChange(object, TChangeRecorder::kWholeObject);
}

uint16_t TPropertyOpBase::ComputeGeometryFlag() {
  if (tag_ == kPositionFormulaTag) return 0;
  for (TLink* object : Targets()) {
    if (IsKindOfSafe(object, TThing::kClassID) &&
        static_cast<TThing*>(object)->IsGeometryTag(tag_) != 0) {
      return 1;
    }
  }
  return 0;
}

void TPropertyOpBase::NoteWorldPositions() {
  TActionContext* const context = GetContext();
  if (context == nullptr || geometryFlag_ == 0) return;
  const std::vector<TLink*> targets = Targets();
  for (TLink* object : context->Objects()) {
    InBothRecorders(*this, [&](TChangeRecorder& recorder) { recorder.NoteObject(object, false); });
    if (std::find(targets.begin(), targets.end(), object) != targets.end()) continue;
    NotedObject noted{this, object};
    object->ReportPositionBlocks(NotePositionBlock, &noted);
  }
}

void TPropertyOpBase::NoteChange(TLink* object, int16_t code) {
  TActionContext* const context = GetContext();
  if (code == TChangeRecorder::kWholeObject && context != nullptr &&
      object == &context->ContextLink())
    return;
  TPropertyOp::NoteChange(object, code);
}

bool TPropertyOpBase::ReachesSolver(const TWorldDoc& world) const {
  const bool shownOnly = RunNeverReadsTag(tag_);
  for (TLink* object : Targets()) {
    if (!Alters(*object) || !SolverTakes(world, object)) continue;
    const TagBlocks blocks = BlocksOfTag(*object, tag_);
    if (!blocks.reported) {
      if (NamesEverySetting(world, *object)) continue;
      // A tag whose blocks the object does not name may be held anywhere in it.
      return true;
    }
    // What is shown changes nothing a run reads; but giving it back at a later frame writes what
    // was noted of the object, so only blocks the run's copy leaves out may go ahead unasked.
    if (!shownOnly || blocks.reachSolver) return true;
  }
  return false;
}

void TPropertyOpBase::BeforePrepare() {
  TPropertyOp::BeforePrepare();
  geometryFlag_ = ComputeGeometryFlag();
  if (CanUndo() == 0 || AffectsGeometry() == 0) return;
  if (geometryManager_ != nullptr && geometryFlag_ != 0) {
    geometryManager_->Prepare(*TargetList(), 1, 1);
  }
  NoteWorldPositions();
}

void TPropertyOpBase::DoWork() {
  const bool geometry = !HeldAlready() && AffectsGeometry() != 0 && geometryManager_ != nullptr;
  if (geometry) registration_ = geometryManager_->Register(*TargetList(), GetCommandNumber());
  TPropertyOp::DoWork();
  if (geometry && registration_) geometryManager_->Finish(*registration_);
}

void TPropertyOpBase::Undo() {
  TPropertyOp::Undo();
  AfterUndoRedo();
}

void TPropertyOpBase::Redo() {
  TPropertyOp::Redo();
  AfterUndoRedo();
}

// The value kinds.

void TTagActionOp::InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo,
                             uint32_t tag) {
  InitTagged(commandNumber, context, canUndo, tag);
}

void TTagActionOp::ApplyTo(TLink* object) {
  object->DoAction(GetTag());
}

void TWorldActionOp::InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo,
                               uint32_t tag) {
  InitTagged(commandNumber, context, canUndo, tag);
}

void TWorldActionOp::ApplyToAll() {
  if (GetContext() != nullptr) GetContext()->ContextLink().DoAction(GetTag());
}

void TFlagPropertyOp::InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo,
                                uint32_t tag, uint16_t value) {
  InitTagged(commandNumber, context, canUndo, tag);
  value_ = value;
}

void TFlagPropertyOp::ApplyTo(TLink* object) {
  object->SetFlagProperty(GetTag(), value_);
}

// Each kind reads the tag into a value other than its own first: a target that answers the tag
// without giving a value is not taken for one that holds it.
bool TFlagPropertyOp::Holds(TLink& object) const {
  uint16_t held = value_ == 0 ? 1 : 0;
  return object.GetFlagProperty(GetTag(), held, nullptr) != 0 && held == value_;
}

void TChoicePropertyOp::InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo,
                                  uint32_t tag) {
  InitTagged(commandNumber, context, canUndo, tag);
}

void TChoicePropertyOp::ApplyTo(TLink* object) {
  object->SelectChoice(GetTag());
}

bool TChoicePropertyOp::Holds(TLink& object) const {
  int16_t chosen = 0;
  return object.GetChoiceProperty(GetTag(), chosen, nullptr) != 0 && chosen != 0;
}

void TStringPropertyOp::InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo,
                                  uint32_t tag, const Str255& value) {
  InitTagged(commandNumber, context, canUndo, tag);
  value_ = value;
}

void TStringPropertyOp::ApplyTo(TLink* object) {
  object->SetStringProperty(GetTag(), value_);
}

bool TStringPropertyOp::Holds(TLink& object) const {
  Str255 held(value_.Length() == 0 ? "?" : "");
  return object.GetStringProperty(GetTag(), held, nullptr) != 0 && held == value_;
}

void TColourPropertyOp::InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo,
                                  uint32_t tag, const RGB16Color& value) {
  InitTagged(commandNumber, context, canUndo, tag);
  value_ = value;
}

void TColourPropertyOp::ApplyTo(TLink* object) {
  object->SetColourProperty(GetTag(), value_);
}

bool TColourPropertyOp::Holds(TLink& object) const {
  RGB16Color held = value_;
  held.red = static_cast<uint16_t>(~value_.red);
  return object.GetColourProperty(GetTag(), held, nullptr) != 0 && held == value_;
}

void TIntPropertyOp::InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo,
                               uint32_t tag, int32_t value) {
  InitTagged(commandNumber, context, canUndo, tag);
  value_ = value;
}

void TIntPropertyOp::ApplyTo(TLink* object) {
  object->SetIntProperty(GetTag(), value_);
}

bool TIntPropertyOp::Holds(TLink& object) const {
  int32_t held = ~value_;
  return object.GetIntProperty(GetTag(), held, nullptr) != 0 && held == value_;
}

void TShortPropertyOp::InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo,
                                 uint32_t tag, uint16_t value) {
  InitTagged(commandNumber, context, canUndo, tag);
  value_ = value;
}

void TShortPropertyOp::ApplyTo(TLink* object) {
  object->SetShortProperty(GetTag(), value_);
}

bool TShortPropertyOp::Holds(TLink& object) const {
  auto held = static_cast<uint16_t>(~value_);
  return object.GetShortProperty(GetTag(), held, nullptr) != 0 && held == value_;
}

void TLongPropertyOp::InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo,
                                uint32_t tag, uint32_t value) {
  InitTagged(commandNumber, context, canUndo, tag);
  value_ = value;
}

void TLongPropertyOp::ApplyTo(TLink* object) {
  object->SetLongProperty(GetTag(), value_);
}

bool TLongPropertyOp::Holds(TLink& object) const {
  uint32_t held = ~value_;
  return object.GetLongProperty(GetTag(), held, nullptr) != 0 && held == value_;
}

void TMenuPropertyOp::InitValue(int16_t commandNumber, TActionContext* context, uint32_t tag,
                                const Str255& text) {
  InitTagged(commandNumber, context, 1, tag);
  text_ = text;
}

void TMenuPropertyOp::ApplyTo(TLink* object) {
  if (auto* menus = dynamic_cast<TMenuProperties*>(object)) menus->SetMenuProperty(GetTag(), text_);
}

bool TMenuPropertyOp::Alters(TLink& object) const {
  auto* menus = dynamic_cast<TMenuProperties*>(&object);
  std::vector<TMenuEntry> entries;
  int16_t chosen = -1;
  return menus != nullptr && menus->GetMenuProperty(GetTag(), entries, chosen, nullptr) != 0;
}

void TMenuPropertyOp::DecideStored() {
  const std::vector<TLink*> targets = Targets();
  const bool stored = std::any_of(targets.begin(), targets.end(), [this](TLink* object) {
    return BlocksOfTag(*object, GetTag()).reported;
  });
  if (!stored) {
    SetCanUndo(0);
    SetCausesChange(0);
  }
}

void TMenuPropertyOp::CheckEditFirst() {
  DecideStored();
  TPropertyOpBase::CheckEditFirst();
}

void TMenuPropertyOp::BeforePrepare() {
  DecideStored();
  TPropertyOpBase::BeforePrepare();
}

void TMenuPropertyOp::DoWork() {
  // Nothing the solver is handed changes: the world is not told, so it keeps its run.
  TActionBase::DoWork();
  ApplyToAll();
}
