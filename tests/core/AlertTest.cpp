/*
 * Alerts are tested against a resource module built in memory, and their text is read back from
 * the message box or from a stream. SetUp packs templates, messages and error tables into bytes,
 * registers them as a module, loads it and makes it current; TearDown undoes this. A test that
 * expects a box calls AnswerWith first, since the alert call returns once the box is answered. The
 * idle script copies the box text and the flag into the fixture, where the test checks them
 * afterwards.
 */
#include "core/Alert.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Handle.h"
#include "core/Resources.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Resource.h"
#include "platform/win32/Window.h"

namespace {

// Layout: a 16-bit count, high byte first, then a length byte and the characters of each string.
// {"ab"} becomes 00 01 02 61 62. The length is cut to one byte, so an item must not pass 255
// characters.
std::vector<uint8_t> StringList(const std::vector<std::string>& items) {
  std::vector<uint8_t> out{static_cast<uint8_t>(items.size() >> 8),
                           static_cast<uint8_t>(items.size() & 0xFF)};
  for (const std::string& item : items) {
    out.push_back(static_cast<uint8_t>(item.size()));
    out.insert(out.end(), item.begin(), item.end());
  }
  return out;
}

// Values are copied in the machine's own byte order, unlike the count in StringList. Each entry
// takes six bytes: first error, last error, text index. An entry 0, 0, n names the list that the
// entries after it use.
std::vector<uint8_t> ErrorTable(const std::vector<std::array<int16_t, 3>>& entries) {
  std::vector<uint8_t> out;
  for (const auto& entry : entries)
    for (int16_t value : entry) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
      out.insert(out.end(), bytes, bytes + 2);
    }
  return out;
}

// Alert numbers start at 1, so items[127] is alert 128. Slots left unset are empty strings.
std::vector<std::string> Templates() {
  std::vector<std::string> items(130);
  items[0] = "^0 (^2)";
  items[1] = "^x ^1";
  items[2] = "No placeholder";
  items[127] = "E:^0 R:^1 M:^2 D:^3";
  items[128] = "C:^2 E:^0";
  items[129] = "Only ^0 ^1";
  return items;
}

// A resource library with the alert templates, two lists of messages and the error tables.
class AlertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitHandlePool();
    ResetWindowSystem();
    UseVirtualClock(0);
    templates_ = StringList(Templates());
    // Thirteen entries put the text at index 12, which is message 13 of its list.
    std::vector<std::string> messages(13);
    messages[12] = "saving the world";
    messages_ = StringList(messages);
    texts_ = StringList({"Disk full", "Free some space", "Unknown trouble", "never shown"});
    // Texts from list 500: error -34 and -108 to -100; -1 matches no entry. The last entry is
    // never examined, so -200 finds nothing.
    errors_ = ErrorTable({{0, 0, 500}, {-34, -34, 1}, {-108, -100, 3}, {-200, -200, 4}});
    // The closing zero entry takes the unexamined last place, so the entry for -34 still counts.
    recovery_ = ErrorTable({{0, 0, 500}, {-34, -34, 2}, {0, 0, 0}});
    // The entries hold raw pointers into the vectors above, so those are fixture fields and must
    // not change while the module is registered.
    entries_ = {
        {"STRD", 0, nullptr, kAlertTemplateList, templates_.data(), Size(templates_)},
        {"STRD", 0, nullptr, 32609, messages_.data(), Size(messages_)},
        {"STRD", 0, nullptr, 500, texts_.data(), Size(texts_)},
        {"errs", 0, nullptr, kErrorTextTable, errors_.data(), Size(errors_)},
        {"errs", 0, nullptr, kRecoveryTextTable, recovery_.data(), Size(recovery_)},
    };
    RegisterResourceModule(ResourceModuleTable{"alerts-test.dll", entries_.data(),
                                               static_cast<uint32_t>(entries_.size())});
    SetResourceModule1(LoadResourceLibrary("alerts-test.dll"));
    // The detail text outlives a test, so it is cleared here to keep one test's detail out of the
    // next one's alert.
    FailureDetailText() = Str255();
  }
  void TearDown() override {
    SetResourceModule1(nullptr);
    UnregisterResourceModule("alerts-test.dll");
    ResetWindowSystem();
    UseProcessClock();
    FreeHandlePool();
  }
  static uint32_t Size(const std::vector<uint8_t>& bytes) {
    return static_cast<uint32_t>(bytes.size());
  }
  // Answers the next message box with `key` and remembers its text and the flag meanwhile.
  void AnswerWith(int32_t key) {
    // The script runs after AnswerWith has returned, so `key` is captured by value. It returns
    // false until a box exists, and true on the call that answers it.
    SetIdleScript([this, key] {
      const HWND box = GetMessageBoxWindow();
      // Once answered_ is set the script does nothing more; a test with a second box must clear it
      // and call AnswerWith again.
      if (!box || answered_) return false;
      answered_ = true;
      shownText_ = GetWindowTextString(GetDlgItem(box, 0xFFFF));
      flagWhileShown_ = AlertFreeFlag();
      InjectKeyStroke(key);
      return true;
    });
  }
  std::vector<uint8_t> templates_, messages_, texts_, errors_, recovery_;
  std::vector<ResourceEntry> entries_;
  bool answered_ = false;
  std::string shownText_;
  // Starts at -1 to tell "no box seen" from the 0 expected while a box is up.
  int16_t flagWhileShown_ = -1;
};

