#include "exchange/export/Exporter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/Alert.h"
#include "core/Failure.h"
#include "core/Handle.h"
#include "core/Resources.h"
#include "core/UnitHandler.h"
#include "exchange/export/ExportHandler.h"
#include "exchange/export/ExportType.h"
#include "model/world/RunLimits.h"
#include "model/world/WorldDoc.h"
#include "platform/dde/Ddeml.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Message.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPaint.h"
#include "ui/dialogs/YesNoPrompt.h"
#include "ui/periphery/ProgressDialog.h"
#include "ui/views/ViewServices.h"

namespace {

constexpr int16_t kExporterStrings = 1110;
constexpr int16_t kReplaceQuestionIndex = 14;
constexpr int16_t kActionNameIndex = 5;
// "The operation was cancelled.": an export that ended before its first frame.
constexpr int16_t kErrExportCancelled = -25008;

int16_t DecimalDigits(int32_t n) {
  int16_t digits = 1;
  for (n = std::abs(n); n >= 10; n /= 10) ++digits;
  return digits;
}

bool FileExists(const Str255& name) {
  return ::access(name.Chars(), F_OK) == 0;
}

constexpr int16_t kErrWriteProtected = -44;

// The folder a file of the name goes into; the current one for a bare name.
std::string FolderOf(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// The file error that says why the system refused to make a file (errno's cause).
int16_t CannotMakeError(int cause) {
  switch (cause) {
    case EROFS:
      return kErrWriteProtected;
    case EACCES:
    case EPERM:
      return kErrWritePermission;
    case ENOSPC:
    case EDQUOT:
      return kErrDiskFull;
    case EISDIR:
      return kErrNotAFile;
    default:
      return kErrIO;
  }
}

// Tries whether a file of the name can be written, leaving the place as it was: an existing
// file is opened without being cut, a new one is made and removed again. Answers errno's cause,
// 0 when it can.
int WriteProbe(const std::string& name) {
  const bool exists = ::access(name.c_str(), F_OK) == 0;
  const int descriptor =
      exists ? ::open(name.c_str(), O_WRONLY) : ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (descriptor < 0) return errno;
  ::close(descriptor);
  if (!exists) ::unlink(name.c_str());
  return 0;
}

// Fails with the real cause when no file of the name can be made there. A place where nothing
// can be written reports no free space, which would otherwise be told as a full disk.
void FailUnlessFileCanBeMade(const std::string& name) {
  const std::string folder = FolderOf(name);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    FailureDetailText() = ("The folder \"" + folder + "\" does not exist.").c_str();
    ThrowFailure(kErrNoSuchVolume, 0);
  }
  const int cause = WriteProbe(name);
  if (cause == 0) return;
  FailureDetailText() = ("No file can be made as \"" + name + "\".").c_str();
  ThrowFailure(CannotMakeError(cause), 0);
}

// The export holds the thread until it ends: the progress is painted the moment it changes.
void PaintNow(HWND window) {
  RedrawWindow(window, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Hands the clicks and keys that reached the progress dialog to it, and only those: the rest
// wait for the export to end.
void TakeInputOf(HWND dialog) {
  MSG message;
  while (IsWindow(dialog) && PeekMessage(&message, dialog, 0, 0, PM_REMOVE))
    IsDialogMessage(dialog, &message);
}

}  // namespace

TExporter::TExporter() = default;

TExporter::~TExporter() {
  // A file that never got its output is incomplete: it goes.
  if (file_.IsOpen()) {
    file_.Close();
    if (!written_ || failed_) file_.Delete();
  }
}

void TExporter::Init(int16_t command, TWorldDoc* world, void* view, TExportHandler* handler,
                     TExportType* type, const TExportFileSpec& fileSpec,
                     const TExportNameSpec& nameSpec, bool useNameSpec, int32_t startFrame,
                     int32_t stopFrame) {
  if (world == nullptr || view == nullptr || handler == nullptr || type == nullptr)
    ThrowFailure(kErrOutOfMemory, 0);
  units_ = dynamic_cast<TUnitHandler*>(world->GetUnitHandler());
  if (units_ == nullptr) ThrowFailure(kErrOutOfMemory, 0);
  const int32_t firstTarget = std::clamp<int32_t>(startFrame, -1, 32767);
  SetUp(command, world->GetDocument(), world, static_cast<int16_t>(firstTarget), 1, 1);
  SetListener(this);
  view_ = view;
  handler_ = handler;

  fileSpec_ = fileSpec;
  nameSpec_ = nameSpec;
  useNameSpec_ = useNameSpec;
  baseFileName_ = fileSpec.name;
  file_.SetName(fileSpec.name);

  startFrame_ = startFrame;
  stopFrame_ = stopFrame;
  ascending_ = stopFrame >= startFrame;
  startIsNextFrame_ = world->CurrentFrame() == startFrame;

  uint32_t fileType = 0;
  type->GetFileInfo(fileType, fileCreatorTag_, fileFlags_);
  fileSpec_.fileType = fileType;
  int16_t step = 1;
  int16_t firstNumber = 0;
  type->GetFrameOptions(step, firstNumber, useSelection_);
  frameStep_ = std::max<int16_t>(step, 1);
  fileNumber_ = firstNumber;

  // A range of exactly one step holds both of its ends.
  if (stopFrame_ - startFrame_ >= frameStep_)
    stopFrame_ -= (stopFrame_ - startFrame_) % frameStep_;
  else
    stopFrame_ = startFrame_;

  handler->GetExportNames(command, exportBaseName_, exportExtension_);
  lastExportedFrame_ = startFrame_ - frameStep_;
  multiFrame_ = stopFrame_ != startFrame_;
}

int32_t TExporter::FrameCount() const {
  return std::abs(stopFrame_ - startFrame_) / frameStep_ + 1;
}

int32_t TExporter::FramesToWrite() const {
  const int32_t first = std::min(startFrame_, stopFrame_);
  const int32_t last = std::min<int32_t>(std::max(startFrame_, stopFrame_), kLastRunnableFrame);
  return first <= last ? (last - first) / frameStep_ + 1 : 0;
}

void TExporter::EstimateSize(int32_t& a, int32_t& b, int32_t& initialSize) {
  a = 0;
  b = 2670;
  initialSize = 0;
}

int64_t TExporter::FreeBytes() const {
  // The folder the file goes into; the current one for a bare name.
  const std::string name = fileSpec_.name.Chars();
  const size_t slash = name.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return -1;
  return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

int16_t TExporter::CheckDiskSpace(int64_t freeBytes, int32_t) {
  // A folder whose free space cannot be read is left to the writes to find out.
  if (freeBytes >= 0 && bytesNeeded_ > freeBytes) return kErrDiskFull;
  return 0;
}

void TExporter::BeginExport() {
  if (writesFile_) {
    int32_t a = 0;
    int32_t b = 0;
    EstimateSize(a, b, initialStreamSize_);
    bytesNeeded_ = std::max<int64_t>(a, 0);
    if (!oneFilePerFrame_) FailUnlessFileCanBeMade(fileSpec_.name.Chars());
    FailIfError(CheckDiskSpace(FreeBytes(), initialStreamSize_));
    if (oneFilePerFrame_)
      numberWidth_ = std::max(kMinNumberWidth, DecimalDigits(FrameCount()));
    else
      OpenFile();
  }
  outputStream_ = MakeOutputStream();
}

void TExporter::OpenFile() {
  FailIfError(file_.Create(TMacFile::kReadWrite | TMacFile::kCreate));
}

void TExporter::GetCommandName(Str255& name) const {
  GetIndString(name, kExporterStrings, kActionNameIndex);
}

void TExporter::OpenProgress() {
  if (!multiFrame_ || progress_) return;
  CWnd* frame = MainFrameWindow() != nullptr ? CWnd::FromHandle(MainFrameWindow()) : nullptr;
  progress_ = TQVProgressDialog::Make(kProgressExport, frame, std::min(startFrame_, stopFrame_),
                                      std::max(startFrame_, stopFrame_));
  if (!progress_) return;
  Str255 name;
  GetCommandName(name);
  if (!name.IsEmpty()) SetWindowText(progress_->m_hWnd, name.Chars());
  PaintNow(progress_->m_hWnd);
}

void TExporter::ShowProgress() {
  if (!multiFrame_ || !progress_) return;
  progress_->SetPos(currentFrame_);
  const HWND dialog = progress_->m_hWnd;
  TakeInputOf(dialog);
  // Cancel hides the dialog: the export stops, and what it wrote so far is kept.
  if (!IsWindow(dialog) || !IsWindowVisible(dialog)) {
    Stop();
    return;
  }
  PaintNow(dialog);
}

void TExporter::Perform() {
  BeginExport();
  OpenProgress();
  BeforeFrames();
  try {
    TCommand::Perform();
  } catch (const QVException& failure) {
    progress_.reset();
    KeepWhatWasCollected(failure.error() != kErrNone);
    throw;
  } catch (...) {
    failed_ = true;
    progress_.reset();
    throw;
  }
  EndExport();
  progress_.reset();
  if (writesFile_ && exportedFrames_.empty()) FailWithoutFrames();
}

void TExporter::BetweenSlices() {
  if (progress_) TakeInputOf(progress_->m_hWnd);
  // Other programs' conversations are answered while the file is written, their scripts told
  // at once that the program is busy: left unread, they would take the program for gone.
  const DdeBusyScope busy;
  ServeReadySources();
}

void TExporter::FailWithoutFrames() {
  failed_ = true;
  if (file_.IsOpen()) file_.Close();
  ::unlink(fileSpec_.name.Chars());
  const std::string why = HasStarted() ? "the run ended before frame " + std::to_string(startFrame_)
                                       : "another run of the world was under way";
  const std::string detail = "No frame was exported, so " + std::string(fileSpec_.name.Chars()) +
                             " was not kept: " + why + ".";
  FailureDetailText() = Str255(detail.c_str());
  ThrowFailure(kErrExportCancelled, 0);
}

void TExporter::KeepWhatWasCollected(bool tell) {
  // Until the collected frames are written, the file is an incomplete one and goes.
  failed_ = true;
  if (!framesWhole_ || !writesFile_ || exportedFrames_.empty()) return;
  try {
    EndExport();
  } catch (const QVException&) {
    // What the run's failure says matters more than why its frames could not be kept.
    return;
  }
  if (!oneFilePerFrame_ && !written_) return;
  failed_ = false;
  // A failure that shows no alert would leave the text to the next one.
  if (!tell) return;
  const auto [first, last] = std::minmax_element(exportedFrames_.begin(), exportedFrames_.end());
  std::string holder = "its files hold";
  if (!oneFilePerFrame_) {
    holder = "\"";
    holder += std::filesystem::path(fileSpec_.name.Chars()).filename().string();
    holder += "\" holds";
  }
  // Said first: the cause's own detail may be long, and a detail has room for 255 characters.
  std::string detail = "The export stopped there; " + holder + " frames " + std::to_string(*first) +
                       " to " + std::to_string(*last) + ".";
  const std::string cause = FailureDetailText().AsCString();
  if (!cause.empty()) detail += " " + cause;
  FailureDetailText() = Str255(detail.c_str());
}

void TExporter::EndExport() {
  if (writesFile_ && !oneFilePerFrame_) FailIfError(FlushIfData());
}

void TExporter::FrameShown(TCommand&, int16_t frame) {
  if (ShouldExportFrame(frame)) ExportFrame(frame);
}

bool TExporter::ShouldExportFrame(int32_t frame) const {
  if (IsDone() != 0) return false;
  if (headingForStart_ && frame != startFrame_) return false;
  if (ascending_) return frame <= stopFrame_ && lastExportedFrame_ + frameStep_ <= frame;
  return frame >= stopFrame_ && lastExportedFrame_ + frameStep_ >= frame;
}

bool TExporter::TargetReached(TCommand&) {
  // A start frame already shown before the run is not shown again: it is exported here.
  if (startIsNextFrame_ && lastExportedFrame_ != startFrame_) ExportFrame(startFrame_);
  startIsNextFrame_ = false;
  headingForStart_ = false;
  if (GetTarget() == stopFrame_) return false;
  SetTarget(static_cast<int16_t>(std::clamp<int32_t>(stopFrame_, -1, 32767)), 0);
  return true;
}

void TExporter::RunStopped(TCommand&) {
  if (writesFile_ && hasData_) FailIfError(FlushIfData());
}

void TExporter::ExportFrame(int32_t frame) {
  currentFrame_ = frame;
  framesWhole_ = false;
  ShowProgress();
  BeginFrameFile();
  WriteFrame();
  EndFrameFile();
  framesWhole_ = true;
  lastExportedFrame_ = frame;
  exportedFrames_.push_back(frame);
}

void TExporter::PerFrameFileName(int32_t number, Str255& name) const {
  const std::string base = baseFileName_.Chars();
  // The extension follows the last dot of the file's own name, not of a folder.
  const size_t slash = base.find_last_of('/');
  const size_t dot = base.find_last_of('.');
  const bool hasExtension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string stem = hasExtension ? base.substr(0, dot) : base;
  const std::string extension = hasExtension ? base.substr(dot) : std::string();
  char digits[16];
  std::snprintf(digits, sizeof digits, "%0*d", static_cast<int>(numberWidth_), number);
  name.Assign((stem + " " + digits + extension).c_str());
}

void TExporter::BeginFrameFile() {
  if (!writesFile_ || !oneFilePerFrame_) return;
  Str255 name;
  PerFrameFileName(fileNumber_, name);
  fileSpec_.name = name;
  useNameSpec_ = false;
  FailUnlessFileCanBeMade(name.Chars());
  if (CheckDiskSpace(FreeBytes(), 0) != 0) ThrowFailure(kErrDiskFull, 0);
  file_.SetName(name);
  if (!ConfirmReplaceIfExists(name)) ThrowFailure(kErrNone, 0);
  ::unlink(name.Chars());
  FailIfError(file_.Create(TMacFile::kWrite | TMacFile::kCreate));
  written_ = false;
  hasData_ = false;
  if (!outputStream_) outputStream_ = MakeOutputStream();
}

void TExporter::EndFrameFile() {
  if (!writesFile_ || !oneFilePerFrame_) return;
  FailIfError(FlushIfData());
  if (file_.IsOpen() && written_) file_.Close();
  ++fileNumber_;
}

bool TExporter::ConfirmReplaceIfExists(const Str255& name) {
  if (replaceConfirmed_ || !FileExists(name)) return true;
  Str255 text;
  GetIndString(text, kExporterStrings, kReplaceQuestionIndex);
  if (!text.IsEmpty()) {
    // The question names the first file it would replace, as every question before a file is
    // replaced does.
    const std::string file = std::filesystem::path(name.Chars()).filename().string();
    const Str255 question((file + "\n" + text.AsCString()).c_str());
    if (handler_->ConfirmReplace(question) != kPromptYesTag) return false;
  }
  replaceConfirmed_ = true;
  return true;
}

int16_t TExporter::FlushIfData() {
  return hasData_ ? WriteOutput() : 0;
}

int16_t TExporter::WriteOutput() {
  int16_t result = 0;
  if (file_.IsOpen() && outputStream_) {
    const int32_t length = outputStream_->GetLength();
    Handle handle = outputStream_->DetachHandle();
    int32_t count = 0;
    if (handle != nullptr) {
      count = std::min<int32_t>(length, static_cast<int32_t>(GetHandleByteSize(handle)));
      result = file_.Write(HandleData(handle), count);
      FreeHandle(handle);
    }
    // Each file gets its own output; the next frame file starts a new one.
    outputStream_.reset();
    if (oneFilePerFrame_) outputStream_ = MakeOutputStream();
  }
  written_ = result == 0;
  if (written_) hasData_ = false;
  return result;
}
