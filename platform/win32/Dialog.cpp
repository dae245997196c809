/*
 * Turns a dialog template into a window with its controls, and runs it modeless or in a message
 * loop of its own. Creation measures the template's font first, because the resulting base units
 * scale the dialog and each control from template units to pixels. A heap-allocated state, kept in
 * the window's extra bytes, carries those units, the font, the saved focus, the default id and the
 * modal result, and is freed at WM_NCDESTROY. Window messages go to the caller's procedure first
 * and fall back to the default handling here. Ending a modal dialog only records a result and
 * hides the window; the loop sees that and returns, and the caller's clean-up destroys it.
 */
#include "platform/win32/Dialog.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/win32/Button.h"
#include "platform/win32/Control.h"
#include "platform/win32/ControlSupport.h"
#include "platform/win32/Dc.h"
#include "platform/win32/Edit.h"
#include "platform/win32/DialogState.h"
#include "platform/win32/DialogTemplate.h"
#include "platform/win32/Font.h"
#include "platform/win32/GdiObjects.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/ModalWindows.h"
#include "platform/win32/Window.h"

namespace {

// Byte offset of the third pointer-sized slot in the window's extra bytes, 16 when LONG_PTR has 8
// bytes. The class must reserve at least three slots for it, which EnsureDialogClass does.
constexpr int32_t kStateOffset = 2 * static_cast<int32_t>(sizeof(LONG_PTR));

// A template may name a control's class by number instead of text. An unknown number gives null,
// which makes CreateControl fail and the whole dialog with it.
const char* ClassOfOrdinal(uint16_t ordinal) {
  switch (ordinal) {
    case 0x80:
      return "Button";
    case 0x81:
      return "Edit";
    case 0x82:
      return "Static";
    case 0x83:
      return "ListBox";
    case 0x84:
      return "ScrollBar";
    case 0x85:
      return "ComboBox";
    default:
      return nullptr;
  }
}

// Rounds to nearest, halves away from zero: 5 * 6 / 4 gives (30 + 2) / 4 = 8, and -5 gives -8. The
// product is taken in 64 bits so that it cannot overflow; the denominator must be positive.
int32_t MulDivRound(int32_t value, int32_t numerator, int32_t denominator) {
  const int64_t product = static_cast<int64_t>(value) * numerator;
  const int64_t half = denominator / 2;
  return static_cast<int32_t>(product >= 0 ? (product + half) / denominator
                                           : (product - half) / denominator);
}

// The template's font, and the base units it gives: the average width of the letters and the
// height of a line.
void TakeTemplateFont(DialogState& state, const DialogTemplate& dialog) {
  if ((dialog.style & DS_SETFONT) == 0) return;
  LOGFONT font;
  // Points become pixels at 96 to the inch, so 8 points give 10.67, rounded to 11. The negative
  // sign asks for that character height rather than a cell height.
  font.lfHeight = -MulDivRound(dialog.pointSize, 96, 72);
  font.lfWeight = FW_NORMAL;
  const size_t length = std::min(dialog.face.size(), static_cast<size_t>(LF_FACESIZE - 1));
  dialog.face.copy(font.lfFaceName, length);
  state.ownFont = CreateFontIndirect(&font);
  if (!state.ownFont) return;
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, state.ownFont);
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size;
  TEXTMETRIC metrics;
  if (GetTextExtentPoint32(dc, kLetters, 52, &size) && GetTextMetrics(dc, &metrics) &&
      size.cx > 0 && metrics.tmHeight > 0) {
    // The width of the 52 letters over 26 is twice the average, and adding one before halving
    // rounds it: 338 gives 13, then 14 / 2 = 7. When measuring fails, the state keeps the base
    // units it already had.
    state.baseUnitX = (size.cx / 26 + 1) / 2;
    state.baseUnitY = metrics.tmHeight;
  }
  // The font outlives this context as the dialog's own, so it is selected out before the context
  // is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
}

