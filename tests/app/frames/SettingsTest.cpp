// What the program keeps between runs: the main frame's placement (exactly ten numbers, on the
// screen), the sixteen window numbers as unsigned 16-bit values with their defaults, the script
// editor's font beside the profile, the placement a frame gets without a saved one, and a second
// start that finds the frame where the first left it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "app/TApp.h"
#include "app/frames/MainFrame.h"
#include "app/frames/Settings.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Message.h"
#include "platform/win32/Profile.h"
#include "platform/win32/Window.h"
#include "scripting/shell/ScriptShell.h"

namespace {

// Checks settings both as values and as the text kept on disk. SetUp points the profile functions
// at a yb.ini in a fresh folder, the tests write through them or through the app, and Profile
// reads the raw file back. The planning of a placement and the parsing of one are also called
// directly, with no frame. The last test runs two apps one after the other on one configuration
// folder, and what the first leaves there is what the second must find.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stream_ = std::tmpfile();
    ResetWindowSystem();
    UseVirtualClock(1000);
    // mkdtemp writes the final name over the X characters, so this must be a writable array; the
    // name is then copied to folder_, which outlives SetUp.
    char folder[] = "/tmp/yb-settings-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    SetProfileFile(folder_ + "/yb.ini");
  }
  void TearDown() override {
    SetProfileFile("");
    SetWindowsDirectory("");
    ResetWindowSystem();
    UseProcessClock();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    std::fclose(stream_);
  }
  // Reads the file afresh at each call, so it shows what has been written so far; a file that does
  // not exist gives an empty string.
  std::string Profile() {
    std::ifstream file(folder_ + "/yb.ini");
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  std::FILE* stream_ = nullptr;
  std::string folder_;
};

TEST_F(SettingsTest, APlacementIsExactlyTenNumbersOnTheScreen) {
  WINDOWPLACEMENT placement;
  placement.flags = 0;
  placement.showCmd = 1;
  placement.ptMinPosition = POINT{-1, -1};
  placement.ptMaxPosition = POINT{-1, -1};
  placement.rcNormalPosition = RECT{112, 64, 912, 704};
  WriteWindowPlacement(placement);
  EXPECT_NE(Profile().find("WindowPos=0,1,-1,-1,-1,-1,112,64,912,704"), std::string::npos);
  const std::optional<WINDOWPLACEMENT> read = ReadWindowPlacement();
  ASSERT_TRUE(read.has_value());
  // Comparing the formatted text covers all ten numbers at once.
  EXPECT_EQ(FormatWindowPlacement(*read), "0,1,-1,-1,-1,-1,112,64,912,704");

  // Nine numbers, eleven, or a letter inside the last one: the text is refused whole, with no
  // partial placement returned.
  EXPECT_FALSE(ParseWindowPlacement("0,1,-1,-1,-1,-1,112,64,912").has_value());
  EXPECT_FALSE(ParseWindowPlacement("0,1,-1,-1,-1,-1,112,64,912,704,5").has_value());
  EXPECT_FALSE(ParseWindowPlacement("0,1,-1,-1,-1,-1,112,64,912,7x4").has_value());
  // The flags in front may not be negative, although the positions after them may be -1.
  EXPECT_FALSE(ParseWindowPlacement("-3,1,-1,-1,-1,-1,112,64,912,704").has_value());
  EXPECT_FALSE(ParseWindowPlacement("").has_value());
  // A window left on a larger screen counts as not saved.
  WriteProfileString("Settings", "WindowPos", "0,1,-1,-1,-1,-1,3000,64,3800,704");
  // The text holds ten well-formed numbers, so it is the place that is refused here, not the
  // format.
  EXPECT_FALSE(ReadWindowPlacement().has_value());
}

