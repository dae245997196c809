/*
 * Keeps the list of a world's external documents, passes the run's events on to them, and links
 * selected inputs and meters to one of them. Documents enter the list as objects join the world
 * and leave it when they are removed; the managers hold plain pointers and own none of them. On a
 * frame the linked meters write their cells before the documents run their commands. Linking comes
 * by two paths: a menu command that has a file chosen, or a placing tool that puts a new table
 * document in the world and then links the selection taken when it was armed. Both end in
 * LinkToDocument, and both leave the ownership of a new document to the world.
 */
#include "exchange/dde/DocManagers.h"

#include <algorithm>
#include <new>

#include "core/ClassRegistry.h"
#include "core/Failure.h"
#include "core/MouseButton.h"
#include "core/Resources.h"
#include "exchange/dde/TableSuiteHandler.h"
#include "inout/inputs/Input.h"
#include "inout/meters/Output.h"
#include "model/command/DocumentInUse.h"
#include "model/Formula.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/ObjectNumbering.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldWrites.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"
#include "ui/views/ViewServices.h"
#include "views/trackers/ToolTrackers.h"

namespace {

constexpr int16_t kErrMissing = -108;

// The function object is built at the first call, so a chooser can be installed at any point of
// start-up. It stays empty until then, which DoIt takes as the sign to use the open dialog.
ExternalDocumentChooser& Chooser() {
  static ExternalDocumentChooser chooser;
  return chooser;
}

// A meter writes each linked column's value and display text into its cell: the values of the
// frame the run leaves, the last one recorded. A run's first frame is computed within the step
// that leaves it, never shown: the meter takes its values from the record first. A column with
// no value (nothing recorded yet) leaves its cell as it was: the mark of a missing value is no
// number for the other program's table.
void WriteLinkedColumns(TWorldDoc* world, TLink& object) {
  // Two casts decide whether there is anything to write: the object must be a meter, and its link
  // item must be a cell link. Other objects a document lists are passed over without an error.
  auto* output = dynamic_cast<TOutput*>(&object);
  auto* cells = output != nullptr ? dynamic_cast<TCellLink*>(output->GetLinkItem()) : nullptr;
  if (cells == nullptr) return;
  // Without a world the answer is -1, which skips the recorded frame, and the meter writes the
  // values it holds. With a last frame of 12 and a meter still at 11, the meter is first brought
  // to 12; one already at 12 is not told again.
  const int32_t leaving = world != nullptr ? world->LastFrame() : -1;
  if (leaving >= 0 && output->GetCurrentFrame() != leaving) {
    output->FrameChanged(static_cast<int16_t>(leaving),
                         static_cast<int16_t>(world->FirstHeldFrame()),
                         static_cast<int16_t>(leaving));
  }
  output->ForEachLinkedValue(output->GetUnitHandler(), [cells](const Str255& name, double value, const Str255& text) {
    if (value == TFormula::kNoValue) return;
    cells->WriteCell(name, value, text);
  });
}

}  // namespace

// The document manager ----------------------------------------------------------------------

TAEWorldDocMgr::~TAEWorldDocMgr() = default;

// The world pointer is not reset here. It is set by ObjectInWorld, so a manager initialized again
// keeps the world it was in.
void TAEWorldDocMgr::Initialize() {
  THandlerLink::Initialize();
  allowAll_ = 0;
  documents_.clear();
  current_ = nullptr;
  record_.Clear();
}

// The world is noted for whatever object is announced, document or not, and before the document is
// added, because AddDocument hands that pointer on.
void TAEWorldDocMgr::ObjectInWorld(TWorldDoc& world, TLink& object) {
  world_ = &world;
  if (object.IsMemberClass(TExternalDocGadget::kClassID))
    AddDocument(static_cast<TExternalDocGadget&>(object));
}

