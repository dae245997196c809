// A tool bar made from the resources: its buttons and separators in the resource's order with
// the images of the bitmap of the same number, each button's tip from its command's string, and
// resources that are missing, of another version or shorter than their count refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/CToolBar.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/Resource.h"
#include "platform/win32/Window.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The tool bar and its bitmap are both registered under this number, because loading a bar looks
// for its images under the bar's own number.
constexpr uint16_t kBarId = 300;

// Resources store a word low byte first, and anything above 16 bits is dropped. Long builds on
// this by writing the low word first.
void Word(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void Long(Bytes& out, uint32_t value) {
  Word(out, value & 0xFFFF);
  Word(out, value >> 16);
}

Bytes ToolBarBytes(std::vector<uint32_t> words) {
  Bytes bytes;
  for (const uint32_t word : words)
    Word(bytes, word);
  return bytes;
}

// A one-bit strip of two 16 x 15 images.
Bytes Strip() {
  Bytes bytes;
  // This is a bitmap info header of 40 bytes, with no file header in front, as bitmap resources
  // are stored. Size, width and height take 12 bytes, one plane and one bit per pixel take 4, and
  // the six zeros fill the remaining 24.
  Long(bytes, 40);
  Long(bytes, 32);
  Long(bytes, 15);
  Word(bytes, 1);
  Word(bytes, 1);
  for (int i = 0; i < 6; ++i)
    Long(bytes, 0);
  // One bit per pixel needs a palette of two colours, here black for 0 and white for 1.
  Long(bytes, 0x000000);
  Long(bytes, 0xFFFFFF);
  // A row of 32 pixels is exactly four bytes, so it needs no padding. Stored low byte first,
  // 0xFFFF0000 makes the left image black and the right one white, and the next row swaps them.
  for (int row = 0; row < 15; ++row)
    Long(bytes, row % 2 == 0 ? 0xFFFF0000u : 0x0000FFFFu);
  return bytes;
}

// String block 1 (strings 0 to 15): 10 with a tip, 11 without one.
Bytes Strings() {
  Bytes bytes;
  // A string is a length word followed by one word per character, with no terminator. The cast to
  // an unsigned byte keeps a negative char from being sign-extended into the high byte.
  const auto add = [&](const std::string& text) {
    Word(bytes, static_cast<uint32_t>(text.size()));
    for (const char c : text)
      Word(bytes, static_cast<uint8_t>(c));
  };
  // A block holds 16 strings, and a reader finds one by stepping over those before it, so the
  // unused ones still need their zero length.
  for (int id = 0; id < 16; ++id)
    add(id == 10 ? "Makes a new world\nNew" : id == 11 ? "Opens" : "");
  return bytes;
}

class ToolBarResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    UseVirtualClock(1000);
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{0, 0, 640, 480}, nullptr, nullptr, 0, nullptr));
    strip_ = Strip();
    strings_ = Strings();
  }
  void TearDown() override {
    UnregisterResourceModule("test-bars.dll");
    ResetWindowSystem();
    CWnd::DeleteTempMap();
    UseProcessClock();
  }
  HMODULE Register(const Bytes& bar, bool withBitmap = true) {
    // The entries hold raw pointers, and callers pass temporaries, so the bytes are copied into a
    // member that outlives this call.
    bar_ = bar;
    // The second field is the kind of resource: 241 for the bar, 6 for the strings and 2 for the
    // bitmap. The strings are filed under their block number, 1, and not under a string's own
    // number.
    entries_ = {{nullptr, 241, nullptr, kBarId, bar_.data(), static_cast<uint32_t>(bar_.size())},
                {nullptr, 6, nullptr, 1, strings_.data(), static_cast<uint32_t>(strings_.size())}};
    if (withBitmap) {
      entries_.push_back(
          {nullptr, 2, nullptr, kBarId, strip_.data(), static_cast<uint32_t>(strip_.size())});
    }
    // The table points into the vector's storage, so it is built only after the last push_back,
    // which may move the entries.
    table_ = ResourceModuleTable{"test-bars.dll", entries_.data(),
                                 static_cast<uint32_t>(entries_.size())};
    RegisterResourceModule(table_);
    return LoadResourceLibrary("test-bars.dll");
  }

  CFrameWnd* frame_ = nullptr;
  Bytes strip_;
  Bytes strings_;
  Bytes bar_;
  std::vector<ResourceEntry> entries_;
  ResourceModuleTable table_{};
};