bool TakesFocus(HWND control) {
  const LONG_PTR style = GetWindowLongPtr(control, GWL_STYLE);
  return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

HWND FirstTabStop(HWND dialog) {
  for (HWND control : DialogControls(dialog)) {
    if (TakesFocus(control)) return control;
  }
  return nullptr;
}

// The control that should have the focus when the dialog gets it.
void FocusInside(HWND dialog, DialogState& state) {
  // The remembered control may have been destroyed, moved to another parent or disabled since it
  // was saved, hence the checks before it is used again.
  HWND target = state.savedFocus;
  if (!target || !IsWindow(target) || !IsChild(dialog, target) || !IsWindowEnabled(target))
    target = FirstTabStop(dialog);
  if (target) SetFocus(target);
}

// The identifier Return stands for: the one DM_SETDEFID gave, else the first default push
// button's, else IDOK.
LRESULT DefaultId(HWND dialog, const DialogState& state) {
  // The id travels in the low word and DC_HASDEFID in the high word. A stored id of 0 means none
  // was set, so DM_SETDEFID with 0 brings back the search through the buttons.
  if (state.defaultId != 0) return MAKELONG(state.defaultId, DC_HASDEFID);
  for (HWND control : DialogControls(dialog)) {
    if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
      return MAKELONG(GetDlgCtrlID(control), DC_HASDEFID);
  }
  return MAKELONG(IDOK, DC_HASDEFID);
}

// Handles what the dialog procedure left unanswered. The state is null for messages that arrive
// while the window is still being created, before MakeDialog stores it, so each case checks for
// it.
LRESULT DialogDefault(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogState* state = FindDialogState(dialog);
  switch (message) {
    case WM_CLOSE:
      // Closing is passed on as a press of Cancel and destroys nothing itself; the procedure has
      // to end or destroy the dialog in answer. The control handle is null when the dialog has no
      // Cancel button.
      SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(MAKELONG(IDCANCEL, BN_CLICKED)),
                  reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    case WM_ACTIVATE:
      if (!state) break;
      // On losing activation the focused control is remembered, so that FocusInside can return to
      // it on the next activation.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus && IsChild(dialog, focus)) state->savedFocus = focus;
      } else {
        FocusInside(dialog, *state);
      }
      return 0;
    case WM_SETFOCUS:
      if (state) FocusInside(dialog, *state);
      return 0;
    case DM_GETDEFID:
      return state ? DefaultId(dialog, *state) : 0;
    case DM_SETDEFID:
      if (state) state->defaultId = static_cast<WORD>(wParam);
      return TRUE;
    case WM_NCDESTROY:
      if (state) {
        // The slot is cleared before the state is deleted, so a later FindDialogState on this
        // window gets null and not a dangling pointer.
        SetWindowLongPtr(dialog, kStateOffset, 0);
        if (state->ownFont) DeleteObject(state->ownFont);
        delete state;
      }
      break;
    default:
      break;
  }
  return DefWindowProc(dialog, message, wParam, lParam);
}

// A nonzero answer from the procedure is returned as the message's result; zero hands the message
// to DialogDefault. The procedure is still null during CreateWindowEx, so creation messages get
// the default handling alone.
LRESULT DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, DWLP_DLGPROC));
  if (procedure != nullptr) {
    const intptr_t handled = procedure(dialog, message, wParam, lParam);
    // What the dialog keeps goes with its window, whatever the procedure answered.
    if (handled != 0 && message != WM_NCDESTROY) return handled;
  }
  return DialogDefault(dialog, message, wParam, lParam);
}

void EnsureDialogClass() {
  RegisterStandardControls();
  if (GetClassInfo(kDialogClassName, nullptr)) return;
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = DialogWindowProc;
  windowClass.lpszClassName = kDialogClassName;
  // Three slots: the last holds the DialogState at kStateOffset, and the procedure at DWLP_DLGPROC
  // has to fit in the ones before it.
  windowClass.cbWndExtra = 3 * static_cast<int32_t>(sizeof(LONG_PTR));
  windowClass.background = kDialogFace;
  RegisterClass(&windowClass);
}

