#include "model/world/DrawingPlacement.h"

#include <memory>
#include <utility>

#include "model/filing/FollowedIdentifiers.h"
#include "model/filing/ObjectReader.h"
#include "model/world/WorldDisplay.h"
#include "model/world/WorldDoc.h"

void TDrawingPlacement::InitFromWorldText(TWorldDoc& world, std::span<const uint8_t> text,
                                          bool zoom) {
  world_ = &world;
  zoom_ = zoom;
  InitPlacing(kCmdImportDrawing, nullptr, &world, 1, 0, nullptr);
  std::unique_ptr<TObjectReader> reader =
      ReadObjects(text, 0, 0, &world, UndoRecorder(), RedoRecorder(), {});
  CompleteFollowingIdentifiers(*reader);
  SetPlaced(std::move(reader));
}

void TDrawingPlacement::AfterWork() {
  TCommandSub::AfterWork();
  // Inside the edit, so that Undo gives back the view the world had before the drawing came.
  if (!zoom_ || world_ == nullptr) return;
  if (TWorldDisplay* display = world_->GetDisplay()) display->ZoomToExtents();
}
