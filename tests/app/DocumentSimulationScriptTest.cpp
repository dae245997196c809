// A document's simulation set by its script object over the program's own default world: the
// run settings, units, gravity and a pause control act on the run, are filed with the document
// and read back when it is opened again; new constraints are named by their kind words.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/TApp.h"
#include "constraints/CurvedSlot.h"
#include "constraints/Field.h"
#include "constraints/Gear.h"
#include "constraints/Slot.h"
#include "model/command/DocumentInUse.h"
#include "model/world/QVDoc.h"
#include "model/world/WorldEditCheck.h"
#include "model/world/WorldHost.h"
#include "scripting/document/APIDocument.h"
#include "scripting/host/Application.h"
#include "scripting/objects/APIConstraint.h"
#include "simulation/Engine.h"
#include "tools/samples/SampleBuilder.h"

namespace {

// Sets up a document's simulation through its script object, then checks the settings by running
// the world and by saving the document and opening it again. Most tests work on the document made
// in setup; those that need a document read from a file hold it in a second slot under the same
// root. Small helpers read the text properties and run to the end, so that the same questions can
// be put to either document. Constraint words are checked against the class, points and angles of
// what they make, and a host that answers questions shows what happens to changes at a later
// frame.
class DocumentSimulationScript : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.LoadResourceDlls();
    app_.InitUnits();
    root_ = new TAPIApplication(&log_, nullptr);
    SetLiveObjectRoot(root_);
    InstallDocumentScriptObjects();
    document_ = std::make_unique<TQVDoc>();
    object_ = Object(*document_);
  }
  // Both documents go before the root their script objects were made under, and the root before
  // the units and resources of the application.
  void TearDown() override {
    reopened_.reset();
    document_.reset();
    delete root_;
    std::filesystem::remove(path_);
    app_.TermUnits();
    app_.FreeResourceDlls();
  }
  TAPIDocument* Object(TQVDoc& document) {
    return static_cast<TAPIDocument*>(document.GetAPIDocument(root_));
  }
  // Takes the getter as a member pointer, so one helper serves the text properties that are read
  // through a Str63 and can ask any document's object.
  static std::string Word(APIResult (TAPIDocument::*get)(Str63*), TAPIDocument& object) {
    Str63 word;
    EXPECT_EQ((object.*get)(&word).code, 0);
    return word.Chars();
  }
  static std::string Unit(TAPIDocument& object, int16_t quantity) {
    Str63 word;
    EXPECT_EQ(object.GetUnit(quantity, &word).code, 0);
    return word.Chars();
  }
  // Separate from Word because this getter also needs the kind of field and fills a Str255.
  static std::string Gravity(TAPIDocument& object) {
    Str255 word;
    EXPECT_EQ(object.GetFieldChoice(TFieldKind::kGravity, &word).code, 0);
    return word.Chars();
  }
  // Runs to the end; answers the frame the run stopped at.
  static int16_t RunToEnd(TAPIDocument& object) {
    int16_t failed = -1;
    EXPECT_EQ(object.Run(false, 0, &failed).code, 0);
    EXPECT_EQ(failed, 0);
    int16_t frame = 0;
    object.GetCurrentFrame(&frame);
    return frame;
  }

  TApp app_;
  TAPICallLog log_;
  TAPIApplication* root_ = nullptr;
  std::unique_ptr<TQVDoc> document_;
  // Empty unless a test reads a document from a file.
  std::unique_ptr<TQVDoc> reopened_;
  TAPIDocument* object_ = nullptr;
  std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                ("yb-simulation-script-" + std::to_string(::getpid()) + ".yb");
};

