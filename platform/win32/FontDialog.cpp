/*
 * Runs a modal font picker on top of the dialog manager and writes the choice back to the caller's
 * CHOOSEFONT. ChooseFont keeps a FontDialogState on its own stack and passes its address through
 * WM_INITDIALOG into DWLP_USER, where the dialog procedure and the sample window find it again. At
 * WM_INITDIALOG the controls are made first and then set to the starting choice; from then on the
 * controls hold the current choice, and ReadChoice turns them back into a LOGFONT. Other commands
 * redraw the sample, while OK goes through Confirm, the one place that writes to the caller's
 * structure.
 */
#include "platform/win32/FontDialog.h"

#include <pango/pangocairo.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/Button.h"
#include "platform/win32/ComboBox.h"
#include "platform/win32/Control.h"
#include "platform/win32/ControlSupport.h"
#include "platform/win32/Dc.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Edit.h"
#include "platform/win32/Font.h"
#include "platform/win32/GdiObjects.h"
#include "platform/win32/ListBox.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/RichEditTypes.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPaint.h"

namespace {

constexpr char kSampleClass[] = "YbFontSample";
constexpr char kSampleText[] = "AaBbYyZz";
constexpr int32_t kMinPoints = 1;
// Confirm spells out both limits in its message text, so a change here or to kMinPoints must be
// made there too.
constexpr int32_t kMaxPoints = 1638;
constexpr int32_t kDefaultPoints = 10;
constexpr int32_t kPointsPerInch = 72;
// The row number works as two bits: 1 adds italic and 2 adds bold, so row 3 is both. ReadChoice
// and ShowStart both depend on this order.
constexpr const char* kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};

struct NamedColour {
  const char* name;
  COLORREF colour;
};
// Values are 0x00BBGGRR with red in the low byte, so Maroon is 0x000080 and Navy 0x800000. The
// position in this table is also the row in the colour list.
constexpr NamedColour kColours[] = {
    {"Black", 0x000000}, {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},  {"Purple", 0x800080}, {"Teal", 0x808000},  {"Grey", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},   {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},  {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF}};

// Lives in ChooseFont's frame, so it must outlast the dialog window. The chosen font is the
// starting font and is not updated as the user picks; sampleFont is owned here, replaced by
// ShowSample and deleted when the dialog ends.
struct FontDialogState {
  CHOOSEFONT* choose = nullptr;
  std::vector<std::string> faces;
  HFONT sampleFont = nullptr;
  LOGFONT chosen{};
  COLORREF colour = 0;
};

HWND& OpenDialog() {
  static HWND dialog = nullptr;
  return dialog;
}

FontDialogState* StateOf(HWND dialog) {
  return reinterpret_cast<FontDialogState*>(GetWindowLongPtr(dialog, DWLP_USER));
}

// Falls back to 96 when no context can be made or it reports nothing useful, which also keeps
// PointsOfHeight from dividing by zero.
int32_t ScreenPixelsPerInch() {
  const HDC dc = CreateCompatibleDC(nullptr);
  const int32_t perInch = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
  if (dc) DeleteDC(dc);
  return perInch > 0 ? perInch : 96;
}

// Rounds to the nearest point and drops the sign of the height. At 96 pixels an inch, -13 gives
// (13 * 72 + 48) / 96 = 10 points; a height of 0 stands for the default size, and very small
// heights are raised to 1.
int32_t PointsOfHeight(LONG height) {
  if (height == 0) return kDefaultPoints;
  const int32_t pixels = std::abs(height);
  return std::max(kMinPoints, (pixels * kPointsPerInch + ScreenPixelsPerInch() / 2) /
                                  ScreenPixelsPerInch());
}

HWND Child(HWND dialog, const char* className, const char* text, DWORD style, int32_t id,
           int32_t x, int32_t y, int32_t width, int32_t height) {
  return CreateWindowEx(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                        dialog, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr);
}

LRESULT Item(HWND dialog, int32_t id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessage(dialog, id, message, wParam, lParam);
}