TEST_F(SettingsTest, WindowNumbersAreUnsigned16BitWithTheirDefaultsAndTheOnScreenRule) {
  TApp app(stream_);
  app.LoadResourceDlls();
  TWindowSettings settings;
  settings.Read();
  // Nothing is in the profile yet, so these are the defaults: a real place and size for the shell,
  // zeros for the geometry window.
  EXPECT_EQ(settings.Get(TWindowSettings::kScriptShell), (TWindowSettings::Rect{1, 1, 650, 300}));
  EXPECT_EQ(settings.Get(TWindowSettings::kGeometry), (TWindowSettings::Rect{0, 0, 0, 0}));

  WriteProfileInt("Settings", "Properties Left", -5);
  WriteProfileInt("Settings", "Properties Top", 40);
  WriteProfileInt("Settings", "Properties Width", 200);
  WriteProfileInt("Settings", "Properties Height", 300);
  settings.Read();
  const TWindowSettings::Rect properties = settings.Get(TWindowSettings::kProperties);
  // A stored -5 is read as an unsigned 16-bit number: 65536 - 5 = 65531, which is then far beyond
  // the right of a 1024 wide screen.
  EXPECT_EQ(properties, (TWindowSettings::Rect{65531, 40, 200, 300}));
  EXPECT_FALSE(TWindowSettings::IsUsable(properties, 1024, 768));
  // The left edge may go up to 1013 on a 1024 wide screen, and 1014 is refused. The window need
  // not fit: 1013 + 200 runs well past the right edge.
  EXPECT_TRUE(TWindowSettings::IsUsable({1013, 40, 200, 300}, 1024, 768));
  EXPECT_FALSE(TWindowSettings::IsUsable({1014, 40, 200, 300}, 1024, 768));
  // A top of 0 is refused even though the left edge is good.
  EXPECT_FALSE(TWindowSettings::IsUsable({10, 0, 200, 300}, 1024, 768));

  // Store takes the four edges, while the profile keeps left, top, width and height: 230 - 30 =
  // 200 and 420 - 20 = 400.
  settings.Store(TWindowSettings::kGeometry, 30, 20, 230, 420);
  settings.Write();
  const std::string kept = Profile();
  // The negative edge keeps its sign, as the user wrote it.
  EXPECT_NE(kept.find("Properties Left=-5"), std::string::npos) << kept;
  EXPECT_NE(kept.find("Geometry Width=200"), std::string::npos) << kept;
  EXPECT_NE(kept.find("Geometry Height=400"), std::string::npos) << kept;
  // New keys are added in the order of their names, the shell's first.
  EXPECT_LT(kept.find("Shell Left=1"), kept.find("Geometry Left=30"));
  EXPECT_LT(kept.find("Geometry Left=30"), kept.find("Appearance Height=0"));
  app.FreeResourceDlls();
}

TEST_F(SettingsTest, TheEditorFontLivesBesideTheProfileAndADamagedOneReadsAsNone) {
  EXPECT_FALSE(ReadEditorFont().has_value());
  ASSERT_TRUE(WriteEditorFont(TEditorFont{"DejaVu Sans Mono", {12, 400, 0}}));
  // This name differs from the profile's yb.ini only in case, so on a case-sensitive file system
  // they are two files.
  std::ifstream file(folder_ + "/YB.INI");
  const std::string kept((std::istreambuf_iterator<char>(file)), {});
  EXPECT_NE(kept.find("BSEditFont=DejaVu Sans Mono,12,400,0"), std::string::npos) << kept;
  const std::optional<TEditorFont> read = ReadEditorFont();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->face, "DejaVu Sans Mono");
  EXPECT_EQ(read->values, (std::array<int32_t, 3>{12, 400, 0}));
  // A comma separates the face from its numbers, so a face containing one could not be read back
  // and is refused.
  EXPECT_FALSE(WriteEditorFont(TEditorFont{"Odd, Face", {1, 2, 3}}));
  // One number follows the face instead of three; the font then reads as none, without zeros
  // filled in.
  WritePrivateProfileString("Settings", "BSEditFont", "Mono,12", folder_ + "/YB.INI");
  EXPECT_FALSE(ReadEditorFont().has_value());
}

