/*
 * Exercises menus: building and editing them, loading them and accelerator tables from resource
 * words, and tracking them under injected keys and mouse. Tracking runs its own message loop
 * inside the call, so a test installs an idle script beforehand. The script injects input when the
 * loop has nothing left to do, and the test then reads the message log, the returned command or
 * window pixels. RunSteps drives menus opened from a frame's bar; TrackWithKeys and TrackWithSteps
 * drive popups tracked directly. Scripts capture locals by reference, so these helpers remove
 * theirs before returning.
 */
#include "platform/win32/Menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/Accelerator.h"
#include "platform/win32/Dc.h"
#include "platform/win32/DcDraw.h"
#include "platform/win32/GdiObjects.h"
#include "platform/win32/Input.h"
#include "platform/win32/MenuLayout.h"
#include "platform/win32/WindowPaint.h"
#include "platform/win32/WindowPresenter.h"
#include "tests/platform/win32/WindowTestSupport.h"

namespace {

class MenuTest : public WindowTest {};

// File (Open 100, Save 101, separator, Recent > Clear 110), Edit (Undo 200).
HMENU BuildBar() {
  // The submenus belong to the menu they are attached to, so destroying the bar frees the whole
  // tree. A bar that was set on a window is destroyed along with that window.
  const HMENU bar = CreateMenu();
  const HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 100, "&Open...\tCtrl+O");
  AppendMenu(file, MF_STRING, 101, "&Save");
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  const HMENU recent = CreatePopupMenu();
  AppendMenu(recent, MF_STRING, 110, "Clear");
  AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Recent");
  const HMENU edit = CreatePopupMenu();
  AppendMenu(edit, MF_STRING, 200, "&Undo");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
  return bar;
}

