// Every numeric field a user types into keeps its range, whatever is typed: in the world's own
// dialogs, in each kind's Properties dialog, in the floating Properties, Position and Point Table
// windows and in the coordinates bar, over a world holding an object of every kind. Each field
// is given a value below most ranges, 0, a huge value and a formula whose value is below most
// ranges. A value is either refused with the entry's alert (the range's message, the field's
// refusal of a formula, or the object's own reason), leaving the world as it was, or taken; a
// world that took it is saved, opened again and run for a few frames, and the run either goes
// or its message names the object to change. The fields are found as a user finds them, by the
// labels the dialog resources give them, and a field that several kinds share is swept once.
// The groups run in one process (app.TypedValueSweep).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "core/Alert.h"
#include "core/Failure.h"
#include "core/Resources.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Edit.h"
#include "platform/win32/ListBox.h"
#include "platform/win32/MessageBox.h"
#include "tests/app/SavedDocuments.h"
#include "tests/app/SketchFixture.h"
#include "ui/dialogs/FloatingWindows.h"
#include "views/furniture/CoordsView.h"

namespace {

namespace fs = std::filesystem;
using program_documents::ClassNameOf;
using program_documents::DescribeDifference;

constexpr int16_t kUndo = 101;
constexpr int16_t kSelectionProperties = 1600;
// The world's own settings: simulation, numbers and units, view, and the force fields'.
const std::vector<int16_t> kWorldDialogs = {1005,  1014,  1077,  10424, 10425,
                                            10420, 10421, 10422, 10423};
const std::vector<int16_t> kFloatingWindows = {kShowPropertiesWindow, kShowPositionWindow,
                                               kShowPointTableWindow};
// The floating windows' object list chooses what they show; it takes no value.
constexpr int32_t kObjectSelector = 101;
// The message box's text.
constexpr int32_t kBoxText = 0xFFFF;
// The Point Table's list of points and the editor a click on a cell opens in it.
constexpr int32_t kPointList = 220;
constexpr int32_t kPointCellEditor = 1301;
// The refusals of an entry (the dialogs' entry error list).
constexpr int16_t kEntryErrorList = 300;
constexpr int16_t kEntryErrors = 5;
// The refusal of a formula where only a number is allowed.
constexpr int16_t kFormulaRefusal = 4;
constexpr int32_t kRunFrames = 3;
// A formula of no object that has no value: no field can take it.
constexpr char kNoNumber[] = "1/0";
// An object's own refusal of a value its range allows (gears that cannot turn so).
constexpr char kOwnRefusal[] = "Could not change";
// Below most ranges, zero, huge, a formula of no object whose value is below most ranges, and
// one whose value is no number at all.
const char* const kTyped[] = {"-1", "0", "1e300", "1-2", kNoNumber};

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassName(window, name, sizeof name);
  return name;
}

// Whether the text reads as one number, as a numeric field shows its value.
bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  while (end != nullptr && std::isspace(static_cast<unsigned char>(*end)) != 0) ++end;
  return end != nullptr && *end == '\0';
}

// Whether the typed text (a number, or one number less another) comes to the value of the
// shown number, as far as the field's digits show it.
bool SameValue(const std::string& typed, const std::string& shown) {
  double value = std::strtod(typed.c_str(), nullptr);
  if (const size_t minus = typed.find('-', 1); minus != std::string::npos)
    value -= std::strtod(typed.c_str() + minus + 1, nullptr);
  const double showing = std::strtod(shown.c_str(), nullptr);
  return std::fabs(value - showing) <= 1e-6 * std::max(1.0, std::fabs(showing));
}

// The label of a field: the nearest static text before it among its siblings, as the dialog's
// resource lays them out, without its mark and colon.
std::string LabelOf(HWND field) {
  for (HWND sibling = GetWindow(field, GW_HWNDPREV); sibling != nullptr;
       sibling = GetWindow(sibling, GW_HWNDPREV)) {
    if (ClassOf(sibling) != "Static") continue;
    std::string text = GetWindowTextString(sibling);
    std::erase(text, '&');
    if (!text.empty() && text.back() == ':') text.pop_back();
    if (!text.empty()) return text;
  }
  return "#" + std::to_string(GetDlgCtrlID(field));
}

