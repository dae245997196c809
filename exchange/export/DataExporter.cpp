/*
 * Writes the recorded values of a world's meters as tab-separated text, one row per exported
 * frame, for a file or for the clipboard. Init fixes the options and the meters, BeginExport picks
 * the runs and writes the header, and WriteFrame then replays each meter from a copy of the run's
 * frames. With several runs, their columns stand side by side in one row, and dashes fill the
 * places a run has no value for. The copier uses the same steps but drives the frames itself and
 * hands over the text as a handle.
 */
#include "exchange/export/DataExporter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/ClassRegistry.h"
#include "core/Failure.h"
#include "core/Resources.h"
#include "exchange/export/DataExportType.h"
#include "exchange/export/ExportHandler.h"
#include "inout/meters/Output.h"
#include "model/world/RunBridge.h"
#include "model/world/WorldDoc.h"
#include "simulation/HistoryStore.h"
#include "simulation/UnitHandler.h"

namespace {

constexpr int16_t kExporterStrings = 1110;
constexpr int16_t kDocumentWordIndex = 1;
constexpr int16_t kExportedWordIndex = 2;
// The preamble names the document by at most this many characters.
constexpr size_t kDocumentNameLength = 63;
constexpr int32_t kBaseStreamSize = 2670;

TObject* NewDataExporter() {
  return new TDataExporter;
}

TObject* NewDataCopier() {
  return new TDataCopier;
}

// A null type fails here as well, since the cast of a null pointer gives null.
TDataExportType* DataTypeOf(TExportType* type) {
  auto* data = dynamic_cast<TDataExportType*>(type);
  if (data == nullptr) ThrowFailure(kErrOutOfMemory, 0);
  return data;
}

}  // namespace

// The recorded frames of the world, copied once so that every meter can be replayed from them.
class TMeterHistory {
 public:
  // The run's frames; the world tells where each meter's values stand in a frame.
  TMeterHistory(TWorldDoc& world, const TFrameStore* store) : world_(world) {
    // Without frames held_ stays false: Holds then answers false for every frame and a walk visits
    // nothing.
    if (store == nullptr || store->FrameCount() <= 0) return;
    const std::vector<uint8_t> raw = store->RawBlock();
    held_ = store_.LoadRawBlock(raw) == 0 && store_.GetFrameCount() > 0;
  }

  // Whether the copy holds the frame (a run goes on recording after the copy was made).
  bool Holds(int32_t frame) const {
    return held_ && frame >= store_.GetFirstFrame() && frame <= store_.GetLastFrame();
  }

  // Walks the frames first..last that the world recorded for the meter.
  TOutput::FrameWalk WalkFor(TOutput& meter) {
    // An offset of -1 stands for a meter with no values in these frames. The check below covers a
    // meter that would reach past the frame: at offset 5 with 2 elements it needs 7 values, so a
    // frame of 6 gives -1.
    int32_t offset = held_ ? world_.RecordedValueOffset(&meter) : -1;
    // A run recorded before the meter was there holds none of its values.
    if (offset + meter.CountElements() > store_.GetValuesPerFrame()) offset = -1;
    // The walk refers back to this object, which must therefore live until the walk is done. The
    // asked range is cut to the frames held: 1 to 50 over a copy of 10 to 40 visits 10 to 40.
    return [this, offset](int16_t first, int16_t last, const auto& visit) {
      if (offset < 0) return;
      const int32_t from = std::max<int32_t>(first, store_.GetFirstFrame());
      const int32_t to = std::min<int32_t>(last, store_.GetLastFrame());
      for (int32_t frame = from; frame <= to; ++frame) {
        THistoryCursor cursor;
        cursor.Position(store_, frame, offset);
        visit(static_cast<int16_t>(frame), cursor);
      }
    };
  }

 private:
  TWorldDoc& world_;
  THistoryStore store_;
  bool held_ = false;
};

// Stream ------------------------------------------------------------------------------------------

TDataExportStream::TDataExportStream(TUnitHandler* units, int32_t initialSize,
                                     const Str255& documentName)
    : TTextOutStream(units, initialSize, -1, true, true, false), documentName_(documentName) {}

