#include "bodies/vectors/DocumentVectorWorld.h"

#include "core/ClassRegistry.h"
#include "model/world/ObjectNumbering.h"
#include "model/world/WorldDoc.h"

TGlobalVectorHandler* TDocumentVectorWorld::GetVectorHandler() {
  return dynamic_cast<TGlobalVectorHandler*>(world_.GetVectorHandlerObject());
}

TGlobalVectorHandler* TDocumentVectorWorld::MakeVectorHandler() {
  if (world_.GetVectorHandlerObject() == nullptr) {
    std::unique_ptr<TObject> made(CreateObjectByTag(kVectorHandlerTag));
    auto* handler = dynamic_cast<TGlobalVectorHandler*>(made.get());
    if (handler == nullptr) return nullptr;
    made.release();
    handler->Initialize();
    // A number of its own, as every object that comes into the world takes: one an object holds
    // already would be taken for that object's when an undo image or a pasted copy is read.
    handler->SetIdentifier(FreeIdentifier(world_));
    world_.AdoptObject(std::unique_ptr<TLink>(handler));
  }
  return dynamic_cast<TGlobalVectorHandler*>(world_.GetVectorHandlerObject());
}

bool TDocumentVectorWorld::ShowsRecordedFrames() {
  return world_.ShowsRecordedFrame();
}

TWorldDoc* TDocumentVectorWorld::FindWorld(const TLink& object) {
  for (TLink* linked : object.Linked()) {
    if (linked != nullptr && linked->IsMemberClass(TWorldDoc::kClassID))
      return static_cast<TWorldDoc*>(linked);
  }
  return nullptr;
}