// The choice as the controls show it; false when the size is not a whole number in range.
bool ReadChoice(HWND dialog, FontDialogState& state, LOGFONT& font, int32_t& points) {
  // Starting from the initial font keeps the LOGFONT fields that have no control here, such as the
  // character set.
  font = state.chosen;
  const auto face = static_cast<int32_t>(Item(dialog, kFontFaceList, LB_GETCURSEL));
  if (face >= 0 && face < static_cast<int32_t>(state.faces.size())) {
    CopyFaceName(font.lfFaceName, state.faces[static_cast<size_t>(face)].c_str());
  }
  // With no row selected the index is negative, which reads as regular: neither italic nor bold.
  const auto style = static_cast<int32_t>(Item(dialog, kFontStyleList, LB_GETCURSEL));
  font.lfItalic = (style == 1 || style == 3) ? 1 : 0;
  font.lfWeight = (style >= 2) ? FW_BOLD : FW_NORMAL;
  font.lfUnderline = IsDlgButtonChecked(dialog, kFontUnderlineBox) == BST_CHECKED ? 1 : 0;
  font.lfStrikeOut = IsDlgButtonChecked(dialog, kFontStrikeOutBox) == BST_CHECKED ? 1 : 0;
  const std::string size = GetDlgItemTextString(dialog, kFontSizeEdit);
  char* end = nullptr;
  const long value = std::strtol(size.c_str(), &end, 10);
  points = static_cast<int32_t>(value);
  // strtol stops at the first character it cannot use, so "12.5" leaves end at the dot and is
  // refused. The range test uses the long value, not the narrowed points. On a refusal the height
  // in font and state.colour have not been touched, so callers must not use the result.
  if (size.empty() || *end != '\0' || value < kMinPoints || value > kMaxPoints) return false;
  // Negative, as LOGFONT uses for character height rather than cell height. 10 points at 96 pixels
  // an inch gives (960 + 36) / 72 = 13, stored as -13, which PointsOfHeight turns back into 10.
  font.lfHeight = -((points * ScreenPixelsPerInch() + kPointsPerInch / 2) / kPointsPerInch);
  const auto colour = static_cast<int32_t>(Item(dialog, kFontColourList, CB_GETCURSEL));
  if (colour >= 0 && colour < static_cast<int32_t>(std::size(kColours)))
    state.colour = kColours[colour].colour;
  return true;
}

void ShowSample(HWND dialog, FontDialogState& state) {
  LOGFONT font;
  int32_t points = 0;
  // While the size is half typed or empty the last good sample stays on show.
  if (!ReadChoice(dialog, state, font, points)) return;
  // The old font is deleted before its handle is overwritten; otherwise each change of a control
  // would leave one more font in the object table.
  if (state.sampleFont) DeleteObject(state.sampleFont);
  state.sampleFont = CreateFontIndirect(&font);
  InvalidateRect(GetDlgItem(dialog, kFontSample), nullptr, TRUE);
}

