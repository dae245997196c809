#include "exchange/tables/LoadTableCommand.h"

#include <algorithm>
#include <utility>

#include "core/PString.h"
#include "core/Resources.h"
#include "exchange/tables/DataTable.h"
#include "inout/inputs/Input.h"
#include "model/command/DocumentInUse.h"
#include "model/filing/ObjectReader.h"
#include "model/world/ObjectNumbering.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/MessageBox.h"
#include "ui/views/ViewServices.h"

namespace {

Str255 ResourceText(int16_t id) {
  Str255 text;
  QV_GetIndString(text, id, 0);
  return text;
}

// The open dialog with the prompt as its title.
class TLoadTableDialog : public CFileDialog {
 public:
  TLoadTableDialog(const char* filter, const Str255& prompt)
      : CFileDialog(TRUE, "dta", "", OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, filter,
                    CWnd::FromHandle(MainFrameWindow())),
        prompt_(prompt) {}
  BOOL OnInitDialog() override {
    CFileDialog::OnInitDialog();
    SetWindowText(prompt_.Chars());
    return TRUE;
  }

 private:
  Str255 prompt_;
};

bool IsTableInput(const TLink* object) {
  const auto* input = dynamic_cast<const TInput*>(object);
  return input != nullptr && input->GetKind() == TInputKind::kTable;
}

}  // namespace

std::optional<std::string> ChooseDataTableFile() {
  const Str255 filter = ResourceText(kLoadTableFilterString);
  TLoadTableDialog dialog(filter.Chars(), ResourceText(kLoadTablePromptString));
  if (dialog.DoModal() != IDOK) return std::nullopt;
  return dialog.GetPathName();
}

namespace {

std::vector<int16_t> SelectedTableInputs(TWorldDoc& world) {
  std::vector<int16_t> identifiers;
  for (TLink* object : world.Selection())
    if (IsTableInput(object)) identifiers.push_back(static_cast<int16_t>(object->GetIdentifier()));
  return identifiers;
}

}  // namespace

TLoadTableCommand::TLoadTableCommand(int16_t commandNumber, TWorldDoc& world,
                                     const FSSpec& record)
    : TLoadTableCommand(commandNumber, world, record, SelectedTableInputs(world)) {}

TLoadTableCommand::TLoadTableCommand(int16_t commandNumber, TWorldDoc& world,
                                     const FSSpec& record, TInput& follower)
    : TLoadTableCommand(commandNumber, world, record,
                        std::vector<int16_t>{static_cast<int16_t>(follower.GetIdentifier())}) {}

TLoadTableCommand::TLoadTableCommand(int16_t commandNumber, TWorldDoc& world,
                                     const FSSpec& record, std::vector<int16_t> followerIds)
    : world_(&world), followerIds_(std::move(followerIds)) {
  TDataTableRead read = ReadDataTable(record);
  TDataTableManager* manager = FindDataTableManager(world);
  // The table, its cell store and the manager refer to each other by identifier in documents:
  // each takes a number of its own before they are placed.
  const std::vector<int16_t> numbers = FreeIdentifiers(world, manager == nullptr ? 3 : 2);
  auto placed = std::make_unique<TObjectReader>();
  if (manager == nullptr) {
    auto made = std::make_unique<TDataTableManager>();
    made->Initialize();
    made->SetIdentifier(numbers[2]);
    managerId_ = numbers[2];
    placed->AdoptObject(std::move(made));
  } else {
    managerId_ = static_cast<int16_t>(manager->GetIdentifier());
  }
  read.cells->SetIdentifier(numbers[0]);
  read.table->SetIdentifier(numbers[1]);
  tableId_ = numbers[1];
  placed->AdoptObject(std::move(read.cells));
  placed->AdoptObject(std::move(read.table));
  InitPlacing(commandNumber, nullptr, &world, 1, 0, std::move(placed));
  // The selection names the inputs that follow the table: it stays.
  SetDeselectsFirst(0);
}

TWorldDoc& TLoadTableCommand::World() const {
  return *world_;
}

std::vector<TLink*> TLoadTableCommand::Objects(const std::vector<int16_t>& identifiers) const {
  std::vector<TLink*> objects;
  for (const int16_t identifier : identifiers)
    if (TLink* object = World().FindObject(identifier)) objects.push_back(object);
  return objects;
}

