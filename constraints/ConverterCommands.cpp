// The converter's commands. A conversion puts new objects into the world and takes old ones out;
// the command keeps only identifiers and the set that is out of the world, aside as a stream,
// so dropping a command, or a failure part-way, never deletes an object the world still holds.

#include <utility>
#include <vector>

#include "bodies/lines/Line.h"
#include "constraints/ObjectConverter.h"
#include "core/Failure.h"
#include "model/Thing.h"
#include "model/filing/ObjectReader.h"
#include "model/world/ObjectNumbering.h"
#include "model/world/ObjectsAside.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"

namespace {

TLineHandler* LineHandlerOf(TWorldDoc& world) {
  for (TLink* object : world.Objects())
    if (object->IsMemberClass(TLineHandler::kClassID)) return static_cast<TLineHandler*>(object);
  return nullptr;
}

std::vector<TLink*> FindAll(const TWorldDoc& world, const std::vector<int16_t>& identifiers) {
  std::vector<TLink*> found;
  for (int16_t id : identifiers)
    if (TLink* object = world.FindObject(id)) found.push_back(object);
  return found;
}

}  // namespace

// ---- Shared ----------------------------------------------------------------------------------

void TConversionCommand::InitConversion(int16_t command, TWorldDoc* world,
                                        TObjectConverter* converter) {
  // The conversion belongs to the world's document: its Undo is offered there, and it goes
  // when that document closes.
  InitCommand(command, world != nullptr ? world->GetDocument() : nullptr, nullptr, nullptr);
  SetCanUndo(1);
  SetCausesChange(1);
  if (world == nullptr || converter == nullptr) ThrowFailure(kErrOutOfMemory, 0);
  world_ = world;
  converter_ = converter;
}

void TConversionCommand::Perform() {
  // The conversion runs once; performing again is doing it again from what is aside.
  if (converted_) return Redo();
  converted_ = true;
  for (const TLink* object : world_->Selection())
    selection_.push_back(static_cast<int16_t>(object->GetIdentifier()));
  Convert();
  SetPerformed(1);
  // A conversion that found nothing to convert has nothing to undo.
  if (putIn_.empty() && takenOut_.empty()) {
    SetCanUndo(0);
    return;
  }
  oldAside_ = TakeOut(takenOut_);
}

// The reverse of the conversion, step by step: the old objects come back into the world as it
// was once the new ones had joined it, then the new ones leave.
void TConversionCommand::Undo() {
  if (CanUndo() == 0 || IsPerformed() == 0) return;
  PutObjectsBack(*world_, oldAside_);
  newAside_ = TakeOut(putIn_);
  SetPerformed(0);
  world_->DeselectAll();
  for (const int16_t identifier : selection_)
    if (TLink* object = world_->FindObject(identifier)) world_->Select(object);
}

void TConversionCommand::Redo() {
  if (CanUndo() == 0 || IsPerformed() != 0) return;
  PutObjectsBack(*world_, newAside_);
  oldAside_ = TakeOut(takenOut_);
  SetPerformed(1);
}

void TConversionCommand::CheckUndoOfRun() { CheckWorldEdit(*world_); }

void TConversionCommand::CheckEditFirst() { CheckWorldEdit(*world_); }

TObjectsAside TConversionCommand::TakeOut(const std::vector<int16_t>& identifiers) {
  return TakeObjectsOut(*world_, FindAll(*world_, identifiers));
}

void TConversionCommand::Adopt(std::vector<std::unique_ptr<TLink>> objects,
                               std::vector<int16_t>& identifiers) {
  const std::vector<int16_t> free = FreeIdentifiers(*world_, objects.size());
  TLineHandler* handler = LineHandlerOf(*world_);
  for (size_t i = 0; i < objects.size(); ++i) {
    auto& object = objects[i];
    object->SetIdentifier(free[i]);
    identifiers.push_back(object->GetIdentifier());
    TLink* adopted = object.get();
    world_->AdoptObject(std::move(object));
    if (handler != nullptr) handler->AdoptChild(*adopted);
  }
}

// ---- Lines to a shape ------------------------------------------------------------------------

void TLinesToShapeCommand::Init(int16_t command, TWorldDoc* world, TLineHandler* handler,
                                TObjectConverter* converter, const std::vector<TLine*>& lines,
                                int16_t resource) {
  InitConversion(command, world, converter);
  if (handler == nullptr || lines.empty()) ThrowFailure(kErrOutOfMemory, 0);
  handler_ = handler;
  for (const TLine* line : lines)
    lines_.push_back(line->GetIdentifier());
  auto reader = ReadObjectsFromResource(resource, nullptr, nullptr, nullptr);
  FailIfNull(reader.get());
  reader->Complete(0);
  prototype_ = reader->TakeObjects();
  // The first object is the shape; the rest (its vertex table) come with it.
  if (!prototype_.empty() && prototype_.front()->IsThing() != 0) {
    auto* thing = static_cast<TThing*>(prototype_.front().get());
    if (thing->IsConvertible() != 0) shape_ = thing;
  }
  if (shape_ == nullptr) ThrowFailure(kErrOutOfMemory, 0);
}

void TLinesToShapeCommand::Convert() {
  std::vector<TLine*> lines;
  for (TLink* object : FindAll(*world_, lines_))
    if (object->IsMemberClass(TLine::kClassID)) lines.push_back(static_cast<TLine*>(object));
  const auto clearFlags = [&lines] {
    for (TLine* line : lines)
      line->SetJoined(0);
  };
  try {
    converter_->ChainLines(lines, *shape_);
  } catch (...) {
    clearFlags();
    throw;
  }
  std::vector<int16_t> used;
  for (TLine* line : lines)
    if (line->IsJoined() != 0) used.push_back(line->GetIdentifier());
  clearFlags();
  // Lines that could not be chained leave the world as it was.
  if (used.empty()) return;
  Adopt(std::move(prototype_), putIn_);
  takenOut_ = used;
}

// ---- Shapes to lines -------------------------------------------------------------------------

void TShapesToLinesCommand::Init(int16_t command, TWorldDoc* world, TObjectConverter* converter,
                                 const std::vector<TThing*>& shapes) {
  InitConversion(command, world, converter);
  if (shapes.empty()) ThrowFailure(kErrOutOfMemory, 0);
  for (const TThing* shape : shapes)
    shapes_.push_back(shape->GetIdentifier());
}

void TShapesToLinesCommand::Convert() {
  std::vector<std::unique_ptr<TLink>> lines;
  std::vector<int16_t> sources;
  const std::vector<TLink*> shapes = FindAll(*world_, shapes_);
  for (auto shape = shapes.rbegin(); shape != shapes.rend(); ++shape) {
    if ((*shape)->IsThing() == 0) continue;
    auto& thing = static_cast<TThing&>(**shape);
    for (auto& line : converter_->ShapeToLines(thing))
      lines.emplace_back(std::move(line));
    // What the shape carries (a polygon's vertex table) leaves with it; the points on it stay
    // in the world, on the background until an undo.
    sources.insert(sources.begin(), thing.GetIdentifier());
  }
  if (lines.empty()) return;
  Adopt(std::move(lines), putIn_);
  takenOut_ = sources;
}