HWND CreateDialogWindow(const DialogTemplate& dialog, const DialogState& state, HWND parent) {
  // Four horizontal units make one base width and eight vertical units one base height. With a
  // base of 6 by 13, a size of 200 by 100 becomes 300 by 163 pixels.
  POINT origin{MulDivRound(dialog.x, state.baseUnitX, 4),
               MulDivRound(dialog.y, state.baseUnitY, 8)};
  if (parent != nullptr && (dialog.style & WS_CHILD) == 0) ClientToScreen(parent, &origin);
  RECT frame{0, 0, MulDivRound(dialog.cx, state.baseUnitX, 4),
             MulDivRound(dialog.cy, state.baseUnitY, 8)};
  // WS_VISIBLE is held back so the window stays hidden while its controls are made; MakeDialog or
  // RunModalDialog shows it later.
  const DWORD style = dialog.style & ~(WS_VISIBLE | DS_SETFONT);
  AdjustWindowRectEx(&frame, style, FALSE, dialog.exStyle);
  // The template places the client area. AdjustWindowRectEx moves the frame's left and top to or
  // below zero, so adding them puts the window's corner where the client area lands on the origin.
  POINT corner{origin.x + frame.left, origin.y + frame.top};
  const int32_t width = frame.right - frame.left;
  const int32_t height = frame.bottom - frame.top;
  // A dialog placed from an owner near the screen's edge (a document tiled on the right) is
  // moved back onto the screen whole, as the system does, so that its buttons can be reached.
  if ((style & WS_CHILD) == 0) {
    // The limit at 0 is applied last, so a dialog wider than the screen keeps its left edge
    // visible and runs off the right; the same holds for its height.
    corner.x = std::max(0, std::min(corner.x, GetSystemMetrics(SM_CXSCREEN) - width));
    corner.y = std::max(0, std::min(corner.y, GetSystemMetrics(SM_CYSCREEN) - height));
  }
  return CreateWindowEx(dialog.exStyle, kDialogClassName, dialog.title.c_str(), style, corner.x,
                        corner.y, width, height, parent, nullptr, nullptr);
}

// The dialog's state must already be stored in the window, since MapDialogRect reads the base
// units from it.
bool CreateControl(HWND dialog, const DialogItem& item) {
  const char* className =
      item.windowClass.isOrdinal ? ClassOfOrdinal(item.windowClass.ordinal) : nullptr;
  const std::string named = item.windowClass.text;
  if (className == nullptr && !item.windowClass.isOrdinal) className = named.c_str();
  if (className == nullptr) return false;
  const std::string text = item.title.isOrdinal ? std::string() : item.title.text;
  // Edges are scaled rather than sizes, so controls that touch in the template still touch in
  // pixels. With a base width of 6, x 1 and cx 1 map to edges 2 and 3, a width of 1.
  RECT place{item.x, item.y, item.x + item.cx, item.y + item.cy};
  MapDialogRect(dialog, &place);
  const HWND control =
      CreateWindowEx(item.exStyle, className, text.c_str(), item.style | WS_CHILD, place.left,
                     place.top, place.right - place.left, place.bottom - place.top, dialog,
                     reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), nullptr);
  if (control == nullptr) return false;
  // Each control goes behind the ones before it, so that Tab follows the template.
  SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const LRESULT font = SendMessage(dialog, WM_GETFONT, 0, 0);
  if (font) SendMessage(control, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  return true;
}

// Makes the dialog and its controls and initialises it; shown only when `show` is set and the
// template asks for it.
HWND MakeDialog(const void* dialogTemplate, uint32_t size, HWND parent, DLGPROC procedure,
                LPARAM param, bool show) {
  if (dialogTemplate == nullptr) return nullptr;
  const auto dialog = ReadDialogTemplate(static_cast<const uint8_t*>(dialogTemplate), size);
  if (!dialog) return nullptr;
  EnsureDialogClass();
  auto state = std::make_unique<DialogState>();
  TakeTemplateFont(*state, *dialog);
  // The font is taken first because its base units decide the window's size.
  const HWND window = CreateDialogWindow(*dialog, *state, parent);
  if (window == nullptr) {
    // No window owns the state yet, so the font is released by hand here. Once the state is stored
    // in the window, WM_NCDESTROY releases both.
    if (state->ownFont) DeleteObject(state->ownFont);
    return nullptr;
  }
  DialogState* kept = state.release();
  SetWindowLongPtr(window, kStateOffset, reinterpret_cast<LONG_PTR>(kept));
  SetWindowLongPtr(window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
  if (kept->ownFont)
    SendMessage(window, WM_SETFONT, reinterpret_cast<WPARAM>(kept->ownFont), FALSE);
  for (const DialogItem& item : dialog->items) {
    // One failed control abandons the dialog. Creating a control sends messages that can run the
    // caller's code, so the window is checked again before each one.
    if (IsWindow(window) && CreateControl(window, item)) continue;
    DestroyWindow(window);
    return nullptr;
  }
  const HWND focus = FirstTabStop(window);
  // A nonzero answer lets the dialog set the focus to its first tab stop; zero leaves the focus as
  // the procedure arranged it.
  if (SendMessage(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param) != 0 &&
      focus != nullptr && IsWindow(focus)) {
    SetFocus(focus);
    // As when the keys bring the focus to an edit field: what the user types first replaces
    // the field's text.
    MSG probe{};
    if (SendMessage(focus, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&probe)) & DLGC_HASSETSEL)
      SendMessage(focus, EM_SETSEL, 0, -1);
  }
  // The procedure may have destroyed the dialog during WM_INITDIALOG, which also deletes the
  // state, so this check must come before kept is used again.
  if (!IsWindow(window)) return nullptr;
  const HWND focused = GetFocus();
  // Saved so that the first activation, which goes through FocusInside, keeps the control chosen
  // here.
  if (focused && IsChild(window, focused)) kept->savedFocus = focused;
  if (show && (dialog->style & WS_VISIBLE) != 0) ShowWindow(window, SW_SHOW);
  return window;
}