void TDataExportStream::WriteHeader() {
  Str255 word;
  GetIndString(word, kExporterStrings, kDocumentWordIndex);
  // No space follows this word, so any gap before the document's name has to come from the string
  // resource itself. The second line gets its space from the code.
  WriteCountedString(word);
  WriteCountedString(documentName_);
  WriteNewline();
  GetIndString(word, kExporterStrings, kExportedWordIndex);
  WriteCountedString(word);
  WriteSpace();
  Str255 stamp;
  FormatExportTimeStamp(stamp);
  WriteCountedString(stamp);
  WriteNewline();
}

// File export -------------------------------------------------------------------------------------

TDataExporter::TDataExporter() = default;
TDataExporter::~TDataExporter() = default;

void TDataExporter::Init(int16_t command, TWorldDoc* world, void* view, TExportHandler* handler,
                         TExportType* type, const TExportFileSpec& fileSpec,
                         const TExportNameSpec& nameSpec, bool useNameSpec, int32_t startFrame,
                         int32_t stopFrame) {
  TExporter::Init(command, world, view, handler, type, fileSpec, nameSpec, useNameSpec,
                  startFrame, stopFrame);
  // The options must be read before ChooseMeters, because the x-axis flag enters into each meter's
  // column count.
  DataTypeOf(type)->GetOptions(includeHeader_, includeXAxis_);
  // Null when the world's unit handler is of another class; the replay is then given null.
  displayUnits_ = dynamic_cast<TWorldUnitHandler*>(world->GetUnitHandler());
  ChooseMeters();
}

namespace {

// MetersToExport and ChooseMeters both go through here, so a caller that asks beforehand gets the
// list by the same test the export uses. Objects that are not meters, and meters without a column
// to export, are left out.
std::vector<TOutput*> ExportedMeters(TWorldDoc& world, bool useSelection, bool includeXAxis) {
  std::vector<TOutput*> meters;
  for (TLink* object : useSelection ? world.Selection() : world.Outputs()) {
    auto* meter = dynamic_cast<TOutput*>(object);
    if (meter != nullptr && meter->CountExportColumns(includeXAxis) > 0) meters.push_back(meter);
  }
  return meters;
}

}  // namespace

std::vector<TOutput*> MetersToExport(TWorldDoc& world, TExportType& type) {
  bool includeHeader = false;
  bool includeXAxis = false;
  DataTypeOf(&type)->GetOptions(includeHeader, includeXAxis);
  // The step and first number are fetched only because the call returns them together with the
  // selection flag.
  int16_t step = 1;
  int16_t firstNumber = 0;
  bool useSelection = false;
  type.GetFrameOptions(step, firstNumber, useSelection);
  return ExportedMeters(world, useSelection, includeXAxis);
}

void TDataExporter::ChooseMeters() {
  TWorldDoc* world = World();
  // A list that is already filled is kept, so calling this again does not change the meters in the
  // middle of an export.
  if (!meters_.empty() || world == nullptr) return;
  // Nothing to export ends the export without a word: the dialog has told the user already.
  meters_ = ExportedMeters(*world, UseSelection(), includeXAxis_);
  if (meters_.empty()) ThrowFailure(kErrNone, 0);
}

std::vector<const TFrameStore*> TDataExporter::RunList() const {
  std::vector<const TFrameStore*> runs;
  const TWorldDoc* world = World();
  if (world == nullptr) return runs;
  // The world keeps its earlier runs newest first.
  // Without the world's several-runs flag the current run stands alone.
  if (world->GetSeveralRuns() != 0) {
    // Walking backwards turns newest first into oldest first: stored runs 3, 2, 1 come out as 1,
    // 2, 3, with the current run behind them. The current store may be null, which ChooseRuns
    // filters out.
    const auto& earlier = world->EarlierStores();
    for (auto run = earlier.rbegin(); run != earlier.rend(); ++run) runs.push_back(run->get());
  }
  runs.push_back(world->GetStore());
  return runs;
}