// The world is set before the test for duplicates, so adding a document a second time still
// refreshes its world but neither lists it twice nor makes it a dependent twice.
void TAEWorldDocMgr::AddDocument(TExternalDocGadget& document) {
  if (world_ != nullptr) document.SetWorld(world_);
  if (std::find(documents_.begin(), documents_.end(), &document) != documents_.end()) return;
  documents_.push_back(&document);
  AddDependent(&document);
}

// The list and the current pointer must both let go of the object, since neither owns it and a
// later run event would otherwise reach a removed document. The file record stays, and the next
// GetCurrentDocument falls back to the last document left.
void TAEWorldDocMgr::ObjectRemoved(TLink* object) {
  std::erase(documents_, object);
  if (current_ == object) current_ = nullptr;
  THandlerLink::ObjectRemoved(object);
}

// Documents are tried in the order they were added. The loop runs over the list itself, not a
// copy, so the test must not add or remove documents.
TExternalDocGadget* TAEWorldDocMgr::FirstDocumentThat(const DocumentTest& test) {
  for (TExternalDocGadget* document : documents_) {
    if (test(*document)) return document;
  }
  return nullptr;
}

// A document without an address, or with an empty one, is no match even for an empty address. A
// newly placed table, whose address is blank, is therefore not found this way.
TExternalDocGadget* TAEWorldDocMgr::FindDocumentByAddress(const TExternalAddress& address) {
  return FirstDocumentThat([&address](TExternalDocGadget& document) {
    TExternalAddress own;
    return document.GetAddress(own) != 0 && !own.IsEmpty() && TExternalAddress::Equals(own, address);
  });
}

// Null clears the current document but keeps the file record. The record is also kept when the
// document has no file to give, so it can describe an earlier document than the current one.
void TAEWorldDocMgr::SetCurrentDocument(TExternalDocGadget* document) {
  current_ = document;
  if (document == nullptr) return;
  FSSpec record;
  if (document->GetFileSpec(record) != 0) record_ = record;
}

// Asking can change the state: with documents A and B and none current, B becomes current and
// stays so even if C is added later. The fallback sets the base's pointer directly, without the
// virtual SetCurrentDocument, so a table manager's own current table is not touched. The record is
// filled in even when the answer is null.
TExternalDocGadget* TAEWorldDocMgr::GetCurrentDocument(FSSpec& record) {
  if (current_ == nullptr && !documents_.empty()) {
    current_ = documents_.back();
    FSSpec own;
    if (current_->GetFileSpec(own) != 0) record_ = own;
  }
  record = record_;
  return current_;
}

// The loop runs over a copy of the list, so its iterators stay valid if an exchange with another
// program adds or removes documents meanwhile. The other run events below do the same. Linked
// objects that are not run inputs are skipped.
void TAEWorldDocMgr::ReadAllLinkedInputs() {
  const TExchangeScope exchange;
  const std::vector<TExternalDocGadget*> documents = documents_;
  for (TExternalDocGadget* document : documents) {
    document->ForEachInput([](TLink& input) {
      if (auto* runInput = dynamic_cast<TRunInput*>(&input)) runInput->WriteLinkedValue();
    });
  }
}

void TAEWorldDocMgr::StartRun() {
  const TExchangeScope exchange;
  const std::vector<TExternalDocGadget*> documents = documents_;
  for (TExternalDocGadget* document : documents) document->StartRun();
}

// The meters of the whole list write first and the commands follow in a second pass, so a
// document's command can rely on values that meters of a later document wrote. The frame number
// passed in is not used; WriteLinkedColumns asks the world for its last frame. StepAll opens an
// exchange scope inside the one held here, so scopes must be able to nest.
void TAEWorldDocMgr::NotifyFrame(int32_t) {
  const TExchangeScope exchange;
  const std::vector<TExternalDocGadget*> documents = documents_;
  for (TExternalDocGadget* document : documents)
    document->ForEachOutput([this](TLink& output) { WriteLinkedColumns(world_, output); });
  StepAll();
}

