/*
 * Links a world's inputs and outputs to a document of another program over a DDE conversation, and
 * draws that link as an icon in the world. The gadget layer keeps the linked objects, the current
 * selection and the file record. The document layer above it owns the conversation and the paths,
 * and serves a dialog through tagged properties. Menu choices set the current input, or the
 * current output and column, and later property calls act on that selection. A run goes through
 * StartRun, which connects, before StepRun, which does not. After a document is read from file,
 * EndReading must hand the paths to the conversation.
 */
#include "exchange/dde/ExternalDoc.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Alert.h"
#include "core/Failure.h"
#include "core/port/Picture.h"
#include "core/port/PortShapes.h"
#include "core/port/PortText.h"
#include "exchange/dde/TableSuiteHandler.h"
#include "inout/gadgets/InOutput.h"
#include "inout/inputs/Input.h"
#include "inout/meters/NumberText.h"
#include "inout/meters/Output.h"
#include "model/command/DocumentInUse.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/WorldDoc.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/mfc/CWaitCursor.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"
#include "ui/dialogs/DialogCommand.h"
#include "ui/views/ViewServices.h"

namespace {

// The property, menu and action methods below switch on these tags, so a new tag needs a case in
// each method that should answer it.
constexpr uint32_t kTagDocumentName = MakeTag("name");
constexpr uint32_t kTagApplication = MakeTag("appl");
constexpr uint32_t kTagDocument = MakeTag("docm");
constexpr uint32_t kTagInputItem = MakeTag("iitm");
constexpr uint32_t kTagOutputItem = MakeTag("oitm");
constexpr uint32_t kTagInitCommand = MakeTag("init");
constexpr uint32_t kTagExecuteCommand = MakeTag("exec");
constexpr uint32_t kTagInputLinked = MakeTag("icnt");
constexpr uint32_t kTagInputUnlinked = MakeTag("idsc");
constexpr uint32_t kTagOutputLinked = MakeTag("ocnt");
constexpr uint32_t kTagOutputUnlinked = MakeTag("odsc");
constexpr uint32_t kTagTimeout = MakeTag("time");
constexpr uint32_t kTagChooseApplication = MakeTag("bapp");
constexpr uint32_t kTagChooseDocument = MakeTag("bdoc");
constexpr uint32_t kTagInputMenu = MakeTag("inpt");
constexpr uint32_t kTagOutputMenu = MakeTag("otpt");
// "changed", as the link base tells its dependents.
constexpr uint16_t kChanged = 1;

// One flag for the whole program, not one per document. TExchangeScope sets and restores it.
bool exchangeInProgress = false;

// The extra pointer is optional, and when given it must point to a uint16_t, because the cast
// cannot check it.
void SetEnabled(void* extra, bool enabled) {
  if (extra != nullptr) *static_cast<uint16_t*>(extra) = enabled ? 1 : 0;
}

bool IsListed(const std::vector<TLink*>& list, const TLink* object) {
  return std::find(list.begin(), list.end(), object) != list.end();
}

// The file-name part of a path.
Str255 FileNamePart(const Str255& path) {
  const std::string text = TextOf(path);
  // The last separator of any of the three kinds counts: "C:\data\sales.txt" and "C:sales.txt"
  // both give "sales.txt". A path without one is returned whole, and one that ends in a separator
  // gives an empty name.
  const size_t slash = text.find_last_of("/\\:");
  Str255 name;
  name.Assign((slash == std::string::npos ? text : text.substr(slash + 1)).c_str());
  return name;
}

}  // namespace

// ReadFileRecord takes the three fields in this same order, so a change here must be made there
// too or stored worlds will be misread.
void WriteFileRecord(TObjectWriter& writer, const FSSpec& record) {
  writer.WriteShort(record.vRefNum);
  writer.WriteCode(record.parID);
  writer.WriteString(record.name);
}

void ReadFileRecord(TObjectReader& reader, FSSpec& record) {
  record.vRefNum = static_cast<int16_t>(reader.ReadInt());
  record.parID = reader.ReadInt();
  reader.ReadString(record.name);
}

bool ExchangeInProgress() {
  return exchangeInProgress;
}

// The earlier value is remembered so that scopes can nest: when an inner scope ends inside an
// outer one, the flag stays true until the outer one ends.
TExchangeScope::TExchangeScope() : was_(exchangeInProgress) {
  exchangeInProgress = true;
}

TExchangeScope::~TExchangeScope() {
  exchangeInProgress = was_;
}

// All four parts must match, so the same file opened by two different programs counts as two
// addresses. Two empty addresses are equal.
bool TExternalAddress::Equals(const TExternalAddress& a, const TExternalAddress& b) {
  return a.vRefNum == b.vRefNum && a.parID == b.parID && PStringEquals(a.documentPath, b.documentPath) &&
         PStringEquals(a.applicationPath, b.applicationPath);
}

// The gadget --------------------------------------------------------------------------------

TExternalDocGadget::~TExternalDocGadget() = default;

void TExternalDocGadget::Initialize() {
  TGadget::Initialize();
  fileRecord_.Clear();
  // The status text doubles as the first name, so the gadget has one before a document is chosen.
  status_.Assign("no connection");
  SetName(status_);
}

