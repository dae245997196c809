// Every undoable command of the program, performed on real worlds and taken back: after Do and
// Undo the saved document is the one before, byte for byte (but for the window's placement),
// after Redo the one after Do; a short run after Undo records the frames of a run of the world
// as it was; and the Undo item names the command. The commands are walked by the menus' command
// numbers (the menu bar's resource and each kind's Input and Meter menus), each with nothing
// selected and with one object of each kind selected, in the samples and in a world holding an
// object of every kind; each tool of the Tools menu sketches from a body to another; File > Import
// reads a drawing of two circles into every world through its file dialog; and each
// field of the world's setting dialogs (a force field's on the field, added first where the
// world lacks it), and of each kind's Properties, is changed and confirmed with OK, one at a
// time, as is each field of the floating Properties and Position windows, left with Tab. A
// command that makes no undo record shows "Can't Undo".
//
// The second step: each command of the sweep once more, with one command that makes no undo
// record of the world (an export of each kind, a table read, a copy, another world opened and
// closed, a run and its reset, an edit in another world) between Do and Undo. What that command
// added keeps numbers of its own, and the rest of the world is given back as before; an export
// leaves the saved world as it found it, but for the export's own settings.
//
// The third step: each of those commands once more, undone at a frame of a run. An Undo that
// would change what the solver was handed asks first, and No leaves the document and its run as
// they were; one that changes nothing the solver sees goes ahead and keeps the run.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bodies/Body.h"
#include "bodies/BodyTags.h"
#include "core/Failure.h"
#include "core/Resources.h"
#include "exchange/export/ExportCommand.h"
#include "exchange/export/ExportHandler.h"
#include "exchange/export/Exporter.h"
#include "exchange/export/WorldExportHandler.h"
#include "exchange/tables/DataTable.h"
#include "model/command/PropertyOps.h"
#include "model/world/RunBridge.h"
#include "model/world/WorldBases.h"
#include "model/world/WorldEditCheck.h"
#include "platform/win32/Button.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Edit.h"
#include "platform/win32/Menu.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Resource.h"
#include "tests/app/SavedDocuments.h"
#include "tests/app/SketchFixture.h"
#include "ui/dialogs/FloatingWindows.h"
#include "views/world/FieldMenuCommands.h"
#include "views/world/ObjectMenus.h"

