// TDataTable and TDataTableManager: values, lookups, users, the manager's list and filing.

#include "exchange/tables/DataTable.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "bodies/Table.h"
#include "core/ClassRegistry.h"
#include "core/Failure.h"
#include "exchange/tables/LoadTableCommand.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/ObjectNumbering.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"

namespace {

// Takes the object into the world under an identifier of its own, past the world's highest:
// the table, its cell store and the manager refer to each other by identifier in documents.
void AdoptNumbered(TWorldDoc& world, std::unique_ptr<TLink> object) {
  // The number is chosen before the world holds the object, so the object's own old identifier
  // plays no part.
  object->SetIdentifier(FreeIdentifier(world));
  world.AdoptObject(std::move(object));
}

}  // namespace

// ---- The table -----------------------------------------------------------------------------

TDataTable::~TDataTable() {
  // Whichever of table and manager goes first, the other keeps no pointer to it.
  if (manager_ != nullptr) manager_->ForgetTable(this);
}

TObject* TDataTable::CreateObject() {
  return new (std::nothrow) TDataTable();
}

// Drops the pointers without telling the manager or the cell store, so it suits only a new object;
// Reset is the way to empty a table in use.
void TDataTable::Initialize() {
  TLink::Initialize();
  fileRecord_.Clear();
  keyColumn_ = 1;
  columns_ = 0;
  rows_ = 0;
  manager_ = nullptr;
  users_ = 0;
  cursor_ = 0;
  cells_ = nullptr;
}

// The manager, the user count and the link to the cell store stay, so those who use the table can
// go on holding it while it is filled anew.
void TDataTable::Reset() {
  fileRecord_.Clear();
  columns_ = 0;
  rows_ = 0;
  cursor_ = 0;
  keyColumn_ = 1;
  if (cells_ != nullptr) cells_->Clear();
}

// The counts are copies that GetValue and Lookup rely on: a store whose size changes has to be set
// again. Null leaves an empty table.
void TDataTable::SetCells(TUITable* cells) {
  cells_ = static_cast<TUITable*>(SetDependent(cells_, cells));
  columns_ = cells_ != nullptr ? cells_->GetColumnCount() : 0;
  rows_ = cells_ != nullptr ? cells_->GetRowCount() : 0;
}

double TDataTable::GetValue(int32_t row, int32_t column) const {
  if (cells_ == nullptr || columns_ < 1 || rows_ < 1) return 0.0;
  // The clamp needs an upper bound of at least 1, which the test for an empty table has ensured.
  const int32_t r = std::clamp<int32_t>(row, 1, rows_);
  const int32_t c = std::clamp<int32_t>(column, 1, columns_);
  // Values lie row by row: with 3 columns, row 2 and column 3 give 3 * 1 + 2 = index 5.
  const auto index = static_cast<size_t>(columns_) * static_cast<size_t>(r - 1) +
                     static_cast<size_t>(c - 1);
  const std::vector<double>& values = cells_->Values();
  // Guards against counts that no longer agree with the store's values.
  return index < values.size() ? values[index] : 0.0;
}

// Weighs the two rows by the distance of x from their keys: keys 10 and 20 with values 1 and 3
// give (5 * 1 + 5 * 3) / 10 = 2 at x = 15. Equal or descending keys would divide by zero or turn
// the weights round, so the upper row's value is given instead.
double TDataTable::Interpolate(int32_t lower, int32_t upper, double x, int16_t column) const {
  const double k0 = GetValue(lower, keyColumn_);
  const double k1 = GetValue(upper, keyColumn_);
  const double y1 = GetValue(upper, column);
  if (!(k1 > k0)) return y1;
  const double y0 = GetValue(lower, column);
  return ((k1 - x) * y0 + (x - k0) * y1) / (k1 - k0);
}

// With a key column of 0 or less the row is used directly; otherwise the row is ignored and x is
// searched among the keys, which must ascend. The search starts where the last one ended, so a run
// of nearby values of x takes few steps. Outside the keys the first or last row's value holds;
// nothing is extrapolated.
double TDataTable::Lookup(double x, int32_t row, int16_t column) {
  if (keyColumn_ <= 0) return GetValue(row, column);
  if (rows_ < 1) return 0.0;
  // The cursor is 0 after a reset and may lie past the end when the table has become shorter; both
  // start at row 1.
  int32_t r = cursor_ < 1 || cursor_ > rows_ ? 1 : cursor_;
  double result = 0.0;
  // Forward search: with keys 1, 2, 4 and the cursor at 1, x = 3 stops at row 3 and interpolates
  // between rows 2 and 3, while x = 10 also stops at row 3 and takes its value.
  if (!(GetValue(r, keyColumn_) > x)) {
    while (r < rows_ && GetValue(r, keyColumn_) < x) ++r;
    // At the first row the key is not below x: nothing lies before it to interpolate from.
    if (x > GetValue(r, keyColumn_) || r == 1) {
      result = GetValue(r, column);
    } else {
      result = Interpolate(r - 1, r, x, column);
    }
  } else {
    while (r > 0 && x < GetValue(r, keyColumn_)) --r;
    // Backward search: with keys 1, 2, 4 and the cursor at 3, x = 1.5 stops at row 1 and
    // interpolates between rows 1 and 2. Row r + 1 is always in the table, as the loop has stepped
    // back at least once. Below the first key r reaches 0.
    if (r < 1) {
      r = 1;
      result = GetValue(1, column);
    } else {
      result = Interpolate(r, r + 1, x, column);
    }
  }
  cursor_ = r;
  return result;
}

