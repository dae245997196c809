/*
 * Builds dialog templates byte by byte, creates modeless dialogs from them and checks the windows
 * that come out. TemplateWriter only appends, so the header must be written first and its count
 * must equal the items that follow. The dialog procedure has no pointer to its test, so it records
 * through gSeen, which SetUp aims at the fixture's record and TearDown clears. The tests then
 * compare that record and the live windows with the numbers in the template, and the last one
 * expects null for templates that cannot be used.
 */
#include "platform/win32/Dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Control.h"
#include "platform/win32/Edit.h"
#include "platform/win32/Input.h"
#include "platform/win32/MessageBox.h"
#include "tests/platform/win32/WindowTestSupport.h"

namespace {

// Writes a dialog template in the layout the resource compiler stores.
class TemplateWriter {
 public:
  // Stores the low byte first: 0x1234 is appended as 34 12. Long builds on this and puts its low
  // word first.
  void Word(uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
  }
  void Long(uint32_t value) {
    Word(static_cast<uint16_t>(value));
    Word(static_cast<uint16_t>(value >> 16));
  }
  // Goes through uint8_t so that a character above 0x7F is not sign-extended: 0xE9 becomes the
  // word 0x00E9, not 0xFFE9. The closing zero word is written even for empty text.
  void Text(const std::string& text) {
    for (char c : text)
      Word(static_cast<uint8_t>(c));
    Word(0);
  }
  // Counts from the start of the template. A header titled "x" takes 22 bytes plus 4 for the
  // title, so 26 is padded to 28; a size already divisible by four gets nothing.
  void Align() {
    while (bytes.size() % 4 != 0)
      bytes.push_back(0);
  }
  void Header(uint32_t style, uint16_t count, const std::string& title) {
    Long(style);
    Long(0);
    Word(count);
    // Left, top, width and height in dialog units; the size tests below rely on the 100 and 40.
    for (int16_t value : {10, 20, 100, 40})
      Word(static_cast<uint16_t>(value));
    Word(0);  // no menu
    Word(0);  // the standard class
    Text(title);
  }
  void Item(uint32_t style, uint16_t id, uint16_t classOrdinal, const std::string& text, int16_t x,
            int16_t y) {
    Align();
    Long(style | WS_CHILD | WS_VISIBLE);
    Long(0);
    for (int16_t value : {x, y, int16_t{40}, int16_t{12}})
      Word(static_cast<uint16_t>(value));
    Word(id);
    // This marker says that the class follows as an ordinal. Without it the next words would be
    // read as a class name.
    Word(0xFFFF);
    Word(classOrdinal);
    Text(text);
    // The length of the creation data: none follows.
    Word(0);
  }
  std::vector<uint8_t> bytes;
};

struct Seen {
  std::vector<UINT> messages;
  LPARAM initParam = 0;
  HWND focusOffered = nullptr;
};
// Null outside a running test, which makes RecordingDialogProc ignore the message.
Seen* gSeen = nullptr;

intptr_t RecordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (gSeen == nullptr) return 0;
  gSeen->messages.push_back(message);
  if (message == WM_INITDIALOG) {
    gSeen->initParam = lParam;
    gSeen->focusOffered = reinterpret_cast<HWND>(wParam);
    // Nonzero accepts the focus the dialog proposes in wParam; the first test checks that this
    // control really gets it.
    return 1;
  }
  return 0;
}

class DialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    gSeen = &seen;
  }
  void TearDown() override {
    // Cleared before the base teardown, so a message arriving during it is not recorded.
    gSeen = nullptr;
    WindowTest::TearDown();
  }
  // The static text has no tab stop, which leaves Cancel as the first control able to take the
  // focus. The template is 106 bytes long: 40 for the header, 28 for the text and 38 for the
  // button.
  std::vector<uint8_t> TextAndCancel() {
    TemplateWriter writer;
    writer.Header(WS_POPUP | WS_CAPTION | WS_VISIBLE, 2, "Progress");
    writer.Item(SS_RIGHT, 101, 0x82, "0", 8, 8);
    writer.Item(WS_TABSTOP, IDCANCEL, 0x80, "Cancel", 8, 24);
    return writer.bytes;
  }
  Seen seen;
};

