// The multiple-document client, window placement and the clipboard-viewer chain, driven by
// messages as a frame and its document windows send them.

#include <string>
#include <vector>

#include "platform/win32/Clipboard.h"
#include "platform/win32/Input.h"
#include "platform/win32/Mdi.h"
#include "platform/win32/Menu.h"
#include "platform/win32/WindowPlacement.h"
#include "platform/win32/WindowPresenter.h"
#include "platform/win32/WindowRegion.h"
#include "tests/platform/win32/WindowTestSupport.h"

namespace {

// Holds a frame with an MDI client filling it. The document windows log their messages before
// default handling, so a test can check who was told of an activation and in which order.
class MdiTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterMdiClientClass();
    WNDCLASS childClass;
    // The lambda captures nothing, which is what lets it serve as a window procedure; it therefore
    // reaches the log through MessageLog::Get() and not through the fixture.
    childClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      MessageLog::Get().entries.push_back({window, message, wParam, lParam});
      return DefMDIChildProc(window, message, wParam, lParam);
    };
    childClass.lpszClassName = "DocumentWindow";
    RegisterClass(&childClass);
    // A popup frame without borders at the screen's origin makes screen, frame and client
    // coordinates agree, so the tests can compare window rectangles with 600 and 400 directly.
    frame_ = TopLevel(0, 0, 600, 400, WS_POPUP | WS_VISIBLE);
    CLIENTCREATESTRUCT create;
    client_ = CreateWindowEx(0, kMdiClientClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 600, 400, frame_,
                             nullptr, &create);
  }
  HWND Document(int32_t x, int32_t y) {
    return CreateWindowEx(0, "DocumentWindow", "doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                          x, y, 200, 150, client_, nullptr, nullptr);
  }
  // The client returns the active document window, or null when there is none. It writes the
  // maximised flag through lParam, and a null pointer there means the caller does not want it.
  HWND Active(BOOL* maximised = nullptr) {
    return reinterpret_cast<HWND>(
        SendMessage(client_, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximised)));
  }
  // Gives the restored rectangle in the parent's coordinates. It stays the normal place even while
  // the window is maximised, which is how the tests see that the old position was remembered.
  static RECT ParentRect(HWND window) {
    WINDOWPLACEMENT placement;
    GetWindowPlacement(window, &placement);
    return placement.rcNormalPosition;
  }
  HWND frame_ = nullptr;
  HWND client_ = nullptr;
};

TEST_F(MdiTest, ActivationTellsBothDocumentWindowsAndBringsTheNewOneForward) {
  const HWND first = Document(0, 0);
  const HWND second = Document(30, 30);
  SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0);
  EXPECT_EQ(Active(), first);
  // Creating and activating the first window has logged messages too; clearing here leaves only
  // those of the switch.
  Log().Clear();
  SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second), 0);
  EXPECT_EQ(Active(), second);
  EXPECT_EQ(GetTopWindow(client_), second);
  const std::vector<LoggedMessage> notes = Log().All(WM_MDIACTIVATE);
  // The window losing the activation is told before the one gaining it. Both get the same pair:
  // wParam names the loser and lParam the winner.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].window, first);
  EXPECT_EQ(notes[1].window, second);
  for (const LoggedMessage& note : notes) {
    EXPECT_EQ(reinterpret_cast<HWND>(note.wParam), first);
    EXPECT_EQ(reinterpret_cast<HWND>(note.lParam), second);
  }
  // Activating the active window again says nothing.
  Log().Clear();
  SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second), 0);
  EXPECT_TRUE(Log().All(WM_MDIACTIVATE).empty());
  // When the active one goes, another becomes active.
  DestroyWindow(second);
  EXPECT_EQ(Active(), first);
}

// A hidden document window hands its activation to the frontmost one still shown; with none
// left, no document window is active.
TEST_F(MdiTest, HidingTheActiveWindowActivatesTheFrontmostShownOne) {
  const HWND back = Document(0, 0);
  const HWND middle = Document(20, 20);
  const HWND front = Document(40, 40);
  // Activating them in turn brings each one to the front, leaving the order front, middle, back
  // from the top down.
  for (const HWND window : {back, middle, front})
    SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  ASSERT_EQ(Active(), front);
  Log().Clear();
  ShowWindow(front, SW_HIDE);
  EXPECT_EQ(Active(), middle);
  const std::vector<LoggedMessage> notes = Log().All(WM_MDIACTIVATE);
  ASSERT_EQ(notes.size(), 2u);
  // The first of the two notes names the successor in lParam, so the window being hidden already
  // learns who follows it.
  EXPECT_EQ(reinterpret_cast<HWND>(notes[0].lParam), middle);
  // Hiding a window that is not active changes nothing.
  ShowWindow(back, SW_HIDE);
  EXPECT_EQ(Active(), middle);
  Log().Clear();
  ShowWindow(middle, SW_HIDE);
  EXPECT_EQ(Active(), nullptr);
  const std::vector<LoggedMessage> last = Log().All(WM_MDIACTIVATE);
  // With no window left to activate, only the loser is told, and the null lParam says that nobody
  // follows.
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].window, middle);
  EXPECT_EQ(reinterpret_cast<HWND>(last[0].lParam), nullptr);
}

