/*
 * Keeps the recorded frames of a run in one resizable memory block and converts that block to and
 * from its stored form. Single values are reached through ValueOffset, which uses HoldsFrame and
 * SlotOf to find the frame's place, so callers use plain frame numbers even when a mark makes the
 * slots a ring. Sizes follow from the values per frame and the mark in the header, so both must be
 * set before SetFrameCount sizes the block. RawBlock makes a big-endian copy and LoadRawBlock
 * swaps in a newly decoded block, while ConvertToBigEndian turns the block in place and shuts off
 * value access until it is turned back or replaced.
 */
#include "simulation/HistoryStore.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/Failure.h"
#include "model/filing/DocumentFormat.h"

namespace {

// RawBlock fills bytes 8 to 23 of the trailer and leaves the first eight zero. LoadRawBlock finds
// the same words by counting back from the end.
constexpr int32_t kTrailerBytes = 24;
constexpr int kHeaderWords = kHistoryHeaderBytes / 4;
// The largest signed 32-bit number. SetFrameCount, MakeRoom and LoadRawBlock refuse a block above
// it before they narrow the size to 32 bits.
constexpr uint64_t kLargestBlock = 0x7FFFFFFF;

uint64_t LoadBig64(const uint8_t* bytes) {
  return static_cast<uint64_t>(LoadBig32(bytes)) << 32 | LoadBig32(bytes + 4);
}

void StoreBig64(uint8_t* bytes, uint64_t value) {
  StoreBig32(bytes, static_cast<uint32_t>(value >> 32));
  StoreBig32(bytes + 4, static_cast<uint32_t>(value));
}

void Reverse(uint8_t* bytes, size_t n) {
  std::reverse(bytes, bytes + n);
}

RealWidth WidthOf(HistoryFloatFormat format) {
  switch (format) {
    case HistoryFloatFormat::kSingle:
      return RealWidth::k32;
    case HistoryFloatFormat::kDouble:
      return RealWidth::k64;
    case HistoryFloatFormat::kExtended:
      return RealWidth::k80;
    case HistoryFloatFormat::kPadded:
      return RealWidth::k96;
  }
  // Reached only by a value outside the enumeration, which is treated as a double.
  return RealWidth::k64;
}

}  // namespace

// For an unknown code format keeps the value the caller gave it, so the answer must be tested
// first.
bool FloatFormatFromBits(int32_t code, HistoryFloatFormat& format) {
  switch (code) {
    case 4:
    case 32:
      format = HistoryFloatFormat::kSingle;
      return true;
    case 64:
      format = HistoryFloatFormat::kDouble;
      return true;
    case 80:
      format = HistoryFloatFormat::kExtended;
      return true;
    case 96:
      format = HistoryFloatFormat::kPadded;
      return true;
    default:
      return false;
  }
}

// ---- Cursors ----

void THistoryCursor::Reset() {
  // Only the stored fields are cleared; the store, frame and offset set by Position stay, so the
  // cursor still reads where it stood.
  index = 0;
  object = nullptr;
  ownerId = 0;
}

void THistoryCursor::Position(const THistoryStore& store, int32_t frame, int32_t offset) {
  // The cursor keeps a plain pointer, so the store must outlive it. Frame and offset are not
  // checked here but at each read, by the store.
  store_ = &store;
  frame_ = frame;
  offset_ = offset;
}

double THistoryCursor::Value() const {
  return store_ != nullptr ? store_->GetValue(frame_, offset_) : kHistoryNoValue;
}

double ReadHistoryValue(const THistoryCursor& cursor) {
  return cursor.Value();
}

// The cursor moves on even when there was no value to read, so a loop over a frame keeps its
// count.
double ReadHistoryValueAndAdvance(THistoryCursor& cursor) {
  const double value = cursor.Value();
  cursor.Next();
  return value;
}

// ---- The store ----

THistoryStore::THistoryStore() {
  // The header has to be zeroed before SetFrameCount, which reads the mark and the values per
  // frame from it. With both 0 the block ends up at 44 + 58924 = 58968 bytes.
  block_ = AllocHandle(kHistoryHeaderBytes);
  std::memset(HandleData(block_), 0, kHistoryHeaderBytes);
  SetHeaderWord(kHistoryWordFloatSize, kHistoryFloatSize);
  SetFrameCount(0);
}

