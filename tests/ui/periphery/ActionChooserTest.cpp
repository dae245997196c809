// The action chooser driven by keys: the program's actions with the Scripts menu's scripts at
// the placeholder (separators skipped, each script keeping its position's code), the choice
// handed to the OK callback, Cancel forgetting it on the dialog, and the list bounded.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/Alert.h"
#include "core/Handle.h"
#include "core/Resources.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Control.h"
#include "platform/win32/Input.h"
#include "platform/win32/Menu.h"
#include "platform/win32/Message.h"
#include "platform/win32/Resource.h"
#include "platform/win32/Window.h"
#include "resources/ResourceLibraries.h"
#include "tests/platform/win32/DialogTestSupport.h"
#include "ui/dialogs/DialogFactory.h"
#include "ui/periphery/ActionChooser.h"

namespace {

// An 'acts' list of the names and codes (the end record not added).
std::vector<uint8_t> ActionList(const std::vector<std::pair<std::string, int16_t>>& records) {
  // Each record is 32 bytes: 30 of name, then a 16-bit code.
  std::vector<uint8_t> bytes;
  for (const auto& [name, code] : records) {
    // Zeroing the record pads a short name with NULs. The copy below stops at 30 bytes, so a long
    // name cannot run into the code.
    uint8_t record[32] = {};
    std::memcpy(record, name.data(), std::min<size_t>(name.size(), 30));
    // The code is stored low byte first: 1031 (0x0407) becomes 07 04, and -777 (0xFCF7) becomes F7
    // FC.
    record[30] = static_cast<uint8_t>(code & 0xFF);
    record[31] = static_cast<uint8_t>((code >> 8) & 0xFF);
    bytes.insert(bytes.end(), record, record + 32);
  }
  return bytes;
}

// What the callbacks leave behind for a test to check. It is global because a callback receives
// just the window and an integer, with no way back to the fixture.
struct Chosen {
  TDialogWindow* window = nullptr;
  intptr_t data = 0;
  int16_t code = 0;
  int calls = 0;
};
Chosen g_chosen;

// The OK callback. It counts its calls so that a test can tell one confirmation from none or two,
// and it reads the code from the window while the callback runs. For a window of another type the
// code keeps its earlier value.
void RememberChoice(TDialogWindow* window, intptr_t data) {
  ++g_chosen.calls;
  g_chosen.window = window;
  g_chosen.data = data;
  if (auto* chooser = dynamic_cast<TActionDialogWindow*>(window))
    g_chosen.code = chooser->GetChosenAction();
}

// Runs the real chooser on a simulated window system with a virtual clock. A test builds the menu
// and, if it wants, its own action list, sets the user's steps and then runs the dialog. The steps
// copy what the list shows into texts_ and codes_, which are checked once the dialog has ended.
class ActionChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitHandlePool();
    ResetWindowSystem();
    UseVirtualClock(0);
    RegisterStandardControls();
    RegisterResourceLibraries();
    // The main library goes in the second module slot, leaving the first free for UseActions,
    // whose list then takes the place of the program's own.
    SetResourceModule2(LoadResourceLibrary(kMainResourceLibrary));
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{0, 0, 600, 400}, nullptr, nullptr, 0, nullptr));
    SetMainFrame(frame_);
    // The global outlives a test, so the last test's window pointer and call count must be cleared
    // here.
    g_chosen = Chosen();
  }
  // Undoes SetUp roughly in reverse. The main frame is forgotten before the window system is
  // reset, because the frame object goes with its window, and the handle pool is freed last.
  void TearDown() override {
    SetIdleScript(nullptr);
    SetMainFrame(nullptr);
    ResetWindowSystem();
    CWnd::DeleteTempMap();
    SetResourceModule1(nullptr);
    SetResourceModule2(nullptr);
    // The list is non-empty just when UseActions ran. The module's table points into this
    // fixture's vectors, so it has to be unregistered before they are destroyed.
    if (!testActions_.empty()) UnregisterResourceModule("actions-test.dll");
    UseProcessClock();
    FreeHandlePool();
  }
  // A menu bar whose fourth pop-up holds the Scripts menu's fixed items and then these.
  void MenuWithScripts(const std::vector<const char*>& scripts) {
    const HMENU bar = CreateMenu();
    for (int popup = 0; popup < 4; ++popup) {
      const HMENU items = CreatePopupMenu();
      if (popup == 3) {
        for (int i = 0; i < kFixedMenuItems; ++i) AppendMenu(items, MF_STRING, 5500 + i, "Fixed");
        UINT id = 8241;
        for (const char* script : scripts) {
          if (script == nullptr) {
            AppendMenu(items, MF_SEPARATOR, 0, nullptr);
          } else {
            AppendMenu(items, MF_STRING, id, script);
          }
          // The number advances for a separator too, so an id shows the position: "Swing", null,
          // "Drop" get 8241, no item, and 8243.
          ++id;
        }
      }
      AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(items), "Menu");
    }
    SetMenu(frame_->m_hWnd, bar);
  }
  // Installs a list of the test's own. The caller supplies the end record. The bytes and the entry
  // live in members because the module table holds pointers to them, and the bytes must be in
  // place before the entry takes their address and size.
  void UseActions(const std::vector<std::pair<std::string, int16_t>>& records) {
    testActions_ = ActionList(records);
    entries_ = {ResourceEntry{"acts", 0, nullptr, kActionListResource, testActions_.data(),
                              static_cast<uint32_t>(testActions_.size())}};
    RegisterResourceModule(ResourceModuleTable{"actions-test.dll", entries_.data(),
                                               static_cast<uint32_t>(entries_.size())});
    SetResourceModule1(LoadResourceLibrary("actions-test.dll"));
  }
  // The list's texts and codes while the dialog is up.
  void ReadList(TActionDialogWindow& window) {
    // Has to run as one of the user's steps, since the list control can be read just while the
    // dialog is up. The results are copied into the fixture so that they outlast it.
    auto* dialog = dynamic_cast<TActionOwlDialog*>(window.GetDialog());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->ActionList(), nullptr);
    // A test may read the list twice, so the earlier texts are dropped first.
    texts_.clear();
    const int32_t count = dialog->ActionList()->GetCount();
    for (int32_t i = 0; i < count; ++i) {
      char text[256] = "";
      SendMessage(dialog->ActionList()->m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(i),
                  reinterpret_cast<LPARAM>(text));
      texts_.push_back(text);
    }
    codes_.assign(dialog->Codes().begin(), dialog->Codes().end());
  }
  // Wraps a key as a step for ScriptUser: the stroke is injected when the step runs, not when the
  // script is put together.
  static std::function<void()> Key(int32_t key) {
    return [key] { InjectKeyStroke(key); };
  }

  CFrameWnd* frame_ = nullptr;
  std::vector<uint8_t> testActions_;
  std::vector<ResourceEntry> entries_;
  std::vector<std::string> texts_;
  std::vector<int16_t> codes_;
};