void TDataTable::AttachUser() {
  if (manager_ != nullptr) {
    manager_->Attach(*this);
  } else {
    AddUser();
  }
}

// The manager removes the table when its last user goes, so the caller must not touch the table
// afterwards. Without a manager only the count changes.
void TDataTable::DetachUser() {
  if (manager_ != nullptr) {
    manager_->Detach(*this);
  } else {
    RemoveUser();
  }
}

uint16_t TDataTable::CanReadBlock(int16_t code) {
  return code == kBlockDataTable ? 1 : TLink::CanReadBlock(code);
}

uint16_t TDataTable::ReadBlockContents(int16_t code, TObjectReader& reader) {
  if (code != kBlockDataTable) return TLink::ReadBlockContents(code, reader);
  // The numbers 0 and 1 come back as the kind in ResolveReference, and their order must match the
  // one in which WriteBlockContents writes the identifiers.
  reader.ReadReference(*this, 0);
  reader.ReadReference(*this, 1);
  return 1;
}

void TDataTable::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code != kBlockDataTable) {
    TLink::WriteBlockContents(code, writer);
    return;
  }
  // An identifier of 0 stands for no object. The counts are not written in this block; SetCells
  // takes them from the cell store again.
  writer.WriteCode(cells_ != nullptr ? cells_->GetIdentifier() : 0);
  writer.WriteCode(manager_ != nullptr ? manager_->GetIdentifier() : 0);
}

void TDataTable::ResolveReference(TObjectReader& reader, int16_t code, uint16_t kind,
                                  TLink* object) {
  if (code != kBlockDataTable) {
    TLink::ResolveReference(reader, code, kind, object);
    return;
  }
  // The class is tested because the casts below depend on it; a reference to anything else is
  // passed over.
  if (kind == 0 && object != nullptr && object->IsMemberClass(TUITable::kClassID)) {
    SetCells(static_cast<TUITable*>(object));
  } else if (kind == 1 && object != nullptr &&
             object->IsMemberClass(TDataTableManager::kClassID)) {
    manager_ = static_cast<TDataTableManager*>(object);
    // The manager's own block does not hold its list, so each table enters itself here.
    manager_->AddTable(this);
  }
}

void TDataTable::WriteFields(TObjectWriter& writer) {
  writer.WriteBlock(*this, kBlockDataTable);
  TLink::WriteFields(writer);
}

void TDataTable::WriteClassTag(TObjectWriter& writer) {
  writer.WriteTag(kDataTableTag);
}

void TDataTable::ObjectRemoved(TLink* object) {
  if (object == cells_) {
    // With the counts at zero as well, GetValue answers 0 and Lookup no longer searches.
    cells_ = nullptr;
    columns_ = 0;
    rows_ = 0;
  }
  TLink::ObjectRemoved(object);
}

// ---- The manager ---------------------------------------------------------------------------

TDataTableManager::~TDataTableManager() {
  // The owned tables are deleted after this body; with their manager cleared, their destructors do
  // not call back into a manager that is going.
  for (TDataTable* table : tables_)
    if (table->GetManager() == this) table->SetManager(nullptr);
}

TObject* TDataTableManager::CreateObject() {
  return new (std::nothrow) TDataTableManager();
}

void TDataTableManager::Initialize() {
  THandlerLink::Initialize();
  tables_.clear();
}

TWorldDoc* TDataTableManager::GetWorld() const {
  // A world given by AdoptWorld comes before the one the manager is found in.
  return world_ != nullptr ? world_ : WorldOf(*this);
}

void TDataTableManager::AdoptTable(std::unique_ptr<TDataTable> table,
                                   std::unique_ptr<TUITable> cells) {
  FailIfNull(table.get());
  FailIfNull(cells.get());
  // The reference is taken now because the pointer is empty once the table has been moved into the
  // world or the owned list.
  TDataTable& adopted = *table;
  adopted.SetManager(this);
  adopted.SetCells(cells.get());
  if (TWorldDoc* const world = GetWorld()) {
    // The cell store is in the world before the table asks for its number, so the two cannot get
    // the same one.
    AdoptNumbered(*world, std::move(cells));
    AdoptNumbered(*world, std::move(table));
  } else {
    owned_.push_back(std::move(cells));
    owned_.push_back(std::move(table));
  }
  AddTable(&adopted);
}