TEST_F(MdiTest, TheActiveDocumentWindowsCaptionIsDrawnActiveAndOffersMaximising) {
  const HWND first = Document(0, 0);
  // The first window spans x 0 to 200, so starting at 220 keeps both captions uncovered and their
  // pixels readable.
  const HWND second = Document(220, 0);
  // Samples one pixel in the left part of the caption, 3 pixels below the sizing border. The
  // surface belongs to the whole frame, so the frame's origin is taken off the screen coordinates.
  const auto captionPixel = [this](HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    RECT frame;
    GetWindowRect(frame_, &frame);
    return GetWindowSurface(frame_)->Pixel(rect.left - frame.left + 20,
                                           rect.top - frame.top + GetSystemMetrics(SM_CYFRAME) + 3);
  };
  SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0);
  // The captions are repainted from the message queue, so the pixels are read only after it has
  // been emptied.
  Pump();
  const uint32_t active = captionPixel(first);
  const uint32_t inactive = captionPixel(second);
  EXPECT_NE(active, inactive);
  SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second), 0);
  Pump();
  EXPECT_EQ(captionPixel(second), active);
  EXPECT_EQ(captionPixel(first), inactive);

  // The caption has a maximise box; clicking it maximises the window inside the client.
  RECT rect;
  GetWindowRect(second, &rect);
  bool found = false;
  // WM_NCHITTEST takes screen coordinates. Searching the top 24 pixels of the window finds the box
  // without fixing its exact place in the test.
  for (int32_t x = rect.left; x < rect.right && !found; ++x)
    for (int32_t y = rect.top; y < rect.top + 24 && !found; ++y)
      if (SendMessage(second, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTMAXBUTTON) found = true;
  EXPECT_TRUE(found);
  SendMessage(second, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(second));
  BOOL maximised = FALSE;
  EXPECT_EQ(Active(&maximised), second);
  EXPECT_TRUE(maximised);
}

TEST_F(MdiTest, MaximisedStateFollowsActivationAndRestoreGivesTheOldPlaceBack) {
  const HWND first = Document(10, 20);
  const HWND second = Document(40, 50);
  SendMessage(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(first), 0);
  BOOL maximised = FALSE;
  EXPECT_EQ(Active(&maximised), first);
  EXPECT_TRUE(maximised);
  RECT rect;
  GetWindowRect(first, &rect);
  // Maximised, the document window takes the size of the client, 600 by 400, and not that of the
  // screen.
  EXPECT_EQ(rect.right - rect.left, 600);
  EXPECT_EQ(rect.bottom - rect.top, 400);

  SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second), 0);
  // The client keeps at most one maximised window here: switching hands the state to the newcomer
  // and restores the one left behind to its own place, at x = 10.
  EXPECT_TRUE(IsZoomed(second));
  EXPECT_FALSE(IsZoomed(first));
  EXPECT_EQ(ParentRect(first).left, 10);

  SendMessage(client_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(second), 0);
  EXPECT_FALSE(IsZoomed(second));
  // The second window was maximised by the switch alone, yet its place of (40, 50) was saved on
  // the way and comes back.
  EXPECT_EQ(ParentRect(second).left, 40);
  EXPECT_EQ(ParentRect(second).top, 50);
}

