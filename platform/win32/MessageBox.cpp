/*
 * Builds a modal window with a text, an optional icon and one to three buttons, then runs its own
 * message loop until an answer is set. The state lives on the stack of MessageBox, and its address
 * goes into the window's extra bytes, where the window procedure finds it. A click comes back as
 * WM_COMMAND and becomes the answer; keys are looked at before dispatch and turned into the same
 * clicks or into WM_CLOSE. Open boxes share one list, innermost last, since a loop may dispatch
 * something that opens another. The takedown object must be destroyed before the state, because it
 * cuts the window's pointer to it.
 */
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/win32/Control.h"
#include "platform/win32/Dc.h"
#include "platform/win32/DcDraw.h"
#include "platform/win32/Font.h"
#include "platform/win32/GdiObjects.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/ModalWindows.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowDc.h"

namespace {

// A class of its own: the dialog class "#32770" keeps its procedure in its window data, which
// the box uses for its state.
constexpr char kDialogClass[] = "YbMessageBox";
// The procedure refuses this id in WM_COMMAND, so a click reported by the text cannot end the box.
// It is the largest value LOWORD can return, far from the button ids.
constexpr int32_t kTextId = 0xFFFF;
constexpr int32_t kButtonWidth = 80;
constexpr int32_t kButtonHeight = 24;
constexpr int32_t kGap = 10;
constexpr int32_t kIconSize = 32;

struct ButtonSpec {
  int32_t id;
  const char* label;
};

// The low four bits choose the set, and an unknown value gets a lone OK. The list is therefore not
// empty, which the clamp of the default index and the wrap-around of the Tab key rely on. Its
// order is the order on screen from left to right.
std::vector<ButtonSpec> ButtonsOf(UINT type) {
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default:
      return {{IDOK, "OK"}};
  }
}

// The state of one box, kept in the dialog window's extra bytes.
struct BoxState {
  UINT type = 0;
  // Zero means not answered yet: the button ids start at 1, and the loop in MessageBox runs while
  // this is 0.
  int32_t answer = 0;
  std::vector<HWND> buttons;
};

std::vector<HWND>& OpenBoxes() {
  static std::vector<HWND> boxes;
  return boxes;
}

// Null until MessageBox has stored the pointer, so for messages sent during creation, and again
// once the takedown has cleared it. Users must test for it.
BoxState* StateOf(HWND dialog) {
  return reinterpret_cast<BoxState*>(GetWindowLongPtr(dialog, 0));
}

// Takes the icon bits of the type, already masked; zero draws nothing. It paints a coloured disc
// without an outline and one white character centred on it.
void PaintIcon(HDC dc, UINT icon, int32_t x, int32_t y) {
  if (!icon) return;
  const COLORREF color = icon == MB_ICONHAND          ? RGB(200, 30, 30)
                         : icon == MB_ICONEXCLAMATION ? RGB(230, 170, 0)
                                                      : RGB(40, 90, 180);
  const HBRUSH brush = CreateSolidBrush(color);
  const HGDIOBJ oldBrush = SelectObject(dc, brush);
  const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Ellipse(dc, x, y, x + kIconSize, y + kIconSize);
  // The old objects go back into the context first: a brush must not be deleted while it is
  // selected.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  const char* mark = icon == MB_ICONQUESTION ? "?" : icon == MB_ICONASTERISK ? "i" : "!";
  if (icon == MB_ICONHAND) mark = "x";
  RECT box{x, y, x + kIconSize, y + kIconSize};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  DrawText(dc, mark, 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

LRESULT DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  BoxState* state = StateOf(dialog);
  switch (message) {
    case WM_COMMAND:
      if (state && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) != kTextId)
        state->answer = LOWORD(wParam);
      return 0;
    case WM_CLOSE:
      // The close box counts as Cancel where there is one, as OK for a lone OK button.
      if (state) {
        // With Yes/No or Abort/Retry/Ignore neither assignment happens, so the answer stays 0 and
        // the box stays up. The window is not destroyed here either; the answer ends the loop and
        // the takedown does the rest.
        const auto buttons = ButtonsOf(state->type);
        for (const ButtonSpec& spec : buttons)
          if (spec.id == IDCANCEL) state->answer = IDCANCEL;
        if (buttons.size() == 1) state->answer = IDOK;
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(dialog, &paint);
      if (state) PaintIcon(dc, state->type & 0xF0, kGap * 2, kGap * 2);
      EndPaint(dialog, &paint);
      return 0;
    }
    default:
      return DefWindowProc(dialog, message, wParam, lParam);
  }
}

// Runs at each box; the class is registered the first time and found afterwards. Its extra bytes
// hold one pointer, the BoxState.
void EnsureClasses() {
  RegisterStandardControls();
  if (GetClassInfo(kDialogClass, nullptr)) return;
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = DialogProc;
  windowClass.lpszClassName = kDialogClass;
  windowClass.cbWndExtra = sizeof(LONG_PTR);
  windowClass.background = RGB(240, 240, 240);
  RegisterClass(&windowClass);
}