// The numeric fields a user can type into: edit fields, shown and enabled, showing a number, in
// the order of the window's children (panels included).
void CollectNumericFields(HWND parent, std::vector<HWND>& fields) {
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child) == 0 || IsWindowEnabled(child) == 0) continue;
    const bool selector = ClassOf(child) == "ComboBox" && GetDlgCtrlID(child) == kObjectSelector;
    if (ClassOf(child) == "Edit" && !selector && IsNumber(GetWindowTextString(child)))
      fields.push_back(child);
    CollectNumericFields(child, fields);
  }
}

std::vector<HWND> NumericFields(HWND window) {
  std::vector<HWND> fields;
  if (window != nullptr) CollectNumericFields(window, fields);
  return fields;
}

// The refusals an entry may meet, from the program's resources.
const std::vector<std::string>& EntryRefusals() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    for (int16_t i = 1; i <= kEntryErrors; ++i) {
      Str255 text;
      GetIndString(text, kEntryErrorList, i);
      if (text.Length() > 0) out.push_back(text.AsCString());
    }
    return out;
  }();
  return texts;
}

bool IsEntryRefusal(const std::string& alert) {
  for (const std::string& text : EntryRefusals())
    if (alert.find(text) != std::string::npos) return true;
  return false;
}

fs::path EveryKindWorldPath() { return program_documents::EveryKindWorldPath("typed"); }

// What became of one typed value.
struct Typed {
  std::string title;   // the dialog's or window's title
  std::string field;   // the field's label, empty when there is no such field
  std::string alerts;  // every alert's text, in order
  std::string shown;   // the field's text before the value was typed
  bool stuck = false;  // a loop waiting for the user did not end
};

class TypedValueSweepTest : public SketchFixture {
 protected:
  std::string DocumentPath() override { return EveryKindWorldPath().string(); }
  void TearDown() override {
    SetIdleScript(nullptr);
    app_->Commands().DropAllCommands();
    fs::remove(EveryKindWorldPath());
    SketchFixture::TearDown();
  }

  TQVDoc& Document() { return documents_->Documents().front()->Document(); }

  // The document as saved, its window's placement blanked.
  std::vector<uint8_t> Saved() { return program_documents::SavedWithoutPlacement(*world_); }

  // A message box open now is read and answered with Return; true when there was one.
  static bool AnswerAlert(Typed& typed) {
    const HWND box = GetMessageBoxWindow();
    if (box == nullptr) return false;
    if (!typed.alerts.empty()) typed.alerts += " | ";
    typed.alerts += GetWindowTextString(GetDlgItem(box, kBoxText));
    InjectKeyStroke(VK_RETURN);
    return true;
  }

  // Replaces the text of the focused field as a user does: End, Shift+Home, the characters.
  static void TypeOver(const std::string& text) {
    InjectKeyStroke(VK_END);
    InjectKey(VK_SHIFT, true);
    InjectKeyStroke(VK_HOME);
    InjectKey(VK_SHIFT, false);
    for (const char c : text) InjectCharacter(static_cast<uint8_t>(c));
  }

  // Opens the dialog of the command, types the text over its numeric field of the index and
  // clicks OK; alerts are read and answered, and a dialog still open after them hears Escape.
  Typed TypeIntoDialog(int16_t command, size_t index, const std::string& text) {
    Typed typed;
    HWND dialog = nullptr;
    HWND field = nullptr;
    int32_t step = 0;
    int32_t waits = 0;
    SetIdleScript([&] {
      if (AnswerAlert(typed)) return true;
      switch (step++) {
        case 0: {
          dialog = GetActiveWindow();
          const std::vector<HWND> fields = NumericFields(dialog);
          if (index >= fields.size()) {
            InjectKeyStroke(VK_ESCAPE);
            step = 3;
            break;
          }
          field = fields[index];
          typed.title = GetWindowTextString(dialog);
          typed.field = LabelOf(field);
          typed.shown = GetWindowTextString(field);
          if (text.empty()) {
            InjectKeyStroke(VK_ESCAPE);
            step = 3;
            break;
          }
          InjectClick(field, POINT{3, 3});
          break;
        }
        case 1:
          TypeOver(text);
          break;
        case 2:
          if (HWND ok = GetDlgItem(dialog, IDOK); ok != nullptr && IsWindow(ok) != 0)
            InjectClick(ok, POINT{5, 5});
          else
            InjectKeyStroke(VK_RETURN);
          break;
        default:
          if (++waits > 4) {
            typed.stuck = true;
            PostQuitMessage(0);
          } else {
            InjectKeyStroke(VK_ESCAPE);
          }
      }
      return true;
    });
    Command(command);
    SetIdleScript(nullptr);
    return typed;
  }