TEST_F(DocumentSimulationScript, SettingsActOnTheRunAndComeBackWithTheDocument) {
  TAPIDispatcher* body = nullptr;
  ASSERT_EQ(object_->NewBody(Str31("circle"), &body).code, 0);
  // A gravity field that is off until the script chooses its kind.
  TGravCnstr& gravity = sample_worlds::AddGravity(document_->World(), 900, 901, 9.81);
  // Turned off first, so that the script's later choice of linear is what switches it on and the
  // value read back from the file cannot be a leftover of the setup.
  gravity.SelectChoice(kTagGravNone);
  ASSERT_EQ(Gravity(*object_), "none");
  ASSERT_EQ(object_->SetSimulationMode(Str63("accurate")).code, 0);
  object_->SetUnit(1, Str63("centimeters"));
  object_->SetUnit(3, Str63("milliseconds"));
  object_->SetFieldChoice(TFieldKind::kGravity, Str63("linear"));
  object_->NewPauseControl();
  // Pause controls are addressed by number, counted from 1; this is the one just made.
  object_->SetPauseControlType(1, Str31("stop"));
  ASSERT_EQ(Gravity(*object_), "linear");
  int32_t count = 0;
  object_->GetPauseControlCount(&count);
  ASSERT_EQ(count, 1);

  // The run stops at the first frame whose time passes 1 s.
  const int16_t stopped = RunToEnd(*object_);
  const double step = document_->World().GetEngine()->TimeStep();
  // Frame n is at time n times the step, so these two lines pin the stop to one frame. With a step
  // of 0.03, frame 34 at 1.02 passes 1 s and frame 33 at 0.99 does not.
  EXPECT_GT(stopped * step, 1.0);
  EXPECT_LE((stopped - 1) * step, 1.0);
  double animationStep = 0.0;
  object_->GetRunNumber(MakeTag("dt_/"), 0x100000, &animationStep);
  // The engine's step is in seconds while the script reads in the unit chosen above, hence the
  // factor of 1000: a step of 0.05 reads as 50.
  EXPECT_NEAR(animationStep, step * 1000.0, 1e-9);  // read in milliseconds

  // Saved without results, so the reopened document has to compute its run again from the settings
  // alone.
  ASSERT_EQ(object_->SaveAs(Str255(path_.c_str()), 0).code, 0);
  reopened_ = std::make_unique<TQVDoc>();
  reopened_->ReadDocument(path_.string());
  TAPIDocument& again = *Object(*reopened_);
  EXPECT_EQ(Word(&TAPIDocument::GetSimulationMode, again), "accurate");
  // This test never names an integrator or a unit system. It set the accurate mode and two single
  // units, and these are the words the document must then give.
  EXPECT_EQ(Word(&TAPIDocument::GetIntegrator, again), "kutta_merson");
  EXPECT_EQ(Unit(again, 1), "centimeters");
  EXPECT_EQ(Unit(again, 3), "milliseconds");
  EXPECT_EQ(Word(&TAPIDocument::GetUnitSystem, again), "custom");
  EXPECT_EQ(Gravity(again), "linear");
  again.GetPauseControlCount(&count);
  EXPECT_EQ(count, 1);
  Str63 type;
  again.GetPauseControlType(1, &type);
  EXPECT_EQ(std::string(type.Chars()), "stop");
  // Stopping at the same frame shows that the filed settings also act on the run, beyond reading
  // back as the same words.
  EXPECT_EQ(RunToEnd(again), stopped);
}

TEST_F(DocumentSimulationScript, ConstraintKindWordsMustMatchWhole) {
  TAPIDispatcher* made = nullptr;
  // A trailing blank, one letter too many, a mere beginning, the first part of a longer word, and
  // a good word repeated to 36 characters: all must be refused, with nothing made.
  for (const char* word :
       {"spring ", "springs", "spr", "rotary", "springspringspringspringspringspring"}) {
    const APIResult result = object_->NewConstraint(Str31(word), &made);
    EXPECT_EQ(result.code, kAPIBadParameter) << word;
    EXPECT_EQ(result.subcode, kAPIUnknownWord) << word;
    EXPECT_EQ(made, nullptr);
  }
}

}  // namespace