std::string Text(const Str255& text) {
  return std::string(text.Chars(), text.Length());
}

TEST_F(AlertTest, PlaceholdersAreFilledUntilAStrayCaretStopsThem) {
  // The four texts fill ^0 to ^3 in this order.
  SetAlertTexts(Str255("Disk full"), Str255("Retry"), Str255("Save"), Str255());
  Str255 out;
  BuildAlertText(out, 1);
  EXPECT_EQ(Text(out), "Disk full (Save)");
  BuildAlertText(out, 2);
  // "^x" is no placeholder and ends the filling, so the ^1 behind it stays although "Retry" is
  // set.
  EXPECT_EQ(Text(out), "^x ^1");
  BuildAlertText(out, 3);
  EXPECT_EQ(Text(out), "No placeholder");
  BuildAlertText(out, 77);  // a missing template is empty
  EXPECT_EQ(Text(out), "");
  SetAlertTexts(Str255(), Str255(), Str255(), Str255());
  BuildAlertText(out, 1);
  // An empty first text is replaced by a stock phrase, while an empty third one just leaves the
  // brackets bare.
  EXPECT_EQ(Text(out), "a program error occurred ()");
}

TEST_F(AlertTest, ErrorTablesSwitchListsAndNeverExamineTheirLastEntry) {
  Str255 out;
  EXPECT_TRUE(GetErrorText(-34, kErrorTextTable, out));
  EXPECT_EQ(Text(out), "Disk full");
  // -104 lies between -108 and -100, so the entry gives text 3 of list 500.
  EXPECT_TRUE(GetErrorText(-104, kErrorTextTable, out));
  EXPECT_EQ(Text(out), "Unknown trouble");
  EXPECT_FALSE(GetErrorText(-200, kErrorTextTable, out));
  EXPECT_FALSE(GetErrorText(-1, kErrorTextTable, out));
  EXPECT_FALSE(GetErrorText(-34, 777, out));  // no such table
  EXPECT_TRUE(GetErrorTextWithOverride(-34, kRecoveryTextTable, out));
  EXPECT_EQ(Text(out), "Free some space");
  // Five bytes hold four characters and the terminator, so "Disk full" is cut to "Disk".
  char small[5];
  EXPECT_TRUE(GetErrorTextCWithOverride(-34, kErrorTextTable, small, sizeof small));
  EXPECT_STREQ(small, "Disk");
}

