// The print dialog and the printer the settings name when they name none.

#include "platform/win32/PrintDialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/Dc.h"
#include "platform/win32/DcPrinter.h"
#include "platform/win32/FileQuestions.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Profile.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
#include "tests/platform/win32/DialogTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Prints an empty page on the dialog's device and lets the device go.
void PrintOnePage(HDC device) {
  // A failed ASSERT leaves only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
  // to stop the test as well.
  ASSERT_NE(device, nullptr);
  DOCINFO info;
  info.lpszDocName = "print";
  ASSERT_GT(StartDoc(device, &info), 0);
  ASSERT_GT(StartPage(device), 0);
  ASSERT_GT(EndPage(device), 0);
  ASSERT_GT(EndDoc(device), 0);
  DeleteDC(device);
}

// Points the documents folder at a temporary one, so the default output path is known and no test
// writes among the user's own files. The profile file and the environment are process-wide, so
// both are saved first and put back afterwards.
class PrintDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    // The process id keeps test processes running at the same time out of each other's folder.
    folder_ = fs::temp_directory_path() / ("yb-print-dialog-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    savedProfile_ = GetProfileFile();
    const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
    // The text is copied before setenv, which may invalidate the pointer getenv gave. An unset
    // variable and an empty one both save as "", so hadDocuments_ tells TearDown which of them to
    // restore.
    savedDocuments_ = documents ? documents : "";
    hadDocuments_ = documents != nullptr;
    setenv("XDG_DOCUMENTS_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    SetIdleScript(nullptr);
    SetProfileFile(savedProfile_);
    if (hadDocuments_)
      setenv("XDG_DOCUMENTS_DIR", savedDocuments_.c_str(), 1);
    else
      unsetenv("XDG_DOCUMENTS_DIR");
    fs::remove_all(folder_);
    ResetWindowSystem();
  }
  fs::path folder_;
  std::string savedProfile_;
  std::string savedDocuments_;
  bool hadDocuments_ = false;
};

TEST_F(PrintDialogTest, SettingsWithoutAPrinterNameThePdfPrinterWritingIntoTheDocuments) {
  const std::string settings = (folder_ / "settings.ini").string();
  // The unnamed stream closes at the end of the statement, so the text is on disk before the
  // settings are read.
  std::ofstream(settings) << "[windows]\nload=\n";
  SetProfileFile(settings);
  // Three fields split by commas: the printer's name, its driver and where its output goes.
  const std::string expected = "PDF,PDF," + (folder_ / "print.pdf").string();
  EXPECT_EQ(DefaultPrinterDevice(), expected);
  EXPECT_EQ(GetProfileString("windows", "device", ""), expected);
  // Other keys keep their own fallback; a named printer wins.
  EXPECT_EQ(GetProfileString("windows", "spooler", "no"), "no");
  // The file is rewritten without another SetProfileFile, so the next read must see the new text
  // and not an answer kept from before.
  std::ofstream(settings) << "[windows]\ndevice=Office,PDF,/tmp/office.pdf\n";
  EXPECT_EQ(GetProfileString("windows", "device", ""), "Office,PDF,/tmp/office.pdf");
}

TEST_F(PrintDialogTest, TheDialogOffersThePdfPrinterAndRefusesAnEmptyFile) {
  PRINTDLG record;
  // A record of the wrong size is refused at once: no user step is scripted yet to close a dialog.
  record.lStructSize = 60;
  EXPECT_FALSE(PrintDlg(&record));

  record.lStructSize = kPrintDialogRecordSize;
  record.Flags = PD_RETURNDC;
  std::string printer;
  std::string offered;
  // The beep count runs on across calls, so the test compares the difference.
  const int32_t beeps = BeepCount();
  const fs::path chosen = folder_ / "chosen.pdf";
  // The steps run while PrintDlg waits for the user, one after the other. They write to locals by
  // reference, and the checks follow once PrintDlg has returned and the dialog is gone.
  ScriptUser({[&] {
                const HWND dialog = GetPrintDialogWindow();
                ASSERT_NE(dialog, nullptr);
                printer = GetDlgItemTextString(dialog, kPrintPrinterName);
                offered = GetDlgItemTextString(dialog, kPrintOutputFile);
                SetDlgItemText(dialog, kPrintOutputFile, "");
                SendMessage(dialog, WM_COMMAND, IDOK, 0);
              },
              [&] {
                // Still up after the empty name.
                const HWND dialog = GetPrintDialogWindow();
                ASSERT_NE(dialog, nullptr);
                SetDlgItemText(dialog, kPrintOutputFile, chosen.c_str());
                SendMessage(dialog, WM_COMMAND, IDOK, 0);
              }});
  ASSERT_TRUE(PrintDlg(&record));
  EXPECT_EQ(printer, "PDF");
  EXPECT_EQ(offered, (folder_ / "print.pdf").string());
  EXPECT_EQ(BeepCount(), beeps + 1);
  ASSERT_NO_FATAL_FAILURE(PrintOnePage(record.hDC));
  EXPECT_TRUE(fs::exists(chosen));

  // The record still holds the handle PrintOnePage deleted, so the null check shows that a
  // cancelled dialog clears hDC.
  ScriptUser({[] { SendMessage(GetPrintDialogWindow(), WM_CLOSE, 0, 0); }});
  EXPECT_FALSE(PrintDlg(&record));
  EXPECT_EQ(record.hDC, nullptr);
}