void TAEWorldDocMgr::StepAll() {
  const TExchangeScope exchange;
  const std::vector<TExternalDocGadget*> documents = documents_;
  for (TExternalDocGadget* document : documents) document->StepRun();
}

// Looks for conversations that a document still holds a handle to but that no longer exist. True
// means at least one was found and cleared away; a second call straight after finds its handle
// gone and does not report it again.
bool TAEWorldDocMgr::ConversationsEnded() {
  bool ended = false;
  for (TExternalDocGadget* document : documents_) {
    auto* external = dynamic_cast<TExternalDoc*>(document);
    TDDEClientLink* link = external != nullptr ? external->GetConversationObject() : nullptr;
    // Three cases need nothing: a document with no conversation object, one that is not connected
    // (handle 0), and one whose conversation still exists.
    if (link == nullptr || link->GetConversationHandle() == 0 || DdeConversationExists(link->GetConversationHandle()))
      continue;
    // The document is disconnected before its content is invalidated, so that a redraw shows it
    // without the conversation.
    external->Disconnect();
    external->InvalidateContent();
    ended = true;
  }
  return ended;
}

// Commands outside 1130 to 1135 give null and leave `handled` as the caller set it. The caller
// owns the command returned. If InitLink throws, for instance on an empty selection, the command
// is freed and `handled` is not set.
TCommandCore* TAEWorldDocMgr::DoMenuCommand(int16_t command, bool& handled) {
  if (command < kCmdLinkFirst || command > kCmdLinkLast) return nullptr;
  auto made = std::make_unique<TLinkExternalDocCommand>();
  made->InitLink(command, world_, this);
  handled = true;
  return made.release();
}

uint16_t TAEWorldDocMgr::CanReadBlock(int16_t code) {
  return code == kBlockDocManager ? 1 : THandlerLink::CanReadBlock(code);
}

// The fields must be read in the order WriteBlockContents writes them: the file record, then the
// flag. The document list is not part of the block; it fills again as the documents join the
// world.
uint16_t TAEWorldDocMgr::ReadBlockContents(int16_t code, TObjectReader& reader) {
  if (code != kBlockDocManager) return THandlerLink::ReadBlockContents(code, reader);
  ReadFileRecord(reader, record_);
  allowAll_ = reader.ReadBoolean() ? 1 : 0;
  return 1;
}

void TAEWorldDocMgr::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code != kBlockDocManager) {
    THandlerLink::WriteBlockContents(code, writer);
    return;
  }
  WriteFileRecord(writer, record_);
  writer.WriteShort(allowAll_);
}

// A class writes its own block before its base's, so a table manager's blocks come out as 5306,
// then 5305, then whatever the handler link writes.
void TAEWorldDocMgr::WriteFields(TObjectWriter& writer) {
  writer.WriteBlock(*this, kBlockDocManager);
  THandlerLink::WriteFields(writer);
}

// The table manager -------------------------------------------------------------------------

TObject* TAEWorldTableMgr::CreateObject() {
  // Gives null instead of throwing when memory runs out. Initialize has not been called on the
  // object returned.
  return new (std::nothrow) TAEWorldTableMgr();
}

void TAEWorldTableMgr::Initialize() {
  TAEWorldDocMgr::Initialize();
  allowAllTables_ = 0;
  tables_.clear();
  currentTable_ = nullptr;
  tableRecord_.Clear();
}

// The table manager keeps a second current pointer and record beside the base's. Null clears the
// base's but leaves these two, so the last table chosen stays known.
void TAEWorldTableMgr::SetCurrentDocument(TExternalDocGadget* document) {
  TAEWorldDocMgr::SetCurrentDocument(document);
  if (document == nullptr) return;
  currentTable_ = document;
  TExternalAddress address;
  // A document without an address gives a blank record here, unlike the base's record, which would
  // keep its earlier value.
  if (document->GetAddress(address) == 0) address = TExternalAddress();
  tableRecord_.vRefNum = address.vRefNum;
  tableRecord_.parID = address.parID;
  // The record is used for two paths: the document's goes in `name`, the application's in
  // `second`.
  tableRecord_.name = address.documentPath;
  tableRecord_.second = address.applicationPath;
}