void TExternalDocGadget::ForEachLinked(const LinkedCallback& callback) {
  ForEachInput(callback);
  ForEachOutput(callback);
}

// Walks a copy of the list because a callback may change the original, as Unlink does when it
// calls RemoveLinkedObject. A callback must not destroy an object that is still to be visited,
// since the copy would keep its pointer.
void TExternalDocGadget::ForEachInput(const LinkedCallback& callback) {
  const std::vector<TLink*> inputs = inputs_;
  for (TLink* input : inputs) callback(*input);
}

void TExternalDocGadget::ForEachOutput(const LinkedCallback& callback) {
  const std::vector<TLink*> outputs = outputs_;
  for (TLink* output : outputs) callback(*output);
}

// The flag is handed back by GetFileSpec and, through it, by GetAddress, where zero means that the
// address cannot be used for comparison.
void TExternalDocGadget::SetFileSpec(const FSSpec& record, int16_t flag) {
  fileRecord_ = record;
  recordFlag_ = flag;
}

int16_t TExternalDocGadget::GetFileSpec(FSSpec& record) const {
  record = fileRecord_;
  return recordFlag_;
}

// The three values belong together. The column is a zero-based index into the output's column
// records, and a menu index of -1 means no row is remembered, so GetOutputMenu falls back to the
// output's first row.
void TExternalDocGadget::SetCurrentOutput(TLink* output, int16_t column, int16_t menuIndex) {
  currentOutput_ = output;
  currentColumn_ = column;
  outputMenuIndex_ = menuIndex;
}

// Sorts the object into the output or input list by its class. Null, objects of other classes and
// objects already listed are ignored, so the document is registered as a dependent once per
// listing.
void TExternalDocGadget::AddLinkedObject(TLink* object) {
  if (object == nullptr) return;
  if (object->IsMemberClass(kOutputClassId)) {
    if (IsListed(outputs_, object)) return;
    // The first object to arrive becomes the current one; later arrivals leave the selection
    // alone.
    if (currentOutput_ == nullptr) SetCurrentOutput(object, 1, -1);
    outputs_.push_back(object);
  } else if (object->IsMemberClass(kInputClassId)) {
    if (IsListed(inputs_, object)) return;
    if (currentInput_ == nullptr) currentInput_ = object;
    inputs_.push_back(object);
  } else {
    return;
  }
  object->AddDependent(this);
  if (auto* linked = dynamic_cast<TInOutput*>(object)) linked->SetLinkDocument(this);
}

// Takes the object off the lists, then lets UnlinkFromDocument undo the ties on the object's side.
// If it was current the selection is cleared too, so a caller that still needs the object must
// hold its own pointer.
void TExternalDocGadget::RemoveLinkedObject(TLink* object) {
  std::erase(inputs_, object);
  std::erase(outputs_, object);
  if (auto* linked = dynamic_cast<TInOutput*>(object)) UnlinkFromDocument(*linked, *this);
  if (currentInput_ == object) currentInput_ = nullptr;
  if (currentOutput_ == object) SetCurrentOutput(nullptr, 1, -1);
}

// Inputs and outputs are numbered separately from 1 in list order: two inputs and one output get
// 1, 2 and 1. Call it after a change to the lists or to the application name, since the item names
// are built from both.
void TExternalDocGadget::RenumberItems() {
  const Str255 naming = GetLinkNamingName();
  int16_t n = 0;
  for (TLink* input : inputs_) {
    if (auto* linked = dynamic_cast<TInOutput*>(input)) linked->GetLinkItemName(++n, naming);
  }
  n = 0;
  for (TLink* output : outputs_) {
    if (auto* meter = dynamic_cast<TOutput*>(output)) meter->NameLinkItems(++n, naming);
  }
}

// Only forgets the object here: the lists and the current pointers must not keep an address that
// is about to become stale. The base class is told last.
void TExternalDocGadget::ObjectRemoved(TLink* object) {
  if (IsListed(outputs_, object)) {
    if (outputMenuIndex_ > 0) --outputMenuIndex_;
    if (currentOutput_ == object) currentColumn_ = 1;
  }
  std::erase(inputs_, object);
  std::erase(outputs_, object);
  if (currentInput_ == object) currentInput_ = nullptr;
  if (currentOutput_ == object) currentOutput_ = nullptr;
  TGadget::ObjectRemoved(object);
}

// Each class answers for its own block code and passes others to its base, so a reader can ask the
// most derived class about any block.
uint16_t TExternalDocGadget::CanReadBlock(int16_t code) {
  return code == kBlockExternalDocGadget ? 1 : TGadget::CanReadBlock(code);
}

uint16_t TExternalDocGadget::ReadBlockContents(int16_t code, TObjectReader& reader) {
  if (code != kBlockExternalDocGadget) return TGadget::ReadBlockContents(code, reader);
  FSSpec record;
  ReadFileRecord(reader, record);
  // Stored before SetFileSpec is tried, so the record survives if that call throws.
  fileRecord_ = record;
  try {
    SetFileSpec(record, recordFlag_);
  } catch (const QVException&) {
    // The record is kept as read.
  }
  return 1;
}

