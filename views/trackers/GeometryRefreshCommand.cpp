/*
 * Refreshes geometry as a command whose stages share objects_ and records_. InitRefresh stores the
 * links, BeforePrepare notes them for undo, AfterPrepare hands them to the geometry manager and
 * keeps the record it returns, and AfterWork updates placements, has the manager drop the objects
 * and redraws. A non-null records_ tells AfterWork that there is something to take back from the
 * manager. The static helpers let a caller find out beforehand whether a refresh is needed.
 */
#include "views/trackers/GeometryRefreshCommand.h"

#include <utility>

#include "core/List.h"
#include "model/GeometryManagerHook.h"
#include "model/Thing.h"
#include "model/command/ActionContext.h"
#include "model/filing/ChangeRecorder.h"
#include "simulation/GeometryManager.h"

namespace {

// Answers null for a null world too, so callers need to test only the result.
TGeometryManagerHook* ManagerOf(TActionContext* world) {
  return world != nullptr ? GeometryManagerOf(world->FindItem(kGeometryManagerTag)) : nullptr;
}

}  // namespace

std::vector<TLink*> TGeometryRefreshCommand::SelectionOf(TActionContext* world) {
  std::vector<TLink*> links;
  TList* selection = world != nullptr ? world->CurrentSelection() : nullptr;
  if (selection == nullptr) return links;
  // The list counts from 1, and entries that are not links are left out, so the result can be
  // shorter than the selection.
  for (int32_t i = 1; i <= selection->GetCount(); ++i)
    if (auto* object = dynamic_cast<TLink*>(selection->At(i))) links.push_back(object);
  return links;
}

TGeometryRefreshCommand::TGeometryRefreshCommand() = default;

TGeometryRefreshCommand::~TGeometryRefreshCommand() = default;

void TGeometryRefreshCommand::InitRefresh(int16_t commandNumber, TActionContext* world,
                                          TCommandView* target) {
  InitRefresh(commandNumber, world, target, SelectionOf(world));
}

void TGeometryRefreshCommand::InitRefresh(int16_t commandNumber, TActionContext* world,
                                          TCommandView* target, std::vector<TLink*> objects) {
  target_ = target;
  records_.reset();
  InitAction(commandNumber, target, world, 1);
  objects_ = std::move(objects);
}

std::vector<TLink*> TGeometryRefreshCommand::JoinedTo(const std::vector<TLink*>& objects) {
  std::vector<TLink*> joined;
  TGeometryAssembly* assembly = InstalledGeometryAssembly();
  // With no assembly installed, or no objects given, the result stays empty and IsNeededFor
  // answers false.
  if (assembly != nullptr && !objects.empty()) assembly->CollectJoined(objects, joined);
  return joined;
}

bool TGeometryRefreshCommand::IsNeededFor(TActionContext* world,
                                          const std::vector<TLink*>& objects) {
  return ManagerOf(world) != nullptr && !JoinedTo(objects).empty();
}

bool TGeometryRefreshCommand::IsNeededFor(TActionContext* world) {
  return IsNeededFor(world, SelectionOf(world));
}

void TGeometryRefreshCommand::BeforePrepare() {
  TActionBase::BeforePrepare();
  if (CanUndo() == 0 || objects_.empty()) return;
  NoteChangeOfAll(objects_, TChangeRecorder::kWholeObject);
}

void TGeometryRefreshCommand::AfterPrepare() {
  TActionBase::AfterPrepare();
  // Once the before-images are written, the manager brings the joined geometry along.
  TGeometryManagerHook* manager = ManagerOf(GetContext());
  // Any of these early returns leaves records_ null; AfterWork then skips the manager but still
  // updates the placements.
  if (CanUndo() == 0 || objects_.empty()) return;
  if (target_ == nullptr || manager == nullptr) return;
  TList list;
  list.IList();
  for (TLink* object : objects_)
    list.InsertLast(object);
  records_ = manager->AddObjects(list);
  // Empties only the temporary list: the objects live on, and AfterWork still goes through them in
  // objects_.
  list.DeleteAll();
  if (records_) manager->RefreshRecord(*records_);
}

void TGeometryRefreshCommand::AfterWork() {
  for (TLink* object : objects_)
    if (auto* thing = dynamic_cast<TThing*>(object)) thing->PlacementChanged();
  if (records_) {
    // The manager is looked up again and may be gone by now; the record is released either way.
    if (TGeometryManagerHook* manager = ManagerOf(GetContext())) manager->RemoveObjects();
    records_.reset();
  }
  if (target_ != nullptr && GetContext() != nullptr) GetContext()->RedrawAll(1, 1);
  TActionBase::AfterWork();
}