TEST_F(MenuTest, ItemsAreFoundByCommandInSubmenusAndByPosition) {
  const HMENU bar = BuildBar();
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  const HMENU file = GetSubMenu(bar, 0);
  EXPECT_EQ(GetMenuItemID(file, 1), 101u);
  EXPECT_EQ(GetMenuItemID(file, 3), kMenuNotFound);  // a submenu
  // The flags leave out MF_BYPOSITION, so 110 is a command and is searched for down through File
  // and Recent. The return value is the state before the call, which the next line uses to see the
  // change.
  EXPECT_EQ(EnableMenuItem(bar, 110, MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(bar, 110, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(bar, 999, MF_GRAYED), kMenuNotFound);
  EXPECT_EQ(CheckMenuItem(bar, 101, MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(GetMenuState(bar, 101, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  // For an item that opens a submenu, the high byte of the low word holds the number of items in
  // it, here only Clear.
  EXPECT_EQ(GetMenuState(file, 3, MF_BYPOSITION) >> 8, 1u);  // the submenu's item count
  char text[5];
  // Five bytes hold four characters and the closing null, and the count returned leaves out the
  // null.
  EXPECT_EQ(GetMenuString(bar, 100, text, sizeof text, MF_BYCOMMAND), 4);
  EXPECT_STREQ(text, "&Ope");
  // Without a buffer the full length is returned: "&Open..." is 8 characters, the tab 1 and
  // "Ctrl+O" 6, together 15.
  EXPECT_EQ(GetMenuString(bar, 100, nullptr, 0, MF_BYCOMMAND), 15);
  DestroyMenu(bar);
  // Destroying the bar has taken the attached File menu with it, so its handle is no longer a
  // menu.
  EXPECT_FALSE(IsMenu(file));
}

TEST_F(MenuTest, ModifyKeepsThePlaceAndInsertGoesBeforeTheItem) {
  const HMENU bar = BuildBar();
  const HMENU file = GetSubMenu(bar, 0);
  const UINT state = GetMenuState(bar, 101, MF_BYCOMMAND);
  // The old state is passed along with the new text because ModifyMenu replaces the flags as well;
  // leaving it out would reset a grayed or checked item.
  EXPECT_TRUE(ModifyMenu(bar, 101, MF_BYCOMMAND | state, 101, "Save &As"));
  EXPECT_EQ(GetMenuItemText(file, 1, MF_BYPOSITION), "Save &As");
  EXPECT_TRUE(InsertMenu(file, 101, MF_BYCOMMAND | MF_STRING, 102, "Close"));
  EXPECT_EQ(GetMenuItemID(file, 1), 102u);
  EXPECT_EQ(GetMenuItemID(file, 2), 101u);
  // A position past the end appends, so 99 puts the item last.
  EXPECT_TRUE(InsertMenu(file, 99, MF_BYPOSITION | MF_STRING, 103, "Last"));
  EXPECT_EQ(GetMenuItemID(file, GetMenuItemCount(file) - 1), 103u);
  EXPECT_TRUE(DeleteMenu(file, 102, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemID(file, 1), 101u);
  EXPECT_FALSE(DeleteMenu(file, 102, MF_BYCOMMAND));
  DestroyMenu(bar);
}

// Lays 16-bit words out low byte first, as menu and accelerator resources store them. The word
// 0x20AC becomes the bytes AC 20.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> out;
  for (uint16_t word : words) {
    out.push_back(static_cast<uint8_t>(word & 0xFF));
    out.push_back(static_cast<uint8_t>(word >> 8));
  }
  return out;
}

TEST_F(MenuTest, ResourceTemplatesBuildMenusAndCutTemplatesAreRefused) {
  // POPUP "F" { MENUITEM "O", 7; MENUITEM SEPARATOR }  MENUITEM "H", 9
  const std::vector<uint8_t> bytes =
      Words({0, 0, MF_POPUP, 'F', 0, 0, 7, 'O', 0, MF_END, 0, 0, MF_END, 9, 'H', 0});
  // After two header words, a popup entry has flags and text but no id, while an ordinary item has
  // flags, id and text. MF_END closes a level: once on the separator inside F and once on H.
  const HMENU menu = LoadMenuIndirect(bytes);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  const HMENU popup = GetSubMenu(menu, 0);
  EXPECT_EQ(GetMenuItemText(menu, 0, MF_BYPOSITION), "F");
  EXPECT_EQ(GetMenuItemID(popup, 0), 7u);
  EXPECT_EQ(GetMenuState(popup, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  EXPECT_EQ(GetMenuItemID(menu, 1), 9u);
  // The template is 16 words, 32 bytes. Cutting it at each length from 0 to 31 must give null,
  // never a menu built from the part that could be read.
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_EQ(LoadMenuIndirect(std::span(bytes.data(), cut)), nullptr) << cut;
}

TEST_F(MenuTest, TemplateTextsBecomeTheProgramsSingleByteCharacters) {
  // MENUITEM "5 €…", 7 (MF_END) — the euro sign and the ellipsis are single bytes in the program.
  const std::vector<uint8_t> bytes = Words({0, 0, MF_END, 7, '5', ' ', 0x20AC, 0x2026, 0x4E2D, 0});
  const HMENU menu = LoadMenuIndirect(bytes);
  ASSERT_NE(menu, nullptr);
  // In Windows-1252 the euro sign is 0x80 and the ellipsis 0x85. The last character, 0x4E2D, has
  // no single byte there and becomes a question mark.
  EXPECT_EQ(GetMenuItemText(menu, 0, MF_BYPOSITION), "5 \x80\x85?");
  DestroyMenu(menu);
}

TEST_F(MenuTest, MenusAndAcceleratorsComeFromResourceModules) {
  const std::vector<uint8_t> menu = Words({0, 0, MF_POPUP | MF_END, 'F', 0, MF_END, 7, 'O', 0});
  // An accelerator entry is four words: flags, key, command and padding. The bit 0x80 marks the
  // last entry.
  const std::vector<uint8_t> keys = Words({FVIRTKEY | 0x80, VK_F1, 7, 0});
  // The entries point into the two vectors above, which stay alive until the module is
  // unregistered. Types 4 and 9 are the standard numbers for menus and accelerators.
  const ResourceEntry entries[] = {
      {nullptr, 4, nullptr, 20000, menu.data(), static_cast<uint32_t>(menu.size())},
      {nullptr, 9, "SHELL", 0, keys.data(), static_cast<uint32_t>(keys.size())}};
  RegisterResourceModule(ResourceModuleTable{"menus-test.dll", entries, 2});
  const HMODULE module = LoadResourceLibrary("menus-test.dll");
  const HMENU loaded = LoadMenu(module, MAKEINTRESOURCEA(20000));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(loaded, 0), 0), 7u);
  EXPECT_EQ(LoadMenu(module, MAKEINTRESOURCEA(20001)), nullptr);
  // The resource is registered as "SHELL" and asked for as "shell": names are compared without
  // regard to case.
  const HACCEL table = LoadAccelerators(module, "shell");
  ASSERT_NE(table, nullptr);
  // With no output array the call copies nothing and returns the number of entries.
  EXPECT_EQ(CopyAcceleratorTable(table, nullptr, 0), 1);
  DestroyAcceleratorTable(table);
  DestroyMenu(loaded);
  UnregisterResourceModule("menus-test.dll");
}

TEST_F(MenuTest, APopupMenuAnsweredByKeysPostsTheCommand) {
  const HWND window = TopLevel(0, 0, 300, 300);
  const HMENU bar = BuildBar();
  const HMENU file = GetSubMenu(bar, 0);
  // Graying Open shows that the arrow keys still stop on a disabled item: the first Down selects
  // it and the second reaches Save.
  EnableMenuItem(bar, 100, MF_GRAYED);
  int32_t step = 0;
  SetIdleScript([&] {
    if (step++ > 0) return false;
    InjectKeyStroke(VK_DOWN);  // Open (grayed, still selectable for the eye)
    InjectKeyStroke(VK_DOWN);  // Save
    InjectKeyStroke(VK_RETURN);
    return true;
  });
  Pump();
  Log().Clear();
  // Without TPM_RETURNCMD the choice is posted to the window, so the command is looked for only
  // after the next Pump.
  EXPECT_TRUE(TrackPopupMenu(file, 0, 10, 10, 0, window, nullptr));
  EXPECT_EQ(Log().Of(window).front(), WM_ENTERMENULOOP);
  const auto init = Log().All(WM_INITMENUPOPUP);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(reinterpret_cast<HMENU>(init[0].wParam), file);
  const auto selects = Log().All(WM_MENUSELECT);
  ASSERT_GE(selects.size(), 3u);
  // The first selection is Open and the second Save, one for each Down key.
  EXPECT_EQ(LOWORD(selects[1].wParam), 101);
  EXPECT_EQ(HIWORD(selects.back().wParam), 0xFFFF);  // the menu closed
  Pump();
  const auto commands = Log().All(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), 101);
  // A high word of 0 marks a command from a menu; an accelerator sends 1 there.
  EXPECT_EQ(HIWORD(commands[0].wParam), 0);
  EXPECT_EQ(GetActivePopupMenuWindow(), nullptr);
  DestroyMenu(bar);
}

TEST_F(MenuTest, APopupMenuClosedByEscapeOrAGrayedChoiceCommandsNothing) {
  const HWND window = TopLevel(0, 0, 300, 300);
  const HMENU bar = BuildBar();
  EnableMenuItem(bar, 100, MF_GRAYED);
  // Down selects the grayed Open and Return on it chooses nothing, so the menu is still there for
  // Escape to close.
  std::vector<int32_t> keys{VK_DOWN, VK_RETURN, VK_ESCAPE};
  SetIdleScript([&] {
    if (keys.empty()) return false;
    InjectKeyStroke(keys.front());
    keys.erase(keys.begin());
    return true;
  });
  EXPECT_FALSE(TrackPopupMenu(GetSubMenu(bar, 0), TPM_RETURNCMD, 0, 0, 0, window, nullptr));
  Pump();
  EXPECT_TRUE(Log().All(WM_COMMAND).empty());
  DestroyMenu(bar);
}

TEST_F(MenuTest, AMouseClickOnTheMenuBarOpensItsMenuAndChoosesAnItem) {
  const HWND window = TopLevel(0, 0, 300, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  const HMENU bar = BuildBar();
  SetMenu(window, bar);
  RECT client;
  GetClientRect(window, &client);
  // The menu bar takes its height from the client area, along with the caption and the upper and
  // lower borders.
  EXPECT_EQ(client.bottom, 300 - 2 * GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION) -
                               GetSystemMetrics(SM_CYMENU));
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  // The Edit title sits after "File"; its menu opens below it with Undo first.
  const POINT edit{origin.x + 50, origin.y - 5};
  int32_t step = 0;
  SetIdleScript([&] {
    ++step;
    if (step == 1) {
      InjectMouseButton(MouseButton::kLeft, true, edit);
      InjectMouseButton(MouseButton::kLeft, false, edit);
      return true;
    }
    if (step == 2) {
      const HWND popup = GetActivePopupMenuWindow();
      // Returning false reports that no input was made; without an open popup there is nothing to
      // click.
      if (!popup) return false;
      RECT area;
      GetWindowRect(popup, &area);
      const POINT undo{area.left + 10, area.top + 5};
      InjectMouseMove(undo);
      InjectMouseButton(MouseButton::kLeft, true, undo);
      InjectMouseButton(MouseButton::kLeft, false, undo);
      return true;
    }
    return false;
  });
  MSG message;
  // The menu is tracked inside DispatchMessage, and the posted command reaches this loop only
  // after the menu has closed.
  while (GetMessage(&message, nullptr, 0, 0) > 0) {
    DispatchMessage(&message);
    if (message.message == WM_COMMAND) break;
  }
  const auto commands = Log().All(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), 200);
  EXPECT_FALSE(Log().All(WM_INITMENU).empty());
  const auto init = Log().All(WM_INITMENUPOPUP);
  ASSERT_EQ(init.size(), 1u);
  // The low word of lParam is the position, within its parent, of the item that opens the menu.
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(init[0].lParam)), 1);  // Edit is bar position 1
}

// Runs the message loop, taking one step of what the user does on each idle turn, until the
// steps are done and everything they caused has run.
void RunSteps(std::vector<std::function<void()>> steps) {
  size_t next = 0;
  SetIdleScript([&] {
    if (next < steps.size()) {
      // The index moves on before the step runs, so a step that makes the loop idle again
      // continues with the next one and does not repeat itself.
      steps[next++]();
    } else {
      // WM_QUIT is handed out only when no other posted message is waiting, so what the last step
      // caused is still dispatched.
      PostQuitMessage(0);
    }
    return true;
  });
  MSG message;
  while (GetMessage(&message, nullptr, 0, 0) > 0)
    DispatchMessage(&message);
  // The script refers to steps and next, which end with this function.
  SetIdleScript(nullptr);
}

// The positions of the bar's menus opened so far, in order.
std::vector<int32_t> OpenedBarMenus() {
  std::vector<int32_t> positions;
  for (const LoggedMessage& entry : MessageLog::Get().All(WM_INITMENUPOPUP))
    positions.push_back(LOWORD(static_cast<uintptr_t>(entry.lParam)));
  return positions;
}

TEST_F(MenuTest, TheFirstPressOnATitleOfAnInactiveFrameOpensItsMenu) {
  const HWND frame = TopLevel(0, 0, 300, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetMenu(frame, BuildBar());
  const HWND other = TopLevel(400, 0, 200, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // The window made last is the active one, so the frame with the menu starts out inactive, as the
  // test requires.
  ASSERT_EQ(GetActiveWindow(), other);
  // The rectangle is in screen coordinates, which the injected mouse input takes as well.
  const RECT edit = MenuBarItemRect(frame, 1);
  const POINT title{(edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2};
  HWND popup = nullptr;
  HWND activeWhileOpen = nullptr;
  RunSteps({[&] {
              InjectMouseMove(title);
              InjectMouseButton(MouseButton::kLeft, true, title);
              InjectMouseButton(MouseButton::kLeft, false, title);
            },
            [&] {
              popup = GetActivePopupMenuWindow();
              activeWhileOpen = GetActiveWindow();
              InjectKeyStroke(VK_ESCAPE);
            }});
  EXPECT_NE(popup, nullptr) << "the press only activated the frame";
  EXPECT_EQ(OpenedBarMenus(), std::vector<int32_t>{1});
  EXPECT_EQ(activeWhileOpen, frame);
  EXPECT_EQ(GetActivePopupMenuWindow(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr) << "the closed menu kept the mouse";
}

TEST_F(MenuTest, APressOnAnotherTitleWhileAMenuIsOpenOpensThatTitlesMenu) {
  const HWND frame = TopLevel(0, 0, 300, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetMenu(frame, BuildBar());
  const auto titlePoint = [frame](int32_t position) {
    const RECT rect = MenuBarItemRect(frame, position);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  };
  const auto click = [](POINT at) {
    InjectMouseMove(at);
    InjectMouseButton(MouseButton::kLeft, true, at);
    InjectMouseButton(MouseButton::kLeft, false, at);
  };
  std::vector<RECT> popups;
  const auto notePopup = [&] {
    // The rectangle stays all zero when no popup is open, so equal left and right edges later mean
    // that the menu was closed.
    RECT area{};
    if (const HWND popup = GetActivePopupMenuWindow()) GetWindowRect(popup, &area);
    popups.push_back(area);
  };
  RunSteps({[&] { click(titlePoint(0)); },  // File opens
            [&] {
              notePopup();
              click(titlePoint(1));  // one click on Edit: File closes, Edit opens
            },
            [&] {
              notePopup();
              click(titlePoint(1));  // a click on the open menu's own title closes it
            },
            notePopup});
  // Two openings are expected from three clicks: the third click, on the title of the open menu,
  // only closes it.
  EXPECT_EQ(OpenedBarMenus(), (std::vector<int32_t>{0, 1}));
  ASSERT_EQ(popups.size(), 3u);
  EXPECT_EQ(popups[0].left, MenuBarItemRect(frame, 0).left);
  EXPECT_EQ(popups[1].left, MenuBarItemRect(frame, 1).left) << "Edit's menu did not open";
  EXPECT_EQ(popups[2].right, popups[2].left) << "the menu stayed open";
  EXPECT_TRUE(Log().All(WM_COMMAND).empty());
  EXPECT_EQ(GetCapture(), nullptr);
}

// A greyed title whose menu offers nothing to choose (a program's Input menu with nothing
// selected) opens nothing; one whose items can still be chosen opens as before.
TEST_F(MenuTest, APressOnAGreyedTitleOpensNothing) {
  const HWND frame = TopLevel(0, 0, 300, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  const HMENU bar = BuildBar();
  SetMenu(frame, bar);
  EnableMenuItem(bar, 1, MF_BYPOSITION | MF_GRAYED);
  const HMENU items = GetSubMenu(bar, 1);
  // Graying the title alone would not be enough, since a grayed title still opens while its menu
  // has an item to choose.
  for (int32_t i = 0; i < GetMenuItemCount(items); ++i)
    EnableMenuItem(items, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED);
  const RECT edit = MenuBarItemRect(frame, 1);
  const POINT title{(edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2};
  // Whether a click on the title opened a menu (closed again by Escape).
  const auto clickOpens = [&] {
    HWND popup = nullptr;
    RunSteps({[&] {
                InjectMouseMove(title);
                InjectMouseButton(MouseButton::kLeft, true, title);
                InjectMouseButton(MouseButton::kLeft, false, title);
              },
              [&] {
                popup = GetActivePopupMenuWindow();
                if (popup) InjectKeyStroke(VK_ESCAPE);
              }});
    return popup != nullptr;
  };
  EXPECT_FALSE(clickOpens()) << "a greyed title opened a menu";
  // No WM_INITMENUPOPUP was sent either, so the menu was not opened and closed again between the
  // two steps.
  EXPECT_TRUE(OpenedBarMenus().empty());
  EXPECT_EQ(GetCapture(), nullptr);
  EnableMenuItem(items, 0, MF_BYPOSITION | MF_ENABLED);
  EXPECT_TRUE(clickOpens()) << "a greyed title whose menu offers a choice opened nothing";
}

// Runs a popup menu answering with its command, pressing the keys one idle turn at a time;
// `open` receives, for each key, whether the menu was still open before it was pressed.
UINT TrackWithKeys(HWND window, HMENU menu, std::vector<int32_t> keys, std::vector<bool>* open) {
  size_t next = 0;
  SetIdleScript([&] {
    if (next >= keys.size()) return false;
    // Recorded before the key is pressed, so the entry tells whether the keys so far had left the
    // menu open.
    if (open) open->push_back(GetActivePopupMenuWindow() != nullptr);
    InjectKeyStroke(keys[next++]);
    return true;
  });
  const auto chosen =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, window, nullptr));
  SetIdleScript(nullptr);
  return chosen;
}

TEST_F(MenuTest, EnterChoosesOnlyAnEnabledSelectionAndClosesAMenuWithoutOne) {
  const HWND window = TopLevel(0, 0, 200, 200);
  const HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING | MF_GRAYED, 1, "Grayed");
  AppendMenu(menu, MF_STRING, 2, "Plain");
  // Enter on the grayed item leaves the menu open; the next item is then chosen.
  std::vector<bool> open;
  // The first Down selects grayed item 1 and Return leaves the menu open; the second Down moves to
  // item 2, which Return then chooses.
  EXPECT_EQ(TrackWithKeys(window, menu, {VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN}, &open), 2u);
  EXPECT_EQ(open, (std::vector<bool>{true, true, true, true}));
  // Enter with nothing selected closes the menu: the Escape meant to close it is never needed.
  open.clear();
  EXPECT_EQ(TrackWithKeys(window, menu, {VK_RETURN, VK_ESCAPE}, &open), 0u);
  // A single entry means that only Return was pressed: the menu had closed before the script came
  // to Escape.
  EXPECT_EQ(open, (std::vector<bool>{true}));
  DestroyMenu(menu);
}

TEST_F(MenuTest, ArrowsInAOneItemMenuSelectItsItem) {
  const HWND window = TopLevel(0, 0, 200, 200);
  const HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 7, "Only");
  EXPECT_EQ(TrackWithKeys(window, menu, {VK_DOWN, VK_RETURN}, nullptr), 7u);
  EXPECT_EQ(TrackWithKeys(window, menu, {VK_UP, VK_RETURN}, nullptr), 7u);
  // Moving past either end comes back to the only item, so the selection does not vanish and
  // Return still finds it.
  EXPECT_EQ(TrackWithKeys(window, menu, {VK_DOWN, VK_DOWN, VK_UP, VK_RETURN}, nullptr), 7u);
  DestroyMenu(menu);
}

// Runs a popup menu answering with its command; on each idle turn the next step acts when it
// answers true, and answers false while what it waits for has not come yet.
UINT TrackWithSteps(HWND window, HMENU menu, std::vector<std::function<bool()>> steps) {
  size_t next = 0;
  SetIdleScript([&] {
    // A step that answers false is tried again on a later idle turn. This lets steps wait for
    // things that come by timer, such as a submenu opening under the resting pointer.
    if (next >= steps.size() || !steps[next]()) return false;
    ++next;
    return true;
  });
  const auto chosen =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, window, nullptr));
  SetIdleScript(nullptr);
  // Guards against a menu that closes early, where the command returned would say nothing about
  // the steps not taken.
  EXPECT_EQ(next, steps.size()) << "the menu closed before every step was taken";
  return chosen;
}

TEST_F(MenuTest, ASubmenuOpensBesideItsItemWhileItsMenuStaysOpen) {
  const HWND window = TopLevel(0, 0, 300, 300);
  const HMENU bar = BuildBar();
  const HMENU file = GetSubMenu(bar, 0);
  // The offset of Recent within the popup is taken from the layout code, so the test does not
  // depend on row heights.
  const int32_t recentTop = PopupMenuItemTop(*FindMenuRecord(file), 3);
  HWND filePopup = nullptr;
  RECT fileArea{};
  RECT recentArea{};
  // Recent counts as shown when the active popup is a window other than File's, so filePopup must
  // be noted in the first step.
  const auto recentShown = [&] {
    const HWND popup = GetActivePopupMenuWindow();
    return popup != nullptr && popup != filePopup;
  };
  const UINT chosen = TrackWithSteps(
      window, file,
      {[&] {
         filePopup = GetActivePopupMenuWindow();
         GetWindowRect(filePopup, &fileArea);
         // Three Downs pass Open and Save and land on Recent, because the separator between them
         // is skipped. Right then opens the submenu.
         for (const int32_t key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT}) InjectKeyStroke(key);
         return true;
       },
       [&] {
         if (!recentShown()) return false;
         GetWindowRect(GetActivePopupMenuWindow(), &recentArea);
         InjectKeyStroke(VK_LEFT);
         return true;
       },
       [&] {
         // Waits until Left has closed the submenu; moving the pointer earlier would not show that
         // it can be opened again.
         if (recentShown()) return false;
         // The pointer resting on Recent opens it again.
         InjectMouseMove({fileArea.left + 10, fileArea.top + recentTop + 5});
         return true;
       },
       [&] {
         if (!recentShown()) return false;
         const POINT clear{recentArea.left + 10, recentArea.top + 5};
         InjectMouseMove(clear);
         InjectMouseButton(MouseButton::kLeft, true, clear);
         InjectMouseButton(MouseButton::kLeft, false, clear);
         return true;
       }});
  EXPECT_EQ(chosen, 110u);
  EXPECT_EQ(recentArea.left, fileArea.right);
  // The submenu starts at File's right edge and level with the item that opens it.
  EXPECT_EQ(recentArea.top, fileArea.top + recentTop);
  const auto init = Log().All(WM_INITMENUPOPUP);
  ASSERT_EQ(init.size(), 3u);  // File, and Recent twice
  EXPECT_EQ(reinterpret_cast<HMENU>(init[1].wParam), GetSubMenu(file, 3));
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(init[1].lParam)), 3);
  EXPECT_FALSE(IsWindow(filePopup));
  DestroyMenu(bar);
}