  // Shows the floating window, types the text over its numeric field of the index and leaves
  // the field with Tab, as its edit is confirmed; alerts are read and answered.
  Typed TypeIntoFloating(int16_t command, size_t index, const std::string& text) {
    Typed typed;
    int32_t waits = 0;
    SetIdleScript([&] {
      if (AnswerAlert(typed)) return true;
      if (++waits > 4) {
        typed.stuck = true;
        PostQuitMessage(0);
      } else {
        InjectKeyStroke(VK_ESCAPE);
      }
      return true;
    });
    Command(command);
    const HWND window = FloatingWindowHandle(command);
    const std::vector<HWND> fields =
        window != nullptr && IsWindowVisible(window) != 0 ? NumericFields(window)
                                                          : std::vector<HWND>{};
    if (index < fields.size()) {
      HWND field = fields[index];
      typed.title = GetWindowTextString(window);
      typed.field = LabelOf(field);
      typed.shown = GetWindowTextString(field);
    }
    if (index < fields.size() && !text.empty()) {
      HWND field = fields[index];
      InjectClick(field, POINT{3, 3});
      Pump();
      TypeOver(text);
      InjectKeyStroke(VK_TAB);
      PumpAsTheProgram();
      while (app_->Commands().PerformNextQueued()) {
      }
      Pump();
    }
    HideFloatingWindow(command);
    Pump();
    SetIdleScript(nullptr);
    return typed;
  }

  // Opens the coordinates bar's cell, types the text over it and confirms it with Return;
  // alerts are read and answered. The cell's label stands for the field.
  Typed TypeIntoCell(int16_t cell, const std::string& text) {
    Typed typed;
    TCoordsView* bar = window_->CoordsBar();
    if (bar == nullptr) return typed;
    bar->OpenCell(cell);
    Pump();
    if (!bar->IsEditing() || bar->EditCell() != cell || bar->Edit() == nullptr) {
      bar->CloseEdit();
      return typed;
    }
    int32_t waits = 0;
    SetIdleScript([&] {
      if (AnswerAlert(typed)) return true;
      if (++waits > 4) {
        typed.stuck = true;
        PostQuitMessage(0);
      } else {
        InjectKeyStroke(VK_ESCAPE);
      }
      return true;
    });
    // The cells mean what the selection's classes give them.
    typed.title = "coordinates bar of classes " + std::to_string(bar->ClassA()) + "/" +
                  std::to_string(bar->ClassB());
    typed.field = "cell " + std::to_string(cell + 1);
    typed.shown = GetWindowTextString(bar->Edit()->m_hWnd);
    if (text.empty()) {
      bar->CloseEdit();
      SetIdleScript(nullptr);
      return typed;
    }
    SetFocus(bar->Edit()->m_hWnd);
    TypeOver(text);
    InjectKeyStroke(VK_RETURN);
    PumpAsTheProgram();
    while (app_->Commands().PerformNextQueued()) {
    }
    Pump();
    bar->CloseEdit();
    Pump();
    SetIdleScript(nullptr);
    return typed;
  }

  // Shows the Point Table, clicks its first row's cell of the index (x, then y), types the text
  // and confirms it with Return; alerts are read and answered.
  Typed TypeIntoPointTable(size_t index, const std::string& text) {
    Typed typed;
    if (index > 1) return typed;
    int32_t waits = 0;
    SetIdleScript([&] {
      if (AnswerAlert(typed)) return true;
      if (++waits > 4) {
        typed.stuck = true;
        PostQuitMessage(0);
      } else {
        InjectKeyStroke(VK_ESCAPE);
      }
      return true;
    });
    Command(kShowPointTableWindow);
    const HWND window = FloatingWindowHandle(kShowPointTableWindow);
    const HWND list = window != nullptr ? GetDlgItem(window, kPointList) : nullptr;
    if (list != nullptr && IsWindowVisible(window) != 0 &&
        SendMessage(list, LB_GETCOUNT, 0, 0) > 0) {
      RECT row{};
      SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
      const int32_t width = row.right - row.left;
      const int32_t x = index == 0 ? width / 7 + 10 : width - width / 7 - 10;
      InjectClick(list, POINT{x, (row.top + row.bottom) / 2});
      PumpAsTheProgram();
      const HWND editor = GetDlgItem(list, kPointCellEditor);
      if (editor != nullptr && GetFocus() == editor) {
        // Each kind's table of points is its own.
        typed.title = "Point Table of " + (world_->Selection().empty()
                                              ? std::string("nothing")
                                              : ClassNameOf(*world_->Selection().front()));
        typed.field = index == 0 ? "x" : "y";
        typed.shown = GetWindowTextString(editor);
      }
      if (!typed.field.empty() && !text.empty()) {
        TypeOver(text);
        InjectKeyStroke(VK_RETURN);
        PumpAsTheProgram();
        while (app_->Commands().PerformNextQueued()) {
        }
        Pump();
      }
    }
    HideFloatingWindow(kShowPointTableWindow);
    Pump();
    SetIdleScript(nullptr);
    return typed;
  }

