// The text gadget: alignment, fitting the height to the text once, drawing, the end of an edit
// and the stored form of the text.
#include "inout/gadgets/TextGadget.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "core/ClassRegistry.h"
#include "core/Handle.h"
#include "core/port/Port.h"
#include "core/port/PortRegion.h"
#include "core/port/PortText.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/WorldWrites.h"
#include "platform/win32/Dc.h"
#include "platform/win32/Font.h"
#include "platform/win32/GdiTypes.h"

namespace {

constexpr uint32_t kTagShowName = MakeTag("shoN");
constexpr uint32_t kTagSystem = MakeTag("syst");
constexpr uint32_t kTagLeft = MakeTag("left");
constexpr uint32_t kTagCentre = MakeTag("cent");
constexpr uint32_t kTagRight = MakeTag("righ");

// Stored alignment codes.
constexpr int16_t kStoredLeft = -2;
// Stored numbers are not the ones used in memory: 1 means centre in a document but left in
// kAlignLeft. Codes must be translated on reading and writing, never copied.
constexpr int16_t kStoredCentre = 1;
constexpr int16_t kStoredRight = -1;

// Windows byte and the byte documents store for it.
constexpr std::array<std::pair<uint8_t, uint8_t>, 4> kRecoded{
    {{0xB0, 0xA1}, {0xC5, 0x81}, {0xD8, 0xAF}, {0xF8, 0xBF}}};

// Leaves the output untouched and answers false for a tag that is no alignment, which callers then
// hand to TGadget.
bool AlignmentOfTag(uint32_t tag, int16_t& alignment) {
  switch (tag) {
    case kTagSystem:
    case kTagLeft:
      alignment = TTextGadget::kAlignLeft;
      return true;
    case kTagCentre:
      alignment = TTextGadget::kAlignCentre;
      return true;
    case kTagRight:
      alignment = TTextGadget::kAlignRight;
      return true;
    default:
      return false;
  }
}

// Measuring and drawing both take their flags from here, so lines break at the same places in
// each. Left needs no flag of its own, and DT_NOPREFIX keeps an ampersand in the text from being
// drawn as an underline.
UINT DrawFormat(int16_t alignment) {
  UINT format = DT_WORDBREAK | DT_NOPREFIX;
  if (alignment == TTextGadget::kAlignCentre) format |= DT_CENTER;
  if (alignment == TTextGadget::kAlignRight) format |= DT_RIGHT;
  return format;
}

struct HandleFree {
  void operator()(Handle handle) const { FreeHandleIfAny(handle); }
};

TObject* CreateTextGadget() {
  return new TTextGadget();
}

}  // namespace

TTextGadget::~TTextGadget() = default;

void TTextGadget::Initialize() {
  text_.clear();
  alignment_ = kAlignLeft;
  editing_ = false;
  TGadget::Initialize();
  heightFitted_ = false;
}

// Only marks the height as unfitted; the measuring needs a device context and waits for
// DrawContents.
void TTextGadget::SetText(std::string text) {
  text_ = std::move(text);
  heightFitted_ = false;
  Invalidate();
}

MacRect TTextGadget::GetTextFrame() const {
  MacRect frame = GetFrame();
  frame.left = static_cast<int16_t>(frame.left + kTextInset);
  frame.top = static_cast<int16_t>(frame.top + kTextInset);
  frame.right = static_cast<int16_t>(frame.right - kTextInset);
  frame.bottom = static_cast<int16_t>(frame.bottom - kTextInset);
  return frame;
}

void TTextGadget::BeginEditing() {
  editing_ = true;
  Invalidate();
}

bool TTextGadget::EndEditing(const std::string& text, MacPoint size) {
  // The typing ends the text tool's placing, which the tool's command began and counted.
  SanctionWorldWrites();
  editing_ = false;
  SetSize(size);
  Invalidate();
  AdjustSize();
  Invalidate();
  // The size has already been taken over when an empty text returns here; only the text is left as
  // it was.
  if (text.empty()) return true;
  // An unchanged text reports no change and keeps its earlier fit.
  if (text != text_) {
    text_ = text;
    heightFitted_ = false;
    Changed();
  }
  return false;
}

