/*
 * Runs a meter: it holds an ordered list of columns, feeds them recorded values, works out the
 * layout for its kind and follows presses on its buttons. ShowFrame reads one history value per
 * column, FrameChange then lets the columns rescale, and bar drawing and export ask them for
 * pixels and text. rotation_ ties the present column order to the recorded one, so code that reads
 * the history has to go through it. AdjustSize derives size_ from the line and bar measures while
 * SetSize derives the measures from a given size; the rectangles for drawing and hit testing are
 * computed afresh from size_ on request.
 */
#include "inout/meters/Output.h"

#include "inout/meters/GraphStrokes.h"

#include <algorithm>
#include <string>

#include "core/ClassRegistry.h"
#include "core/port/PortShapes.h"
#include "inout/meters/MeterDrawing.h"
#include "simulation/HistoryStore.h"
#include "simulation/UnitHandler.h"

namespace {

// The smallest bar across its growth direction.
constexpr int16_t kMinimumBarThickness = 7;
// A bar meter's inner length is the full bar plus this margin.
constexpr int16_t kBarMargin = 3;
// A framed meter's name strip starts right of the kind button and leaves room around the name.
constexpr int16_t kTitleIndent = 25;
constexpr int16_t kTitleMargin = 6;

// The string carries its own length, so the bytes are copied by count and not up to a terminator.
std::string ToString(const Str255& s) {
  return std::string(reinterpret_cast<const char*>(s.Chars()), static_cast<size_t>(s.Length()));
}

// Replaces every occurrence of each token byte by its replacement.
std::string ReplaceTokens(const std::string& text,
                          const std::vector<std::pair<char, std::string>>& tokens) {
  // One pass over the source: inserted text is not scanned again, so a name that itself contains a
  // token byte goes in unchanged.
  std::string out;
  for (const char c : text) {
    const auto found = std::find_if(tokens.begin(), tokens.end(),
                                    [c](const auto& token) { return token.first == c; });
    if (found == tokens.end()) {
      out += c;
    } else {
      out += found->second;
    }
  }
  return out;
}

// Coordinates are summed in 32 bits and held at the 16-bit limits: 40000 becomes 32767 instead of
// wrapping to a negative number.
int16_t Clamp16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

TOutput::TOutput() = default;
TOutput::~TOutput() = default;

void TOutput::Initialize() {
  TInOutput::Initialize();
  // A meter always has its column 1: a document cannot hold a meter without columns.
  columns_.clear();
  // The list was emptied first because SetColumnCount keeps existing columns, and an old column 1
  // would bring its formula and range along.
  SetColumnCount(1);
}

// Columns are numbered from 1. The setters below rely on the null result to ignore a number out of
// range.
TNumberText* TOutput::Column(int32_t i) const {
  if (i < 1 || i > GetColumnCount()) return nullptr;
  return columns_[static_cast<size_t>(i - 1)].get();
}

void TOutput::ApplyWrapToFirst() {
  // The wrap flag belongs to the first place, not to a particular column, so it is applied again
  // whenever another column may have moved there.
  if (!columns_.empty()) columns_.front()->SetWrap(wrapXAxis_);
}

void TOutput::SetColumnCount(int32_t n) {
  n = std::max<int32_t>(n, 0);
  while (GetColumnCount() > n) columns_.pop_back();
  while (GetColumnCount() < n) columns_.push_back(std::make_unique<TNumberText>());
  ApplyWrapToFirst();
  // The size depends on how many columns are shown, so the list has to be complete by now.
  AdjustSize();
  ResetColumnTexts();
  ForEachLinked(1);
}

void TOutput::RemoveColumn(int32_t i) {
  if (i < 1 || i > GetColumnCount()) return;
  // The order that remains counts as the recorded order from here on. An old rotation might also
  // be no smaller than the new column count.
  rotation_ = 0;
  columns_.erase(columns_.begin() + (i - 1));
  ApplyWrapToFirst();
  ResetColumnTexts();
  FitFrameToContent();
  ForEachLinked(1);
}

void TOutput::RotateColumns() {
  if (GetColumnCount() < 2) return;
  // ApplyWrapToFirst writes only to the new front column, so the old one must lose its flag before
  // it moves.
  columns_.front()->SetWrap(false);
  // The last column comes to the front: A, B, C becomes C, A, B with rotation 1, and a third turn
  // brings back the first order and rotation 0.
  std::rotate(columns_.rbegin(), columns_.rbegin() + 1, columns_.rend());
  ApplyWrapToFirst();
  rotation_ = static_cast<int16_t>((rotation_ + 1) % GetColumnCount());
  ResetColumnTexts();
  // The number of shown lines or bars can change when a hidden column enters or leaves first
  // place; a graph's size does not depend on it.
  if (kind_ != MeterKind::kGraph) AdjustSize();
}

void TOutput::SetColumnFormula(int32_t i, const TFormula& formula) {
  TNumberText* column = Column(i);
  if (column == nullptr) return;
  // A copy is compiled just to learn the unit kind. If that does not return 0 the column keeps its
  // unit kind, but the formula is still taken over.
  TFormula compiled(formula);
  int32_t unitKind = 0;
  if (compiled.Compile(1.0, &unitKind) == 0) column->SetUnitKind(unitKind);
  column->Formula().Assign(formula);
}

void TOutput::SetColumnShown(int32_t i, bool shown) {
  TNumberText* column = Column(i);
  if (column == nullptr || column->IsShown() == shown) return;
  column->SetShown(shown);
  AdjustSize();
}

void TOutput::SetColumnRange(int32_t i, double minimum, double maximum) {
  TNumberText* column = Column(i);
  if (column == nullptr) return;
  column->SetRange(minimum, maximum);
  // Pixels cached so far were measured against the old range.
  ResetColumnTexts();
}

void TOutput::ResetColumnTexts() {
  for (auto& column : columns_) column->InvalidateCaches();
}

void TOutput::ForEachShownColumn(const ColumnVisit& visit) const {
  VisitShownColumns(visit);
}

void TOutput::WithFirstShownColumn(const ColumnVisit& visit) const {
  // Column 1 is passed over even if it is shown. With no other column shown, visit is not called.
  for (int32_t i = 2; i <= GetColumnCount(); ++i) {
    TNumberText& column = *columns_[static_cast<size_t>(i - 1)];
    if (!column.IsShown()) continue;
    visit(column, i);
    return;
  }
}

void TOutput::ForEachColumn(bool includeFirst, const ColumnVisit& visit) const {
  // Asking for column 1 includes it whether or not it is marked as shown.
  if (includeFirst && !columns_.empty()) visit(*columns_.front(), 1);
  ForEachShownColumn(visit);
}

int32_t TOutput::CountShownColumns() const {
  int32_t count = 0;
  ForEachShownColumn([&count](TNumberText&, int32_t) { ++count; });
  return count;
}

int32_t TOutput::CountExportColumns(bool includeFirst) const {
  int32_t count = 0;
  ForEachColumn(includeFirst, [&count](TNumberText&, int32_t) { ++count; });
  return count;
}

MeterKind TOutput::NextKind(MeterKind kind) {
  switch (kind) {
    case MeterKind::kDigital:
      return MeterKind::kGraph;
    case MeterKind::kGraph:
      return MeterKind::kBar;
    case MeterKind::kBar:
      return MeterKind::kDigital;
  }
  // Reached only by a value outside the enumeration, which falls back to the digital kind.
  return MeterKind::kDigital;
}

void TOutput::SetMeterKind(MeterKind kind) {
  // Only a graph has a size that cannot be derived from other measures, so it is kept on leaving
  // and brought back on return. kind_ must change before SetSize runs, or the graph's size would
  // be written into the line width or bar measures of the kind being left.
  if (kind_ == MeterKind::kGraph) savedGraphSize_ = size_;
  kind_ = kind;
  if (kind_ == MeterKind::kGraph) SetSize(savedGraphSize_);
  ResetColumnTexts();
  AdjustSize();
  ForEachLinked(1);
}

void TOutput::SetWrapXAxis(bool wrap) {
  wrapXAxis_ = wrap;
  ApplyWrapToFirst();
}

// A meter with no shown columns keeps the room of one. Two shown bars 20 thick and 100 long that
// grow to the right give a content of 103 by 40.
void TOutput::AdjustSize() {
  const int32_t shown = std::max<int32_t>(CountShownColumns(), 1);
  switch (kind_) {
    case MeterKind::kDigital:
      size_ = MacPoint(digitalLineWidth_, Clamp16(lineHeight_ * shown));
      break;
    case MeterKind::kBar: {
      const int16_t across = Clamp16(barThickness_ * shown);
      const int16_t along = Clamp16(barLength_ + kBarMargin);
      // Orientation 1 grows to the right, so bars lie stacked downwards.
      size_ = barOrientation_ == 1 ? MacPoint(along, across) : MacPoint(across, along);
      break;
    }
    case MeterKind::kGraph:
      break;
  }
  FitFrameToContent();
}

// The reverse of AdjustSize: a bar content of 103 by 40 with two shown columns gives length 100,
// thickness 20 and orientation 1, which a square gets too. A height of 10 would give 5 per bar,
// raised to the minimum of 7.
void TOutput::SetSize(MacPoint size) {
  size_ = size;
  const int32_t shown = std::max<int32_t>(CountShownColumns(), 1);
  if (kind_ == MeterKind::kDigital) {
    digitalLineWidth_ = size.h;
  } else if (kind_ == MeterKind::kBar) {
    barOrientation_ = size.h < size.v ? 0 : 1;
    const int16_t along = barOrientation_ == 1 ? size.h : size.v;
    const int16_t across = barOrientation_ == 1 ? size.v : size.h;
    barLength_ = static_cast<int16_t>(along - kBarMargin);
    barThickness_ = std::max<int16_t>(static_cast<int16_t>(across / shown), kMinimumBarThickness);
  }
  ResetColumnTexts();
  FitFrameToContent();
}

int32_t TOutput::RecordedIndex(int32_t position) const {
  // The history records the columns in their stored order; after r rotations stored column 1
  // stands at index r + 1.
  const int32_t count = GetColumnCount();
  // With three columns and one rotation, positions 0, 1 and 2 give indices 1, 2 and 0. The count
  // must not be zero.
  return (position + rotation_) % count;
}

void TOutput::ShowFrame(int16_t frame, THistoryCursor& cursor, bool inRange) {
  currentFrame_ = frame;
  const int32_t count = GetColumnCount();
  if (count == 0) return;
  // RecordedIndex of each position in turn, without a division for each.
  int32_t index = RecordedIndex(0);
  // Hidden columns are read as well: the cursor moves one value at a time, and leaving one out
  // would shift all that follow.
  for (int32_t position = 0; position < count; ++position) {
    TNumberText& column = *columns_[static_cast<size_t>(index)];
    const double value = ReadHistoryValueAndAdvance(cursor);
    if (inRange) {
      column.SetValueAtFrame(frame, value, true);
    } else {
      // Out of range the value is only displayed; it reaches neither the column's frame set nor
      // its running bounds.
      column.SetValue(value, false);
    }
    if (++index == count) index = 0;
  }
}

bool TOutput::FrameChange(int16_t frame, THistoryCursor& cursor, bool meterUpdate) {
  ShowFrame(frame, cursor, true);
  if (kind_ == MeterKind::kDigital || !meterUpdate || columns_.empty()) return false;
  // Ranges may grow on frames 3, 7, 11 and so on, and shrink on 63, 127 and so on. Each shrinking
  // frame is also one where hold is clear, so a shrink is not held back.
  const bool hold = (frame & 3) != 3;
  const bool shrink = (frame & 63) == 63;
  bool changed = false;
  const auto update = [&](TNumberText& column, int32_t) {
    // UpdateRange stands first so that it runs for each column even after an earlier one has
    // changed.
    changed = column.UpdateRange(hold, shrink) || changed;
  };
  if (kind_ == MeterKind::kGraph) update(*columns_.front(), 1);
  VisitShownColumns(update);
  if (changed) ResetColumnTexts();
  return changed;
}

void TOutput::CutBackHistory(int16_t frame) {
  if (frame < currentFrame_) currentFrame_ = kOutputFrameCutBack;
  for (auto& column : columns_) {
    // Running bounds do not tell which frame set them, so they cannot be cut back in part and
    // start gathering anew.
    column->ResetRunningBounds();
    column->RemoveFrom(frame);
  }
}

void TOutput::ReplayHistory(int16_t first, int16_t last, bool includeFirst, const FrameWalk& walk,
                            TWorldUnitHandler* handler,
                            const std::function<void(TNumberText&, const Str255&)>& emit) {
  if (columns_.empty()) return;
  walk(first, last, [&](int16_t, THistoryCursor& cursor) {
    ForEachColumn(includeFirst, [&](TNumberText& column, int32_t index) {
      const double saved = column.GetCurrentValue();
      // The valid flag may stand for a pixel here. If the recorded value equals the present one,
      // SetValue would leave the flag set and GetText would return an outdated text.
      if (kind_ != MeterKind::kDigital) column.InvalidateCaches();
      // The recorded position of stored column index: columns are recorded in stored order.
      const int32_t stored = (index - 1 - rotation_ + GetColumnCount()) % GetColumnCount();
      // The cursor goes back to the frame's first value after each column, because the visiting
      // order differs from the recorded one after a rotation and hidden columns are skipped.
      cursor.Advance(stored);
      const double value = ReadHistoryValue(cursor);
      cursor.Restore(stored);
      column.SetValue(value, true);
      // A frame the column could not measure (its object gone) is an empty cell, not the
      // marker's huge number.
      Str255 text;
      if (value != TFormula::kNoValue) column.GetText(handler, text);
      emit(column, text);
      // The column gets its own value back without tracking, so that only replayed values count
      // towards the running bounds.
      column.SetValue(saved, false);
    });
  });
}

void TOutput::ExpandColumnFormulas(const Str255& firstName, const Str255& secondName,
                                   const Str255& ownerName) {
  const std::string own = ToString(GetName());
  const std::string first = ToString(firstName);
  const std::string second = ToString(secondName);
  // The meter's own name and the first and second names each answer to two token bytes, the
  // owner's name to one.
  const std::vector<std::pair<char, std::string>> tokens = {
      {'\xA6', own},    {'$', own},       {'\xA5', first},
      {'&', first},     {'\xB0', second}, {'@', second},
      {'\xA4', ToString(ownerName)}};
  for (auto& column : columns_) {
    TFormula& formula = column->Formula();
    // A plain constant has no names to replace and stays as it is.
    if (!formula.IsFormula()) continue;
    Str255 text;
    formula.GetText(text);
    std::string rewritten = ReplaceTokens(ToString(text), tokens);
    // A text that grew past what a formula holds is cut rather than written past its end.
    rewritten.resize(std::min<size_t>(rewritten.size(), Str255::kCapacity));
    // A formula that carries no unit of its own leaves the column the unit its template gave.
    const bool ownUnit = formula.GetUnits() != nullptr;
    formula.SetFromPieces(Str255(rewritten.c_str()));
    int32_t unitKind = 0;
    if (formula.Compile(1.0, &unitKind) == 0 && ownUnit) column->SetUnitKind(unitKind);
  }
}

// Layout and furniture ---------------------------------------------------------------------------

namespace {

// The kind button's size and its place inside the frame's top left corner.
constexpr int16_t kKindButtonHeight = 14;
constexpr int16_t kKindButtonWidth = 22;
constexpr int16_t kKindButtonInset = 2;
constexpr int16_t kColumnButtonHeight = 14;
// The first column button stands this far below the kind button, each next one a pitch lower.
constexpr int16_t kFirstButtonGap = 3;
// Two pixels stay free between one column button and the next.
constexpr int16_t kButtonPitch = kColumnButtonHeight + 2;
// A readout line's texts stand this far inside the content; its label, value and unit this far
// apart.
constexpr int16_t kRowTextInset = 2;
constexpr int16_t kPlaceGap = 4;

// The right and bottom edges are excluded, so a point on the border of two touching rectangles
// belongs to one of them.
bool RectContains(const MacRect& rect, MacPoint point) {
  return point.h >= rect.left && point.h < rect.right && point.v >= rect.top &&
         point.v < rect.bottom;
}

}  // namespace

void TOutput::SetPosition(int16_t top, int16_t left) {
  // MoveBy takes a distance, and a MacPoint names the horizontal part first although top comes
  // first in the arguments.
  const MacPoint at = GetPosition();
  MoveBy(MacPoint(static_cast<int16_t>(left - at.h), static_cast<int16_t>(top - at.v)));
}

void TOutput::SetFramed(bool framed) {
  framed_ = framed;
  FitFrameToContent();
}

int16_t TOutput::GetFurnitureWidth() const {
  // The narrow width equals the framed inset, so GetContentFrame then shifts the left edge no
  // further.
  return GetColumnCount() > 2 ? 26 : 4;
}

// A framed content 100 wide with furniture of 26 gives bounds 130 wide; GetContentFrame takes off
// 4 at each side and another 22 at the left, which leaves 100.
MacRect TOutput::GetBounds() const {
  // The frame and furniture around the content: the reverse of what the content frame takes off.
  const int16_t width = Clamp16(size_.h + (framed_ ? 4 + GetFurnitureWidth() : 6));
  int16_t height = Clamp16(size_.v + (framed_ ? 8 + TitleHeight() : 5));
  // The column of buttons sets a least height, so the content frame can be taller than size_.
  if (framed_) height = std::max(height, ButtonsHeight());
  const MacPoint at = GetPosition();
  return MacRect(at.h, at.v, Clamp16(at.h + width), Clamp16(at.v + height));
}

MacRect TOutput::GetContentFrame() const {
  MacRect inner = GetBounds();
  const int16_t inset = framed_ ? 4 : 3;
  inner.top = static_cast<int16_t>(inner.top + inset);
  inner.left = static_cast<int16_t>(inner.left + inset);
  inner.bottom = static_cast<int16_t>(inner.bottom - inset);
  inner.right = static_cast<int16_t>(inner.right - inset);
  if (framed_) inner.left = static_cast<int16_t>(inner.left + GetFurnitureWidth() - 4);
  inner.top = static_cast<int16_t>(inner.top + TitleHeight());
  return inner;
}

int16_t TOutput::ButtonRowOffset(int32_t k) {
  // k counts from 0 for column 2: the offsets are 19, 35, 51 and so on below the top of the
  // bounds.
  return Clamp16(kKindButtonInset + kKindButtonHeight + kFirstButtonGap + k * kButtonPitch);
}

int16_t TOutput::ButtonsHeight() const {
  int32_t bottom = kKindButtonInset + kKindButtonHeight;
  // The last column's button decides. With four columns it starts at 51 and ends at 65, which
  // makes 69 with the margin.
  if (HasColumnButtons()) bottom = ButtonRowOffset(GetColumnCount() - 2) + kColumnButtonHeight;
  return Clamp16(bottom + 4);
}

std::vector<TMeterRow> TOutput::GetRows() const {
  std::vector<TMeterRow> rows;
  const MacRect inner = GetContentFrame();
  const MacRect bounds = GetBounds();
  const bool buttons = HasColumnButtons();
  // Across a line: labels at the left; units from half way, or two thirds beside labels; the
  // value right-aligned at the right edge, or where the unit's room begins.
  const auto textLeft = static_cast<int16_t>(inner.left + kRowTextInset);
  const auto textRight = static_cast<int16_t>(inner.right - kRowTextInset);
  const int32_t width = inner.right - inner.left;
  // In a content 120 wide the unit starts 82 from the left edge beside labels and 62 without them,
  // and the value ends 4 before it.
  const auto unitLeft =
      showUnits_ ? Clamp16(textLeft + (showLabels_ ? width * 2 / 3 : width / 2)) : textRight;
  const auto valueRight = showUnits_ ? Clamp16(unitLeft - kPlaceGap) : textRight;
  int32_t line = 0;
  for (int32_t i = 2; i <= GetColumnCount(); ++i) {
    TMeterRow row;
    row.column = i;
    row.shown = Column(i)->IsShown();
    // With buttons a hidden column keeps its row, because its button still needs a place. Without
    // them it is left out and the rows below move up, since line counts only the rows made.
    if (!buttons && !row.shown) continue;
    if (buttons) {
      // The line stands beside its button, its text centred on it.
      const auto top = Clamp16(bounds.top + ButtonRowOffset(i - 2));
      const auto left = static_cast<int16_t>(bounds.left + kKindButtonInset + 1);
      row.button = MacRect(left, top, static_cast<int16_t>(left + kKindButtonWidth - 2),
                           Clamp16(top + kColumnButtonHeight));
      row.top = top;
      row.bottom = Clamp16(top + kButtonPitch);
      // A button from 19 to 33 with ascent 9 and descent 2 puts the baseline at 30, so the text
      // covers 21 to 32.
      row.baseline =
          Clamp16((row.button.top + row.button.bottom + GetAscent() - GetDescent() + 1) / 2);
    } else {
      row.top = Clamp16(inner.top + kRowTextInset + line * lineHeight_);
      row.bottom = Clamp16(row.top + lineHeight_);
      row.baseline = Clamp16(row.top + GetAscent());
    }
    row.textLeft = textLeft;
    row.valueRight = valueRight;
    row.unitLeft = unitLeft;
    row.textRight = textRight;
    rows.push_back(row);
    ++line;
  }
  return rows;
}

int16_t TOutput::TitleHeight() const {
  return framed_ && ShowsName() ? lineHeight_ : 0;
}

MacRect TOutput::GetLabelRect() {
  if (!framed_) return TInOutput::GetLabelRect();
  const MacRect bounds = GetBounds();
  const auto left = static_cast<int16_t>(bounds.left + kTitleIndent);
  const int16_t right =
      std::min<int16_t>(Clamp16(left + GetLabelWidth() + kTitleMargin), bounds.right);
  // In a frame narrower than the indent, right lies before left; taking the larger gives an empty
  // strip instead of an inverted one.
  return MacRect(left, bounds.top, std::max(left, right), Clamp16(bounds.top + lineHeight_ + 1));
}

MacRect TOutput::GetKindButtonRect() const {
  const MacRect bounds = GetBounds();
  const int16_t left = static_cast<int16_t>(bounds.left + kKindButtonInset);
  const int16_t top = static_cast<int16_t>(bounds.top + kKindButtonInset);
  return MacRect(left, top, static_cast<int16_t>(left + kKindButtonWidth),
                 static_cast<int16_t>(top + kKindButtonHeight));
}

// Leaves out untouched when it returns false, as it does for column 1, which has no row.
bool TOutput::GetColumnButtonRect(int32_t i, MacRect& out) const {
  if (!HasColumnButtons()) return false;
  for (const TMeterRow& row : GetRows()) {
    if (row.column != i) continue;
    out = row.button;
    return true;
  }
  return false;
}

// n counts shown bars from 1, not column numbers. With a thickness of 20 the second bar starts 21
// inside the content and is 17 thick, which leaves a gap of 3. Upright bars are measured from the
// bottom edge.
MacRect TOutput::GetBarRect(int32_t n) const {
  const MacRect inner = GetContentFrame();
  const int16_t across = Clamp16((n - 1) * barThickness_);
  const int16_t thickness = static_cast<int16_t>(barThickness_ - 3);
  if (barOrientation_ == 1) {
    const int16_t top = Clamp16(inner.top + 1 + across);
    const int16_t left = static_cast<int16_t>(inner.left + 1);
    return MacRect(left, top, Clamp16(left + barLength_), Clamp16(top + thickness));
  }
  const int16_t left = Clamp16(inner.left + 1 + across);
  const int16_t bottom = static_cast<int16_t>(inner.bottom - 1);
  return MacRect(left, Clamp16(bottom - barLength_), Clamp16(left + thickness), bottom);
}

void TOutput::DrawBarValues() {
  int32_t n = 0;
  ForEachShownColumn([&](TNumberText& column, int32_t) {
    // Counted before the early returns, so a column that draws nothing still keeps its place
    // between the others.
    ++n;
    // A column without a value at the frame has no bar.
    if (column.GetCurrentValue() == TFormula::kNoValue) return;
    const int16_t p = column.GetCurrentPixel(barLength_);
    if (p <= 0) return;
    // A value above the range fills the whole bar and goes no further.
    const int16_t grown = std::min(p, barLength_);
    MacRect bar = GetBarRect(n);
    if (barOrientation_ == 1) {
      bar.right = static_cast<int16_t>(bar.left + grown);
    } else {
      bar.top = static_cast<int16_t>(bar.bottom - grown);
    }
    SetPortForeColor(RGB16Color{});
    PortFrameRect(bar);
    MacRect fill = bar;
    fill.top = static_cast<int16_t>(fill.top + 1);
    fill.left = static_cast<int16_t>(fill.left + 1);
    fill.bottom = static_cast<int16_t>(fill.bottom - 1);
    fill.right = static_cast<int16_t>(fill.right - 1);
    // A bar of one or two pixels is all frame and has nothing to fill.
    if (fill.bottom <= fill.top || fill.right <= fill.left) return;
    FillSolid(fill, column.GetColor());
  });
}

bool TOutput::PressedRect(MacRect& out) const {
  if (pressed_ == 1) {
    out = GetKindButtonRect();
    return true;
  }
  // pressed_ is the column number here. At 0, when nothing is pressed, no row matches and the
  // result is false.
  return GetColumnButtonRect(pressed_, out);
}

// Remembers the control in pressed_, 1 for the kind button and otherwise the column number, which
// TrackMouse relies on afterwards.
bool TOutput::HitsControl(MacPoint where) {
  pressed_ = 0;
  if (RectContains(GetKindButtonRect(), where)) {
    pressed_ = 1;
  } else {
    for (int32_t i = 2; i <= GetColumnCount(); ++i) {
      MacRect button;
      if (GetColumnButtonRect(i, button) && RectContains(button, where)) {
        pressed_ = i;
        break;
      }
    }
  }
  heldDown_ = pressed_ != 0;
  return pressed_ != 0;
}

void TOutput::TrackMouse(MacPoint where) {
  MacRect button;
  if (!PressedRect(button)) return;
  const bool inside = RectContains(button, where);
  // Only crossing the button's edge causes a redraw; pressed_ stays, so coming back inside shows
  // the button held down again.
  if (inside == heldDown_) return;
  heldDown_ = inside;
  // The button shows whether a release there would press it.
  InvalidateArea(button);
}

namespace {
// The caller receives a bare meter; its column 1 is made by Initialize.
TObject* CreateOutput() {
  return new TOutput();
}
}  // namespace

void RegisterOutputClass() {
  RegisterClassInfo("TOutput", kOutputTag, TOutput::kClassID, CreateOutput, sizeof(TOutput));
}