TEST_F(ToolBarResourceTest, ButtonsImagesAndTipsComeFromTheResources) {
  // The words are the version, the image width and height, the number of items, and then one
  // command per item, where 0 stands for a separator.
  const HMODULE module = Register(ToolBarBytes({1, 16, 15, 3, 10, 0, 11}));
  CToolBar bar;
  ASSERT_TRUE(bar.Create(frame_));
  ASSERT_TRUE(bar.LoadToolBar(module, kBarId));
  ASSERT_EQ(bar.GetCount(), 3);
  EXPECT_EQ(bar.GetItemID(0), 10u);
  EXPECT_EQ(bar.GetItemID(1), ID_SEPARATOR);
  EXPECT_EQ(bar.GetItemID(2), 11u);
  RECT button{};
  bar.GetItemRect(0, &button);
  // A button is seven pixels larger than its image each way: 16 + 7 = 23 and 15 + 7 = 22.
  EXPECT_EQ(button.right - button.left, 23);
  EXPECT_EQ(button.bottom - button.top, 22);
  // The tip is the part after the line break in "Makes a new world\nNew"; the part before it is
  // the longer prompt.
  EXPECT_EQ(bar.GetButtonTip(0), "New");
  EXPECT_EQ(bar.GetButtonTip(1), "");
  EXPECT_EQ(bar.GetButtonTip(2), "") << "a prompt without a line break has no tip";
}

TEST_F(ToolBarResourceTest, ResourcesItCannotReadLeaveTheBarAsItWas) {
  struct Case {
    const char* what;
    Bytes bar;
    bool bitmap;
  };
  // Each case spoils one thing and keeps the rest usable, so a refusal points at that one check.
  // The second, for example, promises four items but carries only two.
  const std::vector<Case> cases = {
      {"another version", ToolBarBytes({2, 16, 15, 1, 10}), true},
      {"a count beyond the resource", ToolBarBytes({1, 16, 15, 4, 10, 11}), true},
      {"a header cut short", ToolBarBytes({1, 16}), true},
      {"no width", ToolBarBytes({1, 0, 15, 1, 10}), true},
      {"no bitmap of the same number", ToolBarBytes({1, 16, 15, 1, 10}), false},
  };
  for (const Case& test : cases) {
    const HMODULE module = Register(test.bar, test.bitmap);
    CToolBar bar;
    ASSERT_TRUE(bar.Create(frame_));
    EXPECT_FALSE(bar.LoadToolBar(module, kBarId)) << test.what;
    EXPECT_EQ(bar.GetCount(), 0) << test.what;
    EXPECT_FALSE(bar.LoadToolBar(module, kBarId + 1)) << "a missing tool bar";
    // The frame is shared by all the cases, so each bar's window is destroyed before the next one
    // is made.
    bar.DestroyWindow();
  }
}