// The table pointer is separate from the base's current document and has to be cleared here as
// well, or it would outlive the object.
void TAEWorldTableMgr::ObjectRemoved(TLink* object) {
  if (currentTable_ == object) currentTable_ = nullptr;
  std::erase(tables_, object);
  TAEWorldDocMgr::ObjectRemoved(object);
}

uint16_t TAEWorldTableMgr::CanReadBlock(int16_t code) {
  return code == kBlockTableManager ? 1 : TAEWorldDocMgr::CanReadBlock(code);
}

// Block 5306 is read here; other codes go down to the document manager, which takes 5305 and
// passes the rest on.
uint16_t TAEWorldTableMgr::ReadBlockContents(int16_t code, TObjectReader& reader) {
  if (code != kBlockTableManager) return TAEWorldDocMgr::ReadBlockContents(code, reader);
  ReadFileRecord(reader, tableRecord_);
  allowAllTables_ = reader.ReadBoolean() ? 1 : 0;
  return 1;
}

void TAEWorldTableMgr::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code != kBlockTableManager) {
    TAEWorldDocMgr::WriteBlockContents(code, writer);
    return;
  }
  WriteFileRecord(writer, tableRecord_);
  writer.WriteShort(allowAllTables_);
}

void TAEWorldTableMgr::WriteFields(TObjectWriter& writer) {
  writer.WriteBlock(*this, kBlockTableManager);
  TAEWorldDocMgr::WriteFields(writer);
}

void TAEWorldTableMgr::WriteClassTag(TObjectWriter& writer) {
  writer.WriteTag(kTableManagerTag);
}

// The first table manager among the world's frame listeners is returned, so asking again does not
// make another once the world lists it. The static cast rests on the class test just before it.
TAEWorldTableMgr& ExternalTableManagerFor(TWorldDoc& world) {
  for (TLink* object : world.FrameListeners()) {
    if (object->IsMemberClass(TAEWorldTableMgr::kClassID)) return static_cast<TAEWorldTableMgr&>(*object);
  }
  // The manager is the world's own, made when first asked for, as its default objects are: a
  // part of the world's making, not an edit of it.
  SanctionWorldWrites();
  auto made = std::make_unique<TAEWorldTableMgr>();
  made->Initialize();
  // A number another object holds would be renumbered when the world is read again.
  made->SetIdentifier(FreeIdentifier(world));
  // The reference is taken before the move leaves `made` empty. It stays good afterwards because
  // the world then owns the same object.
  TAEWorldTableMgr& manager = *made;
  world.AdoptObject(std::move(made));
  return manager;
}

// Linking -----------------------------------------------------------------------------------

void SetExternalDocumentChooser(ExternalDocumentChooser chooser) {
  // Installing an empty function brings the open dialog back.
  Chooser() = std::move(chooser);
}