LRESULT SampleProc(HWND sample, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProc(sample, message, wParam, lParam);
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(sample, &paint);
  RECT client;
  GetClientRect(sample, &client);
  // The class has no background brush, so the whole client area has to be filled here before the
  // text is drawn.
  FillSolid(dc, client, kControlWindow);
  FrameSolid(dc, client, kControlGrayText);
  const FontDialogState* state = StateOf(GetParent(sample));
  if (state && state->sampleFont) {
    const HGDIOBJ old = SelectObject(dc, state->sampleFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, state->colour);
    DrawText(dc, kSampleText, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // Takes the font out of the context again, so that a later DeleteObject in ShowSample does not
    // meet a font that is still selected.
    SelectObject(dc, old);
  }
  EndPaint(sample, &paint);
  return 0;
}

// Matches without regard to case, since a LOGFONT may spell the face differently from fontconfig.
// An unknown face selects the first row.
void SelectFace(HWND dialog, const FontDialogState& state, const char* face) {
  const auto found = std::find_if(state.faces.begin(), state.faces.end(), [face](const auto& f) {
    return strcasecmp(f.c_str(), face) == 0;
  });
  const auto index = found == state.faces.end() ? 0 : found - state.faces.begin();
  Item(dialog, kFontFaceList, LB_SETCURSEL, static_cast<WPARAM>(index));
}

void BuildControls(HWND dialog, FontDialogState& state) {
  const DWORD flags = state.choose->Flags;
  const bool effects = (flags & CF_EFFECTS) != 0;
  Child(dialog, kStaticClass, "&Font:", SS_LEFT, -1, 8, 8, 180, 16);
  // LBS_NOTIFY makes a new selection arrive as WM_COMMAND, which is what refreshes the sample.
  // LBS_SORT is left out on purpose of indexing: the row must equal the position in state.faces.
  Child(dialog, kListBoxClass, "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, kFontFaceList,
        8, 26, 180, 150);
  Child(dialog, kStaticClass, "Font st&yle:", SS_LEFT, -1, 196, 8, 100, 16);
  Child(dialog, kListBoxClass, "", LBS_NOTIFY | WS_BORDER | WS_TABSTOP, kFontStyleList, 196, 26,
        100, 70);
  Child(dialog, kStaticClass, "&Size:", SS_LEFT, -1, 304, 8, 60, 16);
  Child(dialog, kEditClass, "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kFontSizeEdit, 304, 26,
        60, 20);
  if (effects) {
    Child(dialog, kButtonClass, "Stri&keout", BS_AUTOCHECKBOX | WS_TABSTOP, kFontStrikeOutBox, 196,
          104, 100, 18);
    Child(dialog, kButtonClass, "&Underline", BS_AUTOCHECKBOX | WS_TABSTOP, kFontUnderlineBox, 196,
          124, 100, 18);
    Child(dialog, kComboBoxClass, "", CBS_DROPDOWNLIST | WS_TABSTOP, kFontColourList, 196, 150,
          168, 200);
  }
  Child(dialog, kSampleClass, "", 0, kFontSample, 8, 184, 356, 48);
  Child(dialog, kButtonClass, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 196, 240, 80, 24);
  Child(dialog, kButtonClass, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 284, 240, 80, 24);

  for (const std::string& face : state.faces)
    Item(dialog, kFontFaceList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
  for (const char* style : kStyles)
    Item(dialog, kFontStyleList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(style));
  for (const NamedColour& colour : kColours)
    Item(dialog, kFontColourList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour.name));
}

// The controls show the starting choice: the LOGFONT's when asked to, else the defaults.
void ShowStart(HWND dialog, FontDialogState& state) {
  const CHOOSEFONT& choose = *state.choose;
  const bool fromLog = (choose.Flags & CF_INITTOLOGFONTSTRUCT) && choose.lpLogFont;
  state.chosen = fromLog ? *choose.lpLogFont : LOGFONT{};
  SelectFace(dialog, state, state.chosen.lfFaceName[0] ? state.chosen.lfFaceName : "DejaVu Sans");
  // Weights from FW_BOLD up count as bold and lighter ones as regular, so a weight of 600 shows as
  // regular and OK returns it as FW_NORMAL.
  const int32_t style = (state.chosen.lfItalic ? 1 : 0) + (state.chosen.lfWeight >= FW_BOLD ? 2 : 0);
  Item(dialog, kFontStyleList, LB_SETCURSEL, static_cast<WPARAM>(style));
  const int32_t points = fromLog ? PointsOfHeight(state.chosen.lfHeight) : kDefaultPoints;
  SetDlgItemText(dialog, kFontSizeEdit, std::to_string(points).c_str());
  CheckDlgButton(dialog, kFontUnderlineBox, state.chosen.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kFontStrikeOutBox, state.chosen.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
  state.colour = choose.rgbColors;
  const auto colour = std::find_if(std::begin(kColours), std::end(kColours),
                                   [&](const NamedColour& c) { return c.colour == state.colour; });
  // A starting colour outside the table selects row 0, Black, and the ShowSample call below then
  // reads that row back into state.colour.
  Item(dialog, kFontColourList, CB_SETCURSEL,
       static_cast<WPARAM>(colour == std::end(kColours) ? 0 : colour - std::begin(kColours)));
  ShowSample(dialog, state);
}

void Confirm(HWND dialog, FontDialogState& state) {
  LOGFONT font;
  int32_t points = 0;
  if (!ReadChoice(dialog, state, font, points)) {
    MessageBox(dialog, "Size must be a whole number of points from 1 to 1638.", "Font",
               MB_OK | MB_ICONEXCLAMATION);
    // The dialog stays open with the caller's structure untouched, and the user can correct the
    // size.
    SetFocus(GetDlgItem(dialog, kFontSizeEdit));
    return;
  }
  CHOOSEFONT& choose = *state.choose;
  if (choose.lpLogFont) *choose.lpLogFont = font;
  // In tenths of a point: 12 points is stored as 120.
  choose.iPointSize = points * 10;
  if (choose.Flags & CF_EFFECTS) choose.rgbColors = state.colour;
  EndDialog(dialog, IDOK);
}

intptr_t FontDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Stored before the controls are made, so that a message arriving during their creation
    // already finds the state.
    SetWindowLongPtr(dialog, DWLP_USER, lParam);
    FontDialogState& state = *reinterpret_cast<FontDialogState*>(lParam);
    BuildControls(dialog, state);
    ShowStart(dialog, state);
    return TRUE;
  }
  FontDialogState* state = StateOf(dialog);
  if (!state || message != WM_COMMAND) return FALSE;
  const int32_t id = LOWORD(wParam);
  if (id == IDOK) {
    Confirm(dialog, *state);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  // Other notifications, from lists, boxes and the size edit alike, simply rebuild the sample from
  // all the controls.
  ShowSample(dialog, *state);
  return FALSE;
}

// A template of the dialog alone: its controls are made at WM_INITDIALOG.
std::vector<uint8_t> EmptyTemplate() {
  std::vector<uint8_t> bytes;
  // Template fields are 16-bit and go out low byte first, so the title's 'F' becomes 0x46 0x00.
  const auto word = [&bytes](uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
  };
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  word(static_cast<uint16_t>(style & 0xFFFF));
  word(static_cast<uint16_t>(style >> 16));
  word(0);
  word(0);
  word(0);  // no controls
  // Position x and y, then width and height, in dialog units rather than pixels, unlike the
  // control positions in BuildControls.
  for (const int16_t value : {40, 40, 248, 170}) word(static_cast<uint16_t>(value));
  word(0);  // no menu
  word(0);  // the standard class
  for (const char c : std::string("Font")) word(static_cast<uint8_t>(c));
  word(0);
  return bytes;
}

void RegisterSampleClass() {
  // Makes repeated ChooseFont calls harmless: the class is registered the first time and found
  // afterwards.
  if (GetClassInfo(kSampleClass, nullptr)) return;
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = SampleProc;
  windowClass.lpszClassName = kSampleClass;
  windowClass.background = kNoBackground;
  RegisterClass(&windowClass);
}

}  // namespace

