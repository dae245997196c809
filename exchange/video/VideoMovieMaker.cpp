/*
 * Records the world window's off-screen picture as a movie, one picture per exported frame. Init
 * supplies the settings and BeginExport the writer, and both are needed before OpenFile, which
 * opens the stream and fixes the frame size. WriteFrame then adds pictures until EndExport
 * finishes the movie, while failures after the size is agreed go through CloseAfterFailure, which
 * abandons it. Meanwhile window size handling is suspended for the whole program, and
 * StopRecording puts it back. The flags streamOpen_ and recording_ tell the destructor what is
 * still to be undone.
 */
#include "exchange/video/VideoMovieMaker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/ClassRegistry.h"
#include "core/Failure.h"
#include "core/Resources.h"
#include "exchange/export/ExportHandler.h"
#include "exchange/video/VideoExportType.h"
#include "model/world/WorldDoc.h"
#include "platform/avi/VideoLibrary.h"
#include "platform/win32/Gdi.h"
#include "ui/dialogs/YesNoPrompt.h"
#include "ui/views/OwlView.h"
#include "views/offscreen/DezevOffScreenMgr.h"
#include "views/world/WorldWindow.h"

namespace {

// The display picture of the off-screen manager (the background is the other).
constexpr int16_t kDisplayBuffer = 1;
// The size of a BITMAPINFOHEADER. A shorter picture cannot hold the header fields that OpenFile
// reads.
constexpr size_t kDibHeaderSize = 40;
// The list of the movie export's name, and its place there.
constexpr int16_t kMovieNameList = 305;
constexpr int16_t kMovieNameIndex = 1;

// Follows recording_ of the maker at work, so that IsRecording can answer for the whole program.
bool g_recording = false;

TObject* NewVideoMovieMaker() {
  return new TVideoMovieMaker;
}

// Copies the bytes because the offset need not be aligned. The caller must make sure that four
// bytes exist at that place.
uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// The bytes of the movie's frames: every frame's rows padded to whole 32-bit words, as the
// writer stores them, repeat times.
uint64_t MovieBytes(int32_t frames, int16_t repeat, int16_t width, int16_t height,
                    int16_t depth) {
  // Adding 31 before the division rounds up to whole words: 101 pixels of 24 bits are 2424 bits,
  // which make 76 words or 304 bytes. Negative sizes are raised to 0 first, as they would turn
  // into huge unsigned numbers.
  const uint64_t row = (uint64_t(std::max<int16_t>(width, 0)) * uint64_t(depth) + 31) / 32 * 4;
  return uint64_t(std::max(frames, 0)) * uint64_t(std::max<int16_t>(repeat, 1)) * row *
         uint64_t(std::max<int16_t>(height, 0));
}

// "1.3 GB", "540 MB".
std::string SizeInWords(uint64_t bytes) {
  // Even the largest 64-bit count, "17179869184.0 GB", fits this buffer.
  char text[32];
  const double megabytes = double(bytes) / (1024.0 * 1024.0);
  if (megabytes >= 1024.0)
    std::snprintf(text, sizeof text, "%.1f GB", megabytes / 1024.0);
  else
    std::snprintf(text, sizeof text, "%.0f MB", megabytes);
  return text;
}

}  // namespace

// CloseAfterFailure clears frameBitmap_, so the bitmap is not deleted a second time below.
TVideoMovieMaker::~TVideoMovieMaker() {
  // A movie left open here did not end as it should: none is left behind.
  if (streamOpen_) CloseAfterFailure();
  if (frameBitmap_ != nullptr) DeleteObject(frameBitmap_);
  if (recording_) StopRecording();
}

void TVideoMovieMaker::StopRecording() {
  recording_ = false;
  g_recording = false;
  // Restores the earlier setting instead of plain false, so a suspension that was already in force
  // before the recording stays.
  TOwlWindow::SuspendSizeHandling() = sizeHandlingWasSuspended_;
}

bool TVideoMovieMaker::IsRecording() {
  return g_recording;
}

void TVideoMovieMaker::GetCommandName(Str255& name) const {
  GetIndString(name, kMovieNameList, kMovieNameIndex);
  if (name.IsEmpty()) TExporter::GetCommandName(name);
}