THistoryStore::~THistoryStore() {
  if (block_ == nullptr) return;
  UnlockHandle(block_);
  FreeHandle(block_);
}

uint32_t THistoryStore::GetBlockSize() const {
  return GetHandleByteSize(block_);
}

// A word number outside the header reads as 0, and SetHeaderWord ignores it, so neither reaches
// into the frames.
int32_t THistoryStore::HeaderWord(int word) const {
  int32_t value = 0;
  if (word < 0 || word >= kHeaderWords) return 0;
  std::memcpy(&value, HandleData(block_) + 4 * word, 4);
  return value;
}

void THistoryStore::SetHeaderWord(int word, int32_t value) {
  if (word < 0 || word >= kHeaderWords) return;
  std::memcpy(HandleData(block_) + 4 * word, &value, 4);
}

double THistoryStore::GetTimeStep() const {
  double step = 0.0;
  std::memcpy(&step, HandleData(block_) + 4 * kHistoryWordTimeStep, 8);
  return step;
}

void THistoryStore::SetTimeStep(double seconds) {
  std::memcpy(HandleData(block_) + 4 * kHistoryWordTimeStep, &seconds, 8);
}

// With mark 5 and 8 frames the answer is 8 - 5 + 1 = 4, so frames 4 to 7 are held besides frame 0.
// Frame 3 is not counted because its slot, 3, is the one frame 8 takes.
int32_t THistoryStore::GetFirstFrame() const {
  const int32_t mark = GetMark();
  const int32_t count = GetFrameCount();
  return mark > 0 && mark < count ? count - mark + 1 : 0;
}

// Frame 0 keeps slot 0 and later frames go round slots 1 to mark. With mark 5, frame 5 lies in
// slot 5 and frame 6 in slot 1 again. The frame must already be known to be 0 or more.
int32_t THistoryStore::SlotOf(int32_t frame) const {
  const int32_t mark = GetMark();
  if (mark <= 0 || frame == 0) return frame;
  return 1 + (frame - 1) % mark;
}

// A marked block never uses more than mark + 1 slots: frame 0 and the ring. With mark 5, 8 frames
// occupy 6 slots and 3 frames occupy 3.
int32_t THistoryStore::SlotsInUse() const {
  const int32_t count = std::max(GetFrameCount(), 0);
  const int32_t mark = GetMark();
  return mark > 0 ? std::min(count, mark + 1) : count;
}

uint64_t THistoryStore::BytesForSlots(int64_t slots) const {
  const auto values = static_cast<uint64_t>(std::max(GetValuesPerFrame(), 0));
  return static_cast<uint64_t>(std::max<int64_t>(slots, 0)) * values * sizeof(double);
}

// The subtraction cannot wrap, because Resize keeps the block at least as long as its header.
// Frames without values take no room, so the answer is then the largest int32_t instead of a
// division by zero.
int32_t THistoryStore::SlotCapacity() const {
  const uint64_t frameBytes = BytesForSlots(1);
  if (frameBytes == 0) return std::numeric_limits<int32_t>::max();
  const uint64_t capacity = (GetBlockSize() - kHistoryHeaderBytes) / frameBytes;
  return static_cast<int32_t>(std::min<uint64_t>(capacity, std::numeric_limits<int32_t>::max()));
}

// A frame is held when it is below the frame count, has not dropped out of the ring (frame 0 never
// does) and its whole slot ends inside the block. The last test matters because the header can
// name more frames than the block has room for.
bool THistoryStore::HoldsFrame(int32_t frame) const {
  if (frame < 0 || frame >= GetFrameCount()) return false;
  if (frame != 0 && frame < GetFirstFrame()) return false;
  const uint64_t end = kHistoryHeaderBytes + BytesForSlots(int64_t{SlotOf(frame)} + 1);
  return end <= GetBlockSize();
}

