/*
 * Owns the objects of a world, sorts them by role as they join, and answers the world's properties
 * by tag. AdoptObject takes ownership first, and then AdoptChild enters the object in the role
 * lists and introduces it to the listeners and watchers already there. RemoveObject goes the other
 * way, and the object lives until everything that points to it has been told. The role lists hold
 * bare pointers into owned_, so a list filled in AdoptChild must also be cleared in ForgetObject.
 * Property calls handle the world's own tags and pass others to the base. Two hooks, shared by all
 * worlds, supply the velocity option's effect and the view's grid spacing.
 */
#include "model/world/WorldDoc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Failure.h"
#include "model/WorldClassIds.h"
#include "model/command/CommandCore.h"
#include "model/filing/ObjectReader.h"
#include "model/world/Joiner.h"
#include "model/world/ObjectNumbering.h"
#include "model/world/RunCommand.h"
#include "model/world/WorldDisplay.h"
#include "model/world/WorldParticipants.h"
#include "model/world/WorldSettings.h"
#include "model/world/WorldVectorSettings.h"
#include "model/world/WorldWrites.h"

namespace {

constexpr uint32_t kTagSkipFrames = MakeTag("sk p");
constexpr uint32_t kTagTracking = MakeTag("st b");
constexpr uint32_t kTagVelocityOption = MakeTag("svvP");

// The hook lives in a function's static and is handed out by reference, so the setter can assign
// through it. It is one for all worlds and null until set.
TWorldDoc::VelocityOptionHook& VelocityOptionApplier() {
  static TWorldDoc::VelocityOptionHook hook = nullptr;
  return hook;
}

TWorldDoc::ViewSpacingHook& ViewSpacingReader() {
  static TWorldDoc::ViewSpacingHook hook = nullptr;
  return hook;
}
constexpr uint32_t kTagScale = MakeTag("zSca");
constexpr uint32_t kTagViewWidth = MakeTag("zWin");
constexpr uint32_t kTagZoomToExtent = MakeTag("zExt");

constexpr double kDefaultSnapDistance = 0.1;

// The stored block that holds a property of the world, 0 for one it keeps nowhere of its own.
// The view (scale and place, which zooming to fit changes too) is the view block; the window's
// furniture is the window block; the tracks' and the background's switches go with the run
// settings.
int16_t BlockOfProperty(uint32_t tag) {
  switch (tag) {
    case kTagSkipFrames:
    case kTagTracking:
    case kTagTrackThreads:
    case kTagBackground:
      return kBlockWorldRunSettings;
    case kTagScale:
    case kTagViewWidth:
    case kTagZoomToExtent:
      return kBlockWorldView;
    case kTagScrollBars:
    case kTagInlineHelp:
    case kTagFrameIndicator:
    case kTagHelpLine:
    case kTagGridLines:
    case kTagRulers:
    case kTagCoordinates:
    case kTagOutputDisplay:
      return kBlockWorldWindow;
    default:
      return 0;
  }
}

// Appends the object unless it is there already, so the list keeps the order of joining and one
// erase is enough to forget an object.
void AddOnce(std::vector<TLink*>& list, TLink* object) {
  if (std::find(list.begin(), list.end(), object) == list.end()) list.push_back(object);
}

}  // namespace

void TWorldObjectOwner::InvalidateArea(const MacRect& area) {
  if (world_.GetDisplay() != nullptr) world_.GetDisplay()->InvalidateArea(area);
}

TWorldDoc::TWorldDoc() { RegisterWatchedWorld(*this); }

TWorldDoc::~TWorldDoc() {
  // The closing flag is set before the watchers are told, and they and the running commands are
  // told while the world still has its objects.
  ForgetWatchedWorld(*this);
  SetClosing(1);
  NotifyWatchers(&TWorldWatcher::WorldGone);
  for (TCommand* command : running_)
    command->ForgetWorld();
  running_.clear();
  firstRunning_ = nullptr;
  // The objects go before the world's lists: each tells the objects linked to it.
  while (!owned_.empty()) {
    // The object leaves owned_ before it is destroyed at the end of the pass, so a walk over
    // owned_ in the meantime does not meet it. The last one to join goes first.
    std::unique_ptr<TLink> object = std::move(owned_.back());
    owned_.pop_back();
    object->SetOwner(nullptr);
    RemoveDependent(object.get());
  }
  FreeHandleIfAny(inputBuffer_);
}

