// Delete without an object deletes the selection as the Delete command of the menu does: one
// undoable step that brings the objects back, selected, under their identifiers.

#include <gtest/gtest.h>

#include "bodies/BodyTags.h"
#include "bodies/Shapes.h"
#include "model/command/FormulaPropertyOp.h"
#include "model/world/WorldDeleteCommand.h"
#include "tests/scripting/objects/ObjectScripts.h"

namespace {

class DeleteSelection : public ObjectScripts {
 protected:
  // Three bodies numbered 3, 4 and 5.
  void AddBodies() {
    for (int16_t identifier = 3; identifier <= 5; ++identifier) {
      TLink* body = identifier == 4 ? static_cast<TLink*>(Adopt(std::make_unique<TRectangle>()))
                                    : Adopt(std::make_unique<TOval>());
      body->SetIdentifier(identifier);
    }
  }
};

TEST_F(DeleteSelection, IsOneUndoableStepThatBringsTheObjectsBackSelected) {
  AddBodies();
  EXPECT_EQ(Caught("Dim d As YBDocument\nSet d = YB.ActiveDocument\n"
                   "d.Select d.Body(3)\nd.Select d.Body(5)\nd.Delete\n"
                   "Print d.Bodies.Count; d.Selection.Count"),
            "10\n0\n");
  EXPECT_EQ(World().Objects().size(), 1u);
  EXPECT_EQ(World().FindObject(3), nullptr);
  ASSERT_NE(World().FindObject(4), nullptr);
  EXPECT_EQ(World().FindObject(5), nullptr);

  auto* last = dynamic_cast<TWorldDeleteCommand*>(commands_->GetLastCommand());
  ASSERT_NE(last, nullptr) << "the delete is the last command, for undo";
  EXPECT_EQ(last->Deleted(), (std::vector<int16_t>{3, 5}));
  const int32_t changes = document_->GetChangeCount();

  commands_->UndoOrRedoLast();
  EXPECT_EQ(World().Objects().size(), 3u);
  ASSERT_NE(World().FindObject(3), nullptr);
  ASSERT_NE(World().FindObject(5), nullptr);
  EXPECT_EQ(World().Selection(), (std::vector<TLink*>{World().FindObject(3), World().FindObject(5)}));
  EXPECT_NE(document_->GetChangeCount(), changes);

  commands_->UndoOrRedoLast();
  EXPECT_EQ(World().Objects().size(), 1u);
  EXPECT_EQ(World().FindObject(3), nullptr);
  EXPECT_TRUE(World().Selection().empty());
}

TEST_F(DeleteSelection, NothingSelectedIsNoCommandAndARunRefusesIt) {
  AddBodies();
  EXPECT_EQ(Caught("Dim d As YBDocument\nSet d = YB.ActiveDocument\nd.Delete\nPrint d.Bodies.Count"),
            "3\n0\n");
  EXPECT_EQ(dynamic_cast<TWorldDeleteCommand*>(commands_->GetLastCommand()), nullptr);
  World().SetRunState(kRunForward);
  EXPECT_EQ(Caught("Dim d As YBDocument\nSet d = YB.ActiveDocument\nd.SelectAll\nd.Delete\n"
                   "Print d.Bodies.Count"),
            "3\n900\n");
  World().SetRunState(kRunIdle);
}

// Delete with an object is no command: the change made before it, which may hold the object,
// can no longer be given back.
TEST_F(DeleteSelection, AnObjectDeletedLeavesNoCommandToGiveBack) {
  AddBodies();
  EXPECT_EQ(Caught("Set d = YB.ActiveDocument\nd.Body(4).Mass.Value = 5"), "0\n");
  ASSERT_NE(commands_->GetLastCommand(), nullptr);
  EXPECT_EQ(Caught("Set d = YB.ActiveDocument\nd.Delete d.Body(4)\nPrint d.Bodies.Count"),
            "2\n0\n");
  EXPECT_EQ(commands_->GetLastCommand(), nullptr);
  commands_->UndoOrRedoLast();
  EXPECT_EQ(World().FindObject(4), nullptr);
}

// A document deletes only its own objects: another document's body is refused with the script
// told, and both worlds keep what they hold.
TEST_F(DeleteSelection, AnObjectOfAnotherDocumentIsRefused) {
  AddBodies();
  application_.NewDocument();
  TQVDoc* other = application_.front;
  auto* body = new TOval;
  body->Initialize();
  body->SetIdentifier(7);
  other->World().AdoptObject(std::unique_ptr<TLink>(body));
  const size_t held = World().Objects().size();
  EXPECT_EQ(Caught("Dim a As YBDocument\nDim b As YBDocument\nSet a = YB.Documents.Item(1)\n"
                   "Set b = YB.Documents.Item(2)\na.Delete b.Body(7)\nPrint b.Bodies.Count"),
            "1\n905\n");
  EXPECT_EQ(World().Objects().size(), held);
  EXPECT_EQ(other->World().FindObject(7), body);
}

// A change a property window queued for an object: a script's delete, performed at once, would
// go ahead of it and free its target. The script is refused until the change is made.
TEST_F(DeleteSelection, WaitsForAChangeOfTheUsersStillQueued) {
  AddBodies();
  auto mass = std::make_unique<TFormulaPropertyOp>();
  const TFormula five(5.0);
  mass->InitValue(10410, &World(), 1, body_tags::kTagMass, &five);
  mass->AddTarget(World().FindObject(4));
  commands_->PostCommand(mass.release());
  const std::string deletes = "Set d = YB.ActiveDocument\nd.Delete d.Body(4)\nPrint d.Bodies.Count";
  EXPECT_EQ(Caught(deletes), "3\n900\n");
  EXPECT_EQ(Caught("Set d = YB.ActiveDocument\nd.Delete\nPrint d.Bodies.Count"), "3\n900\n");
  EXPECT_TRUE(commands_->PerformNextQueued());
  EXPECT_EQ(dynamic_cast<TMass*>(World().FindObject(4))->GetMass(), 5.0);
  EXPECT_EQ(Caught(deletes), "2\n0\n");
}

}  // namespace
