// Action buttons: caption from the action list, sizing, drawing, the press and what it performs,
// and their blocks.
#include "inout/gadgets/ActionButton.h"

#include <algorithm>
#include <cstring>

#include "core/ClassRegistry.h"
#include "core/MouseButton.h"
#include "core/Resources.h"
#include "core/port/Port.h"
#include "core/port/PortShapes.h"
#include "core/port/PortText.h"
#include "inout/gadgets/PictGadget.h"
#include "inout/gadgets/TextGadget.h"
#include "model/filing/ChangeRecorder.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "platform/win32/WindowMessages.h"

namespace {

// Turns a press on a drawn button into a posted menu command, or into a request to open a
// document. UpdateControlState asks the host for the enabled state and refreshes the caption,
// DrawContents paints from those fields, and TrackClick calls Perform when the press is released
// over the face. One host pointer is shared by the buttons and may be null, so it is tested before
// use. Filing stores the size beside the command, and fixedSize_ keeps name and font blocks read
// later from replacing it. The open variant reuses tracking and drawing but has its own caption
// and Perform.
constexpr uint32_t kTagShowName = MakeTag("shoN");
constexpr uint32_t kTagName = MakeTag("name");
constexpr uint32_t kTagColour = MakeTag("colr");
// Multiplying an 8-bit level by 257 spreads it over 16 bits: 127 becomes 32639, as 255 would
// become 65535.
constexpr RGB16Color kGrey{127 * 257, 127 * 257, 127 * 257};
constexpr RGB16Color kBlack{0, 0, 0};
constexpr int kRecordSize = 32;
constexpr int kRecordNameSize = 30;
constexpr int16_t kListEnd = -777;
// Scripts-menu commands are stored as this minus the command, a negative number.
constexpr int16_t kScriptStoreBase = 5679;

// Not owned: nothing here deletes it, and SetHost merely replaces the pointer.
TActionHost* gHost = nullptr;

// All four edges count as inside, unlike TGadget::ContainsPointInFrame, which leaves out the right
// and bottom ones.
bool FaceContains(const MacRect& r, MacPoint p) {
  return p.h >= r.left && p.h <= r.right && p.v >= r.top && p.v <= r.bottom;
}

// The name of the first record of the list whose number is command; the walk stops at the end
// marker and never runs past the resource's bytes.
bool FindInActionList(int16_t command, Str255& name) {
  Handle list = GetResourceHandle(kActionListType, kActionListId);
  if (list == nullptr) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(HandleData(list));
  const uint32_t size = GetHandleByteSize(list);
  bool found = false;
  // An incomplete record at the end is not read: with 70 bytes the records at 0 and 32 are
  // examined, and the one at 64 is not because it would end at 96.
  for (uint32_t at = 0; at + kRecordSize <= size; at += kRecordSize) {
    const uint8_t* record = bytes + at;
    // The number is put together from single bytes, low one first, so it needs no alignment: 0x07
    // and 0x04 give 0x0407, which is 1031, the Run command.
    const auto number = static_cast<int16_t>(record[30] | (record[31] << 8));
    if (number == kListEnd) break;
    if (number != command) continue;
    // The name ends at a zero byte or after 29 characters, and trailing spaces are dropped. A name
    // of blanks therefore comes out empty, which UpdateCaption ignores.
    int length = 0;
    while (length < kRecordNameSize - 1 && record[length] != 0) ++length;
    while (length > 0 && record[length - 1] == ' ') --length;
    name = Str255();
    for (int i = 0; i < length; ++i) name.AppendChar(static_cast<char>(record[i]));
    found = true;
    break;
  }
  ReleaseResourceHandle(list);
  return found;
}

// Replaces every "^O" of text by path; true when one was replaced.
MacRect Grown(MacRect rect, int16_t by) {
  // A negative amount shrinks the rectangle, as DrawContents does with -1.
  rect.left = static_cast<int16_t>(rect.left - by);
  rect.top = static_cast<int16_t>(rect.top - by);
  rect.right = static_cast<int16_t>(rect.right + by);
  rect.bottom = static_cast<int16_t>(rect.bottom + by);
  return rect;
}

// The result is built in a second string, so an inserted path is not searched again and may itself
// contain the mark. Only a capital O counts, and a caret at the very end is copied as it is. With
// the path "a.txt", "Open ^O" becomes "Open a.txt"; without a mark the text stays untouched.
bool ReplaceDocumentMark(Str255& text, const Str255& path) {
  bool replaced = false;
  Str255 out;
  for (int i = 0; i < text.Length(); ++i) {
    if (text.Chars()[i] == '^' && i + 1 < text.Length() && text.Chars()[i + 1] == 'O') {
      out.Append(path);
      replaced = true;
      ++i;
      continue;
    }
    out.AppendChar(text.Chars()[i]);
  }
  if (replaced) text = out;
  return replaced;
}

TObject* CreateActionButton() {
  return new TActionButton();
}

TObject* CreateOpenActionButton() {
  return new TOpenActionButton();
}

}  // namespace