// Sets the starting values, empties the lists and then reads the default objects. The lists must
// be emptied before the read, because adopting the defaults fills them again.
void TWorldDoc::InitWorld(int16_t) {
  stopFrame_ = kNoStopFrame;
  clickWord_ = 1;
  dropOldFrames_ = 1;
  askBeforeDropping_ = 1;
  outputDisplay_ = 2;
  doublePrecision_ = 1;
  selectionMarksStale_ = 1;
  windowStateWord_ = 1;
  angleSnap_ = 1;
  useStoredDistance_ = 1;
  snapDistance_ = kDefaultSnapDistance;
  Initialize();
  SetIdentifier(kWorldIdentifier);
  Str255 number;
  NumToString(kWorldIdentifier, number);
  SetNumberText(Str31(number.AsCString()));
  running_.clear();
  frameListeners_.clear();
  memberWatchers_.clear();
  // The world is the first entry of its own pause controls; objects of that class join after it.
  pauseControls_.assign(1, this);
  inputs_.clear();
  outputs_.clear();
  otherGadgets_.clear();
  viewObjects_.clear();
  extraList_.clear();
  // A buffer from an earlier call is freed before a new one is allocated.
  inputBuffer_ = FreeHandleIfAny(inputBuffer_);
  inputBuffer_ = AllocHandle(kInitialInputBytes);
  inputCount_ = 0;
  // Forgetting the old anchor first lets the test below tell whether this read, and not an earlier
  // one, brought the world's settings block.
  ResetForDefaults();
  auto reader = ReadDefaultObjects(kWorldDefaultsResource, this);
  AdoptObjects(reader->TakeObjects());
  if (GetDefaultsAnchor() == nullptr) ThrowFailure(kErrNoDefaults, 0);
  joiner_ = std::make_unique<TJoiner>();
  joiner_->InitJoiner(this);
}


// Objects ------------------------------------------------------------------------------------

void TWorldDoc::AdoptObjects(std::vector<std::unique_ptr<TLink>> objects) {
  // Each object is adopted by itself, so ten objects send ten change notices.
  for (auto& object : objects)
    AdoptObject(std::move(object));
}

// Takes ownership of the object and makes it known to the world; a null one is ignored. It must be
// in owned_ before AdoptChild runs, since the walks there go over owned_ and leave out the
// newcomer by comparing pointers.
void TWorldDoc::AdoptObject(std::unique_ptr<TLink> object) {
  if (!object) return;
  // The reference is taken before the move, which leaves the unique_ptr empty.
  TLink& adopted = *object;
  owned_.push_back(std::move(object));
  adopted.SetOwner(&objectOwner_);
  AddDependent(&adopted);
  AdoptChild(adopted);
  WorldChanged();
  NotifyWatchers(&TWorldWatcher::WorldObjectsChanged);
}

// Files a joining object under each role it has and introduces it to the objects that follow
// others. For the engine and the unit handler the latest to join replaces the earlier one, while
// the vector handler stays the first.
void TWorldDoc::AdoptChild(TLink& object) {
  if (object.IsMemberClass(world_class::kEngine)) {
    engineObject_ = &object;
    if (RunBridgeHooks().engineFor != nullptr) engine_ = RunBridgeHooks().engineFor(object);
  }
  if (object.IsMemberClass(world_class::kUnitHandler)) unitHandler_ = &object;
  // One settings object per world: the first that joins stays, and hears of every object that
  // joins after it.
  auto* vectorSettings = dynamic_cast<TWorldVectorSettings*>(vectorHandler_);
  if (object.IsMemberClass(world_class::kVectorHandler) && vectorHandler_ == nullptr) {
    vectorHandler_ = &object;
    if (auto* joined = dynamic_cast<TWorldVectorSettings*>(&object)) joined->JoinedWorld(*this);
  } else if (vectorSettings != nullptr) {
    // A second vector handler also comes here and is reported to the first like any other object.
    vectorSettings->ObjectJoined(*this, object);
  }
  // Only a preference that is on reaches a joining object: one read from a document keeps the
  // options it was stored with.
  if (velocityOption_ != 0 && VelocityOptionApplier() != nullptr)
    VelocityOptionApplier()(object, velocityOption_);
  // A new listener hears of every object already owned, and the loop after this block tells the
  // earlier listeners of the newcomer. So a listener and an object meet whichever of them joins
  // first.
  if (object.IsMemberClass(world_class::kFrameListener)) {
    AddOnce(frameListeners_, &object);
    if (auto* listener = dynamic_cast<TFrameListener*>(&object)) {
      for (const auto& owned : owned_) {
        if (owned.get() != &object) listener->ObjectInWorld(*this, *owned);
      }
    }
  }
  for (TLink* other : frameListeners_) {
    auto* listener = dynamic_cast<TFrameListener*>(other);
    if (other != &object && listener != nullptr) listener->ObjectInWorld(*this, object);
  }
  TellMemberWatchers(object);
  if (object.IsMemberClass(world_class::kPauseControl)) AddOnce(pauseControls_, &object);
  // The chain puts an object in one list at most: an input that is also a gadget counts as an
  // input only.
  if (object.IsMemberClass(world_class::kInput)) {
    AddOnce(inputs_, &object);
  } else if (object.IsMemberClass(world_class::kMeter)) {
    AddOnce(outputs_, &object);
  } else if (object.IsMemberClass(world_class::kGadget)) {
    AddOnce(otherGadgets_, &object);
  }
  if (const auto* participant = dynamic_cast<const TFrameParticipant*>(&object)) {
    // The number of fixed frame values decides the list: 3 goes to bodies_, 8 to eightValue_, and
    // any other number to neither.
    if (participant->FixedFrameValues() == 3) AddOnce(bodies_, &object);
    if (participant->FixedFrameValues() == 8) AddOnce(eightValue_, &object);
  }
}