void TExternalDocGadget::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code != kBlockExternalDocGadget) {
    TGadget::WriteBlockContents(code, writer);
    return;
  }
  WriteFileRecord(writer, fileRecord_);
}

// Writes its own block before the base class adds its fields. The derived classes do the same, so
// the most derived block comes first in the file.
void TExternalDocGadget::WriteFields(TObjectWriter& writer) {
  writer.WriteBlock(*this, kBlockExternalDocGadget);
  TGadget::WriteFields(writer);
}

// The document -----------------------------------------------------------------------------

TExternalDoc::~TExternalDoc() {
  // The conversation is ended here while its link object still exists; the members are destroyed
  // only after this body.
  Disconnect();
}

void TExternalDoc::Initialize() {
  TExternalDocGadget::Initialize();
  address_ = TExternalAddress();
  // The link exists only from here on, which is why the other methods test conversation_ before
  // using it. Its launch callback holds a plain pointer to this document, which works because the
  // document owns the link.
  conversation_ = std::make_unique<TDDEClientLink>();
  conversation_->Initialize();
  // The user is asked once for this document whether its program may be started.
  conversation_->SetLaunchPermission(
      [this](const std::string& application, const std::string& document) { return MayLaunch(application, document); });
  StoreSize(MacPoint(kDefaultSize, kDefaultSize));
}

// The result is the file record's flag, not a sign that the address is filled in. The address is
// copied out in either case, and the local record is needed only to get at the flag.
uint16_t TExternalDoc::GetAddress(TExternalAddress& address) {
  address = address_;
  FSSpec record;
  return static_cast<uint16_t>(GetFileSpec(record));
}

void TExternalDoc::SetAddress(const TExternalAddress& address) {
  address_ = address;
}

Str255 TExternalDoc::GetLinkNamingName() {
  return conversation_ ? conversation_->GetApplicationName() : Str255();
}

// Zero means not connected, including when the link has not been created yet.
HCONV TExternalDoc::IsConnected() {
  return conversation_ ? conversation_->GetConversation() : 0;
}

// Service and topic are filled in even when there is no live conversation; the result tells
// whether there is one. Without a link object the caller's structure is left untouched.
uint16_t TExternalDoc::GetConnection(TExternalConnection& connection) {
  if (!conversation_) return 0;
  connection.service = conversation_->GetService();
  connection.topic = conversation_->GetTopic();
  connection.conversation = conversation_->GetConversation();
  return connection.conversation != 0 ? 1 : 0;
}

// A negative answer means not asked yet, 0 means refused and 1 means allowed. A refusal is
// remembered like a consent, until a new application or document path sets the answer back to -1.
bool TExternalDoc::MayLaunch(const std::string& application, const std::string& document) {
  if (launchAnswer_ < 0) launchAnswer_ = AskToLaunch(application, document) ? 1 : 0;
  return launchAnswer_ == 1;
}

// Returns 0 on success and an error code otherwise, leaving it to the caller to raise or show it.
// With noLaunch set, only a program that is already running can be reached.
int16_t TExternalDoc::Connect(bool noLaunch) {
  if (!conversation_) return kErrCannotStart;
  TDDEClientLink& link = *conversation_;
  // Reaching (or starting) the other program may take a while.
  const CWaitCursor waiting;
  if (noLaunch) {
    const int16_t error = link.Connect();
    // The drawing without an icon differs while connected, so a new connection needs a redraw.
    if (error == 0) InvalidateContent();
    return error;
  }
  const int16_t error = link.ConnectOrLaunch();
  if (error == 0) InvalidateContent();
  return error;
}

void TExternalDoc::Disconnect() {
  if (conversation_) conversation_->Disconnect();
}

// Keeps a conversation that is already open and otherwise connects, starting the program if
// allowed. The init command is sent on each call, not only after a new connection.
void TExternalDoc::StartRun() {
  if (IsConnected() == 0) FailIfError(Connect(false));
  // Uses conversation_ without a test: a missing link makes Connect return kErrCannotStart above,
  // and this line counts on FailIfError not returning for an error.
  if (!GetInitCommand().IsEmpty()) FailIfError(conversation_->Execute(GetInitCommand(), GetTimeout()));
}

// Makes no attempt to connect, so StartRun has to come first. An empty command means there is
// nothing to do in a step and is not an error.
void TExternalDoc::StepRun() {
  if (!conversation_ || GetExecuteCommand().IsEmpty()) return;
  FailIfError(conversation_->Execute(GetExecuteCommand(), GetTimeout()));
}

// A null list unlinks everything; otherwise only objects that are both linked here and in the list
// are removed.
void TExternalDoc::Unlink(const std::vector<TLink*>* list) {
  ForEachLinked([&](TLink& object) {
    if (list == nullptr || IsListed(*list, &object)) RemoveLinkedObject(&object);
  });
}

// Unlike SetDocumentPath this does not connect. The conversation must get the new application
// before RenumberItems runs, because the item names use its application name.
void TExternalDoc::SetApplicationPath(const Str255& path) {
  address_.applicationPath = path;
  launchAnswer_ = -1;
  if (conversation_) conversation_->SetApplication(path);
  RenumberItems();
}