// An empty runs_ has two meanings, told apart by severalRuns_: with the flag off the current run
// is exported through history_, with it on no run holds a frame.
void TDataExporter::ChooseRuns() {
  runs_.clear();
  severalRuns_ = World() != nullptr && World()->GetSeveralRuns() != 0;
  if (!severalRuns_) return;
  const std::vector<const TFrameStore*> runs = RunList();
  for (const TFrameStore* store : runs) {
    // Runs without frames are dropped before numbering, so if the first of three is empty the
    // other two are headed 1 and 2. The history starts null and is copied when the run's first row
    // is written.
    if (store != nullptr && store->FrameCount() > 0) runs_.push_back(TRun{store, nullptr});
  }
}

void TDataExporter::BeginExport() {
  TExporter::BeginExport();
  if (Stream() == nullptr) ThrowFailure(kErrOutOfMemory, 0);
  // The runs must be known before the headers, which repeat the meters' columns for each of them.
  ChooseRuns();
  if (!includeHeader_) return;
  Stream()->WriteHeader();
  WriteColumnHeaders();
}

void TDataExporter::BeforeFrames() {
  FailIfMemoryLow();
}

void TDataExporter::WriteColumnHeaders() {
  TDataExportStream& out = *Stream();
  // With several runs, each run's names carry its number among the runs written ("2:Pressure").
  if (runs_.empty()) {
    WriteNames("");
  } else {
    for (size_t n = 0; n < runs_.size(); ++n) {
      if (n > 0) out.WriteChar('\t');
      WriteNames((std::to_string(n + 1) + ":").c_str());
    }
  }
  out.WriteNewline();
  // With no separate runs listed, the labels are still written once.
  const size_t copies = std::max<size_t>(runs_.size(), 1);
  for (size_t n = 0; n < copies; ++n) {
    if (n > 0) out.WriteChar('\t');
    WriteLabels();
  }
  out.WriteNewline();
}

void TDataExporter::WriteNames(const char* prefix) {
  TDataExportStream& out = *Stream();
  // Each name stands over its meter's first column.
  for (size_t i = 0; i < meters_.size(); ++i) {
    out.WriteCountedString(Str255(prefix));
    out.WriteCountedString(meters_[i]->GetName());
    if (i + 1 < meters_.size()) out.WriteIndent(meters_[i]->CountExportColumns(includeXAxis_));
  }
}

void TDataExporter::WriteLabels() {
  TDataExportStream& out = *Stream();
  // The flag lives outside the meter loop, so one tab stands between any two labels, across meters
  // too, and none at the start.
  bool first = true;
  for (TOutput* meter : meters_) {
    meter->ForEachColumn(includeXAxis_, [&](TNumberText& column, int32_t) {
      if (!first) out.WriteChar('\t');
      first = false;
      out.WriteCountedString(column.GetLabel());
    });
  }
}

// Writes one meter's cells for one frame and answers how many came from the record; fillers are
// not counted. WriteMeters relies on that 0 to tell a meter without values.
int32_t TDataExporter::WriteMeterTexts(TOutput& meter, int32_t frame,
                                       std::unique_ptr<TMeterHistory>& history,
                                       const TFrameStore* store) {
  // The current run may have grown since its frames were read.
  if (!history || (!history->Holds(frame) && store == World()->GetStore()))
    history = std::make_unique<TMeterHistory>(*World(), store);
  TDataExportStream& out = *Stream();
  int32_t written = 0;
  const auto at = static_cast<int16_t>(frame);
  // The limit has to be in place before the replay, which is to show only the columns this run
  // recorded.
  LimitColumns(meter, store);
  if (history->Holds(frame)) {
    // First and last are the same frame, so the replay yields the texts of a single row.
    meter.ReplayHistory(at, at, includeXAxis_, history->WalkFor(meter), displayUnits_,
                        [&](TNumberText&, const Str255& text) {
                          if (written > 0) out.WriteChar('\t');
                          out.WriteCountedString(text);
                          ++written;
                        });
  }
  // The limit is lifted before the fillers are counted, as they need the meter's full number of
  // columns. A meter of 3 columns with 1 recorded gets its value and then two dashes; with nothing
  // recorded it gets three.
  meter.SetColumnLimit(0, false);
  // Fillers keep the next meter under its own headers: one per exported column not written. A
  // meter without values of its own gets them only beside other runs.
  if (written == 0 && !severalRuns_) return 0;
  for (int32_t n = written; n < meter.CountExportColumns(includeXAxis_); ++n)
    out.WriteCountedString(Str255(n == 0 ? "-" : "\t-"));
  return written;
}