// The same two-way introduction as for frame listeners, for objects that are member watchers: a
// new watcher hears of the objects present, and the earlier watchers hear of the new object.
void TWorldDoc::TellMemberWatchers(TLink& object) {
  if (auto* watcher = dynamic_cast<TMemberWatcher*>(&object)) {
    AddOnce(memberWatchers_, &object);
    for (const auto& owned : owned_)
      if (owned.get() != &object) watcher->ObjectInWorld(*this, *owned);
  }
  // Objects are added above only after this same cast has succeeded, so its result is used without
  // a null test.
  for (TLink* other : memberWatchers_)
    if (other != &object) dynamic_cast<TMemberWatcher*>(other)->ObjectInWorld(*this, object);
}

// Clears the world's bare pointers to an object. The object itself is only compared and not used.
// With the engine object goes the solver engine made for it, and once the vector handler is gone
// the next one to join can take its place.
void TWorldDoc::ForgetObject(TLink* object) {
  for (auto* list : {&viewObjects_, &pauseControls_, &inputs_, &outputs_, &otherGadgets_,
                     &bodies_, &eightValue_, &frameListeners_, &memberWatchers_})
    std::erase(*list, object);
  if (engineObject_ == object) {
    engineObject_ = nullptr;
    engine_.reset();
  }
  if (unitHandler_ == object) unitHandler_ = nullptr;
  if (vectorHandler_ == object) vectorHandler_ = nullptr;
  if (pendingObject_ == object) pendingObject_ = nullptr;
  if (tableLoader_ == object) tableLoader_ = nullptr;
  std::erase(extraList_, object);
}

void TWorldDoc::StartDocumentRead() {
  SanctionWorldWrites();
  metFirstHistory_ = 0;
  DropDefaultWorldObjects();
}

void TWorldDoc::DropDefaultWorldObjects() {
  // The world's settings objects are numbered from the world's own identifier on, and the
  // engine takes the run settings of every document; every other object is one that a
  // document numbers and keeps itself (even one whose class this program does not know).
  std::vector<TLink*> dropped;
  for (const auto& owned : owned_) {
    if (owned->GetIdentifier() < kWorldIdentifier && !owned->IsMemberClass(world_class::kEngine))
      dropped.push_back(owned.get());
  }
  // The objects are collected first because RemoveObject erases from owned_, which would break a
  // loop running over it.
  for (TLink* object : dropped) RemoveObject(object);
}

bool TWorldDoc::ShowsRecordedFrame() {
  const TFrameStore* store = GetStore();
  return frameShown_ != 0 && store != nullptr && store->CurrentFrame() >= 0;
}