void TExternalDoc::SetDocumentPath(const Str255& path) {
  address_.documentPath = path;
  FSSpec& record = FileRecord();
  // The path is also kept as the record's name, because that is where it is filed and where
  // EndReading finds it again.
  record.name = path;
  // Reset before connecting, so that the connection attempt below asks again about launching
  // instead of using the answer given for the old document.
  launchAnswer_ = -1;
  if (conversation_) conversation_->SetTopic(path);
  ConnectAfterNameChange();
  RenumberItems();
}

void TExternalDoc::ConnectAfterNameChange() {
  // Without a service there is nothing to reach, so the new topic is only stored and no alert
  // appears.
  if (!conversation_ || conversation_->GetService() == 0) return;
  connectAfterRename_ = 1;
  const int16_t error = Connect(false);
  if (error != 0) {
    // The error is shown and not raised: the new path stays set, and SetDocumentPath goes on to
    // renumber the items.
    ErrorAlert(error, 0);
    return;
  }
  InvalidateContent();
}

// False for an object that is linked nowhere or to this document, and for null. It is asked for
// outputs as well as inputs.
bool TExternalDoc::InputLinkedElsewhere(TLink* input) const {
  const auto* linked = dynamic_cast<const TInOutput*>(input);
  return linked != nullptr && linked->GetLinkDocument() != nullptr && linked->GetLinkDocument() != this;
}

// With no document chosen the label falls back to the status text.
Str255 TExternalDoc::LabelText() const {
  return address_.documentPath.IsEmpty() ? GetStatusText() : FileNamePart(address_.documentPath);
}

void TExternalDoc::GetDescription(Str255& text) {
  text.Assign("External document #");
  text.Append(Str255(GetNumberText()));
}

void TExternalDoc::DrawContents(const MacRect&) {
  const MacRect frame = GetFrame();
  const int16_t h = static_cast<int16_t>((frame.left + frame.right) / 2);
  const int16_t v = static_cast<int16_t>((frame.top + frame.bottom) / 2);
  if (!DrawIconMasked(LoadAppIcon("ExternalDoc"), h, v)) DrawPage(h, v);
  const Str255 label = LabelText();
  // Drawing also keeps the object's name equal to the label. The comparison avoids setting the
  // same name again at each redraw.
  if (!PStringEquals(label, GetName())) SetName(label);
  const int16_t width = PortStringWidth(label);
  // Centres the label under the icon, 12 below the frame and so outside it: with a frame from 100
  // to 132 the centre is 116, and a label 40 wide starts at 96.
  PortMoveTo(h - width / 2, frame.bottom + 12);
  PortDrawPString(label);
}

// Clicks count only outside player mode and while no command is running, so the dialog cannot be
// opened in the middle of a run.
bool TExternalDoc::HitsControl(MacPoint point) {
  TWorldDoc* world = GetWorld();
  return world != nullptr && world->GetPlayerMode() == 0 && world->FirstRunningCommand() == nullptr &&
         ContainsPoint(point);
}

bool TExternalDoc::TrackClick(int16_t phase, MacPoint, bool inside) {
  TWorldDoc* world = GetWorld();
  if (phase != 2 || !inside || world == nullptr) return false;
  // The dialog is given the address of this list and runs from a posted command, after this method
  // has returned. The list must therefore be a member and not a local.
  self_.assign(1, this);
  auto dialog = std::make_unique<TDialogCommand>();
  dialog->InitDialogCommand(kExternalDocDialog, world, &self_);
  // The pointer is released because the posted command is no longer this method's to delete.
  world->Host().PostCommand(dialog.release());
  return false;
}

void TExternalDoc::DrawPage(int16_t h, int16_t v) {
  // Without the icon: a page with a folded corner, ruled while connected.
  const MacRect page(static_cast<int16_t>(v - 14), static_cast<int16_t>(h - 11), static_cast<int16_t>(v + 14),
                     static_cast<int16_t>(h + 11));
  PortFrameRect(page);
  PortMoveTo(page.right - 8, page.top);
  PortLineTo(0, 7);
  PortLineTo(7, 0);
  if (IsConnected() != 0) {
    for (int16_t line = 0; line < 3; ++line) {
      // Three rules, 4 apart: with v at 100 the page top is 86 and they lie at 98, 102 and 106.
      PortMoveTo(page.left + 4, page.top + 12 + 4 * line);
      PortLineTo(13, 0);
    }
  }
}

// Properties --------------------------------------------------------------------------------

bool TExternalDoc::HasProperty(uint32_t tag) {
  switch (tag) {
    case kTagApplication:
    case kTagDocument:
    case kTagInputItem:
    case kTagOutputItem:
    case kTagInitCommand:
    case kTagExecuteCommand:
    case kTagInputLinked:
    case kTagInputUnlinked:
    case kTagOutputLinked:
    case kTagOutputUnlinked:
    case kTagTimeout:
      return true;
    default:
      return TExternalDocGadget::HasProperty(tag);
  }
}