bool ChooseExternalDocument(int16_t command, TAEWorldDocMgr& manager) {
  TWorldDoc* world = manager.GetWorld();
  if (world == nullptr) return false;
  // Each linking command offers the files of its kind of document first.
  Str255 filter;
  // The resource number follows the command: 1130 reads 12210 and 1133 reads 12213. A missing or
  // empty string falls back to a filter for all files.
  QV_GetIndString(filter, static_cast<int16_t>(kLinkFilterStrings + command - kCmdLinkFirst), 0);
  if (filter.IsEmpty()) filter.Assign("All files (*.*)|*.*||");
  CFileDialog dialog(TRUE, "", "", OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, filter.Chars(),
                     CWnd::FromHandle(MainFrameWindow()));
  // The world takes the file chosen: a sent script may not close it meanwhile.
  const TDocumentInUse inUse(world->GetDocument());
  if (dialog.DoModal() != IDOK) return false;
  Str255 path;
  path.Assign(dialog.GetPathName().c_str());
  // A document already in the world is taken again; another joins the world.
  TExternalDocGadget* document = manager.FirstDocumentThat([&path](TExternalDocGadget& candidate) {
    TExternalAddress address;
    candidate.GetAddress(address);
    return PStringEquals(address.documentPath, path);
  });
  if (document == nullptr) {
    // The document is initialized and numbered before the world takes it, and gets its path only
    // once it is in the world. The reference taken before the move is what the code after it uses.
    auto made = std::make_unique<TExternalDDETableDoc>();
    made->Initialize();
    made->SetIdentifier(FreeIdentifier(*world));
    TExternalDDETableDoc& table = *made;
    world->AdoptObject(std::move(made));
    table.SetDocumentPath(path);
    document = &table;
  }
  // The call is virtual: a table manager also takes the document as its current table and copies
  // its paths into the table record, so the path must be set by now.
  manager.SetCurrentDocument(document);
  return true;
}

void TLinkExternalDocCommand::InitLink(int16_t command, TWorldDoc* world, TAEWorldDocMgr* manager) {
  Init(command, nullptr, nullptr, nullptr);
  if (world == nullptr || manager == nullptr) ThrowFailure(kErrMissing, 0);
  world_ = world;
  manager_ = manager;
  // The selection is copied when the command is made, so DoIt links what was selected then,
  // whatever is selected once the dialog has closed.
  selection_ = world->Selection();
  if (selection_.empty()) ThrowFailure(0, 0);
}

// A chooser's true promises that the manager has a current document. If it set none, the last
// document listed is used, and with no document at all the command fails with -108. Selected
// objects that are neither inputs nor meters are passed over.
void TLinkExternalDocCommand::DoIt() {
  const bool chosen = Chooser() ? Chooser()(GetCommandNumber(), *manager_)
                                : ChooseExternalDocument(GetCommandNumber(), *manager_);
  if (!chosen) return;
  FSSpec record;
  TExternalDocGadget* document = manager_->GetCurrentDocument(record);
  if (document == nullptr) ThrowFailure(kErrMissing, 0);
  for (TLink* object : selection_) {
    if (auto* linked = dynamic_cast<TInOutput*>(object)) LinkToDocument(*linked, *document);
  }
}

void TExternalTableTracker::InitTableTracker(int16_t tool, TTrackerView* view,
                                             TActionContext* world,
                                             std::unique_ptr<TObjectReader> placed,
                                             const std::vector<TLink*>& selection) {
  // State of an earlier placing is dropped before the template is checked, so a failure does not
  // leave old pointers behind.
  world_ = nullptr;
  document_ = nullptr;
  made_.clear();
  TakeSelection(selection);
  TLink* first = placed != nullptr && !placed->Table().Objects().empty() ? placed->Table().Objects().front() : nullptr;
  if (first == nullptr || !first->IsMemberClass(TExternalDocGadget::kClassID)) ThrowFailure(kErrNoHandlerTemplate, 0);
  // The pointer is taken while the reader is still here, because InitPlacing takes the reader over
  // on the next step.
  document_ = static_cast<TExternalDocGadget*>(first);
  // Linking is not taken back by Undo, so neither is the placing.
  InitPlacing(tool, view, world, 0, 1, std::move(placed));
  // Null when the context is not a world document. AfterWork then still links the document but
  // makes no manager and changes no tool.
  world_ = world != nullptr ? dynamic_cast<TWorldDoc*>(&world->ContextLink()) : nullptr;
  SetFeedbackArmed(1);
}