// The output file is checked as every file dialog checks a file to write: an existing file is
// replaced only after a question naming it (No keeps it and the dialog up), a place where no
// file can be written is told, and a file a window of the program shows is refused naming it.
TEST_F(PrintDialogTest, TheOutputFileIsReplacedOnlyWhenTheUserAgrees) {
  const fs::path world = folder_ / "pulley.yb";
  // The old content differs from a PDF's first bytes, so the check at the end can tell that the
  // file was really replaced.
  std::ofstream(world) << "a world";
  const fs::path shown = folder_ / "shown.yb";
  // The lookup answers with the name of the window showing a file, or an empty string when none
  // does.
  SetShownFileLookup([&](const std::string& path) {
    return path == shown.string() ? std::string("shown.yb") : std::string();
  });
  std::vector<std::string> told;
  // Makes a step that notes the text of the open box and answers it. The answer is captured by
  // value because the parameter is gone by the time the step runs.
  const auto tell = [&](int32_t answer) {
    return [&told, answer] {
      const HWND box = GetMessageBoxWindow();
      ASSERT_NE(box, nullptr) << "no question after " << told.size() << " answers";
      told.push_back(GetWindowTextString(GetDlgItem(box, 0xFFFF)));
      PostMessage(box, WM_COMMAND, answer, 0);
    };
  };
  const auto print = [](const std::string& name) {
    return [name] {
      const HWND dialog = GetPrintDialogWindow();
      ASSERT_NE(dialog, nullptr) << "the dialog went before " << name;
      SetDlgItemText(dialog, kPrintOutputFile, name.c_str());
      // Posted, not sent: OK opens a message box inside the dialog's handler, and a send would not
      // return until that box was answered, which is the next step's work.
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    };
  };
  // Each name raises one box, and only the last answer, Yes, lets the dialog finish. The bare
  // "pulley.yb" is found in the documents folder, so it means the same file as the full path given
  // last, and told[3] must equal told[0].
  ScriptUser({print("pulley.yb"), tell(IDNO), print((folder_ / "gone" / "a.pdf").string()),
              tell(IDOK), print(shown.string()), tell(IDOK), print(world.string()),
              tell(IDYES)});
  PRINTDLG record;
  record.lStructSize = kPrintDialogRecordSize;
  record.Flags = PD_RETURNDC;
  ASSERT_TRUE(PrintDlg(&record));
  // The lookup refers to a local of this test and must not outlive it.
  SetShownFileLookup(nullptr);
  ASSERT_EQ(told.size(), 4u);
  EXPECT_EQ(told[0], "pulley.yb already exists.\nDo you want to replace it?");
  EXPECT_NE(told[1].find("does not exist"), std::string::npos) << told[1];
  EXPECT_NE(told[2].find("the window \"shown.yb\" shows that file"), std::string::npos) << told[2];
  EXPECT_EQ(told[3], told[0]);
  ASSERT_NO_FATAL_FAILURE(PrintOnePage(record.hDC));
  std::ifstream printed(world, std::ios::binary);
  // A file shorter than four bytes leaves zeros here, and the comparison fails.
  std::string start(4, '\0');
  printed.read(start.data(), 4);
  EXPECT_EQ(start, "%PDF");
  // This file never existed: it was refused because a window shows it, and the refusal must not
  // create it.
  EXPECT_FALSE(fs::exists(shown));
}

}  // namespace
