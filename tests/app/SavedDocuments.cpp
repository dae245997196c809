/*
 * Takes saved documents apart at byte level so that two can be compared or one trimmed, and saves
 * worlds to get such bytes. BlocksOf walks a stream and records where each block's contents lie;
 * blanking, removing objects and describing differences all start from its result, and an empty
 * result leaves the first two with the document unchanged. The offsets index the bytes that were
 * parsed, so they hold only while that vector keeps its layout. Worlds are saved either to memory
 * or, for the every-kind world, to one temporary file per sweep name and process.
 */
#include "tests/app/SavedDocuments.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>
#include <utility>

#include "core/ClassRegistry.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/QVDoc.h"
#include "tests/app/ProgramDocuments.h"

namespace program_documents {

// Shifts the bytes in from the most significant down, so 01 02 gives 1 * 256 + 2 = 258. The caller
// must make sure that at + count stays within the bytes, and a count above 4 would push the first
// bytes out of the result.
uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[at + static_cast<size_t>(i)];
  return value;
}

// The blocks of a document stream: its header's eight strings, then each object's identifier,
// class tags (its own first) and blank tag, its blocks (code, length, contents) up to the code
// -1, and the code -1 after the last object. Empty when the stream does not parse.
std::vector<Block> BlocksOf(const std::vector<uint8_t>& bytes) {
  // A stream that parses but holds no blocks gives the same empty result as one that does not
  // parse, so callers cannot tell the two apart.
  std::vector<Block> blocks;
  size_t at = 4;
  const auto fits = [&](size_t n) { return at + n <= bytes.size(); };
  for (int i = 0; i < 8; ++i) {
    if (!fits(2)) return {};
    // The stored length leaves out the padding byte: a string of 5 takes 2 + 5 + 1 = 8 bytes, one
    // of 4 takes 2 + 4 = 6.
    const size_t length = BigEndian(bytes, at, 2);
    // Odd writes are padded.
    at += 2 + length + (length % 2);
  }
  while (fits(4)) {
    const auto object = static_cast<int32_t>(BigEndian(bytes, at, 4));
    at += 4;
    if (object == -1) return blocks;
    // The class's tag, its bases' tags, and a blank tag.
    std::string tag;
    while (true) {
      if (!fits(4)) return {};
      const std::string next(bytes.begin() + static_cast<long>(at),
                             bytes.begin() + static_cast<long>(at + 4));
      at += 4;
      if (next == "    ") break;
      if (tag.empty()) tag = next;
    }
    while (true) {
      if (!fits(4)) return {};
      const auto code = static_cast<int32_t>(BigEndian(bytes, at, 4));
      at += 4;
      if (code == -1) break;
      if (!fits(4)) return {};
      const size_t length = BigEndian(bytes, at, 4);
      at += 4;
      if (!fits(length)) return {};
      // The offset is that of the contents, past the code and the length, so a caller can
      // overwrite them in place.
      blocks.push_back({object, tag, code, at, length});
      at += length;
    }
  }
  // The bytes ran out before the closing -1, so the blocks gathered so far are dropped rather than
  // returned as a partial result.
  return {};
}

// The document without the objects of these identifiers (whole records: identifier, tags, blocks
// and end code); the document as it is when it does not parse.
std::vector<uint8_t> WithoutObjects(const std::vector<uint8_t>& bytes,
                                    const std::set<int32_t>& identifiers) {
  // This parse also proves that every record lies within the bytes, which is why the walk below
  // reads without bounds checks.
  if (identifiers.empty() || BlocksOf(bytes).empty()) return bytes;
  std::vector<uint8_t> kept;
  size_t at = 4;
  for (int i = 0; i < 8; ++i) {
    const size_t length = BigEndian(bytes, at, 2);
    at += 2 + length + (length % 2);
  }
  kept.assign(bytes.begin(), bytes.begin() + static_cast<long>(at));
  while (at + 4 <= bytes.size()) {
    const size_t start = at;
    const auto object = static_cast<int32_t>(BigEndian(bytes, at, 4));
    at += 4;
    if (object == -1) break;
    while (std::string(bytes.begin() + static_cast<long>(at),
                       bytes.begin() + static_cast<long>(at + 4)) != "    ")
      at += 4;
    at += 4;
    // Each step passes the code and length, 8 bytes, and the contents: a block of 10 bytes moves
    // at by 18.
    while (static_cast<int32_t>(BigEndian(bytes, at, 4)) != -1)
      at += 8 + BigEndian(bytes, at + 4, 4);
    at += 4;
    if (!identifiers.contains(object))
      kept.insert(kept.end(), bytes.begin() + static_cast<long>(start),
                  bytes.begin() + static_cast<long>(at));
  }
  // The loop stops just past the closing -1, so stepping back 4 keeps that code, along with
  // whatever follows it.
  kept.insert(kept.end(), bytes.begin() + static_cast<long>(at - 4), bytes.end());
  return kept;
}

// The document with the contents of every block of that code blanked.
std::vector<uint8_t> WithoutBlockContents(std::vector<uint8_t> bytes, int32_t code) {
  // The blocks are found once, before the first fill. Only contents are zeroed, never codes or
  // lengths, so the later offsets stay right and the result still parses with the same layout.
  for (const Block& block : BlocksOf(bytes))
    if (block.code == code)
      std::fill_n(bytes.begin() + static_cast<long>(block.offset), block.length, 0);
  return bytes;
}

// The document with the window placement's contents blanked.
std::vector<uint8_t> WithoutPlacement(std::vector<uint8_t> bytes) {
  return WithoutBlockContents(std::move(bytes), kPlacementBlock);
}