// A result of 1 means the tag was handled, not that there is a value: the text is cleared first
// and may stay empty. Whether the field can be used is reported separately through extra.
uint16_t TExternalDoc::GetStringProperty(uint32_t tag, Str255& value, void* extra) {
  value = Str255();
  switch (tag) {
    case kTagApplication:
      if (conversation_) value = conversation_->GetApplicationName();
      return 1;
    case kTagDocument:
      if (conversation_) value = conversation_->GetDocumentName();
      return 1;
    case kTagInitCommand:
      value = GetInitCommand();
      return 1;
    case kTagExecuteCommand:
      value = GetExecuteCommand();
      return 1;
    case kTagInputItem: {
      auto* input = dynamic_cast<TInput*>(GetCurrentInput());
      // An input that belongs to another document is treated like no input at all: empty and
      // disabled.
      if (input == nullptr || InputLinkedElsewhere(input)) {
        SetEnabled(extra, false);
        return 1;
      }
      input->GetLinkTargetName(value);
      SetEnabled(extra, input->IsLinked());
      return 1;
    }
    case kTagOutputItem: {
      auto* output = dynamic_cast<TOutput*>(GetCurrentOutput());
      // The column is checked before it indexes the output's records, where valid indexes run from
      // 0 to kColumnRecordCount - 1.
      if (output == nullptr || InputLinkedElsewhere(output) || GetCurrentColumn() < 0 ||
          GetCurrentColumn() >= kColumnRecordCount) {
        SetEnabled(extra, false);
        return 1;
      }
      const TColumnRecord& record = output->GetColumnRecord(GetCurrentColumn());
      value = record.name;
      SetEnabled(extra, record.linked);
      return 1;
    }
    default:
      return TExternalDocGadget::GetStringProperty(tag, value, extra);
  }
}

void TExternalDoc::SetStringProperty(uint32_t tag, const Str255& value) {
  switch (tag) {
    case kTagApplication:
      SetApplicationPath(value);
      return;
    case kTagDocument:
      SetDocumentPath(value);
      ForEachLinked(kChanged);
      return;
    case kTagInitCommand:
      SetInitCommand(value);
      ForEachLinked(kChanged);
      return;
    case kTagExecuteCommand:
      SetExecuteCommand(value);
      ForEachLinked(kChanged);
      return;
    case kTagInputItem:
      if (auto* input = dynamic_cast<TInput*>(GetCurrentInput())) input->SetLinkTargetName(value);
      return;
    case kTagOutputItem:
      if (auto* output = dynamic_cast<TOutput*>(GetCurrentOutput());
          output != nullptr && GetCurrentColumn() >= 0 && GetCurrentColumn() < kColumnRecordCount)
        output->ColumnRecord(GetCurrentColumn()).name = value;
      return;
    case kTagDocumentName:
      // The name is the label the document shows (its file's name, or its connection's state),
      // which the next drawing would put back: a typed one is kept as it was.
      return;
    default:
      TExternalDocGadget::SetStringProperty(tag, value);
  }
}

uint16_t TExternalDoc::GetNumberProperty(uint32_t tag, double& value, void* extra) {
  if (tag != kTagTimeout) return TExternalDocGadget::GetNumberProperty(tag, value, extra);
  // Kept in milliseconds but shown in whole seconds: 2500 gives 2.
  value = static_cast<double>(GetTimeout() / 1000);
  return 1;
}

void TExternalDoc::SetNumberProperty(uint32_t tag, const double& value) {
  if (tag != kTagTimeout) {
    TExternalDocGadget::SetNumberProperty(tag, value);
    return;
  }
  // NaN would pass through the clamp unchanged, and converting it to an integer is undefined.
  // Infinities are ignored as well instead of being clamped to a limit.
  if (!std::isfinite(value)) return;
  // Whole seconds, within what milliseconds in 32 bits can hold.
  const double seconds = std::floor(std::clamp(value, kMinTimeoutSeconds, kMaxTimeoutSeconds));
  // Clamping and rounding down come before the multiplication, so the product fits the 32-bit
  // cast. If 2.7 lies within the limits it becomes 2, stored as 2000.
  SetTimeout(static_cast<int32_t>(seconds * 1000.0));
}

uint16_t TExternalDoc::GetFlagProperty(uint32_t tag, uint16_t& value, void* extra) {
  switch (tag) {
    case kTagInputLinked:
    case kTagInputUnlinked: {
      auto* input = dynamic_cast<TInput*>(GetCurrentInput());
      const bool linked = input != nullptr && !InputLinkedElsewhere(input) &&
                          IsListed(LinkedInputs(), input) && input->IsLinked();
      // Exactly one of the pair is on. With linked false, the "linked" tag gives true == false, so
      // 0, and the "unlinked" tag gives false == false, so 1. With no current input the "unlinked"
      // button is on but disabled.
      value = (tag == kTagInputLinked) == linked ? 1 : 0;
      SetEnabled(extra, input != nullptr);
      return 1;
    }
    case kTagOutputLinked:
    case kTagOutputUnlinked: {
      auto* output = dynamic_cast<TOutput*>(GetCurrentOutput());
      const bool linked = output != nullptr && IsListed(LinkedOutputs(), output) &&
                          GetCurrentColumn() >= 0 && GetCurrentColumn() < kColumnRecordCount &&
                          output->GetColumnRecord(GetCurrentColumn()).linked;
      value = (tag == kTagOutputLinked) == linked ? 1 : 0;
      SetEnabled(extra, output != nullptr);
      return 1;
    }
    default:
      return TExternalDocGadget::GetFlagProperty(tag, value, extra);
  }
}