// ---- TActionButton ----

TActionButton::~TActionButton() = default;

void TActionButton::SetHost(TActionHost* host) {
  gHost = host;
}

TActionHost* TActionButton::Host() {
  return gHost;
}

void TActionButton::Initialize() {
  enabled_ = true;
  command_ = kCommandRun;
  buttonText_ = Str255();
  pressed_ = false;
  colour_ = RGB16Color{65535, 65535, 65535};
  fixedSize_ = MacPoint();
  TGadget::Initialize();
  // Setting the flag through the base property leaves out the resizing that SetShowName does, so a
  // new plain button keeps the zero size TGadget::Initialize gave it until something sizes it.
  TSingleStyleLink::SetFlagProperty(kTagShowName, 1);
}

// The caption may change here but the size does not, because UpdateCaption passes false for
// adjust. ReadBlockContents can therefore set the command first and the stored size afterwards.
void TActionButton::SetCommand(int16_t command) {
  command_ = command;
  UpdateCaption();
}

// The button is resized only while this text is the visible caption. With the name shown, the text
// is just kept for the time the name is hidden.
void TActionButton::SetButtonText(const Str255& text, bool adjust) {
  if (text == buttonText_) return;
  buttonText_ = text;
  if (adjust && !ShowsName()) {
    AdjustSize();
    Changed();
  }
}

// Script numbers start at 1, so command 8241 asks for script 1. If the host is absent or knows no
// such script, the action list is tried too. The fallback text is assigned first because
// FindInActionList writes the name only on a match.
bool TActionButton::LookupCommandName(int16_t command, Str255& name) {
  if (command > kFirstScriptCommand - 1 && command < kLastScriptCommand + 2 && gHost != nullptr &&
      gHost->ScriptName(*this, static_cast<int16_t>(command - (kFirstScriptCommand - 1)), name))
    return true;
  name = "Not Found.";
  return FindInActionList(command, name);
}

// The run-or-stop command borrows the caption of Stop while the world runs and of Run otherwise;
// command_ itself stays 1035, and that is what Perform posts. An unknown, empty or unchanged name
// leaves the caption alone and returns false, which spares UpdateControlState a redraw.
bool TActionButton::UpdateCaption() {
  int16_t command = command_;
  if (command == kCommandRunOrStop) {
    command = kCommandRun;
    if (gHost != nullptr && gHost->IsRunning(*this)) command = kCommandStop;
  }
  Str255 name;
  if (!LookupCommandName(command, name) || name.IsEmpty() || name == buttonText_) return false;
  SetButtonText(name, false);
  return true;
}

void TActionButton::BuildRegion(RegionRec* first, RegionRec* second, RegionRec* third,
                                int16_t code) {
  TGadget::BuildRegion(first, second, third, code);
  // A hidden or disabled button leaves the regions as the base made them, so its face is no
  // control area.
  if (first == nullptr || IsShown() == 0 || !enabled_) return;
  MoveRectIntoRegion(GetFaceRect(), first, third);
}

