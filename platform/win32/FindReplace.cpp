/*
 * Builds the Find and the Replace dialog from one window class and one builder, with the caller's
 * record pointer kept in the window's extra bytes. A button click reaches FindReplaceProc, which
 * has Tell copy the fields and flags into that record and send the registered message to the
 * owner. Closing sends a last message, clears the pointer and then destroys the window. The record
 * is used in place, never copied.
 */
#include "platform/win32/FindReplace.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/win32/Button.h"
#include "platform/win32/Control.h"
#include "platform/win32/Edit.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Static.h"
#include "platform/win32/Window.h"

namespace {

constexpr char kFindReplaceClass[] = "YbFindReplace";
constexpr int32_t kLine = 22;
constexpr int32_t kGap = 8;
constexpr int32_t kLabelWidth = 104;
constexpr int32_t kFieldWidth = 180;
constexpr int32_t kButtonWidth = 90;

// Folds only A to Z, independent of the locale; other bytes stay as they are and null counts as
// empty.
std::string Lower(const char* text) {
  std::string lower(text != nullptr ? text : "");
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}

// Null until Open has stored the record, and again once Close has cleared it.
FINDREPLACE* RecordOf(HWND dialog) { return reinterpret_cast<FINDREPLACE*>(GetWindowLongPtr(dialog, 0)); }

void CopyField(HWND dialog, int32_t id, char* buffer, WORD capacity) {
  const HWND field = GetDlgItem(dialog, id);
  // The Find dialog has no replacement field, so for it this leaves the caller's replacement
  // buffer alone.
  if (field == nullptr || buffer == nullptr || capacity == 0) return;
  GetWindowText(field, buffer, capacity);
}

void Tell(HWND dialog, DWORD what) {
  FINDREPLACE* record = RecordOf(dialog);
  if (record == nullptr) return;
  // Leaves one action flag per message. With match case off, 0x09 (down, find next) followed by
  // Replace All becomes 0x21.
  record->Flags &= ~(FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL | FR_DIALOGTERM);
  record->Flags |= what;
  // On closing, the texts and the match-case flag stay as the last button press left them.
  if (what != FR_DIALOGTERM) {
    CopyField(dialog, kFindWhatId, record->lpstrFindWhat, record->wFindWhatLen);
    CopyField(dialog, kReplaceWithId, record->lpstrReplaceWith, record->wReplaceWithLen);
    const HWND matchCase = GetDlgItem(dialog, kMatchCaseId);
    if (matchCase != nullptr) {
      if (SendMessage(matchCase, BM_GETCHECK, 0, 0) == BST_CHECKED) record->Flags |= FR_MATCHCASE;
      else record->Flags &= ~FR_MATCHCASE;
    }
  }
  // The record is not read after the send, so an owner that releases it while handling
  // FR_DIALOGTERM leaves nothing dangling in this function.
  const HWND owner = record->hwndOwner;
  SendMessage(owner, RegisterWindowMessage(FINDMSGSTRING), 0, reinterpret_cast<LPARAM>(record));
}

void Close(HWND dialog) {
  if (RecordOf(dialog) == nullptr) return;
  Tell(dialog, FR_DIALOGTERM);
  // Cleared after Tell, which needs the record, and before the destruction, so that a message
  // arriving meanwhile finds none.
  SetWindowLongPtr(dialog, 0, 0);
  DestroyWindow(dialog);
}

LRESULT FindReplaceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDOK: Tell(dialog, FR_FINDNEXT); return 0;
      case kReplaceId: Tell(dialog, FR_REPLACE); return 0;
      case kReplaceAllId: Tell(dialog, FR_REPLACEALL); return 0;
      case IDCANCEL: Close(dialog); return 0;
      default: break;
    }
  }
  // The default handling would destroy the window without telling the owner, so the close box
  // takes the same path as Cancel.
  if (message == WM_CLOSE) {
    Close(dialog);
    return 0;
  }
  return DefWindowProc(dialog, message, wParam, lParam);
}

HWND Make(HWND dialog, const char* className, const char* text, DWORD style, int32_t x, int32_t y,
          int32_t width, int32_t id) {
  return CreateWindowEx(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, kLine, dialog,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr);
}

