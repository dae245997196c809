// Every command number the program's menus, keys and script members use has a row in the command
// table: a command without one would be let through in every state (during the user's dialog,
// a run, in player mode). The numbers are read where they live: the menus and key tables
// compiled into the program, and the script members' sources.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/command/CommandStates.h"
#include "platform/win32/Accelerator.h"
#include "platform/win32/Menu.h"
#include "platform/win32/Resource.h"
#include "resources/ResourceLibraries.h"

// Defined by the tables that the resource compiler writes at build time.
const ResourceModuleTable* CompiledResourceLibraries(uint32_t& count);

namespace {

namespace fs = std::filesystem;
using Table = TCommandStateTable;

// Where each number was found, for the failure's message.
using Census = std::map<int, std::set<std::string>>;

void Note(Census& census, UINT id, const std::string& where) {
  if (id == 0 || id == kMenuNotFound) return;
  census[static_cast<uint16_t>(Table::ItemCommand(id))].insert(where);
}

void NoteMenuItems(Census& census, HMENU menu, const std::string& where) {
  for (int32_t position = 0; position < GetMenuItemCount(menu); ++position) {
    if (const HMENU submenu = GetSubMenu(menu, position)) {
      NoteMenuItems(census, submenu, where);
      continue;
    }
    Note(census, GetMenuItemID(menu, position), where);
  }
}

std::string ResourceName(const ResourceEntry& entry) {
  return entry.name != nullptr ? entry.name : std::to_string(entry.nameId);
}

// The main library's menus and key tables. The second library's menus are the script editor's
// window's own, whose numbers never reach a world.
void ReadMenusAndKeys(Census& menus, Census& keys) {
  uint32_t count = 0;
  const ResourceModuleTable* const tables = CompiledResourceLibraries(count);
  for (uint32_t t = 0; t < count; ++t) {
    if (std::string(tables[t].fileName) != kMainResourceLibrary) continue;
    for (uint32_t e = 0; e < tables[t].count; ++e) {
      const ResourceEntry& entry = tables[t].entries[e];
      if (entry.typeName != nullptr) continue;
      const std::span<const uint8_t> data(entry.data, entry.size);
      const std::string where = ResourceName(entry);
      if (entry.typeId == 4) {
        const HMENU menu = LoadMenuIndirect(data);
        ASSERT_NE(menu, nullptr) << "menu " << where;
        NoteMenuItems(menus, menu, "menu " + where);
        DestroyMenu(menu);
      } else if (entry.typeId == 9) {
        const HACCEL table = LoadAcceleratorsIndirect(data);
        ASSERT_NE(table, nullptr) << "keys " << where;
        std::vector<ACCEL> entries(static_cast<size_t>(CopyAcceleratorTable(table, nullptr, 0)));
        CopyAcceleratorTable(table, entries.data(), static_cast<int32_t>(entries.size()));
        for (const ACCEL& key : entries) Note(keys, key.cmd, "keys " + where);
        DestroyAcceleratorTable(table);
      }
    }
  }
}

std::string Text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of the text that hold the word (each with its line end), so that the expressions
// below read a few lines rather than every source whole.
std::string LinesWith(const std::string& text, const std::string& word) {
  std::string lines;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
    const size_t begin = text.rfind('\n', at) + 1;  // npos + 1 is 0: the first line
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.append(text, begin, end - begin).push_back('\n');
    at = end;
  }
  return lines;
}

std::vector<fs::path> Sources(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
      files.push_back(entry.path());
  }
  return files;
}

// The values of the program's named command numbers (`kCmdSave = 30`), by name; a name defined
// twice (in two classes) has each of its values.
std::map<std::string, std::set<int>> NamedCommands(const fs::path& top) {
  static const std::regex definition(R"(\b(kCmd\w+)\s*=\s*(\d+)\s*;)");
  std::map<std::string, std::set<int>> named;
  for (const char* folder : {"core", "model", "bodies", "constraints", "inout", "views", "ui",
                             "exchange", "scripting", "app"}) {
    for (const fs::path& file : Sources(top / folder)) {
      const std::string text = LinesWith(Text(file), "kCmd");
      for (std::sregex_iterator at(text.begin(), text.end(), definition), end; at != end; ++at)
        named[(*at)[1]].insert(std::stoi((*at)[2]));
    }
  }
  return named;
}