// Takes an object out of the world and destroys it on return, so the caller's pointer is dead
// afterwards. An object the world does not own is ignored. The order matters: the vector settings
// hear of it while it is still owned, then the lists forget it, then the objects linked to it are
// told.
void TWorldDoc::RemoveObject(TLink* object) {
  const auto it = std::find_if(owned_.begin(), owned_.end(),
                               [object](const auto& owned) { return owned.get() == object; });
  if (it == owned_.end()) return;
  if (auto* vectorSettings = dynamic_cast<TWorldVectorSettings*>(vectorHandler_)) {
    if (vectorHandler_ == object)
      vectorSettings->LeavingWorld(*this);
    else
      vectorSettings->ObjectLeaving(*this, *object);
  }
  // This local keeps the object alive through the calls below, which still use its address and its
  // links.
  std::unique_ptr<TLink> removed = std::move(*it);
  owned_.erase(it);
  NoteNumberAside(*this, removed->GetIdentifier());
  removed->SetOwner(nullptr);
  ForgetObject(object);
  // The geometry manager keeps no object that left.
  if (geometryManager_ && geometryManager_->IsMemberClass(TLink::kClassID))
    static_cast<TLink*>(geometryManager_.get())->ObjectRemoved(object);
  // Everything linked to the object forgets it (groups drop their entries).
  for (TLink* linked : removed->Linked())
    linked->ObjectRemoved(object);
  // The world drops its own references as well; TWorldBase::ObjectRemoved takes the object out of
  // the selection.
  ObjectRemoved(object);
  WorldChanged();
  NotifyWatchers(&TWorldWatcher::WorldObjectsChanged);
}

// Returns a copy of the pointers in the world's order. A caller may add or remove objects while
// walking it, but must not use an entry that has been removed since.
std::vector<TLink*> TWorldDoc::Objects() const {
  std::vector<TLink*> objects;
  objects.reserve(owned_.size());
  for (const auto& object : owned_)
    objects.push_back(object.get());
  return objects;
}

// The front is the end of owned_. With A B C D and B and D selected, moving to the front gives A C
// B D, and moving to the back gives B D A C.
void TWorldDoc::MoveSelection(bool toFront) {
  const std::vector<TLink*>& selected = Selection();
  if (selected.empty()) return;
  const auto isSelected = [&selected](const std::unique_ptr<TLink>& object) {
    return std::find(selected.begin(), selected.end(), object.get()) != selected.end();
  };
  // A stable partition keeps the order within the moved and within the other objects.
  if (toFront) {
    std::stable_partition(owned_.begin(), owned_.end(),
                          [&isSelected](const auto& object) { return !isSelected(object); });
  } else {
    std::stable_partition(owned_.begin(), owned_.end(), isSelected);
  }
  // The objects linked to the world, which scripts walk, take the order the world keeps and
  // writes its objects in: one order, however it is read.
  std::vector<TLink*> moved;
  // Only objects linked to the world are moved in its list; an index of -1 means the object is not
  // in it.
  for (const auto& object : owned_)
    if (isSelected(object) && GetIdentityIndex(object.get()) != -1) moved.push_back(object.get());
  // Inserting at the head turns the order round, so the objects are taken last first: D and then B
  // go in, and the list begins B D.
  if (!toFront) std::reverse(moved.begin(), moved.end());
  for (TLink* object : moved) {
    Delete(object);
    if (toFront)
      InsertLast(object);
    else
      InsertFirst(object);
  }
  TWorldBase::Changed();
}

// The world answers to its own identifier, before any object is looked at. Otherwise the first
// object in the world's order with that number is returned, or null.
TLink* TWorldDoc::FindObject(int32_t identifier) const {
  if (identifier == GetIdentifier()) return const_cast<TWorldDoc*>(this);
  for (const auto& object : owned_) {
    if (object->GetIdentifier() == identifier) return object.get();
  }
  return nullptr;
}

void TWorldDoc::UpdateViewObject(TLink* object, uint16_t add) {
  if (object == nullptr) return;
  if (add != 0) {
    AddOnce(viewObjects_, object);
    return;
  }
  std::erase(viewObjects_, object);
}

void TWorldDoc::SetEngine(std::unique_ptr<TSolverEngine> engine) {
  engine_ = std::move(engine);
  // The new engine has not been handed this world yet, so the world counts as not loaded.
  solverWorldLoaded_ = 0;
}

void TWorldDoc::DocumentChanged() {
  if (GetDocument() == nullptr) return;
  GetDocument()->SetChangeCount(GetDocument()->GetChangeCount() + 1);
}

// Properties ---------------------------------------------------------------------------------