TEST_F(ActionChooserTest, MenuCommandsFollowThePlaceholderWithTheirPositionsCodes) {
  MenuWithScripts({"Swing\bCtrl+1", nullptr, "Drop"});
  TActionDialogWindow* window = nullptr;
  // The steps are set before RunActionChooser because the dialog runs inside that call. The
  // creation callback has stored the window by the time the first step reads it, and Escape then
  // ends the dialog.
  ScriptUser({[&] {
                window = dynamic_cast<TActionDialogWindow*>(g_chosen.window);
                ReadList(*window);
              },
              Key(VK_ESCAPE)});
  RunActionChooser(kActionChooserDialog,
                   [](TDialogWindow* made, intptr_t) { g_chosen.window = made; }, nullptr, 0, 0,
                   nullptr);
  // The placeholder keeps its own line, "Run a script:", and the scripts follow it indented by a
  // space. The shortcut text from the \b on is cut off, so "Swing\bCtrl+1" shows as " Swing".
  const std::vector<std::string> texts = {"Run the world", "Stop the run", "Reset the world",
                                          "Step forward", "Step back", "Back to the start",
                                          "Run a script:", " Swing", " Drop", "Save the document",
                                          "Open a document..."};
  EXPECT_EQ(texts_, texts);
  // The placeholder's code is -2. The separator sits at the second position, so 8242 is missing
  // between the two scripts.
  const std::vector<int16_t> codes = {1031, 1034, 1032, 1101, 1102, 1036, -2, 8241, 8243, 32, 20};
  EXPECT_EQ(codes_, codes);
}

