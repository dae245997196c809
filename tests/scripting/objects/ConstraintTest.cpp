// YBConstraint: kind names, settings clamped or matched to their words, quantities as cells,
// end points, and the members of an object whose constraint went.

#include <gtest/gtest.h>

#include "bodies/Polygon.h"
#include "bodies/Table.h"
#include "bodies/points/Point.h"
#include "constraints/CurvedSlot.h"
#include "constraints/Field.h"
#include "constraints/Forces.h"
#include "constraints/Pin.h"
#include "constraints/Pistons.h"
#include "constraints/Ropes.h"
#include "constraints/Springs.h"
#include "scripting/objects/APIConstraint.h"
#include "tests/scripting/objects/ObjectScripts.h"

namespace {

// Scripts find the constraints by Objects.Constraint(n), which counts constraints alone; the
// points made with them do not shift that number.
class Constraints : public ObjectScripts {
 protected:
  // A constraint of the kind between new points at (0, 0) and (3, 4), in the world.
  template <class Kind>
  Kind* Between() {
    // The order matters to the tests: the points enter the world before the constraint, which
    // makes it item 3 in an empty world. The point attached first is its TopPoint, the second its
    // BasePoint.
    TPoint* a = Adopt(std::make_unique<TPoint>());
    TPoint* b = Adopt(std::make_unique<TPoint>());
    // The sides 3 and 4 give a distance of exactly 5, so the current length can be compared as
    // printed text.
    b->SetWorldPosition(TVector3(3.0, 4.0));
    Kind* constraint = Adopt(std::make_unique<Kind>());
    constraint->AttachObject(a);
    constraint->AttachObject(b);
    return constraint;
  }
};

TEST_F(Constraints, KindsExponentsAndCellsOfASpringAndARope) {
  // K and Field are two names for one cell, hence the True. The exponent is clamped to the range
  // -5 to 5 without an error: 9 becomes 5 and -12 becomes -5.
  TLSpring* spring = Between<TLSpring>();
  EXPECT_EQ(
      Run("Dim c As YBConstraint\nSet c = Objects.Constraint(1)\n"
          "Print c.Kind; Objects.Item(3).Kind; c.K Is c.Field; c.DamperK Is Nothing\n"
          "c.Exponent = 9\nPrint c.Exponent;\nc.Exponent = -12\nPrint c.Exponent\n"
          "Print c.PointCount; c.TopPoint Is Objects.Point(1); c.BasePoint Is Objects.Point(2)\n"
          "Print c.CurrentLength"),
      "springconstraintTrueFalse\n5-5\n2TrueTrue\n5\n");
  // The clamped value is what the spring itself holds, not just what the script is shown.
  EXPECT_EQ(spring->GetExponent(), -5);
  TLRope* rope = Between<TLRope>();
  rope->SetType(TLRope::kRope);
  // Now three points are attached, and with the type kRope the kind reads "pulley". Changing the
  // type below turns it into "separator" though the points stay the same.
  rope->AttachObject(Adopt(std::make_unique<TPoint>()));
  EXPECT_EQ(Run("Print Objects.Constraint(2).Kind; Objects.Constraint(2).Length Is Nothing"),
            "pulleyFalse\n");
  rope->SetType(TLRope::kSeparator);
  EXPECT_EQ(Run("Print Objects.Constraint(2).Kind"), "separator\n");
}

TEST_F(Constraints, MembersOfOtherKindsFailWithTheirCodes) {
  Between<TPin>();
  // Reading the exponent of a pin is no failure: it gives 0, and the second line is the error
  // number, also 0. Setting it fails with 902.
  EXPECT_EQ(Caught("Print Objects.Constraint(1).Kind; Objects.Constraint(1).Exponent"),
            "pin0\n0\n");
  EXPECT_EQ(Caught("Objects.Constraint(1).Exponent = 2"), "902\n");
  // The code depends on the member: a cell the pin lacks and the closed flag give 903, while the
  // drive's word and the vertex count give 901.
  EXPECT_EQ(Caught("Print Objects.Constraint(1).K Is Nothing"), "903\n");
  EXPECT_EQ(Caught("Print Objects.Constraint(1).MotorType"), "901\n");
  EXPECT_EQ(Caught("Print Objects.Constraint(1).VertexCount"), "901\n");
  EXPECT_EQ(Caught("Print Objects.Constraint(1).ClosedSlot"), "903\n");
  // A pin has no drive: a drive set on it is ignored, and leaves no command to undo.
  TCommandCore* const last = commands_->GetLastCommand();
  EXPECT_EQ(Caught("Objects.Constraint(1).MotorType = \"position\""), "0\n");
  // Comparing the pointers shows that no new command took the place of the last one.
  EXPECT_EQ(commands_->GetLastCommand(), last);
}

TEST_F(Constraints, DriveWordsAreMatchedWithoutCaseAndUnknownWordsChooseTheFirst) {
  TLPiston* piston = Between<TLPiston>();
  // "LENGTH" is found without regard to case and read back in the list's own spelling. MotorType
  // then reads "rotation", so both members show one stored setting, each in its own words.
  // "lengthy" is no match, although it begins with one, and gives the first word, "force".
  EXPECT_EQ(Run("Dim c As YBConstraint\nSet c = Objects.Constraint(1)\n"
                "c.ActuatorType = \"LENGTH\"\nPrint c.ActuatorType; \" \"; c.MotorType\n"
                "c.ActuatorType = \"lengthy\"\nPrint c.ActuatorType"),
            "length rotation\nforce\n");
  // Starts at a value other than the expected one, so the 0 below has to come from the piston.
  uint16_t drive = 9;
  piston->GetShortProperty(MakeTag("kres"), drive, nullptr);
  EXPECT_EQ(drive, 0);
  // Set to the drive it has, nothing changes and no command is made.
  TCommandCore* const last = commands_->GetLastCommand();
  EXPECT_EQ(Run("Objects.Constraint(1).ActuatorType = \"force\""), "");
  EXPECT_EQ(commands_->GetLastCommand(), last);
}

TEST_F(Constraints, ACurvedSlotsSplinePointsAreEditedWithinTheirRangeAndReadBack) {
  TTable* table = Adopt(std::make_unique<TTable>());
  for (const TVector& p : {TVector(0, 0), TVector(1, 1), TVector(2, 0), TVector(3, 1)})
    table->AppendPoint(p);
  TCurvedSlot* slot = Adopt(std::make_unique<TCurvedSlot>());
  // The slot now edits this table of four points. GetVertex 0 raises nothing and leaves zeros.
  // Position 6 is passed over, as 5 is the last place to add at; adding there gives "542", the
  // count and the new point. Deleting 9 does nothing, deleting 1 twice leaves three points, and
  // the next deletion fails with 905.
  slot->SetPointTable(table);
  EXPECT_EQ(
      Run("Dim c As YBConstraint\nSet c = Objects.Constraint(1)\nDim x As Double, y As Double\n"
          "c.GetVertex 0, x, y\nPrint c.Kind; c.VertexCount; x; y\n"
          "c.AddVertex 6, 9, 9\nc.AddVertex 5, 4, 2\nc.GetVertex 5, x, y\nPrint c.VertexCount; x; "
          "y\n"
          "c.DeleteVertex 9\nc.DeleteVertex 1\nc.DeleteVertex 1\nOn Error Resume Next\n"
          "c.DeleteVertex 1\nPrint Err.Number; c.VertexCount\nOn Error GoTo 0\n"
          "c.ClosedSlot = True\nPrint c.ClosedSlot;\nc.ClosedSlot = False\nPrint c.ClosedSlot"),
      "curvedslot400\n542\n9053\nTrueFalse\n");
  // The two deletions at position 1 took (0, 0) and (1, 1), so the point added as the fifth is now
  // the third.
  EXPECT_EQ(slot->GetPointTable()->GetPoint(3), TVector(4, 2));
}

TEST_F(Constraints, ACurvedSlotsNewPointIsOneUndoableStepAndOneItCannotHoldIsRefused) {
  TTable* table = Adopt(std::make_unique<TTable>());
  for (const TVector& p : {TVector(0, 0), TVector(1, 1), TVector(2, 0)}) table->AppendPoint(p);
  TCurvedSlot* slot = Adopt(std::make_unique<TCurvedSlot>());
  slot->SetPointTable(table);
  EXPECT_EQ(Run("Objects.Constraint(1).AddVertex 1, 0.25, 0.5"), "");
  ASSERT_EQ(table->GetCount(), 4);
  // The new point goes before the old first one, which moves to position 2.
  EXPECT_EQ(table->GetPoint(1), TVector(0.25, 0.5));
  // Undone, the curve is as it was: no copy of a neighbour is left half made.
  commands_->GetLastCommand()->Undo();
  ASSERT_EQ(table->GetCount(), 3);
  EXPECT_EQ(table->GetPoint(1), TVector(0, 0));
  commands_->GetLastCommand()->Redo();
  EXPECT_EQ(table->GetPoint(1), TVector(0.25, 0.5));

  // Coordinates no curve can hold change nothing; the script hears why.
  const int32_t changes = document_->GetChangeCount();
  // Both coordinates are tried, both signs, and both inserting and appending: position 5 is the
  // place after the last of the four points. 1E16 is far smaller than the others and is still
  // beyond the range.
  for (const char* call : {"AddVertex 1, 1E300, 0.2", "AddVertex 5, 0.2, -1E300",
                           "AddVertex 2, 1E16, 0"}) {
    EXPECT_EQ(Caught(std::string("Objects.Constraint(1).") + call), "905\n") << call;
  }
  EXPECT_EQ(table->GetCount(), 4);
  EXPECT_EQ(document_->GetChangeCount(), changes);
  // The script's error number is the one report; no failure is shown besides it.
  EXPECT_TRUE(failures_.errors.empty());
  // The point table's cells keep the same range.
  slot->SetNumberProperty(point_ref::Make(point_ref::kHotFrame, 2, true), 1e300);
  // Position 2 holds the point that was first before the insertion. It has to keep (0, 0): the
  // number beyond the range is dropped, not clamped to the nearest limit.
  EXPECT_EQ(table->GetPoint(2), TVector(0, 0));
  double value = 0.0;
  double lowest = 0.0;
  double highest = 0.0;
  int32_t kind = 0;
  ASSERT_EQ(slot->GetRangedNumber(point_ref::Make(point_ref::kHotFrame, 2, false), value, lowest,
                                  highest, kind),
            1);
  // The limits themselves are not fixed here, just that they are narrower than the number refused
  // above.
  EXPECT_LT(highest, 1e300);
  EXPECT_GT(lowest, -1e300);
}

TEST_F(Constraints, TheCollectionLeavesTheWorldsFieldsOutAndNoConstraintOfTheUsers) {
  // The field enters the world before the spring, so a collection that counted it would give 2 and
  // put the spring at position 2.
  Adopt(std::make_unique<TFieldCnstr>());
  TLSpring* spring = Between<TLSpring>();
  TAPIConstraintCollection constraints(&callLog_, &World(), documentObject_);
  // Starts at -1, so the 1 below has to be written by Count.
  int32_t count = -1;
  constraints.Count(&count);
  EXPECT_EQ(count, 1);
  TAPIDispatcher* item = nullptr;
  constraints.Item(1, &item);
  EXPECT_EQ(item, ScriptObjectOf(spring));
  // item still points at the spring's object from the call before, so the null shows that a
  // position past the end clears the result.
  constraints.Item(2, &item);
  EXPECT_EQ(item, nullptr);
}

TEST_F(Constraints, AConstraintThatWentFailsInEveryMember) {
  TLSpring* spring = Between<TLSpring>();
  auto* object = static_cast<TAPIConstraint*>(ScriptObjectOf(spring));
  // The object has to be fetched and held while the spring is in the world; after RemoveObject the
  // test does not touch the spring again.
  object->AddRef();
  World().RemoveObject(spring);
  Str63 kind;
  // The named members report the missing target, whereas the general GetCell and SetFlag below
  // report that they cannot get or set.
  EXPECT_EQ(object->GetTypeName(kind).code, kAPINoTarget);
  bool on = false;
  EXPECT_EQ(object->GetAlwaysActive(on).code, kAPINoTarget);
  int16_t exponent = 0;
  EXPECT_EQ(object->GetExponent(exponent).code, kAPINoTarget);
  TAPICell* cell = nullptr;
  EXPECT_EQ(
      object->GetCell(TTwoPointConstraint::kClassID, MakeTag("a___"), kAPICannotGet, 11, &cell)
          .code,
      kAPICannotGet);
  EXPECT_EQ(object->SetFlag(TForce::kClassID, MakeTag("loCk"), true).code, kAPICannotSet);
  object->Release();
}

}  // namespace