void TVideoMovieMaker::Init(int16_t command, TWorldDoc* world, void* view,
                            TExportHandler* handler, TExportType* type,
                            const TExportFileSpec& fileSpec, const TExportNameSpec& nameSpec,
                            bool useNameSpec, int32_t startFrame, int32_t stopFrame) {
  TExporter::Init(command, world, view, handler, type, fileSpec, nameSpec, useNameSpec,
                  startFrame, stopFrame);
  // The later steps use type_ without a test, so settings of another class must fail here.
  type_ = dynamic_cast<TVideoExportType*>(type);
  if (type_ == nullptr) ThrowFailure(kErrOutOfMemory, 0);
}

// Looks the window up afresh on each call, so a window that has gone is noticed. When it returns
// false the outputs may be untouched or only partly usable.
bool TVideoMovieMaker::GetFrameSurface(HDC& dc, HBITMAP& bitmap, int16_t& width,
                                       int16_t& height) {
  auto* window = World() != nullptr ? dynamic_cast<TWorldWindow*>(World()->GetDisplay()) : nullptr;
  if (window == nullptr || window->Manager() == nullptr) return false;
  window->Manager()->GetBufferInfo(kDisplayBuffer, &dc, &bitmap, &width, &height);
  return dc != nullptr && bitmap != nullptr && width > 0 && height > 0;
}

void TVideoMovieMaker::BeginExport() {
  // Without a writer that can record, the movie is refused rather than written as nothing.
  library_ = BoundVideoLibrary();
  if (library_ == nullptr || library_->IsVideoAvailable() == 0)
    ThrowFailure(kErrVideoUnavailable, 0);
  // The movie's frames all have the size it opens with: the window keeps its size meanwhile.
  recording_ = true;
  g_recording = true;
  // The old value has to be saved before the next line overwrites it. Should the base call below
  // throw, the destructor still restores it, because recording_ is already set.
  sizeHandlingWasSuspended_ = TOwlWindow::SuspendSizeHandling();
  TOwlWindow::SuspendSizeHandling() = true;
  TExporter::BeginExport();
}

void TVideoMovieMaker::OpenFile() {
  if (library_->LibraryInitialized() == 0) library_->InitVideoLibrary();
  int16_t rate = 0;
  int16_t depth = 0;
  int16_t repeat = 0;
  type_->GetSettings(rate, depth, repeat);
  HBITMAP viewBitmap = nullptr;
  if (!GetFrameSurface(dc_, viewBitmap, width_, height_)) ThrowFailure(kErrOutOfMemory, 0);
  // Asked before the try block, while there is neither a bitmap nor a stream to clean up if the
  // user declines.
  ConfirmSize(depth, repeat);
  try {
    // A bitmap should not be selected into a device context while its bits are read, so this spare
    // one takes its place. It is made once, at the movie's size, and used again by WriteFrame for
    // each frame.
    frameBitmap_ = CreateCompatibleBitmap(dc_, width_, height_);
    if (frameBitmap_ == nullptr) ThrowFailure(kErrOutOfMemory, 0);
    // The view's picture comes out of its context while the writer reads it.
    HGDIOBJ taken = SelectObject(dc_, frameBitmap_);
    const std::vector<uint8_t> dib = library_->MakeDib(viewBitmap, depth, 0);
    SelectObject(dc_, taken);
    if (dib.size() < kDibHeaderSize) ThrowFailure(kErrOutOfMemory, 0);
    // Options kept from an earlier dialog or movie are handed over before the stream is opened.
    if (type_->HasOptions()) {
      const int32_t size = static_cast<int32_t>(TVideoExportType::kOptionsSize);
      library_->SetArrays(type_->Options().data(), &size);
    }
    streamOpen_ = true;
    Str255 name;
    File().GetName(name);
    if (library_->InitStream(name.Chars(), FramesToWrite(), rate, width_, height_, dib) == 0)
      ThrowFailure(kErrVideoStream, 0);
    library_->MakeCompressedStream();
    // The format is the header plus its colour table: offset 0 holds the header size and offset 32
    // the number of colours used, at four bytes each. A header of 40 with 256 colours gives 1064;
    // with 0 colours it gives 40.
    const uint32_t formatSize = ReadU32(dib, 0) + 4 * ReadU32(dib, 32);
    if (library_->SetFrameFormat(dib, static_cast<int32_t>(formatSize)) == 0)
      ThrowFailure(kErrVideoStream, 0);
  } catch (...) {
    CloseAfterFailure();
    throw;
  }
}