// The program's own menu bar: while the Scripts menu lists no script its greyed stand-in is not
// offered; once it lists scripts (in the stand-in's place, as the menu's update puts them),
// every one is, the first with the first script code.
TEST_F(ActionChooserTest, EveryScriptOfTheProgramsScriptsMenuIsOffered) {
  const HMENU bar = LoadMenu(GetResourceModule2(), MAKEINTRESOURCEA(20000));
  ASSERT_NE(bar, nullptr);
  SetMenu(frame_->m_hWnd, bar);
  const HMENU scripts = GetSubMenu(bar, 3);
  ASSERT_EQ(GetMenuItemCount(scripts), kFixedMenuItems + 1);
  UseActions({{"Scripts", -2}, {"end", -777}});
  // Opens the chooser, reads its list and cancels. It is called once before and once after the
  // menu changes, so the list must be built anew at each opening.
  const auto readList = [&] {
    ScriptUser({[&] { ReadList(*dynamic_cast<TActionDialogWindow*>(g_chosen.window)); },
                Key(VK_ESCAPE)});
    RunActionChooser(kActionChooserDialog,
                     [](TDialogWindow* made, intptr_t) { g_chosen.window = made; }, nullptr, 0,
                     0, nullptr);
  };
  readList();
  EXPECT_EQ(texts_, std::vector<std::string>{"Scripts"});

  DeleteMenu(scripts, kFixedMenuItems, MF_BYPOSITION);
  InsertMenu(scripts, kFixedMenuItems, MF_BYPOSITION | MF_STRING, 5521, "Swing");
  InsertMenu(scripts, kFixedMenuItems + 1, MF_BYPOSITION | MF_STRING, 5522, "Drop");
  readList();
  EXPECT_EQ(texts_, (std::vector<std::string>{"Scripts", " Swing", " Drop"}));
  // The menu items carry the ids 5521 and 5522, yet the codes are 8241 and 8242: they come from
  // the script's position, not from the item's id.
  EXPECT_EQ(codes_, (std::vector<int16_t>{-2, 8241, 8242}));
}

// A frame whose Scripts menu gets its entries only from the stand-in item's update, as the
// program's does: the chooser must not list the stand-in of a menu never opened.
class ScriptsFillingFrame : public CFrameWnd {
 public:
  // Answers just the update request for item 5521 and passes everything else to the base class.
  // The item is changed by position, since the update carries the menu and the index of the item
  // in it.
  BOOL OnCmdMsg(UINT id, int32_t code, void* extra) override {
    if (id != 5521 || code != CN_UPDATE_COMMAND_UI || extra == nullptr)
      return CFrameWnd::OnCmdMsg(id, code, extra);
    auto& update = *static_cast<CCmdUI*>(extra);
    ModifyMenu(update.m_hMenu, update.m_nIndex, MF_BYPOSITION | MF_STRING, 5521, "Greet");
    // Marks the enabled state as decided. Otherwise the framework's update could grey the item for
    // want of a command handler, and a greyed item is not offered.
    update.m_bEnableChanged = TRUE;
    return TRUE;
  }
};

