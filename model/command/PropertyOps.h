#pragma once
// Property-applying commands. A property change made in a dialog, a script, an input control or
// the coordinates bar is not written into the objects directly: the maker makes one of these,
// gives it the property's tag and value and the objects to change, and has it performed. The
// command sets the property on every target, records exactly the stored blocks that hold it
// (before and after) so that the change can be undone and redone, and keeps joined geometry
// consistent when the property moves or reshapes objects. One small class per kind of value.
//
//   TActionBase (559) > TPropertyOp (348) > TBlankTagOp (362)
//                                          > TPropertyOpBase (349) > the value kinds (350-360)
//                                                                  > TFormulaPropertyOp (354)

#include <cstdint>
#include <memory>
#include <vector>

#include "core/PString.h"
#include "core/port/Port.h"
#include "model/GeometryManagerHook.h"
#include "model/Link.h"
#include "model/command/ActionBase.h"

class TWorldDoc;

class TPropertyOp : public TActionBase {
  DECLARE_CLASS_ID(348, TActionBase)

 public:
  TPropertyOp();
  ~TPropertyOp() override;

  // InitAction without a view, and a new empty targets list.
  void InitPropertyOp(int16_t commandNumber, TActionContext* context, uint16_t canUndo);
  virtual void AddTarget(TLink* object);
  // Sets the property on one object; nothing here.
  virtual void ApplyTo(TLink* object);
  // Records the whole object in both recorders.
  virtual void NoteTarget(TLink* object);
  // ApplyTo for every target in order.
  virtual void ApplyToAll();

  // The world's edit check, asked before the application commits its last command. A change
  // whose every target already holds what it would be given changes nothing stored: it stops
  // being undoable and causing a change first, so that it neither asks, nor marks the document,
  // nor takes the place of the last command, and it applies nothing.
  void CheckEditFirst() override;
  // The world's edit check first (a change made at a later frame of a run asks, and is
  // abandoned), then notes every target, then the base.
  void BeforePrepare() override;
  // A command that noted nothing to save has nothing to give back: it stops being undoable (the
  // Edit menu says it cannot undo it) before the base writes the images.
  void PrepareWithRecovery() override;
  // The base's; a command whose targets all kept their values as they were (a value refused, or
  // put back by the object) leaves its images alike: it has nothing to give back, and stops
  // being undoable as one that noted nothing does.
  void FreeAttached() override;
  // ApplyToAll, then the context's changed notice; nothing when the targets held the value.
  void DoWork() override;

  std::vector<TLink*> Targets() const;
  TLink518* TargetList() const { return targets_.get(); }
  // Undoing or redoing the change asks as making it would with a command number: whoever made
  // it (a script's change has none), the user gives it back.
  void CheckUndoOfRun() override;

 protected:
  // Whether the change reaches what a run reads: here, whether a target it changes is one a run
  // may read (SolverTakes: anything but what a run never reads).
  virtual bool ReachesSolver(const TWorldDoc& world) const;
  // Whether applying the change can alter the object; every target can, unless a kind says
  // which ones it leaves alone.
  virtual bool Alters(TLink& object) const;
  // Whether the object answers the tag with the very value the change would give it; a kind
  // that cannot tell answers false.
  virtual bool Holds(TLink& object) const;
  // Whether the edit check found every target holding the value already.
  bool HeldAlready() const { return heldAlready_; }

 private:
  // The edit check of the world the targets are in, for a change a person makes (it has a
  // command number; a script's has none and decides itself when its world runs) that reaches
  // what a run reads: the world's view, frame display and units, its controls and a thing's
  // colour may change during a run. A change given back is the user's whoever made it.
  void CheckEditOfRun(bool givingBack);
  // Whether there are targets and each of them holds the value already.
  bool ChangesNothing() const;

  std::unique_ptr<TLink518> targets_;
  // Whether the change reached what a run reads, decided while its targets were all there.
  bool reachedSolver_ = false;
  // Whether every target was found holding the value already: nothing is applied.
  bool heldAlready_ = false;
};

// Records its targets for undo and changes nothing: its value goes to the link base's blank-tag
// setter, which ignores it.
class TBlankTagOp : public TPropertyOp {
  DECLARE_CLASS_ID(362, TPropertyOp)

 public:
  void InitBlankTag(int16_t commandNumber, TActionContext* context, uint16_t canUndo,
                    uint16_t value);
  void ApplyTo(TLink* object) override;

 private:
  uint16_t value_ = 0;
};

// A command about one tagged property.
class TPropertyOpBase : public TPropertyOp {
  DECLARE_CLASS_ID(349, TPropertyOp)

 public:
  static constexpr uint32_t kPositionFormulaTag = MakeTag("fTwx");

  TPropertyOpBase();
  ~TPropertyOpBase() override;

  // InitPropertyOp, keeps the tag and the context's geometry manager; keeps the selection.
  void InitTagged(int16_t commandNumber, TActionContext* context, uint16_t canUndo, uint32_t tag);
  // Called for each target after its blocks were noted; nothing here.
  virtual void ObjectNoted(TLink* object);
  // Called after every undo and redo; nothing here.
  virtual void AfterUndoRedo();
  // Whether the change moves or reshapes objects (known once the command is prepared).
  virtual uint16_t AffectsGeometry();