TEST_F(AlertTest, AFailureWithAListMessageShowsAlert128WithAllFourTexts) {
  FailureDetailText() = Str255("world.yb");
  AnswerWith(VK_RETURN);
  // The second argument packs two numbers: the high half 0x7F61 is list 32609, the low half 0x000D
  // is message 13. The error -34 supplies ^0 and ^1 through the two tables.
  ErrorAlert(-34, 0x7F61000D);
  EXPECT_EQ(shownText_, "E:Disk full R:Free some space M:saving the world D:world.yb");
  EXPECT_EQ(flagWhileShown_, 0);
  EXPECT_EQ(AlertFreeFlag(), 1);
}

// Texts that together pass 255 characters are shown whole.
TEST_F(AlertTest, TheBoxShowsTheWholeTextOfItsParts) {
  // The detail has 210 characters and still fits a Str255; with the 51 in front of it the box text
  // reaches 261.
  const std::string detail(200, 'd');
  FailureDetailText() = Str255((detail + " the cause").c_str());
  AnswerWith(VK_RETURN);
  ErrorAlert(-34, 0x7F61000D);
  EXPECT_EQ(shownText_, "E:Disk full R:Free some space M:saving the world D:" + detail +
                            " the cause");
}

TEST_F(AlertTest, AFailureWithoutAMessageShowsAlert130) {
  AnswerWith(VK_RETURN);
  // No table entry covers -25005 and there is no message, so ^0 becomes the stock phrase and ^1 is
  // empty, which leaves the trailing space.
  ErrorAlert(-25005, 0);
  EXPECT_EQ(shownText_, "Only a program error occurred ");
}

TEST_F(AlertTest, QuestionsAreAnsweredYesOrNo) {
  SetAlertTexts(Str255("Stop"), Str255(), Str255(), Str255());
  AnswerWith('Y');
  EXPECT_TRUE(AskYesNo(130, 99));
  EXPECT_EQ(shownText_, "Only Stop ");
  answered_ = false;
  AnswerWith('N');
  EXPECT_FALSE(AskYesNoDefault(130));
  answered_ = false;
  AnswerWith(VK_RETURN);
  EXPECT_EQ(ShowAlert(3), IDOK);
  EXPECT_EQ(shownText_, "No placeholder");
}

// Without windows nobody could answer a box: each alert is a line of the stream, answered at once
// as not going ahead would be; no box opens and the alert-free flag stays set.
TEST_F(AlertTest, WithoutWindowsAlertsAreWrittenAndAnsweredAtOnce) {
  char* written = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&written, &size);
  ASSERT_NE(stream, nullptr);
  {
    // The scope matters: windowless mode ends when this object is destroyed, which must happen
    // before the stream it writes to is closed.
    const TWindowlessAlerts windowless(stream);
    EXPECT_TRUE(AlertsAreWindowless());
    // A box, were one shown, would be answered Yes.
    AnswerWith('Y');
    SetAlertTexts(Str255("Stop"), Str255(), Str255(), Str255());
    EXPECT_FALSE(AskYesNo(130, 0));
    // Leading and repeated breaks fold into nothing and one space.
    EXPECT_TRUE(WarnMayCancel(Str255("\r\nToo thin\r\n\nto draw."), true));
    FailureDetailText() = Str255("world.yb");
    ErrorAlert(-34, 0x7F61000D);
    EXPECT_FALSE(answered_) << "a box was shown";
    EXPECT_EQ(AlertFreeFlag(), 1);
  }
  EXPECT_FALSE(AlertsAreWindowless());
  // The buffer and its size are dependable only after a flush or close, so the stream is closed
  // before they are read. The buffer then belongs to the test.
  std::fclose(stream);
  EXPECT_EQ(std::string(written, size),
            "Yarrowby: Only Stop (answered No)\n"
            "Yarrowby: Too thin to draw. (answered Cancel)\n"
            "Yarrowby: E:Disk full R:Free some space M:saving the world D:world.yb\n");
  std::free(written);
}

}  // namespace