// Without a mark and with 3 values per frame, value 1 of frame 2 lies at 44 + 2 * 24 + 8 = 100.
// While the block is big-endian the answer is -1, since the header words behind this sum would be
// read wrongly.
int64_t THistoryStore::ValueOffset(int32_t frame, int32_t index) const {
  if (!HoldsFrame(frame) || bigEndianSlots_ >= 0) return -1;
  if (index < 0 || index >= GetValuesPerFrame()) return -1;
  return static_cast<int64_t>(kHistoryHeaderBytes + BytesForSlots(SlotOf(frame))) +
         int64_t{index} * 8;
}

double THistoryStore::GetValue(int32_t frame, int32_t index) const {
  const int64_t offset = ValueOffset(frame, index);
  if (offset < 0) return kHistoryNoValue;
  double value = 0.0;
  std::memcpy(&value, HandleData(block_) + offset, sizeof value);
  return value;
}

bool THistoryStore::SetValue(int32_t frame, int32_t index, double value) {
  const int64_t offset = ValueOffset(frame, index);
  if (offset < 0) return false;
  std::memcpy(HandleData(block_) + offset, &value, sizeof value);
  return true;
}

void THistoryStore::Resize(uint32_t bytes) {
  // The lock state is carried across the resize. Pointers into the block must be fetched again
  // afterwards, as the methods here do through HandleData.
  const bool wasLocked = IsHandleLocked(block_);
  ResizeHandle(block_, std::max<uint32_t>(bytes, kHistoryHeaderBytes));
  if (wasLocked) LockHandle(block_);
}

// The new count is written only after Resize has succeeded, so a failure leaves the old count with
// the old block. A negative count is taken as 0.
void THistoryStore::SetFrameCount(int32_t count) {
  count = std::max(count, 0);
  const int32_t mark = GetMark();
  const int64_t slots = mark > 0 ? std::min<int64_t>(count, int64_t{mark} + 1) : count;
  const uint64_t data = std::max<uint64_t>(
      BytesForSlots(std::max<int64_t>(slots, kHistoryMinimumFrames)), kHistoryMinimumDataBytes);
  if (data + kHistoryHeaderBytes > kLargestBlock) ThrowFailure(kErrOutOfMemory, 0);
  Resize(static_cast<uint32_t>(data + kHistoryHeaderBytes));
  SetHeaderWord(kHistoryWordFrameCount, count);
  // With count 0 this gives -1, no frame. The cast loses nothing, because count is here no larger
  // than a 16-bit frame number.
  if (currentFrame_ >= count) currentFrame_ = static_cast<int16_t>(count - 1);
}

// Only the room grows; the frame count stays. With 1000 values per frame, ten frames need 80000
// bytes, more than the fixed minimum of 58924, so the block grows by 80000.
void THistoryStore::MakeRoom() {
  if (IsMemoryLow()) ThrowFailure(kErrOutOfMemory, 0);
  const uint64_t increment =
      std::max<uint64_t>(kHistoryMinimumDataBytes, BytesForSlots(kHistoryMinimumFrames));
  const uint64_t size = uint64_t{GetBlockSize()} + increment;
  if (size > kLargestBlock) ThrowFailure(kErrOutOfMemory, 0);
  Resize(static_cast<uint32_t>(size));
}

// Changes the header word alone. The block is not resized and values already in it are not moved,
// so SetFrameCount has to follow.
void THistoryStore::SetValuesPerFrame(int32_t count) {
  SetHeaderWord(kHistoryWordValuesPerFrame, std::max(count, 0));
}

// With 6 frames the mark becomes 5. With one frame or none it becomes 0, which means no mark.
void THistoryStore::SetMark(bool set) {
  SetHeaderWord(kHistoryWordMark, set ? std::max(GetFrameCount() - 1, 0) : 0);
}

int16_t THistoryStore::SetReadMode(int16_t mode) {
  const int16_t previous = readMode_;
  readMode_ = mode;
  return previous;
}

THistoryCursor& THistoryStore::PositionAtFrame(int32_t frame) {
  cursor_.Position(*this, frame, 0);
  return cursor_;
}