void TExternalDoc::SetFlagProperty(uint32_t tag, uint16_t value) {
  const bool radio = tag == kTagInputLinked || tag == kTagInputUnlinked || tag == kTagOutputLinked ||
                     tag == kTagOutputUnlinked;
  // Each of a radio pair acts when it is chosen; its partner going off does nothing.
  if (radio && value == 0) return;
  auto* input = dynamic_cast<TInput*>(GetCurrentInput());
  auto* output = dynamic_cast<TOutput*>(GetCurrentOutput());
  const bool columnValid = GetCurrentColumn() >= 0 && GetCurrentColumn() < kColumnRecordCount;
  switch (tag) {
    case kTagInputLinked:
      // An input in use by another document is not taken over; it has to be unlinked there first.
      if (input == nullptr || InputLinkedElsewhere(input)) return;
      // Must come before RenumberItems, which names only objects that are already on the list.
      LinkToDocument(*input, *this);
      RenumberItems();
      input->SetLinked(true);
      ForEachLinked(kChanged);
      return;
    case kTagInputUnlinked:
      if (input == nullptr) return;
      // This also clears the current input, so the steps after it use the local pointer.
      RemoveLinkedObject(input);
      input->SetLinked(false);
      RenumberItems();
      ForEachLinked(kChanged);
      return;
    case kTagOutputLinked:
      if (output == nullptr || !columnValid) return;
      // The output joins the document with its first linked column; for further columns only the
      // record's mark changes.
      if (!IsListed(LinkedOutputs(), output)) LinkToDocument(*output, *this);
      output->ColumnRecord(GetCurrentColumn()).linked = true;
      RenumberItems();
      ForEachLinked(kChanged);
      return;
    case kTagOutputUnlinked: {
      if (output == nullptr || !columnValid) return;
      output->ColumnRecord(GetCurrentColumn()).linked = false;
      bool anyLinked = false;
      // Record i belongs to Column(i + 1), and record 0 is left out because the menu does not
      // offer the first column. With four columns, records 1 to 3 are checked.
      for (int32_t i = 1; i < std::min<int32_t>(output->GetColumnCount(), kColumnRecordCount); ++i)
        anyLinked = anyLinked || output->GetColumnRecord(i).linked;
      if (!anyLinked) {
        // The output leaves the document only when its last linked column is switched off.
        RemoveLinkedObject(output);
        // RemoveLinkedObject has just dropped the output as the current one, so it is selected
        // again and the dialog keeps something to act on.
        SetCurrentOutput(output, 1, GetOutputMenuIndex());
      }
      RenumberItems();
      return;
    }
    default:
      TExternalDocGadget::SetFlagProperty(tag, value);
  }
}

uint16_t TExternalDoc::HasAction(uint32_t tag) {
  return tag == kTagChooseApplication || tag == kTagChooseDocument ? 1 : TExternalDocGadget::HasAction(tag);
}

void TExternalDoc::DoAction(uint32_t tag) {
  if (tag != kTagChooseApplication && tag != kTagChooseDocument) {
    TExternalDocGadget::DoAction(tag);
    return;
  }
  // Programs on this system have no common extension: every file is offered.
  CFileDialog dialog(TRUE, "", "", OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, "All files (*.*)|*.*||",
                     CWnd::FromHandle(MainFrameWindow()));
  // This document of the world takes the file chosen: a sent script may not close the world
  // meanwhile.
  const TDocumentInUse inUse(GetWorld() != nullptr ? GetWorld()->GetDocument() : nullptr);
  // Cancelling leaves both paths and the connection as they were.
  if (dialog.DoModal() != IDOK) return;
  Str255 path;
  path.Assign(dialog.GetPathName().c_str());
  if (tag == kTagChooseApplication) {
    SetApplicationPath(path);
  } else {
    SetDocumentPath(path);
  }
  ForEachLinked(kChanged);
  SetFocus(MainFrameWindow());
}

// Menus -------------------------------------------------------------------------------------

namespace {

// ItemName takes these two blanks off again, so both must change together.
Str255 MenuText(const Str255& name) {
  Str255 text("  ");
  text.Append(name);
  return text;
}

// The text of a menu item less its two leading blanks.
Str255 ItemName(const Str255& text) {
  Str255 name;
  // Positions count from 1: "  Rate" has 6 characters, so 4 are taken from position 3, giving
  // "Rate". A text of two characters or fewer gives an empty name.
  if (text.Length() > 2) text.Substring(name, 3, text.Length() - 2);
  return name;
}

}  // namespace

