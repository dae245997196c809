// The fuzz entry of the DXF import. Built as a libFuzzer program with clang (DXFImportFuzzer.cmake,
// which defines the entry macro) and replayed over the committed seeds by exchange_tests.

#include "tests/exchange/fuzz/DXFImportFuzzEntry.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "core/Failure.h"
#include "core/Handle.h"
#include "core/MacFile.h"
#include "exchange/dxf/DXFImport.h"

namespace {

// Ends the process with abort rather than an exception or a return value, so neither a test nor
// the fuzzer can carry on past a broken promise, and the message on stderr names which one it was.
[[noreturn]] void Broken(const char* promise) {
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

// Matches may overlap, since the search resumes one character after the start of the last match:
// "aa" is found twice in "aaa".
size_t Count(std::string_view text, std::string_view needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

// Frees the handle on every way out of the entry, the early returns and an unexpected exception
// included, so repeated runs do not pile up handles.
struct OwnedHandle {
  Handle handle = AllocHandle(0);
  ~OwnedHandle() { FreeHandle(handle); }
};

}  // namespace

int ImportDrawingForFuzzing(const uint8_t* data, size_t size) {
  OwnedHandle text;
  int16_t result = 0;
  try {
    result = ImportDXF(std::span<const uint8_t>(data, size), text.handle, 1.0, MacPoint(640, 480));
  } catch (const QVException& failure) {
    const int16_t error = failure.error();
    // An empty drawing is not among these: it comes back as a result and is checked further down.
    if (error != kErrEndOfFile && error != kErrDrawingMalformed && error != kErrDrawingTooLarge)
      Broken("an unknown failure");
    if (GetHandleByteSize(text.handle) != 0) Broken("a failed import left text behind");
    return -1;
  }
  const std::string_view world(HandleData(text.handle), GetHandleByteSize(text.handle));
  if (result == kErrDrawingEmpty) {
    if (!world.empty()) Broken("an empty drawing left text behind");
    return -1;
  }
  if (result != 0) Broken("an unknown answer");
  if (!world.starts_with("ZODA YB3X 4.0 ")) Broken("the text does not start with the header");
  if (!world.ends_with("\n-1\n\n\n-1")) Broken("the view and the list end do not close the text");
  const size_t starts = Count(world, " \"    \"\n");
  const size_t ends = Count(world, "\n-1\n\n");
  // The list's closing "\n-1" has no line breaks after it, so it does not count as an object's
  // end. Two starts are the least a successful import may have: the world's view and one object.
  if (starts != ends || starts < 2) Broken("objects are not framed");
  if (Count(world, "\n10000 \"    \"\n") != 1) Broken("the world's view is not written once");
  if (world.find("nan") != std::string_view::npos || world.find("inf") != std::string_view::npos)
    Broken("a number that is not finite was written");
  return static_cast<int>(starts) - 1;
}

#if defined(YB_FUZZ_DXF_IMPORT)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static's initializer runs once, at the first input, and the pool then serves every later
  // input of the process.
  static const bool pool = (InitHandlePool(), true);
  (void)pool;
  ImportDrawingForFuzzing(data, size);
  return 0;
}
#endif
