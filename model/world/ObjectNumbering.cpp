#include "model/world/ObjectNumbering.h"

#include "core/Failure.h"
#include "model/command/CommandHandler.h"
#include "model/command/DocumentInUse.h"
#include "model/world/Joiner.h"
#include "model/world/WorldDoc.h"

namespace {

// The point a world keeps for itself: scripts never see it.
constexpr int32_t kWorldPointIdentifier = 10012;

}  // namespace

bool IsReservedIdentifier(int32_t identifier) {
  return identifier == 0 || identifier == kWorldIdentifier ||
         identifier == kWorldPointIdentifier || identifier == kJoinerIdentifier;
}

std::vector<int16_t> FreeIdentifiers(const std::set<int32_t>& held, size_t count) {
  std::vector<int16_t> free;
  for (int32_t identifier = 1; identifier <= INT16_MAX && free.size() < count; ++identifier) {
    if (held.contains(identifier) || IsReservedIdentifier(identifier)) continue;
    free.push_back(static_cast<int16_t>(identifier));
  }
  return free;
}

namespace {

// Undo belongs to the document: its last command, kept by the application, holds the numbers.
TCommandHandler* KeeperOf(const TWorldDoc& world) {
  return world.GetDocument() != nullptr ? TCommandHandler::Application() : nullptr;
}

}  // namespace

const std::set<int32_t>& NumbersAsideIn(const TLink* container) {
  static const std::set<int32_t> none;
  const auto* world = dynamic_cast<const TWorldDoc*>(container);
  TCommandHandler* const keeper = world != nullptr ? KeeperOf(*world) : nullptr;
  return keeper != nullptr ? keeper->NumbersAside(*world->GetDocument()) : none;
}

std::set<int32_t> HeldIdentifiers(const TWorldDoc& world) {
  std::set<int32_t> held = NumbersAsideIn(&world);
  // The world answers to its own number too.
  held.insert(world.GetIdentifier());
  for (const TLink* object : world.Objects()) held.insert(object->GetIdentifier());
  return held;
}

void NoteNumberAside(const TWorldDoc& world, int32_t number) {
  TCommandHandler* const keeper = KeeperOf(world);
  if (keeper == nullptr) return;
  // Only what a command of the document takes out can come back by its Undo or Redo: a document
  // being read drops default objects under numbers its own objects then take.
  const TCommandDocument& document = *world.GetDocument();
  if (!DocumentInUse(document) && keeper->LastCommandOf(&document) == nullptr) return;
  keeper->NoteNumberAside(document, number);
}

void NumbersComeBack(const TWorldDoc& world, const std::vector<int32_t>& numbers) {
  if (TCommandHandler* keeper = KeeperOf(world)) keeper->NumbersBack(*world.GetDocument(), numbers);
}

std::vector<int16_t> FreeIdentifiers(const TWorldDoc& world, size_t count) {
  std::vector<int16_t> free = FreeIdentifiers(HeldIdentifiers(world), count);
  if (free.size() < count) ThrowFailure(kErrOutOfMemory, 0);
  return free;
}

int16_t FreeIdentifier(const TWorldDoc& world) {
  return FreeIdentifiers(world, 1).front();
}
