// The world's settings, window and view blocks: each is written from the world's settings (and
// its window's, while one is open) and read back into them in the same order.

#include "model/world/WorldSettings.h"

#include <algorithm>
#include <string>

#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/WorldDisplay.h"
#include "model/world/WorldDoc.h"

namespace {

// One flag for the whole program rather than one per world: while it is set, every document that
// writes its version block writes 3.
bool saveVersionFlag = false;

// Gate for both the writer and the reader. A code handled in their switches but absent here would
// be refused with 0, and one listed here without a case of its own would fall to their default and
// count as an empty block, as kBlockWorldEnd does.
bool IsSettingsCode(int16_t code) {
  switch (code) {
    case kBlockWorldRunSettings:
    case kBlockWorldDrawFlags:
    case kBlockWorldVersion:
    case kBlockWorldWindow:
    case kBlockWorldPlacement:
    case kBlockWorldEnd:
    case kBlockWorldVectorOption:
    case kBlockWorldAngleSnap:
      return true;
    default:
      return false;
  }
}

// The settings hold wider numbers than a MacPoint is given here. A width of 40000 is written as
// 32767, where a bare cast would wrap it to -25536.
int16_t Clamp16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// Gives 0 or 1 and drops the other bits, so unknown bits in a packed word do no harm: Bit(6, 1) is
// 1 and Bit(6, 0) is 0.
uint16_t Bit(int32_t bits, int bit) {
  return static_cast<uint16_t>((bits >> bit) & 1);
}

// Several flags are filed in the opposite sense to the one held in memory, so the writer and the
// reader both pass them through here. Any non-zero flag becomes 0, so a flag held as 2 is written
// as 0 and comes back as 1.
uint16_t IsClear(uint16_t flag) {
  return flag == 0 ? 1 : 0;
}

}  // namespace

void SetSaveVersionFlag(bool on) {
  saveVersionFlag = on;
}

bool GetSaveVersionFlag() {
  return saveVersionFlag;
}

RGB16Color InvertRGB16Color(const RGB16Color& colour) {
  return {static_cast<uint16_t>(colour.red ^ 0xFFFF), static_cast<uint16_t>(colour.blue ^ 0xFFFF),
          static_cast<uint16_t>(colour.green ^ 0xFFFF)};
}

// Brings settings_ up to date from the open window. WriteSettingsBlock takes the window's values
// from settings_ and does not ask the display, so this has to run before the blocks are written.
// With no display the settings stay as they were.
void TWorldDoc::TakeWindowSettings() {
  TWorldDisplay* display = GetDisplay();
  if (display == nullptr) return;
  const TWindowPlacement placement = display->GetPlacement();
  // A window that was never placed keeps what the document gave.
  if (placement.width > 0) {
    settings_.width = placement.width;
    settings_.height = placement.height;
    settings_.left = placement.left;
    settings_.top = placement.top;
  }
  settings_.gridLines = display->GetShowGrid() ? 1 : 0;
  display->GetFurniture(settings_);
  // Filled as a local first, so that when the display has no record to give, the placement already
  // held survives.
  TWindowRecord record;
  if (display->GetWindowRecord(record)) settings_.placement = record;
}

void TWorldDoc::EraseTrack() {
  if (TWorldDisplay* display = GetDisplay()) display->EraseTracks();
}

// The opposite of TakeWindowSettings, though the placement record is not handed over here. Without
// a display it does nothing, and the values wait in settings_.
void TWorldDoc::GiveWindowSettings() {
  TWorldDisplay* display = GetDisplay();
  if (display == nullptr) return;
  display->SetPlacement({settings_.left, settings_.top, settings_.width, settings_.height});
  display->SetShowGrid(settings_.gridLines != 0);
  display->SetFurniture(settings_);
}