// The answer must be handed to RestoreLock, so that an inner pair of calls does not unlock a block
// its caller had locked.
bool THistoryStore::Lock() {
  const bool wasLocked = IsHandleLocked(block_);
  LockHandle(block_);
  return wasLocked;
}

void THistoryStore::RestoreLock(bool wasLocked) {
  if (!wasLocked) UnlockHandle(block_);
}

// The block shrinks to its minimum room, while the values per frame, the time step and the columns
// stay.
void THistoryStore::PrepareForLoadedBlock() {
  SetHeaderWord(kHistoryWordMark, 0);
  SetFrameCount(0);
  currentFrame_ = -1;
  cursors_.clear();
}

// Needs the block in host order. Only the slots in use are copied, not the spare room behind them.
std::vector<uint8_t> THistoryStore::RawBlock() const {
  const uint64_t data = BytesForSlots(SlotsInUse());
  std::vector<uint8_t> raw(kHistoryHeaderBytes + data + kTrailerBytes, 0);
  for (int word = 0; word < kHeaderWords; ++word) {
    // The time step is one double across two words. Written word by word, its halves would change
    // places on a little-endian host, so it is stored as 64 bits below.
    if (word == kHistoryWordTimeStep || word == kHistoryWordTimeStep + 1) continue;
    StoreBig32(&raw[4 * word], static_cast<uint32_t>(HeaderWord(word)));
  }
  StoreBig64(&raw[4 * kHistoryWordTimeStep], std::bit_cast<uint64_t>(GetTimeStep()));
  const char* values = HandleData(block_) + kHistoryHeaderBytes;
  for (uint64_t at = 0; at < data; at += 8) {
    uint64_t bits = 0;
    std::memcpy(&bits, values + at, 8);
    StoreBig64(&raw[kHistoryHeaderBytes + at], bits);
  }
  uint8_t* trailer = raw.data() + kHistoryHeaderBytes + data;
  // The frame shown is kept with the frames, so that the history read back stands where it was.
  StoreBig32(trailer + 8, static_cast<uint32_t>(int32_t{currentFrame_}));
  StoreBig32(trailer + 12, static_cast<uint32_t>(GetValuesPerFrame()));
  StoreBig32(trailer + 16, static_cast<uint32_t>(GetFrameCount()));
  StoreBig32(trailer + 20, static_cast<uint32_t>(GetFloatSizeCode()));
  return raw;
}