namespace {

namespace fs = std::filesystem;
using program_documents::Block;
using program_documents::BlocksOf;
using program_documents::ClassNameOf;
using program_documents::DescribeDifference;
using program_documents::WithoutBlockContents;
using program_documents::WithoutObjects;

constexpr int16_t kUndo = 101;
// Frames of the short run that shows a world's motion after an Undo.
constexpr int32_t kRunFrames = 12;
// The block of a body's or point's place as the solver is handed it.
constexpr int32_t kSolverRecordBlock = 1200;
constexpr char kEveryKindWorld[] = "every-kind";
// File > Import, whose file dialog is answered with a drawing.
constexpr int16_t kImportCommand = 1753;

// ---------------------------------------------------------------------------------------------
// The cases: a world, an object selected (or none) and a command of the menus.

// What the second step puts between Do and Undo.
enum class Between {
  kNothing,
  kExportDrawing,
  kExportMeterData,
  kExportMovie,
  kReadTable,
  // A copy, and a body's colour set to the one it has: neither keeps anything, so neither ends
  // the Undo or marks the world.
  kCopy,
  kOtherWorld,
  kRunAndReset,
  kEditInOtherWorld,
  // The third step: Undo given at a frame of a run.
  kLaterFrame,
};
constexpr Between kEveryBetween[] = {Between::kExportDrawing, Between::kExportMeterData,
                                     Between::kExportMovie,   Between::kReadTable,
                                     Between::kCopy,
                                     Between::kOtherWorld,    Between::kRunAndReset,
                                     Between::kEditInOtherWorld};

std::string BetweenName(Between between) {
  switch (between) {
    case Between::kNothing: return "";
    case Between::kExportDrawing: return "ExportDrawing";
    case Between::kExportMeterData: return "ExportMeterData";
    case Between::kExportMovie: return "ExportMovie";
    case Between::kReadTable: return "ReadTable";
    case Between::kCopy: return "Copy";
    case Between::kOtherWorld: return "OtherWorldOpenedAndClosed";
    case Between::kRunAndReset: return "RunAndReset";
    case Between::kEditInOtherWorld: return "EditInOtherWorld";
    case Between::kLaterFrame: return "LaterFrame";
  }
  return "";
}

struct SweepCase {
  std::string world;   // a sample's file name, or kEveryKindWorld
  int16_t object = -1;  // the selected object's identifier; -1 for nothing selected
  std::string kind;    // the selected object's class, for the case's name
  int16_t command = 0;
  std::string label;   // the menu item's text
  bool fields = false;  // the dialog's fields are changed one by one, each confirmed with OK
  Between between = Between::kNothing;  // the second step's command between Do and Undo
};

std::string CaseName(const SweepCase& c);
void PrintTo(const SweepCase& c, std::ostream* out) { *out << CaseName(c); }

std::string Identifier(const std::string& text) {
  std::string out;
  bool upper = true;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      upper = true;
      continue;
    }
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

std::string CaseName(const SweepCase& c) {
  const std::string world =
      c.world == kEveryKindWorld ? "EveryKind" : Identifier(fs::path(c.world).stem());
  const std::string selected =
      c.object < 0 ? "Nothing" : c.kind + std::to_string(c.object);
  return world + "_" + std::to_string(c.command) + Identifier(c.label) + "_" + selected +
         (c.fields ? "_Fields" : "") +
         (c.between != Between::kNothing ? "_Then" + BetweenName(c.between) : "");
}

// The item's text without its '&' marks and shortcut.
std::string ItemLabel(HMENU menu, int32_t position) {
  std::string text = GetMenuItemText(menu, static_cast<UINT>(position), MF_BYPOSITION);
  text = text.substr(0, text.find_first_of("\t\b"));
  std::erase(text, '&');
  return text;
}

struct MenuItem {
  int16_t command;
  std::string label;
};

// The items of a menu and its submenus, but separators and dialogs (whose items end in dots:
// their fields are swept field by field).
void CollectItems(HMENU menu, std::vector<MenuItem>& items) {
  for (int32_t i = 0; menu != nullptr && i < GetMenuItemCount(menu); ++i) {
    if (HMENU sub = GetSubMenu(menu, i); sub != nullptr) {
      CollectItems(sub, items);
      continue;
    }
    const UINT id = GetMenuItemID(menu, i);
    const std::string label = ItemLabel(menu, i);
    // The framework's own items (above the program's numbers) are no world's commands.
    if (id == 0 || id > 0x7FFF || label.empty() || label.ends_with("...")) continue;
    items.push_back({static_cast<int16_t>(id), label});
  }
}

// Commands that change no document, or that another sweep covers: undo itself, copying and
// choosing, runs and frames (the run check makes its own) and player mode.
const std::set<int16_t> kNotEdits = {kUndo, 104, 110, 1031, 1034, 1032, 1101, 1102,
                                     1036, 1043, 1100, 1006, 1054};

// The edit commands of the bar's Edit and World menus; with `ofSelection`, only those that act
// on the selection (the Edit menu's, the vectors, axes and centre of mass), not the world's own
// settings, which are swept once per world.
std::vector<MenuItem> BarEditItems(HMENU bar, bool ofSelection) {
  std::vector<MenuItem> items;
  for (int32_t i = 0; i < GetMenuItemCount(bar); ++i) {
    const std::string title = ItemLabel(bar, i);
    HMENU menu = GetSubMenu(bar, i);
    if (title == "Edit") CollectItems(menu, items);
    if (title != "World") continue;
    if (!ofSelection) {
      CollectItems(menu, items);
      continue;
    }
    for (int32_t j = 0; j < GetMenuItemCount(menu); ++j) {
      const UINT id = GetMenuItemID(menu, j);
      if (ItemLabel(menu, j) == "Vectors") CollectItems(GetSubMenu(menu, j), items);
      if (id == 1076 || id == 1105) items.push_back({static_cast<int16_t>(id), ItemLabel(menu, j)});
    }
  }
  std::erase_if(items, [](const MenuItem& item) { return kNotEdits.contains(item.command); });
  return items;
}

// The dialogs of the world's own settings (simulation, units, view, vectors and fields), whose
// fields are swept once per world, and the properties of the selection, swept per kind.
const std::vector<int16_t> kWorldDialogs = {1005,  1014,  1077,  10424, 10425,
                                            10420, 10421, 10422, 10423};
constexpr int16_t kSelectionProperties = 1600;
// The floating windows whose fields edit the selection (or the world, with nothing selected):
// Properties and Position. Their edits are queued commands, confirmed by leaving the field.
const std::vector<std::pair<int16_t, std::string>> kFloatingWindows = {
    {kShowPropertiesWindow, "PropertiesWindow"}, {kShowPositionWindow, "PositionWindow"}};
bool IsFloating(int16_t command) { return IsFloatingWindowShowCommand(command); }
constexpr int32_t kObjectSelector = 101;

// The tools of the Tools menu that make objects (choosing, turning, vertices and zooming
// change no document).
constexpr int16_t kFirstMakingTool = 2500;
constexpr int16_t kTextTool = 2537;
bool IsMakingTool(int16_t command) { return command >= kFirstMakingTool && command < 2600; }

std::vector<MenuItem> ToolItems(HMENU bar) {
  std::vector<MenuItem> items;
  for (int32_t i = 0; i < GetMenuItemCount(bar); ++i)
    if (ItemLabel(bar, i) == "Tools") CollectItems(GetSubMenu(bar, i), items);
  std::erase_if(items, [](const MenuItem& item) { return !IsMakingTool(item.command); });
  return items;
}

std::vector<MenuItem> ObjectMenuItems(const TLink* object) {
  std::vector<MenuItem> items;
  for (const Str255& name : {InputMenuNameOf(object), MeterMenuNameOf(object)}) {
    if (name.Length() == 0) continue;
    const std::string text = name.AsCString();
    HMENU menu = LoadMenu(GetResourceModule2(), text.c_str());
    if (menu == nullptr) menu = LoadMenu(GetResourceModule1(), text.c_str());
    if (menu == nullptr) continue;
    CollectItems(menu, items);
    DestroyMenu(menu);
  }
  return items;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassName(window, name, sizeof name);
  return name;
}

fs::path EveryKindWorldPath() { return program_documents::EveryKindWorldPath("undo"); }

fs::path WorldPath(const std::string& world) {
  if (world == kEveryKindWorld) return EveryKindWorldPath();
  return fs::path(YB_SAMPLES_DIR) / world;
}

// The worlds swept, the every-kind world first: a kind's commands run in the first world that
// holds the kind, and the selection-free commands in every world.
const std::vector<std::string>& SweptWorlds() {
  static const std::vector<std::string> worlds = {
      kEveryKindWorld,        "spring-and-pin.yb",  "cam-follower.yb", "charges-in-orbit.yb",
      "double-pendulum.yb",   "four-bar-linkage.yb", "gear-train-and-rack.yb", "pendulum.yb",
      "projectile-with-drag.yb", "pulley.yb",       "slider-crank.yb"};
  return worlds;
}

// Cases need the program's resources and classes: they are made with the program set up.
std::vector<SweepCase> MakeCases() {
  std::FILE* errors = std::tmpfile();
  std::vector<SweepCase> cases;
  {
    TApp app(errors);
    app.LoadResourceDlls();
    app.InitUnits();
    HMENU bar = LoadMenu(GetResourceModule1(), MAKEINTRESOURCEA(20000));
    const std::vector<MenuItem> worldItems = BarEditItems(bar, false);
    const std::vector<MenuItem> selectionItems = BarEditItems(bar, true);
    const std::vector<MenuItem> tools = ToolItems(bar);
    DestroyMenu(bar);
    // Each tool once, sketching on the spring-and-pin sample.
    for (const MenuItem& tool : tools)
      cases.push_back({"spring-and-pin.yb", -1, "", tool.command, tool.label});
    std::set<std::string> kindsDone;
    for (const std::string& world : SweptWorlds()) {
      for (const MenuItem& item : worldItems)
        cases.push_back({world, -1, "", item.command, item.label});
      cases.push_back({world, -1, "", kImportCommand, "Import"});
      for (const int16_t dialog : kWorldDialogs)
        cases.push_back({world, -1, "", dialog, "Dialog", true});
      for (const auto& [window, label] : kFloatingWindows)
        cases.push_back({world, -1, "", window, label, true});
      TQVDoc document;
      document.ReadDocument(WorldPath(world).string());
      for (TLink* object : document.World().Objects()) {
        const std::string kind = ClassNameOf(*object);
        if (object->GetIdentifier() <= 0 || program_documents::IsDefaultObjectClass(kind))
          continue;
        // Kinds differ by class and by the menus they offer (a point on a body or on the
        // background).
        const std::vector<MenuItem> own = ObjectMenuItems(object);
        std::string key = kind;
        for (const MenuItem& item : own) key += "/" + std::to_string(item.command);
        if (!kindsDone.insert(key).second) continue;
        std::vector<MenuItem> items = selectionItems;
        items.insert(items.end(), own.begin(), own.end());
        for (const MenuItem& item : items)
          cases.push_back({world, object->GetIdentifier(), kind, item.command, item.label});
        cases.push_back(
            {world, object->GetIdentifier(), kind, kSelectionProperties, "Properties", true});
        for (const auto& [window, label] : kFloatingWindows)
          cases.push_back({world, object->GetIdentifier(), kind, window, label, true});
      }
    }
    app.TermUnits();
    app.FreeResourceDlls();
  }
  std::fclose(errors);
  // A name is a case once.
  std::set<std::string> names;
  std::erase_if(cases, [&](const SweepCase& c) { return !names.insert(CaseName(c)).second; });
  // The second step: each command once, in the first case that selects an object for it when
  // there is one (the commands of the selection are offered only then), with the commands
  // between taken in turn.
  std::map<int16_t, size_t> firstOf;
  for (size_t i = 0; i < cases.size(); ++i) {
    const SweepCase& c = cases[i];
    if (c.fields) continue;
    const auto [it, added] = firstOf.emplace(c.command, i);
    if (!added && cases[it->second].object < 0 && c.object >= 0) it->second = i;
  }
  size_t turn = 0;
  for (const auto& [command, index] : firstOf) {
    SweepCase across = cases[index];
    across.between = kEveryBetween[turn++ % std::size(kEveryBetween)];
    cases.push_back(across);
  }
  // The third step: each of those commands once more, undone at a frame of a run.
  for (const auto& [command, index] : firstOf) {
    SweepCase later = cases[index];
    later.between = Between::kLaterFrame;
    cases.push_back(later);
  }
  return cases;
}

// The dialog's fields that take a user's change: text fields, lists and check boxes, shown and
// enabled, in the order of the dialog's windows (panels included).
void CollectFields(HWND parent, std::vector<HWND>& fields) {
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child) == 0 || IsWindowEnabled(child) == 0) continue;
    const std::string kind = ClassOf(child);
    const auto style = static_cast<DWORD>(GetWindowLongPtr(child, GWL_STYLE));
    const DWORD button = style & BS_TYPEMASK;
    if (kind == "Edit" || kind == "ComboBox" ||
        (kind == "Button" && (button == BS_CHECKBOX || button == BS_AUTOCHECKBOX ||
                              button == BS_RADIOBUTTON || button == BS_AUTORADIOBUTTON)))
      fields.push_back(child);
    CollectFields(child, fields);
  }
}