namespace {

TEST_F(DocumentSimulationScript, EachKindWordMakesItsConstraintWithItsPoints) {
  // One row: the word a script gives, the type name expected back, and how many points the
  // constraint must have attached.
  struct Kind {
    const char* word;
    const char* type;
    int32_t points;
    // A gear's contact constraint and contact points.
    int32_t companions = 0;
  };
  // Several words may lead to one type, as the three for a rotational spring do. Rows that leave
  // out the last number get 0 companions.
  const Kind kinds[] = {{"pin", "pin", 2},
                        {"SquarePin", "squarepin", 2},
                        {"spring", "spring", 2},
                        {"RSpring", "rotationalspring", 2},
                        {"rotationalspring", "rotationalspring", 2},
                        {"ROTSPRING", "rotationalspring", 2},
                        {"damper", "damper", 2},
                        {"rdamper", "rotationaldamper", 2},
                        {"rotdamper", "rotationaldamper", 2},
                        {"rotationaldamper", "rotationaldamper", 2},
                        {"springdamper", "springdamper", 2},
                        {"rod", "rod", 2},
                        {"rope", "rope", 2},
                        {"sep", "separator", 2},
                        {"separator", "separator", 2},
                        {"force", "force", 2},
                        {"torque", "torque", 2},
                        {"actuator", "actuator", 2},
                        {"motor", "motor", 2},
                        {"pulley", "pulley", 3},
                        {"gear", "gear", 2, 3}};
  for (const Kind& kind : kinds) {
    // Set back for each row, so that the check at the end of the loop reads 1 for this constraint
    // alone.
    document_->SetChangeCount(0);
    const size_t before = document_->World().Objects().size();
    TAPIDispatcher* made = nullptr;
    ASSERT_EQ(object_->NewConstraint(Str31(kind.word), &made).code, 0) << kind.word;
    ASSERT_NE(made, nullptr) << kind.word;
    Str63 type;
    static_cast<TAPIConstraint*>(made)->GetTypeName(type);
    EXPECT_EQ(std::string(type.Chars()), kind.type) << kind.word;
    auto* constraint = static_cast<TCnstr*>(made->target());
    EXPECT_EQ(constraint->AttachedCount(), kind.points) << kind.word;
    // The world grows by the constraint, its points and its companions: 1 + 2 = 3 for a pin, 1 + 3
    // = 4 for a pulley, 1 + 2 + 3 = 6 for a gear.
    EXPECT_EQ(document_->World().Objects().size(), before + 1 + kind.points + kind.companions)
        << kind.word;
    if (auto* gear = dynamic_cast<TGear*>(constraint)) {
      EXPECT_NE(gear->GetContact(), nullptr);
      ASSERT_NE(gear->GetSecondContactPoint(), nullptr);
      // Attached counts from 0, so this is the gear's second point, the one its second contact
      // point must refer to.
      EXPECT_EQ(gear->GetSecondContactPoint()->GetAttachedPoint(), gear->Attached()[1]);
    }
    // Making a constraint counts as one change, however many objects came with it.
    EXPECT_EQ(document_->GetChangeCount(), 1) << kind.word;
  }
}

TEST_F(DocumentSimulationScript, ANewCurvedSlotRunsThroughThreePointsOnTheDiagonal) {
  TAPIDispatcher* made = nullptr;
  ASSERT_EQ(object_->NewConstraint(Str31("CurvedSlot"), &made).code, 0);
  ASSERT_NE(made, nullptr);
  auto* slot = dynamic_cast<TCurvedSlot*>(static_cast<TLink*>(made->target()));
  ASSERT_NE(slot, nullptr);
  // The spacing is the default size for this world, so the three points are (0, 0), (s, s) and
  // (2s, 2s). ControlPoint counts from 1, hence the i - 1 below.
  const double s = TAPIDocument::DefaultObjectSize(document_->World());
  ASSERT_EQ(slot->ControlPointCount(), 3);
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_NEAR(slot->ControlPoint(i).x, (i - 1) * s, 1e-12) << i;
    EXPECT_NEAR(slot->ControlPoint(i).y, (i - 1) * s, 1e-12) << i;
  }
}

TEST_F(DocumentSimulationScript, SlotWordsMakeHorizontalOrVerticalSlotsKeyedOrNot) {
  // Words without a direction give a horizontal slot at angle 0, and the vertical ones a quarter
  // turn. The keyed words differ from the plain ones in the lock, not in the angle.
  const struct {
    const char* word;
    bool keyed;
    double angle;
  } slots[] = {{"slot", false, 0.0},
               {"hslot", false, 0.0},
               {"horizontalslot", false, 0.0},
               {"vslot", false, M_PI / 2},
               {"verticalslot", false, M_PI / 2},
               {"keyedslot", true, 0.0},
               {"keyedhslot", true, 0.0},
               {"KeyedVSlot", true, M_PI / 2}};
  for (const auto& slot : slots) {
    TAPIDispatcher* made = nullptr;
    ASSERT_EQ(object_->NewConstraint(Str31(slot.word), &made).code, 0) << slot.word;
    auto* made_slot = dynamic_cast<TSlot*>(static_cast<TLink*>(made->target()));
    ASSERT_NE(made_slot, nullptr) << slot.word;
    EXPECT_EQ(made_slot->IsLocked() != 0, slot.keyed) << slot.word;
    EXPECT_NEAR(made_slot->SlotAngle(), slot.angle, 1e-12) << slot.word;
  }
}

}  // namespace