void TDataExporter::LimitColumns(TOutput& meter, const TFrameStore* store) const {
  // Clears what an earlier run left behind, so the early return below leaves the meter unlimited.
  meter.SetColumnLimit(0, false);
  // Beside other runs a meter shows the columns the run recorded for it, none when the run did
  // not record it. A run that kept no record of its meters (an older document's) shows all.
  if (!severalRuns_ || store == nullptr || store->RecordedMeters().empty()) return;
  const std::vector<TFrameColumn>& records = store->RecordedMeters();
  int32_t limit = 0;
  // Searched from the end, so if a meter was recorded more than once its latest record counts. A
  // meter that is not found keeps the limit 0 and shows no columns.
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    if (record->objectId != meter.GetIdentifier()) continue;
    limit = record->valueCount;
    break;
  }
  // Fits the count into 16 bits: 40000 becomes 32767 and a negative count becomes 0.
  meter.SetColumnLimit(static_cast<int16_t>(std::clamp<int32_t>(limit, 0, INT16_MAX)), true);
}

void TDataExporter::WriteMeters(int32_t frame, std::unique_ptr<TMeterHistory>& history,
                                const TFrameStore* store) {
  TDataExportStream& out = *Stream();
  for (size_t i = 0; i < meters_.size(); ++i) {
    const int32_t written = WriteMeterTexts(*meters_[i], frame, history, store);
    // In a single run a meter that wrote nothing takes no tab either. Beside other runs its
    // fillers hold its place, so the tab is still due.
    if (written == 0 && !severalRuns_) continue;
    if (i + 1 < meters_.size()) out.WriteChar('\t');
  }
}

void TDataExporter::WriteFrame() {
  TDataExportStream* out = Stream();
  if (out == nullptr) return;
  if (runs_.empty()) {
    // When several runs are asked for but none holds a frame, the row stays empty and only the
    // line end is written.
    if (!severalRuns_) WriteMeters(CurrentExportFrame(), history_, World()->GetStore());
  } else {
    for (size_t n = 0; n < runs_.size(); ++n) {
      if (n > 0) out->WriteChar('\t');
      // Every run is read at the same frame number, so a run that ended earlier fills its columns
      // with dashes while the longer ones go on.
      WriteMeters(CurrentExportFrame(), runs_[n].history, runs_[n].store);
    }
  }
  out->WriteNewline();
  SetHasData();
}

// Counts 9 bytes for a column, its tab included, and takes one off because a row has one tab fewer
// than columns. Three columns make 26 bytes a row and 52 for the header's two rows, so 100 frames
// add 2652. It needs the meters chosen by Init.
void TDataExporter::EstimateSize(int32_t& a, int32_t& b, int32_t& initialSize) {
  TExporter::EstimateSize(a, b, initialSize);
  int32_t columns = 0;
  for (const TOutput* meter : meters_)
    columns += meter->CountExportColumns(includeXAxis_);
  const int32_t rowBytes = 9 * columns - 1;
  const int32_t headerBytes = includeHeader_ ? 2 * rowBytes : 0;
  a += rowBytes * FramesToWrite() + headerBytes;
  initialSize = kBaseStreamSize + rowBytes + headerBytes + 1024;
}

std::unique_ptr<TAbstractStream> TDataExporter::MakeOutputStream() {
  if (Handler() == nullptr) return nullptr;
  Str255 name;
  Handler()->GetDefaultExportName(name);
  std::string text(name.Chars(), name.Length());
  // Shortens the name but never pads it, since the new size is the smaller of the two.
  text.resize(std::min(text.size(), kDocumentNameLength));
  return std::make_unique<TDataExportStream>(Units(), std::max(InitialStreamSize(), 1024),
                                             Str255(text.c_str()));
}

// Clipboard copy ----------------------------------------------------------------------------------

TDataCopier::~TDataCopier() {
  // Text is left here only if RunCopy did not hand it over, for instance when it threw.
  if (resultText_ != nullptr) FreeHandle(resultText_);
}