// A changed text: a number doubled (0 becomes 1), any other text with a letter added.
std::string ChangedText(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return text + "x";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value == 0.0 ? 1.0 : value * 2.0);
  return buffer;
}

// ---------------------------------------------------------------------------------------------

class UndoRoundTripTest : public SketchFixture, public ::testing::WithParamInterface<SweepCase> {
 protected:
  std::string DocumentPath() override { return WorldPath(GetParam().world).string(); }
  void TearDown() override {
    SetIdleScript(nullptr);
    app_->Commands().DropAllCommands();
    SketchFixture::TearDown();
  }

  // The document as saved (with its frames while saving keeps them), placement blanked.
  std::vector<uint8_t> Saved() {
    world_->SetFileResults(TQVDoc::GetSaveWithResults());
    std::vector<uint8_t> bytes = program_documents::SavedWithoutPlacement(*world_);
    world_->SetFileResults(1);
    return bytes;
  }

  // The values of every frame of a short run from the start.
  // A question the run asks (bodies overlap, say) is answered with its default button.
  static std::vector<double> RunFrames(TWorldDoc& world) {
    int32_t questions = 0;
    SetIdleScript([&questions] {
      if (++questions > 5) PostQuitMessage(0);
      InjectKeyStroke(VK_RETURN);
      return true;
    });
    try {
      world.RunToFrame(kRunFrames, nullptr);
    } catch (const QVException& failure) {
      SetIdleScript(nullptr);
      return {static_cast<double>(failure.error())};
    }
    SetIdleScript(nullptr);
    std::vector<double> values;
    const TFrameStore* store = world.GetStore();
    if (store == nullptr) return values;
    for (int32_t frame = 0; frame < store->FrameCount(); ++frame)
      for (int32_t i = 0; i < store->ValuesPerFrame(); ++i)
        values.push_back(store->Value(frame, i));
    return values;
  }
  // The frames of the world as it was read.
  std::vector<double> ReferenceFrames() {
    TQVDoc document;
    document.ReadDocument(DocumentPath());
    return RunFrames(document.World());
  }