// Closing the maximised document window (destroyed, or first hidden as a document's frame
// does) brings the next one forward maximised, as switching to it would.
TEST_F(MdiTest, ClosingTheMaximisedWindowLeavesTheNextOneMaximised) {
  // The two rounds reach the same end by different paths. Hiding first passes the activation on
  // before the destruction, so the later WM_MDIDESTROY acts on a window that is no longer active.
  for (const bool hideFirst : {false, true}) {
    SCOPED_TRACE(hideFirst ? "hidden, then destroyed" : "destroyed");
    const HWND behind = Document(10, 20);
    const HWND front = Document(40, 50);
    SendMessage(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(front), 0);
    ASSERT_TRUE(IsZoomed(front));
    if (hideFirst) ShowWindow(front, SW_HIDE);
    SendMessage(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(front), 0);
    BOOL maximised = FALSE;
    EXPECT_EQ(Active(&maximised), behind);
    EXPECT_TRUE(maximised);
    // Maximising the successor must not overwrite its normal position, or a later restore would
    // leave it filling the client.
    EXPECT_EQ(ParentRect(behind).left, 10);
    // Empties the client, so that the next round does not find this window as another candidate
    // for activation.
    DestroyWindow(behind);
  }
}

TEST_F(MdiTest, RestoringAMaximisedWindowRepaintsWhatItUncovers) {
  // A green document window behind a white one; the white one is maximised over everything.
  // The windows clip one another as a frame's client and document windows do.
  SetWindowLongPtr(client_, GWL_STYLE, GetWindowLongPtr(client_, GWL_STYLE) | WS_CLIPCHILDREN);
  WNDCLASS greenClass;
  greenClass.lpfnWndProc = DefMDIChildProc;
  greenClass.lpszClassName = "GreenDocument";
  greenClass.background = 0x0000FF00;
  RegisterClass(&greenClass);
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS;
  // It covers (300, 200) to (550, 350), so the probe at (450, 300) lies inside it and the one at
  // (580, 380) lies outside.
  const HWND behind = CreateWindowEx(0, "GreenDocument", "green", style, 300, 200, 250, 150,
                                     client_, nullptr, nullptr);
  // Restored, it covers (10, 20) to (210, 170). That holds the probe at (110, 100) and leaves the
  // green window entirely uncovered.
  const HWND front = CreateWindowEx(0, "DocumentWindow", "white", style, 10, 20, 200, 150,
                                    client_, nullptr, nullptr);
  const auto pixel = [this](int32_t x, int32_t y) {
    return GetWindowSurface(frame_)->Pixel(x, y);
  };
  const uint32_t white = 0xFFFFFF;
  const uint32_t green = 0x00FF00;
  const uint32_t workspace = kMdiWorkspaceColour;  // grey reads the same either way round
  SendMessage(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(front), 0);
  Pump();
  // Both probes must be white beforehand; otherwise the later colours would not prove that
  // anything was repainted.
  ASSERT_EQ(pixel(580, 380), white);
  ASSERT_EQ(pixel(450, 300), white);

  for (int round = 0; round < 2; ++round) {
    // Restored by the client (the caption's restore box), or by the window itself.
    if (round == 0) {
      SendMessage(client_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(front), 0);
    } else {
      // The first round left the window restored, so it is maximised and painted again before the
      // second way of restoring is tried.
      SendMessage(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(front), 0);
      Pump();
      ShowWindow(front, SW_RESTORE);
    }
    Pump();
    EXPECT_FALSE(IsZoomed(front));
    // The two workspace probes lie outside both documents, so the client itself has to repaint
    // them; the green probe needs the window behind to repaint.
    EXPECT_EQ(pixel(580, 380), workspace) << "round " << round;
    EXPECT_EQ(pixel(5, 390), workspace) << "round " << round;
    EXPECT_EQ(pixel(450, 300), green) << "round " << round;
    EXPECT_EQ(pixel(110, 100), white) << "round " << round;  // inside the restored window
  }
  EXPECT_TRUE(IsWindow(behind));
}

TEST_F(MdiTest, TileCoversTheClientWithoutOverlapAndCascadeSteps) {
  const HWND windows[] = {Document(0, 0), Document(5, 5), Document(9, 9), Document(12, 12)};
  SendMessage(client_, WM_MDITILE, MDITILE_VERTICAL, 0);
  int64_t area = 0;
  for (HWND window : windows) {
    const RECT rect = ParentRect(window);
    // No overlap together with a summed area of 600 * 400 = 240000 means that the tiles leave no
    // gap. Either check alone would let a bad layout pass.
    area += int64_t{rect.right - rect.left} * (rect.bottom - rect.top);
    for (HWND other : windows) {
      if (other == window) continue;
      RECT overlap;
      const RECT otherRect = ParentRect(other);
      EXPECT_FALSE(IntersectRect(&overlap, rect, otherRect));
    }
  }
  EXPECT_EQ(area, 600 * 400);

  SendMessage(client_, WM_MDICASCADE, 0, 0);
  std::vector<int32_t> lefts;
  // The walk goes from the front window to the back one, so a cascade stepping right towards the
  // front gives falling left edges, ending at 0.
  for (HWND window = GetTopWindow(client_); window; window = GetWindow(window, GW_HWNDNEXT))
    lefts.push_back(ParentRect(window).left);
  ASSERT_EQ(lefts.size(), 4u);
  for (size_t i = 1; i < lefts.size(); ++i)
    EXPECT_LT(lefts[i], lefts[i - 1]);  // the front window is the one furthest in
  EXPECT_EQ(lefts.back(), 0);
}