  // Delivers what waits as the program's own loop does: a floating window's Tab and Return go
  // through the windows' pre-translation first.
  void PumpAsTheProgram() {
    MSG message;
    int32_t count = 0;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE) && ++count < 10000) {
      if (app_->PreTranslateMessage(&message)) continue;
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }

  // The world as saved now, opened again and run for a few frames from the start: "" when it
  // runs, else what stopped it. A question the run asks is answered with its default button.
  std::string RunOfTheSavedWorld() {
    Document().WriteDocument(path_.string());
    int32_t questions = 0;
    SetIdleScript([&questions] {
      if (++questions > 5) PostQuitMessage(0);
      InjectKeyStroke(VK_RETURN);
      return true;
    });
    std::string stopped;
    FailureDetailText() = Str255();
    try {
      TQVDoc reopened;
      reopened.ReadDocument(path_.string());
      reopened.World().RunToFrame(kRunFrames, nullptr);
    } catch (const QVException& failure) {
      stopped = "error " + std::to_string(failure.error()) + ": " +
                std::string(FailureDetailText().AsCString());
      if (FailureDetailText().Length() == 0) stopped += "(nothing named)";
    }
    SetIdleScript(nullptr);
    FailureDetailText() = Str255();
    return stopped;
  }

  // Judges one typed value: refused with an entry's alert and the world unchanged, or taken and
  // the saved world running or naming the object it stops at. A taken value is undone.
  void Judge(const std::string& where, const std::string& text, const Typed& typed,
             const std::vector<uint8_t>& before) {
    SCOPED_TRACE(where + " \"" + typed.field + "\" typed \"" + text + "\"");
    EXPECT_FALSE(typed.stuck) << "a loop waiting for the user did not end";
    const std::vector<uint8_t> after = Saved();
    std::printf("  %s / %s <- \"%s\": %s\n", typed.title.c_str(), typed.field.c_str(),
                text.c_str(),
                !typed.alerts.empty() ? ("refused: " + typed.alerts).c_str()
                : after == before     ? "unchanged"
                                      : "taken");
    if (!typed.alerts.empty()) {
      EXPECT_TRUE(IsEntryRefusal(typed.alerts) || typed.alerts.starts_with(kOwnRefusal))
          << "refused with: " << typed.alerts;
      // A number is refused by the range, never as a formula.
      if (IsNumber(text)) {
        EXPECT_EQ(typed.alerts.find(EntryRefusals().at(kFormulaRefusal - 1)), std::string::npos)
            << "a number refused as a formula: " << typed.alerts;
      }
      const std::string changed = after == before ? "" : DescribeDifference(before, after);
      EXPECT_TRUE(changed.empty()) << "a refused value changed the world at " << changed;
      // Nor does it leave a command for Undo: a field the user did not change posts nothing.
      EXPECT_EQ(app_->Commands().GetLastCommand(), nullptr) << "a refused value left a command";
      return;
    }
    EXPECT_NE(text, kNoNumber) << "a value that is no number was taken";
    if (after == before) {
      // Nothing said and nothing changed: only the value the field showed may be typed so.
      EXPECT_TRUE(!IsNumber(typed.shown) || SameValue(text, typed.shown))
          << "dropped without a word; the field showed " << typed.shown;
      return;
    }
    ++taken_;
    const std::string stopped = RunOfTheSavedWorld();
    static const std::regex kNamesObject(
        "(body|point|constraint|input|meter|object) [0-9]+");
    if (!stopped.empty()) std::printf("    the saved world stops: %s\n", stopped.c_str());
    const bool named = stopped.empty() || std::regex_search(stopped, kNamesObject);
    EXPECT_TRUE(named) << "the saved world stops without naming an object: " << stopped;
    Command(kUndo);
    EXPECT_TRUE(Saved() == before) << "Undo did not give the world back";
  }

  // Types into the field of the index of the dialog or floating window of the command, or of
  // the coordinates bar (command 0); with no text, only finds the field and its label.
  Typed Type(int16_t command, size_t index, const std::string& text) {
    if (command == 0)
      return index < static_cast<size_t>(TCoordsView::kCellCount)
                 ? TypeIntoCell(static_cast<int16_t>(index), text)
                 : Typed{};
    if (command == kShowPointTableWindow) return TypeIntoPointTable(index, text);
    return IsFloatingWindowShowCommand(command) ? TypeIntoFloating(command, index, text)
                                                : TypeIntoDialog(command, index, text);
  }

  // Sweeps the numeric fields of a dialog, window or the bar, each with every typed value; a
  // field swept before under the same title and label (another kind's) is passed over.
  void SweepFields(int16_t command, const std::string& what) {
    for (size_t index = 0;; ++index) {
      const Typed found = Type(command, index, "");
      EXPECT_FALSE(found.stuck) << what << ": a loop waiting for the user did not end";
      if (found.stuck) return;
      if (found.field.empty()) {
        // The bar's cells a kind cannot edit are passed over; a window's fields end here.
        if (command == 0 && index + 1 < static_cast<size_t>(TCoordsView::kCellCount)) continue;
        return;
      }
      if (!swept_.insert(found.title + "/" + found.field).second) continue;
      bool takesFormulas = true;
      for (const char* text : kTyped) {
        // A field that refused a formula as one refuses every formula alike.
        if (!takesFormulas && !IsNumber(text)) continue;
        world_->ResetHistory(1);
        const std::vector<uint8_t> before = Saved();
        const Typed typed = Type(command, index, text);
        ++values_;
        Judge(what, text, typed, before);
        app_->Commands().CommitLastCommand();
        if (typed.alerts.find(EntryRefusals().at(kFormulaRefusal - 1)) != std::string::npos)
          takesFormulas = false;
      }
    }
  }

  std::set<std::string> swept_;
  int32_t values_ = 0;
  int32_t taken_ = 0;
};

