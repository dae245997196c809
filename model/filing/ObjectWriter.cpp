/*
 * Turns objects into one byte stream. WriteObjects picks a writer class, then runs Init, the
 * header, a callback per object and Finish. Objects hand their blocks to WriteBlock, which opens
 * an object when its first block arrives and closes the one before it, so the last object is
 * closed only by Finish. Numbers such as codes, lengths and doubles go through WriteNumber, which
 * the document writer overrides to change byte order, while format3x_ sets the code width and the
 * extent of the headers. Formula texts take a separate path when a namer is set.
 */
#include "model/filing/ObjectWriter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Failure.h"
#include "model/Formula.h"
#include "model/filing/DocumentFormat.h"
#include "model/filing/SolverFormulaText.h"

TObjectWriter::~TObjectWriter() = default;

void TObjectWriter::Init(FilerStream* stream) {
  format3x_ = 1;
  current_ = nullptr;
  started_.clear();
  skipFlag_ = 1;
  if (stream == nullptr) {
    ownStream_ = std::make_unique<MemoryFilerStream>();
    stream = ownStream_.get();
  }
  stream_ = stream;
}

Handle TObjectWriter::TakeHandle() {
  // A writer on the caller's stream has no memory of its own and so no handle to give.
  if (!ownStream_) return nullptr;
  return ownStream_->MakeHandle();
}

// Returns true when the object was marked before: the first call for an object records it and
// gives false, a second call gives true.
bool TObjectWriter::MarkWritten(TLink* object) {
  return !started_.insert(object).second;
}

// The length is known only after the contents are written, so -1 holds its place and is
// overwritten afterwards. With the length field at 100, contents start at 104; if they end at 124,
// 20 is written at 100 and the position returns to 124. The length counts neither the code nor
// itself, and the stream must allow seeking back.
void TObjectWriter::WriteBlockFrame(TLink& object, int32_t code) {
  WriteCode(code);
  const int32_t lengthAt = stream_->GetPosition();
  WriteLong(-1);
  const int32_t contentsAt = stream_->GetPosition();
  object.WriteBlockContents(static_cast<int16_t>(code), *this);
  const int32_t end = stream_->GetPosition();
  stream_->SetPosition(lengthAt);
  WriteLong(end - contentsAt);
  stream_->SetPosition(end);
}

void TObjectWriter::EndCurrentObject() {
  if (current_ == nullptr) return;
  WriteCode(kCodeBoundary);
  ObjectBoundary();
  current_ = nullptr;
}

// Blocks of one object must come one after another. Returning to an object after a block of a
// different one closes that one and writes the first object's identifier again, as if it were a
// new object.
void TObjectWriter::WriteBlock(TLink& object, int32_t code) {
  // Every reader takes this code for the end of the object: a block under it would cut the
  // object short and misread the rest of the stream.
  if (code == kCodeBoundary) ThrowFailure(kErrCodeRange, 0);
  if (&object != current_) {
    EndCurrentObject();
    current_ = &object;
    ObjectBoundary();
    WriteCode(object.GetIdentifier());
    if (format3x_ != 0) {
      object.WriteClassTag(*this);
      WriteBytes(kBlankTag, 4);
    }
  }
  // This test comes after the object has been opened, so an object whose blocks are all left out
  // still appears in the stream with its identifier and end code.
  if (skipFlag_ == 0 && code >= kCodeFirstUIBlock) return;
  WriteBlockFrame(object, code);
}

void TObjectWriter::WriteContentsBlock(TLink& object) {
  WriteBlock(object, kCodeContents);
}

void TObjectWriter::WriteHeader() {
  WriteBytes(kStreamSignature, 4);
  if (format3x_ == 0) {
    WriteString(kVersionNative);
    return;
  }
  WriteString(kVersion3X);
  WriteString(kProgramVersion);
  WriteFloatFormat();
  WriteString(kSystemName);
  for (int i = 0; i < kTrailingHeaderStrings; ++i)
    WriteString(std::string_view());
}

void TObjectWriter::Finish() {
  EndCurrentObject();
  ObjectBoundary();
  // In a full stream one more boundary code stands where the next object's identifier would be. It
  // is written apart from the code that ends the last object, and also when no object was written.
  if (format3x_ != 0) WriteCode(kCodeBoundary);
  stream_->Flush();
}

