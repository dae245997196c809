// The open dialog: files listed by the filter's first pattern without regard to case, folders
// to move into, labels the caller can rename, a name typed by keys, a folder that must exist when
// asked, and keys that reach the control that has the keyboard.

#include "platform/win32/OpenFileDialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/ComboBox.h"
#include "platform/win32/Control.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Input.h"
#include "platform/win32/ListBox.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "tests/platform/win32/DialogTestSupport.h"
#include "tests/platform/win32/WindowTestSupport.h"

namespace {

class OpenFileDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterStandardControls();
    owner = TopLevel(50, 50, 500, 400);
    folder = std::filesystem::temp_directory_path() /
             ("yb-open-dialog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const char* name : {"PLAN.DXF", "part.dxf", "notes.txt"}) std::ofstream(folder / name);
    request.owner = owner;
    request.folder = folder.string();
    request.filter = "DXF Files (*.dxf)|*.dxf|All Files (*.*)|*.*||";
  }
  void TearDown() override {
    SetIdleScript(nullptr);
    std::filesystem::remove_all(folder);
    WindowTest::TearDown();
  }
  static std::string Text(int32_t id) {
    return GetWindowTextString(GetDlgItem(GetOpenFileDialogWindow(), id));
  }
  static HWND FileList() { return GetDlgItem(GetOpenFileDialogWindow(), 200); }
  static std::string Listed(int32_t index) {
    char text[256] = {};
    SendMessage(FileList(), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
  }
  static void Type(const std::string& text) {
    for (const char c : text) InjectCharacter(static_cast<uint8_t>(c));
  }
  // Alt and a letter, as a label's mnemonic is used.
  static void AltKey(int32_t key) {
    InjectKey(VK_MENU, true);
    InjectKeyStroke(key);
    InjectKey(VK_MENU, false);
  }
  HWND owner = nullptr;
  std::filesystem::path folder;
  OpenFileRequest request;
};

TEST_F(OpenFileDialogTest, PatternsMatchInAnyCaseAndTheCallerNamesTheLabels) {
  request.onInit = [](HWND dialog) { SetDlgItemText(dialog, kFileNameLabelId, "Drawing:"); };
  std::string first;
  std::string second;
  std::string nameLabel;
  std::string folderLabel;
  std::string typeLine;
  ScriptUser({[&] {
                // The line beside "Files of type:" describes the chosen pattern.
                typeLine = GetWindowTextString(GetWindow(
                    GetDlgItem(GetOpenFileDialogWindow(), kFileTypeLabelId), GW_HWNDNEXT));
                first = Listed(0);
                second = Listed(1);
                nameLabel = Text(kFileNameLabelId);
                folderLabel = Text(kFolderLabelId);
                // The two drawings, then the way up to the parent folder.
                EXPECT_EQ(SendMessage(FileList(), LB_GETCOUNT, 0, 0), 3);
                EXPECT_EQ(Listed(2), "../");
                EXPECT_NE(GetDlgItem(GetOpenFileDialogWindow(), kFileTypeLabelId), nullptr);
                Type("PLAN.DXF");
              },
              [] { InjectKeyStroke(VK_RETURN); }});
  const std::optional<std::string> chosen = RunOpenFileDialog(request);
  EXPECT_EQ(first, "PLAN.DXF");
  EXPECT_EQ(second, "part.dxf");
  EXPECT_EQ(nameLabel, "Drawing:");
  EXPECT_EQ(folderLabel, "Look &in:");
  EXPECT_EQ(typeLine, "DXF Files (*.dxf)");
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(std::filesystem::path(*chosen), folder / "PLAN.DXF");
}

// A floating window the owner keeps takes no input while the dialog is up, and is live after.
TEST_F(OpenFileDialogTest, TheOtherWindowsWaitUntilTheDialogEnds) {
  const HWND palette = CreateWindowEx(0, kRecorderClass, "palette", WS_POPUP | WS_VISIBLE, 560, 50,
                                      100, 100, owner, nullptr, nullptr);
  bool paletteEnabled = true;
  ScriptUser({[&] {
    paletteEnabled = IsWindowEnabled(palette) || IsWindowEnabled(owner);
    InjectKeyStroke(VK_ESCAPE);
  }});
  EXPECT_FALSE(RunOpenFileDialog(request).has_value());
  EXPECT_FALSE(paletteEnabled);
  EXPECT_TRUE(IsWindowEnabled(palette));
  EXPECT_TRUE(IsWindowEnabled(owner));
}

// A caller's code that throws while the dialog is up takes the dialog down with it: no window is
// left whose list would hand later keys to the dialog's ended state.
TEST_F(OpenFileDialogTest, AThrowingCallerLeavesNoDialogBehind) {
  HWND made = nullptr;
  request.onInit = [&made](HWND dialog) {
    made = dialog;
    throw std::runtime_error("the caller failed");
  };
  EXPECT_THROW(RunOpenFileDialog(request), std::runtime_error);
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(IsWindow(made));
  EXPECT_EQ(GetOpenFileDialogWindow(), nullptr);
}

// Twelve matches where ten rows show: the wheel brings the last into view, a click on a file
// names it and a double click opens it.
TEST_F(OpenFileDialogTest, EveryMatchIsListedAndTheLastReachedByTheWheelOpens) {
  for (int i = 0; i < 10; ++i) std::ofstream(folder / ("more" + std::to_string(i) + ".dxf"));
  std::string named;
  ScriptUser({[] {
                EXPECT_EQ(SendMessage(FileList(), LB_GETCOUNT, 0, 0), 13);
                InjectClick(FileList(), POINT{20, 5});
              },
              [&] {
                named = Text(100);
                RECT list;
                GetWindowRect(FileList(), &list);
                InjectMouseWheel(POINT{list.left + 20, list.top + 20}, -WHEEL_DELTA);
              },
              [] {
                RECT last{};
                SendMessage(FileList(), LB_GETITEMRECT, 11, reinterpret_cast<LPARAM>(&last));
                const POINT middle{20, (last.top + last.bottom) / 2};
                InjectClick(FileList(), middle);
                InjectClick(FileList(), middle);
              },
              [] { InjectKeyStroke(VK_ESCAPE); }});
  const std::optional<std::string> chosen = RunOpenFileDialog(request);
  EXPECT_EQ(named, "PLAN.DXF");
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(std::filesystem::path(*chosen), folder / "part.dxf");
}

// Two matches get the room of ten rows, as a full folder's list has.
TEST_F(OpenFileDialogTest, AListOfFewFilesIsAsTallAsAFullOne) {
  RECT client{};
  ScriptUser({[&] {
    GetClientRect(FileList(), &client);
    InjectKeyStroke(VK_ESCAPE);
  }});
  EXPECT_FALSE(RunOpenFileDialog(request).has_value());
  EXPECT_GE(client.bottom - client.top, 10 * 20);
}

// Started in a folder without a drawing, the list still offers the folders: a double click on
// one moves into it and lists its drawings, ".." typed goes back up, and a name is then taken
// from the folder shown.
TEST_F(OpenFileDialogTest, AFolderWithoutFilesListsTheFoldersToMoveInto) {
  const std::filesystem::path empty = folder / "empty";
  std::filesystem::create_directories(empty / "inner");
  std::ofstream(empty / "inner" / "deep.dxf");
  request.folder = empty.string();
  std::vector<std::string> atStart, inside;
  std::string lookingIn;
  const auto listed = [] {
    std::vector<std::string> names;
    for (int32_t i = 0; i < SendMessage(FileList(), LB_GETCOUNT, 0, 0); ++i)
      names.push_back(Listed(i));
    return names;
  };
  const auto doubleClickRow = [](int32_t row) {
    RECT item{};
    SendMessage(FileList(), LB_GETITEMRECT, static_cast<WPARAM>(row),
                reinterpret_cast<LPARAM>(&item));
    const POINT middle{20, (item.top + item.bottom) / 2};
    InjectClick(FileList(), middle);
    InjectClick(FileList(), middle);
  };
  ScriptUser({[&] {
                atStart = listed();
                doubleClickRow(1);
              },
              [&] {
                inside = listed();
                lookingIn = GetWindowTextString(
                    GetWindow(GetDlgItem(GetOpenFileDialogWindow(), kFolderLabelId), GW_HWNDNEXT));
                // The name's label gives it the keyboard, its text chosen to be typed over.
                AltKey('N');
                Type("../..");
                InjectKeyStroke(VK_RETURN);
              },
              [] {
                AltKey('N');
                Type("part.dxf");
                InjectKeyStroke(VK_RETURN);
              }});
  const std::optional<std::string> chosen = RunOpenFileDialog(request);
  EXPECT_EQ(atStart, (std::vector<std::string>{"../", "inner/"}));
  EXPECT_EQ(inside, (std::vector<std::string>{"deep.dxf", "../"}));
  EXPECT_EQ(std::filesystem::path(lookingIn), std::filesystem::weakly_canonical(empty / "inner"));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(std::filesystem::path(*chosen), std::filesystem::weakly_canonical(folder) / "part.dxf");
}

// An environment variable set for the test's while and put back as it was afterwards.
class EnvironmentSetting {
 public:
  EnvironmentSetting(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentSetting() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  EnvironmentSetting(const EnvironmentSetting&) = delete;
  EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Asked for no folder, the dialog once listed the folder the program was started from, so a
// newcomer's first save went into wherever that was. It starts where the user keeps documents:
// the folder the desktop's user-dirs file names, else Documents, else the home folder.
TEST_F(OpenFileDialogTest, WithoutAFolderItStartsInTheUsersDocuments) {
  const std::filesystem::path home = folder / "home";
  const std::filesystem::path config = folder / "config";
  std::filesystem::create_directories(home / "Documents");
  std::filesystem::create_directories(home / "Papers");
  std::filesystem::create_directories(config);
  std::ofstream(home / "Documents" / "kept.dxf");
  std::ofstream(home / "Papers" / "paper.dxf");
  std::ofstream(home / "loose.dxf");
  const EnvironmentSetting homeSet("HOME", home.string());
  const EnvironmentSetting configSet("XDG_CONFIG_HOME", config.string());
  request.folder.clear();
  const auto firstListed = [&] {
    std::string first;
    ScriptUser({[&] {
      first = Listed(0);
      InjectKeyStroke(VK_ESCAPE);
    }});
    RunOpenFileDialog(request);
    return first;
  };
  EXPECT_EQ(firstListed(), "kept.dxf");

  std::ofstream(config / "user-dirs.dirs") << "# written by the desktop\n"
                                              "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  EXPECT_EQ(firstListed(), "paper.dxf");

  std::filesystem::remove(config / "user-dirs.dirs");
  std::filesystem::remove_all(home / "Documents");
  EXPECT_EQ(firstListed(), "loose.dxf");
}

// The refusal and the question are titled as the dialog is: the command that asked.
TEST_F(OpenFileDialogTest, ANameInAFolderThatDoesNotExistIsRefusedWhenAsked) {
  request.flags = OFN_PATHMUSTEXIST;
  request.title = "Export";
  int boxes = 0;
  std::string title;
  ScriptUser({[] {
                Type("missing/plan.dxf");
                InjectKeyStroke(VK_RETURN);
              },
              [&] {
                if (GetMessageBoxWindow()) ++boxes;
                title = GetWindowTextString(GetMessageBoxWindow());
                InjectKeyStroke(VK_RETURN);
              },
              [] {
                EXPECT_NE(GetOpenFileDialogWindow(), nullptr);
                InjectKeyStroke(VK_ESCAPE);
              }});
  EXPECT_FALSE(RunOpenFileDialog(request).has_value());
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(title, "Export");
}

TEST_F(OpenFileDialogTest, TheQuestionToReplaceAFileIsTitledAsTheDialog) {
  request.save = true;
  request.title = "Export";
  std::string title;
  ScriptUser({[] {
                Type("part.dxf");
                InjectKeyStroke(VK_RETURN);
              },
              [&] {
                title = GetWindowTextString(GetMessageBoxWindow());
                InjectKeyStroke('N');
              },
              [] { InjectKeyStroke(VK_ESCAPE); }});
  EXPECT_FALSE(RunSaveFileDialog(request).has_value());
  EXPECT_EQ(title, "Export");
}

TEST_F(OpenFileDialogTest, ReturnAndEscapePickFromADroppedListOfTheCallersAndLeaveTheDialogOpen) {
  // The caller's list of kinds, as an export dialog adds it below the name.
  constexpr int32_t kKinds = 300;
  request.extraRows = 1;
  HWND kinds = nullptr;
  request.onInit = [&](HWND dialog) {
    kinds = CreateWindowEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST,
                           10, FileDialogExtraTop(dialog), 150, 80, dialog,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(kKinds)), nullptr);
    for (const char* kind : {"Meter data", "Drawing", "Movie"})
      SendMessage(kinds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind));
    SendMessage(kinds, CB_SETCURSEL, 0, 0);
  };
  const auto dropAndStep = [&] {
    SetFocus(kinds);
    InjectKey(VK_MENU, true);
    InjectKeyStroke(VK_DOWN);
    InjectKey(VK_MENU, false);
    InjectKeyStroke(VK_DOWN);
  };
  LRESULT afterReturn = -1, afterEscape = -1;
  bool openAfterReturn = false, openAfterEscape = false;
  ScriptUser({dropAndStep, [] { InjectKeyStroke(VK_RETURN); },
              [&] {
                openAfterReturn = GetOpenFileDialogWindow() != nullptr;
                afterReturn = SendMessage(kinds, CB_GETCURSEL, 0, 0);
                dropAndStep();
              },
              [] { InjectKeyStroke(VK_ESCAPE); },
              [&] {
                openAfterEscape = GetOpenFileDialogWindow() != nullptr;
                afterEscape = SendMessage(kinds, CB_GETCURSEL, 0, 0);
                // The name's label gives it the keyboard back.
                AltKey('N');
                Type("PLAN.DXF");
                InjectKeyStroke(VK_RETURN);
              }});
  const std::optional<std::string> chosen = RunOpenFileDialog(request);
  EXPECT_TRUE(openAfterReturn);
  EXPECT_EQ(afterReturn, 1);
  EXPECT_TRUE(openAfterEscape);
  EXPECT_EQ(afterEscape, 1) << "Escape closes the list without taking the kind it stepped to";
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(std::filesystem::path(*chosen), folder / "PLAN.DXF");
}