TEST_F(MdiTest, TileSharesTheClientAmongTheShownWindowsAndLeavesTheMinimisedOnesAlone) {
  const HWND shown[] = {Document(0, 0), Document(5, 5)};
  const HWND hidden = Document(9, 9);
  ShowWindow(hidden, SW_HIDE);
  const HWND minimised = Document(12, 12);
  // CloseWindow minimises a window; it does not destroy it.
  CloseWindow(minimised);
  SendMessage(client_, WM_MDITILE, MDITILE_VERTICAL, 0);
  int64_t area = 0;
  for (HWND window : shown) {
    const RECT rect = ParentRect(window);
    area += int64_t{rect.right - rect.left} * (rect.bottom - rect.top);
  }
  // The two shown windows share the full 240000 pixels, so neither the hidden nor the minimised
  // window was given a tile.
  EXPECT_EQ(area, 600 * 400);
  EXPECT_TRUE(IsIconic(minimised));
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_EQ(ParentRect(hidden).left, 9);
}

TEST_F(MdiTest, MinimisedWindowsLineUpAlongTheBottom) {
  const HWND first = Document(100, 100);
  const HWND second = Document(200, 100);
  CloseWindow(first);
  CloseWindow(second);
  EXPECT_TRUE(IsWindow(first));
  EXPECT_TRUE(IsIconic(first));
  SendMessage(client_, WM_MDIICONARRANGE, 0, 0);
  RECT a, b;
  GetWindowRect(first, &a);
  GetWindowRect(second, &b);
  // The frame stands at the screen's origin, so 400 is also the bottom of the client. The
  // differing left edges show that the two do not lie on top of each other.
  EXPECT_EQ(a.bottom, 400);
  EXPECT_EQ(b.bottom, 400);
  EXPECT_NE(a.left, b.left);
}

TEST_F(MdiTest, PlacementSurvivesMaximisingAndIsGivenBack) {
  const HWND window = Document(30, 40);
  ShowWindow(window, SW_MAXIMIZE);
  WINDOWPLACEMENT placement;
  ASSERT_TRUE(GetWindowPlacement(window, &placement));
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  EXPECT_EQ(placement.rcNormalPosition.left, 30);
  // The window was created at y = 40 with a height of 150, so its normal bottom is 190 although it
  // is maximised now.
  EXPECT_EQ(placement.rcNormalPosition.bottom, 190);

  placement.showCmd = SW_SHOWNORMAL;
  placement.rcNormalPosition = {5, 6, 105, 86};
  // One call both leaves the maximised state and moves the window, because the placement carries
  // the show command and the normal rectangle together.
  ASSERT_TRUE(SetWindowPlacement(window, &placement));
  EXPECT_FALSE(IsZoomed(window));
  const RECT rect = ParentRect(window);
  EXPECT_EQ(rect.left, 5);
  EXPECT_EQ(rect.top, 6);
  EXPECT_EQ(rect.right, 105);
  EXPECT_EQ(rect.bottom, 86);
}

// A viewer as programs write them: it keeps the next viewer, passes changes on and repairs the
// chain when a viewer leaves.
std::map<HWND, HWND>& NextViewers() {
  static std::map<HWND, HWND> next;
  return next;
}

