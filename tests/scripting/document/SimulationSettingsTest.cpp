// How scripts set a world's simulation: the run settings on its engine, the view's scale, pause
// controls and force fields, each read back through the script and through the world.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "constraints/Field.h"
#include "model/world/QVDoc.h"
#include "scripting/document/APIDocument.h"
#include "scripting/objects/APICell.h"
#include "simulation/Engine.h"
#include "simulation/StopWhen.h"
#include "simulation/UnitHandler.h"
#include "tests/scripting/objects/ObjectScripts.h"

namespace {

// Drives a world's simulation settings through short scripts and compares what the script prints
// with what the C++ objects hold. The fixture fills the front document's world with an engine,
// units, pause controls and fields by way of Add, and keeps plain pointers to them; a test runs
// statements through With, then asks those pointers for values in the world's own units. Refusals
// are checked by error number and by saving the document before and after, and changes by undoing
// them through the command handler. A last test calls the document's script object directly, with
// no document behind it.
template <class T>
T& Add(TWorldDoc& world, int16_t identifier) {
  auto object = std::make_unique<T>();
  object->Initialize();
  object->SetIdentifier(identifier);
  // Taken before the move, which empties object; the reference stays good because the world takes
  // over the same heap object.
  T& added = *object;
  world.AdoptObject(std::move(object));
  return added;
}

// A document whose world has an engine, a unit handler, a pause-control holder and one object
// of each field; the program's command handler performs the changes.
class SimulationSettings : public ObjectScripts {
 protected:
  // The base SetUp must run first, because World() needs its document. The seven identifiers
  // differ so that the objects can be told apart in the world, which owns them; the members filled
  // here are plain pointers into it.
  void SetUp() override {
    ObjectScripts::SetUp();
    TWorldDoc& world = World();
    engine_ = &Add<TEngine>(world, 1);
    units_ = &Add<TWorldUnitHandler>(world, 2);
    pauses_ = &Add<TStopWhen>(world, 3);
    gravity_ = &Add<TGravCnstr>(world, 4);
    air_ = &Add<TAirCnstr>(world, 5);
    custom_ = &Add<TCustomCnstr>(world, 6);
    electric_ = &Add<TElectCnstr>(world, 7);
  }
  // Runs the body with d, the front document.
  std::string With(const std::string& body) {
    // Resume Next lets a script run on past a refused setter, and Err.Number then keeps that error
    // until Err.Clear or another error, so one Print at the end can report on several statements.
    return Run("Dim d As YBDocument\nSet d = YB.ActiveDocument\nOn Error Resume Next\n" + body);
  }
  // The document as a file holds it.
  std::string Saved() {
    const std::filesystem::path path = folder_ / "saved.yb";
    document_->WriteDocument(path.string());
    // Opened as binary so that the bytes come back unaltered and two saves can be compared
    // exactly.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  TEngine* engine_ = nullptr;
  TWorldUnitHandler* units_ = nullptr;
  TStopWhen* pauses_ = nullptr;
  TGravCnstr* gravity_ = nullptr;
  TAirCnstr* air_ = nullptr;
  TCustomCnstr* custom_ = nullptr;
  TElectCnstr* electric_ = nullptr;
};

TEST_F(SimulationSettings, IntegratorAndModeWordsAreLoweredAndUnknownOnesChangeNothing) {
  // The fourth-order word names no integrator here, so euler is still read after it; likewise
  // quick leaves the mode at custom. Neither raises an error, as the final 0 shows.
  EXPECT_EQ(With("d.Integrator = \"Euler\"\nPrint d.Integrator; \" \"; d.VariableIntegrationStep\n"
                 "d.Integrator = \"runge_kutta_4\"\nPrint d.Integrator\n"
                 "d.Integrator = \"KUTTA_MERSON\"\nPrint d.Integrator\n"
                 "d.SimulationMode = \"Custom\"\nPrint d.SimulationMode\n"
                 "d.SimulationMode = \"quick\"\nPrint d.SimulationMode; \" \"; Err.Number"),
            "euler False\neuler\nkutta_merson\ncustom\ncustom 0\n");
}

TEST_F(SimulationSettings, FastAndAccurateResetTheSettingsThatDependOnThem) {
  // Prints eleven values with nothing between them, so the expected lines are read in this order:
  // the integrator's word, then ten switches. Fast and accurate differ in four places: euler
  // against kutta_merson, the variable step, WarnInaccurate and WarnInconsistent.
  const std::string readAll =
      "Print d.Integrator; d.VariableIntegrationStep; d.AutoAnimationStep; "
      "d.AutoIntegratorError; d.AutoOverlapError; d.AutoAssemblyError; d.AutoSignificantDigits; "
      "d.WarnInaccurate; d.WarnOverlap; d.WarnInconsistent; d.WarnRedundant\n";
  EXPECT_EQ(With("d.SimulationMode = \"fast\"\n" + readAll + "d.SimulationMode = \"accurate\"\n" +
                 readAll + "Print d.SimulationMode"),
            "eulerFalseTrueTrueTrueTrueTrueTrueTrueFalseFalse\n"
            "kutta_mersonTrueTrueTrueTrueTrueTrueFalseTrueTrueFalse\naccurate\n");
}

TEST_F(SimulationSettings, SwitchesWarningsAndIntegersReachTheEngine) {
  // Turning off one automatic setting takes the mode from accurate to custom, since the settings
  // no longer match the named mode. For the significant digits 17 is the highest value taken: the
  // 0 and 18 that follow leave it in place.
  EXPECT_EQ(With("d.SimulationMode = \"accurate\"\nd.AutoOverlapError = False\n"
                 "Print d.AutoOverlapError; \" \"; d.SimulationMode\n"
                 "d.WarnRedundant = True\nPrint d.WarnRedundant\n"
                 "d.SignificantDigits = 17\nd.SignificantDigits = 0\nd.SignificantDigits = 18\n"
                 "Print d.SignificantDigits\nd.StepsPerFrame = 0\nPrint d.StepsPerFrame"),
            "False custom\nTrue\n17\n1\n");
  EXPECT_FALSE(engine_->Settings().autoOverlapError);
  EXPECT_EQ(engine_->Settings().significantDigits, 17);
}

TEST_F(SimulationSettings, NumbersCrossInTheDocumentsUnitsAndNonPositiveOnesAreRefused) {
  // The animation step has to be made fixed before it is read, because an automatic step reads as
  // the solver's and not as the 0.02 stored on the next line.
  engine_->SelectChoice(MakeTag("dtM/"));
  engine_->SetNumberProperty(MakeTag("dt_/"), 0.02);
  // The engine keeps seconds and metres while the script sees the chosen units. 0.02 s reads as 20
  // once the unit is milliseconds, and 50 is stored as 0.05 s; the 0 and -5 after it are refused,
  // so 50 is read back. An assembly error of 0.5 cm is stored as 0.005 m.
  EXPECT_EQ(With("Print d.AnimationStep\nd.TimeUnit = \"milliseconds\"\nPrint d.AnimationStep\n"
                 "d.AnimationStep = 50\nd.AnimationStep = 0\nd.AnimationStep = -5\n"
                 "Print d.AnimationStep\nd.DistanceUnit = \"centimeters\"\n"
                 "d.SimulationMode = \"custom\"\nd.AutoAssemblyError = False\n"
                 "d.AssemblyError = 0.5\nPrint d.AssemblyError"),
            "0.02\n20\n50\n0.5\n");
  EXPECT_DOUBLE_EQ(engine_->Settings().animationStep, 0.05);
  double assembly = 0.0;
  engine_->GetNumberProperty(MakeTag("asfx"), assembly, nullptr);
  EXPECT_DOUBLE_EQ(assembly, 0.005);
}

// The step read is the step the run takes: while it is automatic, the solver's, whatever fixed
// step a script gives; that one is taken once the step is made fixed. Steps per frame read what
// the run does: one while the step varies.
TEST_F(SimulationSettings, TheAnimationStepReadIsTheOneTheRunTakes) {
  // The setter succeeds and the value is stored, yet the read gives 1/30 s, shown as 0.0333,
  // because the automatic step is on. Switching it off below brings out the stored 0.02 without
  // setting it again.
  EXPECT_EQ(With("d.AnimationStep = 0.02\nPrint Err.Number; d.AutoAnimationStep; "
                 "Format(d.AnimationStep, \"0.0000\")\n"),
            "0True0.0333\n");
  EXPECT_DOUBLE_EQ(engine_->GetTimeStep(), 1.0 / 30.0);
  EXPECT_EQ(With("d.AutoAnimationStep = False\nPrint d.AnimationStep\n"), "0.02\n");
  EXPECT_DOUBLE_EQ(engine_->GetTimeStep(), 0.02);
  // The printed 10.02 is 1 followed by 0.02: while the integration step varies, the 4 steps per
  // frame are kept but read as 1. With a fixed step the 4 comes back, and the integration step is
  // the animation step shared among them, 0.02 / 4 = 0.005.
  EXPECT_EQ(With("d.VariableIntegrationStep = True\nd.StepsPerFrame = 4\nPrint d.StepsPerFrame; "
                 "d.IntegrationStep\nd.VariableIntegrationStep = False\n"
                 "Print d.StepsPerFrame; d.IntegrationStep"),
            "10.02\n40.005\n");
}

TEST_F(SimulationSettings, ScaleFactorAndViewWidthIgnoreWhatTheViewDialogRefuses) {
  // View width and scale are tied, so the refused widths are checked through the scale factor,
  // which has to stay at the 2 set first.
  EXPECT_EQ(With("d.ScaleFactor = 2\nd.ScaleFactor = 0\nd.ScaleFactor = -1\nd.ScaleFactor = 1e300\n"
                 "d.ScaleFactor = 1e-300\nPrint d.ScaleFactor\nd.ViewWidth = 1e-300\n"
                 "d.ViewWidth = 1e300\nPrint d.ScaleFactor"),
            "2\n2\n");
}

// A value the matching dialog refuses (or that would leave a run that moves nothing) is refused
// with 905; a value the member ignores by its definition is ignored without a word. Neither
// changes the document.
TEST_F(SimulationSettings, ValuesOutOfRangeChangeNothing) {
  World().SetViewWidth(400);  // a main view 400 pixels wide, whose width a script may set
  // Each row pairs a statement with the error it must leave. The rows with 0 are the values
  // ignored silently, so a member's rule can depend on the value: SkipFrames refuses 100 with 905
  // but ignores -4.
  const struct {
    const char* statement;
    const char* error;
  } rows[] = {
      {"d.DecimalDigits = 32000", "905"}, {"d.DecimalDigits = -3", "905"},
      {"d.DecimalDigits = 0", "905"},     {"d.StepsPerFrame = 0", "905"},
      {"d.StepsPerFrame = -5", "905"},    {"d.StepsPerFrame = 32767", "905"},
      {"d.AnimationStep = -1", "905"},    {"d.AnimationStep = 1e-300", "905"},
      {"d.IntegrationStep = 1e-300", "905"}, {"d.IntegratorError = 0", "905"},
      {"d.ScaleFactor = -2", "905"},      {"d.ScaleFactor = 1e300", "905"},
      {"d.ViewWidth = 0", "905"},         {"d.SkipFrames = 100", "905"},
      {"d.Tracking = 100", "905"},        {"d.SignificantDigits = 0", "0"},
      {"d.SkipFrames = -4", "0"},         {"d.Tracking = -9", "0"},
      {"d.Integrator = \"runge_kutta_4\"", "0"}, {"d.Gravity = \"sideways\"", "0"},
  };
  // Saved before the rows run, so the comparison at the end covers whatever the file holds and not
  // just the members named in the rows.
  const std::string before = Saved();
  // Starting the count from zero lets the check after the loop show that no refused value was
  // recorded as a change.
  document_->SetChangeCount(0);
  for (const auto& row : rows)
    EXPECT_EQ(With(std::string(row.statement) + "\nPrint Err.Number"),
              std::string(row.error) + "\n")
        << row.statement;
  EXPECT_EQ(document_->GetChangeCount(), 0);
  EXPECT_EQ(Saved(), before);
}

// A change taken is one command on the object it changes (the engine, a field, the pause
// controls, the units, the world's view): the document counts it and Undo gives it back.
TEST_F(SimulationSettings, ATakenChangeIsCountedAndUndoGivesItBack) {
  const struct {
    const char* set;
    const char* read;
    const char* after;
  } rows[] = {
      {"d.Integrator = \"euler\"", "d.Integrator", "euler"},
      {"d.StepsPerFrame = 7", "d.StepsPerFrame", "7"},
      {"d.AnimationStep = 0.25", "d.AnimationStep", "0.25"},
      {"d.Gravity = \"planetary\"", "d.Gravity", "planetary"},
      {"d.LinearGravityConst = 3", "d.LinearGravityConst", "3"},
      {"d.NewPauseControl", "d.PauseControlCount", "1"},
      {"d.DecimalDigits = 9", "d.DecimalDigits", "9"},
      {"d.DistanceUnit = \"feet\"", "d.DistanceUnit", "feet"},
      {"d.ScaleFactor = 2", "d.ScaleFactor", "2"},
      {"d.SkipFrames = 3", "d.SkipFrames", "3"},
  };
  // Fixed steps, so that the steps read back as they are kept.
  engine_->SelectChoice(MakeTag("LkT/"));
  engine_->SelectChoice(MakeTag("dtM/"));
  for (const auto& row : rows) {
    const std::string read = std::string("Print ") + row.read;
    // Read afresh for each row as printed text, so the value undo must restore need not be written
    // in the table. Since each row is undone before the next begins, the rows don't build on one
    // another.
    const std::string before = With(read);
    const int32_t changes = document_->GetChangeCount();
    EXPECT_EQ(With(std::string(row.set) + "\nPrint Err.Number\n" + read),
              std::string("0\n") + row.after + "\n")
        << row.set;
    // Asks for a rise and not for an exact step, so the row doesn't depend on how far the count
    // moves for one command.
    EXPECT_GT(document_->GetChangeCount(), changes) << row.set;
    commands_->UndoOrRedoLast();
    EXPECT_EQ(With(read), before) << row.set;
  }
}

TEST_F(SimulationSettings, WorldWithoutEngineHandlerOrFieldsAnswersTheStartValues) {
  // The new document becomes the active one, so the scripts no longer reach the objects the
  // fixture's pointers name. Words read as empty and numbers as 0, but the switches differ: the
  // variable step and WarnRedundant read True, electrostatics False. Cells and pause controls read
  // as Nothing.
  application_.NewDocument();
  EXPECT_EQ(With("d.Integrator = \"euler\"\nd.Gravity = \"linear\"\nd.DistanceUnit = \"feet\"\n"
                 "Print \"[\"; d.Integrator; d.SimulationMode; d.Gravity; d.UnitSystem; "
                 "d.DistanceUnit; d.DecimalFormat; \"]\"\n"
                 "Print d.VariableIntegrationStep; d.WarnRedundant; d.ElectrostaticsOn; "
                 "d.AnimationStep; d.SignificantDigits; d.PauseControlCount; d.DecimalDigits\n"
                 "Print d.ForceFieldFX Is Nothing; d.PauseControl(1) Is Nothing; Err.Number"),
            // The gravity setting is refused: this world has no gravity field to set.
            "[]\nTrueTrueFalse0000\nTrueTrue902\n");
}

// The count covers six controls, while PauseControl(6) is Nothing and the type of the sixth reads
// undefined. Numbers outside the held ones, 0 and 7, read as an empty word. Setting or deleting
// the sixth does nothing, so the count is still 6.
TEST_F(SimulationSettings, SixPauseControlsAreCountedButOnlyFiveAddressed) {
  EXPECT_EQ(
      With("For i = 1 To 6\nd.NewPauseControl\nNext\n"
           "Print d.PauseControlCount; d.PauseControl(5).Formula; \" \"; "
           "d.PauseControl(6) Is Nothing\n"
           "Print d.GetPauseControlType(5); \" \"; d.GetPauseControlType(6); \"[\"; "
           "d.GetPauseControlType(7); d.GetPauseControlType(0); \"]\"\n"
           "d.SetPauseControlType 6, \"stop\"\nd.DeletePauseControl 6\nPrint d.PauseControlCount"),
      "6time > 1.0 True\npause undefined[]\n6\n");
  // Asks the holder itself, which does reach the sixth control, to show that the script's "stop"
  // left its action at pause.
  EXPECT_EQ(pauses_->GetCondition(6)->action, kPauseActionPause);
}

// Unlike the field words, pause types are matched with their case: "Stop" leaves control 1 at
// pause, "stop" changes control 2. The word is passed by reference, and the overlong one comes
// back cut to 31 characters. Deleting control 1 makes the old control 2 the first, with its type
// and formula.
TEST_F(SimulationSettings, PauseTypesAreExactWordsAndDeletingMovesTheRestDown) {
  EXPECT_EQ(
      With("d.NewPauseControl\nd.NewPauseControl\nDim t As String\nt = \"Stop\"\n"
           "d.SetPauseControlType 1, t\nPrint d.GetPauseControlType(1)\n"
           "t = \"stop\"\nd.SetPauseControlType 2, t\nd.PauseControl(2).Formula = \"time > 2\"\n"
           "t = \"rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr\"\nd.SetPauseControlType 1, t\nPrint "
           "Len(t)\n"
           "d.DeletePauseControl 1\n"
           "Print d.PauseControlCount; d.GetPauseControlType(1); \" \"; d.PauseControl(1).Formula"),
      "pause\n31\n1stop time > 2\n");
}

// Capitals are accepted, but a shortened word or a leading blank is not, so gravity stays
// planetary. A word counts only for a field that has such a kind: "none" is one for air
// resistance, while the force field ignores it and stays pairwise.
TEST_F(SimulationSettings, FieldWordsSelectTheirKindsAndOthersChangeNothing) {
  EXPECT_EQ(
      With("d.Gravity = \"PLANETARY\"\nPrint d.Gravity\nd.Gravity = \"planet\"\n"
           "d.Gravity = \" linear\"\nPrint d.Gravity\n"
           "d.AirResistanceType = \"none\"\nPrint d.AirResistanceType\n"
           "d.AirResistanceType = \"High\"\nPrint d.AirResistanceType\n"
           "d.ForceFieldType = \"pairwise\"\nd.ForceFieldType = \"none\"\nPrint d.ForceFieldType\n"
           "d.ElectrostaticsOn = True\nPrint d.ElectrostaticsOn\n"
           "d.ElectrostaticsOn = False\nPrint d.ElectrostaticsOn; Err.Number"),
      "planetary\nplanetary\nnone\nhigh\npairwise\nTrue\nFalse0\n");
  EXPECT_EQ(gravity_->GetKind(), TGravCnstr::kPlanetary);
}

TEST_F(SimulationSettings, FieldConstantsCrossInTheDocumentsUnits) {
  // Set past the script in m/s², so the 981 the script reads in cm/s² shows the conversion. Its
  // 100 cm/s² is then stored as 1.0.
  gravity_->SetNumberProperty(kTagLineGravity, 9.81);
  EXPECT_EQ(
      With("d.DistanceUnit = \"centimeters\"\nPrint d.LinearGravityConst\n"
           "d.LinearGravityConst = 100\nd.AirResistanceVCoeff = 3\nPrint d.AirResistanceVCoeff"),
      "981\n3\n");
  EXPECT_DOUBLE_EQ(gravity_->GetLineGravity(), 1.0);
  double drag = 0.0;
  air_->GetNumberProperty(kTagAirLinearCoefficient, drag, nullptr);
  EXPECT_DOUBLE_EQ(drag, 300.0);  // kg/(cm s) shown: 3 of them are 300 kg/(m s)
}

TEST_F(SimulationSettings, CustomFieldCellsAreBoundToTheirFormulas) {
  // The Is test shows that two reads of ForceFieldT give the same cell object, not a new one for
  // each read.
  EXPECT_EQ(With("d.ForceFieldFX.Formula = \"2*3\"\nPrint d.ForceFieldFX.Formula; \" \"; "
                 "d.ForceFieldT Is d.ForceFieldT"),
            "2*3 True\n");
  // Looked up after the script has run, since it is the object the script used that is wanted. The
  // asserts stop the test before a null pointer is followed.
  auto* custom = static_cast<TAPIDispatcher*>(custom_->KeptAPIObject());
  ASSERT_NE(custom, nullptr);
  TFormula* torque =
      custom_->GetFormulaProperty(kTagCustomTorque, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(torque, nullptr);
  auto* cell = static_cast<TAPICell*>(torque->GetAPICell(custom));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Dimension(), kUnitFieldTorque);
}

// The null second argument makes a script object with no document. Asking it for a cell fails as a
// property that cannot be got, while the field word and the count fail as having no target.
TEST_F(SimulationSettings, AGoneDocumentRefusesCellsAsPropertiesAndTheRestAsGone) {
  TAPIDocument gone(&callLog_, nullptr, yb_);
  TAPIDispatcher* cell = nullptr;
  EXPECT_EQ(gone.GetForceFieldCell(kTagCustomForceX, &cell).code, kAPICannotGet);
  EXPECT_EQ(cell, nullptr);
  Str255 word;
  EXPECT_EQ(gone.GetFieldChoice(TFieldKind::kGravity, &word).code, kAPINoTarget);
  // Starts away from zero to show that the failing call still clears its result.
  int32_t count = 7;
  EXPECT_EQ(gone.GetPauseControlCount(&count).code, kAPINoTarget);
  EXPECT_EQ(count, 0);
}

}  // namespace