TEST_F(MenuTest, RemovingALaterItemRemovesExactlyThatItem) {
  const HMENU menu = CreatePopupMenu();
  const HMENU sub = CreatePopupMenu();
  AppendMenu(sub, MF_STRING, 50, "Inner");
  for (UINT id = 1; id <= 4; ++id)
    AppendMenu(menu, MF_STRING, id, ("Item " + std::to_string(id)).c_str());
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Sub");
  auto ids = [menu] {
    std::vector<UINT> out;
    for (int32_t i = 0; i < GetMenuItemCount(menu); ++i)
      out.push_back(GetMenuItemID(menu, i));
    return out;
  };
  EXPECT_TRUE(RemoveMenu(menu, 2, MF_BYPOSITION));
  // Position 2 held item 3, so 1, 2, 4 and the submenu remain; a submenu item answers
  // kMenuNotFound instead of an id.
  EXPECT_EQ(ids(), (std::vector<UINT>{1, 2, 4, kMenuNotFound}));
  EXPECT_EQ(GetMenuItemText(menu, 2, MF_BYPOSITION), "Item 4");
  EXPECT_TRUE(RemoveMenu(menu, 4, MF_BYCOMMAND));
  EXPECT_EQ(ids(), (std::vector<UINT>{1, 2, kMenuNotFound}));
  // Three items are left, so position 3 is one past the last.
  EXPECT_FALSE(RemoveMenu(menu, 3, MF_BYPOSITION));  // past the end: nothing changes
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  // Removing a submenu item keeps the submenu; deleting it destroys it.
  EXPECT_TRUE(RemoveMenu(menu, 2, MF_BYPOSITION));
  // RemoveMenu only detaches the submenu, which is why the same handle can be attached again
  // before DeleteMenu destroys it.
  EXPECT_TRUE(IsMenu(sub));
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Sub");
  EXPECT_TRUE(DeleteMenu(menu, 2, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_EQ(ids(), (std::vector<UINT>{1, 2}));
  DestroyMenu(menu);
}

TEST_F(MenuTest, RedrawingTheMenuBarRepaintsTheFrame) {
  const HWND window = TopLevel(0, 0, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  const HMENU bar = BuildBar();
  SetMenu(window, bar);
  Pump();
  Log().Clear();
  Pump();
  // Makes sure that an idle window sends no WM_NCPAINT by itself, so the one seen later comes from
  // DrawMenuBar.
  EXPECT_TRUE(Log().All(WM_NCPAINT).empty());  // nothing to repaint
  // A longer title shows once the bar is redrawn.
  const RECT edit = MenuBarItemRect(window, 1);
  RECT frame;
  GetWindowRect(window, &frame);
  const int32_t y = (edit.top + edit.bottom) / 2 - frame.top;
  // Reads 120 pixels along the middle of the bar from the left edge of Edit, far enough to cross
  // the letters that the longer title adds.
  auto barRow = [&] {
    std::vector<uint32_t> row;
    for (int32_t x = edit.left - frame.left; x < edit.left - frame.left + 120; ++x)
      row.push_back(GetWindowSurface(window)->Pixel(x, y));
    return row;
  };
  const std::vector<uint32_t> before = barRow();
  ModifyMenu(bar, 1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(GetSubMenu(bar, 1)),
             "&Edit Everything Here");
  // After changing a bar that is on show, the program has to ask for it to be redrawn.
  EXPECT_TRUE(DrawMenuBar(window));
  Pump();
  EXPECT_FALSE(Log().All(WM_NCPAINT).empty());
  EXPECT_NE(barRow(), before);
  EXPECT_EQ(MenuBarDrawCount(window), 1);
}

TEST_F(MenuTest, AcceleratorsCommandUnlessTheirItemIsDisabled) {
  const HWND window = TopLevel(0, 0, 100, 100);
  const HMENU bar = BuildBar();
  SetMenu(window, bar);
  const ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'O', 100}, {FVIRTKEY, VK_F1, 300}};
  const HACCEL table = CreateAcceleratorTable(entries, 2);
  Pump();
  Log().Clear();
  // Control goes down before the key and up after it, because TranslateAccelerator looks at the
  // keyboard state belonging to the key message.
  const auto press = [&](bool control, int32_t key) {
    if (control) InjectKey(VK_CONTROL, true);
    InjectKeyStroke(key);
    if (control) InjectKey(VK_CONTROL, false);
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
      if (!TranslateAccelerator(window, table, &message)) DispatchMessage(&message);
  };
  press(true, 'O');
  press(false, 'O');  // without Control: an ordinary key
  press(false, VK_F1);
  EnableMenuItem(bar, 100, MF_GRAYED);
  press(true, 'O');
  std::vector<uint32_t> commands;
  for (const LoggedMessage& entry : Log().All(WM_COMMAND))
    commands.push_back(static_cast<uint32_t>(entry.wParam));
  // The high word 1 marks an accelerator: 0x10064 is command 100 and 0x1012C is 300. F1 works
  // although no menu item has command 300, and the second Ctrl+O is missing because Open is
  // grayed.
  EXPECT_EQ(commands, (std::vector<uint32_t>{0x10064, 0x1012C}));
  DestroyAcceleratorTable(table);
}

TEST_F(MenuTest, AcceleratorResourcesNeedTheirClosingEntry) {
  const std::vector<uint8_t> bytes = Words({FVIRTKEY, 'S', 101, 0, FVIRTKEY | 0x80, VK_F1, 7, 0});
  const HACCEL table = LoadAcceleratorsIndirect(bytes);
  ASSERT_NE(table, nullptr);
  ACCEL out[4];
  ASSERT_EQ(CopyAcceleratorTable(table, out, 4), 2);
  // The closing bit 0x80 belongs to the resource format and is gone from the loaded entry.
  EXPECT_EQ(out[1].fVirt, FVIRTKEY);
  EXPECT_EQ(out[1].cmd, 7);
  // One entry takes 8 bytes, so 12 bytes cut the second in half and the closing mark is never
  // reached.
  EXPECT_EQ(LoadAcceleratorsIndirect(std::span(bytes.data(), 12)), nullptr);
}

}  // namespace

