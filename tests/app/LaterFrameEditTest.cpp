// Changes made while the spring-and-pin world shows a frame past its start never make that frame
// its start: the spring constant's slider moved there goes to the run without an undo record,
// and frame 0 shows the slider's first value again; a property a run reads asks first and is
// dropped (a gear's ratio too), one no run reads (a colour, a name, a unit) goes ahead and keeps
// the run; a change dropped there leaves the one before it to undo; a script's change, a Collide
// or a Delete given back there asks as well. At the start, the slider moved in a reopened world
// forgets the frames the document kept.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bodies/BodyTags.h"
#include "bodies/Shapes.h"
#include "constraints/CollisionGroup.h"
#include "constraints/Gear.h"
#include "constraints/Springs.h"
#include "inout/gadgets/GadgetFinishing.h"
#include "inout/inputs/Input.h"
#include "model/MenuProperty.h"
#include "model/command/CommandHandler.h"
#include "model/command/FormulaPropertyOp.h"
#include "model/command/PropertyOps.h"
#include "model/world/WorldDeleteCommand.h"
#include "model/world/WorldEditCheck.h"
#include "model/world/WorldHost.h"
#include "tests/app/SampleFixture.h"
#include "tools/samples/SampleWorlds.h"

namespace {

using namespace sample_worlds;

constexpr int16_t kSliderId = 90;
constexpr int16_t kLater = 10;
// The body dialog's number, under which its fields change a body.
constexpr int16_t kBodyDialog = 10410;
// The world's own dialogs: its simulation settings, its numbers and units, and its view.
constexpr int16_t kSettingsDialog = 1005;
constexpr int16_t kUnitsDialog = 1014;
constexpr int16_t kViewDialog = 1077;

class TAskingHost : public TWorldHost {
 public:
  bool AskYesNo(int16_t alert) override {
    asked.push_back(alert);
    return answer;
  }
  void PostCommand(TCommandCore* command) override { posted.reset(command); }
  std::vector<int16_t> asked;
  bool answer = false;
  // The last command posted (a Yes posts the reset), kept for the test to perform.
  std::unique_ptr<TCommandCore> posted;
};

class LaterFrameEditTest : public SampleFixture {
 protected:
  void SetUp() override {
    SampleFixture::SetUp();
    document_ = Open(kSpringAndPinFile);
    World().SetHost(&host_);
    auto made = std::make_unique<TInput>();
    made->Initialize();
    made->SetIdentifier(kSliderId);
    slider_ = made.get();
    World().AdoptObject(std::move(made));
    slider_->ResizeFromCorner(kCornerBottomRight, MacPoint(128, 20));
    auto* spring = dynamic_cast<TLSpring*>(World().FindObject(kSpringId));
    ASSERT_NE(spring, nullptr);
    ASSERT_TRUE(FinishInputControls(TSpringBase::kCommandConstantInput, *slider_, nullptr, spring));
    ASSERT_EQ(slider_->GetValue(), 100.0);
  }
  void TearDown() override {
    app_.Commands().DropAllCommands();
    document_.reset();
    std::filesystem::remove(saved_);
    SampleFixture::TearDown();
  }
  TWorldDoc& World() { return document_->World(); }
  double BoxX() {
    return dynamic_cast<TRectangle*>(World().FindObject(kBoxId))->PositionX()->GetValue();
  }
  // A press on the slider's track a quarter along, and its release there.
  void DragSlider() {
    const MacRect track = slider_->GetTrackRect();
    const MacPoint at(static_cast<int16_t>(track.left + (track.right - track.left) / 4),
                      static_cast<int16_t>((track.top + track.bottom) / 2));
    slider_->TrackClick(0, at, true);
    slider_->TrackClick(2, at, true);
  }
  void RunToLaterFrame() {
    World().RunToFrame(kLater, nullptr);
    World().ShowFrame(kLater, 1);
  }
  // The world's property op of the body dialog, performed as the application performs it.
  void Perform(std::unique_ptr<TPropertyOp> op) {
    op->AddTarget(World().FindObject(kBoxId));
    app_.Commands().PerformQueuedCommand(op.release());
  }