void TObjectWriter::WriteBytes(const void* bytes, int32_t count) {
  stream_->Write(bytes, count);
}

void TObjectWriter::WriteNumber(const void* hostBytes, int32_t count) {
  WriteBytes(hostBytes, count);
}

void TObjectWriter::WriteHandleBytes(Handle handle) {
  if (handle == nullptr) return;
  // The handle stays locked while its data pointer is in use, so that the block cannot move during
  // the write.
  LockHandle(handle);
  WriteBytes(HandleData(handle), static_cast<int32_t>(GetHandleByteSize(handle)));
  UnlockHandle(handle);
}

void TObjectWriter::WriteDouble(double value) {
  WriteNumber(&value, 8);
}

void TObjectWriter::WriteCode(int32_t value) {
  if (format3x_ != 0) {
    WriteLong(value);
    return;
  }
  // Only the low 16 bits are kept, so a larger value would change silently here;
  // TNativeObjectWriter checks the range before it calls this.
  const auto word = static_cast<uint16_t>(static_cast<int16_t>(value));
  WriteWord(word);
}

// A character takes the full width of a code and keeps its sign: byte 0xE9 is written as -23.
void TObjectWriter::WriteChar(char c) {
  WriteCode(static_cast<signed char>(c));
}

void TObjectWriter::WriteLong(int32_t value) {
  WriteNumber(&value, 4);
}

void TObjectWriter::WriteFloat(float value) {
  WriteBytes(&value, 4);
}

void TObjectWriter::WriteTag(uint32_t tag) {
  WriteBytes(&tag, 4);
}

void TObjectWriter::WriteShort(int16_t value) {
  WriteCode(value);
}

void TObjectWriter::WriteBoolean(uint8_t value) {
  WriteCode(value);
}

void TObjectWriter::PutString(const Str255& text, int16_t) {
  WriteString(text);
}

void TObjectWriter::WriteString(const Str255& text) {
  WriteString(std::string_view(text.Chars(), static_cast<size_t>(text.Length())));
}

void TObjectWriter::WriteString(std::string_view text) {
  // The recoding works on a copy, which leaves the caller's text as it was. It replaces byte for
  // byte, so the length written is also that of the original text.
  std::vector<uint8_t> stored(text.begin(), text.end());
  for (uint8_t& c : stored)
    c = RecodeToStored(c);
  WriteWord(static_cast<uint16_t>(stored.size()));
  WriteBytes(stored.data(), static_cast<int32_t>(stored.size()));
}

namespace {

// The factor that turns what a formula's text computes into internal units.
double UnitFactorOf(const TFormula& formula) {
  const TFormulaUnits* units = formula.GetUnits();
  return units != nullptr ? units->factor : 1.0;
}

}  // namespace

// A formula with unit factor 0.01 and no namer gives two items: the units item, then 0 and the
// text as typed. With a namer there is no units item, because the factor is worked into the text
// itself; writing both would apply it twice.
void TObjectWriter::WriteFormula(const TFormula* formula) {
  if (formula == nullptr) {
    WriteConstant(0.0);
    return;
  }
  if (!formula->IsFormula()) {
    WriteConstant(formula->GetValue());
    return;
  }
  // The namer hears of the formula before any of its bytes are written, and constants never reach
  // it.
  if (namer_ != nullptr) namer_->FormulaWritten(*formula);
  const double factor = UnitFactorOf(*formula);
  if (factor != 1.0 && namer_ == nullptr) WriteFormulaUnits(*formula->GetUnits());
  const TFormulaRecord* record = formula->GetRecord();
  if (record != nullptr && record->IsFiled()) {
    WriteShort(0);
    if (namer_ != nullptr) {
      WriteNamedFormulaRecord(*record, factor);
    } else {
      WriteFormulaRecord(*record);
    }
    return;
  }
  Str255 text;
  formula->GetText(text);
  WriteShort(0);
  WriteTextOfFormula(text, factor);
}

// Begins with 0 like a formula item that holds a text, with the mark standing in the place of the
// text. It has to come directly before the item of the formula it belongs to.
void TObjectWriter::WriteFormulaUnits(const TFormulaUnits& units) {
  WriteShort(0);
  PutString(Str255(kFormulaUnitsMark), 1);
  WriteDouble(units.factor);
  WriteLong(units.unitKind);
}