uint16_t TWorldDoc::GetShortProperty(uint32_t tag, uint16_t& value, void* extra) {
  if (tag == kTagSkipFrames) {
    value = static_cast<uint16_t>(GetSkipFrames());
    return 1;
  }
  if (tag == kTagTracking) {
    value = static_cast<uint16_t>(GetTrackingWord());
    // Here extra, when given, must point to a uint16_t. It receives 1 for a tracking word of 1 or
    // more and 0 otherwise, the same answer GetFlagProperty gives.
    if (extra != nullptr) *static_cast<uint16_t*>(extra) = GetTrackingWord() >= 1 ? 1 : 0;
    return 1;
  }
  if (GetViewSetting(tag, value) != 0) return 1;
  return TWorldBase::GetShortProperty(tag, value, extra);
}

void TWorldDoc::SetShortProperty(uint32_t tag, uint16_t value) {
  if (tag == kTagSkipFrames) return SetSkipFrames(static_cast<int16_t>(value));
  if (tag == kTagTracking) return SetTrackingWord(static_cast<int16_t>(value));
  if (SetViewSetting(tag, value) != 0) return;
  TWorldBase::SetShortProperty(tag, value);
}

uint16_t TWorldDoc::GetIntProperty(uint32_t tag, int32_t& value, void* extra) {
  if (tag != kTagSkipFrames && tag != kTagTracking)
    return TWorldBase::GetIntProperty(tag, value, extra);
  uint16_t shortValue = 0;
  GetShortProperty(tag, shortValue, nullptr);
  // Going through int16_t brings back the sign: a word of -1 travels as 65535 and comes out as -1
  // again.
  value = static_cast<int16_t>(shortValue);
  return 1;
}

void TWorldDoc::SetIntProperty(uint32_t tag, int32_t value) {
  if (tag != kTagSkipFrames && tag != kTagTracking) return TWorldBase::SetIntProperty(tag, value);
  // Values are held to 0 to 99 before they are narrowed, so 150 becomes 99 and -5 becomes 0.
  // SetShortProperty itself has no such limit for these two tags.
  SetShortProperty(tag, static_cast<uint16_t>(std::clamp<int32_t>(value, 0, 99)));
}

void TWorldDoc::ReportPropertyBlocks(uint32_t tag, uint16_t& found, BlockCallback blockCallback,
                                     ObjectCallback objectCallback, void* blockContext,
                                     void* objectContext) {
  const int16_t block = BlockOfProperty(tag);
  // A tag without a block of the world's own is left to the base, with both callbacks.
  if (block == 0) {
    TWorldBase::ReportPropertyBlocks(tag, found, blockCallback, objectCallback, blockContext,
                                     objectContext);
    return;
  }
  // The window block is written from the settings: they take what the window shows first, so
  // that the image holds the window as it is (its grid, its furniture, its place).
  if (block == kBlockWorldWindow) TakeWindowSettings();
  blockCallback(block, blockContext);
}

// Setting the hook changes no object by itself. It takes effect when the option is next set, or
// when an object joins a world whose option is on.
void TWorldDoc::SetVelocityOptionHook(VelocityOptionHook hook) {
  VelocityOptionApplier() = hook;
}

void TWorldDoc::SetFlagProperty(uint32_t tag, uint16_t value) {
  if (tag != kTagVelocityOption) {
    TWorldBase::SetFlagProperty(tag, value);
    return;
  }
  // The choice is kept even without a hook, so that objects joining later can still get it.
  // Switching the option off reaches the objects present too, whereas a joining object is only
  // told of an option that is on.
  velocityOption_ = value != 0 ? 1 : 0;
  if (VelocityOptionApplier() == nullptr) return;
  for (TLink* object : Objects()) {
    if (object != nullptr) VelocityOptionApplier()(*object, velocityOption_);
  }
}

uint16_t TWorldDoc::GetFlagProperty(uint32_t tag, uint16_t& value, void* extra) {
  if (tag == kTagVelocityOption) {
    value = velocityOption_;
    return 1;
  }
  if (tag == kTagTracking) {
    value = GetTrackingWord() >= 1 ? 1 : 0;
    return 1;
  }
  return TWorldBase::GetFlagProperty(tag, value, extra);
}