HWND Open(FINDREPLACE* record, bool replace) {
  if (record == nullptr || record->hwndOwner == nullptr || !IsWindow(record->hwndOwner) ||
      record->lpstrFindWhat == nullptr || record->wFindWhatLen == 0 ||
      (replace && (record->lpstrReplaceWith == nullptr || record->wReplaceWithLen == 0)))
    return nullptr;
  RegisterStandardControls();
  if (!GetClassInfo(kFindReplaceClass, nullptr)) {
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = FindReplaceProc;
    // Room for the record pointer, which is read and written at index 0.
    windowClass.cbWndExtra = static_cast<int32_t>(sizeof(LONG_PTR));
    windowClass.background = 0x00F0F0F0;
    windowClass.lpszClassName = kFindReplaceClass;
    RegisterClass(&windowClass);
  }
  // Rows of 30 pixels under a gap of 8: the client area is 98 high for Find and 128 for Replace,
  // and 398 wide for both.
  const int32_t rows = replace ? 4 : 3;
  RECT frame{0, 0, kGap * 3 + kLabelWidth + kFieldWidth + kButtonWidth, kGap + rows * (kLine + kGap)};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  RECT owner;
  GetWindowRect(record->hwndOwner, &owner);
  const HWND dialog = CreateWindowEx(0, kFindReplaceClass, replace ? "Replace" : "Find", style, owner.left + 40,
                                     owner.top + 40, frame.right - frame.left, frame.bottom - frame.top,
                                     record->hwndOwner, nullptr, nullptr);
  if (dialog == nullptr) return nullptr;
  // Messages sent during creation run before this and find no record.
  SetWindowLongPtr(dialog, 0, reinterpret_cast<LONG_PTR>(record));
  const int32_t fieldX = kGap + kLabelWidth;
  const int32_t buttonX = fieldX + kFieldWidth + kGap;
  int32_t y = kGap;
  Make(dialog, kStaticClass, "Find what:", SS_LEFT, kGap, y, kLabelWidth, -1);
  const HWND find = Make(dialog, kEditClass, record->lpstrFindWhat, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP,
                         fieldX, y, kFieldWidth, kFindWhatId);
  Make(dialog, kButtonClass, "Find Next", BS_DEFPUSHBUTTON | WS_TABSTOP, buttonX, y, kButtonWidth, IDOK);
  y += kLine + kGap;
  if (replace) {
    Make(dialog, kStaticClass, "Replace with:", SS_LEFT, kGap, y, kLabelWidth, -1);
    Make(dialog, kEditClass, record->lpstrReplaceWith, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, fieldX, y,
         kFieldWidth, kReplaceWithId);
    Make(dialog, kButtonClass, "Replace", BS_PUSHBUTTON | WS_TABSTOP, buttonX, y, kButtonWidth, kReplaceId);
    y += kLine + kGap;
    Make(dialog, kButtonClass, "Replace All", BS_PUSHBUTTON | WS_TABSTOP, buttonX, y, kButtonWidth,
         kReplaceAllId);
  }
  // Without the checkbox Tell leaves FR_MATCHCASE as the caller set it; a disabled checkbox is
  // still read.
  if ((record->Flags & FR_HIDEMATCHCASE) == 0) {
    const HWND matchCase = Make(dialog, kButtonClass, "Match case", BS_AUTOCHECKBOX | WS_TABSTOP, kGap, y,
                                kLabelWidth + kFieldWidth, kMatchCaseId);
    SendMessage(matchCase, BM_SETCHECK, (record->Flags & FR_MATCHCASE) != 0 ? BST_CHECKED : 0, 0);
    if ((record->Flags & FR_NOMATCHCASE) != 0) EnableWindow(matchCase, FALSE);
  }
  // In Replace the checkbox shares the Replace All row, so y stays at 68 and Cancel goes to 98. In
  // Find the checkbox has its own row at 38 and Cancel goes to 68.
  y += replace ? 0 : kLine + kGap;
  Make(dialog, kButtonClass, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, buttonX, replace ? y + kLine + kGap : y,
       kButtonWidth, IDCANCEL);
  ShowWindow(dialog, SW_SHOW);
  SetFocus(find);
  return dialog;
}

}  // namespace

UINT RegisterWindowMessage(const char* name) {
  static std::map<std::string, UINT> registered;
  if (name == nullptr || *name == '\0') return 0;
  // The size is taken before the insertion, so the first name gets 0xC000 and the second 0xC001.
  // For a name already present, emplace keeps the old entry and its number.
  const auto [it, added] = registered.emplace(Lower(name), 0xC000 + static_cast<UINT>(registered.size()));
  return it->second;
}

HWND FindText(FINDREPLACE* record) { return Open(record, false); }

bool IsFindReplaceDialog(HWND window) {
  char name[32] = "";
  return window != nullptr && IsWindow(window) &&
         GetClassName(window, name, sizeof name) > 0 && std::strcmp(name, kFindReplaceClass) == 0;
}

HWND ReplaceText(FINDREPLACE* record) { return Open(record, true); }

BOOL WinHelp(HWND, const char* helpFile, UINT command, uintptr_t) {
  if (command == HELP_QUIT) return TRUE;
  (void)helpFile;
  return FALSE;
}