// Also has a side effect: when no input is current, the first one offered becomes current, so the
// dialog opens with a selection.
void TExternalDoc::GetInputMenu(std::vector<MenuItem>& items, int16_t& selected) {
  items.clear();
  selected = -1;
  if (GetWorld() == nullptr) return;
  for (TLink* object : GetWorld()->Inputs()) {
    auto* input = dynamic_cast<TInput*>(object);
    if (input == nullptr || InputLinkedElsewhere(input)) continue;
    if (GetCurrentInput() == nullptr) SetCurrentInput(input);
    // The row is the number of items so far, not the input's place in the world, because skipped
    // inputs take no row. It must be read before the item is added.
    if (input == GetCurrentInput()) selected = static_cast<int16_t>(items.size());
    items.push_back(MenuItem{MenuText(input->GetName()), IsListed(LinkedInputs(), input) && input->IsLinked()});
  }
}

// Finds the input by its name, and the first match wins when names repeat. The selection is
// cleared beforehand, so an unknown name leaves no current input.
void TExternalDoc::ChooseInputMenuItem(const Str255& text) {
  const Str255 name = ItemName(text);
  SetCurrentInput(nullptr);
  if (GetWorld() == nullptr) return;
  for (TLink* object : GetWorld()->Inputs()) {
    auto* input = dynamic_cast<TInput*>(object);
    if (input != nullptr && PStringEquals(input->GetName(), name)) {
      SetCurrentInput(input);
      return;
    }
  }
}

// Gives one row for each column after the first. An output A with three columns and B with two
// make rows 0 and 1 for A and row 2 for B.
void TExternalDoc::GetOutputMenu(std::vector<MenuItem>& items, int16_t& selected) {
  items.clear();
  selected = -1;
  if (GetWorld() == nullptr) return;
  int16_t firstOfCurrent = -1;
  for (TLink* object : GetWorld()->Outputs()) {
    auto* output = dynamic_cast<TOutput*>(object);
    if (output == nullptr || InputLinkedElsewhere(output)) continue;
    if (GetCurrentOutput() == nullptr) SetCurrentOutput(output, 1, -1);
    // Marks where the current output's rows begin, for use when no row has been remembered.
    if (output == GetCurrentOutput()) firstOfCurrent = static_cast<int16_t>(items.size());
    const bool listed = IsListed(LinkedOutputs(), output);
    for (int32_t i = 2; i <= std::min<int32_t>(output->GetColumnCount(), kColumnRecordCount); ++i)
      items.push_back(MenuItem{MenuText(output->Column(i)->GetLabel()), listed && output->GetColumnRecord(i - 1).linked});
  }
  // A remembered row wins, since it can point at a later column of the output and not just its
  // first.
  selected = GetOutputMenuIndex() >= 0 ? GetOutputMenuIndex() : firstOfCurrent;
}

// Must visit outputs and columns in the same order, and with the same skips, as GetOutputMenu,
// because the running count is stored as the menu row. When labels repeat, the first match is
// taken.
void TExternalDoc::ChooseOutputMenuItem(const Str255& text) {
  const Str255 name = ItemName(text);
  SetCurrentOutput(nullptr, 1, -1);
  if (GetWorld() == nullptr) return;
  int16_t before = 0;
  for (TLink* object : GetWorld()->Outputs()) {
    auto* output = dynamic_cast<TOutput*>(object);
    if (output == nullptr || InputLinkedElsewhere(output)) continue;
    for (int32_t i = 2; i <= std::min<int32_t>(output->GetColumnCount(), kColumnRecordCount); ++i, ++before) {
      if (!PStringEquals(output->Column(i)->GetLabel(), name)) continue;
      // Menu columns count from 1 and column records from 0. With A of three columns and B of two,
      // choosing B's second column stores record 1 and row 2.
      SetCurrentOutput(output, static_cast<int16_t>(i - 1), before);
      return;
    }
  }
}

// Only the two menu tags are answered; others give 0 without asking the base class. A menu with no
// items is reported as disabled.
uint16_t TExternalDoc::GetMenuProperty(uint32_t tag, std::vector<TMenuEntry>& entries,
                                       int16_t& chosen, void* extra) {
  if (tag == kTagInputMenu) {
    GetInputMenu(entries, chosen);
  } else if (tag == kTagOutputMenu) {
    GetOutputMenu(entries, chosen);
  } else {
    return 0;
  }
  SetEnabled(extra, !entries.empty());
  return 1;
}

void TExternalDoc::SetMenuProperty(uint32_t tag, const Str255& text) {
  if (tag == kTagInputMenu) ChooseInputMenuItem(text);
  if (tag == kTagOutputMenu) ChooseOutputMenuItem(text);
}

// Filing ------------------------------------------------------------------------------------

uint16_t TExternalDoc::CanReadBlock(int16_t code) {
  return code == kBlockExternalDoc ? 1 : TExternalDocGadget::CanReadBlock(code);
}

// The strings are read in the order WriteBlockContents writes them. The application path goes only
// into the address here; the conversation receives it in EndReading.
uint16_t TExternalDoc::ReadBlockContents(int16_t code, TObjectReader& reader) {
  if (code != kBlockExternalDoc) return TExternalDocGadget::ReadBlockContents(code, reader);
  Str255 text;
  reader.ReadString(address_.applicationPath);
  reader.ReadString(text);
  SetInitCommand(text);
  reader.ReadString(text);
  SetExecuteCommand(text);
  return 1;
}