  std::string UndoLabel() {
    app_->Commands().SetupTheMenus();
    std::string text = GetMenuItemText(GetMenu(main_->m_hWnd), kUndo, MF_BYCOMMAND);
    return text.substr(0, text.find_first_of("\t\b"));
  }
  bool Offered(int16_t command) {
    app_->Commands().SetupTheMenus();
    const UINT state =
        GetMenuState(GetMenu(main_->m_hWnd), static_cast<UINT>(command), MF_BYCOMMAND);
    return state != kMenuNotFound && (state & MF_GRAYED) == 0;
  }
  // Performs the command as the menu bar sends it; a dialog or alert it opens is cancelled.
  void Perform(int16_t command) {
    int32_t waits = 0;
    EscapeWhatWaits(waits);
    Command(command);
    SetIdleScript(nullptr);
  }
  // A modal loop waiting for the user hears Escape; one that does not end on Escape is told to
  // quit, and the case says so.
  void EscapeWhatWaits(int32_t& waits) {
    SetIdleScript([this, &waits] {
      if (++waits <= 3) {
        asked_ = true;
        InjectKeyStroke(VK_ESCAPE);
      } else {
        stuck_ = true;
        PostQuitMessage(0);
      }
      return true;
    });
  }

  // A question hears No (the run of a world that cannot run is not begun, an edited world
  // closes unsaved); an alert that has no No, Escape.
  void AnswerWhatAsks() {
    SetIdleScript([this, waits = 0, last = HWND{}]() mutable {
      const HWND box = GetMessageBoxWindow();
      if (++waits > 6) {
        stuck_ = true;
        PostQuitMessage(0);
      } else {
        InjectKeyStroke(box != nullptr && box == last ? VK_ESCAPE : 'N');
      }
      last = box;
      return true;
    });
  }

  // Chooses the tool and sketches with it from the box to the wheel of spring-and-pin (a
  // shape drawn click by click has a third corner below them).
  void Sketch(int16_t tool) {
    // A text is typed after its drag: its road is the text-editing one, not this sketch.
    if (tool == kTextTool) GTEST_SKIP() << "a text is typed, not sketched";
    Command(tool);
    const TVector box(1.5, 0.0), wheel(0.05, -1.0), below(0.8, -1.5);
    if (tool == 2511 || tool == 2557 || tool == 2546)
      ClickByClick({box, wheel, below});
    else
      Drag({box, TVector(1.0, -0.5), wheel});
    Command(2000);
  }

  // Once a dialog's own steps are done, the alerts that follow hear Escape, the nth (from 0) of
  // them as the idle loop comes back; a loop that still waits after three is stuck.
  void EscapeAlert(int32_t nth) {
    if (nth < 3) {
      asked_ = true;
      InjectKeyStroke(VK_ESCAPE);
      return;
    }
    stuck_ = true;
    PostQuitMessage(0);
  }