void TObjectWriter::WriteFormulaText(const Str255& text) {
  WriteShort(0);
  WriteTextOfFormula(text, 1.0);
}

void TObjectWriter::WriteTextOfFormula(const Str255& text, double factor) {
  if (namer_ == nullptr) {
    PutString(text, 1);
    return;
  }
  // The solver's form may be longer than a stored string holds; the stream's strings hold it.
  const std::string_view view(text.Chars(), static_cast<size_t>(text.Length()));
  // The units are converted while the text still has the user's names; the names are replaced
  // after that. CheckText sees exactly the string that is written next.
  const std::string solverText = SolverFormulaText(TextInInternalUnits(view, factor), *namer_);
  namer_->CheckText(solverText, current_);
  WriteString(solverText);
}

// The name is taken apart into count and text, and only the text is replaced: count 2 with the
// solver text "body[5].p.x" gives "#2:body[5].p.x". The count must stay as it was, since it tells
// how many elements follow. A name that does not parse is written unchanged with its record.
void TObjectWriter::WriteNamedFormulaRecord(const TFormulaRecord& record, double factor) {
  int32_t count = 0;
  Str255 text;
  if (!ParseFormulaRecordName(record.name, count, text)) {
    WriteFormulaRecord(record);
    return;
  }
  const std::string_view view(text.Chars(), static_cast<size_t>(text.Length()));
  std::string name(1, '#');
  name += std::to_string(count);
  name += ':';
  const std::string solverText = SolverFormulaText(TextInInternalUnits(view, factor), *namer_);
  namer_->CheckText(solverText, current_);
  name += solverText;
  WriteString(name);
  WriteRecordNumbers(record);
}

void TObjectWriter::WriteConstant(double value) {
  WriteShort(1);
  WriteDouble(value);
}

void TObjectWriter::WriteFormulaRecord(const TFormulaRecord& record) {
  WriteString(record.name);
  WriteRecordNumbers(record);
}

// After the code come 20 bytes, then 12 for each element: a record with 3 elements takes 56 bytes
// beyond its code.
void TObjectWriter::WriteRecordNumbers(const TFormulaRecord& record) {
  WriteCode(kFormulaRecordCode);
  WriteDouble(record.first);
  WriteDouble(record.second);
  WriteLong(record.kind);
  for (const TFormulaElement& element : record.elements) {
    WriteDouble(element.value);
    WriteLong(element.code);
  }
}

void TObjectWriter::WriteWord(uint16_t value) {
  WriteNumber(&value, 2);
}

void TObjectWriter::WritePoint(const TVector& point) {
  WriteDouble(point.x);
  WriteDouble(point.y);
}

void TObjectWriter::WriteVector3(const TVector3& vector) {
  WriteDouble(vector.x);
  WriteDouble(vector.y);
  WriteDouble(vector.r);
}

// The halves are written as two separate numbers, so the big-endian kind reverses the bytes within
// each half and keeps v before h. One 4-byte number would swap the halves as well.
void TObjectWriter::WriteIntPoint(const MacPoint& point) {
  WriteNumber(&point.v, 2);
  WriteNumber(&point.h, 2);
}

void TObjectWriter::WriteTransform(const Transform2D& t) {
  for (double field : {t.cosine, t.sine, t.tx, t.ty, t.angle, t.scale})
    WriteDouble(field);
  WriteShort(static_cast<int16_t>(t.scaled));
}

void TObjectWriter::WriteColor(const RGB16Color& colour) {
  const uint16_t channels[3] = {colour.red, colour.blue, colour.green};
  WriteBytes(channels, 6);
}

void TObjectWriter::WriteTextStyle(const FontSpec& font, const RGB16Color& colour) {
  // A style of 1 is written as 256.
  WriteCode(static_cast<int32_t>(font.style) << 8);
  WriteCode(font.size);
  WriteColor(colour);
  // The default face must be in the face table before a number is turned into a name, or the
  // first style written in a run names no face and later ones name the default.
  GetDefaultFontSize();
  Str255 name;
  FontNameFromNumber(font.fontNumber, name);
  ExportFonts(name);
  PutString(name, 1);
}

void TObjectWriter::WriteIdNameRecord(int16_t id, int32_t value, const Str255& name) {
  WriteCode(id);
  WriteLong(value);
  PutString(name, 1);
}