  TAskingHost host_;
  std::unique_ptr<TQVDoc> document_;
  TInput* slider_ = nullptr;
  std::filesystem::path saved_ = std::filesystem::temp_directory_path() /
                                 ("yb-later-frame-" + std::to_string(::getpid()) + ".yb");
};

TEST_F(LaterFrameEditTest, ASliderMovedAtALaterFrameGoesToTheRunAndFrameZeroShowsItsFirstValue) {
  const double start = BoxX();
  RunToLaterFrame();
  DragSlider();
  const double moved = slider_->GetValue();
  ASSERT_LT(moved, 50.0);
  EXPECT_FALSE(app_.Commands().PerformNextQueued()) << "the change made an undo record";
  World().RunToFrame(kLater + 5, nullptr);
  World().ShowFrame(kLater + 5, 1);
  EXPECT_EQ(World().LastFrame(), kLater + 5);
  EXPECT_EQ(slider_->GetValue(), moved);
  World().ShowFrame(0, 1);
  EXPECT_EQ(BoxX(), start);
  EXPECT_EQ(slider_->GetValue(), 100.0);
  World().ShowFrame(kLater + 5, 1);
  EXPECT_EQ(slider_->GetValue(), moved);
}

TEST_F(LaterFrameEditTest, AtALaterFrameAMassAsksFirstAndAColourGoesAheadKeepingTheRun) {
  RunToLaterFrame();
  auto mass = std::make_unique<TNumberPropertyOp>();
  mass->InitValue(kBodyDialog, &World(), 1, body_tags::kTagMass, 5.0);
  Perform(std::move(mass));
  EXPECT_EQ(host_.asked, std::vector<int16_t>{kEditRecordedWorldAlert});
  EXPECT_EQ(dynamic_cast<TMass*>(World().FindObject(kBoxId))->GetMass(), 1.0);

  auto colour = std::make_unique<TColourPropertyOp>();
  colour->InitValue(kBodyDialog, &World(), 1, MakeTag("colr"), RGB16Color{0xFFFF, 0, 0});
  Perform(std::move(colour));
  EXPECT_EQ(host_.asked.size(), 1u) << "a colour asked";

  auto name = std::make_unique<TStringPropertyOp>();
  name->InitValue(kBodyDialog, &World(), 1, MakeTag("name"), Str255("Crate"));
  Perform(std::move(name));
  EXPECT_EQ(host_.asked.size(), 1u) << "a name asked";
  EXPECT_TRUE(dynamic_cast<TMass*>(World().FindObject(kBoxId))->GetName() == Str255("Crate"));
  EXPECT_EQ(World().CurrentFrame(), kLater);
  EXPECT_EQ(World().LastFrame(), kLater);
}

// The world's own dialogs give each of their fields to the world, its engine and its units
// alike: a unit, the digits shown or the view's scale changed there reach no run, though the
// engine is among the targets; a run setting there asks.
TEST_F(LaterFrameEditTest, TheWorldsDisplaySettingsAtALaterFrameGoAheadAndItsRunSettingsAsk) {
  RunToLaterFrame();
  const auto perform = [this](std::unique_ptr<TPropertyOp> op) {
    for (TLink* target : {static_cast<TLink*>(&World()), World().GetEngineObject(),
                          World().GetUnitHandler()})
      op->AddTarget(target);
    app_.Commands().PerformQueuedCommand(op.release());
  };
  constexpr uint32_t kDistanceUnit = MakeTag("un_D");
  auto* units = dynamic_cast<TMenuProperties*>(World().GetUnitHandler());
  ASSERT_NE(units, nullptr);
  std::vector<TMenuEntry> entries;
  int16_t chosen = -1;
  ASSERT_NE(units->GetMenuProperty(kDistanceUnit, entries, chosen, nullptr), 0);
  ASSERT_GE(entries.size(), 2u);
  const int16_t other = chosen == 0 ? 1 : 0;
  auto unit = std::make_unique<TMenuPropertyOp>();
  unit->InitValue(kUnitsDialog, &World(), kDistanceUnit, entries[other].text);
  perform(std::move(unit));
  auto digits = std::make_unique<TIntPropertyOp>();
  digits->InitValue(kUnitsDialog, &World(), 1, MakeTag("  ##"), 7);
  perform(std::move(digits));
  auto scale = std::make_unique<TNumberPropertyOp>();
  scale->InitValue(kViewDialog, &World(), 1, MakeTag("zSca"), 2.0);
  perform(std::move(scale));
  EXPECT_TRUE(host_.asked.empty()) << host_.asked.size() << " of them asked";
  units->GetMenuProperty(kDistanceUnit, entries, chosen, nullptr);
  EXPECT_EQ(chosen, other);
  EXPECT_EQ(World().CurrentFrame(), kLater);
  EXPECT_EQ(World().LastFrame(), kLater);

  auto steps = std::make_unique<TIntPropertyOp>();
  steps->InitValue(kSettingsDialog, &World(), 1, MakeTag("spfr"), 7);
  perform(std::move(steps));
  EXPECT_EQ(host_.asked, std::vector<int16_t>{kEditRecordedWorldAlert});
}

// A script's change carries no command number; giving it back at a later frame is the user's
// edit all the same, and must not put one body back to its start among the run's frame.
TEST_F(LaterFrameEditTest, AScriptsChangeGivenBackAtALaterFrameAsksFirstAndIsKept) {
  auto mass = std::make_unique<TFormulaPropertyOp>();
  const TFormula five(5.0);
  mass->InitValue(0, &World(), 1, body_tags::kTagMass, &five);
  Perform(std::move(mass));
  auto* box = dynamic_cast<TMass*>(World().FindObject(kBoxId));
  ASSERT_EQ(box->GetMass(), 5.0);
  RunToLaterFrame();
  const double later = BoxX();

  app_.Commands().UndoOrRedoLast();
  EXPECT_EQ(host_.asked, std::vector<int16_t>{kEditRecordedWorldAlert});
  EXPECT_EQ(box->GetMass(), 5.0);
  EXPECT_EQ(BoxX(), later);
  EXPECT_EQ(World().CurrentFrame(), kLater);
  EXPECT_EQ(World().LastFrame(), kLater);
}

// A change refused at a later frame is asked about before the application commits its last
// command: the change made before it can still be given back (the menus keep it as well).
TEST_F(LaterFrameEditTest, AChangeRefusedAtALaterFrameLeavesTheOneBeforeToUndo) {
  const TFormula five(5.0), seven(7.0);
  auto mass = std::make_unique<TFormulaPropertyOp>();
  mass->InitValue(kBodyDialog, &World(), 1, body_tags::kTagMass, &five);
  Perform(std::move(mass));
  RunToLaterFrame();
  auto refused = std::make_unique<TFormulaPropertyOp>();
  refused->InitValue(kBodyDialog, &World(), 1, body_tags::kTagMass, &seven);
  Perform(std::move(refused));
  ASSERT_EQ(host_.asked, std::vector<int16_t>{kEditRecordedWorldAlert});
  ASSERT_EQ(dynamic_cast<TMass*>(World().FindObject(kBoxId))->GetMass(), 5.0);

  ASSERT_NE(app_.Commands().LastCommandOf(World().GetDocument()), nullptr)
      << "the refused change committed the one before it";
  app_.Commands().UndoOrRedoLast();
  EXPECT_EQ(host_.asked.size(), 2u) << "giving back the change before did not ask";
}

// Yes to giving a change back at a later frame resets the world and leaves the undo to be chosen
// again, as the question says and as giving back a Delete or a Collide does: the Undo chosen again
// at the start then takes the change back, where an undo already made would be redone.
TEST_F(LaterFrameEditTest, AChangeGivenBackAfterYesWaitsToBeChosenAgain) {
  const TFormula five(5.0);
  auto mass = std::make_unique<TFormulaPropertyOp>();
  mass->InitValue(kBodyDialog, &World(), 1, body_tags::kTagMass, &five);
  Perform(std::move(mass));
  auto* box = dynamic_cast<TMass*>(World().FindObject(kBoxId));
  RunToLaterFrame();
  host_.answer = true;

  app_.Commands().UndoOrRedoLast();
  EXPECT_EQ(host_.asked, std::vector<int16_t>{kEditRecordedWorldAlert});
  EXPECT_EQ(box->GetMass(), 5.0) << "Yes gave the change back without its being chosen again";
  ASSERT_NE(host_.posted, nullptr) << "Yes posted no reset";
  app_.Commands().PerformQueuedCommand(host_.posted.release());
  EXPECT_EQ(World().CurrentFrame(), 0);

  app_.Commands().UndoOrRedoLast();
  EXPECT_EQ(host_.asked.size(), 1u) << "Undo at the start asked";
  EXPECT_EQ(box->GetMass(), 1.0) << "Undo chosen again did not take the change back";
}

// A script deletes without a command, so the change made before stays the last command with a
// target that has gone: giving it back must not look at that target.
TEST_F(LaterFrameEditTest, AChangeWhoseTargetWentIsGivenBackWithoutLookingAtIt) {
  auto mass = std::make_unique<TFormulaPropertyOp>();
  const TFormula five(5.0);
  mass->InitValue(kBodyDialog, &World(), 1, body_tags::kTagMass, &five);
  Perform(std::move(mass));
  TLink* box = World().FindObject(kBoxId);
  World().Deselect(box);
  World().RemoveObject(box);
  RunToLaterFrame();

  app_.Commands().UndoOrRedoLast();
  EXPECT_EQ(host_.asked, std::vector<int16_t>{kEditRecordedWorldAlert});
  EXPECT_EQ(World().FindObject(kBoxId), nullptr);
  EXPECT_EQ(World().CurrentFrame(), kLater);

  World().ShowFrame(0, 1);
  app_.Commands().UndoOrRedoLast();
  EXPECT_EQ(host_.asked.size(), 1u);
  EXPECT_EQ(World().FindObject(kBoxId), nullptr) << "given back at the start";
}

// Which pairs collide is the solver's to take: Collide undone at a later frame asks first and is
// dropped, so the run stays recorded with the pair that collided in it; at the start Undo goes
// ahead.
TEST_F(LaterFrameEditTest, CollideUndoneAtALaterFrameAsksFirstAndIsKept) {
  TCollisionGroup* group = nullptr;
  for (TLink* object : World().Objects())
    if (IsKindOfSafe(object, TCollisionGroup::kClassID))
      group = static_cast<TCollisionGroup*>(object);
  ASSERT_NE(group, nullptr) << "the sample has no collision group";
  TLink* box = World().FindObject(kBoxId);
  TLink* wheel = World().FindObject(kWheelId);
  World().Select(box);
  World().Select(wheel);
  bool handled = false;
  app_.Commands().PerformQueuedCommand(group->DoObjectMenuCommand(kCmdCollide, handled).release());
  ASSERT_EQ(group->Applies(box, wheel), 1);
  RunToLaterFrame();

  app_.Commands().UndoOrRedoLast();
  EXPECT_EQ(host_.asked, std::vector<int16_t>{kEditRecordedWorldAlert});
  EXPECT_EQ(group->Applies(box, wheel), 1) << "undone at a later frame";
  EXPECT_EQ(World().LastFrame(), kLater);

  World().ShowFrame(0, 1);
  app_.Commands().UndoOrRedoLast();
  EXPECT_EQ(host_.asked.size(), 1u);
  EXPECT_EQ(group->Applies(box, wheel), 0) << "not undone at the start";
}

// A body deleted at the start and given back at a later frame would stand in a run recorded
// without it: that Undo asks first and is dropped too.
TEST_F(LaterFrameEditTest, ADeleteUndoneAtALaterFrameAsksFirstAndIsKept) {
  World().DeselectAll();
  World().Select(World().FindObject(kBoxId));
  app_.Commands().PerformQueuedCommand(new TWorldDeleteCommand(World()));
  ASSERT_EQ(World().FindObject(kBoxId), nullptr);
  RunToLaterFrame();

  app_.Commands().UndoOrRedoLast();
  EXPECT_EQ(host_.asked, std::vector<int16_t>{kEditRecordedWorldAlert});
  EXPECT_EQ(World().FindObject(kBoxId), nullptr) << "given back at a later frame";
  EXPECT_EQ(World().LastFrame(), kLater);

  World().ShowFrame(0, 1);
  app_.Commands().UndoOrRedoLast();
  EXPECT_NE(World().FindObject(kBoxId), nullptr) << "not given back at the start";
}

TEST_F(LaterFrameEditTest, ASliderMovedAtTheStartOfAReopenedWorldForgetsItsFrames) {
  RunToLaterFrame();
  document_->WriteDocument(saved_.string());
  document_ = std::make_unique<TQVDoc>();
  document_->ReadDocument(saved_.string());
  slider_ = dynamic_cast<TInput*>(World().FindObject(kSliderId));
  ASSERT_NE(slider_, nullptr);
  World().ShowFrame(0, 1);
  ASSERT_EQ(World().LastFrame(), kLater);
  DragSlider();
  EXPECT_TRUE(app_.Commands().PerformNextQueued());
  EXPECT_LE(World().LastFrame(), 0) << "the frames of the old constant stayed";
}

// The gear train's first pair: the ratio follows the radii (2). The run reads the ratio through
// the gear's contact points, whose records the gear writes, though the gear keeps it in a block
// of the document alone; its colour and its name no run reads.
class LaterFrameGearTest : public SampleFixture {
 protected:
  static constexpr int16_t kGearId = 20;
  // The Properties dialog's number, under which its fields change the selection.
  static constexpr int16_t kPropertiesDialog = 1600;