namespace {

// Makes a 16 by 16 bitmap of one colour, which the caller has to delete.
HBITMAP SolidBitmap(COLORREF colour) {
  const HDC dc = CreateCompatibleDC(nullptr);
  const HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 16, 16);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  const HBRUSH brush = CreateSolidBrush(colour);
  const RECT all{0, 0, 16, 16};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  // The bitmap must leave the device context before it is returned, because a bitmap can be
  // selected into only one at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

// An item with images shows the one for its state in the check column, in place of the check
// mark; an item without keeps its check mark.
TEST_F(MenuTest, AMenuThatWouldRunOffTheScreenIsMovedBackOntoIt) {
  SetScreenSize(400, 300);
  const HWND window = TopLevel(0, 0, 300, 300);
  const HMENU menu = CreatePopupMenu();
  for (UINT item = 1; item <= 8; ++item) AppendMenu(menu, MF_STRING, item, "An item");
  // Where the menu opened for a place asked for; Escape closes it.
  const auto openedAt = [&](int32_t x, int32_t y) {
    RECT place{};
    bool seen = false;
    SetIdleScript([&] {
      const HWND popup = GetActivePopupMenuWindow();
      // The popup is measured once; without the flag, a further idle turn before it closes would
      // inject a second Escape.
      if (popup == nullptr || seen) return false;
      GetWindowRect(popup, &place);
      seen = true;
      InjectKeyStroke(VK_ESCAPE);
      return true;
    });
    TrackPopupMenu(menu, TPM_RETURNCMD, x, y, 0, window, nullptr);
    SetIdleScript(nullptr);
    EXPECT_TRUE(seen);
    return place;
  };
  const RECT corner = openedAt(380, 250);
  const RECT inside = openedAt(20, 30);
  // The screen size is shared by the tests, so it is put back before the results are checked.
  SetScreenSize(1280, 800);
  // Near the bottom right corner it ends at the screen's edges, as large as ever.
  EXPECT_EQ(corner.right, 400);
  EXPECT_EQ(corner.bottom, 300);
  // The menu was moved, not cut: it is as tall as where it had room.
  EXPECT_EQ(corner.bottom - corner.top, inside.bottom - inside.top);
  // Where it fits it opens where it was asked to.
  EXPECT_EQ(inside.left, 20);
  EXPECT_EQ(inside.top, 30);
  DestroyMenu(menu);
}

// A frame standing low on a short screen: its menus do not fit below their titles.
class LowFrameMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    SetScreenSize(400, 300);
  }
  void TearDown() override {
    // The usual size is restored before the base class tears down, so that later tests do not
    // inherit the short screen.
    SetScreenSize(1280, 800);
    MenuTest::TearDown();
  }
  // A frame whose menu bar stands `barTop` pixels down, with one title opening `items` items
  // numbered from 1.
  HWND FrameWithMenu(int32_t barTop, UINT items) {
    // The bar lies below the top border and the caption, so the window starts higher by both. Its
    // height of 300 - top then brings it down to the screen's bottom edge.
    const int32_t top = barTop - GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION);
    const HWND frame = TopLevel(0, top, 300, 300 - top, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    const HMENU bar = CreateMenu();
    const HMENU menu = CreatePopupMenu();
    for (UINT item = 1; item <= items; ++item) AppendMenu(menu, MF_STRING, item, "An item");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "&World");
    SetMenu(frame, bar);
    return frame;
  }
  static POINT Middle(const RECT& rect) {
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }
  static RECT OpenPopup() {
    RECT area{};
    if (const HWND popup = GetActivePopupMenuWindow()) GetWindowRect(popup, &area);
    return area;
  }
};

