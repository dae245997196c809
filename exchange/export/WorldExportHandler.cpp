/*
 * Supplies a world's export handler, either the one kept among the world's objects, made on first
 * demand, or a separate one owned by the caller, and fills in whichever export types it lacks.
 */
#include "exchange/export/WorldExportHandler.h"

#include <memory>

#include "exchange/dxf/DXFExportType.h"
#include "exchange/export/DataExportType.h"
#include "exchange/export/ExportHandler.h"
#include "exchange/video/VideoExportType.h"
#include "model/world/ObjectNumbering.h"
#include "model/world/WorldDoc.h"

namespace {

// The lookup goes by command, not by tag, so a type already serving the command keeps its settings
// and repeated calls add nothing.
template <typename Type>
void AddTypeIfMissing(TExportHandler& handler, int16_t command, uint32_t tag) {
  if (handler.FindExportType(command) != nullptr) return;
  auto type = std::make_unique<Type>();
  type->Init(tag, &handler);
  handler.AddExportType(std::move(type));
}

TExportHandler* FindHandler(TWorldDoc& world) {
  for (TLink* object : world.Objects())
    if (object != nullptr && object->IsMemberClass(TExportHandler::kClassID))
      return static_cast<TExportHandler*>(object);
  return nullptr;
}

void AddEveryType(TExportHandler& handler) {
  AddTypeIfMissing<TDataExportType>(handler, kCmdExportMeterData, kTagDataExportType);
  AddTypeIfMissing<TDXFExportType>(handler, kCmdExportDxfFrame, kTagDxfExportType);
  AddTypeIfMissing<TVideoExportType>(handler, kCmdExportVideo, kTagVideoExportType);
}

}  // namespace

// The lent handler never joins the world's objects, so ExportHandlerFor does not find it, and
// settings changed in it go when the caller drops it.
std::unique_ptr<TExportHandler> MakeLentExportHandler(TWorldDoc& world) {
  auto lent = std::make_unique<TExportHandler>();
  lent->Initialize();
  lent->AdoptWorld(&world);
  AddEveryType(*lent);
  return lent;
}

TExportHandler& ExportHandlerFor(TWorldDoc& world) {
  TExportHandler* handler = FindHandler(world);
  if (handler == nullptr) {
    auto made = std::make_unique<TExportHandler>();
    made->Initialize();
    // A number another object holds would be renumbered when the world is read again.
    made->SetIdentifier(FreeIdentifier(world));
    // Taken before the move below, which leaves made null.
    handler = made.get();
    // The handler takes no part in a run: the frames recorded so far are what it exports.
    world.SetResetGuard(1);
    world.AdoptObject(std::move(made));
    world.SetResetGuard(0);
  }
  // Done for a found handler too, which may lack some of the types.
  handler->AdoptWorld(&world);
  AddEveryType(*handler);
  return *handler;
}