void TDataCopier::InitForCopy(int16_t command, TWorldDoc* world, void* view,
                              TExportHandler* handler, TExportType* type, int32_t firstFrame,
                              int32_t lastFrame, const std::vector<TLink*>* givenMeters) {
  TExportFileSpec fileSpec;
  fileSpec.fileType = MakeTag("TEXT");
  givenMeters_ = givenMeters;
  firstFrame_ = firstFrame;
  lastFrame_ = lastFrame;
  Init(command, world, view, handler, type, fileSpec, TExportNameSpec(), false, firstFrame,
       lastFrame);
  SetWritesFile(false);
  SetMultiFrame(false);
}

// Runs the export from start to end over the frames given to InitForCopy, both ends included. The
// field is cleared on the way out, so the caller owns the handle and the destructor does not free
// it again. The result is null when there was no output stream.
Handle TDataCopier::RunCopy() {
  BeginExport();
  for (int32_t frame = firstFrame_; frame <= lastFrame_; ++frame)
    ExportFrame(frame);
  EndExport();
  Handle text = resultText_;
  resultText_ = nullptr;
  return text;
}

void TDataCopier::EndExport() {
  TExporter::EndExport();
  if (Output() == nullptr) return;
  // The handle is taken out of the stream so that the text outlives it.
  resultText_ = ReleaseOutputStream()->DetachHandle();
}

// The text goes to memory, so the answer is 0 whatever size is asked about.
int16_t TDataCopier::CheckDiskSpace(int64_t, int32_t) {
  return 0;
}

// Answers null when there is nothing to copy: an argument is null, the world has no export
// handler, the selection holds no meter with columns, or no frame is held. A handler without the
// meter-data type is a failure and throws. The caller owns the returned handle.
Handle MakeMeterDataText(int16_t command, const std::vector<TLink*>* selection, TWorldDoc* world,
                         void* view) {
  if (world == nullptr || selection == nullptr || view == nullptr) return nullptr;
  TExportHandler* handler = nullptr;
  for (TLink* object : world->Objects()) {
    if (object != nullptr && object->IsMemberClass(TExportHandler::kClassID)) {
      handler = static_cast<TExportHandler*>(object);
      break;
    }
  }
  if (handler == nullptr) return nullptr;
  auto* type = dynamic_cast<TDataExportType*>(handler->FindExportType(kCmdExportMeterData));
  if (type == nullptr) ThrowFailure(kErrOutOfMemory, 0);
  bool includeHeader = false;
  bool includeXAxis = false;
  type->GetOptions(includeHeader, includeXAxis);
  // Checked before the copier is set up, so a selection without meters answers null here instead
  // of starting an export.
  const bool anyMeter = std::any_of(selection->begin(), selection->end(), [&](TLink* object) {
    auto* meter = dynamic_cast<TOutput*>(object);
    return meter != nullptr && meter->CountExportColumns(includeXAxis) > 0;
  });
  if (!anyMeter) return nullptr;
  const int32_t first = world->FirstHeldFrame();
  const int32_t last = world->LastFrame();
  if (first > last) return nullptr;
  TDataCopier copier;
  copier.InitForCopy(command, world, view, handler, type, first, last, selection);
  Handle text = copier.RunCopy();
  if (text == nullptr) return nullptr;
  // Clipboard text ends in a zero byte; the bytes before it are those a file would hold.
  const uint32_t size = GetHandleByteSize(text);
  // The size was taken before growing, so it is also the index of the added byte: 120 bytes of
  // text become 121 with the zero at index 120. The data pointer is fetched only afterwards, since
  // resizing may move the block.
  ResizeHandle(text, size + 1);
  static_cast<char*>(HandleData(text))[size] = '\0';
  return text;
}

void RegisterDataExporterClasses() {
  RegisterClassInfo("TDataExporter", TDataExporter::kTag, TDataExporter::kClassID, NewDataExporter,
                    sizeof(TDataExporter));
  RegisterClassInfo("TDataCopier", TDataCopier::kTag, TDataCopier::kClassID, NewDataCopier,
                    sizeof(TDataCopier));
}
