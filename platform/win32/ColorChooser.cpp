/*
 * Builds a dialog template in memory and runs it modally around a ChooserState, which holds the
 * chosen colour and a working copy of the custom colours. The state's address arrives with
 * WM_INITDIALOG, is kept in DWLP_USER, and is fetched from there for drawing and for commands. A
 * swatch click writes its colour into the channel fields, while typing in the fields mixes the
 * colour back, so a flag keeps the first from setting off the second. The caller's record is
 * written on OK alone, once all three fields have been read.
 */
#include "platform/win32/ColorChooser.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/Button.h"
#include "platform/win32/Dc.h"
#include "platform/win32/DcDraw.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Edit.h"
#include "platform/win32/GdiObjects.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/OwnerDraw.h"
#include "platform/win32/DialogTemplate.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
#include "platform/win32/WindowPaint.h"
#include "platform/win32/WindowRegion.h"

namespace {

// COLORREF keeps red in the low byte, so 0x0000FF is red and 0xFF0000 is blue. The place in the
// table is the button's id minus kChooserBasicFirst.
constexpr std::array<COLORREF, 16> kBasic = {
    0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080, 0x0000FF, 0x008080, 0x00FFFF,
    0x008000, 0x00FF00, 0x808000, 0xFFFF00, 0x800000, 0xFF0000, 0x800080, 0xFF00FF};
constexpr uint16_t kButtonClass = kTemplateButtonClass;
constexpr uint16_t kEditClass = kTemplateEditClass;
constexpr uint16_t kStaticClass = kTemplateStaticClass;

// Set by WM_INITDIALOG and cleared by WM_DESTROY. There is a single slot, so the dialog that
// clears it first checks that it is still the one named there.
HWND& ChooserWindow() {
  static HWND window = nullptr;
  return window;
}

// The header's item count is the number of items written, counted as they are, so that no item
// (the last is Cancel) can fall outside it.
class ChooserTemplateWriter {
 public:
  explicit ChooserTemplateWriter(uint32_t style) {
    w_.Long(style);
    w_.Long(0);
    // The place of the count is noted before a zero is written there, since the number of items is
    // known only in Finish.
    countAt_ = w_.bytes.size();
    w_.Word(0);
  }
  TemplateWriter& Header() { return w_; }
  void Item(uint32_t style, uint16_t id, uint16_t classOrdinal, const std::string& text, int16_t x,
            int16_t y, int16_t cx, int16_t cy) {
    w_.Item(style, id, classOrdinal, text, x, y, cx, cy);
    ++count_;
  }
  // Patches the count in, low byte first: the 44 items of this dialog become the bytes 44 and 0.
  // The bytes are moved out, so the writer is spent afterwards.
  std::vector<uint8_t> Finish() {
    w_.bytes[countAt_] = static_cast<uint8_t>(count_);
    w_.bytes[countAt_ + 1] = static_cast<uint8_t>(count_ >> 8);
    return std::move(w_.bytes);
  }

