// Dialogs laid out from their item lists, run modally with a scripted user: confirming with
// Return, a refused field, Escape, the size limit, the frame's keys and the item lists.

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "core/Tag.h"
#include "platform/win32/Accelerator.h"
#include "tests/ui/dialogs/DialogFixture.h"
#include "ui/dialogs/WindowsDialog.h"

namespace dialog_test {
namespace {

// Each test gives its steps to Script before it opens the dialog, because RunModal returns only
// once the dialog has ended. The steps therefore act on the open dialog, and the expectations on
// the owner's records follow the run.
class WindowsDialogTest : public DialogFixture {};

HWND FieldOf(const TWindowsDialog& dialog) { return GetDlgItem(dialog.GetSafeHwnd(), kFieldId); }

TEST_F(WindowsDialogTest, ReturnConfirmsAndHandsTheFocusedFieldToTheOwner) {
  TRecordingOwner owner;
  TWindowsDialog dialog(nullptr, static_cast<int16_t>(kNameDialog), &owner);
  std::string typed;
  // The steps capture locals by reference, which holds because RunModal runs them before this
  // function returns.
  Script({[] { Type("Wheel"); },
          [&] {
            typed = GetWindowTextString(FieldOf(dialog));
            InjectKeyStroke(VK_RETURN);
          }});
  EXPECT_EQ(dialog.RunModal(), IDOK);
  EXPECT_EQ(typed, "Wheel");
  EXPECT_EQ(owner.acceptedTags, std::vector<uint32_t>{MakeTag("name")});
  // A notice of true stands for a confirm and false for a cancel, as the Escape test below
  // expects.
  EXPECT_EQ(owner.notices, std::vector<bool>{true});
  EXPECT_TRUE(owner.reports.empty());
}

// The three Returns give refused, refused, accepted. Each report count is read at the start of the
// step after a Return, when that Return has been dealt with.
TEST_F(WindowsDialogTest, ARefusedFieldKeepsTheDialogOpenReportedOnceAndIsCheckedAgain) {
  TRecordingOwner owner;
  TWindowsDialog dialog(nullptr, static_cast<int16_t>(kNameDialog), &owner);
  std::vector<size_t> reportsSeen;
  bool openAfterFirst = false;
  Script({[] { Type("bad"); },
          [] { InjectKeyStroke(VK_RETURN); },
          [&] {
            reportsSeen.push_back(owner.reports.size());
            openAfterFirst = IsWindowVisible(dialog.GetSafeHwnd()) != 0;
            InjectKeyStroke(VK_RETURN);
          },
          [&] {
            reportsSeen.push_back(owner.reports.size());
            SetWindowText(FieldOf(dialog), "Axle");
            InjectKeyStroke(VK_RETURN);
          }});
  EXPECT_EQ(dialog.RunModal(), IDOK);
  EXPECT_TRUE(openAfterFirst);
  // One report after the first Return and two after the second: a refusal is reported once per
  // confirm, and the unchanged text is judged again rather than remembered as bad.
  EXPECT_EQ(reportsSeen, (std::vector<size_t>{1, 2}));
  EXPECT_EQ(owner.reports, (std::vector<int16_t>{kBadTextError, kBadTextError}));
  EXPECT_EQ(owner.notices, std::vector<bool>{true});
  // Only the third Return, with "Axle" in the field, hands the field over, so the two refused ones
  // must leave no tag behind.
  EXPECT_EQ(owner.acceptedTags.size(), 1u);
}

TEST_F(WindowsDialogTest, EscapeGivesTheCancelResultAndTellsTheOwner) {
  TRecordingOwner owner;
  TWindowsDialog dialog(nullptr, static_cast<int16_t>(kNameDialog), &owner);
  Script({[] { Type("ignored"); }, [] { InjectKeyStroke(VK_ESCAPE); }});
  EXPECT_EQ(dialog.RunModal(), IDCANCEL);
  EXPECT_EQ(owner.notices, std::vector<bool>{false});
  EXPECT_TRUE(owner.acceptedTags.empty());
}

// Escape and Cancel never judge a field: a dialog whose field holds a value it refuses (typed,
// or stored out of the field's range) closes on them without the refusal's alert, also after
// that value was refused once by a confirm.
TEST_F(WindowsDialogTest, EscapeAndCancelCloseOverARefusedFieldWithoutItsAlert) {
  // Runs one dialog from typing to leaving. With confirmFirst the steps are type, Return, close
  // and fallback; without it the Return is left out. Owner and dialog are made anew in each call,
  // so the counts start from zero.
  const auto leave = [this](const std::function<void(TWindowsDialog&)>& close, bool confirmFirst) {
    TRecordingOwner owner;
    TWindowsDialog dialog(nullptr, static_cast<int16_t>(kNameDialog), &owner);
    bool stayed = false;
    std::deque<std::function<void()>> steps = {[] { Type("bad"); }};
    if (confirmFirst) steps.push_back([] { InjectKeyStroke(VK_RETURN); });
    steps.push_back([&] { close(dialog); });
    // A dialog still open here did not close: it is ended so that the test goes on.
    steps.push_back([&] {
      stayed = true;
      // IDABORT differs from the IDCANCEL expected below, so a dialog that had to be ended here
      // fails on its result as well as on the flag.
      dialog.EndDialog(IDABORT);
    });
    Script(std::move(steps));
    const int32_t result = dialog.RunModal();
    // When the close works, the fallback step has not run and still refers to this call's locals.
    // The script is cleared before they go out of scope and before the next run.
    SetIdleScript(nullptr);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(stayed) << "the dialog stayed open";
    // The one report allowed after confirmFirst comes from the refused Return itself; leaving must
    // add none to it.
    EXPECT_EQ(owner.reports.size(), confirmFirst ? 1u : 0u) << "the field was judged on leaving";
    EXPECT_TRUE(owner.acceptedTags.empty());
  };
  const auto escape = [](TWindowsDialog&) { InjectKeyStroke(VK_ESCAPE); };
  const auto cancel = [](TWindowsDialog& dialog) {
    InjectClick(GetDlgItem(dialog.GetSafeHwnd(), IDCANCEL), POINT{4, 4});
  };
  {
    SCOPED_TRACE("Escape");
    leave(escape, false);
  }
  {
    SCOPED_TRACE("Escape after a refused Return");
    leave(escape, true);
  }
  {
    SCOPED_TRACE("Cancel clicked");
    leave(cancel, false);
  }
  {
    SCOPED_TRACE("Cancel clicked after a refused Return");
    leave(cancel, true);
  }
}

TEST_F(WindowsDialogTest, CannotBeMadeSmallerThanItOpened) {
  TRecordingOwner owner;
  TWindowsDialog dialog(nullptr, static_cast<int16_t>(kNameDialog), &owner);
  MINMAXINFO limits{};
  RECT opened{};
  Script({[&] {
            GetWindowRect(dialog.GetSafeHwnd(), &opened);
            // SendMessage returns after the dialog has answered, so the limits are filled in
            // before Escape closes the window they describe.
            SendMessage(dialog.GetSafeHwnd(), WM_GETMINMAXINFO, 0,
                        reinterpret_cast<LPARAM>(&limits));
            InjectKeyStroke(VK_ESCAPE);
          }});
  dialog.RunModal();
  EXPECT_EQ(limits.ptMinTrackSize.x, opened.right - opened.left);
  EXPECT_EQ(limits.ptMinTrackSize.y, opened.bottom - opened.top);
  // Both structures start zeroed, so the two comparisons above would also hold at 0 if the step
  // had not run. This check rules that out.
  EXPECT_GT(limits.ptMinTrackSize.x, 0);
}

TEST_F(WindowsDialogTest, FloatingKeysAreInForceWhileActiveAndTheFormerTableReturns) {
  CFrameWnd frame;
  const ACCEL playerKeys[] = {{FVIRTKEY | FCONTROL, 'P', 777}, {FVIRTKEY | FCONTROL, 'C', 104}};
  frame.SetAccelerators(CreateAcceleratorTable(playerKeys, 2));
  SetMainFrame(&frame);
  // Reads the frame's table at the moment of the call and lists its command numbers in table
  // order, so the same helper serves during the run and after it.
  auto commands = [&frame] {
    std::vector<WORD> out;
    ACCEL entries[16];
    const int32_t count = CopyAcceleratorTable(frame.GetDefaultAccelerator(), entries, 16);
    for (int32_t i = 0; i < count; ++i) out.push_back(entries[i].cmd);
    return out;
  };
  TRecordingOwner owner;
  TWindowsDialog dialog(nullptr, static_cast<int16_t>(kNameDialog), &owner);
  std::vector<WORD> whileActive;
  Script({[&] {
    whileActive = commands();
    InjectKeyStroke(VK_ESCAPE);
  }});
  dialog.RunModal();
  // The frame is a local of this test, so the main frame is reset before it is destroyed.
  SetMainFrame(nullptr);
  // The file keys, undo and the run controls; the editing keys stay with the dialog's fields.
  EXPECT_EQ(whileActive, (std::vector<WORD>{10, 20, 30, 178, 36, 101, 1031, 1034, 1032}));
  EXPECT_EQ(commands(), (std::vector<WORD>{777, 104}));
}

TEST_F(WindowsDialogTest, AnEmptyListBuildsNoItemsAndAMissingOneCannotOpen) {
  TRecordingOwner owner;
  TWindowsDialog empty(nullptr, static_cast<int16_t>(kEmptyDialog), &owner);
  // Starts at a count the empty list cannot give, so the 0 expected below shows that the step
  // really ran.
  size_t items = 99;
  Script({[&] {
    items = empty.Items().size();
    InjectKeyStroke(VK_RETURN);
  }});
  EXPECT_EQ(empty.RunModal(), IDOK);
  EXPECT_EQ(items, 0u);

  TWindowsDialog missing(nullptr, static_cast<int16_t>(kNoListDialog), &owner);
  try {
    missing.RunModal();
    FAIL() << "a dialog without its item list opened";
  } catch (const QVException& failure) {
    // A missing item list is raised with the out-of-memory error, so callers cannot tell the two
    // apart by the code.
    EXPECT_EQ(failure.error(), kErrOutOfMemory);
  }
}

TEST_F(WindowsDialogTest, ItemsAfterAGroupEndAreMadeInItsControlWindow) {
  TRecordingOwner owner;
  TWindowsDialog dialog(nullptr, static_cast<int16_t>(kGroupDialog), &owner);
  dialog.CreateModeless();
  // The count must hold before the items are indexed below, so a mismatch ends the test here.
  ASSERT_EQ(dialog.Items().size(), 3u);
  TMacDialogItem* const groupEnd = dialog.Items()[0];
  EXPECT_EQ(groupEnd->GetKindMarker(), TMacDialogItem::kGroupEndMarker);
  ASSERT_TRUE(groupEnd->HasControlWindow());
  const HWND group = groupEnd->ControlWindow()->GetSafeHwnd();
  EXPECT_EQ(GetParent(group), dialog.GetSafeHwnd());
  for (size_t i = 1; i < 3; ++i) {
    ASSERT_TRUE(dialog.Items()[i]->HasControlWindow()) << i;
    EXPECT_EQ(GetParent(dialog.Items()[i]->ControlWindow()->GetSafeHwnd()), group) << i;
  }
  EXPECT_EQ(GetWindowTextString(dialog.Items()[2]->ControlWindow()->GetSafeHwnd()), "after");

  // Growing the dialog stretches the items that grow with it, and the growth is kept.
  const HWND after = dialog.Items()[2]->ControlWindow()->GetSafeHwnd();
  // This item does not grow with the dialog and serves as the contrast: its width must stay the
  // same while the other gains 30.
  const HWND inner = dialog.Items()[1]->ControlWindow()->GetSafeHwnd();
  RECT afterBefore{};
  RECT innerBefore{};
  RECT frame{};
  GetWindowRect(after, &afterBefore);
  GetWindowRect(inner, &innerBefore);
  GetWindowRect(dialog.GetSafeHwnd(), &frame);
  // Keeps the top left corner and adds 30 across and 10 down. MoveWindow sends the size messages
  // before it returns, so the new rectangles can be read at once.
  MoveWindow(dialog.GetSafeHwnd(), frame.left, frame.top, frame.right - frame.left + 30,
             frame.bottom - frame.top + 10, TRUE);
  RECT afterNow{};
  RECT innerNow{};
  GetWindowRect(after, &afterNow);
  GetWindowRect(inner, &innerNow);
  EXPECT_EQ(afterNow.right - afterNow.left, afterBefore.right - afterBefore.left + 30);
  EXPECT_EQ(innerNow.right - innerNow.left, innerBefore.right - innerBefore.left);
  EXPECT_EQ(dialog.GetGrowth().x, 30);
  EXPECT_EQ(dialog.GetGrowth().y, 10);
}

TEST_F(WindowsDialogTest, AConfirmedModelessDialogDestroysItsWindow) {
  TRecordingOwner owner;
  TWindowsDialog dialog(nullptr, static_cast<int16_t>(kNameDialog), &owner);
  dialog.CreateModeless();
  ASSERT_NE(dialog.GetSafeHwnd(), nullptr);
  // The handle is kept apart because IsWindow needs it after the confirm, when the dialog's window
  // is gone.
  const HWND window = dialog.GetSafeHwnd();
  EXPECT_EQ(dialog.Items().size(), 1u);
  // Sends what a click on OK would send, with no control handle. The call returns after the dialog
  // has handled it, so no message loop is needed before the checks.
  SendMessage(window, WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(owner.notices, std::vector<bool>{true});
  // The field's control went with the window, and its item with the control.
  EXPECT_TRUE(dialog.Items().empty());
}

}  // namespace
}  // namespace dialog_test