// The face is the frame less the margin on each side: a button of 68 by 32 at (10, 20) has a face
// from 14 to 74 across and from 24 to 48 down.
MacRect TActionButton::GetFaceRect() const {
  const MacPoint size = GetSize();
  MacRect face(kMargin, kMargin, static_cast<int16_t>(size.h - kMargin),
               static_cast<int16_t>(size.v - kMargin));
  face.Offset(GetPosition().h, GetPosition().v);
  return face;
}

bool TActionButton::IntersectsFace(const MacRect& rect) const {
  MacRect common;
  return MacRect::Intersect(GetFaceRect(), rect, common);
}

void TActionButton::SetName(const Str255& name) {
  TGadget::SetName(name);
  if (!ShowsName()) return;
  AdjustSize();
  // Needed although AdjustSize may already have invalidated: a new name can fit the same size, and
  // SetSize then returns without redrawing.
  Invalidate();
}

// The base returns early when the flag already has this value, but AdjustSize still runs here.
// TOpenActionButton::Initialize depends on that to give a new button its first size.
void TActionButton::SetShowName(bool on) {
  TGadget::SetShowName(on);
  AdjustSize();
}

// Works on the face and adds the margins back at the end. A fixedSize_ other than the default
// point overrides the request completely, so AdjustSize then changes nothing beyond restoring that
// size.
void TActionButton::ConstrainSize(MacPoint& size) {
  if (fixedSize_ != MacPoint()) {
    size = fixedSize_;
    return;
  }
  int h = std::max(size.h - 2 * kMargin, 0);
  int v = std::max(size.v - 2 * kMargin, 0);
  // Clearing the lowest bit rounds the requested height down to an even number, 31 to 30. The
  // minimum is applied afterwards and may be odd.
  v &= ~1;
  v = std::max(v, GetAscent() + GetDescent() + 4);
  h &= ~1;
  if (!ShowsName()) {
    // Text widths depend on the port's current font, so the gadget's font is selected before
    // measuring and the system font is put back afterwards.
    SetPortFont(&GetFont());
    // "Reset" serves as the least text width, so short captions do not make tiny buttons. The face
    // gets half as much again: text 40 wide needs a face of 60 and, with margins, a button of 68.
    const int w = std::max<int>(PortStringWidth(buttonText_), PortStringWidth(Str255("Reset")));
    SelectSystemFont();
    h = std::max(h, 3 * w / 2);
  } else {
    h = std::max(h, GetLabelWidth() + 12);
  }
  size = MacPoint(static_cast<int16_t>(h + 2 * kMargin), static_cast<int16_t>(v + 2 * kMargin));
}

// Phase 0 starts the press, phase 1 follows the mouse, and any other phase ends the press. While
// following, the result is true only when the pointer has crossed the edge of the face, so an
// unchanged look reports nothing.
bool TActionButton::TrackClick(int16_t phase, MacPoint point, bool inside) {
  if (phase == 0) {
    pressed_ = true;
    return true;
  }
  if (phase == 1) {
    if (!inside) return false;
    const bool now = FaceContains(GetFaceRect(), point);
    if (now == pressed_) return false;
    pressed_ = now;
    return true;
  }
  if (pressed_) {
    // Cleared before the command is performed, so a redraw caused by the command shows the button
    // released.
    pressed_ = false;
    Perform();
  }
  return true;
}

bool TActionButton::TrackingDone() {
  return !IsMouseButtonDown();
}

bool TActionButton::HitsControl(MacPoint point) {
  return FaceContains(GetFaceRect(), point);
}

void TActionButton::UpdateControlState() {
  if (IsShown() == 0) return;
  bool redraw = false;
  // Negative commands are not put to the host and count as enabled, as does any command while
  // there is no host.
  const bool enabled = command_ < 0 || gHost == nullptr || gHost->IsCommandEnabled(command_);
  if (enabled != enabled_) {
    enabled_ = enabled;
    redraw = true;
    Changed();
  }
  // The caption is refreshed only while it is visible. This is also how a run-or-stop button
  // changes its text when the world starts or stops.
  if (!ShowsName() && UpdateCaption()) redraw = true;
  if (redraw) Invalidate();
}