// Returns 0, with nothing written, for a code that is not a settings block, and 1 otherwise. The
// values carry no names, so their order and number must match ReadSettingsBlock exactly: one added
// or moved here alone would shift every value read after it in the block.
uint16_t TWorldDoc::WriteSettingsBlock(int16_t code, TObjectWriter& writer) {
  if (!IsSettingsCode(code)) return 0;
  const TWorldSettings& s = settings_;
  switch (code) {
    case kBlockWorldRunSettings:
      writer.WriteCode(GetSkipFrames());
      writer.WriteCode(GetTrackingWord());
      writer.WriteCode(s.autoScroll);
      writer.WriteCode(IsClear(s.keepWithinView));
      writer.WriteCode(IsClear(s.showTracks));
      writer.WriteDouble(s.trackInterval);
      writer.WriteCode(s.autoEraseTrack);
      writer.WriteCode(s.trackFrameGap);
      writer.WriteCode(s.trackLength);
      writer.WriteCode(IsClear(s.tracksWhileRunning));
      writer.WriteCode(IsClear(s.tracksWhileReplaying));
      writer.WriteColor(InvertRGB16Color(s.colour));
      // Two flags share one word: 1 is the background alone, 2 the picture alone, 3 both.
      writer.WriteCode((s.background != 0 ? 1 : 0) | (s.backgroundPicture != 0 ? 2 : 0));
      return 1;
    case kBlockWorldDrawFlags:
      writer.WriteCode((s.smoothDrawing != 0 ? 1 : 0) | (s.drawOnTop != 0 ? 2 : 0));
      return 1;
    case kBlockWorldVersion:
      // The flag only overrides what is written; versionWord itself keeps its value.
      writer.WriteCode(GetSaveVersionFlag() ? 3 : s.versionWord);
      return 1;
    case kBlockWorldVectorOption:
      writer.WriteCode(velocityOption_);
      return 1;
    case kBlockWorldAngleSnap:
      writer.WriteCode(angleSnap_);
      return 1;
    case kBlockWorldWindow: {
      writer.WriteIntPoint(MacPoint(Clamp16(s.width), Clamp16(s.height)));
      writer.WriteIntPoint(MacPoint(Clamp16(s.left), Clamp16(s.top)));
      // A fixed value, which the reader takes and drops to stay in step.
      writer.WriteCode(1);
      writer.WriteCode(s.scrollBars);
      writer.WriteCode((IsClear(s.inlineHelp) << 1) | (s.frameIndicator != 0 ? 1 : 0));
      // The coordinates setting is added as it is: a bar shown is 1.
      writer.WriteCode((IsClear(s.helpLine) << 3) + ((s.gridLines != 0 ? 1 : 0) << 2) +
                       ((s.rulers != 0 ? 1 : 0) << 1) + s.coordinates);
      writer.WriteCode(outputDisplay_ & 0xFF);
      return 1;
    }
    case kBlockWorldPlacement:
      writer.WriteCode(kPlacementRecordLength);
      writer.WriteCode(s.placement.flags);
      writer.WriteCode(s.placement.showCommand);
      writer.WriteIntPoint(s.placement.minimized);
      writer.WriteIntPoint(s.placement.maximized);
      writer.WriteIntPoint(MacPoint(s.placement.normal.left, s.placement.normal.top));
      writer.WriteIntPoint(MacPoint(s.placement.normal.right, s.placement.normal.bottom));
      return 1;
    default:
      // The end block is empty.
      return 1;
  }
}

// Reads go straight into settings_ and the world's members as they come, so a read that throws
// part way leaves the earlier values of the block changed.
uint16_t TWorldDoc::ReadSettingsBlock(int16_t code, TObjectReader& reader) {
  if (!IsSettingsCode(code)) return 0;
  TWorldSettings& s = settings_;
  switch (code) {
    case kBlockWorldRunSettings: {
      const int32_t skip = reader.ReadInt();
      // A skip of 0 would leave NextStepFrame on the same frame. A filed 0 becomes 1 and 250
      // becomes 99, and the reader is given a note of the change.
      const int32_t skipInRange = std::clamp(skip, 1, 99);
      SetSkipFrames(static_cast<int16_t>(skipInRange));
      if (skipInRange != skip)
        reader.NoteMendedSetting("the frames skipped " + std::to_string(skip) + " became " +
                                 std::to_string(skipInRange));
      SetTrackingWord(static_cast<int16_t>(reader.ReadInt()));
      s.autoScroll = static_cast<uint16_t>(reader.ReadInt());
      s.keepWithinView = IsClear(static_cast<uint16_t>(reader.ReadInt()));
      s.showTracks = IsClear(static_cast<uint16_t>(reader.ReadInt()));
      s.trackInterval = reader.ReadReal();
      s.autoEraseTrack = static_cast<uint16_t>(reader.ReadInt());
      s.trackFrameGap = static_cast<uint16_t>(reader.ReadInt());
      s.trackLength = static_cast<uint16_t>(reader.ReadInt());
      s.tracksWhileRunning = IsClear(static_cast<uint16_t>(reader.ReadInt()));
      s.tracksWhileReplaying = IsClear(static_cast<uint16_t>(reader.ReadInt()));
      RGB16Color colour;
      reader.ReadColor(colour);
      s.colour = InvertRGB16Color(colour);
      const int32_t bits = reader.ReadInt();
      s.background = Bit(bits, 0);
      s.backgroundPicture = Bit(bits, 1);
      return 1;
    }
    case kBlockWorldDrawFlags: {
      const int32_t bits = reader.ReadInt();
      s.smoothDrawing = Bit(bits, 0);
      s.drawOnTop = Bit(bits, 1);
      return 1;
    }
    case kBlockWorldVersion:
      s.versionWord = static_cast<int16_t>(reader.ReadInt());
      return 1;
    case kBlockWorldVectorOption:
      // The objects read after the world take it as they join.
      velocityOption_ = reader.ReadInt() != 0 ? 1 : 0;
      return 1;
    case kBlockWorldAngleSnap:
      angleSnap_ = reader.ReadInt() != 0 ? 1 : 0;
      return 1;
    case kBlockWorldWindow: {
      MacPoint size;
      MacPoint corner;
      reader.ReadIntPoint(size);
      reader.ReadIntPoint(corner);
      s.width = size.h;
      s.height = size.v;
      s.left = corner.h;
      s.top = corner.v;
      // The writer's fixed 1: without this read, the scroll bar setting would take it and each
      // later value would be off by one.
      reader.ReadInt();
      s.scrollBars = static_cast<uint16_t>(reader.ReadInt());
      const int32_t help = reader.ReadInt();
      s.inlineHelp = IsClear(Bit(help, 1));
      s.frameIndicator = Bit(help, 0);
      const int32_t furniture = reader.ReadInt();
      s.helpLine = IsClear(Bit(furniture, 3));
      s.gridLines = Bit(furniture, 2);
      s.rulers = Bit(furniture, 1);
      s.coordinates = Bit(furniture, 0);
      outputDisplay_ = reader.ReadInt() & 0xFF;
      // Comes last, once every value of the block is in settings_, so that an open window gets the
      // whole set at once.
      GiveWindowSettings();
      return 1;
    }
    case kBlockWorldPlacement: {
      // The length is read first but judged only after all the fields, so the same number of
      // values is consumed whether or not the record is kept.
      const int32_t length = reader.ReadInt();
      TWindowRecord record;
      record.flags = static_cast<int16_t>(reader.ReadInt());
      record.showCommand = static_cast<int16_t>(reader.ReadInt());
      reader.ReadIntPoint(record.minimized);
      reader.ReadIntPoint(record.maximized);
      MacPoint topLeft;
      MacPoint bottomRight;
      reader.ReadIntPoint(topLeft);
      reader.ReadIntPoint(bottomRight);
      record.normal = MacRect(topLeft.h, topLeft.v, bottomRight.h, bottomRight.v);
      // A record of another length is not a placement: the window keeps its own.
      if (length == kPlacementRecordLength) s.placement = record;
      return 1;
    }
    default:
      return 1;
  }
}