// The world's own dialogs, with nothing selected.
TEST_F(TypedValueSweepTest, TheWorldsDialogsKeepTheirFieldsRanges) {
  world_->DeselectAll();
  for (const int16_t dialog : kWorldDialogs) SweepFields(dialog, "dialog " + std::to_string(dialog));
  std::printf("  %d values typed, %d taken\n", values_, taken_);
  EXPECT_GT(values_, 0);
}

// Each kind's Properties dialog and the floating Properties, Position and Point Table windows,
// with an object of the kind selected.
TEST_F(TypedValueSweepTest, EachKindsPropertiesKeepTheirFieldsRanges) {
  std::vector<std::pair<int16_t, std::string>> kinds;
  for (TLink* object : world_->Objects()) {
    const std::string kind = ClassNameOf(*object);
    if (object->GetIdentifier() <= 0 || program_documents::IsDefaultObjectClass(kind)) continue;
    kinds.emplace_back(object->GetIdentifier(), kind);
  }
  for (const auto& [identifier, kind] : kinds) {
    TLink* object = world_->FindObject(identifier);
    ASSERT_NE(object, nullptr) << kind;
    world_->DeselectAll();
    world_->Select(object);
    SweepFields(kSelectionProperties, "Properties of " + kind);
    for (const int16_t window : kFloatingWindows) {
      world_->DeselectAll();
      world_->Select(world_->FindObject(identifier));
      SweepFields(window, "window " + std::to_string(window));
    }
  }
  std::printf("  %d values typed, %d taken\n", values_, taken_);
  EXPECT_GT(values_, 0);
}

// The coordinates bar's cells, with an object of each kind selected.
TEST_F(TypedValueSweepTest, TheCoordinatesBarKeepsItsFieldsRanges) {
  window_->ShowCoordsBar(true);
  Pump();
  ASSERT_NE(window_->CoordsBar(), nullptr);
  std::vector<std::pair<int16_t, std::string>> kinds;
  for (TLink* object : world_->Objects()) {
    const std::string kind = ClassNameOf(*object);
    if (object->GetIdentifier() <= 0 || program_documents::IsDefaultObjectClass(kind)) continue;
    kinds.emplace_back(object->GetIdentifier(), kind);
  }
  for (const auto& [identifier, kind] : kinds) {
    world_->DeselectAll();
    world_->Select(world_->FindObject(identifier));
    Pump();
    SweepFields(0, "coordinates bar of " + kind);
  }
  std::printf("  %d values typed, %d taken\n", values_, taken_);
  EXPECT_GT(values_, 0);
}

}  // namespace