TEST_F(ActionChooserTest, ScriptsAddedSinceTheMenuWasLastOpenedAreListed) {
  // The fixture's frame stops being the main frame before the replacement is made, so that the
  // chooser asks the new frame for its menu and its updates.
  SetMainFrame(nullptr);
  auto* frame = new ScriptsFillingFrame;
  ASSERT_TRUE(frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            RECT{0, 0, 600, 400}, nullptr, nullptr, 0, nullptr));
  SetMainFrame(frame);
  const HMENU bar = LoadMenu(GetResourceModule2(), MAKEINTRESOURCEA(20000));
  ASSERT_NE(bar, nullptr);
  SetMenu(frame->m_hWnd, bar);
  // The stand-in is offered as a command until an update says otherwise.
  EnableMenuItem(GetSubMenu(bar, 3), 5521, MF_BYCOMMAND | MF_ENABLED);
  UseActions({{"Scripts", -2}, {"end", -777}});
  ScriptUser({[&] { ReadList(*dynamic_cast<TActionDialogWindow*>(g_chosen.window)); },
              Key(VK_ESCAPE)});
  RunActionChooser(kActionChooserDialog,
                   [](TDialogWindow* made, intptr_t) { g_chosen.window = made; }, nullptr, 0, 0,
                   nullptr);
  // No step opened the menu, so " Greet" can be listed only if the chooser itself had the menu
  // updated before reading it.
  EXPECT_EQ(texts_, (std::vector<std::string>{"Scripts", " Greet"}));
}

TEST_F(ActionChooserTest, TheChoiceMadeByKeysReachesTheOkCallback) {
  MenuWithScripts({"Swing"});
  // The list has the focus and nothing chosen: the first Down chooses the first action, two more
  // the third; Return confirms.
  ScriptUser({Key(VK_DOWN), Key(VK_DOWN), Key(VK_DOWN), Key(VK_RETURN)});
  // The 77 is the caller's own value and must arrive at the callback unchanged.
  RunActionChooser(kActionChooserDialog, nullptr, &RememberChoice, 0, 77, nullptr);
  EXPECT_EQ(g_chosen.calls, 1);
  EXPECT_EQ(g_chosen.data, 77);
  // The third action of the program's list, "Reset the world", after 1031 and 1034.
  EXPECT_EQ(g_chosen.code, 1032);
}

TEST_F(ActionChooserTest, OkWithNothingChosenIsRefusedAndTheDialogStays) {
  MenuWithScripts({});
  // The refusal's alert template.
  SetResourceModule1(LoadResourceLibrary(kErrorResourceLibrary));
  // The alert's text goes to a temporary file, where the test can read it back.
  std::FILE* said = std::tmpfile();
  ASSERT_NE(said, nullptr);
  {
    // The inner block ends the alerts' redirection before the file is read.
    const TWindowlessAlerts alerts(said);
    bool openAfterRefusal = false;
    // The first Return is refused. The next step notes whether the dialog still stands and chooses
    // the first action, and the last Return confirms it.
    ScriptUser({Key(VK_RETURN),
                [&] {
                  const HWND dialog = g_chosen.window->GetDialogHandle();
                  openAfterRefusal = dialog != nullptr && IsWindow(dialog);
                  InjectKeyStroke(VK_DOWN);
                },
                Key(VK_RETURN)});
    RunActionChooser(kActionChooserDialog,
                     [](TDialogWindow* made, intptr_t) { g_chosen.window = made; },
                     &RememberChoice, 0, 0, nullptr);
    EXPECT_TRUE(openAfterRefusal) << "OK with nothing chosen closed the dialog";
  }
  // The file stands at its end after the writing, and C requires a reposition between writing to a
  // stream and reading from it.
  std::rewind(said);
  char line[256] = "";
  const bool wrote = std::fgets(line, sizeof line, said) != nullptr;
  std::fclose(said);
  ASSERT_TRUE(wrote) << "the refusal said nothing";
  EXPECT_NE(std::string(line).find("Choose an action"), std::string::npos) << line;
  // The choice made after the refusal is taken.
  EXPECT_EQ(g_chosen.calls, 1);
  EXPECT_EQ(g_chosen.code, 1031);
}

