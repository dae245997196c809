// The field commands of the World menu on a world without the field: the field comes with its
// group, undoably, numbered apart from the world's objects, and its settings follow.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bodies/BodyClasses.h"
#include "bodies/Shapes.h"
#include "constraints/ConstraintClasses.h"
#include "constraints/Field.h"
#include "core/ClassHierarchy.h"
#include "core/ClassRegistry.h"
#include "core/Failure.h"
#include "core/Handle.h"
#include "core/Resources.h"
#include "model/command/ActionBase.h"
#include "model/command/CommandHandler.h"
#include "model/filing/ChangeRecorder.h"
#include "model/filing/LinkClasses.h"
#include "model/world/Group.h"
#include "model/world/ObjectNumbering.h"
#include "model/world/QVDoc.h"
#include "model/world/RunBridge.h"
#include "model/world/WorldEditCheck.h"
#include "model/world/WorldHost.h"
#include "resources/ResourceLibraries.h"
#include "simulation/Engine.h"
#include "simulation/GeometryManager.h"
#include "simulation/StopWhen.h"
#include "simulation/UnitHandler.h"
#include "simulation/WorldBridge.h"
#include "tests/support/AskingHost.h"
#include "views/world/FieldMenuCommands.h"
#include "views/world/HotPointSnapper.h"

namespace {

class TQuietReporter : public TFailureReporter {
 public:
  void ShowError(int16_t, int32_t) override {}
};

// The command the user interface makes to open a field's settings. Like the real one it can
// undo (what the dialog edits); it notes the field it opened on, and is cancelled on request.
class TSettingsCommand : public TSmallCommand {
 public:
  TSettingsCommand(int16_t command, TFieldCnstr& opened) : field(&opened) {
    Init(command, nullptr, nullptr, nullptr);
    SetCanUndo(1);
  }
  void DoIt() override {
    openedOn = field;
    if (cancels) ThrowFailure(kErrNone, 0);
  }
  TFieldCnstr* field;
  static inline TFieldCnstr* openedOn = nullptr;
  static inline bool cancels = false;
};

// The program's classes as start-up registers them, up to the views, and a new document.
class FieldMenuCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitHandlePool();
    RegisterResourceLibraries();
    SetResourceModule1(LoadResourceLibrary(kMainResourceLibrary));
    LoadEngineLibrary();
    RegisterThingClasses();
    RegisterLinkClasses();
    RegisterUnitHandler();
    RegisterBodyClasses();
    InstallWorldBridge();
    RegisterCustomConstraintClasses();
    RegisterSpringClasses();
    RegisterPinRopeRodClasses();
    LoadClassHierarchy();
    RegisterConverterClasses();
    RegisterHotPointSnapper();
    RegisterGeometryManager();
    RegisterGroupClasses();
    RegisterFieldClasses();
    RegisterStopWhen();
    SettleDefaultConstraintSize();
    FreezeClassRegistry();
    TFieldCnstr::SetSettingsCommandMaker([](int16_t command, TFieldCnstr& field) -> TCommandCore* {
      return new TSettingsCommand(command, field);
    });
    document = std::make_unique<TQVDoc>();
  }
  void TearDown() override {
    application.DropAllCommands();
    document.reset();
    TFieldCnstr::SetSettingsCommandMaker(nullptr);
    FreeGeometryManager();
    SetRunBridgeHooks({});
    FreeCustomConstraintGlobals();
    FreeBodyClasses();
    FreeUnitHandler();
    FreeClassHierarchy();
    FreeClassRegistry();
    FreeEngineLibrary();
    SetResourceModule1(nullptr);
    FreeHandlePool();
  }

  TWorldDoc& World() { return document->World(); }
  std::vector<TFieldCnstr*> Fields(int16_t command) {
    std::vector<TFieldCnstr*> found;
    for (TLink* object : World().Objects())
      if (auto* field = dynamic_cast<TFieldCnstr*>(object);
          field != nullptr && field->GetMenuCommand() == command)
        found.push_back(field);
    return found;
  }

  TQuietReporter reporter;
  TCommandNesting nesting{reporter};
  TCommandHandler application{nesting};
  std::unique_ptr<TQVDoc> document;
};

// Each field on a world saved without it, whose own objects hold the numbers a new world gives
// the field and its group.
TEST_F(FieldMenuCommandsTest, AFieldTheWorldLacksComesWithItsGroupUndoablyUnderNewNumbers) {
  for (int16_t command = kCmdGravityField; IsForceFieldCommand(command); ++command) {
    SCOPED_TRACE(command);
    document = std::make_unique<TQVDoc>();
    ASSERT_EQ(Fields(command).size(), 1u);
    const int16_t fieldNumber = Fields(command).front()->GetIdentifier();
    const int16_t groupNumber = Fields(command).front()->GetRelatedObject()->GetIdentifier();
    World().DropDefaultWorldObjects();
    ASSERT_TRUE(Fields(command).empty());
    for (const int16_t taken : {fieldNumber, groupNumber}) {
      std::unique_ptr<TLink> box(static_cast<TLink*>(CreateObjectByTag(TRectangle::kTag)));
      box->Initialize();
      box->SetIdentifier(taken);
      World().AdoptObject(std::move(box));
    }
    const size_t before = World().Objects().size();
    const int32_t queued = application.QueuedCount();
    TSettingsCommand::openedOn = nullptr;

    std::unique_ptr<TCommandCore> add = MakeAddFieldCommand(command, World());
    ASSERT_NE(add, nullptr);
    application.PerformCommand(add.release());
    ASSERT_EQ(Fields(command).size(), 1u);
    TLink* group = Fields(command).front()->GetRelatedObject();
    ASSERT_TRUE(IsKindOfSafe(group, TGroup::kClassID));
    const std::vector<TLink*> objects = World().Objects();
    EXPECT_EQ(objects.size(), before + 2);
    EXPECT_NE(std::find(objects.begin(), objects.end(), group), objects.end());
    std::vector<int16_t> numbers;
    for (TLink* object : objects)
      numbers.push_back(object->GetIdentifier());
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
    EXPECT_EQ(application.QueuedCount(), queued);
    EXPECT_EQ(TSettingsCommand::openedOn, Fields(command).front());
    EXPECT_EQ(MakeAddFieldCommand(command, World()), nullptr);

    application.UndoOrRedoLast();
    EXPECT_TRUE(Fields(command).empty());
    EXPECT_EQ(World().Objects().size(), before);
    application.DropAllCommands();
  }
}

