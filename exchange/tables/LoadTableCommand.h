#pragma once
// The command that reads a data table into a world: the table, its cell store and, for a world
// that has none yet, the table manager are placed into the world as one undoable change, and the
// selected table inputs follow the new table. Undo takes them out again and gives the inputs the
// tables they had; a table an input let go of and no one else used leaves the world with the
// read and comes back with the Undo.
//
//   TCommandCore (295) > ... > TCommandSub (373) > TLoadTableCommand (380)

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FileSpec.h"
#include "model/command/PlacingCommands.h"
#include "model/world/ObjectsAside.h"

class TDataTable;
class TDataTableManager;
class TInput;
class TWorldDoc;

inline constexpr int16_t kLoadTablePromptString = 12201;
inline constexpr int16_t kLoadTableFilterString = 19992;

class TLoadTableCommand : public TCommandSub {
  DECLARE_CLASS_ID(380, TCommandSub)

 public:
  // Reads the file named by the record now, apart from the world (a bad file fails here with
  // -25151 and leaves the world as it was); the selected table inputs are the ones that follow.
  TLoadTableCommand(int16_t commandNumber, TWorldDoc& world, const FSSpec& record);
  // The same read followed by the one input, whatever its kind: a script's road.
  TLoadTableCommand(int16_t commandNumber, TWorldDoc& world, const FSSpec& record,
                    TInput& follower);

  void BeforePrepare() override;
  void DoWork() override;
  // The placing is taken out (or brought back) before the inputs' images are read, so that an
  // input never lets go of a table that is still counted on to leave or come back.
  void Undo() override;
  void Redo() override;

  // The table the command read, while it is in the world.
  TDataTable* GetLoaded() const;

 private:
  TLoadTableCommand(int16_t commandNumber, TWorldDoc& world, const FSSpec& record,
                    std::vector<int16_t> followerIds);
  TWorldDoc& World() const;
  TDataTableManager* Manager() const;
  std::vector<TInput*> Followers() const;
  // The tables (with their cell stores) that only the followers use: they go with the read.
  std::vector<TLink*> TablesLeftUnused() const;
  std::vector<TLink*> Objects(const std::vector<int16_t>& identifiers) const;

  TWorldDoc* world_ = nullptr;
  int16_t managerId_ = 0;
  int16_t tableId_ = 0;
  std::vector<int16_t> followerIds_;
  // The tables left unused, by identifier, and what was taken out of the world with them.
  std::vector<int16_t> unusedIds_;
  TObjectsAside unused_;
};

// The table file the user chooses in the open dialog; nothing when the user gives up.
std::optional<std::string> ChooseDataTableFile();

// World > Read Data Table (commands 1125 to 1127) and the table input's Read Data Table button:
// a world that shows a run asks first (and then reads nothing), the user chooses the file, and
// the command that reads it is answered for the command handler to perform. Null for another
// command or when the user gives up.
std::unique_ptr<TLoadTableCommand> MakeLoadTableCommand(int16_t command, TWorldDoc& world);

// A script's read of a table file into one input (what scripts reach through SetDataTableReader):
// the command that reads it, or null when the object is no input. A bad file fails here.
std::unique_ptr<TCommandCore> MakeInputTableReadCommand(TWorldDoc& world, TLink& input,
                                                        const std::string& path);
