// The export road of those who know only the world (scripts): the world's export handler, its
// frame range, and an exporter made ready for one export command.

#include <algorithm>
#include <memory>
#include <vector>

#include "core/ClassRegistry.h"
#include "exchange/ExchangeClasses.h"
#include "exchange/export/DataExporter.h"
#include "exchange/export/ExportHandler.h"
#include "exchange/export/Exporter.h"
#include "exchange/export/WorldExportHandler.h"
#include "inout/meters/Output.h"
#include "model/command/CommandCore.h"
#include "model/world/WorldDisplay.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldExports.h"

namespace {

constexpr uint32_t kTagSelectionOnly = MakeTag("xpUS");
constexpr uint32_t kTagEverything = MakeTag("xpUs");
// Paths this long or longer name the file by their last part alone.
constexpr size_t kLongPath = 63;

// Only finds: a handler is made inside the command that needs it (HandlerCommand).
TLink* FindHandler(TWorldDoc& world) {
  for (TLink* object : world.Objects())
    if (object != nullptr && object->IsMemberClass(TExportHandler::kClassID)) return object;
  return nullptr;
}

// The choices an export makes on the handler to make its exporter: the kind exported and each
// kind's choice of the selection, and the kinds a handler read from an older document lacked.
// The handler files them, so they are given back when the export is done.
class TExportChoices {
 public:
  explicit TExportChoices(TExportHandler& handler)
      : handler_(handler),
        current_(handler.GetCurrentCommand()),
        kinds_(handler.ExportTypes().size()) {
    for (const auto& type : handler.ExportTypes()) {
      int16_t step = 0;
      int16_t first = 0;
      bool selectionOnly = false;
      type->GetFrameOptions(step, first, selectionOnly);
      selectionOnly_.push_back(selectionOnly);
    }
  }
  ~TExportChoices() {
    handler_.KeepFirstExportTypes(kinds_);
    handler_.SetCurrentCommand(current_);
    const auto& types = handler_.ExportTypes();
    for (size_t i = 0; i < types.size() && i < selectionOnly_.size(); ++i)
      types[i]->DoChoice(selectionOnly_[i] ? kTagSelectionOnly : kTagEverything);
  }
  TExportChoices(const TExportChoices&) = delete;
  TExportChoices& operator=(const TExportChoices&) = delete;

 private:
  TExportHandler& handler_;
  int16_t current_;
  size_t kinds_;
  std::vector<bool> selectionOnly_;
};

// A script's export is no edit the user undoes and does not mark the document, so it leaves the
// world's saved file as it was: a world that never exported borrows a handler for it and keeps
// none, and a handler the world holds gets back the choices the export made on it. A step that
// chose no kind of export wanted the world's own handler (the frame range's setter, which then
// sets the range as an edit): the world is given one, inside the command.
class TExportHandlerStep : public TSmallCommand {
 public:
  TExportHandlerStep(TWorldDoc& world, std::function<void(TLink&)> step)
      : world_(world), step_(std::move(step)) {
    Init(kCmdExport, world.GetDocument(), nullptr, nullptr);
  }
  void DoIt() override {
    if (TLink* found = FindHandler(world_)) {
      const TExportChoices givenBack(static_cast<TExportHandler&>(*found));
      step_(ExportHandlerFor(world_));
      return;
    }
    const std::unique_ptr<TExportHandler> lent = MakeLentExportHandler(world_);
    step_(*lent);
    // A step that chose no kind set what the world keeps (its frame range): the world's own
    // handler, made here, takes it.
    if (lent->GetCurrentCommand() == 0) step_(ExportHandlerFor(world_));
  }

 private:
  TWorldDoc& world_;
  std::function<void(TLink&)> step_;
};

std::unique_ptr<TCommandCore> HandlerCommand(TWorldDoc& world,
                                             std::function<void(TLink& handler)> step) {
  return std::make_unique<TExportHandlerStep>(world, std::move(step));
}

void GetFrameRange(TLink& handler, int32_t& start, int32_t& stop) {
  bool singleFrame = false;
  static_cast<TExportHandler&>(handler).GetCommandInfo(kCmdExport, start, stop, singleFrame);
}

void SetFrameRange(TLink& handler, int32_t start, int32_t stop) {
  static_cast<TExportHandler&>(handler).SetCommandInfo(kCmdExport, start, stop);
}

std::string LastPart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Exporters write what the world's objects draw; the view they are given only has to be there,
// the world's window when it has one.
void* ExportViewOf(TWorldDoc& world) {
  return world.GetDisplay() != nullptr ? static_cast<void*>(world.GetDisplay())
                                       : static_cast<void*>(&world);
}

std::unique_ptr<TCommandCore> MakeExport(TLink& link, TWorldDoc& world, int16_t command,
                                         const std::string& path, bool selectedOnly) {
  auto& handler = static_cast<TExportHandler&>(link);
  handler.AdoptWorld(&world);
  TExportType* type = handler.FindExportType(command);
  if (type == nullptr) return nullptr;
  handler.SetCurrentCommand(command);
  handler.SelectChoice(selectedOnly ? kTagSelectionOnly : kTagEverything);

  TExportFileSpec fileSpec;
  fileSpec.fileType = type->GetFileTypeTag();
  fileSpec.name.Assign(path.c_str());
  TExportNameSpec nameSpec;
  nameSpec.name.Assign((path.size() < kLongPath ? path : LastPart(path)).c_str());

  std::unique_ptr<TObject> made(CreateObjectByTag(type->GetExporterClassTag()));
  if (dynamic_cast<TExporter*>(made.get()) == nullptr) return nullptr;
  std::unique_ptr<TExporter> exporter(static_cast<TExporter*>(made.release()));
  int32_t start = -1;
  int32_t stop = -1;
  bool singleFrame = false;
  handler.GetCommandInfo(command, start, stop, singleFrame);
  // A range never set exports the frame the world shows.
  if (start < 0) start = std::max<int32_t>(world.CurrentFrame(), 0);
  if (stop < 0) stop = start;
  exporter->Init(command, &world, ExportViewOf(world), &handler, type, fileSpec, nameSpec, false,
                 start, stop);
  return exporter;
}

Handle MeterDataText(TWorldDoc& world, int16_t command, const std::vector<TLink*>& selection) {
  // Only a selection with a meter gives the world an export handler it did not have.
  const bool anyMeter = std::any_of(selection.begin(), selection.end(), [](TLink* object) {
    return dynamic_cast<TOutput*>(object) != nullptr;
  });
  if (!anyMeter) return nullptr;
  ExportHandlerFor(world);
  return MakeMeterDataText(command, &selection, &world, ExportViewOf(world));
}

}  // namespace

void InstallWorldExports() {
  TWorldExports exports;
  exports.findHandler = &FindHandler;
  exports.handlerCommand = &HandlerCommand;
  exports.getFrameRange = &GetFrameRange;
  exports.setFrameRange = &SetFrameRange;
  exports.makeExport = &MakeExport;
  exports.meterDataText = &MeterDataText;
  SetWorldExports(exports);
}