 private:
  TemplateWriter w_;
  size_t countAt_ = 0;
  uint16_t count_ = 0;
};

std::vector<uint8_t> ChooserTemplate() {
  ChooserTemplateWriter w(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  for (int16_t value : {int16_t{20}, int16_t{20}, int16_t{222}, int16_t{150}}) {
    w.Header().Word(static_cast<uint16_t>(value));
  }
  // No menu and the standard dialog class. As the style has no DS_SETFONT, the title ends the
  // header and the items follow it directly.
  w.Header().Word(0);
  w.Header().Word(0);
  w.Header().Text("Colour");
  // Two rows of eight, in dialog units: swatch 9 is column 1 of row 1, at x 8 + 14 = 22 and y 18 +
  // 14 = 32. The order of the items is also the tab order.
  for (int i = 0; i < 16; ++i) {
    w.Item(BS_OWNERDRAW | WS_TABSTOP, static_cast<uint16_t>(kChooserBasicFirst + i), kButtonClass,
           "", static_cast<int16_t>(8 + (i % 8) * 14), static_cast<int16_t>(18 + (i / 8) * 14), 12,
           12);
  }
  for (int i = 0; i < 16; ++i) {
    w.Item(BS_OWNERDRAW | WS_TABSTOP, static_cast<uint16_t>(kChooserCustomFirst + i),
           kButtonClass, "", static_cast<int16_t>(8 + (i % 8) * 14),
           static_cast<int16_t>(62 + (i / 8) * 14), 12, 12);
  }
  w.Item(0, 0xFFFF, kStaticClass, "Basic colours:", 8, 6, 110, 10);
  w.Item(0, 0xFFFF, kStaticClass, "Custom colours:", 8, 50, 110, 10);
  // Disabled, so it takes neither clicks nor focus; it is a button just to receive WM_DRAWITEM.
  w.Item(BS_OWNERDRAW | WS_DISABLED, kChooserSample, kButtonClass, "", 128, 18, 86, 36);
  w.Item(0, 0xFFFF, kStaticClass, "Red:", 128, 62, 36, 10);
  w.Item(WS_BORDER | WS_TABSTOP, kChooserRed, kEditClass, "", 168, 60, 46, 12);
  w.Item(0, 0xFFFF, kStaticClass, "Green:", 128, 78, 36, 10);
  w.Item(WS_BORDER | WS_TABSTOP, kChooserGreen, kEditClass, "", 168, 76, 46, 12);
  w.Item(0, 0xFFFF, kStaticClass, "Blue:", 128, 94, 36, 10);
  w.Item(WS_BORDER | WS_TABSTOP, kChooserBlue, kEditClass, "", 168, 92, 46, 12);
  w.Item(WS_TABSTOP, kChooserAddCustom, kButtonClass, "Add to Custom Colours", 8, 96, 110, 14);
  w.Item(WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, kButtonClass, "OK", 104, 128, 52, 14);
  w.Item(WS_TABSTOP, IDCANCEL, kButtonClass, "Cancel", 162, 128, 52, 14);
  return w.Finish();
}

// Lives on ChooseColorA's stack, which outlasts the modal dialog that points to it.
struct ChooserState {
  CHOOSECOLOR* record = nullptr;
  COLORREF colour = 0;
  std::array<COLORREF, 16> custom{};
  // The slot the next added colour goes to; it starts at 0 each time the chooser is opened.
  int32_t nextCustom = 0;
  bool filling = false;
};

// Null until WM_INITDIALOG has stored the state, so callers check it.
ChooserState* StateOf(HWND dialog) {
  return reinterpret_cast<ChooserState*>(GetWindowLongPtr(dialog, DWLP_USER));
}

// Without `filling`, an EN_CHANGE raised halfway would mix the new red with the old green and
// blue. Going from black to white, setting red to 255 would turn state.colour into pure red, and
// green would then be written as 0.
void ShowChannels(HWND dialog, ChooserState& state) {
  state.filling = true;
  SetDlgItemText(dialog, kChooserRed, std::to_string(GetRValue(state.colour)).c_str());
  SetDlgItemText(dialog, kChooserGreen, std::to_string(GetGValue(state.colour)).c_str());
  SetDlgItemText(dialog, kChooserBlue, std::to_string(GetBValue(state.colour)).c_str());
  state.filling = false;
  InvalidateRect(GetDlgItem(dialog, kChooserSample), nullptr, TRUE);
}

// A channel field's value; false when it is not a whole number from 0 to 255.
bool ReadChannel(HWND dialog, int32_t id, int32_t& value) {
  const std::string text = GetDlgItemTextString(dialog, id);
  // Three characters are enough for 255 and keep strtol far from overflow. The end check refuses
  // "12a", the range check "256".
  if (text.empty() || text.size() > 3) return false;
  char* end = nullptr;
  const long read = std::strtol(text.c_str(), &end, 10);
  if (end == nullptr || *end != '\0' || read < 0 || read > 255) return false;
  value = static_cast<int32_t>(read);
  return true;
}

// The mixed colour, or the field that refuses its text.
int32_t ReadChannels(HWND dialog, COLORREF& colour) {
  // 0 can mean success because the control ids start at 100. The first bad field in the order red,
  // green, blue is answered, and `colour` is then left as it was.
  int32_t channels[3] = {};
  const int32_t ids[3] = {kChooserRed, kChooserGreen, kChooserBlue};
  for (int i = 0; i < 3; ++i) {
    if (!ReadChannel(dialog, ids[i], channels[i])) return ids[i];
  }
  colour = RGB(channels[0], channels[1], channels[2]);
  return 0;
}

// Id 109 gives kBasic[9] and id 203 gives custom[3]; an id outside both ranges, such as the
// sample's, gives the chosen colour.
COLORREF SwatchColour(const ChooserState& state, int32_t id) {
  if (id >= kChooserBasicFirst && id < kChooserBasicFirst + 16) {
    return kBasic[static_cast<size_t>(id - kChooserBasicFirst)];
  }
  if (id >= kChooserCustomFirst && id < kChooserCustomFirst + 16) {
    return state.custom[static_cast<size_t>(id - kChooserCustomFirst)];
  }
  return state.colour;
}

void DrawSwatch(const ChooserState& state, const DRAWITEMSTRUCT& draw) {
  const HBRUSH brush = CreateSolidBrush(SwatchColour(state, static_cast<int32_t>(draw.CtlID)));
  FillRect(draw.hDC, &draw.rcItem, brush);
  DeleteObject(brush);
  FrameRect(draw.hDC, &draw.rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if ((draw.itemState & ODS_FOCUS) != 0) {
    RECT inner = draw.rcItem;
    InflateRect(&inner, -2, -2);
    FrameRect(draw.hDC, &inner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
}

// Cancel and OK are tested before the notification code, because the dialog's keys send them as
// well as clicks.
void Command(HWND dialog, ChooserState& state, int32_t id, WORD code) {
  if (id == IDCANCEL) {
    EndDialog(dialog, 0);
    return;
  }
  if (id == IDOK) {
    COLORREF colour = 0;
    // The fields are read again instead of taking state.colour, which keeps the last valid mix
    // while a field holds text that cannot be read.
    if (const int32_t refused = ReadChannels(dialog, colour); refused != 0) {
      MessageBeep(0);
      SetFocus(GetDlgItem(dialog, refused));
      SendDlgItemMessage(dialog, refused, EM_SETSEL, 0, -1);
      return;
    }
    // The one place that writes to the caller's record and colours; every other way out leaves
    // them alone.
    state.record->rgbResult = colour;
    for (size_t i = 0; i < state.custom.size(); ++i) state.record->lpCustColors[i] = state.custom[i];
    EndDialog(dialog, 1);
    return;
  }
  if (id == kChooserAddCustom && code == BN_CLICKED) {
    state.custom[static_cast<size_t>(state.nextCustom)] = state.colour;
    InvalidateRect(GetDlgItem(dialog, kChooserCustomFirst + state.nextCustom), nullptr, TRUE);
    // Slot 15 is followed by slot 0, so a seventeenth colour replaces the first one added.
    state.nextCustom = (state.nextCustom + 1) % 16;
    return;
  }
  // A half-typed or empty field is no error here: the sample keeps its last colour until all three
  // fields can be read.
  if (code == EN_CHANGE && !state.filling) {
    COLORREF colour = 0;
    if (ReadChannels(dialog, colour) == 0) {
      state.colour = colour;
      InvalidateRect(GetDlgItem(dialog, kChooserSample), nullptr, TRUE);
    }
    return;
  }
  const bool swatch = (id >= kChooserBasicFirst && id < kChooserBasicFirst + 16) ||
                      (id >= kChooserCustomFirst && id < kChooserCustomFirst + 16);
  if (swatch && code == BN_CLICKED) {
    state.colour = SwatchColour(state, id);
    ShowChannels(dialog, state);
  }
}

intptr_t ChooserProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* state = reinterpret_cast<ChooserState*>(lParam);
      // Stored before the fields are filled, so that notifications raised by the filling already
      // find the state.
      SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      ChooserWindow() = dialog;
      ShowChannels(dialog, *state);
      // Return confirms from anywhere but a swatch; the red field takes the keys first.
      SendMessage(dialog, DM_SETDEFID, IDOK, 0);
      SetFocus(GetDlgItem(dialog, kChooserRed));
      // FALSE tells the dialog manager that the focus has been placed; TRUE would move it to the
      // first tab stop, a swatch.
      return FALSE;
    }
    case WM_DRAWITEM: {
      ChooserState* const state = StateOf(dialog);
      if (state == nullptr) return FALSE;
      DrawSwatch(*state, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    }
    case WM_COMMAND: {
      ChooserState* const state = StateOf(dialog);
      if (state == nullptr) return FALSE;
      Command(dialog, *state, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    }
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_DESTROY:
      if (ChooserWindow() == dialog) ChooserWindow() = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

const COLORREF* ChooserBasicColours() { return kBasic.data(); }

HWND GetColorChooserWindow() { return ChooserWindow(); }

// The size is compared with the fixed 36 of the 32-bit layout, not with sizeof, which differs
// where pointers are wider. Without CC_RGBINIT the chooser starts at black.
BOOL ChooseColorA(CHOOSECOLOR* choose) {
  if (choose == nullptr || choose->lStructSize != kChooseColorRecordSize ||
      choose->lpCustColors == nullptr) {
    return FALSE;
  }
  ChooserState state;
  state.record = choose;
  state.colour = (choose->Flags & CC_RGBINIT) != 0 ? choose->rgbResult : 0;
  for (size_t i = 0; i < state.custom.size(); ++i) state.custom[i] = choose->lpCustColors[i];
  const std::vector<uint8_t> bytes = ChooserTemplate();
  const intptr_t result =
      DialogBoxIndirectParam(bytes.data(), static_cast<uint32_t>(bytes.size()), choose->hwndOwner,
                             ChooserProcedure, reinterpret_cast<LPARAM>(&state));
  // OK alone ends the dialog with 1; any other result counts as not confirmed.
  return result == 1 ? TRUE : FALSE;
}