  int32_t Changes() const {
    const auto* document = dynamic_cast<const TQVDoc*>(world_->GetDocument());
    return document != nullptr ? document->GetChangeCount() : 0;
  }
  // File > Import, its file dialog answered with a drawing of two circles typed by name; an
  // alert after it hears Escape.
  void ImportTwoCircles() {
    const std::string drawing = Scratch("circles.dxf");
    std::ofstream(drawing) << "0\nSECTION\n2\nENTITIES\n"
                              "0\nCIRCLE\n8\n0\n10\n3.0\n20\n3.0\n30\n0.0\n40\n0.2\n"
                              "0\nCIRCLE\n8\n0\n10\n-3.0\n20\n2.5\n30\n0.0\n40\n0.3\n"
                              "0\nENDSEC\n0\nEOF\n";
    int32_t step = 0;
    SetIdleScript([&] {
      switch (step++) {
        case 0:
          for (const char c : drawing) InjectCharacter(static_cast<uint8_t>(c));
          break;
        case 1:
          InjectKeyStroke(VK_RETURN);
          break;
        default:
          EscapeAlert(step - 3);
      }
      return true;
    });
    Command(kImportCommand);
    SetIdleScript(nullptr);
    fs::remove(drawing);
  }
  // A command that keeps nothing: a body's colour set to the one it has.
  void KeepNothing();
  // Selects the case's object; a command the menus do not offer skips the case.
  void SelectAndOffer();
  void Sweep();
  void SweepFields();
  // Checks Undo and Redo of the command last performed; answers whether the world is as it was
  // before it.
  bool TakeBack(const std::vector<uint8_t>& before, TCommandCore* lastBefore);
  std::string ChangeField(int16_t command, size_t index);
  std::string ChangeFloatingField(int16_t command, size_t index);
  // Delivers what waits as the program's own loop does: a window's keys (Tab and Return in a
  // floating window) go through the windows' pre-translation first.
  void PumpAsTheProgram() {
    MSG message;
    int32_t count = 0;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE) && ++count < 10000) {
      if (app_->PreTranslateMessage(&message)) continue;
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }
  bool AddField(int16_t command);
  // The second step: Undo and Redo of the command last performed, with the case's command in
  // between.
  void TakeBackAcross(const std::vector<uint8_t>& before, TCommandCore* lastBefore);
  void DoBetween(Between between);
  // The third step: Undo of the command last performed, given at a frame of a run.
  void TakeBackAtALaterFrame(TCommandCore* lastBefore);
  // Another sample opened in a window of its own beside the case's world; null when it did not.
  TQVDoc* OpenOtherWorld();
  void CloseWorld(TQVDoc& document);
  // The identifiers of the world's objects that the solver is handed, or of those it is not.
  std::set<int32_t> TakenBySolver() const { return ObjectsWhere(true); }
  std::set<int32_t> NotTakenBySolver() const { return ObjectsWhere(false); }
  std::set<int32_t> ObjectsWhere(bool taken) const {
    std::set<int32_t> identifiers;
    for (const TLink* object : world_->Objects())
      if (SolverTakes(*world_, object) == taken) identifiers.insert(object->GetIdentifier());
    return identifiers;
  }
  // The saved document without the objects of `others` and without the blocks that only the
  // document keeps. The solver's copy leaves them out whole, so they go whole here: a block
  // written only while a setting is off (Snap Turns) comes and goes with the setting.
  static std::vector<uint8_t> SolverPart(const std::vector<uint8_t>& saved,
                                         const std::set<int32_t>& others) {
    const std::vector<uint8_t> part = WithoutObjects(saved, others);
    // Each block's code and length stand before its contents.
    constexpr size_t kBlockHead = 8;
    std::vector<uint8_t> kept;
    size_t from = 0;
    for (const Block& block : BlocksOf(part)) {
      if (block.code < kFirstDocumentBlock) continue;
      kept.insert(kept.end(), part.begin() + static_cast<long>(from),
                  part.begin() + static_cast<long>(block.offset - kBlockHead));
      from = block.offset + block.length;
    }
    kept.insert(kept.end(), part.begin() + static_cast<long>(from), part.end());
    return kept;
  }
  std::set<int32_t> Identifiers() const {
    std::set<int32_t> identifiers;
    for (const TLink* object : world_->Objects()) identifiers.insert(object->GetIdentifier());
    return identifiers;
  }
  std::string Scratch(const std::string& name) const {
    return (fs::temp_directory_path() /
            ("yb-undo-" + std::to_string(::getpid()) + "-" + name))
        .string();
  }

  std::vector<double> reference_;
  bool asked_ = false;
  bool stuck_ = false;
  bool offered_ = false;
};

void UndoRoundTripTest::SelectAndOffer() {
  const SweepCase& c = GetParam();
  if (c.object >= 0) {
    TLink* object = world_->FindObject(c.object);
    ASSERT_NE(object, nullptr);
    world_->Select(object);
  }
  if (!Offered(c.command)) GTEST_SKIP() << "not offered";
  offered_ = true;
}

void UndoRoundTripTest::Sweep() {
  const SweepCase& c = GetParam();
  SelectAndOffer();
  if (!offered_) return;

  const std::vector<uint8_t> before = Saved();
  TCommandCore* const lastBefore = app_->Commands().GetLastCommand();
  const int32_t changesBefore = Changes();
  const size_t objectsBefore = world_->Objects().size();
  if (IsMakingTool(c.command))
    Sketch(c.command);
  else if (c.command == kImportCommand)
    ImportTwoCircles();
  else
    Perform(c.command);
  EXPECT_FALSE(stuck_) << "a loop waiting for the user did not end on Escape";
  // An edit the user can keep is one the document counts, so that closing it asks first.
  TCommandCore* const last = app_->Commands().GetLastCommand();
  if (last != lastBefore && last != nullptr && last->CanUndo() != 0 && last->IsPerformed() != 0) {
    EXPECT_NE(Changes(), changesBefore) << "the command left an Undo but no change to save";
  }
  if (c.command == kImportCommand) {
    ASSERT_EQ(UndoLabel(), "Undo Import") << "the import left no Undo of its own";
    EXPECT_EQ(world_->Objects().size(), objectsBefore + 2) << "the two circles did not come";
  }
  if (c.between == Between::kNothing)
    TakeBack(before, lastBefore);
  else if (c.between == Between::kLaterFrame)
    TakeBackAtALaterFrame(lastBefore);
  else
    TakeBackAcross(before, lastBefore);
}

TQVDoc* UndoRoundTripTest::OpenOtherWorld() {
  TQVDoc* other = nullptr;
  TOpenDocumentCommand open(WorldPath("pendulum.yb").string());
  open.OnOpened([&](TQVDoc& document) {
    other = &document;
    documents_->Open(open.TakeDocument(), open.Path());
  });
  app_->Commands().HandleCommand(&open);
  Pump();
  return other;
}

void UndoRoundTripTest::CloseWorld(TQVDoc& document) {
  for (const auto& open : documents_->Documents()) {
    if (&open->Document() != &document) continue;
    open->Close();
    break;
  }
  Pump();
}

void UndoRoundTripTest::KeepNothing() {
  const int32_t changes = Changes();
  for (TLink* object : world_->Objects()) {
    RGB16Color colour;
    if (dynamic_cast<TMass*>(object) == nullptr ||
        object->GetColourProperty(body_tags::kTagFillColour, colour, nullptr) == 0)
      continue;
    auto* same = new TColourPropertyOp;
    same->InitValue(kSelectionProperties, world_, 1, body_tags::kTagFillColour, colour);
    same->AddTarget(object);
    app_->Commands().PerformCommand(same);
    break;
  }
  EXPECT_EQ(Changes(), changes) << "what changed nothing marked the world";
}

