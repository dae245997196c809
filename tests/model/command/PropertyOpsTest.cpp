/*
 * Checks commands that set one property on their targets: what they save for undo, when they count
 * as a change, and when they call on the geometry manager. BeforePrepare notes the blocks that the
 * targets report for the tag, so several tests stop there and look at what is pending in the
 * recorder. Others run Perform and compare document bytes across undo and redo. The geometry
 * manager is a fake that logs the calls made during a command, so an empty log shows it was left
 * alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Failure.h"
#include "model/GeometryManagerHook.h"
#include "model/command/FormulaPropertyOp.h"
#include "model/command/PropertyOps.h"
#include "model/MenuProperty.h"
#include "model/filing/ChangeRecorder.h"
#include "tests/model/command/TestWorld.h"

namespace command_test {
namespace {

constexpr uint32_t kColour = MakeTag("colr");
constexpr uint32_t kAcross = MakeTag("p__x");
constexpr uint32_t kFollow = MakeTag("fTwx");
constexpr uint32_t kShape = MakeTag("shpW");
constexpr int16_t kBlockPlace = 1300;
using Entry = TChangeRecorder::Entry;

// A thing that moves: its place is block 1300, its "shpW" is kept whole.
class TMovingThing : public TThing {
 public:
  // Both tags count as geometry here, so when kFollow leaves the geometry flag at 0, that
  // exception is made by the command and not by the thing.
  uint16_t IsGeometryTag(uint32_t tag) override { return tag == kAcross || tag == kFollow; }
  // Kept apart from ReportPropertyBlocks: a geometry tag gets its block noted through this report,
  // as the kFollow test shows with block 1300.
  void ReportPositionBlocks(BlockCallback callback, void* context) override {
    callback(kBlockPlace, context);
  }
  void ReportPropertyBlocks(uint32_t tag, uint16_t& found, BlockCallback blockCallback,
                            ObjectCallback objectCallback, void* blockContext,
                            void* objectContext) override {
    // -2 stands for the whole object in place of a single block.
    if (tag == kShape) return blockCallback(-2, blockContext);
    TThing::ReportPropertyBlocks(tag, found, blockCallback, objectCallback, blockContext,
                                 objectContext);
  }
};

// Answers its "slnt" without giving a value, as some objects answer a tag they keep only in
// some states.
constexpr uint32_t kSilent = MakeTag("slnt");
class TSilentThing : public TThing {
 public:
  // Returns 1 but leaves value untouched, so the return alone does not prove that a value was
  // given.
  uint16_t GetShortProperty(uint32_t tag, uint16_t& value, void* extra) override {
    return tag == kSilent ? 1 : TThing::GetShortProperty(tag, value, extra);
  }
};

// The world's geometry manager, as far as the commands can see it.
class TFakeGeometryManager : public TObject, public TGeometryManagerHook {
 public:
  void Prepare(TList& targets, int16_t a, int16_t b) override {
    // The count and both numbers are joined without a gap: one target with a and b at 1 logs
    // "prepare 111".
    log.push_back("prepare " + std::to_string(targets.GetCount()) + std::to_string(a) +
                  std::to_string(b));
  }
  std::unique_ptr<TGeometryRegistration> Register(TList&, int16_t number) override {
    log.push_back("register " + std::to_string(number));
    // An empty registration is enough, as Finish here looks at nothing in it.
    return std::make_unique<TGeometryRegistration>();
  }
  void Finish(TGeometryRegistration&) override { log.push_back("finish"); }
  void Relink(TList&, int16_t, int16_t, int16_t, void*, TList&) override {
    log.push_back("relink");
  }
  void CheckFormula(const TFormula&, int16_t, int16_t) override { log.push_back("check"); }
  uint16_t HasPendingWork() const override { return pending; }
  void Flush(int16_t) override {
    log.push_back("flush");
    pending = 0;
  }
  void UpdateObject(int16_t) override {}
  void RemoveObjects() override {}
  std::unique_ptr<TGeometryObjectRecord> AddObjects(TList&) override { return nullptr; }
  void RefreshRecord(TGeometryObjectRecord&) override {}
  std::vector<std::string> log;
  uint16_t pending = 0;
};

// The cast holds because the fixture offers no item but its own fake manager. A null item stays
// null through both conversions.
TGeometryManagerHook* FakeManagerOf(TObject* item) {
  return static_cast<TFakeGeometryManager*>(item);
}

class PropertyOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitHandlePool();
    // Two steps lead a command to the fake: the world gives out the item under its tag, and this
    // function turns the item into a hook. Both must be in place before a command runs.
    InstallGeometryManagerHook(FakeManagerOf);
    world.itemTag = kGeometryManagerTag;
    world.item = &manager;
  }
  void TearDown() override {
    // The installed function outlives the fixture, so it is taken out before the manager it serves
    // is gone.
    InstallGeometryManagerHook(nullptr);
    FreeHandlePool();
  }
  TFakeGeometryManager manager;
  TTestWorld world;
};

TEST_F(PropertyOpsTest, AColourCommandSavesOnlyTheColourBlockAndUndoesByteForByte) {
  const RGB16Color blue{0, 0xFFFF, 0};
  {
    // This command stops after BeforePrepare, while the noted entries can still be looked at; a
    // second one runs the whole way.
    TColourPropertyOp noting;
    noting.InitValue(1601, &world, 1, kColour, blue);
    noting.AddTarget(&world.Thing(1));
    noting.BeforePrepare();
    EXPECT_EQ(noting.UndoRecorder()->Pending(), (std::vector<Entry>{{&world.Thing(1), 5004}}));
    // Undo and redo note the same blocks, one for the state before the change and one for the
    // state after it.
    EXPECT_EQ(noting.RedoRecorder()->Pending(), noting.UndoRecorder()->Pending());
    EXPECT_EQ(noting.GeometryFlag(), 0);
  }
  const auto before = world.DocumentBytes();
  TColourPropertyOp command;
  command.InitValue(1601, &world, 1, kColour, blue);
  command.AddTarget(&world.Thing(1));
  command.Perform();
  EXPECT_EQ(world.Thing(1).GetColour(), blue);
  EXPECT_EQ(world.changedNotices, std::vector<int16_t>{0});
  const auto after = world.DocumentBytes();
  command.Undo();
  EXPECT_EQ(world.DocumentBytes(), before);
  command.Redo();
  EXPECT_EQ(world.DocumentBytes(), after);
  // A colour is no geometry tag, so perform, undo and redo all pass the manager by.
  EXPECT_TRUE(manager.log.empty());
}

TEST_F(PropertyOpsTest, AWholeObjectBlockIsSavedWholeFirst) {
  TMovingThing thing;
  thing.Initialize();
  thing.SetIdentifier(9);
  TShortPropertyOp command;
  command.InitValue(1, &world, 1, kShape, 4);
  command.AddTarget(&thing);
  command.BeforePrepare();
  // The -2 comes from the thing's own report, as "shpW" is not among its geometry tags.
  EXPECT_EQ(command.UndoRecorder()->Pending(), (std::vector<Entry>{{&thing, -2}}));
}

TEST_F(PropertyOpsTest, MovingATargetSavesTheWholeWorldAndAsksTheGeometryManager) {
  TMovingThing mover;
  mover.Initialize();
  mover.SetIdentifier(9);
  // The mover lives on the stack, so it goes into extras, which the world walks but does not own.
  world.extras.push_back(&mover);
  TIntPropertyOp command;
  command.InitValue(7, &world, 1, kAcross, 12);
  command.AddTarget(&mover);
  command.BeforePrepare();
  // A geometry tag on a target raises the flag, and with it the undo spreads from the target to
  // all objects of the world, since moving one may move others.
  EXPECT_EQ(command.GeometryFlag(), 1);
  // The target keeps its place in the queue; its block gives way to the whole object.
  std::vector<Entry> everything{{&mover, -2}};
  for (size_t i = 0; i < world.things.size(); ++i)
    everything.push_back({&world.Thing(i), -2});
  EXPECT_EQ(command.UndoRecorder()->Pending(), everything);
  command.DoWork();
  // One target gives "prepare 111", and the 7 is the command number passed to InitValue.
  EXPECT_EQ(manager.log, (std::vector<std::string>{"prepare 111", "register 7", "finish"}));
}

TEST_F(PropertyOpsTest, ThePositionFormulaTagNeverCountsAsMovingObjects) {
  TMovingThing mover;
  mover.Initialize();
  mover.SetIdentifier(9);
  TFlagPropertyOp command;
  command.InitValue(7, &world, 1, kFollow, 1);
  command.AddTarget(&mover);
  command.BeforePrepare();
  EXPECT_EQ(command.GeometryFlag(), 0);
  // The position block of the target is still noted, but the other objects are not drawn in.
  EXPECT_EQ(command.UndoRecorder()->Pending(), (std::vector<Entry>{{&mover, kBlockPlace}}));
  command.DoWork();
  EXPECT_TRUE(manager.log.empty());
}

TEST_F(PropertyOpsTest, BlankTagAndContextlessWorldActionOnlyRecordTheirTargets) {
  const auto before = world.DocumentBytes();
  TBlankTagOp blank;
  blank.InitBlankTag(3, &world, 1, 5);
  blank.AddTarget(&world.Thing(0));
  blank.BeforePrepare();
  // The target is saved whole although the blank tag changes nothing in it.
  EXPECT_EQ(blank.UndoRecorder()->Pending(), (std::vector<Entry>{{&world.Thing(0), -2}}));
  blank.Perform();
  EXPECT_EQ(world.DocumentBytes(), before);

  TWorldActionOp action;
  // There is no context here, so the command has its target list alone to work from; an undo image
  // must come out all the same.
  action.InitValue(3, nullptr, 1, MakeTag("actn"));
  action.AddTarget(&world.Thing(2));
  action.Perform();
  EXPECT_EQ(world.DocumentBytes(), before);
  EXPECT_NE(action.UndoImage(), nullptr);
}

// A thing with a menu for "menu", kept in its colour block, and one for "what" (what a dialog
// works on), kept nowhere.
class TMenuThing : public TThing, public TMenuProperties {
 public:
  uint16_t GetMenuProperty(uint32_t, std::vector<TMenuEntry>&, int16_t&, void*) override {
    return 1;
  }
  void SetMenuProperty(uint32_t tag, const Str255& text) override {
    // The length of the text becomes the third colour component, so "four" stores 4 and the
    // document bytes differ from before.
    if (tag == MakeTag("menu")) SetColourProperty(kColour, RGB16Color{0, 0, static_cast<uint16_t>(text.Length())});
  }
  void ReportPropertyBlocks(uint32_t tag, uint16_t& found, BlockCallback blockCallback,
                            ObjectCallback objectCallback, void* blockContext,
                            void* objectContext) override {
    // Reports the colour block, since that is what SetMenuProperty alters. Without this the
    // command would save nothing and could not be undone.
    if (tag == MakeTag("menu")) return TThing::ReportPropertyBlocks(kColour, found, blockCallback,
                                                                    objectCallback, blockContext,
                                                                    objectContext);
    TThing::ReportPropertyBlocks(tag, found, blockCallback, objectCallback, blockContext,
                                 objectContext);
  }
};

// Undo is offered only for what was saved: a tag no target keeps in a named block, the world's
// own included (never saved whole), leaves a command that cannot be undone.
TEST_F(PropertyOpsTest, ACommandThatSavedNothingCannotBeUndone) {
  TStringPropertyOp unnamed;
  unnamed.InitValue(3, &world, 1, MakeTag("zzzz"), Str255("x"));
  unnamed.AddTarget(&world.Thing(0));
  unnamed.Perform();
  EXPECT_EQ(unnamed.CanUndo(), 0);
  // Saving nothing takes away the undo but not the change: the two answers are separate.
  EXPECT_EQ(unnamed.CausesChange(), 1);

  TNumberPropertyOp ofTheWorld;
  ofTheWorld.InitValue(3, &world, 1, MakeTag("zzzz"), 2.0);
  // The world is a link itself and so can be a target.
  ofTheWorld.AddTarget(&world);
  ofTheWorld.BeforePrepare();
  EXPECT_TRUE(ofTheWorld.UndoRecorder()->Pending().empty()) << "the world was saved whole";
  ofTheWorld.Perform();
  EXPECT_EQ(ofTheWorld.CanUndo(), 0);

  // Identifier 20 keeps clear of 2 to 4, which the default world has given out.
  auto& thing = world.Add<TMenuThing>(20);
  const auto before = world.DocumentBytes();
  TMenuPropertyOp stored;
  stored.InitValue(3, &world, MakeTag("menu"), Str255("four"));
  stored.AddTarget(&thing);
  stored.Perform();
  EXPECT_EQ(stored.CanUndo(), 1);
  EXPECT_EQ(stored.CausesChange(), 1);
  EXPECT_NE(world.DocumentBytes(), before);
  stored.Undo();
  EXPECT_EQ(world.DocumentBytes(), before);

  TMenuPropertyOp chooser;
  chooser.InitValue(3, &world, MakeTag("what"), Str255("four"));
  chooser.AddTarget(&thing);
  chooser.Perform();
  EXPECT_EQ(chooser.CanUndo(), 0);
  // Unlike the string command above, a menu command that saved nothing does not count as a change
  // either.
  EXPECT_EQ(chooser.CausesChange(), 0);
}

// A value every target holds already changes nothing stored: asked first, the command stops
// being undoable and causing a change, and applies nothing; one target that differs makes it a
// change for all.
TEST_F(PropertyOpsTest, AValueEveryTargetHoldsAlreadyChangesNothing) {
  const RGB16Color held = world.Thing(0).GetColour();
  const auto before = world.DocumentBytes();
  TColourPropertyOp same;
  same.InitValue(1601, &world, 1, kColour, held);
  same.AddTarget(&world.Thing(0));
  // Has to come before Perform, which then finds that there is nothing to apply.
  same.CheckEditFirst();
  EXPECT_EQ(same.CanUndo(), 0);
  EXPECT_EQ(same.CausesChange(), 0);
  same.Perform();
  EXPECT_EQ(world.DocumentBytes(), before);
  EXPECT_TRUE(world.changedNotices.empty()) << "the world heard of a change that was none";

  TColourPropertyOp mixed;
  mixed.InitValue(1601, &world, 1, kColour, held);
  mixed.AddTarget(&world.Thing(0));
  mixed.AddTarget(&world.Thing(1));
  // Thing 0 starts its colour with 0x1000 and thing 1 with 0x2000. The first holds the value
  // already, the second does not, so the command stays a change for both.
  mixed.CheckEditFirst();
  EXPECT_EQ(mixed.CanUndo(), 1);
  EXPECT_EQ(mixed.CausesChange(), 1);
  mixed.Perform();
  EXPECT_EQ(world.Thing(1).GetColour(), held);
  mixed.Undo();
  EXPECT_EQ(world.DocumentBytes(), before);

  // A tag no target answers, or one answered without a value, cannot be told held: it stays a
  // change.
  TStringPropertyOp unknown;
  unknown.InitValue(3, &world, 1, MakeTag("zzzz"), Str255());
  unknown.AddTarget(&world.Thing(0));
  unknown.CheckEditFirst();
  EXPECT_EQ(unknown.CausesChange(), 1);
  TSilentThing silent;
  silent.Initialize();
  // 0 is tried besides 7 because a variable that merely started at zero would otherwise pass for a
  // held value.
  for (const uint16_t value : {uint16_t{0}, uint16_t{7}}) {
    TShortPropertyOp unanswered;
    unanswered.InitValue(3, &world, 1, kSilent, value);
    unanswered.AddTarget(&silent);
    unanswered.CheckEditFirst();
    EXPECT_EQ(unanswered.CausesChange(), 1) << value;
  }
}

TEST_F(PropertyOpsTest, EachKindAnswersItsClassIdentity) {
  // Filled by emplace_back inside a lambda, because an initializer list would have to copy the
  // unique pointers.
  const std::vector<std::pair<std::unique_ptr<TObject>, int16_t>> kinds = [] {
    std::vector<std::pair<std::unique_ptr<TObject>, int16_t>> list;
    list.emplace_back(std::make_unique<TPropertyOp>(), 348);
    list.emplace_back(std::make_unique<TBlankTagOp>(), 362);
    list.emplace_back(std::make_unique<TTagActionOp>(), 350);
    list.emplace_back(std::make_unique<TWorldActionOp>(), 349);
    list.emplace_back(std::make_unique<TFlagPropertyOp>(), 352);
    list.emplace_back(std::make_unique<TChoicePropertyOp>(), 353);
    list.emplace_back(std::make_unique<TFormulaPropertyOp>(), 354);
    list.emplace_back(std::make_unique<TStringPropertyOp>(), 355);
    list.emplace_back(std::make_unique<TColourPropertyOp>(), 356);
    list.emplace_back(std::make_unique<TIntPropertyOp>(), 357);
    list.emplace_back(std::make_unique<TNumberPropertyOp>(), 358);
    list.emplace_back(std::make_unique<TPositionPropertyOp>(), 359);
    list.emplace_back(std::make_unique<TShortPropertyOp>(), 360);
    // The long kind shares 360 with the short one, so the class identity alone does not tell these
    // two apart.
    list.emplace_back(std::make_unique<TLongPropertyOp>(), 360);
    return list;
  }();
  for (const auto& [kind, id] : kinds) {
    EXPECT_EQ(kind->GetClassIDAt(0), id);
    EXPECT_TRUE(kind->IsMemberClass(559));
    EXPECT_TRUE(kind->IsMemberClass(295));
  }
}

}  // namespace
}  // namespace command_test