void TTextGadget::BuildRegion(RegionRec* first, RegionRec* second, RegionRec* third,
                              int16_t code) {
  // The base call comes first, since the text frame is then moved between regions it may have
  // filled.
  TGadget::BuildRegion(first, second, third, code);
  if (second == nullptr || IsShown() == 0) return;
  if (code != kTextAreaCode && !IsStateBit0Set()) return;
  MoveRectIntoRegion(GetTextFrame(), second, third);
}

void TTextGadget::DrawWindowSelection() {
  if (!editing_) TGadget::DrawWindowSelection();
}

// A drag from 50 to 230 gives 180; one from 50 to 120, or any drag to the left, gives the minimum
// of 100.
int16_t TTextGadget::PlacedWidth(int16_t startH, int16_t h) {
  const int width = h - startH;
  return static_cast<int16_t>(width < kPlacedMinimumWidth + 1 ? kPlacedMinimumWidth : width);
}

void TTextGadget::ConstrainSize(MacPoint& size) {
  TGadget::ConstrainSize(size);
  // Room for one line plus the text inset above and below: a line height of 12 gives at least 22.
  // The placing tracker relies on this, passing a height of 0 to get a block one line high.
  size.v = std::max<int16_t>(size.v, static_cast<int16_t>(GetLineHeight() + 10));
}

void TTextGadget::TextStyleChanged() {
  TGadget::TextStyleChanged();
  heightFitted_ = false;
}

void TTextGadget::DrawContents(const MacRect& /*area*/) {
  if (editing_) return;
  HDC dc = GetPortDC();
  if (dc == nullptr) return;
  SetPortFont(&GetFont());
  // Computed afresh at each call, because fitting the height changes the frame. The box is 12
  // pixels narrower than the frame: 4 at the left and 8 at the right.
  const auto boxOf = [this] {
    MacRect r = GetFrame();
    RECT box{r.left + 4, r.top + 4, r.right - 8, r.bottom - 4};
    return box;
  };
  RECT box = boxOf();
  const int32_t oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, RGB16ToColorRef(GetTextColour()));
  if (!heightFitted_) {
    RECT measured = box;
    // With DT_CALCRECT nothing is drawn; the bottom of the rectangle is moved to fit the text
    // wrapped at the box's width.
    DrawText(dc, text_.data(), static_cast<int32_t>(text_.size()), &measured,
             DrawFormat(alignment_) | DT_CALCRECT);
    // One spare line and 4 pixels are added to the measured text. With a line height of 15 and
    // three lines measuring 45, 64 is needed: a height of 40 grows to 64, while one of 80 stays,
    // as the fit never shrinks the gadget.
    const int needed = GetLineHeight() + (measured.bottom - measured.top) + 4;
    if (GetSize().v < needed) {
      // The frame grows to hold its text as it is first drawn: a fit the text asks, not an edit.
      SanctionWorldWrites();
      SetSize(MacPoint(GetSize().h, static_cast<int16_t>(needed)));
    }
    box = boxOf();
    // Set even when nothing had to grow, so later drawings skip the measuring until the text or
    // its style changes.
    heightFitted_ = true;
  }
  DrawText(dc, text_.data(), static_cast<int32_t>(text_.size()), &box, DrawFormat(alignment_));
  // The colour and background mode belong to the port's device context, so they are put back for
  // whatever is drawn next.
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectSystemFont();
}

uint16_t TTextGadget::GetChoiceProperty(uint32_t tag, int16_t& value, void* extra) {
  int16_t alignment = 0;
  if (!AlignmentOfTag(tag, alignment)) return TGadget::GetChoiceProperty(tag, value, extra);
  // Both "syst" and "left" answer 1 for a left-aligned gadget, since they map to the same
  // alignment.
  value = alignment == alignment_ ? 1 : 0;
  return 1;
}

void TTextGadget::SelectChoice(uint32_t tag) {
  int16_t alignment = 0;
  if (!AlignmentOfTag(tag, alignment)) {
    TGadget::SelectChoice(tag);
    return;
  }
  alignment_ = alignment;
  // While editing, the gadget draws nothing, so there is nothing to redraw; the new alignment
  // shows once the typing ends.
  if (!editing_) Invalidate();
}

uint16_t TTextGadget::GetFlagProperty(uint32_t tag, uint16_t& value, void* extra) {
  // Answers 0 for this tag without asking TGadget, which handles all other flags.
  if (tag == kTagShowName) return 0;
  return TGadget::GetFlagProperty(tag, value, extra);
}