// A person's click on the title (press, release, the pointer still) opens the menu above the
// title, whole, and the release chooses nothing; a move onto an item makes its release a choice.
TEST_F(LowFrameMenuTest, AMenuWithoutRoomBelowOpensAboveItsTitleAndTheOpeningReleaseChoosesNothing) {
  // The bar starts at y = 240 on a screen 300 high, which leaves less than 60 pixels below it but
  // plenty above.
  const HWND frame = FrameWithMenu(240, 8);
  const RECT title = MenuBarItemRect(frame, 0);
  const POINT at = Middle(title);
  RECT opened{};
  RECT afterRelease{};
  RunSteps({[&] {
              InjectMouseMove(at);
              InjectMouseButton(MouseButton::kLeft, true, at);
            },
            [&] {
              // The press and the release come in separate steps, so the menu is seen while the
              // button is still down.
              opened = OpenPopup();
              InjectMouseButton(MouseButton::kLeft, false, at);
            },
            [&] {
              afterRelease = OpenPopup();
              const POINT item{opened.left + 20, opened.top + 15};
              InjectMouseMove(item);
              InjectMouseButton(MouseButton::kLeft, true, item);
              InjectMouseButton(MouseButton::kLeft, false, item);
            }});
  EXPECT_EQ(opened.bottom, title.top) << "the menu covers its title";
  // The popup is eight rows high plus one pixel of border above and below.
  EXPECT_EQ(opened.bottom - opened.top, 8 * kMenuItemHeight + 2) << "the menu was cut";
  EXPECT_EQ(afterRelease.bottom, title.top) << "the opening click's release closed the menu";
  const auto commands = Log().All(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  // The later press and release on the first row give command 1. A single command in the log shows
  // that the opening release had chosen nothing.
  EXPECT_EQ(LOWORD(commands[0].wParam), 1);
}

// A menu taller than either room is cut to the larger one and scrolls: the keys bring the
// item they select into view, the wheel moves the items under the pointer.
TEST_F(LowFrameMenuTest, AMenuTallerThanTheRoomIsCutAndScrolls) {
  const HWND frame = FrameWithMenu(120, 30);
  const RECT title = MenuBarItemRect(frame, 0);
  RECT opened{};
  UINT byKeys = 0;
  SetIdleScript([&] {
    if (!GetActivePopupMenuWindow()) return false;
    opened = OpenPopup();
    InjectKeyStroke(VK_UP);  // from no selection: the last item
    InjectKeyStroke(VK_RETURN);
    return true;
  });
  // The title is passed as the area to keep clear, and the menu is asked for at its lower left
  // corner, as the bar itself would open it.
  byKeys = static_cast<UINT>(
      TrackPopupMenu(GetSubMenu(GetMenu(frame), 0), TPM_RETURNCMD, title.left, title.bottom, 0,
                     frame, &title));
  SetIdleScript(nullptr);
  EXPECT_EQ(opened.bottom, 300) << "cut to the room below, the larger one";
  EXPECT_EQ(opened.top, title.bottom);
  EXPECT_EQ(byKeys, 30u);
  // Two notches down, then a click on the first row shown.
  UINT byWheel = 0;
  int32_t step = 0;
  SetIdleScript([&] {
    if (!GetActivePopupMenuWindow() || ++step > 2) return false;
    // The row starts one pixel below the popup's edge because of the border, and half a row more
    // reaches its middle.
    const POINT row{opened.left + 20, opened.top + 1 + kMenuItemHeight / 2};
    if (step == 1) {
      InjectMouseMove(row);
      // A notch is 120 and a negative amount turns the wheel towards the user, which moves the
      // list down.
      InjectMouseWheel(row, -2 * 120);
    } else {
      InjectMouseButton(MouseButton::kLeft, true, row);
      InjectMouseButton(MouseButton::kLeft, false, row);
    }
    return true;
  });
  byWheel = static_cast<UINT>(
      TrackPopupMenu(GetSubMenu(GetMenu(frame), 0), TPM_RETURNCMD, title.left, title.bottom, 0,
                     frame, &title));
  SetIdleScript(nullptr);
  // Three items a notch make six, so the first row shown holds item 7.
  EXPECT_EQ(byWheel, 7u) << "two notches scroll six items";
}

TEST_F(MenuTest, ItemImagesShowForTheirStateInPlaceOfTheCheckMark) {
  const HWND window = TopLevel(0, 0, 300, 300);
  const HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 1, "Plain");
  AppendMenu(menu, MF_STRING, 2, "Chosen");
  AppendMenu(menu, MF_STRING | MF_CHECKED, 3, "Checked");
  const HBITMAP red = SolidBitmap(RGB(255, 0, 0));
  const HBITMAP green = SolidBitmap(RGB(0, 255, 0));
  // The first image is for the unchecked state and the second for the checked one, so plain item 1
  // must show red and checked item 2 green.
  SetMenuItemBitmaps(menu, 1, MF_BYCOMMAND, red, green);
  SetMenuItemBitmaps(menu, 2, MF_BYCOMMAND, red, green);
  CheckMenuItem(menu, 2, MF_CHECKED);
  // The middle of the check column of each row, and a pixel of its text column.
  std::vector<uint32_t> column;
  uint32_t textSide = 0;
  SetIdleScript([&] {
    const HWND popup = GetActivePopupMenuWindow();
    if (popup == nullptr || !column.empty()) return false;
    // Paints the popup at once; otherwise its surface might not hold the rows yet when the pixels
    // are read.
    UpdateWindow(popup);
    RECT frame;
    GetWindowRect(popup, &frame);
    POINT client{0, 0};
    ClientToScreen(popup, &client);
    // The surface starts at the window's corner and includes the border, so the client's offset
    // within the window is added to each position.
    const int32_t left = client.x - frame.left;
    const int32_t top = client.y - frame.top;
    for (int32_t row = 0; row < 3; ++row)
      column.push_back(GetWindowSurface(popup)->Pixel(
          left + kMenuCheckColumn / 2, top + row * kMenuItemHeight + kMenuItemHeight / 2));
    // One pixel to the right of the check column shows that the image does not spill into the
    // text.
    textSide = GetWindowSurface(popup)->Pixel(left + kMenuCheckColumn + 1, top + 2);
    InjectKeyStroke(VK_ESCAPE);
    return true;
  });
  TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, window, nullptr);
  SetIdleScript(nullptr);
  ASSERT_EQ(column.size(), 3u);
  // Surface pixels have red in the high byte, unlike a COLORREF, where RGB(255, 0, 0) is 0x0000FF.
  EXPECT_EQ(column[0], 0xFF0000u);
  EXPECT_EQ(column[1], 0x00FF00u);
  EXPECT_NE(column[2], 0xFF0000u);
  EXPECT_NE(column[2], 0x00FF00u);
  EXPECT_NE(textSide, 0xFF0000u);
  DestroyMenu(menu);
  // A menu does not own its item images, so they are deleted separately, once the menu that uses
  // them is gone.
  DeleteObject(red);
  DeleteObject(green);
}

}  // namespace