// A bar pressed beside its buttons, carried and let go near the frame's bottom docks there; a
// press let go where it was made, or a button's press let go anywhere, leaves it in place.
TEST_F(ToolBarResourceTest, ADraggedBarDocksWhereItIsLetGo) {
  const HMODULE module = Register(ToolBarBytes({1, 16, 15, 3, 10, 0, 11}));
  CToolBar bar;
  ASSERT_TRUE(bar.Create(frame_));
  ASSERT_TRUE(bar.LoadToolBar(module, kBarId));
  // Both the bar and the frame have to allow docking before the bar can be docked.
  bar.EnableDocking(CBRS_ALIGN_ANY);
  frame_->EnableDocking(CBRS_ALIGN_ANY);
  ASSERT_TRUE(frame_->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP));
  frame_->RecalcLayout();
  RECT client{};
  ::GetClientRect(frame_->m_hWnd, &client);
  ::MapWindowPoints(frame_->m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  const auto barRect = [&] {
    RECT rect{};
    ::GetWindowRect(bar.m_hWnd, &rect);
    return rect;
  };
  const RECT top = barRect();
  ASSERT_EQ(top.top, client.top);
  // Points are given in screen coordinates and converted at each call, because the bar's own
  // client coordinates shift if it moves. A button-up message carries no MK_LBUTTON, as the button
  // is already released by then.
  const auto press = [&](UINT message, POINT screen) {
    ::ScreenToClient(bar.m_hWnd, &screen);
    ::SendMessage(bar.m_hWnd, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                  MAKELPARAM(screen.x, screen.y));
  };
  // The separator between the buttons.
  RECT gap{};
  bar.GetItemRect(1, &gap);
  ::MapWindowPoints(bar.m_hWnd, nullptr, reinterpret_cast<POINT*>(&gap), 2);
  const POINT grip{(gap.left + gap.right) / 2, (gap.top + gap.bottom) / 2};
  // Near the bottom left corner, nearer the bottom.
  const POINT bottom{client.left + 30, client.bottom - 3};
  press(WM_LBUTTONDOWN, grip);
  press(WM_LBUTTONUP, grip);
  RECT button{};
  bar.GetItemRect(0, &button);
  ::MapWindowPoints(bar.m_hWnd, nullptr, reinterpret_cast<POINT*>(&button), 2);
  press(WM_LBUTTONDOWN, POINT{button.left + 2, button.top + 2});
  press(WM_LBUTTONUP, bottom);
  // The layout is brought up to date before comparing, so a docking wrongly started by either
  // click would show in the rectangle.
  frame_->RecalcLayout();
  const RECT after = barRect();
  EXPECT_EQ(std::vector<LONG>({after.left, after.top, after.right, after.bottom}),
            std::vector<LONG>({top.left, top.top, top.right, top.bottom}))
      << "a plain click carried the bar";

  // The same grip is now followed by a move, which makes it a drag. The release point is 3 pixels
  // from the bottom and 30 from the left, so the bottom edge wins.
  press(WM_LBUTTONDOWN, grip);
  press(WM_MOUSEMOVE, bottom);
  press(WM_LBUTTONUP, bottom);
  frame_->RecalcLayout();
  EXPECT_EQ(barRect().bottom, client.bottom);
  // A finished drag must give up the mouse capture, or later mouse input would keep going to the
  // bar.
  EXPECT_NE(::GetCapture(), bar.m_hWnd);
}

// The rows along the top and bottom span the frame and the side rows fit between them, even
// where a side's bar was made first.
TEST_F(ToolBarResourceTest, TopRowsSpanTheFrameWhateverOrderTheBarsWereMadeIn) {
  const HMODULE module = Register(ToolBarBytes({1, 16, 15, 3, 10, 0, 11}));
  CToolBar side;
  CToolBar top;
  for (CToolBar* bar : {&side, &top}) {
    ASSERT_TRUE(bar->Create(frame_));
    ASSERT_TRUE(bar->LoadToolBar(module, kBarId));
    bar->EnableDocking(CBRS_ALIGN_ANY);
  }
  frame_->EnableDocking(CBRS_ALIGN_ANY);
  // The side bar is made first and docked first, so a layout that simply followed that order would
  // give it the top left corner and fail the checks below.
  ASSERT_TRUE(frame_->DockControlBar(&side, AFX_IDW_DOCKBAR_LEFT));
  ASSERT_TRUE(frame_->DockControlBar(&top, AFX_IDW_DOCKBAR_TOP));
  frame_->RecalcLayout();
  RECT client{};
  ::GetClientRect(frame_->m_hWnd, &client);
  ::MapWindowPoints(frame_->m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  RECT topRect{};
  RECT sideRect{};
  ::GetWindowRect(top.m_hWnd, &topRect);
  ::GetWindowRect(side.m_hWnd, &sideRect);
  EXPECT_EQ(topRect.left, client.left);
  EXPECT_EQ(topRect.top, client.top);
  EXPECT_EQ(sideRect.left, client.left);
  EXPECT_GE(sideRect.top, topRect.bottom);
}

}  // namespace