// The second attempt adds 16384, so Run is tried as 1031 and then as 17415. If neither yields a
// command object, nothing is posted.
void TActionButton::PostMenuCommand(TActionHost& host, int16_t command) {
  TCommandCore* made = host.MakeMenuCommand(command);
  if (made == nullptr) made = host.MakeMenuCommand(static_cast<int16_t>(command + kMenuIdentifierBit));
  if (made != nullptr) host.PostCommand(made);
}

void TActionButton::Perform() {
  if (gHost == nullptr) return;
  // Close is the menu's Close: a changed world is asked about, never thrown away.
  PostMenuCommand(*gHost, command_);
  gHost->UpdateWorldView(*this);
}

void TActionButton::DrawContents(const MacRect& /*area*/) {
  MacRect face = GetFaceRect();
  SetPortBackColor(colour_);
  MacRect fill = face;
  fill.right = static_cast<int16_t>(fill.right + 1);
  fill.bottom = static_cast<int16_t>(fill.bottom + 1);
  // Widening by one and then insetting by one moves only the left and top edges inward: a face of
  // 14, 24, 74, 48 gives a fill of 15, 25, 74, 48. The outline computed below lands back on the
  // face itself.
  fill = Grown(fill, -1);
  SetPortForeColor(colour_);
  PortPaintRoundRect(fill, 10, 10);
  SetPortForeColor(kBlack);
  MacRect outline = Grown(fill, 1);
  outline.right = static_cast<int16_t>(outline.right - 1);
  outline.bottom = static_cast<int16_t>(outline.bottom - 1);
  PortFrameRoundRect(outline, 12, 12);
  const Str255& caption = ShowsName() ? GetName() : buttonText_;
  const int width = PortStringWidth(caption);
  const MacPoint position = GetPosition();
  // The baseline is placed so that the text, from ascent to descent, is centred: with ascent 12,
  // descent 3 and height 30 it lies 19 below the top. The caption is measured in the font that
  // TGadget::Draw selected before calling this method.
  PortMoveTo(position.h + (GetSize().h - width) / 2,
             position.v + (GetAscent() + GetSize().v - GetDescent()) / 2);
  SetPortForeColor(enabled_ ? kBlack : kGrey);
  PortDrawPString(caption);
  SetPortForeColor(kBlack);
  // Inverting comes last so that the fill, outline and caption are reversed together.
  if (pressed_) PortInvertRoundRect(face, 10, 10);
}

uint16_t TActionButton::GetFlagProperty(uint32_t tag, uint16_t& value, void* extra) {
  if (tag != kTagShowName) return TGadget::GetFlagProperty(tag, value, extra);
  value = 1;
  if (extra != nullptr) *static_cast<uint16_t*>(extra) = 0;
  return 1;
}

uint16_t TActionButton::GetColourProperty(uint32_t tag, RGB16Color& value, void* extra) {
  if (tag != kTagColour) return TGadget::GetColourProperty(tag, value, extra);
  value = colour_;
  return 1;
}

void TActionButton::SetColourProperty(uint32_t tag, const RGB16Color& value) {
  if (tag != kTagColour) {
    TGadget::SetColourProperty(tag, value);
    return;
  }
  colour_ = value;
  Invalidate();
}

uint16_t TActionButton::GetStringProperty(uint32_t tag, Str255& value, void* extra) {
  if (tag == kTagName && !ShowsName()) {
    value = buttonText_;
    return 1;
  }
  return TGadget::GetStringProperty(tag, value, extra);
}

void TActionButton::SetStringProperty(uint32_t tag, const Str255& value) {
  if (tag == kTagName && !ShowsName()) return;
  TGadget::SetStringProperty(tag, value);
}

