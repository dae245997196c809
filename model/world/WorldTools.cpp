/*
 * Switches the world's current tool and lends out the command object that tracks it. SetMode
 * records the tool and fetches its tracker through TrackerForTool, which makes one on first need
 * and keeps it in toolTrackers_. It then tells the shower and the view objects. The world owns a
 * waiting tracker until TakeToolTracker hands it to the caller, so toolTracker_ is only a borrowed
 * pointer into that list.
 */
#include <algorithm>
#include <utility>

#include "core/Failure.h"
#include "model/command/CommandCore.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldParticipants.h"

namespace {

// A tool whose resource holds no object, or whose object makes no tracker.
constexpr int16_t kErrNoToolTracker = -25005;

// One shower serves every world; it is null until SetToolShower is called, and ShowTool then does
// nothing.
TWorldDoc::ToolShower& Shower() {
  static TWorldDoc::ToolShower shower = nullptr;
  return shower;
}

}  // namespace

bool TWorldDoc::IsCreationTool(int16_t tool) {
  return tool >= kFirstCreationTool && tool <= kLastCreationTool;
}

bool TWorldDoc::IsToolCommand(int16_t command) {
  return (command >= kSelectionTool && command <= kPartTool) || IsCreationTool(command);
}

void TWorldDoc::SetMode(int16_t tool, int16_t argument) {
  // A tool that makes or changes objects could not finish its work in low memory.
  if (tool != kSelectionTool && IsMemoryLow()) {
    tool = kSelectionTool;
    argument = 2;
  }
  // Saved before SetCurrentTool overwrites it, since the test for an unchanged tool below compares
  // against it.
  previousTool_ = GetCurrentTool();
  previousToolArgument_ = toolArgument_;
  SetCurrentTool(tool);
  toolArgument_ = argument;
  // Objects cannot be made while they move.
  if (UsesToolTracker(tool)) {
    StopRunning();
    toolTracker_ = TrackerForTool(tool);
  } else {
    toolTracker_ = nullptr;
  }
  // A point marked for the old tool means nothing to the new one; vertex editing keeps it.
  if (tool != kRotateTool && pendingPointClearer_) pendingPointClearer_();
  // Choosing the same tool with the same argument again still refreshes the tracker above, but
  // notifies nobody.
  if (tool == previousTool_ && argument == previousToolArgument_) return;
  ShowTool();
  // Iterates over a copy, so an observer may change the world's view list while being told.
  const std::vector<TLink*> observers = ViewObjects();
  for (TLink* object : observers) {
    if (auto* observer = dynamic_cast<TToolObserver*>(object))
      observer->ToolChanged(tool, argument);
  }
}

void TWorldDoc::SetToolShower(ToolShower shower) {
  Shower() = shower;
}

void TWorldDoc::ShowTool() const {
  if (Shower() != nullptr) Shower()(GetCurrentTool());
}

void TWorldDoc::SetToolTrackerMaker(ToolTrackerMaker maker) {
  toolTrackerMaker_ = std::move(maker);
  // Dropped first, because clearing the list destroys the tracker it points to.
  toolTracker_ = nullptr;
  toolTrackers_.clear();
}

TCommandCore* TWorldDoc::TrackerForTool(int16_t tool) {
  for (const std::unique_ptr<TCommandCore>& waiting : toolTrackers_)
    if (waiting->GetCommandNumber() == tool) return waiting.get();
  if (!toolTrackerMaker_) ThrowFailure(kErrNoToolTracker, 0);
  std::unique_ptr<TCommandCore> tracker = toolTrackerMaker_(tool);
  if (!tracker) ThrowFailure(kErrNoToolTracker, 0);
  // Taken before the move below empties the unique_ptr.
  TCommandCore* answer = tracker.get();
  // Goes before the first higher number: with 3 and 7 waiting, tool 5 lands between them.
  const auto at = std::find_if(toolTrackers_.begin(), toolTrackers_.end(),
                               [tool](const std::unique_ptr<TCommandCore>& waiting) {
                                 return waiting->GetCommandNumber() > tool;
                               });
  toolTrackers_.insert(at, std::move(tracker));
  return answer;
}

// Returns null for a tracker not waiting here; once one is taken, the next request for its tool
// makes another.
std::unique_ptr<TCommandCore> TWorldDoc::TakeToolTracker(TCommandCore* tracker) {
  toolTracker_ = nullptr;
  const auto at = std::find_if(
      toolTrackers_.begin(), toolTrackers_.end(),
      [tracker](const std::unique_ptr<TCommandCore>& waiting) { return waiting.get() == tracker; });
  if (tracker == nullptr || at == toolTrackers_.end()) return nullptr;
  std::unique_ptr<TCommandCore> taken = std::move(*at);
  toolTrackers_.erase(at);
  return taken;
}