namespace {

// Answers every question alike (No unless told), and notes what it was asked.
class TAnswering : public TWorldHost {
 public:
  // Notes the alert before answering, so the list has one entry for each question, in the order
  // they came.
  bool AskYesNo(int16_t alert) override {
    asked.push_back(alert);
    return answer;
  }
  std::vector<int16_t> asked;
  // Can be changed between calls; the test below starts with No and switches to Yes.
  bool answer = false;
};

// The document's file as Save As writes it.
std::string SavedBytes(TAPIDocument& object, const std::filesystem::path& path) {
  // Saves without results, so the bytes compared are those of the world and its settings, not of
  // the recorded frames.
  EXPECT_EQ(object.SaveAs(Str255(path.c_str()), 0).code, 0);
  // Binary mode keeps the stream from translating line ends, so the comparison is of the exact
  // bytes on disk.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// At a later frame of the pendulum, a script's change of what the run reads asks first; No fails
// the call as a whole (the script hears error 900) and the world stays as it was saved.
TEST_F(DocumentSimulationScript, AChangeAtALaterFrameAsksAndNoLeavesTheWorldAsSaved) {
  reopened_ = std::make_unique<TQVDoc>();
  reopened_->ReadDocument((std::filesystem::path(YB_SAMPLES_DIR) / "pendulum.yb").string());
  TAPIDocument& pendulum = *Object(*reopened_);
  TAnswering host;
  reopened_->World().SetHost(&host);
  int16_t failed = -1;
  // Records frames and leaves the world at a later one, without which the setters would have no
  // reason to ask.
  ASSERT_EQ(pendulum.Run(true, 30, &failed).code, 0);
  const int16_t later = reopened_->World().CurrentFrame();
  ASSERT_GT(later, 0);
  // Taken after the run and before the first setter, as the state that the refused changes must
  // leave untouched.
  const std::string saved = SavedBytes(pendulum, path_);

  // Stored as functions so that each change is made inside the loop, under a TScriptCall of its
  // own.
  const std::pair<const char*, std::function<APIResult()>> setters[] = {
      {"Gravity", [&] { return pendulum.SetFieldChoice(TFieldKind::kGravity, Str63("none")); }},
      {"LinearGravityConst",
       [&] {
         return pendulum.SetFieldNumber(TFieldKind::kGravity, kTagLineGravity, kUnitAcceleration,
                                        1);
       }},
      {"Integrator", [&] { return pendulum.SetIntegrator(Str63("euler")); }},
      {"StepsPerFrame", [&] { return pendulum.SetStepsPerFrame(4); }},
  };
  for (const auto& [name, set] : setters) {
    // A new one for each setter, so that a refusal noted for one cannot pass for a refusal of the
    // next.
    const TScriptCall sent;
    set();
    EXPECT_TRUE(sent.Refused()) << name << " was not refused";
  }
  // Each setter asked exactly once, and each with the same alert.
  EXPECT_EQ(host.asked, std::vector<int16_t>(std::size(setters), kScriptInRecordedWorldAlert));
  EXPECT_EQ(reopened_->World().CurrentFrame(), later);
  EXPECT_EQ(SavedBytes(pendulum, path_), saved);

  // Yes takes the world back to its start, and the call fails all the same: the value it carries
  // may have been read at the later frame. The change is not made.
  host.answer = true;
  int16_t steps = 0;
  // The present value is read first so that the new one, three higher, is sure to differ from it;
  // otherwise an unchanged value at the end would prove nothing.
  ASSERT_EQ(pendulum.GetStepsPerFrame(&steps).code, 0);
  {
    const TScriptCall sent;
    pendulum.SetStepsPerFrame(static_cast<int16_t>(steps + 3));
    EXPECT_TRUE(sent.WentToStart());
  }
  // One more question than the four before, so the change was asked about once.
  EXPECT_EQ(host.asked.size(), std::size(setters) + 1);
  EXPECT_EQ(reopened_->World().CurrentFrame(), 0);
  int16_t kept = 0;
  ASSERT_EQ(pendulum.GetStepsPerFrame(&kept).code, 0);
  // The world went back to its start, but the number of steps is still the old one.
  EXPECT_EQ(kept, steps);
}

}  // namespace
