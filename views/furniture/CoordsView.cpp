/*
 * Draws a row of cells with the selection's fields or, without any, the pointer's position, and
 * lets the user type new values into them. A click, Tab or typed key leads to OpenCell, which
 * fills one edit control that is moved from cell to cell. The text goes back through the holder's
 * Commit to CommitText, which checks it, builds a change command and has the application perform
 * or post it. editing_, editCell_ and refusedText_ tie these steps together, and their order
 * matters because focus changes and alerts call back into the bar.
 */
#include "views/furniture/CoordsView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bodies/BodyTags.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/win32/Bitmap.h"
#include "core/Alert.h"
#include "core/Failure.h"
#include "core/Handle.h"
#include "core/PString.h"
#include "core/Resources.h"
#include "core/Tag.h"
#include "core/port/Port.h"
#include "core/port/PortShapes.h"
#include "model/Link.h"
#include "model/command/CommandHandler.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/Edit.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/Resource.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
#include "simulation/UnitHandler.h"
#include "ui/dialogs/DialogWindow.h"

namespace {

constexpr int16_t kTextStyleResource = 3141;
constexpr int16_t kMostDigits = 3;
// Labels: a field's own, then the position's (angle; distance and direction; x and y), each
// with a second set 1 or 2 further on.
constexpr int16_t kLabelField = 140;
constexpr int16_t kLabelAngle = 141;
constexpr int16_t kLabelDistance = 142;
constexpr int16_t kLabelDirection = 143;
constexpr int16_t kLabelX = 146;
constexpr int16_t kLabelY = 147;
constexpr int16_t kAltDistanceShift = 2;
constexpr int16_t kAltXYShift = 2;
// The main frame's keys while a cell is edited.
constexpr char kFloaterKeys[] = "FLOATER";
// The bar asks the world for the selection tool when a cell opens.
// The bar's text style, from its "info" setting.
FontSpec InfoFont() { return FontOfStyleResource(MakeTag("info"), kTextStyleResource); }

std::string Text(const Str255& text) {
  return std::string(text.Chars(), static_cast<size_t>(text.Length()));
}

bool Contains(const MacRect& rect, const MacPoint& point) {
  return point.h >= rect.left && point.h < rect.right && point.v >= rect.top &&
         point.v < rect.bottom;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The change command

int16_t TCoordChangeCommand::InitCoordChange(TWorldDoc* world, uint32_t tag,
                                             const std::string& text, TWorldUnitHandler* units,
                                             int32_t dimension, const TFieldRange& range) {
  // The command is filled in only after the text has parsed and lies in range; on an error it has
  // no value and must not be performed. The caught exception's code 0 is turned into -1 so that it
  // can't pass for success.
  TFormula formula;
  int16_t error = 0;
  try {
    error = formula.SetFormattedText(Str255(text.c_str()), units, dimension);
  } catch (const QVException& failure) {
    // A text that can never be a quantity is refused like one that does not parse.
    error = failure.error() != 0 ? failure.error() : -1;
  }
  if (error == 0) error = CheckInRange(formula, range);
  if (error != 0) return error;
  text_ = text;
  InitValue(kCommandNumber, world, 1, tag, &formula);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The edit

TCoordEdit::~TCoordEdit() {
  GiveBackFrameKeys();
}

void TCoordEdit::TakeFrameKeys() {
  CFrameWnd* frame = GetMainFrame();
  if (!frame) return;
  // Taking the keys twice must not save the edit's own table over the frame's, so the copy is made
  // only the first time.
  if (!keysTaken_) {
    savedKeys_.clear();
    hadKeys_ = frame->GetDefaultAccelerator() != nullptr;
    if (hadKeys_) {
      // With a null buffer the call returns the number of entries, which sizes the copy. The
      // entries are kept rather than the handle, so a new table can be built from them later.
      const int32_t count = CopyAcceleratorTable(frame->GetDefaultAccelerator(), nullptr, 0);
      savedKeys_.resize(static_cast<size_t>(std::max(count, 0)));
      CopyAcceleratorTable(frame->GetDefaultAccelerator(), savedKeys_.data(), count);
    }
    keysTaken_ = true;
  }
  const HMODULE module = FindResourceModule(kFloaterKeys, RT_ACCELERATOR);
  // Without the resource the frame gets no accelerators at all while the cell is edited.
  frame->SetAccelerators(module ? LoadAccelerators(module, kFloaterKeys) : nullptr);
}

void TCoordEdit::GiveBackFrameKeys() {
  if (!keysTaken_) return;
  // Cleared first, so the kill-focus message and the destructor can both call this and the keys go
  // back once.
  keysTaken_ = false;
  CFrameWnd* frame = GetMainFrame();
  if (!frame) return;
  frame->SetAccelerators(
      hadKeys_ ? CreateAcceleratorTable(savedKeys_.data(), static_cast<int32_t>(savedKeys_.size()))
               : nullptr);
}

BOOL TCoordEdit::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Tab performs the change and moves on; Return only posts it and closes the edit. In both cases
  // a nonzero result from the commit leaves the edit where it is.
  if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_TAB)) {
    // The key's character message would reach the edit as text: it goes.
    MSG pending;
    while (PeekMessage(&pending, m_hWnd, WM_CHAR, WM_CHAR, PM_REMOVE)) {
    }
    if (wParam == VK_TAB)
      holder_.MoveToNextCell((GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0);
    else if (holder_.Commit(false) == 0)
      holder_.Bar().CloseEdit();
    if (result) *result = 0;
    return TRUE;
  }
  // Stops a Return or Tab character that was not yet in the queue when its key message was
  // handled.
  if (message == WM_CHAR && (wParam == '\r' || wParam == '\t')) {
    if (result) *result = 0;
    return TRUE;
  }
  if (message == WM_SETFOCUS) TakeFrameKeys();
  // The keys go back before the value is taken, so the frame has its own table again whatever the
  // commit then does.
  if (message == WM_KILLFOCUS) GiveBackFrameKeys();
  // Leaving the field takes its value. A field that goes with its window (hidden first) takes
  // nothing and reports nothing.
  if (message == WM_KILLFOCUS && holder_.Bar().IsEditing() && ::IsWindowVisible(m_hWnd))
    holder_.Bar().LeaveEdit();
  return CEdit::OnWndMsg(message, wParam, lParam, result);
}

// ---------------------------------------------------------------------------------------------
// The edit's holder

TCoordEditView::~TCoordEditView() {
  if (edit_.m_hWnd) edit_.DestroyWindow();
}

bool TCoordEditView::Create(CWnd* parent, const RECT& area) {
  // Created without WS_VISIBLE: OpenCell shows the control once it has its text.
  return parent && edit_.Create(WS_CHILD | WS_BORDER | WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL,
                                area, parent, TCoordEdit::kControlId);
}

int16_t TCoordEditView::Commit(bool performNow) {
  // A commit can show an alert, which takes the focus from the edit and would start a second
  // commit of the same text.
  if (committing_) return kCommitBusy;
  committing_ = true;
  int16_t error = 0;
  try {
    error = bar_.CommitText(performNow);
  } catch (...) {
    // Without this reset an exception would leave the holder busy and block the commits that
    // follow.
    committing_ = false;
    throw;
  }
  committing_ = false;
  return error;
}

void TCoordEditView::MoveToNextCell(bool backwards) {
  // Performed at once rather than posted, so that the next cell is read from objects that already
  // have the new value.
  if (Commit(true) != 0) return;
  bar_.MoveToCell(backwards);
}

// ---------------------------------------------------------------------------------------------
// The bar

TCoordsView::~TCoordsView() {
  if (world_) world_->RemoveWatcher(this);
  // The edit goes without committing: the bar is going with the window.
  editing_ = false;
  // Destroyed here while the bar's members still exist, since the dying edit's messages reach the
  // bar through its holder.
  editView_.reset();
}

void TCoordsView::Init(CDocument* document, TWrappedWindow* superview, int32_t width,
                       TOffScreenViewBase* master, TViewCompanion* companion,
                       TWorldUnitHandler* units, TWorldDoc* world) {
  units_ = units;
  world_ = world;
  if (world_) world_->AddWatcher(this);
  font_ = InfoFont();
  FontInfoRec metrics;
  FontTextMetrics(font_, metrics);
  // The font sets the height of cells and bar: ascent 9, descent 2 and leading 1 give 15, so the
  // cells run from 3 to 17 and the bar is 20 high.
  lineHeight_ = static_cast<int16_t>(metrics.ascent + metrics.descent + metrics.leading + 3);
  for (int16_t i = 0; i < kCellCount; ++i) {
    const auto left = static_cast<int16_t>(kFirstCellLeft + i * kCellStep);
    cells_[i] = MacRect(left, 3, static_cast<int16_t>(kCellRight + i * kCellStep),
                        static_cast<int16_t>(lineHeight_ + 2));
  }
  InitOffScreenView(document, superview, TViewPoint{0, 0}, TViewPoint{width, lineHeight_ + 5},
                    kRuleFollow, kRuleStored, master, companion);
}

void TCoordsView::SetSelection(const std::vector<TLink*>* selection) {
  // Only the pointer is kept. The vector has to outlive its use here, and WorldSelectionChanged
  // counts on finding the changed contents behind the same pointer.
  selection_ = selection;
  UpdateClasses();
  // An open edit belongs to the old selection, so its text is dropped rather than written to the
  // new objects.
  if (editing_) CloseEdit();
  InvalidateAllShallow();
}

void TCoordsView::ShowWorldPosition(const TVector& position) {
  if (editing_) return;
  // The cleared mark is part of the test because a position equal to the last one still has to be
  // drawn after a clear.
  if (!positionCleared_ && position.x == position_.x && position.y == position_.y) return;
  position_ = position;
  positionCleared_ = false;
  InvalidateAllShallow();
}

void TCoordsView::ClearPosition() {
  TOffScreenViewBase::ClearPosition();
  if (editing_) return;
  if (!positionCleared_) InvalidateAllShallow();
  positionCleared_ = true;
}

void TCoordsView::TrackFeedback(const int32_t values[6]) {
  TOffScreenViewBase::TrackFeedback(values);
  mode_ = kModePosition;
  positionOnly_ = false;
  if (values[5] == 0 || !pointToWorld_) {
    ClearPosition();
    return;
  }
  // One value packs both coordinates in its high and low 16 bits: 0x00280064 gives 40 and 100.
  const MacPoint point(static_cast<int16_t>(values[1] >> 16),
                       static_cast<int16_t>(values[1] & 0xFFFF));
  TVector world = pointToWorld_(point);
  const double step = snapStep_ ? snapStep_() : 0.0;
  // Rounds to the nearest multiple of the step: with 0.5, 1.3 becomes round(2.6) * 0.5 = 1.5. A
  // zero, negative or non-finite step leaves the position as it is.
  if (step > 0.0 && std::isfinite(step)) {
    world.x = std::round(world.x / step) * step;
    world.y = std::round(world.y / step) * step;
  }
  ShowWorldPosition(world);
}

void TCoordsView::SetAltLabels(bool alternate) {
  if (alternate == altLabels_) return;
  altLabels_ = alternate;
  InvalidateAllShallow();
}

void TCoordsView::UpdateClasses() {
  // Reset first, because class 0 matches no object and so empties the cells when there is no
  // selection.
  classA_ = 0;
  classB_ = 0;
  if (!HasSelection()) return;
  // A missing table leaves its cells empty.
  classA_ = CoordClassOfTable(LoadCoordClassTable(kCoordClassTableA), *selection_);
  classB_ = CoordClassOfTable(LoadCoordClassTable(kCoordClassTableB), *selection_);
}

void TCoordsView::SetMode(uint8_t mode, bool positionOnly) {
  if (mode == mode_ && positionOnly == positionOnly_) return;
  mode_ = mode;
  positionOnly_ = positionOnly;
  InvalidateAllShallow();
}

std::string TCoordsView::FitText(const std::string& text, int32_t width) const {
  std::string fitted = text;
  // The font has to be set before measuring, as the width is that of the port's current font.
  // Characters are then dropped from the end until the rest fits.
  SetPortFont(&font_);
  while (!fitted.empty() && PortStringWidth(Str255(fitted.c_str())) > width) fitted.pop_back();
  SelectSystemFont();
  return fitted;
}

std::string TCoordsView::Format(int32_t dimension, double value) const {
  if (!units_) return {};
  Str255 text;
  // Shows three digits at most, even when the world's units ask for more.
  units_->GetFormattedValue(dimension, 0, std::min<int16_t>(units_->GetDigits(), kMostDigits),
                            value, text);
  return Text(text);
}

std::string TCoordsView::Label(int16_t number) const {
  char text[64] = {};
  // A missing string gives an empty label, which makes DrawLabel look for a picture with the same
  // number.
  const int length = LoadString(nullptr, static_cast<UINT>(number), text, sizeof text);
  return std::string(text, static_cast<size_t>(std::max(length, 0)));
}

std::string TCoordsView::UnitName(int32_t dimension) const {
  if (!units_) return {};
  Str255 name;
  units_->GetUnitName(dimension, name);
  return Text(name);
}

TCoordsView::TField TCoordsView::FetchField(int16_t cell) const {
  if (cell < 0 || cell >= kCellCount || !HasSelection()) return TField();
  // Merged afresh on each call, so drawing, opening and committing see the objects' present
  // values. Cell 2, for example, asks for code 17 + 2 = 19.
  return MergeCoordField(static_cast<int16_t>(kFirstCoordFieldCode + cell),
                         CoordCellObjects(cell, *selection_, classA_, classB_));
}

std::vector<TLink*> TCoordsView::CellTargets(int16_t cell, uint32_t tag) const {
  std::vector<TLink*> targets;
  if (!HasSelection()) return targets;
  const auto code = static_cast<int16_t>(kFirstCoordFieldCode + cell);
  for (TLink* object : CoordCellObjects(cell, *selection_, classA_, classB_)) {
    TPositionField field;
    uint32_t objectTag = 0;
    // The merged tag is that of the first object that answered. Objects whose cell stands for
    // another property are left out, so the command can't set the wrong one.
    if (QueryCoordField(*object, code, field, objectTag) && objectTag == tag)
      targets.push_back(object);
  }
  return targets;
}

std::string TCoordsView::FieldText(const TField& field) const {
  if (!field.present) return {};
  // Tested before the formula and value, which are only the first object's when the field is
  // mixed.
  if (field.mixed) return " ";
  if (!field.formula.empty()) return field.formula;
  return Format(field.unitKind, field.value);
}

void TCoordsView::DrawValue(int16_t cell, const std::string& text) {
  const MacRect& rect = cells_[cell];
  const std::string fitted = FitText(text, rect.right - rect.left - 4);
  shown_[cell] = fitted;
  // As the cells are laid out, bottom is lineHeight_ + 2, so d is 8 and the baseline lies 4 above
  // the cell's bottom.
  const int32_t d = rect.bottom - lineHeight_ + 6;
  SetPortFont(&font_);
  PortMoveTo(rect.left + 1, rect.bottom - d / 2);
  PortDrawPString(Str255(fitted.c_str()));
  SelectSystemFont();
}

void TCoordsView::DrawLabel(int16_t cell, int16_t label, const std::string& text,
                            int32_t dimension) {
  const MacRect& rect = cells_[cell];
  const int32_t d = rect.bottom - lineHeight_ + 6;
  const int32_t baseline = rect.bottom - (d + 1) / 2;
  if (text.empty()) {
    DrawLabelPicture(cell, label);
  } else {
    SetPortFont(&font_);
    const Str255 shown(text.c_str());
    // The label is right-aligned to end 2 pixels before the cell, while the unit below starts 1
    // pixel after it.
    PortMoveTo(rect.left - 2 - PortStringWidth(shown), baseline);
    PortDrawPString(shown);
    SelectSystemFont();
  }
  const std::string unit = FitText(UnitName(dimension), kUnitWidth);
  SetPortFont(&font_);
  PortMoveTo(rect.right + 1, baseline);
  PortDrawPString(Str255(unit.c_str()));
  SelectSystemFont();
}

void TCoordsView::DrawLabelPicture(int16_t cell, int16_t label) {
  const HBITMAP picture = LoadBitmap(nullptr, MAKEINTRESOURCEA(static_cast<uint16_t>(label)));
  if (!picture) return;
  BITMAP info{};
  if (GetObject(picture, sizeof info, &info) != 0) {
    const MacRect& rect = cells_[cell];
    const auto width = static_cast<int16_t>(info.bmWidth);
    const auto height = static_cast<int16_t>(info.bmHeight);
    // Centres the picture on the cell: for a cell from 3 to 17 and a picture 10 high, top is 3 +
    // (14 - 10) / 2 = 5.
    const auto top = static_cast<int16_t>(rect.top + (rect.bottom - rect.top - height) / 2);
    const auto left = static_cast<int16_t>(rect.left - 2 - width);
    PortCopyBitmap(picture, MacRect(0, 0, width, height),
                   MacRect(left, top, static_cast<int16_t>(left + width),
                           static_cast<int16_t>(top + height)),
                   SRCCOPY);
  }
  // The loaded bitmap belongs to this method and is freed even when its size could not be read.
  DeleteObject(picture);
}

void TCoordsView::DrawBackground(const MacRect& rect) {
  PortFillRectWithPattern(rect, 5);
  const TViewPoint& size = GetStoredSize();
  PortResetPen();
  PortMoveTo(0, 0);
  PortLineTo(size.h, 0);
  for (const MacRect& cell : cells_) {
    MacRect frame = cell;
    // A negative inset grows the rectangle, leaving a one-pixel frame around the cell.
    MacRectInset(frame, -1, -1);
    PortFillRectWithPattern(frame, 3);
  }
}

void TCoordsView::DrawObjects(const MacRect&) {
  // Emptied first, so that a cell this pass does not draw keeps no text from the last one.
  for (std::string& text : shown_) text.clear();
  if (!units_) return;
  if (HasSelection() && !positionOnly_) {
    int16_t drawn = 0;
    for (int16_t cell = 0; cell < kCellCount; ++cell) {
      const TField field = FetchField(cell);
      // The first missing field ends the row: with fields in cells 0, 1 and 3 only the first two
      // are drawn. If cell 0 has none, the pointer's position is shown instead.
      if (!field.present) break;
      DrawValue(cell, FieldText(field));
      DrawLabel(cell, kLabelField, field.label, field.unitKind);
      ++drawn;
    }
    if (drawn > 0) return;
  }
  if (positionCleared_) return;
  const int16_t shift = altLabels_ ? kAltXYShift : 0;
  if (mode_ == kModeAngle) {
    // The angle's second label comes before its first.
    const int16_t label = altLabels_ ? kLabelField : kLabelAngle;
    // In this mode the position's x carries the angle and its y is not used.
    DrawValue(0, Format(body_tags::kDimAngle, position_.x));
    DrawLabel(0, label, Label(label), body_tags::kDimAngle);
    return;
  }
  DrawValue(0, Format(body_tags::kDimLength, position_.x));
  DrawValue(1, Format(body_tags::kDimLength, position_.y));
  DrawLabel(0, kLabelX + shift, Label(kLabelX + shift), body_tags::kDimLength);
  DrawLabel(1, kLabelY + shift, Label(kLabelY + shift), body_tags::kDimLength);
  if (mode_ != kModePolar) return;
  const int16_t polarShift = altLabels_ ? kAltDistanceShift : 0;
  // The last two cells derive from the same position: for (3, 4) the distance is 5 and the
  // direction atan2(4, 3), about 0.927 radians.
  DrawValue(2, Format(body_tags::kDimLength, std::hypot(position_.x, position_.y)));
  DrawValue(3, Format(body_tags::kDimAngle, std::atan2(position_.y, position_.x)));
  DrawLabel(2, kLabelDistance + polarShift, Label(kLabelDistance + polarShift),
            body_tags::kDimLength);
  DrawLabel(3, kLabelDirection + polarShift, Label(kLabelDirection + polarShift),
            body_tags::kDimAngle);
}

int16_t TCoordsView::CellAt(const MacPoint& point) const {
  for (int16_t cell = 0; cell < kCellCount; ++cell)
    if (Contains(cells_[cell], point)) return cell;
  return -1;
}

void TCoordsView::SuperviewResized(const TViewPoint& change, bool invalidate) {
  TOffScreenViewBase::SuperviewResized(change, invalidate);
  // Below the world display, which grows by as much as the window.
  if (change.v != 0) OffsetBy(0, change.v, invalidate);
}

TCommandCore* TCoordsView::DoMouseCommand(const MacPoint& point, TMouseEvent*, int32_t) {
  const int16_t cell = CellAt(point);
  if (cell < 0) {
    // A press outside the cells takes the entry as Return does; a refused text keeps the edit
    // open.
    if (editing_ && Commit(false) == 0) CloseEdit();
    return nullptr;
  }
  if (!editing_ || cell != editCell_) OpenCell(cell);
  return nullptr;
}

void TCoordsView::PlaceEdit(int16_t cell) {
  const MacRect& rect = cells_[cell];
  // One pixel larger than the cell on each side, so the control's border covers the frame drawn
  // around it.
  const RECT area{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1};
  if (!editView_) {
    auto holder = std::make_unique<TCoordEditView>(*this);
    // On failure the new holder is dropped and editCell_ stays as it was.
    if (!holder->Create(CWnd::FromHandle(GetWindowHandle()), area)) return;
    editView_ = std::move(holder);
  } else {
    editView_->Edit().MoveWindow(area.left, area.top, area.right - area.left,
                                 area.bottom - area.top);
  }
  editCell_ = cell;
}

void TCoordsView::OpenCell(int16_t cell) {
  if (world_) world_->SetMode(TWorldBase::kSelectionTool, 0);
  const TField field = FetchField(cell);
  // Only the selection's fields can be typed.
  if (!field.present) return;
  // The text of the cell being left has to be accepted before the edit is moved, since both cells
  // share one control.
  if (editing_ && Commit(false) != 0) return;
  PlaceEdit(cell);
  TCoordEdit* edit = Edit();
  if (!edit) return;
  editing_ = true;
  // Mixed values open as an empty text, which CommitText recognises as untouched.
  edit->SetWindowText(field.mixed ? "" : FieldText(field).c_str());
  edit->ShowWindow(SW_SHOW);
  if (::GetFocus() != edit->m_hWnd) ::SetFocus(edit->m_hWnd);
  // Everything is selected so that the first character typed replaces the old value; DoKeyCommand
  // relies on this.
  edit->SetSel(0, -1);
}

void TCoordsView::CloseEdit() {
  // Cleared before the focus moves, so that the kill-focus message this causes does not commit the
  // text. Closing by itself takes no value; callers commit first if they want it.
  editing_ = false;
  refusedText_.reset();
  if (TCoordEdit* edit = Edit(); edit && edit->m_hWnd) {
    // The keyboard goes back to the world before the field hides: a hidden field that kept it
    // would keep the floating windows' keys in the frame and swallow the world's.
    if (::GetFocus() == edit->m_hWnd) {
      if (const HWND window = GetWindowHandle()) ::SetFocus(window);
    }
    edit->ShowWindow(SW_HIDE);
  }
  // A key typed later opens the cell of this index, so after a close typing starts at the first
  // one.
  editCell_ = 0;
  InvalidateAllShallow();
}

int16_t TCoordsView::Commit(bool performNow) {
  return editView_ ? editView_->Commit(performNow) : 0;
}

void TCoordsView::LeaveEdit() {
  TCoordEdit* edit = Edit();
  // The focus an alert of the commit under way takes is not the user's leaving.
  if (!editing_ || edit == nullptr || editView_->IsCommitting()) return;
  // Only the very text already refused is dropped without another alert; a changed one is tried
  // again.
  if (refusedText_ && *refusedText_ == edit->GetWindowText()) {
    CloseEdit();
    return;
  }
  // Performed at once: what took the keyboard (a press on the window's close box, a menu
  // command) goes on with the value in the world.
  if (Commit(true) == 0) CloseEdit();
}

bool TCoordsView::TakeEntryBeforeCommand() {
  TCoordEdit* edit = Edit();
  // True lets the command go on, false holds it back. An out-of-range entry stops the first
  // command with an alert; if the text is unchanged at the next one, the edit closes and that
  // command runs.
  if (!editing_ || edit == nullptr || editView_->IsCommitting()) return true;
  // Told once already: the command goes on without it, as leaving the field does.
  if (refusedText_ && *refusedText_ == edit->GetWindowText()) {
    CloseEdit();
    return true;
  }
  const int16_t error = Commit(true);
  // A value the world kept out of its run has closed the edit; the command goes on.
  if (!editing_) return true;
  if (error != 0) return false;
  CloseEdit();
  return true;
}

bool TakeFocusedCoordinateEntry() {
  const HWND focus = ::GetFocus();
  // The permanent lookup finds only windows that already have a CWnd object, so the cast succeeds
  // just for a coordinate edit. With the focus elsewhere there is nothing to take and the answer
  // is true.
  auto* edit = focus != nullptr ? dynamic_cast<TCoordEdit*>(CWnd::FromHandlePermanent(focus))
                                : nullptr;
  return edit == nullptr || edit->Holder().Bar().TakeEntryBeforeCommand();
}

int16_t TCoordsView::CommitText(bool performNow) {
  TCoordEdit* edit = Edit();
  if (!editing_ || !edit) return 0;
  // Fetched again rather than kept from OpenCell, so the tag, unit and limits are those of the
  // objects as they are now.
  const TField field = FetchField(editCell_);
  if (!field.present) return 0;
  const std::string text = edit->GetWindowText();
  // An untouched blank over mixed values changes nothing.
  if (text.empty() && field.mixed) return 0;
  auto command = std::make_unique<TCoordChangeCommand>();
  const int16_t error = command->InitCoordChange(world_, field.tag, text, units_, field.unitKind,
                                                 TFieldRange{field.lowest, field.highest});
  if (error != 0) {
    ShowEditError(error);
    // Told once: set after the alert, whose taking of the focus must not close the edit.
    refusedText_ = text;
    // The edit stays open with its text selected, ready to be put right.
    if (editing_ && edit->m_hWnd && ::GetFocus() != edit->m_hWnd) ::SetFocus(edit->m_hWnd);
    edit->SetSel(0, -1);
    return error;
  }
  // Collected before the question about the run, because the reset that may follow can empty the
  // selection they are drawn from.
  const std::vector<TLink*> targets = CellTargets(editCell_, field.tag);
  if (!MayEditOverRun(targets)) {
    CloseEdit();
    return TCoordEditView::kCommitRefused;
  }
  for (TLink* object : targets) command->AddTarget(object);
  TCommandHandler* application = TCommandHandler::Application();
  // The command is still owned here and is freed on this return; below, release hands it to the
  // application.
  if (!application) return 0;
  if (performNow)
    application->PerformCommand(command.release());
  else
    application->PostCommand(command.release());
  return 0;
}

void TCoordsView::ShowEditError(int16_t error) {
  // A value outside the field's range, or no number at all, is refused as a dialog's field
  // refuses it.
  if (error == kErrBelowMinimum || error == kErrAboveMaximum || error == kErrNoNumber) {
    Str255 text;
    // The error code itself serves as the index of its text in the list.
    GetIndString(text, kItemErrorList, error);
    SetAlertTexts(text, Str255(), Str255(), Str255());
    ShowAlert(kItemErrorAlert);
    return;
  }
  if (world_) world_->Host().ShowError(error, 0);
}

bool TCoordsView::MayEditOverRun(const std::vector<TLink*>& targets) {
  // Asks nothing when the solver takes none of the targets, since the change then leaves the run
  // alone.
  if (!world_ || std::none_of(targets.begin(), targets.end(), [this](const TLink* object) {
        return SolverTakes(*world_, object);
      }))
    return true;
  // Read before the check, which may reset the run. The selection is copied for the same reason:
  // the vector behind selection_ may be empty afterwards.
  const bool asks = ShowsARun(*world_);
  const std::vector<TLink*> selected = HasSelection() ? *selection_ : std::vector<TLink*>();
  try {
    CheckWorldEditThenAct(*world_, EditRoad::kTypedValue);
  } catch (const QVException& failure) {
    // kErrNone marks an edit that was called off and becomes a plain false; other failures go on
    // to the caller.
    if (failure.error() != kErrNone) throw;
    return false;
  }
  // The reset after Yes empties the selection, as any run does; the user goes on editing the
  // same objects at the start, and the bar shows the value typed among theirs.
  if (asks && world_ != nullptr && world_->Selection().empty())
    for (TLink* object : selected) world_->Select(object);
  return true;
}

void TCoordsView::MoveToNextCell(bool backwards) {
  if (editView_) editView_->MoveToNextCell(backwards);
}

void TCoordsView::MoveToCell(bool backwards) {
  // Going back is a step of one less than the count, which keeps the remainder positive: with five
  // cells, (0 + 4) % 5 = 4. The loop may come round to the starting cell, so a lone field opens
  // again.
  const int16_t step = backwards ? kCellCount - 1 : 1;
  int16_t cell = editCell_;
  for (int16_t tried = 0; tried < kCellCount; ++tried) {
    cell = static_cast<int16_t>((cell + step) % kCellCount);
    if (FetchField(cell).present) {
      // The old cell's value is already committed; without this, OpenCell would commit it a second
      // time.
      editing_ = false;
      OpenCell(cell);
      return;
    }
  }
}

void TCoordsView::WorldContentsChanged() {
  // A redraw is enough, because drawing fetches the fields from the objects again.
  InvalidateAllShallow();
}

void TCoordsView::WorldSelectionChanged() {
  UpdateClasses();
  if (editing_) CloseEdit();
  InvalidateAllShallow();
}

void TCoordsView::WorldObjectsChanged() {
  InvalidateAllShallow();
}

void TCoordsView::WorldGone() {
  // With the pointer gone, the destructor does not try to unregister from a world that no longer
  // exists.
  world_ = nullptr;
  selection_ = nullptr;
}

void TCoordsView::ResetDragOrigin() {
  if (!editing_) return;
  CloseEdit();
  editCell_ = 0;
}

TCommandCore* TCoordsView::DoKeyCommand(int16_t character, int32_t keyData, TEventRecord* event) {
  // Keys go on to the base class while an edit is open, and so does Tab, which must not open a
  // cell as if it were text.
  if (editing_ || character == '\t')
    return TOffScreenViewBase::DoKeyCommand(character, keyData, event);
  OpenCell(editCell_);
  // No edit opens when the cell has no field, so the key is passed on. Otherwise the character is
  // sent to the edit as an unsigned byte, so that -23 arrives as 233.
  if (!editing_ || !Edit()) return TOffScreenViewBase::DoKeyCommand(character, keyData, event);
  ::SendMessage(Edit()->m_hWnd, WM_CHAR, static_cast<WPARAM>(static_cast<uint8_t>(character)), 0);
  return nullptr;
}