TEST_F(DialogTest, ATemplateBecomesAWindowWithItsControlsInDialogUnits) {
  const HWND owner = TopLevel(50, 60, 400, 300);
  const auto bytes = TextAndCancel();
  const HWND dialog = CreateDialogIndirectParam(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                owner, RecordingDialogProc, 42);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(GetWindowTextString(dialog), "Progress");
  EXPECT_EQ(seen.initParam, 42);
  const HWND cancel = GetDlgItem(dialog, IDCANCEL);
  EXPECT_EQ(seen.focusOffered, cancel);
  EXPECT_EQ(GetFocus(), cancel);
  EXPECT_EQ(GetDlgItemTextString(dialog, 101), "0");
  EXPECT_TRUE(SetDlgItemText(dialog, 101, "57"));
  EXPECT_EQ(GetDlgItemTextString(dialog, 101), "57");
  RECT client;
  GetClientRect(dialog, &client);
  // Horizontal units are quarters of the base width and vertical ones eighths of the base height.
  // The template's size is that of the client area, without caption and frame.
  EXPECT_EQ(client.right, 100 * kDialogBaseUnitX / 4);
  EXPECT_EQ(client.bottom, 40 * kDialogBaseUnitY / 8);
  RECT item;
  GetWindowRect(cancel, &item);
  // The client origin in screen coordinates; subtracting it takes caption and frame out of the
  // button's position.
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  EXPECT_EQ(item.left - origin.x, 8 * kDialogBaseUnitX / 4);
  EXPECT_EQ(item.top - origin.y, 24 * kDialogBaseUnitY / 8);
}

// A dialog placed from an owner at the screen's right and bottom edges (a document tiled on the
// right) opens whole on the screen, its buttons in reach.
TEST_F(DialogTest, ADialogFromAnOwnerAtTheScreensEdgeOpensWholeOnTheScreen) {
  const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const HWND owner = TopLevel(screenWidth - 60, screenHeight - 40, 400, 300);
  const auto bytes = TextAndCancel();
  const HWND dialog = CreateDialogIndirectParam(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                owner, RecordingDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  RECT frame;
  GetWindowRect(dialog, &frame);
  EXPECT_LE(frame.right, screenWidth);
  EXPECT_LE(frame.bottom, screenHeight);
  EXPECT_GE(frame.left, 0);
  EXPECT_GE(frame.top, 0);
  // Still beside its owner as far as the screen lets it.
  EXPECT_EQ(frame.right, screenWidth);
}

// An edit field given the first focus has its text selected, so that typing replaces it.
TEST_F(DialogTest, AnEditFieldGivenTheFirstFocusHasItsTextSelected) {
  TemplateWriter writer;
  writer.Header(WS_POPUP | WS_CAPTION | WS_VISIBLE, 2, "Count");
  writer.Item(WS_TABSTOP, 101, 0x81, "12", 8, 8);
  writer.Item(WS_TABSTOP, IDOK, 0x80, "OK", 8, 24);
  const HWND dialog = CreateDialogIndirectParam(writer.bytes.data(),
                                                static_cast<uint32_t>(writer.bytes.size()), nullptr,
                                                RecordingDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  const HWND field = GetDlgItem(dialog, 101);
  ASSERT_EQ(GetFocus(), field);
  // Starts at a value that is neither expected result, so a message that writes nothing cannot
  // pass.
  DWORD start = 9;
  DWORD end = 9;
  SendMessage(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 2u);
}

TEST_F(DialogTest, ClosingTheWindowCountsAsCancel) {
  const auto bytes = TextAndCancel();
  const HWND dialog = CreateDialogIndirectParam(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                nullptr, RecordingDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  // Drops what creation sent, so the comparison sees only the effects of WM_CLOSE.
  seen.messages.clear();
  SendMessage(dialog, WM_CLOSE, 0, 0);
  // The procedure returns 0 for WM_CLOSE, so the default handling goes on and sends the command.
  EXPECT_EQ(seen.messages, (std::vector<UINT>{WM_CLOSE, WM_COMMAND}));
  EXPECT_TRUE(IsWindow(dialog));  // a modeless dialog decides itself when to go
}

TEST_F(DialogTest, DamagedTemplatesMakeNoDialog) {
  const auto bytes = TextAndCancel();
  // Every cut of the template is refused, none read beyond its end.
  for (size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_EQ(CreateDialogIndirectParam(bytes.data(), static_cast<uint32_t>(size), nullptr,
                                        RecordingDialogProc, 0),
              nullptr)
        << size;
  }
  // A control of a class nobody registered.
  TemplateWriter writer;
  // Written by hand because Item can name a class only by ordinal.
  writer.Header(WS_POPUP, 1, "x");
  writer.Align();
  writer.Long(WS_CHILD);
  writer.Long(0);
  for (int i = 0; i < 4; ++i)
    writer.Word(5);
  writer.Word(1);
  // A class given as text stands where the 0xFFFF marker and the ordinal would be.
  writer.Text("NoSuchClass");
  writer.Text("");
  writer.Word(0);
  EXPECT_EQ(
      CreateDialogIndirectParam(writer.bytes.data(), static_cast<uint32_t>(writer.bytes.size()),
                                nullptr, RecordingDialogProc, 0),
      nullptr);
  // A resource that cannot be found also gives null.
  EXPECT_EQ(CreateDialogParam(nullptr, MAKEINTRESOURCEA(11111), nullptr, RecordingDialogProc, 0),
            nullptr);
}

}  // namespace