LRESULT ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog::Get().entries.push_back({window, message, wParam, lParam});
  // A viewer seen for the first time gets a null link here. The reference stays valid while nested
  // messages add other viewers, because a std::map does not move its elements.
  HWND& next = NextViewers()[window];
  if (message == WM_DRAWCLIPBOARD) {
    if (next) SendMessage(next, message, wParam, lParam);
    return 0;
  }
  if (message == WM_CHANGECBCHAIN) {
    // wParam is the viewer that leaves and lParam the one after it. The direct predecessor takes
    // over that link and stops; the other viewers pass the message on until it reaches the
    // predecessor.
    if (reinterpret_cast<HWND>(wParam) == next)
      next = reinterpret_cast<HWND>(lParam);
    else if (next)
      SendMessage(next, message, wParam, lParam);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(MdiTest, EveryViewerOfTheChainHearsEachClipboardChange) {
  NextViewers().clear();
  WNDCLASS viewerClass;
  viewerClass.lpfnWndProc = ViewerProc;
  viewerClass.lpszClassName = "Viewer";
  RegisterClass(&viewerClass);
  const HWND viewers[] = {
      CreateWindowEx(0, "Viewer", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr),
      CreateWindowEx(0, "Viewer", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr),
      CreateWindowEx(0, "Viewer", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr)};
  for (HWND viewer : viewers) {
    Log().Clear();
    // SetClipboardViewer returns the former head. The newcomer is told to draw during this call,
    // while its stored link is still null, so it forwards nothing and exactly one message is
    // logged.
    NextViewers()[viewer] = SetClipboardViewer(viewer);
    EXPECT_EQ(Log().All(WM_DRAWCLIPBOARD).size(), 1u);  // the newcomer draws at once
  }
  // Each newcomer goes to the head, so the chain now runs from viewers[2] through viewers[1] to
  // viewers[0].
  EXPECT_EQ(GetClipboardViewer(), viewers[2]);

  const auto copy = [] {
    OpenClipboard(nullptr);
    EmptyClipboard();
    // The clipboard takes over the allocated block, so the test does not free it.
    SetClipboardData(CF_TEXT, GlobalAlloc(GHND, 4));
    CloseClipboard();
  };
  Log().Clear();
  copy();
  // The system tells only the head; the other two hear of the change because ViewerProc forwards
  // it. A count of one also rules out a double delivery.
  for (HWND viewer : viewers)
    EXPECT_EQ(Log().Of(viewer, {WM_DRAWCLIPBOARD}).size(), 1u);

  // Opening and closing without a change tells nobody.
  Log().Clear();
  OpenClipboard(nullptr);
  CloseClipboard();
  EXPECT_TRUE(Log().All(WM_DRAWCLIPBOARD).empty());

  // The middle viewer leaves: its predecessor links past it.
  ChangeClipboardChain(viewers[1], NextViewers()[viewers[1]]);
  // The head receives WM_CHANGECBCHAIN, finds the leaving viewer equal to its own link and
  // replaces it with viewers[0].
  EXPECT_EQ(NextViewers()[viewers[2]], viewers[0]);
  Log().Clear();
  copy();
  EXPECT_EQ(Log().Of(viewers[0], {WM_DRAWCLIPBOARD}).size(), 1u);
  EXPECT_TRUE(Log().Of(viewers[1], {WM_DRAWCLIPBOARD}).empty());
  // The head leaves: the chain starts at its successor.
  ChangeClipboardChain(viewers[2], NextViewers()[viewers[2]]);
  EXPECT_EQ(GetClipboardViewer(), viewers[0]);
}

// The items of a menu as "text" with a "*" after checked ones.
std::vector<std::string> Items(HMENU menu) {
  std::vector<std::string> items;
  for (int32_t i = 0; i < GetMenuItemCount(menu); ++i) {
    const auto position = static_cast<UINT>(i);
    const UINT state = GetMenuState(menu, position, MF_BYPOSITION);
    // A separator has no text of its own, so it is written as "-".
    std::string item = (state & MF_SEPARATOR) ? "-" : GetMenuItemText(menu, position, MF_BYPOSITION);
    if (state & MF_CHECKED) item += "*";
    items.push_back(item);
  }
  return items;
}

TEST_F(MdiTest, TheWindowMenuListsTheShownDocumentsInTheirOrderWithTheActiveOneChecked) {
  const HMENU windowMenu = CreatePopupMenu();
  AppendMenu(windowMenu, MF_STRING, 24337, "&Cascade");
  const HWND first = Document(0, 0);
  // The ampersand in this title has to be doubled in the menu, or it would underline the D instead
  // of being shown.
  SetWindowText(first, "R&D");
  const HWND second = Document(30, 30);
  SetWindowText(second, "second");
  const HWND hidden = Document(60, 60);
  ShowWindow(hidden, SW_HIDE);
  SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second), 0);
  SendMessage(client_, WM_MDISETMENU, 0, reinterpret_cast<LPARAM>(windowMenu));
  EXPECT_EQ(Items(windowMenu),
            (std::vector<std::string>{"&Cascade", "-", "&1 R&&D", "&2 second*"}));
  // Position 2 follows the command and the separator, so the first listed document carries the
  // first command of the range.
  EXPECT_EQ(GetMenuItemID(windowMenu, 2), kMdiFirstChildCommand);

  // Activation moves the check; the order stays that of the windows' coming.
  SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0);
  EXPECT_EQ(Items(windowMenu),
            (std::vector<std::string>{"&Cascade", "-", "&1 R&&D*", "&2 second"}));
  // A window that goes leaves the list, and the rest is numbered again; a new title is taken
  // when the list is made again.
  DestroyWindow(first);
  SetWindowText(second, "renamed");
  SendMessage(client_, WM_MDIREFRESHMENU, 0, 0);
  EXPECT_EQ(Items(windowMenu), (std::vector<std::string>{"&Cascade", "-", "&1 renamed*"}));
  DestroyWindow(second);
  DestroyWindow(hidden);
  // The separator was added for the list, so it goes with the last entry and only the program's
  // own command remains.
  EXPECT_EQ(Items(windowMenu), (std::vector<std::string>{"&Cascade"}));
  DestroyMenu(windowMenu);
}

