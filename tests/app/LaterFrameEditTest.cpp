// Changes made while the spring-and-pin world shows a frame past its start never make that frame
// its start: the spring constant's slider moved there goes to the run without an undo record,
// and frame 0 shows the slider's first value again; a property a run reads asks first and is
// dropped (a gear's ratio too), one no run reads (a colour, a name, a unit) goes ahead and keeps
// the run; a change dropped there leaves the one before it to undo; a script's change, a Collide
// or a Delete given back there asks as well, and so does Convert. A mass typed into the
// selection's Properties dialog there and answered Yes goes to the world's start. At the start,
// the slider moved in a reopened world forgets the frames the document kept.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bodies/BodyTags.h"
#include "bodies/lines/Line.h"
#include "bodies/Shapes.h"
#include "constraints/CollisionGroup.h"
#include "constraints/Gear.h"
#include "constraints/ObjectConverter.h"
#include "constraints/Springs.h"
#include "core/ClassRegistry.h"
#include "inout/gadgets/GadgetFinishing.h"
#include "inout/inputs/Input.h"
#include "model/MenuProperty.h"
#include "model/command/CommandHandler.h"
#include "model/command/FormulaPropertyOp.h"
#include "model/command/PropertyOps.h"
#include "model/world/WorldDeleteCommand.h"
#include "model/world/WorldEditCheck.h"
#include "model/world/WorldHost.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"
#include "tests/app/SampleFixture.h"
#include "tests/app/SketchFixture.h"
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
  EXPECT_EQ(host_.asked, std::vector<int16_t>{kTypeInRecordedWorldAlert});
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
  EXPECT_EQ(host_.asked, std::vector<int16_t>{kTypeInRecordedWorldAlert});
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
  ASSERT_EQ(host_.asked, std::vector<int16_t>{kTypeInRecordedWorldAlert});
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