void TDataTableManager::AddTable(TDataTable* table) {
  if (table == nullptr || std::find(tables_.begin(), tables_.end(), table) != tables_.end())
    return;
  tables_.push_back(table);
}

void TDataTableManager::ForgetTable(TDataTable* table) {
  // Called from the table's destructor, so it only compares the pointer; a table not listed
  // changes nothing.
  std::erase(tables_, table);
}

void TDataTableManager::RemoveTable(TDataTable* table) {
  const auto listed = std::find(tables_.begin(), tables_.end(), table);
  // The table is not touched before this test, so a second removal does nothing.
  if (listed == tables_.end()) return;
  tables_.erase(listed);
  // Cleared before the deletion, so that the table's destructor does not call ForgetTable.
  table->SetManager(nullptr);
  // Read now, since the table is deleted before its cell store.
  TUITable* const cells = table->GetCells();
  for (TLink* gone : {static_cast<TLink*>(table), static_cast<TLink*>(cells)}) {
    if (gone == nullptr) continue;
    const auto own = std::find_if(owned_.begin(), owned_.end(),
                                  [gone](const auto& owned) { return owned.get() == gone; });
    if (own != owned_.end()) {
      // Moved out of the list first, because erasing the entry would delete the object while those
      // linked to it still have to be told. It is deleted at the end of this block.
      std::unique_ptr<TLink> removed = std::move(*own);
      owned_.erase(own);
      for (TLink* linked : removed->Linked()) linked->ObjectRemoved(gone);
    } else if (TWorldDoc* const world = GetWorld()) {
      world->RemoveObject(gone);
    }
  }
}

TDataTable* TDataTableManager::FindTable(const std::string& path) const {
  for (TDataTable* table : tables_)
    if (path == table->GetFileRecord().name.AsCString()) return table;
  return nullptr;
}

void TDataTableManager::Attach(TDataTable& table) {
  table.AddUser();
}

void TDataTableManager::Detach(TDataTable& table) {
  // With two users the first to go leaves 1 and the table stays; the second leaves 0 and it is
  // removed.
  if (table.RemoveUser() < 1) RemoveTable(&table);
}

bool TDataTableManager::HandlesCommand(int16_t command) const {
  return command >= kCmdLoadTable && command <= kCmdLoadTableLast;
}

TCommandCore* TDataTableManager::DoMenuCommand(int16_t command) {
  TWorldDoc* const world = GetWorld();
  if (!HandlesCommand(command) || world == nullptr) return nullptr;
  // The raw pointer hands the command over to the caller, who owns it from here.
  return MakeLoadTableCommand(command, *world).release();
}

uint16_t TDataTableManager::CanReadBlock(int16_t code) {
  return code == kBlockDataTableManager ? 1 : THandlerLink::CanReadBlock(code);
}

uint16_t TDataTableManager::ReadBlockContents(int16_t code, TObjectReader& reader) {
  // The block's one number tells nothing; the reader passes over what is not read.
  if (code == kBlockDataTableManager) return 1;
  return THandlerLink::ReadBlockContents(code, reader);
}

void TDataTableManager::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code != kBlockDataTableManager) {
    THandlerLink::WriteBlockContents(code, writer);
    return;
  }
  writer.WriteCode(2);
}

void TDataTableManager::WriteFields(TObjectWriter& writer) {
  writer.WriteBlock(*this, kBlockDataTableManager);
  THandlerLink::WriteFields(writer);
}

void TDataTableManager::WriteClassTag(TObjectWriter& writer) {
  writer.WriteTag(kDataTableManagerTag);
}

// ---- Registration and the world's manager ----------------------------------------------------

TDataTableManager* FindDataTableManager(TWorldDoc& world) {
  for (TLink* object : world.Objects())
    if (object != nullptr && object->IsMemberClass(TDataTableManager::kClassID))
      return static_cast<TDataTableManager*>(object);
  return nullptr;
}

TDataTableManager& DataTableManagerFor(TWorldDoc& world) {
  TDataTableManager* manager = FindDataTableManager(world);
  if (manager == nullptr) {
    auto made = std::make_unique<TDataTableManager>();
    made->Initialize();
    manager = made.get();
    AdoptNumbered(world, std::move(made));
  }
  // Done for a manager that was found as well, since one read from a document has not been given
  // its world this way.
  manager->AdoptWorld(&world);
  return *manager;
}

void RegisterDataTableClasses() {
  RegisterClassInfo("TDataTable", kDataTableTag, TDataTable::kClassID, TDataTable::CreateObject,
                    sizeof(TDataTable));
  RegisterClassInfo("TDataTableManager", kDataTableManagerTag, TDataTableManager::kClassID,
                    TDataTableManager::CreateObject, sizeof(TDataTableManager));
  SetDataTableReader(&MakeInputTableReadCommand);
}