  void SetUp() override {
    SampleFixture::SetUp();
    document_ = Open(gear_train::kFile);
    World().SetHost(&host_);
    gear_ = dynamic_cast<TGear*>(World().FindObject(kGearId));
    ASSERT_NE(gear_, nullptr);
    ASSERT_TRUE(gear_->IsRatioAutomatic());
    ASSERT_EQ(gear_->Ratio().GetValue(), 2.0);
    World().RunToFrame(kLater, nullptr);
    World().ShowFrame(kLater, 1);
  }
  void TearDown() override {
    app_.Commands().DropAllCommands();
    document_.reset();
    SampleFixture::TearDown();
  }
  TWorldDoc& World() { return document_->World(); }
  void Perform(std::unique_ptr<TPropertyOp> op) {
    op->AddTarget(gear_);
    app_.Commands().PerformQueuedCommand(op.release());
  }
  void ExpectTheRunKept() {
    EXPECT_EQ(World().CurrentFrame(), kLater);
    EXPECT_EQ(World().LastFrame(), kLater);
  }

  TAskingHost host_;
  std::unique_ptr<TQVDoc> document_;
  TGear* gear_ = nullptr;
};

TEST_F(LaterFrameGearTest, ARatioTypedAtALaterFrameAsksAndNoKeepsTheRunAndTheRatio) {
  auto ratio = std::make_unique<TFormulaPropertyOp>();
  const TFormula three(3.0);
  ratio->InitValue(kPropertiesDialog, &World(), 1, kTagGearRatio, &three);
  Perform(std::move(ratio));
  EXPECT_EQ(host_.asked, std::vector<int16_t>{kEditRecordedWorldAlert});
  EXPECT_EQ(gear_->Ratio().GetValue(), 2.0);
  EXPECT_TRUE(gear_->IsRatioAutomatic());
  ExpectTheRunKept();
}

TEST_F(LaterFrameGearTest, AColourAndANameAtALaterFrameGoAheadKeepingTheRun) {
  const RGB16Color red{0xFFFF, 0, 0};
  auto colour = std::make_unique<TColourPropertyOp>();
  colour->InitValue(kPropertiesDialog, &World(), 1, MakeTag("colr"), red);
  Perform(std::move(colour));
  auto name = std::make_unique<TStringPropertyOp>();
  name->InitValue(kPropertiesDialog, &World(), 1, MakeTag("name"), Str255("Drive"));
  Perform(std::move(name));
  EXPECT_TRUE(host_.asked.empty()) << "what is shown of the gear asked";
  EXPECT_EQ(gear_->GetColour(), red);
  EXPECT_TRUE(gear_->GetName() == Str255("Drive"));
  ExpectTheRunKept();
}

}  // namespace