// Replaces the lists instead of adding to them, so arming the tool again does not link an object
// twice. The class tests here are what NewObjectStep relies on for its static casts.
void TExternalTableTracker::TakeSelection(const std::vector<TLink*>& selection) {
  inputs_.clear();
  outputs_.clear();
  for (TLink* object : selection) {
    if (object->IsMemberClass(kOutputClassId)) {
      outputs_.push_back(object);
    } else if (object->IsMemberClass(kInputClassId)) {
      inputs_.push_back(object);
    }
  }
}

TCommandCore* TExternalTableTracker::TrackStep(int16_t phase, const QV_CPoint& anchor,
                                               const QV_CPoint& previous, const QV_CPoint& next,
                                               bool mouseMoved, const TVector& anchorWorld,
                                               const TVector& previousWorld,
                                               const TVector& nextWorld, bool moved) {
  TCommandCore* const result = TTracker489::TrackStep(phase, anchor, previous, next, mouseMoved, anchorWorld,
                                                      previousWorld, nextWorld, moved);
  if (phase == 0) StartTracking();
  if (document_ == nullptr) return result;
  const MacRect frame = document_->GetFrame();
  // The step is measured from the frame as it now is, not from the press, so rounding does not
  // build up. A frame from 10 to 50 has its centre at 30; with the pointer at 45 it moves by 15,
  // and the next step at the same point gives 0 and moves nothing.
  const int16_t h = static_cast<int16_t>(next.h - (frame.left + frame.right) / 2);
  const int16_t v = static_cast<int16_t>(next.v - (frame.top + frame.bottom) / 2);
  if (h != 0 || v != 0) document_->MoveBy(MacPoint(h, v));
  return result;
}

bool TExternalTableTracker::TrackingDone() {
  return TrackingDoneFlag() || !IsMouseButtonDown();
}

// The list is kept for AfterWork, which needs the new document after the reader has given it up.
void TExternalTableTracker::AfterPrepare() {
  // The placed objects leave the reader for the world here.
  made_ = PlacedObjects();
  TTracker489::AfterPrepare();
}

void TExternalTableTracker::AfterWork() {
  TTracker489::AfterWork();
  TWorldDoc* world = world_;
  if (world != nullptr) {
    // Objects deleted since the tool was armed are not linked (nor touched).
    const std::vector<TLink*> objects = world->Objects();
    // Compares addresses without following them, since the object may no longer exist.
    const auto gone = [&objects](TLink* object) {
      return std::find(objects.begin(), objects.end(), object) == objects.end();
    };
    std::erase_if(inputs_, gone);
    std::erase_if(outputs_, gone);
    ExternalTableManagerFor(*world);
  }
  NewObjectStep(made_);
  // The tool changes last: nothing of this tracker is used after it, and the world pointer is a
  // local copy.
  if (world != nullptr) world->SetMode(TWorldBase::kSelectionTool, 2);
}

std::string TExternalTableTracker::ArmedPrompt() const {
  return "Click in the world where the external table goes; Escape or Tools > Select gives it up.";
}

TExternalDocGadget& TExternalTableTracker::NewObjectStep(const std::vector<TLink*>& made) {
  TLink* first = made.empty() ? nullptr : made.front();
  if (first == nullptr || !first->IsMemberClass(TExternalDocGadget::kClassID)) ThrowFailure(kErrNoHandlerTemplate, 0);
  auto& document = static_cast<TExternalDocGadget&>(*first);
  // The template's file and address are blanked before anything is linked, so the new document
  // does not start out bound to them.
  document.SetFileSpec(FSSpec(), 1);
  document.SetAddress(TExternalAddress());
  for (TLink* object : outputs_) {
    auto& output = static_cast<TOutput&>(*object);
    document.AddLinkedObject(&output);
    // Column 0 is left unmarked, and the count is capped at the number of column records. A meter
    // with three columns gets 1 and 2 marked.
    for (int32_t i = 1; i < std::min<int32_t>(output.GetColumnCount(), kColumnRecordCount); ++i)
      output.ColumnRecord(i).linked = true;
  }
  if (!outputs_.empty()) document.SetCurrentOutput(outputs_.front(), 1, 1);
  for (TLink* object : inputs_) document.AddLinkedObject(object);
  if (!inputs_.empty()) {
    document.SetCurrentInput(inputs_.front());
    static_cast<TInput&>(*inputs_.front()).SetLinked(true);
  }
  // Linking waits until the lists are complete, the columns are marked and the current meter and
  // input are set. It goes over what the document lists, not over the selection.
  document.ForEachLinked([&document](TLink& object) {
    if (auto* linked = dynamic_cast<TInOutput*>(&object)) LinkToDocument(*linked, document);
  });
  return document;
}