TEST_F(ActionChooserTest, CancelForgetsTheChoiceOnTheDialogOnly) {
  MenuWithScripts({});
  // The window is made directly instead of through RunActionChooser, so that it is still there to
  // be asked after the dialog has ended. The test owns it and deletes it at the end.
  TDialogWindow* made = CreateDialogById(kActionChooserDialog, nullptr);
  auto* window = dynamic_cast<TActionDialogWindow*>(made);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetChosenAction(), kNoAction);
  window->SetDialogCallback(&RememberChoice, 0);
  ScriptUser({Key(VK_DOWN), Key(VK_ESCAPE)});
  EXPECT_EQ(window->PoseModally(), window->GetCancelResult());
  EXPECT_EQ(g_chosen.calls, 0);
  // Down chose 1031 in both objects. Cancel resets the dialog's copy to kNoAction while the window
  // keeps 1031, so a caller must go by the result of PoseModally, not by the window's code.
  EXPECT_EQ(dynamic_cast<TActionOwlDialog*>(window->GetDialog())->GetChosenAction(), kNoAction);
  EXPECT_EQ(window->GetChosenAction(), 1031);
  delete made;
}

TEST_F(ActionChooserTest, TheListHoldsAtMostAHundredEntries) {
  // More scripts than the list can take, so the limit falls among them.
  std::vector<const char*> scripts(120, "Script");
  MenuWithScripts(scripts);
  UseActions({{"Before", 5}, {"Scripts", -2}, {"After", 6}, {"end", -777}});
  ScriptUser({[&] { ReadList(*dynamic_cast<TActionDialogWindow*>(g_chosen.window)); },
              Key(VK_ESCAPE)});
  RunActionChooser(kActionChooserDialog,
                   [](TDialogWindow* made, intptr_t) { g_chosen.window = made; }, nullptr, 0, 0,
                   nullptr);
  ASSERT_EQ(texts_.size(), kMaxActions);
  ASSERT_EQ(codes_.size(), kMaxActions);
  // "Before" is at 0, the placeholder at 1 and the scripts at 2 to 98. That is 97 scripts, the
  // last with code 8241 + 96 = 8337, which leaves index 99 for "After".
  EXPECT_EQ(codes_[2], 8241);
  EXPECT_EQ(codes_[98], 8241 + 96);
  // The entry after the placeholder keeps its own code, after the commands that fitted.
  EXPECT_EQ(texts_.back(), "After");
  EXPECT_EQ(codes_.back(), 6);
}

TEST_F(ActionChooserTest, FewMenuItemsOrNoPlaceholderOfferNoCommands) {
  // The fourth pop-up holds its fixed items and nothing more, so the placeholder stands alone in
  // the list.
  MenuWithScripts({});
  UseActions({{"Scripts", -2}, {"end", -777}});
  ScriptUser({[&] { ReadList(*dynamic_cast<TActionDialogWindow*>(g_chosen.window)); },
              Key(VK_ESCAPE)});
  RunActionChooser(kActionChooserDialog,
                   [](TDialogWindow* made, intptr_t) { g_chosen.window = made; }, nullptr, 0, 0,
                   nullptr);
  EXPECT_EQ(texts_, std::vector<std::string>{"Scripts"});
}

// Parsing works on bytes alone, so this test needs no window fixture.
TEST(ActionListTest, RecordsEndAtTheEndRecordOrTheLastWholeRecord) {
  // The end record comes first, so "Run" behind it is not read.
  EXPECT_TRUE(ParseActionList(ActionList({{"end", -777}, {"Run", 1031}})).empty());
  std::vector<uint8_t> open = ActionList({{"Run", 1031}, {"Stop", 1034}});
  // Ten stray bytes make 74 in all: two whole records of 32 and a tail too short for a third,
  // which is ignored.
  open.resize(open.size() + 10, 'x');
  const std::vector<TActionRecord> records = ParseActionList(open);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].name, "Stop");
  EXPECT_EQ(records[1].code, 1034);
  // A name filling its 30 bytes has no NUL; it is read to its 30 bytes only.
  const std::string full(30, 'n');
  EXPECT_EQ(ParseActionList(ActionList({{full, 7}}))[0].name, full);
  // 130 records without an end record: the parser stops at the same limit as the dialog's list.
  std::vector<std::pair<std::string, int16_t>> many(130, {"a", 1});
  EXPECT_EQ(ParseActionList(ActionList(many)).size(), kMaxActions);
}

}  // namespace