// Which objects and blocks differ between two documents, for a reader of a failure.
std::string DescribeDifference(const std::vector<uint8_t>& expected,
                               const std::vector<uint8_t>& actual) {
  using Key = std::tuple<int32_t, int32_t, int32_t>;  // object, code, occurrence
  const auto index = [](const std::vector<uint8_t>& bytes) {
    std::map<Key, Block> byKey;
    std::map<std::pair<int32_t, int32_t>, int32_t> seen;
    std::vector<Key> order;
    for (const Block& block : BlocksOf(bytes)) {
      // An object may hold several blocks of one code; counting them keeps the keys apart, so the
      // second such block gets occurrence 1 and is compared with the second one in the other
      // document.
      const Key key{block.object, block.code, seen[{block.object, block.code}]++};
      byKey[key] = block;
      order.push_back(key);
    }
    return std::make_pair(byKey, order);
  };
  const auto [was, wasOrder] = index(expected);
  const auto [now, nowOrder] = index(actual);
  std::ostringstream out;
  int shown = 0;
  const auto note = [&](const std::string& line) {
    // Every difference is counted but only the first 12 are printed; with 15 in all, the closing
    // line says 3 more.
    if (shown++ < 12) out << "\n    " << line;
  };
  const auto name = [](const Block& b) {
    return "object " + std::to_string(b.object) + " '" + b.tag + "' block " +
           std::to_string(b.code);
  };
  // The map is walked in key order, so differences come out by object identifier, then code, not
  // in stream order. When only one document parses, all its blocks count as missing or added.
  for (const auto& [key, block] : was) {
    auto it = now.find(key);
    if (it == now.end()) {
      note(name(block) + " missing");
      continue;
    }
    const Block& other = it->second;
    // The lengths are compared first, since std::equal reads as many bytes from the actual block
    // as the expected one has.
    const bool same =
        block.length == other.length &&
        std::equal(expected.begin() + static_cast<long>(block.offset),
                   expected.begin() + static_cast<long>(block.offset + block.length),
                   actual.begin() + static_cast<long>(other.offset));
    if (!same) {
      // Counted from the start of the contents. When one block is the beginning of the other, this
      // ends at the shorter length.
      size_t first = 0;
      while (first < std::min(block.length, other.length) &&
             expected[block.offset + first] == actual[other.offset + first])
        ++first;
      note(name(block) + " differs from byte " + std::to_string(first) + " (length " +
           std::to_string(block.length) + " -> " + std::to_string(other.length) + ")");
    }
  }
  for (const auto& [key, block] : now)
    if (!was.contains(key)) note(name(block) + " added");
  // An object's blocks follow each other in the stream, so dropping repeats of the last identifier
  // leaves one entry per object: 2 2 2 5 5 becomes 2 5. Objects without blocks do not appear.
  std::vector<int32_t> wasObjects, nowObjects;
  for (const Key& key : wasOrder)
    if (wasObjects.empty() || wasObjects.back() != std::get<0>(key))
      wasObjects.push_back(std::get<0>(key));
  for (const Key& key : nowOrder)
    if (nowObjects.empty() || nowObjects.back() != std::get<0>(key))
      nowObjects.push_back(std::get<0>(key));
  if (wasObjects != nowObjects) {
    std::ostringstream order;
    order << "object order";
    for (int32_t id : wasObjects) order << " " << id;
    order << " ->";
    for (int32_t id : nowObjects) order << " " << id;
    note(order.str());
  }
  if (shown > 12) out << "\n    (" << shown - 12 << " more)";
  if (shown == 0) out << "\n    (the streams do not parse; first difference at byte "
                      << FirstDifference(expected, actual) << ")";
  return out.str();
}

std::vector<uint8_t> SavedWithoutPlacement(TWorldDoc& world) {
  const std::vector<TLink*> objects = world.Objects();
  std::unique_ptr<TObjectWriter> writer = WriteObjectsDefault(&objects, 1, &world, 2, nullptr);
  Handle handle = writer->TakeHandle();
  // The bytes are copied out before the handle is freed; TakeHandle leaves freeing it to this
  // function.
  std::vector<uint8_t> bytes(HandleData(handle), HandleData(handle) + GetHandleByteSize(handle));
  FreeHandle(handle);
  return WithoutPlacement(std::move(bytes));
}

std::string ClassNameOf(const TLink& object) {
  // The first registry entry with the object's class identifier gives the name; an unregistered
  // class falls back to "Object".
  for (int32_t i = 0; i < ClassRegistryCount(); ++i)
    if (ClassInfoAt(i).classId == object.GetClassID()) return ClassInfoAt(i).name;
  return "Object";
}

std::filesystem::path EveryKindWorldPath(const std::string& sweep) {
  // Kept for the life of the process, so a sweep name gets the same path on every call. The
  // process identifier in the name keeps test programs running side by side from sharing a file.
  static std::map<std::string, std::filesystem::path> paths;
  auto [it, added] = paths.try_emplace(sweep);
  if (added)
    it->second = std::filesystem::temp_directory_path() /
                 ("yb-" + sweep + "-every-kind-" + std::to_string(::getpid()) + ".yb");
  // Checked on every call, not just the first: the world is built and written only when the file
  // is absent, and made again if it was deleted in between. A file already there is used as it is.
  if (!std::filesystem::exists(it->second)) {
    TQVDoc document;
    BuildEveryClassWorld(document.World());
    document.WriteDocument(it->second.string());
  }
  return it->second;
}

}  // namespace program_documents