// A world holding the group's number but not the field's, whose first free number is the
// field's: the group is renumbered past it, so that the two never share a number.
TEST_F(FieldMenuCommandsTest, ARenumberedGroupDoesNotTakeItsFieldsNumber) {
  const int16_t fieldNumber = Fields(kCmdGravityField).front()->GetIdentifier();
  const int16_t groupNumber = Fields(kCmdGravityField).front()->GetRelatedObject()->GetIdentifier();
  World().DropDefaultWorldObjects();
  for (int16_t taken = 1; taken <= std::max(fieldNumber, groupNumber); ++taken) {
    if (taken == fieldNumber || IsReservedIdentifier(taken) || World().FindObject(taken) != nullptr)
      continue;
    std::unique_ptr<TLink> box(static_cast<TLink*>(CreateObjectByTag(TRectangle::kTag)));
    box->Initialize();
    box->SetIdentifier(taken);
    World().AdoptObject(std::move(box));
  }
  ASSERT_NE(World().FindObject(groupNumber), nullptr);
  ASSERT_EQ(World().FindObject(fieldNumber), nullptr);

  application.PerformCommand(MakeAddFieldCommand(kCmdGravityField, World()).release());
  ASSERT_EQ(Fields(kCmdGravityField).size(), 1u);
  TFieldCnstr* field = Fields(kCmdGravityField).front();
  EXPECT_EQ(field->GetIdentifier(), fieldNumber);
  EXPECT_NE(field->GetRelatedObject()->GetIdentifier(), fieldNumber);
  EXPECT_EQ(World().FindObject(field->GetRelatedObject()->GetIdentifier()),
            field->GetRelatedObject());
}

// An undoable edit of a field, noted whole as its settings note it: here, its name.
class TRenameAction : public TActionBase {
 public:
  TRenameAction(TWorldDoc& world, TFieldCnstr& field) : field_(field) {
    InitAction(kCmdGravityField, nullptr, &world, 1);
  }
  void BeforePrepare() override { NoteChange(&field_, TChangeRecorder::kWholeObject); }
  void DoWork() override { field_.SetName("Pull"); }

 private:
  TFieldCnstr& field_;
};

// Undoing an edit is an edit: undone while the world shows a run, the field's change would leave
// the document while the solver's world, and every later run, kept it. The world asks first and
// the undo is dropped; once the world is back at its start, Undo goes ahead.
TEST_F(FieldMenuCommandsTest, UndoingAFieldsEditWhileTheWorldShowsARunAsksFirst) {
  TAskingHost host;
  World().SetHost(&host);
  TFieldCnstr& field = *Fields(kCmdGravityField).front();
  const Str255 name = field.GetName();
  application.PerformCommand(new TRenameAction(World(), field));
  ASSERT_TRUE(field.GetName() == Str255("Pull"));
  World().SetRunState(1);
  application.UndoOrRedoLast();
  EXPECT_EQ(host.asked, std::vector<int16_t>{kEditRecordedWorldAlert});
  EXPECT_TRUE(field.GetName() == Str255("Pull"));
  World().SetRunState(0);
  application.UndoOrRedoLast();
  EXPECT_TRUE(field.GetName() == name);
  World().SetHost(nullptr);
}

// Cancelling the settings that open on a field just added leaves the addition to Undo.
TEST_F(FieldMenuCommandsTest, CancelledSettingsOfAnAddedFieldLeaveItsAdditionToUndo) {
  World().DropDefaultWorldObjects();
  const size_t before = World().Objects().size();
  TSettingsCommand::cancels = true;
  application.PerformCommand(MakeAddFieldCommand(kCmdGravityField, World()).release());
  application.PerformQueuedPass();
  TSettingsCommand::cancels = false;
  ASSERT_EQ(Fields(kCmdGravityField).size(), 1u);
  EXPECT_EQ(TSettingsCommand::openedOn, Fields(kCmdGravityField).front());

  application.UndoOrRedoLast();
  EXPECT_TRUE(Fields(kCmdGravityField).empty());
  EXPECT_EQ(World().Objects().size(), before);
  application.UndoOrRedoLast();
  EXPECT_EQ(Fields(kCmdGravityField).size(), 1u);
}

}  // namespace