TEST_F(MdiTest, TheListMovesToAnotherMenuAndLeavesTheFirstAsItWas) {
  const HMENU normal = CreatePopupMenu();
  AppendMenu(normal, MF_STRING, 1, "one");
  const HMENU other = CreatePopupMenu();
  const HWND document = Document(0, 0);
  SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(document), 0);
  SendMessage(client_, WM_MDISETMENU, 0, reinterpret_cast<LPARAM>(normal));
  // The program's one item, the separator and one document make three.
  ASSERT_EQ(GetMenuItemCount(normal), 3);
  SendMessage(client_, WM_MDISETMENU, 0, reinterpret_cast<LPARAM>(other));
  EXPECT_EQ(Items(normal), (std::vector<std::string>{"one"}));
  EXPECT_EQ(Items(other), (std::vector<std::string>{"-", "&1 doc*"}));
  DestroyMenu(normal);
  DestroyMenu(other);
}

TEST_F(MdiTest, AListedWindowChosenComesForwardRestoredAndOtherCommandsAreLeftAlone) {
  const HMENU windowMenu = CreatePopupMenu();
  const HWND first = Document(0, 0);
  const HWND second = Document(30, 30);
  SendMessage(client_, WM_MDISETMENU, 0, reinterpret_cast<LPARAM>(windowMenu));
  SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second), 0);
  ShowWindow(first, SW_MINIMIZE);
  // The menu was empty before the list came, so the separator is at position 0 and the first
  // document at 1.
  ASSERT_EQ(GetMenuItemID(windowMenu, 1), kMdiFirstChildCommand);
  // The frame procedure is called directly, as if the menu command had arrived, so no menu needs
  // to be opened.
  DefFrameProc(frame_, client_, WM_COMMAND, kMdiFirstChildCommand, 0);
  EXPECT_EQ(Active(), first);
  EXPECT_FALSE(IsIconic(first));
  EXPECT_EQ(GetTopWindow(client_), first);
  // A command past the list, or any other, activates nothing.
  DefFrameProc(frame_, client_, WM_COMMAND, kMdiFirstChildCommand + 5, 0);
  DefFrameProc(frame_, client_, WM_COMMAND, 24337, 0);
  EXPECT_EQ(Active(), first);
  DestroyMenu(windowMenu);
}

TEST_F(MdiTest, APressInsideTheDocumentWindowBehindBringsItForward) {
  const HWND back = Document(0, 0);
  const HWND front = Document(250, 0);
  // The press lands on a child of the document window, not on the window itself, so the activation
  // has to be passed up from the child.
  const HWND content = Child(back, 10, 10, 100, 80);
  SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(front), 0);
  SetActiveWindow(frame_);
  Pump();
  ASSERT_EQ(Active(), front);
  InjectClick(content, {5, 5});
  Pump();
  EXPECT_EQ(Active(), back);
  // The press still reaches the window under it.
  EXPECT_FALSE(Log().All(WM_LBUTTONDOWN).empty());
}

TEST_F(MdiTest, TheKeyboardFocusOrAChildActivationMakesADocumentWindowActive) {
  const HWND first = Document(0, 0);
  const HWND second = Document(250, 0);
  SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0);
  SetFocus(second);
  EXPECT_EQ(Active(), second);
  SendMessage(first, WM_CHILDACTIVATE, 0, 0);
  EXPECT_EQ(Active(), first);
}

}  // namespace