void UndoRoundTripTest::DoBetween(Between between) {
  switch (between) {
    case Between::kNothing:
    case Between::kLaterFrame:  // the third step's road is its own (TakeBackAtALaterFrame)
      return;
    case Between::kExportDrawing:
    case Between::kExportMeterData:
    case Between::kExportMovie: {
      const int16_t kind = between == Between::kExportDrawing     ? kCmdExportDxfFrame
                           : between == Between::kExportMeterData ? kCmdExportMeterData
                                                                   : kCmdExportVideo;
      const std::string path =
          Scratch(kind == kCmdExportDxfFrame ? "frame.dxf"
                                             : kind == kCmdExportVideo ? "run.avi" : "meters.dta");
      TExportHandler& handler = ExportHandlerFor(*world_);
      try {
        MakeExporterFor(handler, *world_, kind, path)->Perform();
      } catch (const QVException&) {
        // A kind this machine cannot write (no movie output) still brought the handler.
      }
      fs::remove(path);
      // The export ran the world; Reset takes it back to its start before the Undo (Undo at a
      // frame of a run is the third step's).
      world_->ResetHistory(1);
      return;
    }
    case Between::kReadTable: {
      const std::string table = Scratch("table.dta");
      std::ofstream(table) << "time k\n0 36\n100 36\n";
      FSSpec record;
      record.name.Assign(table.c_str());
      ReadDataTableFile(DataTableManagerFor(*world_), record);
      fs::remove(table);
      return;
    }
    case Between::kCopy:
      Perform(104);
      KeepNothing();
      return;
    case Between::kOtherWorld: {
      TQVDoc* const other = OpenOtherWorld();
      ASSERT_NE(other, nullptr) << "the other world did not open";
      CloseWorld(*other);
      return;
    }
    case Between::kRunAndReset:
      RunFrames(*world_);
      world_->ResetHistory(1);
      return;
    case Between::kEditInOtherWorld: {
      TQVDoc* const other = OpenOtherWorld();
      ASSERT_NE(other, nullptr) << "the other world did not open";
      TWorldDoc& otherWorld = other->World();
      const std::vector<TLink*> objects = otherWorld.Objects();
      const auto body = std::find_if(objects.begin(), objects.end(),
                                     [](TLink* object) { return dynamic_cast<TMass*>(object); });
      ASSERT_NE(body, objects.end()) << "the other world holds no body";
      otherWorld.DeselectAll();
      otherWorld.Select(*body);
      auto* edit = new TColourPropertyOp;
      edit->InitValue(kSelectionProperties, &otherWorld, 1, body_tags::kTagFillColour,
                      RGB16Color{0x1111, 0x2222, 0x3333});
      app_->Commands().PerformCommand(edit);
      EXPECT_EQ(app_->Commands().LastCommandOf(other), edit) << "the other world kept no Undo";
      CloseWorld(*other);
      return;
    }
  }
}

void UndoRoundTripTest::TakeBackAcross(const std::vector<uint8_t>& before,
                                       TCommandCore* const lastBefore) {
  TCommandCore* const last = app_->Commands().GetLastCommand();
  if (last == lastBefore || last == nullptr || last->CanUndo() == 0 || last->IsPerformed() == 0)
    GTEST_SKIP() << "no undo record to take back";
  const std::set<int32_t> heldBefore = [&] {
    std::set<int32_t> held;
    for (const Block& block : BlocksOf(before)) held.insert(block.object);
    return held;
  }();
  const std::vector<uint8_t> after = Saved();
  const std::string label = UndoLabel();
  const std::set<int32_t> afterDo = Identifiers();

  SCOPED_TRACE("with " + BetweenName(GetParam().between) + " between Do and Undo");
  // An alert the command between raises (an export's run that the world refuses) hears Escape,
  // a question No.
  AnswerWhatAsks();
  DoBetween(GetParam().between);
  SetIdleScript(nullptr);
  if (HasFatalFailure()) return;
  EXPECT_FALSE(stuck_) << "a question the command between asked did not end on No";
  // What the command between added: its numbers are none that Undo gives back.
  std::set<int32_t> made;
  for (const int32_t identifier : Identifiers())
    if (!afterDo.contains(identifier)) made.insert(identifier);
  for (const int32_t identifier : made)
    EXPECT_FALSE(heldBefore.contains(identifier))
        << "the command between took number " << identifier << ", which Undo gives back";
  // An export keeps its settings in the world's export handler, made or not: they are the
  // export's, not the command's that Undo takes back.
  const Between between = GetParam().between;
  if (between == Between::kExportDrawing || between == Between::kExportMeterData ||
      between == Between::kExportMovie)
    made.insert(ExportHandlerFor(*world_).GetIdentifier());
  const auto without = [&](const std::vector<uint8_t>& bytes) {
    return WithoutObjects(bytes, made);
  };
  const std::vector<uint8_t> beforeWithout = without(before);
  // A run (an export runs the world) starts by bringing the bodies together as the constraints
  // ask, and its Reset goes back to that first frame: a constraint sketched apart from where its
  // bodies stand (the rod) leaves the start moved, which no Undo of the sketch takes back.
  const bool ran = between == Between::kRunAndReset || between == Between::kExportDrawing ||
                   between == Between::kExportMeterData || between == Between::kExportMovie;
  if (ran) {
    const std::vector<uint8_t> now = without(Saved());
    if (now != without(after) && WithoutBlockContents(now, kSolverRecordBlock) ==
                                     WithoutBlockContents(without(after), kSolverRecordBlock))
      GTEST_SKIP() << "the run between moved the start:" << DescribeDifference(after, now);
    // An export writes a file and keeps its settings: nothing else of the world is stored anew.
    if (between != Between::kRunAndReset) {
      EXPECT_TRUE(now == without(after))
          << "the export changed the saved world:" << DescribeDifference(without(after), now);
    }
  }
  ASSERT_EQ(app_->Commands().GetLastCommand(), last) << "the command between ended the Undo";
  EXPECT_EQ(UndoLabel(), label);

  Perform(kUndo);
  const std::vector<uint8_t> undone = without(Saved());
  EXPECT_TRUE(undone == beforeWithout) << "after Undo:" << DescribeDifference(beforeWithout, undone);
  Perform(kUndo);
  const std::vector<uint8_t> redone = without(Saved());
  const std::vector<uint8_t> afterWithout = without(after);
  EXPECT_TRUE(redone == afterWithout) << "after Redo:" << DescribeDifference(after, redone);
  Perform(kUndo);
  // The run of the world as it was, without what the command between added (an imported body
  // runs too).
  for (const int32_t identifier : made)
    if (TLink* object = world_->FindObject(identifier)) world_->RemoveObject(object);
  if (reference_.empty()) reference_ = ReferenceFrames();
  EXPECT_TRUE(RunFrames(*world_) == reference_) << "a run after Undo differs";
}