void TActionButton::ReportPropertyBlocks(uint32_t tag, uint16_t& found, BlockCallback blockCallback,
                                         ObjectCallback objectCallback, void* blockContext,
                                         void* objectContext) {
  TGadget::ReportPropertyBlocks(tag, found, blockCallback, objectCallback, blockContext,
                                objectContext);
  if (tag == kTagName && ShowsName()) blockCallback(kBlockActionButton, blockContext);
}

uint16_t TActionButton::CanReadBlock(int16_t code) {
  return code == kBlockActionButton ? 1 : TGadget::CanReadBlock(code);
}

uint16_t TActionButton::ReadBlockContents(int16_t code, TObjectReader& reader) {
  if (code != kBlockActionButton) {
    // Style and name blocks of the bases must not resize a button whose size was read.
    fixedSize_ = GetSize();
    const uint16_t read = TGadget::ReadBlockContents(code, reader);
    // After the short record the fixed size stays in force; reading a button block with a size, or
    // another base block, ends it.
    if (code != kBlockShortRecord) fixedSize_ = MacPoint();
    return read;
  }
  MacPoint size;
  reader.ReadIntPoint(size);
  auto command = static_cast<int16_t>(reader.ReadInt());
  // Undoes the form WriteBlockContents uses for scripts: a stored -2562 gives 5679 + 2562 = 8241.
  if (command < 0) command = static_cast<int16_t>(kScriptStoreBase - command);
  SetCommand(command);
  reader.ReadColor(colour_);
  // A document's button stored without a size takes the size its caption needs; an undo image
  // gives back the size as it was, none included, whatever name is in place.
  if (size != MacPoint() || reader.IsMemberClass(TChangeReader::kClassID)) {
    // SetSize does not constrain, so the stored size is taken exactly, even if the caption would
    // ask for more.
    fixedSize_ = MacPoint();
    SetSize(size);
  }
  return 1;
}

void TActionButton::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code != kBlockActionButton) {
    TGadget::WriteBlockContents(code, writer);
    return;
  }
  writer.WriteIntPoint(GetSize());
  int16_t stored = command_;
  // Script 8241 is stored as 5679 - 8241 = -2562. The sign alone tells the reader to convert it
  // back, so ordinary commands must not be negative.
  if (command_ >= kFirstScriptCommand && command_ <= kLastScriptCommand)
    stored = static_cast<int16_t>(kScriptStoreBase - command_);
  writer.WriteCode(stored);
  writer.WriteColor(colour_);
}

// The button's own block goes first, so a reader following this order has the stored size in place
// before the name and style blocks arrive, and ReadBlockContents can protect it from them.
void TActionButton::WriteFields(TObjectWriter& writer) {
  writer.WriteBlock(*this, kBlockActionButton);
  TGadget::WriteFields(writer);
}

void TActionButton::WriteClassTag(TObjectWriter& writer) {
  writer.WriteTag(kActionButtonTag);
}

// ---- TOpenActionButton ----

TOpenActionButton::~TOpenActionButton() = default;

void TOpenActionButton::Initialize() {
  pending_ = false;
  closeCurrent_ = true;
  document_ = TActionDocument();
  pendingVolume_ = 0;
  pendingDirectory_ = 0;
  pendingName_ = Str255();
  TActionButton::Initialize();
  // Comes after the base has set up font, name flag and zero size, since sizing the button
  // measures with them.
  SetShowName(true);
}

// The caption changes only when the command's name contains the mark. A failed lookup yields text
// without one, so the old caption stays.
void TOpenActionButton::CaptionFromCommand(int16_t command) {
  Str255 name;
  LookupCommandName(command, name);
  if (ReplaceDocumentMark(name, document_.path)) SetButtonText(name, true);
}

void TOpenActionButton::RefreshOpenCaption(const TActionDocument& document) {
  document_ = document;
  // The other pending fields keep their old values, which is harmless because they are read only
  // while this flag is set.
  pending_ = false;
  CaptionFromCommand(GetCommand());
}