// The document path is not in this block, because it is filed as the name in the gadget's file
// record.
void TExternalDoc::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code != kBlockExternalDoc) {
    TExternalDocGadget::WriteBlockContents(code, writer);
    return;
  }
  writer.WriteString(address_.applicationPath);
  writer.WriteString(GetInitCommand());
  writer.WriteString(GetExecuteCommand());
}

void TExternalDoc::WriteFields(TObjectWriter& writer) {
  writer.WriteBlock(*this, kBlockExternalDoc);
  TExternalDocGadget::WriteFields(writer);
}

// By now the blocks have been read, so the address can be completed from the gadget's record. The
// conversation is given the paths directly and not through SetDocumentPath, which would try to
// connect, and perhaps ask to launch a program, while a world is being opened.
void TExternalDoc::EndReading(TObjectReader& reader) {
  TExternalDocGadget::EndReading(reader);
  FSSpec record;
  GetFileSpec(record);
  address_.vRefNum = record.vRefNum;
  address_.parID = record.parID;
  address_.documentPath = record.name;
  if (!conversation_) return;
  if (!address_.applicationPath.IsEmpty()) conversation_->SetApplication(address_.applicationPath);
  if (!address_.documentPath.IsEmpty()) conversation_->SetTopic(address_.documentPath);
}

// Links --------------------------------------------------------------------------------------

namespace {

// Whether a handler already works for the document, or for one at the same address.
bool ServesDocument(const TDDETableSuiteHandler& handler, TExternalDDETableDoc& document) {
  TExternalDDETableDoc* own = handler.GetDocument();
  if (own == nullptr) return false;
  // The same document matches even if it has no usable address. Two different documents match only
  // when both report an address and the addresses are equal.
  if (own == &document) return true;
  TExternalAddress a;
  TExternalAddress b;
  return own->GetAddress(a) != 0 && document.GetAddress(b) != 0 && TExternalAddress::Equals(a, b);
}

}  // namespace

// Puts the object on the document's list and, for a table document, sees that it has a handler
// serving that document. A handler that already fits is kept, and documents of other kinds get
// none.
void LinkToDocument(TInOutput& object, TExternalDocGadget& document) {
  auto* table = dynamic_cast<TExternalDDETableDoc*>(&document);
  auto* current = dynamic_cast<TDDETableSuiteHandler*>(object.GetLinkItem());
  if (table == nullptr || (current != nullptr && ServesDocument(*current, *table))) {
    document.AddLinkedObject(&object);
    return;
  }
  // A new handler replaces the one the object had.
  if (current != nullptr) {
    // The old document's removal also takes the old handler out of the world, so current must not
    // be used after this line.
    if (TExternalDDETableDoc* old = current->GetDocument()) old->RemoveLinkedObject(&object);
  }
  TDDETableSuiteHandler& handler = NewTableHandler(object, *table, table->GetWorld());
  object.SetLinkItem(&handler);
  table->AddLinkedObject(&object);
}

// Undoes the object's side of a link, touching only what belongs to this document, so a link the
// object has to another one survives. RemoveLinkedObject takes care of the lists.
void UnlinkFromDocument(TInOutput& object, TExternalDocGadget& document) {
  if (object.GetLinkDocument() == &document) object.SetLinkDocument(nullptr);
  object.RemoveDependent(&document);
  auto* handler = dynamic_cast<TDDETableSuiteHandler*>(object.GetLinkItem());
  if (handler == nullptr || handler->GetDocument() != &document) return;
  // The object lets go of the handler before the world removes it, so it does not keep a pointer
  // to a removed object.
  object.SetLinkItem(nullptr);
  if (TWorldDoc* world = document.GetWorld()) world->RemoveObject(handler);
}

// The table document ------------------------------------------------------------------------

TObject* TExternalDDETableDoc::CreateObject() {
  // Gives null when memory runs out instead of throwing, so the caller has to check. The new
  // object has no conversation until Initialize is called.
  return new (std::nothrow) TExternalDDETableDoc();
}

void TExternalDDETableDoc::Initialize() {
  sendToCellInRows_ = 1;
  TExternalDoc::Initialize();
}

uint16_t TExternalDDETableDoc::CanReadBlock(int16_t code) {
  return code == kBlockExternalTableDoc ? 1 : TExternalDoc::CanReadBlock(code);
}

uint16_t TExternalDDETableDoc::ReadBlockContents(int16_t code, TObjectReader& reader) {
  if (code != kBlockExternalTableDoc) return TExternalDoc::ReadBlockContents(code, reader);
  // Reduced to 1 or 0, the form in which WriteBlockContents files it again.
  sendToCellInRows_ = reader.ReadBoolean() ? 1 : 0;
  return 1;
}

void TExternalDDETableDoc::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code != kBlockExternalTableDoc) {
    TExternalDoc::WriteBlockContents(code, writer);
    return;
  }
  writer.WriteShort(sendToCellInRows_);
}

// The table's block goes first, followed by the document's and then the gadget's.
void TExternalDDETableDoc::WriteFields(TObjectWriter& writer) {
  writer.WriteBlock(*this, kBlockExternalTableDoc);
  TExternalDoc::WriteFields(writer);
}

void TExternalDDETableDoc::WriteClassTag(TObjectWriter& writer) {
  writer.WriteTag(kExternalTableDocTag);
}
