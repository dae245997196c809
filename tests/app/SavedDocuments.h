#pragma once
// A saved document read block by block, for the sweeps that compare a world before and after a
// command: which objects and blocks a document holds, the document without some of them, and
// where two documents differ.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "model/Link.h"
#include "model/world/WorldDoc.h"

namespace program_documents {

// The block of the world's window placement, which follows the window, not the document.
inline constexpr int32_t kPlacementBlock = 5408;

// One block of an object's record: the object's identifier, its class's tag, the block's code,
// and where its contents lie in the stream.
struct Block {
  int32_t object = 0;
  std::string tag;
  int32_t code = 0;
  size_t offset = 0;
  size_t length = 0;
};

// The unsigned number of `count` bytes at `at`, most significant first.
uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t at, int count);

// The blocks of a document stream: its header's eight strings, then each object's identifier,
// class tags (its own first) and blank tag, its blocks (code, length, contents) up to the code
// -1, and the code -1 after the last object. Empty when the stream does not parse.
std::vector<Block> BlocksOf(const std::vector<uint8_t>& bytes);

// The document without the objects of these identifiers (whole records: identifier, tags, blocks
// and end code); the document as it is when it does not parse.
std::vector<uint8_t> WithoutObjects(const std::vector<uint8_t>& bytes,
                                    const std::set<int32_t>& identifiers);

// The document with the contents of every block of that code blanked.
std::vector<uint8_t> WithoutBlockContents(std::vector<uint8_t> bytes, int32_t code);

// The document with the window placement's contents blanked.
std::vector<uint8_t> WithoutPlacement(std::vector<uint8_t> bytes);

// Which objects and blocks differ between two documents, for a reader of a failure.
std::string DescribeDifference(const std::vector<uint8_t>& expected,
                               const std::vector<uint8_t>& actual);

// The world's objects written as a document is saved, its window placement blanked.
std::vector<uint8_t> SavedWithoutPlacement(TWorldDoc& world);

// The name of the registered class of the object.
std::string ClassNameOf(const TLink& object);

// A world holding one object of every kind, written once per process under a name of the sweep's.
std::filesystem::path EveryKindWorldPath(const std::string& sweep);

}  // namespace program_documents