// For a tag it does not know, it returns 0 and leaves the value untouched.
uint16_t TWorldDoc::GetViewSetting(uint32_t tag, uint16_t& value) const {
  const TWorldSettings& s = settings_;
  switch (tag) {
    case kTagScrollBars: value = s.scrollBars; return 1;
    case kTagInlineHelp: value = s.inlineHelp; return 1;
    case kTagFrameIndicator: value = s.frameIndicator; return 1;
    case kTagHelpLine: value = s.helpLine; return 1;
    case kTagGridLines:
      // An open window's own grid state wins, since settings_.gridLines may lag behind it until
      // TakeWindowSettings runs.
      value = GetDisplay() != nullptr ? (GetDisplay()->GetShowGrid() ? 1 : 0) : s.gridLines;
      return 1;
    case kTagRulers: value = s.rulers; return 1;
    case kTagCoordinates: value = s.coordinates; return 1;
    case kTagOutputDisplay:
      // An output display of 1 is reported as 0, so setting 1 through SetViewSetting and asking
      // again gives 0; other values come back as set.
      value = outputDisplay_ == 1 ? 0 : static_cast<uint16_t>(outputDisplay_);
      return 1;
    case kTagTrackThreads:
      // Reports 1 when either field is clear, so a document whose two fields differ also reads as
      // on.
      value = IsClear(s.tracksWhileRunning) | IsClear(s.tracksWhileReplaying);
      return 1;
    case kTagBackground: value = s.background; return 1;
    default: return 0;
  }
}

// Returns 0 and changes nothing for an unknown tag. Only the grid is passed on to an open window
// here; the other values rest in the world until something hands them over, as GiveWindowSettings
// does for the furniture.
uint16_t TWorldDoc::SetViewSetting(uint32_t tag, uint16_t value) {
  TWorldSettings& s = settings_;
  switch (tag) {
    case kTagScrollBars: s.scrollBars = value; return 1;
    case kTagInlineHelp: s.inlineHelp = value; return 1;
    case kTagFrameIndicator: s.frameIndicator = value; return 1;
    case kTagHelpLine: s.helpLine = value; return 1;
    case kTagGridLines:
      s.gridLines = value != 0 ? 1 : 0;
      if (GetDisplay() != nullptr) GetDisplay()->SetShowGrid(value != 0);
      return 1;
    case kTagRulers: s.rulers = value; return 1;
    case kTagCoordinates: s.coordinates = value != 0 ? 1 : 0; return 1;
    // Kept whole here, but the window block files only the low byte: 257 would be saved as 1.
    case kTagOutputDisplay: outputDisplay_ = value; return 1;
    case kTagTrackThreads:
      // On: tracks both while running and while replaying; off: neither.
      s.tracksWhileRunning = s.tracksWhileReplaying = IsClear(value);
      return 1;
    case kTagBackground: s.background = value != 0 ? 1 : 0; return 1;
    default: return 0;
  }
}