uint16_t TWorldDoc::GetNumberProperty(uint32_t tag, double& value, void* extra) {
  if (tag == kTagScale) {
    value = Scale().GetValue() / kPixelsPerMetre;
    return 1;
  }
  if (tag == kTagViewWidth) {
    const double scale = Scale().GetValue();
    // The width in metres is the view's pixels over pixels per metre: 1000 pixels at a scale of
    // 500 show 2 metres. A scale of 0 or less gives 0 instead of a division.
    value = scale > 0.0 ? viewWidth_ / scale : 0.0;
    return 1;
  }
  return TWorldBase::GetNumberProperty(tag, value, extra);
}

uint16_t TWorldDoc::GetRangedNumber(uint32_t tag, double& value, double& lowest, double& highest,
                                    int32_t&) {
  // Only the scale has a range here; for other tags the answer is 0 and the outputs are left as
  // they were.
  if (tag != kTagScale) return 0;
  GetNumberProperty(tag, value, nullptr);
  lowest = kSmallestScale;
  highest = kLargestScale;
  return 1;
}

void TWorldDoc::SetNumberProperty(uint32_t tag, const double& value) {
  // A scale outside its range, which the View dialog refuses, is ignored whatever sets it (a
  // script, a width), as a scale of 0 or less is; so is a width of 0 or less, which has no scale.
  const auto inRange = [](double factor) {
    // A value that is no number fails both comparisons and so is ignored too.
    return factor >= kSmallestScale && factor <= kLargestScale;
  };
  if (tag == kTagScale) {
    if (inRange(value)) SetScale(kPixelsPerMetre * value);
    return;
  }
  if (tag == kTagViewWidth) {
    // Setting a width solves for the scale that shows it: 4 metres across 1000 pixels need 250
    // pixels per metre. The range test is made on the factor, as for a scale set directly.
    if (value > 0.0 && inRange(viewWidth_ / value / kPixelsPerMetre)) SetScale(viewWidth_ / value);
    return;
  }
  TWorldBase::SetNumberProperty(tag, value);
}

bool TWorldDoc::SetScale(double scale) {
  // Written as a negated comparison so that a value that is no number is refused along with 0 and
  // negative scales.
  if (!(scale > 0.0) || !std::isfinite(scale)) return false;
  // The view shown is the one to zoom; a world without one keeps the scale for the next view.
  if (display_ == nullptr || !display_->SetViewScale(scale)) Scale().SetConstant(scale);
  Changed();
  return true;
}

// Small operations -----------------------------------------------------------------------------

double TWorldDoc::RotationStep() const {
  // Half a turn over 36 is 5 degrees; a step of 0 means rotation does not snap.
  return angleSnap_ != 0 ? std::numbers::pi / 36.0 : 0.0;
}

double TWorldDoc::DuplicateLength() const {
  constexpr double kHalfStepPixels = 6.0;
  const double scale = Scale().GetValue();
  // Six pixels turned into metres, so the offset looks the same at any zoom: at 600 pixels per
  // metre it is 0.01 metre. Without a usable scale it is worked out as at scale 1.
  return scale > 0.0 ? kHalfStepPixels / scale : kHalfStepPixels / kPixelsPerMetre;
}

// With snapping on, useStoredDistance_ at 0 selects snapDistance_, and any other value selects the
// view's spacing. With snapping off the view's fine spacing is used. InitWorld sets both switches
// to 1, so a new world starts with the view's spacing.
double TWorldDoc::SnappingDistance() const {
  if (angleSnap_ != 0 && useStoredDistance_ == 0) return snapDistance_;
  double spacing = 0.0;
  double fine = 0.0;
  const ViewSpacingHook hook = ViewSpacingReader();
  // Without a hook, or when the hook has no spacing to give, the distance is 1.
  if (hook == nullptr || !hook(*this, spacing, fine)) return 1.0;
  return angleSnap_ != 0 ? spacing : fine;
}

void TWorldDoc::SetViewSpacingHook(ViewSpacingHook hook) { ViewSpacingReader() = hook; }

bool TWorldDoc::IsReadyToPlay() const {
  return canPlay_ != 0 && GetStore() != nullptr && GetStore()->FrameCount() >= 1;
}

void TWorldDoc::ClearMarks() {
  marksWord_ = 0;
  // The list starts with the world itself, and its entries need not be frame participants; the
  // cast passes over those that are not.
  for (TLink* member : pauseControls_) {
    if (auto* participant = dynamic_cast<TFrameParticipant*>(member))
      participant->MarkFrames(-1, 0, -1);
  }
}
