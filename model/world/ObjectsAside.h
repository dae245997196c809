#pragma once
// Objects taken out of the world and put back, for undo and redo. Taking an object out makes
// every object linked to it forget it (a point on a deleted body goes to the background, a pin
// drops its point), so what goes is kept as its stream, and what stays and is linked to it as an
// image of how it was; putting back reads both under the same identifiers and puts every object
// in its old place in the world's list.

#include <cstdint>
#include <vector>

class TLink;
class TWorldDoc;

// Objects taken out of the world, kept so that bringing them back restores the world as it was.
struct TObjectsAside {
  // The stream of the objects taken out.
  std::vector<uint8_t> going;
  // The image of the objects that stayed but were linked to them, as they were before.
  std::vector<uint8_t> staying;
  // The identifiers of all the world's objects, in the world's order, before.
  std::vector<int32_t> order;

  bool Empty() const { return going.empty(); }
  void Clear() { *this = {}; }
};

// Takes the objects (in the world's order) out of the world, with the objects they carry; nothing
// is kept for no objects.
TObjectsAside TakeObjectsOut(TWorldDoc& world, const std::vector<TLink*>& objects);
// Reads taken-out objects back into the world and the objects that stayed back to how they were,
// puts every object in its old place and empties what was aside.
void PutObjectsBack(TWorldDoc& world, TObjectsAside& aside);
// Puts the objects back and makes the objects with these identifiers the selection; answers them.
std::vector<TLink*> BringObjectsBack(TWorldDoc& world, TObjectsAside& aside,
                                     const std::vector<int16_t>& identifiers);