// An Undo that would change what the solver was handed for the run asks first: answered No, the
// document and its run stay as they were. One that changes only what the solver never sees (a
// colour, a meter) goes ahead, and the run with it.
void UndoRoundTripTest::TakeBackAtALaterFrame(TCommandCore* const lastBefore) {
  TCommandCore* const last = app_->Commands().GetLastCommand();
  if (last == lastBefore || last == nullptr || last->CanUndo() == 0 || last->IsPerformed() == 0)
    GTEST_SKIP() << "no undo record to take back";
  const std::vector<double> run = RunFrames(*world_);
  if (run.size() <= 1) GTEST_SKIP() << "the world does not run";
  world_->ShowFrame(static_cast<int16_t>(kRunFrames), 1);
  ASSERT_TRUE(ShowsARun(*world_));
  Pump();
  const std::vector<uint8_t> shown = Saved();
  const std::set<int32_t> takenBefore = TakenBySolver();
  std::set<int32_t> others = NotTakenBySolver();

  AnswerWhatAsks();
  Command(kUndo);
  SetIdleScript(nullptr);
  EXPECT_FALSE(stuck_) << "the Undo's question did not end on No";
  EXPECT_EQ(world_->LastFrame(), kRunFrames) << "the Undo forgot the run";
  const std::vector<uint8_t> now = Saved();
  if (last->IsPerformed() != 0) {
    EXPECT_TRUE(now == shown) << "an Undo answered No changed:" << DescribeDifference(shown, now);
  } else {
    // Gone ahead: only what the solver never sees may differ.
    EXPECT_EQ(TakenBySolver(), takenBefore) << "an Undo at a frame of the run, without asking, "
                                               "changed the objects the solver is handed";
    others.merge(NotTakenBySolver());
    EXPECT_TRUE(SolverPart(now, others) == SolverPart(shown, others))
        << "an Undo at a frame of the run, without asking, changed what the solver is handed:"
        << DescribeDifference(SolverPart(shown, others), SolverPart(now, others));
  }
  world_->ResetHistory(1);
}

bool UndoRoundTripTest::TakeBack(const std::vector<uint8_t>& before,
                                 TCommandCore* const lastBefore) {
  TCommandCore* const last = app_->Commands().GetLastCommand();
  const std::vector<uint8_t> after = Saved();
  if (last == lastBefore || last == nullptr || last->CanUndo() == 0 || last->IsPerformed() == 0) {
    // No undo record: nothing to take back, and the document is as it was.
    EXPECT_EQ(UndoLabel(), "Can't Undo") << "no undo record";
    // Not a fault by itself (some settings are kept without undo), but named for the list of
    // commands left not undoable.
    if (after != before)
      std::printf("  not undoable, yet the document changed:%s\n",
                  DescribeDifference(before, after).c_str());
    return after == before;
  }
  EXPECT_TRUE(after != before) << "the undo record changed nothing in the document";
  const std::string label = UndoLabel();
  EXPECT_TRUE(label.starts_with("Undo ") && label.size() > 5)
      << "the Undo item reads \"" << label << "\" for command " << last->GetCommandNumber();

  Perform(kUndo);
  const std::vector<uint8_t> undone = Saved();
  EXPECT_TRUE(undone == before) << "after Undo:" << DescribeDifference(before, undone);
  Perform(kUndo);
  const std::vector<uint8_t> redone = Saved();
  EXPECT_TRUE(redone == after) << "after Redo:" << DescribeDifference(after, redone);
  Perform(kUndo);
  const std::vector<uint8_t> again = Saved();
  if (reference_.empty()) reference_ = ReferenceFrames();
  EXPECT_TRUE(RunFrames(*world_) == reference_) << "a run after Undo differs";
  return again == before;
}

