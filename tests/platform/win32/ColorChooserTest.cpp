// The colour chooser's buttons: the template once declared one item fewer than it wrote, so
// Cancel was never made and a click could not leave the chooser without choosing.

#include "platform/win32/ColorChooser.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/win32/Button.h"
#include "platform/win32/Control.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "tests/platform/win32/DialogTestSupport.h"
#include "tests/platform/win32/WindowTestSupport.h"

namespace {

class ColorChooserTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterStandardControls();
    custom.fill(0x00FFFFFF);
    choose.lStructSize = kChooseColorRecordSize;
    choose.hwndOwner = TopLevel(50, 50, 400, 300);
    choose.rgbResult = 0x00102030;
    choose.lpCustColors = custom.data();
    choose.Flags = CC_RGBINIT | CC_FULLOPEN;
  }
  void TearDown() override {
    SetIdleScript(nullptr);
    WindowTest::TearDown();
  }
  std::array<COLORREF, 16> custom{};
  CHOOSECOLOR choose;
};

TEST_F(ColorChooserTest, CancelIsMadeAndItsClickChangesNothing) {
  bool cancelShown = false;
  ScriptUser({[&] {
    const HWND cancel = GetDlgItem(GetColorChooserWindow(), IDCANCEL);
    cancelShown = cancel != nullptr && IsWindowVisible(cancel);
    // A swatch chosen first: Cancel must drop it.
    const HWND chooser = GetColorChooserWindow();
    SendMessage(chooser, WM_COMMAND, MAKELPARAM(kChooserBasicFirst + 3, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(chooser, kChooserBasicFirst + 3)));
    if (cancel != nullptr) SendMessage(cancel, BM_CLICK, 0, 0);
    else EndDialog(GetColorChooserWindow(), 1);
  }});
  EXPECT_FALSE(ChooseColorA(&choose));
  EXPECT_TRUE(cancelShown);
  EXPECT_EQ(choose.rgbResult, 0x00102030u);
  EXPECT_EQ(GetColorChooserWindow(), nullptr);
}

}  // namespace