int16_t THistoryStore::LoadRawBlock(std::span<const uint8_t> bytes) {
  // Every read from the header and the trailer below relies on this length.
  if (bytes.size() < static_cast<size_t>(kHistoryHeaderBytes + kTrailerBytes)) return kErrBadFormat;
  const uint8_t* end = bytes.data() + bytes.size();
  HistoryFloatFormat format = HistoryFloatFormat::kDouble;
  if (!FloatFormatFromBits(static_cast<int32_t>(LoadBig32(end - 4)), format)) return kErrTextFormat;
  const auto frames = static_cast<int32_t>(LoadBig32(end - 8));
  const auto values = static_cast<int32_t>(LoadBig32(end - 12));
  const auto shown = static_cast<int32_t>(LoadBig32(end - 16));
  const auto mark = static_cast<int32_t>(LoadBig32(bytes.data() + 4 * kHistoryWordMark));
  if (frames < 0 || values < 0 || mark < 0) return kErrBadFormat;
  // The values held: every frame, or frame 0 and the ring of a marked history. Both counts come
  // from the file, so their products are taken in 128 bits: nothing a file holds can wrap them.
  const int64_t slots = mark > 0 ? std::min<int64_t>(frames, int64_t{mark} + 1) : frames;
  // The sizes must agree exactly: 2 frames of 3 values in the 10-byte format need 44 + 60 + 24 =
  // 128 bytes.
  const size_t width = RealWidthBytes(WidthOf(format));
  const unsigned __int128 count =
      static_cast<unsigned __int128>(slots) * static_cast<unsigned __int128>(values);
  if (count * width != bytes.size() - kHistoryHeaderBytes - kTrailerBytes) return kErrBadFormat;
  // Values are widened to 8 bytes here, so a block of 4-byte singles doubles its data and can pass
  // the limit although its stored form does not.
  if (count * 8 + kHistoryHeaderBytes > kLargestBlock) return kErrBadFormat;
  const auto data = static_cast<uint32_t>(count * 8);

  // The new block is made whole beside the present one and takes its place only when it is
  // complete, so a block that is refused (or memory that runs out) leaves the store as it was.
  // It holds what was stored and the minimum room, never room for frames that were not stored.
  const uint32_t size =
      kHistoryHeaderBytes + std::max<uint32_t>(data, static_cast<uint32_t>(kHistoryMinimumDataBytes));
  Handle block = AllocHandle(size);
  char* target = HandleData(block);
  std::memset(target, 0, size);
  for (int word = 0; word < kHeaderWords; ++word) {
    if (word == kHistoryWordTimeStep || word == kHistoryWordTimeStep + 1) continue;
    const auto value = static_cast<int32_t>(LoadBig32(bytes.data() + 4 * word));
    std::memcpy(target + 4 * word, &value, 4);
  }
  const auto put = [target](int word, int32_t value) { std::memcpy(target + 4 * word, &value, 4); };
  // The trailer's counts replace those copied from the header, and the size code becomes 64
  // because the values are held as doubles whatever their stored format.
  put(kHistoryWordFloatSize, kHistoryFloatSize);
  put(kHistoryWordFrameCount, frames);
  put(kHistoryWordValuesPerFrame, values);
  put(kHistoryWordMark, mark);
  const double step = std::bit_cast<double>(LoadBig64(bytes.data() + 4 * kHistoryWordTimeStep));
  std::memcpy(target + 4 * kHistoryWordTimeStep, &step, sizeof step);
  const uint8_t* source = bytes.data() + kHistoryHeaderBytes;
  // The target advances by 8 bytes a value and the source by the stored width.
  for (uint32_t at = 0; at < data; at += 8, source += width) {
    const double value = DecodeReal(std::span<const uint8_t>(source, width), WidthOf(format), true);
    std::memcpy(target + kHistoryHeaderBytes + at, &value, sizeof value);
  }

  // The new block takes over the lock state before the old one is freed.
  if (IsHandleLocked(block_)) LockHandle(block);
  UnlockHandle(block_);
  FreeHandle(block_);
  block_ = block;
  bigEndianSlots_ = -1;
  // The current frame is a 16-bit number, so a stored frame above 32767 also becomes -1.
  currentFrame_ = shown >= 0 && shown < frames && shown <= INT16_MAX ? static_cast<int16_t>(shown)
                                                                     : int16_t{-1};
  cursors_.clear();
  return 0;
}

// Reversing twice restores the bytes, so the same routine serves both directions. The extent comes
// from the two members, not from the header, whose words are unreadable in one of the two states.
void THistoryStore::SwapBlockBytes() {
  auto* bytes = reinterpret_cast<uint8_t*>(HandleData(block_));
  for (int word = 0; word < kHeaderWords; ++word) {
    if (word == kHistoryWordTimeStep + 1) continue;
    if (word == kHistoryWordTimeStep) {
      Reverse(bytes + 4 * word, 8);
    } else {
      Reverse(bytes + 4 * word, 4);
    }
  }
  const uint64_t data = static_cast<uint64_t>(bigEndianSlots_) *
                        static_cast<uint64_t>(std::max(bigEndianValues_, 0)) * 8;
  for (uint64_t at = 0; at < data; at += 8)
    Reverse(bytes + kHistoryHeaderBytes + at, 8);
}

void THistoryStore::ConvertToBigEndian() {
  if (bigEndianSlots_ >= 0) return;
  // Both counts must be taken before the bytes turn.
  bigEndianSlots_ = SlotsInUse();
  bigEndianValues_ = GetValuesPerFrame();
  SwapBlockBytes();
}

void THistoryStore::ConvertToHost() {
  if (bigEndianSlots_ < 0) return;
  // The swap still needs the slot count, so it is cleared only afterwards.
  SwapBlockBytes();
  bigEndianSlots_ = -1;
}