// Sketch lines made into a curved slot at a later frame would put a constraint into the world's
// start that the recorded run never held: the conversion asks first. No keeps the run and the lines;
// Yes posts the reset and converts nothing, leaving Convert to be chosen again at the start.
TEST_F(LaterFrameEditTest, ConvertAtALaterFrameAsksAndNeitherAnswerConverts) {
  TObjectConverter* converter = nullptr;
  TLineHandler* lines = nullptr;
  for (TLink* object : World().Objects()) {
    if (IsKindOfSafe(object, TObjectConverter::kClassID))
      converter = static_cast<TObjectConverter*>(object);
    if (IsKindOfSafe(object, TLineHandler::kClassID)) lines = static_cast<TLineHandler*>(object);
  }
  ASSERT_NE(converter, nullptr) << "the sample has no converter";
  ASSERT_NE(lines, nullptr) << "the sample has no line handler";
  World().DeselectAll();
  const auto sketch = [&](int16_t identifier, TVector from, TVector to) {
    std::unique_ptr<TLine> line(static_cast<TLine*>(CreateObjectByTag(kLineTag)));
    line->Initialize();
    line->SetIdentifier(identifier);
    line->SetEndPoint1(from, 0);
    line->SetEndPoint2(to, 1);
    TLine& added = *line;
    World().AdoptObject(std::move(line));
    lines->AdoptChild(added);
    World().Select(&added);
  };
  sketch(90, {2.0, 3.0}, {5.0, 3.0});
  sketch(91, {5.0, 3.0}, {5.0, 5.0});
  RunToLaterFrame();
  const size_t objects = World().Objects().size();
  const auto convert = [&] {
    bool handled = false;
    std::unique_ptr<TCommandCore> command =
        converter->DoObjectMenuCommand(TObjectConverter::kCmdLinesToCurve, handled);
    ASSERT_NE(command, nullptr);
    app_.Commands().PerformQueuedCommand(command.release());
  };
  const auto unconverted = [&] {
    return World().FindObject(90) != nullptr && World().FindObject(91) != nullptr &&
           World().Objects().size() == objects;
  };

  ASSERT_NO_FATAL_FAILURE(convert());
  EXPECT_EQ(host_.asked, std::vector<int16_t>{kEditRecordedWorldAlert});
  EXPECT_TRUE(unconverted()) << "No converted the lines";
  EXPECT_EQ(World().CurrentFrame(), kLater);
  EXPECT_EQ(World().LastFrame(), kLater);
  EXPECT_EQ(host_.posted, nullptr) << "No posted a reset";

  host_.answer = true;
  ASSERT_NO_FATAL_FAILURE(convert());
  EXPECT_EQ(host_.asked.size(), 2u);
  EXPECT_TRUE(unconverted()) << "Yes converted the lines";
  ASSERT_NE(host_.posted, nullptr) << "Yes posted no reset";
  app_.Commands().PerformQueuedCommand(host_.posted.release());
  EXPECT_EQ(World().CurrentFrame(), 0);
  EXPECT_TRUE(unconverted()) << "the reset converted the lines";

  World().DeselectAll();
  World().Select(World().FindObject(90));
  World().Select(World().FindObject(91));
  ASSERT_NO_FATAL_FAILURE(convert());
  EXPECT_EQ(host_.asked.size(), 2u) << "Convert at the start asked";
  EXPECT_FALSE(unconverted()) << "Convert at the start did not convert";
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
  EXPECT_EQ(host_.asked, std::vector<int16_t>{kTypeInRecordedWorldAlert});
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

// The selection's Properties dialog over the running program, at a later frame of the sample's
// run. A value typed there asks when its field loses the focus; Yes takes the world back to its
// start while that field still handles the loss, and the panels the reset rebuilds must leave it
// whole under its handler.
class LaterFramePropertiesTest : public SketchFixture {
 protected:
  static constexpr int16_t kSelectionProperties = 1600;

  static std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassName(window, name, sizeof name);
    return name;
  }
  // The label of a field: the nearest static text before it, without its mark and colon.
  static std::string LabelOf(HWND field) {
    for (HWND sibling = GetWindow(field, GW_HWNDPREV); sibling != nullptr;
         sibling = GetWindow(sibling, GW_HWNDPREV)) {
      if (ClassOf(sibling) != "Static") continue;
      std::string text = GetWindowTextString(sibling);
      std::erase(text, '&');
      if (!text.empty() && text.back() == ':') text.pop_back();
      if (!text.empty()) return text;
    }
    return "";
  }
  // The shown edit field of the window, panels included, whose label is the one given.
  static HWND FieldLabelled(HWND parent, const std::string& label) {
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      if (IsWindowVisible(child) == 0) continue;
      if (ClassOf(child) == "Edit" && LabelOf(child) == label) return child;
      if (HWND inner = FieldLabelled(child, label)) return inner;
    }
    return nullptr;
  }
  // Replaces the text of the focused field as a user does: End, Shift+Home, the characters.
  static void TypeOver(const std::string& text) {
    InjectKeyStroke(VK_END);
    InjectKey(VK_SHIFT, true);
    InjectKeyStroke(VK_HOME);
    InjectKey(VK_SHIFT, false);
    for (const char c : text) InjectCharacter(static_cast<uint8_t>(c));
  }
  double BoxMass() { return dynamic_cast<TMass*>(world_->FindObject(kBoxId))->GetMass(); }
};

TEST_F(LaterFramePropertiesTest, YesToAMassTypedInTheDialogTakesItAtTheStart) {
  world_->RunToFrame(kLater, nullptr);
  world_->ShowFrame(kLater, 1);
  world_->DeselectAll();
  world_->Select(world_->FindObject(kBoxId));
  ASSERT_EQ(BoxMass(), 1.0);
  int32_t questions = 0;
  int32_t step = 0;
  bool found = false;
  bool stuck = false;
  SetIdleScript([&] {
    if (GetMessageBoxWindow() != nullptr) {
      ++questions;
      InjectKeyStroke('Y');
      return true;
    }
    switch (step++) {
      case 0:
        if (HWND field = FieldLabelled(GetActiveWindow(), "Mass"); field != nullptr) {
          found = true;
          InjectClick(field, POINT{3, 3});
        }
        break;
      case 1:
        TypeOver("2");
        InjectKeyStroke(VK_TAB);
        break;
      case 2:
        InjectKeyStroke(VK_RETURN);
        break;
      default:
        if (step > 6) {
          stuck = true;
          PostQuitMessage(0);
        } else {
          InjectKeyStroke(VK_ESCAPE);
        }
    }
    return true;
  });
  Command(kSelectionProperties);
  SetIdleScript(nullptr);
  ASSERT_TRUE(found) << "the dialog shows no mass field";
  EXPECT_FALSE(stuck) << "the dialog did not close";
  EXPECT_EQ(questions, 1);
  EXPECT_LE(world_->LastFrame(), 0) << "Yes did not take the world to its start";
  EXPECT_EQ(BoxMass(), 2.0) << "the mass typed was lost";
}

}  // namespace