// A caller's field, as an export dialog adds one for a frame number.
class OpenFileDialogFieldTest : public OpenFileDialogTest {
 protected:
  static constexpr int32_t kField = 301;
  void SetUp() override {
    OpenFileDialogTest::SetUp();
    request.extraRows = 1;
    request.initialName = "proposed";
    request.onInit = [this](HWND dialog) {
      field = CreateWindowEx(0, "Edit", "100", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10,
                             FileDialogExtraTop(dialog), 60, 20, dialog,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(kField)), nullptr);
    };
  }
  HWND field = nullptr;
};

TEST_F(OpenFileDialogFieldTest, TabTakesTypedDigitsToTheFieldAndLeavesTheNameAsItWas) {
  std::string fieldText;
  std::string nameText;
  HWND focusAfterTab = nullptr;
  ScriptUser({[&] {
                // The name holds the keyboard, chosen whole: typing replaces it.
                Type("movie");
                InjectKeyStroke(VK_TAB);
              },
              [&] {
                focusAfterTab = GetFocus();
                Type("20");
              },
              [&] {
                fieldText = GetWindowTextString(field);
                nameText = Text(100);
                InjectKeyStroke(VK_RETURN);
              }});
  const std::optional<std::string> chosen = RunOpenFileDialog(request);
  EXPECT_EQ(focusAfterTab, field) << "Tab went past the caller's field";
  EXPECT_EQ(fieldText, "20") << "Tab chooses the field's whole text, so typing replaces it";
  EXPECT_EQ(nameText, "movie");
  ASSERT_TRUE(chosen.has_value()) << "Return in the caller's field is the open button";
  EXPECT_EQ(std::filesystem::path(*chosen), folder / "movie");
}

TEST_F(OpenFileDialogFieldTest, EscapeInTheCallersFieldCancels) {
  ScriptUser({[] {
                InjectKeyStroke(VK_TAB);
                InjectKeyStroke(VK_ESCAPE);
              }});
  EXPECT_FALSE(RunOpenFileDialog(request).has_value());
}

TEST_F(OpenFileDialogFieldTest, TabFromTheCallersControlsReachesTheButtonsLast) {
  int32_t afterField = 0;
  int32_t afterOpen = 0;
  ScriptUser({[&] {
                InjectKeyStroke(VK_TAB);
                InjectKeyStroke(VK_TAB);
              },
              [&] {
                afterField = GetDlgCtrlID(GetFocus());
                InjectKeyStroke(VK_TAB);
              },
              [&] {
                afterOpen = GetDlgCtrlID(GetFocus());
                InjectKeyStroke(VK_ESCAPE);
              }});
  RunOpenFileDialog(request);
  EXPECT_EQ(afterField, IDOK);
  EXPECT_EQ(afterOpen, IDCANCEL);
}

}  // namespace