// A null handle and an empty one give the same bytes, a length of 0, so the stream does not tell
// them apart.
void TObjectWriter::WriteHandle(Handle handle) {
  if (handle == nullptr) {
    WriteLong(0);
    return;
  }
  WriteLong(static_cast<int32_t>(GetHandleByteSize(handle)));
  WriteHandleBytes(handle);
}

void TObjectWriter::WriteFloatFormat() {
  WriteString(RealFormatTagForSize(sizeof(double)));
}

void TNativeObjectWriter::Init(FilerStream* stream) {
  // The base Init sets format3x_ and the skip flag to 1, so both are cleared after it, and before
  // WriteHeader chooses the header by format3x_.
  TObjectWriter::Init(stream);
  format3x_ = 0;
  SetSkipFlag(0);
}

void TNativeObjectWriter::WriteCode(int32_t value) {
  if (value < kNativeCodeMin || value > kNativeCodeMax) ThrowFailure(kErrCodeRange, 0);
  TObjectWriter::WriteCode(value);
}

// On a little-endian host the word 0x0102 lies in memory as 02 01 and is written as 01 02. The
// buffer limits count to 8.
void TObjectWriterKind2::WriteNumber(const void* hostBytes, int32_t count) {
  uint8_t reversed[8];
  const auto* in = static_cast<const uint8_t*>(hostBytes);
  for (int32_t i = 0; i < count; ++i)
    reversed[i] = in[count - 1 - i];
  WriteBytes(reversed, count);
}

void TObjectWriterKind2::WriteColor(const RGB16Color& colour) {
  // Each channel is written as a word of its own, so that its bytes are reversed; the base class
  // writes the channels as raw bytes.
  WriteWord(colour.red);
  WriteWord(colour.green);
  WriteWord(colour.blue);
}

namespace {

void WriteOneObject(TLink& object, TObjectWriter& writer, void*) {
  object.WriteTo(writer, 0);
}

}  // namespace

std::unique_ptr<TObjectWriter> WriteObjects(const std::vector<TLink*>* list, uint16_t flag,
                                            TLink* object, int16_t kind, WriteCallback callback,
                                            FilerStream* stream, void* data,
                                            const TFormulaNamer* namer) {
  std::unique_ptr<TObjectWriter> writer;
  // The flag decides first: with 0 the kind is not looked at. A bad kind fails before anything is
  // written to the stream.
  if (flag == 0) {
    writer = std::make_unique<TNativeObjectWriter>();
  } else if (kind == 2) {
    writer = std::make_unique<TObjectWriterKind2>();
  } else if (kind == 1) {
    writer = std::make_unique<TObjectWriter>();
  } else {
    ThrowFailure(kErrBadFormat, 0);
  }
  writer->Init(stream);
  // Has to follow Init, which resets the skip flag.
  writer->SetSkipFlag(flag);
  writer->SetFormulaNamer(namer);
  writer->WriteHeader();
  if (object != nullptr) callback(*object, *writer, data);
  if (list != nullptr) {
    for (TLink* element : *list) {
      if (element != nullptr) callback(*element, *writer, data);
    }
  }
  writer->Finish();
  return writer;
}

std::unique_ptr<TObjectWriter> WriteObjectsDefault(const std::vector<TLink*>* list, uint16_t flag,
                                                   TLink* object, int16_t kind,
                                                   FilerStream* stream,
                                                   const TFormulaNamer* namer) {
  return WriteObjects(list, flag, object, kind, WriteOneObject, stream, nullptr, namer);
}

// Needs a writer that was started with a null stream, since only then does TakeHandle return a
// handle. The bytes are copied out before the handle is freed.
std::vector<uint8_t> TakeWrittenBytes(TObjectWriter& writer) {
  Handle handle = writer.TakeHandle();
  const auto* data = reinterpret_cast<const uint8_t*>(HandleData(handle));
  std::vector<uint8_t> bytes(data, data + GetHandleByteSize(handle));
  FreeHandle(handle);
  return bytes;
}

std::vector<uint8_t> DocumentStreamOf(const std::vector<TLink*>& objects) {
  // Flag 1 keeps the blocks that the native kind leaves out, and the null stream makes the writer
  // use its own memory. The temporary writer lives until the bytes have been copied.
  return TakeWrittenBytes(*WriteObjectsDefault(&objects, 1, nullptr, 2, nullptr));
}