TEST_F(SettingsTest, AFrameWithoutASavedPlacementIsCentredOrMaximised) {
  // The frame is centred on the first rectangle: (1024 - 800) / 2 = 112 and (768 - 640) / 2 = 64,
  // with the right and bottom edges 800 and 640 further on.
  const WINDOWPLACEMENT large =
      CMainFrame::PlanPlacement(RECT{0, 0, 1024, 768}, RECT{0, 0, 1016, 700}, SW_SHOWNORMAL);
  EXPECT_EQ(large.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  EXPECT_EQ(large.rcNormalPosition.left, 112);
  EXPECT_EQ(large.rcNormalPosition.top, 64);
  EXPECT_EQ(large.rcNormalPosition.right, 912);
  EXPECT_EQ(large.rcNormalPosition.bottom, 704);
  const WINDOWPLACEMENT small =
      CMainFrame::PlanPlacement(RECT{0, 0, 650, 500}, RECT{0, 0, 640, 440}, SW_SHOWNORMAL);
  // A width of 650 cannot hold the 800 wide frame, so the normal show command passed in is
  // replaced by the maximised one.
  EXPECT_EQ(small.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  // Wide enough but low: 0.8 of the height.
  const WINDOWPLACEMENT low =
      CMainFrame::PlanPlacement(RECT{0, 0, 1280, 620}, RECT{0, 0, 1270, 560}, SW_SHOWNORMAL);
  EXPECT_EQ(low.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  // 620 * 0.8 = 496, while the width keeps its full 800.
  EXPECT_EQ(low.rcNormalPosition.bottom - low.rcNormalPosition.top, 496);
  EXPECT_EQ(low.rcNormalPosition.right - low.rcNormalPosition.left, 800);
}

TEST_F(SettingsTest, ASecondStartFindsTheFrameWhereTheFirstLeftIt) {
  // Both starts are given this same folder, which is what carries the settings from one to the
  // other.
  const std::string config = folder_ + "/config";
  {
    TApp app(stream_);
    app.SetConfigDirectory(config);
    ASSERT_TRUE(app.InitInstance(CCommandLineInfo()));
    const HWND frame = app.MainFrame()->m_hWnd;
    RECT rect;
    GetWindowRect(frame, &rect);
    EXPECT_EQ(rect.right - rect.left, 800);
    EXPECT_EQ(rect.bottom - rect.top, 640);
    // The script shell takes the settings' default size but no place (it opens over the main
    // window), and where it last closed is kept.
    const int16_t* shell = ShellState().savedRect;
    EXPECT_EQ(std::vector<int16_t>(shell, shell + 4), (std::vector<int16_t>{0, 0, 650, 300}));
    ShellState().savedRect[0] = 60;
    ShellState().savedRect[1] = 70;
    ShellState().savedRect[2] = 400;
    ShellState().savedRect[3] = 250;
    // MoveWindow takes a position and a size, so the second start must find the right edge at 50 +
    // 700 = 750 and the bottom at 30 + 500 = 530.
    MoveWindow(frame, 50, 30, 700, 500, TRUE);
    SendMessage(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(frame));
    app.ExitInstance();
  }
  // The first app is already destroyed here, so its windows are gone before the second start makes
  // its own.
  ResetWindowSystem();
  TApp again(stream_);
  again.SetConfigDirectory(config);
  ASSERT_TRUE(again.InitInstance(CCommandLineInfo()));
  RECT rect;
  GetWindowRect(again.MainFrame()->m_hWnd, &rect);
  EXPECT_EQ(rect.left, 50);
  EXPECT_EQ(rect.top, 30);
  EXPECT_EQ(rect.right, 750);
  EXPECT_EQ(rect.bottom, 530);
  const int16_t* shell = ShellState().savedRect;
  EXPECT_EQ(std::vector<int16_t>(shell, shell + 4), (std::vector<int16_t>{60, 70, 400, 250}));
  // The shell state is shared by the whole process and outlives the app, so the rectangle is
  // zeroed for tests that run later.
  std::fill(ShellState().savedRect, ShellState().savedRect + 4, int16_t{0});
  again.ExitInstance();
}

}  // namespace