// A null module is replaced, for the caller too, by the one FindResourceModule gives for the
// template. The size is written only when the resource is found.
const void* FindTemplate(HMODULE& module, LPCSTR templateName, uint32_t* size) {
  if (module == nullptr) module = FindResourceModule(templateName, RT_DIALOG);
  const HRSRC resource = FindResource(module, templateName, RT_DIALOG);
  if (resource == nullptr) return nullptr;
  *size = SizeofResource(module, resource);
  return LockResource(LoadResource(module, resource));
}

}  // namespace

// The class is checked first because another class may keep something else at that offset. The
// name buffer holds 15 characters and a terminator, so a longer dialog class name would not match.
// The result is also null before MakeDialog stores the state and after WM_NCDESTROY.
DialogState* FindDialogState(HWND dialog) {
  char name[16];
  if (GetClassName(dialog, name, sizeof name) == 0 || std::string(name) != kDialogClassName)
    return nullptr;
  return reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, kStateOffset));
}

HWND CreateDialogIndirectParam(const void* dialogTemplate, uint32_t size, HWND parent,
                               DLGPROC procedure, LPARAM param) {
  return MakeDialog(dialogTemplate, size, parent, procedure, param, true);
}

HWND CreateDialogParam(HMODULE module, LPCSTR templateName, HWND parent, DLGPROC procedure,
                       LPARAM param) {
  uint32_t size = 0;
  const void* bytes = FindTemplate(module, templateName, &size);
  return bytes ? CreateDialogIndirectParam(bytes, size, parent, procedure, param) : nullptr;
}

// Creates the dialog hidden, since RunModalDialog shows it, and destroys it afterwards even when a
// handler throws. A dialog that could not be made gives -1.
intptr_t DialogBoxIndirectParam(const void* dialogTemplate, uint32_t size, HWND parent,
                                DLGPROC procedure, LPARAM param) {
  const HWND dialog = MakeDialog(dialogTemplate, size, parent, procedure, param, false);
  if (!dialog) return -1;
  return RunModalDialogThenEnd(dialog, nullptr, [dialog] {
    if (IsWindow(dialog)) DestroyWindow(dialog);
  });
}

intptr_t DialogBoxParam(HMODULE module, LPCSTR templateName, HWND parent, DLGPROC procedure,
                        LPARAM param) {
  uint32_t size = 0;
  const void* bytes = FindTemplate(module, templateName, &size);
  return bytes ? DialogBoxIndirectParam(bytes, size, parent, procedure, param) : -1;
}