void TOpenActionButton::SetPendingDocument(int16_t volume, int32_t directory,
                                           const Str255& name) {
  pendingVolume_ = volume;
  pendingDirectory_ = directory;
  pendingName_ = name;
  pending_ = true;
}

void TOpenActionButton::GetDisplayName(Str255& name) const {
  // Entry 1 or 2 of the list opens the text, depending on whether the current document is closed,
  // and entry 3 ends it.
  GetIndString(name, kOpenButtonNameList, closeCurrent_ ? 1 : 2);
  name.Append(document_.path);
  Str255 tail;
  GetIndString(tail, kOpenButtonNameList, 3);
  name.Append(tail);
}

void TOpenActionButton::Perform() {
  TActionHost* host = Host();
  if (host == nullptr) return;
  if (host->IsDocumentOpen(document_.path)) return;
  // A pending choice replaces volume and path in a copy only, so a press does not take it over;
  // file type and value still come from document_.
  TActionDocument document = document_;
  if (pending_) {
    document.volume = pendingVolume_;
    document.path = pendingName_;
  }
  // One command closes and then opens, so that a world the user keeps opens nothing.
  host->PostOpenDocument(document, closeCurrent_ ? this : nullptr);
}

uint16_t TOpenActionButton::CanReadBlock(int16_t code) {
  return code == kBlockOpenActionButton ? 1 : TActionButton::CanReadBlock(code);
}

// The reads must keep the order and kinds WriteBlockContents uses: path, volume, directory,
// pending flag, closing flag, file type, value. The directory is read only to get past it.
uint16_t TOpenActionButton::ReadBlockContents(int16_t code, TObjectReader& reader) {
  if (code != kBlockOpenActionButton) return TActionButton::ReadBlockContents(code, reader);
  reader.ReadString(document_.path);
  document_.volume = static_cast<int16_t>(reader.ReadInt());
  reader.ReadLong();
  reader.ReadInt();  // the pending flag: what was pending was stored as the document
  closeCurrent_ = reader.ReadInt() != 0;
  document_.fileType = reader.ReadTag();
  document_.value = static_cast<int16_t>(reader.ReadInt());
  pending_ = false;
  // The Open command is named directly because the button's own command sits in a block that
  // WriteFields puts after this one.
  CaptionFromCommand(kCommandOpen);
  return 1;
}

void TOpenActionButton::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code != kBlockOpenActionButton) {
    TActionButton::WriteBlockContents(code, writer);
    return;
  }
  writer.WriteString(pending_ ? pendingName_ : document_.path);
  writer.WriteCode(pending_ ? pendingVolume_ : document_.volume);
  writer.WriteLong(pending_ ? pendingDirectory_ : 0);
  writer.WriteCode(pending_ ? 1 : 0);
  writer.WriteCode(closeCurrent_ ? 1 : 0);
  writer.WriteTag(document_.fileType);
  writer.WriteCode(document_.value);
}

// This block comes before the button's: reading it may resize the button to its new caption, and
// the button block then puts the stored size back.
void TOpenActionButton::WriteFields(TObjectWriter& writer) {
  writer.WriteBlock(*this, kBlockOpenActionButton);
  TActionButton::WriteFields(writer);
}

void TOpenActionButton::WriteClassTag(TObjectWriter& writer) {
  writer.WriteTag(kOpenActionButtonTag);
}

// The tags given here are the ones the WriteClassTag methods file, so the two must change
// together.
void RegisterInOutputClasses() {
  RegisterClassInfo("TActionButton", kActionButtonTag, TActionButton::kClassID, CreateActionButton,
                    sizeof(TActionButton));
  RegisterClassInfo("TOpenActionButton", kOpenActionButtonTag, TOpenActionButton::kClassID,
                    CreateOpenActionButton, sizeof(TOpenActionButton));
  RegisterTextGadgetClass();
  RegisterPictGadgetClass();
}