// Wraps the text at 360 pixels. The lower limits of 60 by 16 give an empty text a usable size too.
SIZE MeasureText(const std::string& text) {
  const HDC dc = CreateCompatibleDC(nullptr);
  RECT rect{0, 0, 360, 0};
  DrawText(dc, text.c_str(), static_cast<int32_t>(text.size()), &rect,
           DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  DeleteDC(dc);
  return SIZE{std::max<int32_t>(rect.right, 60), std::max<int32_t>(rect.bottom, 16)};
}

// The client width the title needs: its text after the caption's left inset, then the close
// box with its margins.
int32_t CaptionWidth(const std::string& caption) {
  const HDC dc = CreateCompatibleDC(nullptr);
  RECT rect{0, 0, 0, 0};
  DrawText(dc, caption.c_str(), static_cast<int32_t>(caption.size()), &rect,
           DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  DeleteDC(dc);
  const int32_t closeBox = GetSystemMetrics(SM_CYCAPTION) - 4;
  return 6 + rect.right + kGap + closeBox + 4;
}

// The letter after the first '&' in lower case: 'r' for "&Retry", 0 for "Cancel". Zero matches no
// key, because the caller looks only for characters above the space. The cast to unsigned char
// keeps tolower within its valid range.
char Mnemonic(HWND button) {
  const std::string text = GetWindowTextString(button);
  const size_t amp = text.find('&');
  if (amp == std::string::npos || amp + 1 >= text.size()) return 0;
  return static_cast<char>(std::tolower(static_cast<unsigned char>(text[amp + 1])));
}

// Keyboard handling of the box; true when the message was used.
bool HandleDialogKey(HWND dialog, BoxState& state, const MSG& message) {
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
  // Keys for windows outside the box are left to normal dispatch.
  if (message.hwnd != dialog && !IsChild(dialog, message.hwnd)) return false;
  auto& buttons = state.buttons;
  const auto focused = std::find(buttons.begin(), buttons.end(), GetFocus());
  switch (message.wParam) {
    case VK_TAB: {
      const bool back = GetKeyState(VK_SHIFT) < 0;
      // With no button focused the count starts from the first one. Adding size - 1 steps back
      // without going below zero: of three buttons, Shift+Tab on index 0 gives (0 + 2) % 3 = 2.
      size_t index = focused == buttons.end() ? 0 : static_cast<size_t>(focused - buttons.begin());
      index = (index + (back ? buttons.size() - 1 : 1)) % buttons.size();
      SetFocus(buttons[index]);
      return true;
    }
    case VK_LEFT:
    case VK_RIGHT:
      if (focused != buttons.end()) {
        size_t index = static_cast<size_t>(focused - buttons.begin());
        index = (index + (message.wParam == VK_LEFT ? buttons.size() - 1 : 1)) % buttons.size();
        SetFocus(buttons[index]);
      }
      return true;
    case VK_RETURN:
      // The button answers the click with WM_COMMAND to the dialog, so Enter takes the same path
      // as the mouse.
      if (focused != buttons.end()) SendMessage(*focused, BM_CLICK, 0, 0);
      return true;
    case VK_ESCAPE:
      // Shares the rules of the close box: the key is used up even where the set has no Cancel and
      // the box stays open.
      SendMessage(dialog, WM_CLOSE, 0, 0);
      return true;
    default:
      break;
  }
  const int32_t character = CharacterOfKey(static_cast<int32_t>(message.wParam));
  // Space is not taken here, so it reaches the focused button by normal dispatch.
  if (character <= ' ') return false;
  const char wanted = static_cast<char>(std::tolower(character));
  for (HWND button : buttons) {
    if (Mnemonic(button) == wanted) {
      SendMessage(button, BM_CLICK, 0, 0);
      return true;
    }
  }
  return false;
}

// Takes the box down however its loop ends: answered, or unwound by a failure of whatever the
// loop dispatched. A box left up would hand later clicks and keys to its ended state.
class BoxTakedown {
 public:
  BoxTakedown(HWND dialog, HWND ownerTop) : dialog_(dialog), ownerTop_(ownerTop) {
    OpenBoxes().push_back(dialog);
  }
  ~BoxTakedown() {
    // Removes by value and not from the end, so the list stays right in whatever order boxes end.
    OpenBoxes().erase(std::remove(OpenBoxes().begin(), OpenBoxes().end(), dialog_),
                      OpenBoxes().end());
    // Win32 does not activate a disabled window, so the others are enabled before this one goes
    // and the activation moves on.
    EnableOthersOf(dialog_);
    if (IsWindow(dialog_)) {
      // From here the procedure finds no state, so messages sent during destruction neither draw
      // the icon nor set an answer.
      SetWindowLongPtr(dialog_, 0, 0);
      DestroyWindow(dialog_);
    }
    // The former window may have been destroyed while the box was up.
    if (ownerTop_ && IsWindow(ownerTop_)) SetActiveWindow(ownerTop_);
  }
  BoxTakedown(const BoxTakedown&) = delete;
  BoxTakedown& operator=(const BoxTakedown&) = delete;

 private:
  const HWND dialog_;
  const HWND ownerTop_;
};

}  // namespace

HWND GetMessageBoxWindow() {
  return OpenBoxes().empty() ? nullptr : OpenBoxes().back();
}

int32_t MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  EnsureClasses();
  // A stale owner counts as none; the box then belongs to the active window, or is centred on the
  // screen when there is no active window either.
  if (owner && !IsWindow(owner)) owner = nullptr;
  const HWND ownerTop = owner ? GetAncestorTopLevel(owner) : GetActiveWindow();
  const std::string body = text ? text : "";
  const std::vector<ButtonSpec> specs = ButtonsOf(type);
  const bool hasIcon = (type & 0xF0) != 0;

  const SIZE textSize = MeasureText(body);
  // The last button has no gap after it: three buttons take 3 * 90 - 10 = 260.
  const int32_t buttonsWidth = static_cast<int32_t>(specs.size()) * (kButtonWidth + kGap) - kGap;
  // 20 without an icon, 20 + 32 + 20 = 72 with one.
  const int32_t textLeft = kGap * 2 + (hasIcon ? kIconSize + kGap * 2 : 0);
  const std::string title = caption ? caption : "Error";
  const int32_t clientWidth = std::max({textLeft + textSize.cx + kGap * 2, buttonsWidth + kGap * 4,
                                        CaptionWidth(title)});
  const int32_t bodyHeight = std::max(textSize.cy, hasIcon ? kIconSize : 0);
  // One 16-pixel line without an icon gives 20 + 16 + 20 + 24 + 10 = 90; with an icon the body is
  // at least 32 high, which gives 106.
  const int32_t clientHeight = kGap * 2 + bodyHeight + kGap * 2 + kButtonHeight + kGap;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  const int32_t width = frame.right - frame.left;
  const int32_t height = frame.bottom - frame.top;
  RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (ownerTop) GetWindowRect(ownerTop, &around);
  const int32_t x = around.left + ((around.right - around.left) - width) / 2;
  const int32_t y = around.top + ((around.bottom - around.top) - height) / 2;

  // Must outlive the window's pointer to it. It is declared before the takedown, so it is
  // destroyed after it.
  BoxState state;
  state.type = type;
  const HWND dialog =
      CreateWindowEx(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, kDialogClass, title.c_str(), style, x,
                     y, width, height, ownerTop, nullptr, nullptr);
  if (!dialog) return 0;
  SetWindowLongPtr(dialog, 0, reinterpret_cast<LONG_PTR>(&state));
  CreateWindowEx(0, kStaticClass, body.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, textLeft, kGap * 2,
                 textSize.cx, textSize.cy, dialog,
                 reinterpret_cast<HMENU>(static_cast<uintptr_t>(kTextId)), nullptr);
  size_t defaultIndex = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
  // A default beyond the set falls on the last button: MB_DEFBUTTON3 with Yes/No gives index 1.
  defaultIndex = std::min(defaultIndex, specs.size() - 1);
  int32_t buttonX = (clientWidth - buttonsWidth) / 2;
  const int32_t buttonY = clientHeight - kGap - kButtonHeight;
  for (size_t i = 0; i < specs.size(); ++i) {
    const DWORD buttonStyle =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    // The id passed as the menu handle returns in the low word of WM_COMMAND and is the value
    // MessageBox answers.
    state.buttons.push_back(CreateWindowEx(
        0, kButtonClass, specs[i].label, buttonStyle, buttonX, buttonY, kButtonWidth, kButtonHeight,
        dialog, reinterpret_cast<HMENU>(static_cast<uintptr_t>(specs[i].id)), nullptr));
    buttonX += kButtonWidth + kGap;
  }

  // The box answers alone: nothing else can be activated and come in front of it, and the
  // keyboard goes back where it was once it is answered.
  const ModalScope modal(dialog);
  const BoxTakedown takedown(dialog, ownerTop);
  ShowWindow(dialog, SW_SHOW);
  // Enter presses the focused button, so focus is what makes the default button work.
  SetFocus(state.buttons[defaultIndex]);

  MSG message;
  // The second test ends the loop if something else destroys the window, with the answer still 0.
  while (state.answer == 0 && IsWindow(dialog)) {
    const BOOL got = GetMessage(&message, nullptr, 0, 0);
    if (got <= 0) {
      // This loop has taken the WM_QUIT out of the queue; posting it again lets the loops around
      // it end as well. At -1 there is nothing to pass on.
      if (got == 0) PostQuitMessage(static_cast<int32_t>(message.wParam));
      break;
    }
    // A used key is not translated, so it leaves no WM_CHAR behind for the focused control.
    if (HandleDialogKey(dialog, state, message)) continue;
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  return state.answer;
}