// Destroys nothing: it sets the flag the modal loop tests after each message. Called during
// WM_INITDIALOG, it makes RunModalDialog skip both showing and looping and return this result at
// once.
BOOL EndDialog(HWND dialog, intptr_t result) {
  DialogState* state = FindDialogState(dialog);
  if (!state) return FALSE;
  state->ended = true;
  state->result = result;
  // The windows are enabled before the dialog hides, so that its owner is the one activated.
  EnableOthersOf(dialog);
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

intptr_t RunModalDialog(HWND dialog, const DialogMessageFilter& filter) {
  DialogState* state = FindDialogState(dialog);
  if (!state) return -1;
  // Read before the loop, because the dialog may no longer exist when the owner has to be
  // activated again.
  const HWND owner = GetWindow(dialog, GW_OWNER);
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  state->modal = true;
  std::optional<ModalScope> modal;
  if (!state->ended) {
    modal.emplace(dialog);
    ShowWindow(dialog, SW_SHOW);
    SetActiveWindow(dialog);
  }
  // The windows the run disabled are enabled again however it ends: a handler may throw out of
  // the loop (an edit its OK abandons), and an owner left disabled would take no input again.
  auto finish = [&] {
    // IDCANCEL stands when the loop stopped without EndDialog, as when the window was destroyed or
    // a quit message came. The state is looked up afresh because destroying the window deletes the
    // one found above.
    intptr_t result = IDCANCEL;
    if (DialogState* still = FindDialogState(dialog)) {
      if (still->ended) result = still->result;
      still->modal = false;
    }
    EnableOthersOf(dialog);
    if (ownerWasEnabled && IsWindow(owner)) SetActiveWindow(owner);
    return result;
  };
  try {
    MSG message;
    // IsWindow is tested first, as a destroyed dialog has no state to read.
    while (IsWindow(dialog) && !FindDialogState(dialog)->ended) {
      const BOOL got = GetMessage(&message, nullptr, 0, 0);
      if (got <= 0) {
        // The quit message was taken from the queue here, so it is posted again with its exit code
        // for the loop outside to end as well.
        if (got == 0) PostQuitMessage(static_cast<int32_t>(message.wParam));
        break;
      }
      // A filter replaces IsDialogMessage altogether, so one that wants Tab, Return and Escape
      // handled has to call it itself.
      const BOOL used = filter ? filter(&message) : IsDialogMessage(dialog, &message);
      if (used) continue;
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  } catch (...) {
    finish();
    throw;
  }
  return finish();
}

// Runs end after the loop whether RunModalDialog returns, -1 included, or throws; an exception
// goes on to the caller afterwards.
intptr_t RunModalDialogThenEnd(HWND dialog, const DialogMessageFilter& filter,
                               const std::function<void()>& end) {
  intptr_t result = 0;
  try {
    result = RunModalDialog(dialog, filter);
  } catch (...) {
    end();
    throw;
  }
  end();
  return result;
}

bool IsDialogModal(HWND dialog) {
  const DialogState* state = FindDialogState(dialog);
  return state && state->modal;
}

// Scales the rectangle in place by the dialog's own base units, treating right and bottom as
// positions, not sizes. It is left untouched when the window is not a dialog with state.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
  const DialogState* state = FindDialogState(dialog);
  if (!state || !rect) return FALSE;
  rect->left = MulDivRound(rect->left, state->baseUnitX, 4);
  rect->right = MulDivRound(rect->right, state->baseUnitX, 4);
  rect->top = MulDivRound(rect->top, state->baseUnitY, 8);
  rect->bottom = MulDivRound(rect->bottom, state->baseUnitY, 8);
  return TRUE;
}

// Gives the fixed base units, width in the low word, whatever font a particular dialog uses;
// MapDialogRect is the one that follows the dialog's font.
LONG GetDialogBaseUnits() {
  return MAKELONG(kDialogBaseUnitX, kDialogBaseUnitY);
}

BOOL SetDlgItemText(HWND dialog, int32_t id, const char* text) {
  const HWND item = GetDlgItem(dialog, id);
  return item != nullptr ? SetWindowText(item, text) : FALSE;
}

std::string GetDlgItemTextString(HWND dialog, int32_t id) {
  const HWND item = GetDlgItem(dialog, id);
  return item != nullptr ? GetWindowTextString(item) : std::string();
}

// A missing control answers 0, which the caller cannot tell from a control that answers 0 itself.
LRESULT SendDlgItemMessage(HWND dialog, int32_t id, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND item = GetDlgItem(dialog, id);
  return item != nullptr ? SendMessage(item, message, wParam, lParam) : 0;
}

// TRUE says only that the control exists, not that it accepted the check state.
BOOL CheckDlgButton(HWND dialog, int32_t id, UINT check) {
  const HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessage(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int32_t id) {
  return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

// Covers first to last inclusive and skips ids without a control. An id in check outside that
// range clears the whole group, and the answer is TRUE as soon as one control was found.
BOOL CheckRadioButton(HWND dialog, int32_t first, int32_t last, int32_t check) {
  BOOL found = FALSE;
  for (int32_t id = first; id <= last; ++id) {
    const HWND item = GetDlgItem(dialog, id);
    if (!item) continue;
    found = TRUE;
    SendMessage(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return found;
}