void NoteNumbersIn(Census& census, const std::string& text, const std::string& where,
                   const std::map<std::string, std::set<int>>& named) {
  static const std::regex number(R"(\b(\d{2,5})\b)");
  static const std::regex name(R"(\b(kCmd\w+)\b)");
  for (std::sregex_iterator at(text.begin(), text.end(), number), end; at != end; ++at)
    census[std::stoi((*at)[1])].insert(where);
  for (std::sregex_iterator at(text.begin(), text.end(), name), end; at != end; ++at) {
    const auto found = named.find((*at)[1]);
    if (found == named.end()) {
      ADD_FAILURE() << where << " uses " << (*at)[1] << ", whose number was not found";
      continue;
    }
    for (const int value : found->second) census[value].insert(where);
  }
}

// The command numbers the script members hand to the world's command switch, an export or the
// command table's gate: a member's command number (`PerformDocumentCommand<180>`), the numbers
// in the argument of the roads that judge or send a command, what a member's own `...Command`
// function answers, and every named command number the members use.
void ReadScriptMembers(Census& census, const fs::path& top) {
  static const std::regex templated(R"(Command<(\d+)>)");
  static const std::regex road(
      R"(\b(SendWorldCommand|PerformWorldCommand|DoWorldMenuCommand|DoMenuCommand|Export|)"
      R"(RefusesScript|RefusedByGate|RefuseByGate|Admits|Admit|AnswerFor)\(([^;{]*?)\)\s*)"
      R"([;),{|&=!?:])");
  static const std::regex answering(R"(\bint16_t\s+(\w+Command)\s*\([^)]*\)\s*\{)");
  const std::map<std::string, std::set<int>> named = NamedCommands(top);
  for (const fs::path& file : Sources(top / "scripting")) {
    const std::string text = Text(file);
    const std::string where = "script members in " + file.filename().string();
    for (std::sregex_iterator at(text.begin(), text.end(), templated), end; at != end; ++at)
      census[std::stoi((*at)[1])].insert(where);
    for (std::sregex_iterator at(text.begin(), text.end(), road), end; at != end; ++at)
      NoteNumbersIn(census, (*at)[2], where, named);
    static const std::regex anyName(R"(\bkCmd\w+\b)");
    const std::string namedLines = LinesWith(text, "kCmd");
    for (std::sregex_iterator at(namedLines.begin(), namedLines.end(), anyName), end; at != end;
         ++at)
      NoteNumbersIn(census, at->str(), where, named);
    for (std::sregex_iterator at(text.begin(), text.end(), answering), end; at != end; ++at) {
      const size_t body = static_cast<size_t>(at->position(0) + at->length(0));
      const size_t close = text.find("\n}", body);
      static const std::regex answer(R"(\breturn\s+([^;]*);)");
      const std::string inside = text.substr(body, close - body);
      for (std::sregex_iterator r(inside.begin(), inside.end(), answer), rend; r != rend; ++r)
        NoteNumbersIn(census, (*r)[1], where + " (" + (*at)[1].str() + ")", named);
    }
  }
}

std::string Places(const std::set<std::string>& places) {
  std::string joined;
  for (const std::string& place : places) joined += (joined.empty() ? "" : ", ") + place;
  return joined;
}

void ExpectEveryNumberHasARow(const Census& census) {
  for (const auto& [number, places] : census)
    EXPECT_NE(Table::Find(static_cast<int16_t>(number)), nullptr)
        << "command " << number << " (" << Places(places) << ") has no row in the command table";
}

TEST(CommandCensus, EveryMenuItemAndKeyHasARow) {
  RegisterResourceLibraries();
  Census menus;
  Census keys;
  ReadMenusAndKeys(menus, keys);
  // A reader that found nothing would pass every table.
  EXPECT_GT(menus.size(), 100u);
  EXPECT_GT(keys.size(), 10u);
  ExpectEveryNumberHasARow(menus);
  ExpectEveryNumberHasARow(keys);
}

TEST(CommandCensus, EveryCommandAScriptMemberIssuesHasARow) {
  const char* const top = std::getenv("YB_SOURCE_DIR");
  ASSERT_NE(top, nullptr) << "YB_SOURCE_DIR names the sources";
  Census members;
  ReadScriptMembers(members, top);
  EXPECT_GT(members.size(), 15u);
  ExpectEveryNumberHasARow(members);
}

}  // namespace