// Opens the dialog and changes its field of the index as a user does (a text typed over, a
// list stepped down, a box clicked), then clicks OK; an alert or a dialog left open hears
// Escape. Answers what was changed, or nothing when the dialog has fewer fields.
std::string UndoRoundTripTest::ChangeField(int16_t command, size_t index) {
  std::string changed;
  HWND dialog = nullptr;
  HWND field = nullptr;
  int32_t step = 0;
  SetIdleScript([&] {
    switch (step++) {
      case 0: {
        dialog = GetActiveWindow();
        std::vector<HWND> fields;
        CollectFields(dialog, fields);
        if (index >= fields.size()) {
          InjectKeyStroke(VK_ESCAPE);
          step = 3;
          break;
        }
        field = fields[index];
        changed = ClassOf(field) + " " + std::to_string(GetDlgCtrlID(field)) + " \"" +
                  GetWindowTextString(field) + "\"";
        InjectClick(field, POINT{3, 3});
        break;
      }
      case 1:
        if (ClassOf(field) == "Edit") {
          InjectKeyStroke(VK_END);
          InjectKey(VK_SHIFT, true);
          InjectKeyStroke(VK_HOME);
          InjectKey(VK_SHIFT, false);
          const std::string text = ChangedText(GetWindowTextString(field));
          for (const char c : text) InjectCharacter(static_cast<uint8_t>(c));
          changed += " typed \"" + text + "\"";
        } else if (ClassOf(field) == "ComboBox") {
          InjectKeyStroke(VK_DOWN);
          InjectKeyStroke(VK_RETURN);
        }
        break;
      case 2:
        if (HWND ok = GetDlgItem(dialog, IDOK); ok != nullptr && IsWindow(ok) != 0)
          InjectClick(ok, POINT{5, 5});
        else
          InjectKeyStroke(VK_RETURN);
        break;
      default:
        EscapeAlert(step - 4);
    }
    return true;
  });
  Command(command);
  SetIdleScript(nullptr);
  return changed;
}

// Shows the floating window and changes its field of the index as a user does, then leaves the
// field (Tab) and lets the queued edit perform; an alert it raises hears Escape. The window is
// hidden again. Answers what was changed, or nothing when the window has fewer fields.
std::string UndoRoundTripTest::ChangeFloatingField(int16_t command, size_t index) {
  int32_t waits = 0;
  EscapeWhatWaits(waits);
  Command(command);
  std::string changed;
  HWND window = FloatingWindowHandle(command);
  std::vector<HWND> fields;
  if (window != nullptr && IsWindowVisible(window) != 0) CollectFields(window, fields);
  // The object selector chooses what the window shows and edits nothing: the fields are those of
  // the case's object.
  std::erase_if(fields, [](HWND field) {
    return ClassOf(field) == "ComboBox" && GetDlgCtrlID(field) == kObjectSelector;
  });
  if (index < fields.size()) {
    HWND field = fields[index];
    changed = ClassOf(field) + " " + std::to_string(GetDlgCtrlID(field)) + " \"" +
              GetWindowTextString(field) + "\"";
    InjectClick(field, POINT{3, 3});
    Pump();
    if (ClassOf(field) == "Edit") {
      SendMessage(field, EM_SETSEL, 0, -1);
      const std::string text = ChangedText(GetWindowTextString(field));
      for (const char c : text) InjectCharacter(static_cast<uint8_t>(c));
      changed += " typed \"" + text + "\"";
      InjectKeyStroke(VK_TAB);
    } else if (ClassOf(field) == "ComboBox") {
      InjectKeyStroke(VK_DOWN);
      InjectKeyStroke(VK_RETURN);
    }
    PumpAsTheProgram();
    while (app_->Commands().PerformNextQueued()) {
    }
    Pump();
  }
  HideFloatingWindow(command);
  Pump();
  SetIdleScript(nullptr);
  return changed;
}

// A force field's settings open on a field the world holds; in a world without it the item
// adds the field first, undoably, and opens its settings. That addition is taken back and given
// again, so that the settings are swept on the field in place.
bool UndoRoundTripTest::AddField(int16_t command) {
  if (!IsForceFieldCommand(command) || WorldHasField(*world_, command)) return true;
  const std::vector<uint8_t> before = Saved();
  TCommandCore* const lastBefore = app_->Commands().GetLastCommand();
  Perform(command);
  EXPECT_FALSE(stuck_) << "the field's settings did not end on Escape";
  EXPECT_TRUE(WorldHasField(*world_, command)) << "the item added no field";
  if (!TakeBack(before, lastBefore)) return false;
  Perform(kUndo);
  EXPECT_TRUE(WorldHasField(*world_, command)) << "Redo gave no field back";
  app_->Commands().CommitLastCommand();
  return WorldHasField(*world_, command);
}

void UndoRoundTripTest::SweepFields() {
  SelectAndOffer();
  if (!offered_) return;
  if (!AddField(GetParam().command)) return;
  for (size_t index = 0;; ++index) {
    // Each field is changed at the start, as the first was: the last one's run is forgotten,
    // and its command is no longer the one Undo takes back.
    world_->ResetHistory(1);
    app_->Commands().CommitLastCommand();
    const std::vector<uint8_t> before = Saved();
    TCommandCore* const lastBefore = app_->Commands().GetLastCommand();
    const std::string changed = IsFloating(GetParam().command)
                                    ? ChangeFloatingField(GetParam().command, index)
                                    : ChangeField(GetParam().command, index);
    EXPECT_FALSE(stuck_) << "the dialog did not end on OK or Escape";
    if (stuck_) return;
    if (changed.empty() && index == 0) GTEST_SKIP() << "the dialog has no field to change";
    if (changed.empty()) return;
    SCOPED_TRACE("field " + std::to_string(index) + ": " + changed);
    std::printf("  field %zu: %s\n", index, changed.c_str());
    // The next field starts from the world as it was; one not given back ends the case.
    if (!TakeBack(before, lastBefore)) return;
  }
}

TEST_P(UndoRoundTripTest, GivesBackWhatTheCommandTook) {
  if (GetParam().fields) {
    SweepFields();
  } else {
    Sweep();
  }
}

INSTANTIATE_TEST_SUITE_P(Menus, UndoRoundTripTest, ::testing::ValuesIn(MakeCases()),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                           return CaseName(info.param);
                         });

}  // namespace