// Dropping each line feed turns CR LF into CR, so the four bytes of "a\r\nb" are stored as three.
// Of the other bytes only those in kRecoded change: 0xB0 is stored as 0xA1.
std::string TTextGadget::ToStored(const std::string& text) {
  std::string stored;
  stored.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') continue;
    auto byte = static_cast<uint8_t>(c);
    for (const auto& [windows, mac] : kRecoded) {
      if (byte == windows) {
        byte = mac;
        break;
      }
    }
    stored.push_back(static_cast<char>(byte));
  }
  return stored;
}

std::string TTextGadget::FromStored(const std::string& stored) {
  std::string text;
  // The extra eighth is a guess at the line feeds to be added; a text with more line ends still
  // fits, as the string grows.
  text.reserve(stored.size() + stored.size() / 8);
  for (const char c : stored) {
    auto byte = static_cast<uint8_t>(c);
    for (const auto& [windows, mac] : kRecoded) {
      if (byte == mac) {
        byte = windows;
        break;
      }
    }
    text.push_back(static_cast<char>(byte));
    // Puts back the line feed ToStored dropped, giving the CR LF ends the text is kept with.
    if (byte == '\r') text.push_back('\n');
  }
  return text;
}

uint16_t TTextGadget::CanReadBlock(int16_t code) {
  if (code == kBlockTextGadgetFrame || code == kBlockTextGadgetText) return 1;
  return TGadget::CanReadBlock(code);
}

uint16_t TTextGadget::ReadBlockContents(int16_t code, TObjectReader& reader) {
  if (code == kBlockTextGadgetFrame) {
    MacPoint size;
    reader.ReadIntPoint(size);
    SetSize(size);
    // The alignment follows the size, in the order WriteBlockContents puts them. Any code other
    // than right or centre, the stored left included, reads as left.
    switch (static_cast<int16_t>(reader.ReadInt())) {
      case kStoredRight:
        alignment_ = kAlignRight;
        break;
      case kStoredCentre:
        alignment_ = kAlignCentre;
        break;
      default:
        alignment_ = kAlignLeft;
    }
    return 1;
  }
  if (code == kBlockTextGadgetText) {
    const std::unique_ptr<HandleRec, HandleFree> stored(AllocHandleChecked(0));
    reader.ReadHandle(stored.get());
    // The length comes from the handle, so the text needs no terminating zero. The height is then
    // fitted anew at the first drawing.
    text_ = FromStored(std::string(HandleData(stored.get()), GetHandleByteSize(stored.get())));
    heightFitted_ = false;
    return 1;
  }
  return TGadget::ReadBlockContents(code, reader);
}

void TTextGadget::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code == kBlockTextGadgetFrame) {
    writer.WriteIntPoint(GetSize());
    int16_t stored = 0;
    if (alignment_ == kAlignLeft) stored = kStoredLeft;
    if (alignment_ == kAlignCentre) stored = kStoredCentre;
    if (alignment_ == kAlignRight) stored = kStoredRight;
    writer.WriteCode(stored);
    return;
  }
  if (code == kBlockTextGadgetText) {
    const std::string stored = ToStored(text_);
    const std::unique_ptr<HandleRec, HandleFree> handle(
        NewHandleFromBytes(stored.data(), static_cast<uint32_t>(stored.size())));
    writer.WriteHandle(handle.get());
    return;
  }
  TGadget::WriteBlockContents(code, writer);
}

void TTextGadget::WriteFields(TObjectWriter& writer) {
  // The gadget's own two blocks go ahead of those TGadget writes.
  writer.WriteBlock(*this, kBlockTextGadgetFrame);
  writer.WriteBlock(*this, kBlockTextGadgetText);
  TGadget::WriteFields(writer);
}

void TTextGadget::WriteClassTag(TObjectWriter& writer) {
  writer.WriteTag(kTextGadgetTag);
}

void RegisterTextGadgetClass() {
  // Ties the tag WriteClassTag writes to the class number and the function that creates an empty
  // gadget.
  RegisterClassInfo("TTextGadget", kTextGadgetTag, TTextGadget::kClassID, CreateTextGadget,
                    sizeof(TTextGadget));
}
