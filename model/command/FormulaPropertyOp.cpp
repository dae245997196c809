/*
 * Sets a property of the targets to a formula and recomputes the objects whose formulas read them.
 * InitValue stores a copy of the formula, BeforePrepare collects the readers and notes what will
 * change when the command can be undone, and ApplyToAll either leaves the work to the base class
 * or relinks the geometry and recomputes the readers. dependantsCollected_ chooses between these
 * two ways, and the reader lists and geometry cache carry over from preparing to applying.
 */
#include "model/command/FormulaPropertyOp.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/List.h"
#include "model/WorldClassIds.h"
#include "model/filing/ChangeRecorder.h"
#include "model/filing/DocumentFormat.h"

namespace {

constexpr int16_t kErrUnplaceable = -25104;
constexpr int16_t kErrChangeStopped = -25107;
constexpr int16_t kMessageOneObject = 3;
constexpr int16_t kMessageObjects = 4;

bool Contains(const std::vector<TLink*>& objects, const TLink* object) {
  return std::find(objects.begin(), objects.end(), object) != objects.end();
}

// Ends the formula-update bracket and drops the geometry cache however the change ends.
template <class End>
class ScopeEnd {
 public:
  explicit ScopeEnd(End end) : end_(end) {}
  ~ScopeEnd() { end_(); }
  ScopeEnd(const ScopeEnd&) = delete;
  ScopeEnd& operator=(const ScopeEnd&) = delete;

 private:
  End end_;
};

}  // namespace

TFormulaPropertyOp::TFormulaPropertyOp() = default;

TFormulaPropertyOp::~TFormulaPropertyOp() = default;

void TFormulaPropertyOp::FreeParts() {
  formula_.reset();
  first_.clear();
  second_.clear();
  geometryCache_.reset();
  geometryList_.reset();
  noted_.Clear();
  dependantsCollected_ = 0;
}

// A failure part way frees the parts before it goes on to the caller. With a null formula the
// operation holds an empty one, which TNumberPropertyOp then fills with its constant.
void TFormulaPropertyOp::InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo,
                                   uint32_t tag, const TFormula* formula) {
  FreeParts();
  try {
    InitTagged(commandNumber, context, canUndo, tag);
    formula_ = std::make_unique<TFormula>();
    geometryList_ = std::make_unique<TList>();
    if (formula == nullptr) return;
    // The check comes before the copy, so a formula that it refuses by throwing is never stored.
    if (tag != kPositionFormulaTag && GeometryManager() != nullptr && formula->IsFormula()) {
      GeometryManager()->CheckFormula(*formula, 0, 0);
    }
    *formula_ = *formula;
  } catch (...) {
    FreeParts();
    throw;
  }
}

void TFormulaPropertyOp::ApplyTo(TLink* object) {
  object->SetFormulaProperty(GetTag(), *formula_);
}

// Setting the flag makes BeforePrepare look for readers; it is cleared again there when none are
// found.
void TFormulaPropertyOp::ObjectNoted(TLink* object) {
  FailIfSpaceLow();
  SetKeepsSelection(1);
  dependantsCollected_ = 1;
  noted_.AddSource(object);
}

void TFormulaPropertyOp::CollectDependants(uint16_t walkFlag) {
  // Works on a copy, so noted_ does not grow with the targets and the collection can be repeated
  // after the new formulas are set.
  TFormulaDependants walk = noted_;
  for (TLink* target : Targets())
    walk.AddSource(target);
  if (walkFlag != 0 && GetContext() != nullptr) {
    for (TLink* object : GetContext()->Objects()) {
      if (object->FollowsGeometry() != 0) walk.AddSource(object);
    }
  }
  walk.Collect(first_, second_);
}

// Targets are switched off only when withTargets is set, because ApplyWithDependants has already
// done so itself. EndFormulaUpdate switches on every object of the context, not just those
// switched off here.
void TFormulaPropertyOp::BeginFormulaUpdate(uint16_t withTargets) {
  const std::vector<TLink*> targets = Targets();
  if (targets.empty() || GetContext() == nullptr) return;
  if (withTargets != 0) {
    for (TLink* target : targets)
      target->SetFormulaUpdate(0);
  }
  for (TLink* object : GetContext()->Objects()) {
    if (Contains(targets, object)) continue;
    if (IsKindOfSafe(object, world_class::kConstraint) || IsKindOfSafe(object, world_class::kPoint) ||
        IsKindOfSafe(object, world_class::kBody)) {
      object->SetFormulaUpdate(0);
    }
  }
}

void TFormulaPropertyOp::EndFormulaUpdate() {
  if (Targets().empty() || GetContext() == nullptr) return;
  for (TLink* object : GetContext()->Objects())
    object->SetFormulaUpdate(1);
}