TDataTableManager* TLoadTableCommand::Manager() const {
  return dynamic_cast<TDataTableManager*>(World().FindObject(managerId_));
}

TDataTable* TLoadTableCommand::GetLoaded() const {
  return dynamic_cast<TDataTable*>(World().FindObject(tableId_));
}

std::vector<TInput*> TLoadTableCommand::Followers() const {
  std::vector<TInput*> inputs;
  // Chosen when the command was made (the selected table inputs, or a script's one input).
  for (TLink* object : Objects(followerIds_))
    if (auto* input = dynamic_cast<TInput*>(object)) inputs.push_back(input);
  return inputs;
}

std::vector<TLink*> TLoadTableCommand::TablesLeftUnused() const {
  const std::vector<TInput*> followers = Followers();
  std::vector<TLink*> unused;
  for (const TInput* input : followers) {
    auto* table = dynamic_cast<TDataTable*>(input->GetDataTable());
    if (table == nullptr || table->GetIdentifier() == tableId_ ||
        std::find(unused.begin(), unused.end(), table) != unused.end())
      continue;
    const auto users = std::count_if(followers.begin(), followers.end(), [table](TInput* other) {
      return other->GetDataTable() == table;
    });
    if (table->GetUserCount() > users) continue;
    unused.push_back(table);
    if (table->GetCells() != nullptr) unused.push_back(table->GetCells());
  }
  return unused;
}

void TLoadTableCommand::BeforePrepare() {
  TCommandSub::BeforePrepare();
  for (TInput* input : Followers()) NoteChange(input, -2);
}

void TLoadTableCommand::DoWork() {
  TDataTableManager* const manager = Manager();
  TDataTable* const table = GetLoaded();
  if (manager == nullptr || table == nullptr) return;
  manager->AdoptWorld(&World());
  table->SetManager(manager);
  manager->AddTable(table);
  // A table that only the followers used would be deleted as they let go of it, behind the
  // Undo's back: it leaves the world as objects taken out do, and comes back with the Undo.
  const std::vector<TLink*> unused = TablesLeftUnused();
  unusedIds_.clear();
  for (const TLink* object : unused) unusedIds_.push_back(static_cast<int16_t>(object->GetIdentifier()));
  unused_ = TakeObjectsOut(World(), unused);
  for (TInput* input : Followers()) input->SetDataTable(table);
}

void TLoadTableCommand::Undo() {
  // Taking the placed table out makes the followers forget it; the tables they had come back;
  // then their images give them those tables again.
  if (PlacingWorld() != nullptr) PlacingWorld()->PlacingUndone();
  PutObjectsBack(World(), unused_);
  TCommandBase::Undo();
}

void TLoadTableCommand::Redo() {
  if (PlacingWorld() != nullptr) PlacingWorld()->PlacingRedone(0, 1);
  unused_ = TakeObjectsOut(World(), Objects(unusedIds_));
  TCommandBase::Redo();
}

std::unique_ptr<TLoadTableCommand> MakeLoadTableCommand(int16_t command, TWorldDoc& world) {
  if (command < TDataTableManager::kCmdLoadTable || command > TDataTableManager::kCmdLoadTableLast)
    return nullptr;
  // A world that shows a run asks before the file is chosen; either answer reads nothing now.
  CheckWorldEdit(world);
  std::optional<std::string> path;
  {
    // The world stays whole while the file dialog is up: a script sent meanwhile cannot close it.
    const TDocumentInUse inUse(world.GetDocument());
    path = ChooseDataTableFile();
  }
  if (!path) return nullptr;
  FSSpec record;
  record.name.Assign(path->c_str());
  return std::make_unique<TLoadTableCommand>(command, world, record);
}

std::unique_ptr<TCommandCore> MakeInputTableReadCommand(TWorldDoc& world, TLink& input,
                                                        const std::string& path) {
  auto* follower = dynamic_cast<TInput*>(&input);
  if (follower == nullptr) return nullptr;
  FSSpec record;
  record.name.Assign(path.c_str());
  return std::make_unique<TLoadTableCommand>(TDataTableManager::kCmdLoadTable, world, record,
                                             *follower);
}