namespace {

// The tracker of the placing tool's object, else null.
std::unique_ptr<TCommandCore> MakeExternalTablePlacer(int16_t tool, TTrackerView* view, TActionContext* world,
                                                      std::unique_ptr<TObjectReader>& placed, TLink& object) {
  // The reader comes by reference and is moved from only after this test, so a refusal leaves it
  // with the caller.
  if (tool != kPlaceExternalTableTool || !object.IsMemberClass(TExternalDocGadget::kClassID) || world == nullptr)
    return nullptr;
  auto* doc = dynamic_cast<TWorldDoc*>(&world->ContextLink());
  auto tracker = std::make_unique<TExternalTableTracker>();
  tracker->InitTableTracker(tool, view, world, std::move(placed),
                            doc != nullptr ? doc->Selection() : std::vector<TLink*>());
  return tracker;
}

}  // namespace

void ArmExternalTablePlacing(TWorldDoc& world) {
  // The manager takes the new document in as it joins the world.
  ExternalTableManagerFor(world);
  // The mode is set before the tracker is asked for. If the world's tracker is of another kind, or
  // there is none, nothing more is done.
  world.SetMode(kPlaceExternalTableTool, 0);
  // A tool armed before keeps its tracker: it links what is selected now.
  auto* tracker = dynamic_cast<TExternalTableTracker*>(world.GetToolTracker());
  if (tracker == nullptr) return;
  tracker->TakeSelection(world.Selection());
  if (CFrameWnd* frame = GetMainFrame()) frame->SetMessageText(tracker->ArmedPrompt().c_str());
}

bool AskUserToLaunch(const std::string& application, const std::string& document) {
  const std::string text = "The document \"" + document + "\" names the program \"" + application +
                           "\" to open it with. Start that program?";
  // Asked over the window in front (the document's property dialog, when the question comes
  // from there), which has the keyboard back once the question is answered.
  HWND owner = GetActiveWindow();
  // No window of this thread may be active, and the question then belongs to the main frame.
  if (owner == nullptr) owner = MainFrameWindow();
  // Consent is the Yes button alone. A box that could not be shown returns 0, which counts as no.
  return MessageBox(owner, text.c_str(), "Yarrowby", MB_YESNO) == IDYES;
}

// Besides the three classes, this installs the launch question and the maker that gives the
// placing tool its tracker, so it has to run before a table is placed or a program started.
void RegisterExternalTableClasses() {
  SetLaunchQuestion(&AskUserToLaunch);
  AddGadgetToolTrackerMaker(MakeExternalTablePlacer);
  RegisterClassInfo("TDDETableSuiteHandler", kTableHandlerTag, TDDETableSuiteHandler::kClassID,
                    TDDETableSuiteHandler::CreateObject, sizeof(TDDETableSuiteHandler));
  RegisterClassInfo("TExternalDDETableDoc", kExternalTableDocTag, TExternalDDETableDoc::kClassID,
                    TExternalDDETableDoc::CreateObject, sizeof(TExternalDDETableDoc));
  RegisterClassInfo("TAEWorldTableMgr", kTableManagerTag, TAEWorldTableMgr::kClassID,
                    TAEWorldTableMgr::CreateObject, sizeof(TAEWorldTableMgr));
}