void TFormulaPropertyOp::BeforePrepare() {
  TPropertyOpBase::BeforePrepare();
  if (dependantsCollected_ != 0) {
    FailIfMemoryLow();
    geometryCache_ = MakeGeometryObjectCache(1);
    if (CanUndo() != 0 && AffectsGeometry() == 0 && GeometryManager() != nullptr &&
        GeometryFlag() != 0) {
      GeometryManager()->Prepare(*TargetList(), 1, 1);
    }
    if (GetTag() == kPositionFormulaTag) {
      BeginFormulaUpdate(1);
      // A circle of formulas makes CollectDependants throw, and the updates must be switched on
      // again then too.
      const ScopeEnd end([this] { EndFormulaUpdate(); });
      CollectDependants(1);
    } else {
      CollectDependants(0);
    }
    // Nothing reads the targets: the formula is set as any other property.
    if (first_.empty() && second_.empty()) {
      dependantsCollected_ = 0;
      geometryCache_.reset();
    }
  }
  if (CanUndo() == 0) return;
  NoteChangeOfAll(Targets(), TChangeRecorder::kWholeObject);
  // The readers are recomputed along with the targets, so their state is noted as well.
  NoteChangeOfAll(first_, TChangeRecorder::kWholeObject);
  NoteChangeOfAll(second_, TChangeRecorder::kWholeObject);
  if (AffectsGeometry() == 0) NoteWorldPositions();
}

void TFormulaPropertyOp::ApplyToAll() {
  if (dependantsCollected_ == 0) {
    TPropertyOpBase::ApplyToAll();
    return;
  }
  // Stands outside the try block, so it also runs when RaiseMapped throws out of the handler.
  const ScopeEnd end([this] {
    EndFormulaUpdate();
    geometryCache_.reset();
    CloseCountDialog();
  });
  // The fresh state has started at 0, which tells RaiseMapped that a failure came before the
  // recomputation began.
  progress_ = TFormulaProgressState();
  try {
    ApplyWithDependants();
  } catch (const QVException& failure) {
    RaiseMapped(failure);
  }
}

void TFormulaPropertyOp::ApplyWithDependants() {
  const std::vector<TLink*> targets = Targets();
  for (TLink* target : targets) {
    target->SetFormulaUpdate(0);
    target->SetCachedFormula(GetTag(), *formula_, geometryCache_.get());
  }
  if (GeometryManager() != nullptr) {
    GeometryManager()->Relink(*TargetList(), 1, 1, 1, &progress_, *geometryList_);
  }
  BeginFormulaUpdate(0);
  // The new formulas may read other objects now: the order, and any circle, is found again.
  if (GetTag() != kPositionFormulaTag) CollectDependants(GeometryFlag());
  // From here on started is 1, so failures are mapped; one from relinking or from a circle found
  // above is not, except a cancelled read.
  progress_.Start(GetCommandNumber());
  if (GetContext() != nullptr) {
    GetContext()->RecomputeFormulas(first_, second_, geometryCache_.get(), FormulaProgressCheck,
                                    &progress_);
  }
}

// The order of the tests matters. A failure kept by the progress check goes before the error that
// arrived, because the check can only answer stop and the cause would otherwise be lost. A
// cancelled read or a stopped change ends as kErrNone.
void TFormulaPropertyOp::RaiseMapped(const QVException& failure) const {
  const int16_t error = failure.error();
  if (error == kErrReadCancelled) ThrowFailure(kErrNone, 0);
  if (progress_.started == 0) throw failure;
  if (progress_.failureError != 0) ThrowFailure(progress_.failureError, progress_.failureMessage);
  if (error == kErrChangeStopped) ThrowFailure(kErrNone, 0);
  if (error == kErrUnplaceable) {
    const int16_t item = Targets().size() < 2 ? kMessageOneObject : kMessageObjects;
    // The list number goes in the high 16 bits and the item in the low ones: one target gives item
    // 3, two give item 4.
    ThrowFailure(kErrUnplaceable, static_cast<int32_t>(kChangeMessageList) << 16 | item);
  }
  throw failure;
}

void TFormulaPropertyOp::AfterWork() {
  TPropertyOpBase::AfterWork();
  if (GetContext() != nullptr) GetContext()->RedrawAll(1, 1);
}

void TFormulaPropertyOp::AfterUndoRedo() {
  if (GetContext() != nullptr) {
    GetContext()->RedrawAll(1, 1);
    GetContext()->RefreshToolColours();
  }
  FlushPendingGeometry();
}

void TFormulaPropertyOp::FlushPendingGeometry() {
  TGeometryManagerHook* const manager = GeometryManager();
  if (manager != nullptr && manager->HasPendingWork() != 0) manager->Flush(0);
}

// The context's update is ended and pending geometry flushed on success and on failure alike; a
// failure also drops the cache and then goes on to the caller.
void TFormulaPropertyOp::Perform() {
  try {
    TPropertyOpBase::Perform();
  } catch (...) {
    geometryCache_.reset();
    if (GetContext() != nullptr) GetContext()->EndUpdate();
    FlushPendingGeometry();
    throw;
  }
  FlushPendingGeometry();
  if (GetContext() != nullptr) GetContext()->EndUpdate();
}

void TNumberPropertyOp::InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo,
                                  uint32_t tag, double value) {
  // The null formula skips the geometry manager's check. The value is then kept twice: as a
  // constant formula for SetCachedFormula, and as a plain number for ApplyTo.
  TFormulaPropertyOp::InitValue(commandNumber, context, canUndo, tag, nullptr);
  Formula().SetConstant(value);
  value_ = value;
}

void TNumberPropertyOp::ApplyTo(TLink* object) {
  object->SetNumberProperty(GetTag(), value_);
}

void TPositionPropertyOp::ApplyTo(TLink* object) {
  object->SetPositionProperty(GetTag(), Formula(), 0, 1);
}
