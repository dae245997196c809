// The document object as scripts use it: each member reached by its id, the answers of a new
// world, the switches' ranges, the failures scripts are told of, and a document that closed.

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "basic/Engine.h"
#include "basic/Value.h"
#include "model/world/QVDoc.h"
#include "scripting/document/APIDocument.h"
#include "scripting/document/DocumentLibrary.h"
#include "tests/scripting/ScriptedProgram.h"

namespace {

using DocumentMembers = ScriptedProgram;

// The error a statement raises, as "number", or "0" when none.
std::string Caught(const std::string& statement) {
  // Err.Clear keeps an earlier statement's error from being counted for this one. The script
  // around it must have On Error Resume Next in force, or a failing statement would end the run
  // before its number is printed.
  return "Err.Clear\n" + statement + "\nPrint Err.Number\n";
}

// Error trapping starts only after YB.New, so a document that cannot be made fails the run instead
// of passing as an error of the body.
std::string WithDocument(const std::string& body) {
  return "Dim d As YBDocument\nSet d = YB.New()\nOn Error Resume Next\n" + body;
}

TEST_F(DocumentMembers, NewWorldAnswersItsNameFramesAndSettings) {
  EXPECT_EQ(Run(WithDocument("Print d.Name; \" \"; d.CurrentFrame; \" \"; d.HistoryFrames; \" \"; "
                             "d.SkipFrames; \" \"; d.Tracking; \" \"; d.ExportStartFrame")),
            "Untitled -1 0 1 0 0\n");
}

// 100 is refused as the dialogs refuse it: a world keeps at most 99 of either.
TEST_F(DocumentMembers, SkipFramesAndTrackingTakeOnlyTheirRanges) {
  // SkipFrames starts at 1, and 0, 101 and 100 all leave it there. Tracking takes 5, keeps it
  // through -1 and 101, and then takes 0, which SkipFrames refuses.
  EXPECT_EQ(Run(WithDocument("d.SkipFrames = 0\nPrint d.SkipFrames\nd.SkipFrames = 101\n"
                             "Print d.SkipFrames\nd.SkipFrames = 100\nPrint d.SkipFrames\n"
                             "d.Tracking = 5\nd.Tracking = -1\nPrint d.Tracking\nd.Tracking = 101\n"
                             "Print d.Tracking\nd.Tracking = 0\nPrint d.Tracking")),
            "1\n1\n1\n5\n5\n0\n");
}

// Seven statements give nine lines, because two of them also print an answer. The trailing space
// makes "circle " an unknown body, 904; NewPoint("x") gives Nothing without an error; both exports
// give 908; ImportDXF and Save give 900.
TEST_F(DocumentMembers, FailuresReachTheScriptWithTheirNumbers) {
  EXPECT_EQ(Run(WithDocument(Caught("Set b = d.NewBody(\"circle \")") +
                             Caught("Print d.NewPoint(\"x\") Is Nothing") +
                             Caught("d.ExportMeterData \"/tmp/never-written.txt\"") +
                             Caught("d.ExportDXF \"/tmp/never-written.dxf\", True") +
                             Caught("d.ImportDXF \"/tmp/drawing.dxf\"") +
                             Caught("Print d.ShowToolPalette") + Caught("d.Save"))),
            "904\nTrue\n0\n908\n908\n900\nFalse\n0\n900\n");
}

TEST_F(DocumentMembers, MeterDataOfAWorldWithoutMetersIsRefusedForThatCause) {
  // The process id keeps test runs going on at the same time from sharing the path.
  const std::string path = "/tmp/yb-no-meters-" + std::to_string(::getpid()) + ".dta";
  EXPECT_EQ(Run(WithDocument("d.ExportMeterData \"" + path +
                             "\"\nPrint Err.Number; \" \"; Err.Description")),
            "908 The export failed because the world has no meters to export.\n");
  // A refused export must leave no file behind.
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Bodies gives the same object each time it is asked for, while Selection and Objects are two
// objects even when both are empty. Err is not cleared in between, so the final 0 covers the
// lookups and the two calls with Nothing as well.
TEST_F(DocumentMembers, CollectionsAreMadeOnceAndLookupsFindNothingInAnEmptyWorld) {
  EXPECT_EQ(Run(WithDocument("Print d.Bodies Is d.Bodies; d.Selection Is d.Objects\n"
                             "Print d.Body(77) Is Nothing; d.Object(\"nobody\") Is Nothing\n"
                             "d.Select Nothing\nd.Delete Nothing\nPrint Err.Number")),
            "TrueFalse\nTrueTrue\n0\n");
}

// In the empty world Run(10) answers 0. Errors are not trapped here, so one raised by Run or Reset
// would end the script before its last line is printed.
TEST_F(DocumentMembers, RunAndResetLeaveTheChangeCountAsItWas) {
  application_.NewDocument();
  TQVDoc& document = *application_.front;
  document.SetChangeCount(0);
  EXPECT_EQ(Run("Dim d As YBDocument\nSet d = YB.ActiveDocument\nPrint d.Run(10)\nd.Run\n"
                "d.Reset\nPrint Err.Number"),
            "0\n0\n");
  EXPECT_EQ(document.GetChangeCount(), 0);
}

// While the world runs, Close is refused with 900 and the document stays in the list. Once it is
// idle Close succeeds, and each later use of d raises 901. The error comes before Print writes
// anything, so only the numbers appear.
TEST_F(DocumentMembers, CloseDuringARunFailsAndAClosedDocumentsObjectIsDead) {
  application_.NewDocument();
  TQVDoc* document = application_.front;
  document->World().SetRunState(kRunForward);
  EXPECT_EQ(Run("Dim d As YBDocument\nSet d = YB.ActiveDocument\nOn Error Resume Next\n" +
                Caught("d.Close") + "Print YB.Documents.Count"),
            "900\n1\n");
  // Without this the second script's Close would be refused like the first.
  document->World().SetRunState(kRunIdle);
  // Holding the Bodies collection in c makes the document close while a script still has one of
  // its child objects.
  EXPECT_EQ(Run("Dim d As YBDocument\nSet d = YB.ActiveDocument\nDim c As Object\nSet c = d.Bodies\n"
                "d.Close\nPrint YB.Documents.Count\nOn Error Resume Next\n" +
                Caught("Print d.Name") + Caught("Print d.CurrentFrame") + Caught("d.Run")),
            "0\n901\n901\n901\n");
}

// With closes false the application's CloseDocument answers false, which the script sees as 900;
// the document is still counted and d still answers its name. The application's destructor calls
// Close directly, so the switch does not hinder the cleanup.
TEST_F(DocumentMembers, ADocumentTheApplicationCannotCloseStaysAndTheScriptIsTold) {
  application_.NewDocument();
  application_.closes = false;
  EXPECT_EQ(Run("Dim d As YBDocument\nSet d = YB.ActiveDocument\nOn Error Resume Next\n" +
                Caught("d.Close") + "Print YB.Documents.Count; d.Name"),
            "900\n1Untitled\n");
}

// The calls pass no run context, so an id added to this list must be one that does nothing.
// 0x10001 has 1 in its low 16 bits: an id cut to 16 bits would be taken for member 1.
TEST_F(DocumentMembers, IdsAboveTheTableAndEmptyIdsDoNothing) {
  application_.NewDocument();
  auto* object = static_cast<TAPIDispatcher*>(application_.front->GetAPIDocument(yb_));
  ScriptFrame frame;
  frame.slots = {basic::Value::Integer(0), basic::Value::Object(object, -1)};
  frame.used = 2;
  for (uint32_t id : {29u, 30u, 50u, 195u, 196u, 198u, 199u, 200u, 201u, 0x10001u})
    DispatchYBDocument(nullptr, id, 1, &frame);
  // The result slot still has the type it was given, so none of the ids wrote an answer of another
  // type.
  EXPECT_EQ(frame.slots[0].type(), basic::Value::Integer(0).type());
}

// The values fit (id - 84) / 2 with the remainder dropped: 86 and 87 give 1, 88 gives 2, 108 and
// 109 give 12. Ids 85 and 110 lie just outside the pairs and give 0; by the formula alone 110
// would give 13.
TEST(DocumentUnitMembers, EachPairOfIdsServesOneQuantity) {
  EXPECT_EQ(UnitKindFromMethodId(85), 0);
  EXPECT_EQ(UnitKindFromMethodId(86), 1);
  EXPECT_EQ(UnitKindFromMethodId(87), 1);
  EXPECT_EQ(UnitKindFromMethodId(88), 2);
  EXPECT_EQ(UnitKindFromMethodId(108), 12);
  EXPECT_EQ(UnitKindFromMethodId(109), 12);
  EXPECT_EQ(UnitKindFromMethodId(110), 0);
}

}  // namespace
