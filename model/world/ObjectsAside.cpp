#include "model/world/ObjectsAside.h"

#include <algorithm>
#include <span>

#include "model/filing/ChangeRecorder.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/ObjectNumbering.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldParticipants.h"

namespace {

bool Holds(const std::vector<TLink*>& objects, const TLink* object) {
  return std::find(objects.begin(), objects.end(), object) != objects.end();
}

// The objects and those they carry, in the world's order: a carried object goes with its
// carrier, in the same stream, so that the link between them comes back with both.
std::vector<TLink*> WithCarried(const TWorldDoc& world, const std::vector<TLink*>& objects) {
  std::vector<TLink*> going;
  for (TLink* object : world.Objects()) {
    const auto* carried = dynamic_cast<const TCarriedObject*>(object);
    if (Holds(objects, object) || (carried != nullptr && carried->GetCarrier() != nullptr &&
                                   Holds(objects, carried->GetCarrier())))
      going.push_back(object);
  }
  return going;
}

// The objects that stay but may change when the going ones leave: everything linked to them,
// and what is linked to that in turn (a point forgets its body and its pin hears of the point),
// and the world's vector settings, which drop what they kept of a leaving object. The world
// itself is linked to every object and changes by its lists only, which adopting restores.
std::vector<TLink*> TouchedBy(const TWorldDoc& world, const std::vector<TLink*>& going) {
  std::vector<TLink*> touched;
  std::vector<TLink*> reached = going;
  for (size_t i = 0; i < reached.size(); ++i) {
    for (TLink* linked : reached[i]->Linked()) {
      if (linked == &world || Holds(reached, linked)) continue;
      if (world.FindObject(linked->GetIdentifier()) != linked) continue;
      reached.push_back(linked);
      touched.push_back(linked);
    }
  }
  TLink* settings = world.GetVectorHandlerObject();
  if (settings != nullptr && !Holds(reached, settings)) touched.push_back(settings);
  return touched;
}

// The whole state of the objects, as undo images keep it: read back into the same objects.
std::vector<uint8_t> ImageOf(const std::vector<TLink*>& objects) {
  if (objects.empty()) return {};
  TChangeRecorder recorder;
  recorder.Init(nullptr);
  recorder.SetSkipFlag(1);
  recorder.WriteHeader();
  for (TLink* object : objects) recorder.NoteObject(object, false);
  recorder.FlushRest();
  recorder.Finish();
  return TakeWrittenBytes(recorder);
}

std::vector<int32_t> OrderOf(const TWorldDoc& world) {
  std::vector<int32_t> order;
  for (const TLink* object : world.Objects()) order.push_back(object->GetIdentifier());
  return order;
}

}  // namespace

TObjectsAside TakeObjectsOut(TWorldDoc& world, const std::vector<TLink*>& given) {
  TObjectsAside aside;
  if (given.empty()) return aside;
  const std::vector<TLink*> carried = WithCarried(world, given);
  auto writer = WriteObjectsDefault(&carried, 1, nullptr, 2, nullptr);
  aside.going = TakeWrittenBytes(*writer);
  // An object files what belongs to it along (a polygon its vertex table, a gear its
  // companions): that goes too, or it would come back twice.
  std::vector<TLink*> objects;
  for (TLink* object : world.Objects())
    if (writer->HasWritten(object)) objects.push_back(object);
  aside.staying = ImageOf(TouchedBy(world, objects));
  aside.order = OrderOf(world);
  // Last first, so that a constraint goes before the points it holds.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    world.Deselect(*it);
    world.RemoveObject(*it);
  }
  return aside;
}

void PutObjectsBack(TWorldDoc& world, TObjectsAside& aside) {
  if (aside.Empty()) return;
  // The objects come back as themselves, under the numbers kept for them: no object of the
  // world may take their records.
  NumbersComeBack(world, aside.order);
  auto reader = ReadObjects(std::span<const uint8_t>(aside.going), 2, 0, &world, nullptr, nullptr,
                            {}, true);
  reader->Complete(0);
  world.AdoptObjects(reader->TakeObjects());
  // Only now that the objects are back can the ones that stayed find them again.
  if (!aside.staying.empty())
    ReadChanges(std::span<const uint8_t>(aside.staying), &world)->Complete(0);
  world.RestoreObjectOrder(aside.order);
  aside.Clear();
}

std::vector<TLink*> BringObjectsBack(TWorldDoc& world, TObjectsAside& aside,
                                     const std::vector<int16_t>& identifiers) {
  std::vector<TLink*> back;
  if (aside.Empty()) return back;
  PutObjectsBack(world, aside);
  world.DeselectAll();
  for (const int16_t identifier : identifiers) {
    TLink* object = world.FindObject(identifier);
    if (object == nullptr) continue;
    world.Select(object);
    back.push_back(object);
  }
  return back;
}