// Asks only when the estimate passes SizeToAskAbout and there is a handler to ask through;
// otherwise the export simply goes on. A refusal leaves as a failure with the code kErrNone.
void TVideoMovieMaker::ConfirmSize(int16_t depth, int16_t repeat) {
  // Only the frames a run can reach go into the movie: the size told is the one written.
  const int32_t frames = FramesToWrite();
  const uint64_t bytes = MovieBytes(frames, repeat, width_, height_, depth);
  if (bytes <= SizeToAskAbout() || Handler() == nullptr) return;
  const std::string question =
      "The movie will take about " + SizeInWords(bytes) + " on disk (" +
      std::to_string(frames) + " frames of " + std::to_string(width_) + " by " +
      std::to_string(height_) + " pixels). Write it? To make it smaller, choose Options in the "
      "Export dialog and export every few frames.";
  if (Handler()->ConfirmReplace(Str255(question.c_str())) != kPromptYesTag)
    ThrowFailure(kErrNone, 0);
}

// Does nothing while no stream is open. The view's bitmap is swapped out only around MakeFrames
// and put back before the result is looked at, so a failed frame also leaves the context as it
// was.
void TVideoMovieMaker::WriteFrame() {
  if (!streamOpen_) return;
  int16_t rate = 0;
  int16_t depth = 0;
  int16_t repeat = 0;
  type_->GetSettings(rate, depth, repeat);
  HDC dc = nullptr;
  HBITMAP viewBitmap = nullptr;
  int16_t width = 0;
  int16_t height = 0;
  // Starts as a failure, so a missing surface ends the movie just as a writer error does.
  int32_t result = kVideoFrameFailed;
  if (GetFrameSurface(dc, viewBitmap, width, height)) {
    HGDIOBJ taken = SelectObject(dc, frameBitmap_);
    result = library_->MakeFrames(viewBitmap, depth, width, height, repeat, 1);
    SelectObject(dc, taken);
  }
  if (result != 0) {
    CloseAfterFailure();
    ThrowFailure(static_cast<int16_t>(result), 0);
  }
}

// Size handling is restored first, so a failure in the base call cannot leave it suspended. The
// bitmap is freed ahead of the early return, which covers an export whose stream never opened.
void TVideoMovieMaker::EndExport() {
  if (recording_) StopRecording();
  TExporter::EndExport();
  if (frameBitmap_ != nullptr) {
    DeleteObject(frameBitmap_);
    frameBitmap_ = nullptr;
  }
  if (library_ == nullptr || !streamOpen_) return;
  int32_t size = 0;
  // The writer's options are fetched while the stream is still open, and kept for the next export.
  const void* options = library_->GetArrays(&size);
  if (options != nullptr) type_->TakeOptions(options, size);
  // Cleared before closing, so that the throw below does not make the destructor close the stream
  // again. The result of CloseDataStream is held back until CloseVideoStream has run too, so both
  // are closed even when finishing failed.
  streamOpen_ = false;
  const int32_t finished = library_->CloseDataStream();
  library_->CloseVideoStream();
  if (finished == 0) ThrowFailure(kErrVideoStream, 0);
}

// Leaves out CloseDataStream, the step by which EndExport finishes a movie. With streamOpen_
// cleared, later WriteFrame calls do nothing and EndExport does not try to close the stream.
void TVideoMovieMaker::CloseAfterFailure() {
  streamOpen_ = false;
  if (frameBitmap_ != nullptr) {
    DeleteObject(frameBitmap_);
    frameBitmap_ = nullptr;
  }
  // The movie is abandoned, not finished: no half movie stays in the user's folder.
  if (library_ != nullptr) library_->CloseVideoStream();
}

// Called by InitVideoExport, so the maker and its settings type are registered together.
void RegisterVideoMovieMakerClass() {
  RegisterClassInfo("TVideoMovieMaker", TVideoMovieMaker::kTag, TVideoMovieMaker::kClassID,
                    NewVideoMovieMaker, sizeof(TVideoMovieMaker));
}
