#pragma once
// A drawing imported into a world is one undoable edit: its objects, read from the text world the
// drawing importer wrote, are placed into the world as a paste places a scrap's, so that Undo
// takes them out again, Redo brings them back, and the document counts the change.
//
//   TCommandSub (373) > TDrawingPlacement

#include <cstdint>
#include <span>

#include "model/command/PlacingCommands.h"

class TWorldDoc;

inline constexpr int16_t kCmdImportDrawing = 1753;

class TDrawingPlacement : public TCommandSub {
 public:
  // Reads the text world's objects for placing into the world, with the recorders, so that what
  // the text gives objects already there (the drawing's view) Undo gives back too. With `zoom`
  // the edit also brings the world's objects into its main view.
  void InitFromWorldText(TWorldDoc& world, std::span<const uint8_t> text, bool zoom);
  void AfterWork() override;

 private:
  TWorldDoc* world_ = nullptr;
  bool zoom_ = false;
};
