// YBBody and YBCell: a body's kind, quantities as cells in display units, changes made as one
// undoable command each, and the outline of polygons.

#include <gtest/gtest.h>

#include "bodies/Background.h"
#include "bodies/BodyTags.h"
#include "bodies/CurvedPolygon.h"
#include "bodies/Polygon.h"
#include "bodies/Shapes.h"
#include "bodies/Table.h"
#include "model/Formula.h"
#include "scripting/objects/APIBody.h"
#include "scripting/objects/APICell.h"
#include "simulation/UnitHandler.h"
#include "tests/scripting/objects/ObjectScripts.h"

namespace {

using namespace body_tags;

// The helpers read the world's objects directly, beneath the script objects, so a test can tell
// what a script was shown from what was really stored.
class Bodies : public ObjectScripts {
 protected:
  // The value is in the world's own units, not the display units a cell uses. The object must have
  // the property, since the result is used without a check for null.
  static double Quantity(TLink* object, uint32_t tag) {
    return object->GetFormulaProperty(tag, nullptr, nullptr, nullptr, nullptr)->GetValue();
  }
  static std::string Text(TLink* object, uint32_t tag) {
    Str255 text;
    object->GetFormulaProperty(tag, nullptr, nullptr, nullptr, nullptr)->GetText(text);
    return text.Chars();
  }
  // A polygon of the vertices, in the world.
  template <class Kind = TPolygon>
  Kind* Polygon(std::initializer_list<TVector> vertices) {
    // The table goes into the world first, but Objects.Body(1) is still the polygon, because that
    // index counts bodies alone. The vertices keep the order of the list, and scripts number them
    // from 1.
    TTable* table = Adopt(std::make_unique<TTable>());
    for (const TVector& vertex : vertices)
      table->AppendPoint(vertex);
    Kind* polygon = Adopt(std::make_unique<Kind>());
    polygon->SetCentroidValid(1);
    polygon->LinkVertexTable(table);
    return polygon;
  }
};

TEST_F(Bodies, KindsNameTheShapeAndShapeMembersCheckTheReceiver) {
  Adopt(std::make_unique<TOval>());
  Adopt(std::make_unique<TRectangle>());
  // Print joins its items without spaces, so the first line is "circle" and then "body": the
  // body's own kind is its shape, while the same object taken from the plain collection names its
  // class. PX compared with itself is True because both reads give the same cell object.
  EXPECT_EQ(Run("Dim b As YBBody\nSet b = Objects.Body(1)\nPrint b.Kind; Objects(1).Kind\n"
                "Print b.PX Is b.PX; Objects.Body(2).Kind; Objects.Body(2).Width Is Nothing"),
            "circlebody\nTruerectangleFalse\n");
  // A member that belongs to another shape fails with 999 instead of giving Nothing, in both
  // directions: a rectangle has no radius, a circle no height and no vertices.
  EXPECT_EQ(Caught("Print Objects.Body(2).Radius Is Nothing"), "999\n");
  EXPECT_EQ(Caught("Print Objects.Body(1).Height Is Nothing"), "999\n");
  EXPECT_EQ(Caught("Print Objects.Body(1).VertexCount"), "999\n");
}

TEST_F(Bodies, TheBackgroundIsAPlainBodyObject) {
  TZeroMass* background = Adopt(std::make_unique<TZeroMass>());
  auto* object = static_cast<TAPIBody*>(ScriptObjectOf(background));
  ASSERT_NE(object, nullptr);
  // The static_cast above checks nothing at run time; the tag is what shows that this is a
  // TAPIBody.
  EXPECT_TRUE(object->HasTag(TAPIBody::kTag));
  Str63 kind;
  object->GetTypeName(kind);
  EXPECT_EQ(std::string(kind.Chars()), "background");
}

TEST_F(Bodies, ACellSetIsOneUndoableCommandAndReadsInDisplayUnits) {
  TOval* circle = Adopt(std::make_unique<TOval>());
  auto units = std::make_unique<TWorldUnitHandler>();
  units->SetUnit(kQuantityDistance, 2);  // centimetres
  Adopt(std::move(units));
  // Writing and reading both convert, so 250 would come back even if neither did. The stored 2.5
  // below is what proves the conversion.
  EXPECT_EQ(Run("Objects.Body(1).PX.Value = 250\nPrint Objects.Body(1).PX.Value"), "250\n");
  EXPECT_NEAR(Quantity(circle, kTagPosX), 2.5, 1e-12);
  TCommandCore* command = commands_->GetLastCommand();
  ASSERT_NE(command, nullptr);
  // Undo names it as it names the same change made in the body's dialog.
  EXPECT_EQ(command->GetCommandNumber(), TMass::kPropertiesDialog);
  command->Undo();
  EXPECT_NEAR(Quantity(circle, kTagPosX), 0.0, 1e-12);
  // Redo has to store 2.5 again, not 250: the number must not pass through the unit conversion a
  // second time.
  command->Redo();
  EXPECT_NEAR(Quantity(circle, kTagPosX), 2.5, 1e-12);
}

TEST_F(Bodies, FormulasReplaceValuesAndTextsThatDoNotCompileChangeNothingAndFail) {
  TOval* circle = Adopt(std::make_unique<TOval>());
  // A cell with a plain value has an empty formula. With "2*3" set, the line "2*36" is the formula
  // followed by its value, 6. "2*(" fails with 905 and leaves both as they were, and setting the
  // value to 4 drops the formula.
  EXPECT_EQ(Run("Dim c As YBCell\nSet c = Objects.Body(1).PY\nPrint c.Formula = \"\"\n"
                "c.Formula = \"2*3\"\nPrint c.Formula; c.Value\n"
                "On Error Resume Next\nc.Formula = \"2*(\"\nPrint Err.Number\n"
                "Print c.Formula; c.Value\nc.Value = 4\nPrint c.Formula = \"\"; c.Value"),
            "True\n2*36\n905\n2*36\nTrue4\n");
  // The stored text is "4" even though the cell reports an empty formula: the cell hides the text
  // of a plain number.
  EXPECT_EQ(Text(circle, kTagPosY), "4");
  // A size a body cannot have is refused as a dialog's field refuses it.
  EXPECT_EQ(Run("On Error Resume Next\nObjects.Body(1).Radius.Value = 1e300\nPrint Err.Number"),
            "905\n");
  EXPECT_LT(Quantity(circle, kTagRadius), 1e300);
  // So are a place beyond what a run can hold and a formula that has no value.
  EXPECT_EQ(Run("On Error Resume Next\nObjects.Body(1).PX.Value = 1e308\nPrint Err.Number\n"
                "Err.Clear\nObjects.Body(1).Mass.Formula = \"1/0\"\nPrint Err.Number"),
            "905\n905\n");
  EXPECT_LT(Quantity(circle, kTagPosX), 1e300);
  // This comparison is false for an infinity and for a NaN as well, so it also fails if the result
  // of 1/0 was stored.
  EXPECT_LT(Quantity(circle, kTagMass), 1e300);
}

TEST_F(Bodies, CellsAndBodiesWhoseWorldObjectWentFailWithTheirCodes) {
  TOval* circle = Adopt(std::make_unique<TOval>());
  auto* body = static_cast<TAPICircle*>(ScriptObjectOf(circle));
  TAPICell* cell = nullptr;
  body->GetCell(kTagPosX, &cell);
  ASSERT_NE(cell, nullptr);
  // The test takes its own references while the circle is still there, so that both objects
  // outlive it and can be asked afterwards. The two Release calls at the end give them back.
  body->AddRef();
  cell->AddRef();
  World().RemoveObject(circle);
  double value = 0.0;
  EXPECT_EQ(cell->GetValue(value).code, kAPINoTarget);
  TAPICell* none = nullptr;
  // With the body gone, the general GetCell reports that it cannot get the cell, while the named
  // members report the missing target. Code that tests for one must not expect the other.
  EXPECT_EQ(body->GetCell(kTagPosX, &none).code, kAPICannotGet);
  EXPECT_EQ(body->GetRadius(&none).code, kAPINoTarget);
  Str63 kind;
  EXPECT_EQ(body->GetTypeName(kind).code, kAPINoTarget);
  cell->Release();
  body->Release();
}

TEST_F(Bodies, VerticesAreAddedAndDeletedAsCommandsWithinTheOutline) {
  // With three vertices, positions 1 to 4 take a new one. Positions 5 and 0 are passed over
  // without an error and the count stays 3; 4 appends; 1 moves the old first vertex to 2.
  // GetVertex 9 raises nothing either, and x and y are 0 after it.
  TPolygon* triangle = Polygon({{0, 0}, {1, 0}, {0, 1}});
  EXPECT_EQ(Run("Dim p As YBBody\nSet p = Objects.Body(1)\nDim x As Double, y As Double\n"
                "p.AddVertex 5, 9, 9\np.AddVertex 0, 9, 9\nPrint p.VertexCount\n"
                "p.AddVertex 4, 2, 3\np.GetVertex 4, x, y\nPrint p.VertexCount; x; y\n"
                "p.AddVertex 1, -1, -2\np.GetVertex 1, x, y\nPrint x; y\n"
                "p.GetVertex 2, x, y\nPrint x; y\np.GetVertex 9, x, y\nPrint x; y"),
            "3\n423\n-1-2\n00\n00\n");
  EXPECT_EQ(triangle->GetVertices()->GetCount(), 5);
  // One command added the new first vertex: undone, the outline is as it was before it.
  commands_->GetLastCommand()->Undo();
  // The count is asserted, not just expected, because the next lines read a point of the table.
  ASSERT_EQ(triangle->GetVertices()->GetCount(), 4);
  EXPECT_EQ(triangle->GetVertices()->GetPoint(1).x, 0.0);
  EXPECT_EQ(triangle->GetVertices()->GetPoint(1).y, 0.0);
  commands_->GetLastCommand()->Redo();
  // The redo has to bring back the fifth vertex, since the deletions below count on it: two of
  // them go from 5 to 3, and the third fails with 905, printed with the count as "9053".
  ASSERT_EQ(triangle->GetVertices()->GetCount(), 5);
  EXPECT_EQ(triangle->GetVertices()->GetPoint(1).x, -1.0);
  EXPECT_EQ(triangle->GetVertices()->GetPoint(1).y, -2.0);
  // An outline keeps three vertices: the one it cannot give up is refused, not passed over.
  EXPECT_EQ(Run("Dim p As YBBody\nSet p = Objects.Body(1)\np.DeleteVertex 1\np.DeleteVertex 1\n"
                "On Error Resume Next\np.DeleteVertex 1\nPrint Err.Number; p.VertexCount"),
            "9053\n");
}

TEST_F(Bodies, ACurvedPolygonTakesAndGivesDistanceAndAngleConvertedOnce) {
  // The vertices lie at distance 1 from the origin, so the third, (-1, 0), reads as distance 1 and
  // angle 3.142 while Curved is True. The new vertex is given as distance 2 and angle 0.5; with
  // Curved off it reads as 2 cos 0.5 = 1.755 and 2 sin 0.5 = 0.959. A second conversion on the way
  // in or out would change these numbers.
  TCurvPoly* curved = Polygon<TCurvPoly>({{1, 0}, {0, 1}, {-1, 0}, {0, -1}});
  EXPECT_EQ(
      Run("Dim p As YBBody\nSet p = Objects.Body(1)\np.Curved = True\nDim x As Double, y As "
          "Double\n"
          "p.GetVertex 3, x, y\nPrint p.Curved; Format(x, \"0.000\"); \" \"; Format(y, \"0.000\")\n"
          "p.AddVertex 2, 2, 0.5\np.GetVertex 2, x, y\nPrint Format(x, \"0.000\"); \" \"; "
          "Format(y, \"0.000\")\n"
          "p.Curved = False\np.GetVertex 2, x, y\nPrint Format(x, \"0.000\"); \" \"; Format(y, "
          "\"0.000\")"),
      "True1.000 3.142\n2.000 0.500\n1.755 0.959\n");
  EXPECT_EQ(curved->GetVertices()->GetCount(), 5);
}

TEST_F(Bodies, AStraightPolygonIsNeverCurvedAndRefusesTheFlag) {
  Polygon({{0, 0}, {1, 0}, {0, 1}});
  // The script goes on after the failed assignment: it prints False, and the error number comes
  // last.
  EXPECT_EQ(Caught("Objects.Body(1).Curved = True\nPrint Objects.Body(1).Curved"), "False\n902\n");
  // Setting it straight is refused too: the body has no such property at all.
  EXPECT_EQ(Caught("Objects.Body(1).Curved = False"), "902\n");
}

TEST_F(Bodies, AnEmptyOutlineTakesNoVertex) {
  TPolygon* empty = Adopt(std::make_unique<TPolygon>());
  // Position 1 would be the place to append in an empty outline, but the call is passed over
  // without an error and the count stays 0.
  EXPECT_EQ(Run("Objects.Body(1).AddVertex 1, 2, 3\nPrint Objects.Body(1).VertexCount"), "0\n");
  // Both forms of an empty outline are accepted: no vertex table, or one without points.
  EXPECT_TRUE(empty->GetVertices() == nullptr || empty->GetVertices()->GetCount() == 0);
}

}  // namespace