  // The object, then the further objects that a change of the tag concerns.
  void AddTarget(TLink* object) override;
  // Records exactly the blocks that the object names for the tag.
  void NoteTarget(TLink* object) override;
  // The base's, but the context's own world is never saved whole: its whole record holds its
  // recorded runs, which no property changes. It names the blocks of the properties it keeps.
  void NoteChange(TLink* object, int16_t code) override;
  void BeforePrepare() override;
  void DoWork() override;
  void Undo() override;
  void Redo() override;

  uint32_t GetTag() const { return tag_; }
  uint16_t GeometryFlag() const { return geometryFlag_; }
  TGeometryManagerHook* GeometryManager() const { return geometryManager_; }

 protected:
  // Every object of the context is noted whole; those that are not targets also note the blocks
  // that hold their position. Moving some objects may move every object joined to them.
  void NoteWorldPositions();
  // Whether a target a run may read is changed in what the run reads: a tag that is only what is
  // shown (RunNeverReadsTag) reaches it nowhere when the object keeps the tag in document blocks
  // alone. Every other tag reaches it, whatever blocks the object names: the run reads some of
  // the document's blocks through other objects (a gear's ratio through its contact points). The
  // world and its engine keep no tag they name no block for.
  bool ReachesSolver(const TWorldDoc& world) const override;

 private:
  static void NoteBlockOfTarget(int16_t code, void* context);
  static void TargetNoted(void* context);
  uint16_t ComputeGeometryFlag();

  uint32_t tag_ = 0;
  uint16_t geometryFlag_ = 0;
  TGeometryManagerHook* geometryManager_ = nullptr;
  std::unique_ptr<TGeometryRegistration> registration_;
};

// Each target performs the action that the tag names.
class TTagActionOp : public TPropertyOpBase {
  DECLARE_CLASS_ID(350, TPropertyOpBase)

 public:
  void InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo, uint32_t tag);
  void ApplyTo(TLink* object) override;
};

// The world performs the action that the tag names, once.
class TWorldActionOp : public TPropertyOpBase {
 public:
  void InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo, uint32_t tag);
  void ApplyToAll() override;
};

class TFlagPropertyOp : public TPropertyOpBase {
  DECLARE_CLASS_ID(352, TPropertyOpBase)

 public:
  void InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo, uint32_t tag,
                 uint16_t value);
  void ApplyTo(TLink* object) override;

 protected:
  bool Holds(TLink& object) const override;

 private:
  uint16_t value_ = 0;
};

// Each target takes the choice that the tag names.
class TChoicePropertyOp : public TPropertyOpBase {
  DECLARE_CLASS_ID(353, TPropertyOpBase)

 public:
  void InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo, uint32_t tag);
  void ApplyTo(TLink* object) override;

 protected:
  bool Holds(TLink& object) const override;
};

class TStringPropertyOp : public TPropertyOpBase {
  DECLARE_CLASS_ID(355, TPropertyOpBase)

 public:
  void InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo, uint32_t tag,
                 const Str255& value);
  void ApplyTo(TLink* object) override;

 protected:
  bool Holds(TLink& object) const override;

 private:
  Str255 value_;
};

class TColourPropertyOp : public TPropertyOpBase {
  DECLARE_CLASS_ID(356, TPropertyOpBase)

 public:
  void InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo, uint32_t tag,
                 const RGB16Color& value);
  void ApplyTo(TLink* object) override;

 protected:
  bool Holds(TLink& object) const override;

 private:
  RGB16Color value_;
};

// Values come already limited to -32767..32767 from the dialogs.
class TIntPropertyOp : public TPropertyOpBase {
  DECLARE_CLASS_ID(357, TPropertyOpBase)

 public:
  void InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo, uint32_t tag,
                 int32_t value);
  void ApplyTo(TLink* object) override;

 protected:
  bool Holds(TLink& object) const override;

 private:
  int32_t value_ = 0;
};

class TShortPropertyOp : public TPropertyOpBase {
  DECLARE_CLASS_ID(360, TPropertyOpBase)

 public:
  void InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo, uint32_t tag,
                 uint16_t value);
  void ApplyTo(TLink* object) override;

 protected:
  bool Holds(TLink& object) const override;

 private:
  uint16_t value_ = 0;
};

// Answers the class identifier of the short kind.
class TLongPropertyOp : public TPropertyOpBase {
  DECLARE_CLASS_ID(360, TPropertyOpBase)

 public:
  void InitValue(int16_t commandNumber, TActionContext* context, uint16_t canUndo, uint32_t tag,
                 uint32_t value);
  void ApplyTo(TLink* object) override;

 protected:
  bool Holds(TLink& object) const override;

 private:
  uint32_t value_ = 0;
};

// Each target that offers a menu for the tag takes the entry of the text as its chosen one
// (MenuProperty.h). A choice a target keeps in a stored block (a unit) is an undoable change of
// the document. Choosing what a dialog works on changes nothing stored: the command keeps
// nothing to undo, leaves the document unchanged and keeps the world's recorded frames (the
// dialog shows the choice's values itself).
class TMenuPropertyOp : public TPropertyOpBase {
 public:
  void InitValue(int16_t commandNumber, TActionContext* context, uint32_t tag,
                 const Str255& text);
  void ApplyTo(TLink* object) override;
  // Decides, before the edit check and the noting, whether the choice is stored.
  void CheckEditFirst() override;
  void BeforePrepare() override;
  void DoWork() override;

 protected:
  // Only a target that offers a menu for the tag takes the choice: the world's own dialog
  // gives its units' menus to the world and its engine as well, which they leave alone.
  bool Alters(TLink& object) const override;

 private:
  // A choice stored in no block the targets report changes nothing to undo or save.
  void DecideStored();

  Str255 text_;
};