std::vector<std::string> FontFaceNames() {
  std::vector<std::string> names;
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(map, &families, &count);
  for (int i = 0; i < count; ++i) {
    const char* name = pango_font_family_get_name(families[i]);
    // Names that would not fit lfFaceName with its terminator are left out, since choosing one
    // could not be stored whole.
    if (name && std::strlen(name) < static_cast<size_t>(LF_FACESIZE)) names.emplace_back(name);
  }
  // Only the array belongs to the caller; the families stay with the font map. The names have been
  // copied into strings by now.
  g_free(families);
  // unique drops only neighbouring duplicates, so the sort must come first. The order is by byte
  // value, which puts capitals before small letters.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

HWND GetFontDialogWindow() {
  return OpenDialog();
}

BOOL ChooseFont(CHOOSEFONT* choose) {
  if (!choose) return FALSE;
  RegisterStandardControls();
  RegisterSampleClass();
  FontDialogState state;
  state.choose = choose;
  state.faces = FontFaceNames();
  const std::vector<uint8_t> bytes = EmptyTemplate();
  // Remembered so that a font dialog opened while another is up can put the outer one back when it
  // ends.
  const HWND previous = OpenDialog();
  const HWND dialog = CreateDialogIndirectParam(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                choose->hwndOwner, FontDialogProc,
                                                reinterpret_cast<LPARAM>(&state));
  if (!dialog) return FALSE;
  OpenDialog() = dialog;
  // The cleanup destroys the window before the sample font, so no paint can reach a deleted font.
  // It captures locals by reference and must therefore have run before this function returns.
  const intptr_t result = RunModalDialogThenEnd(dialog, nullptr, [&] {
    OpenDialog() = previous;
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (state.sampleFont) DeleteObject(state.sampleFont);
  });
  return result == IDOK ? TRUE : FALSE;
}
