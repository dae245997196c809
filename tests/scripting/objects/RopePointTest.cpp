// A rope's new point comes from the program's point template, with the program's classes and
// resources as start-up brings them up; the point is part of the undoable change.

#include <gtest/gtest.h>

#include <memory>

#include "bodies/BodyClasses.h"
#include "bodies/points/Point.h"
#include "constraints/Field.h"
#include "constraints/ConstraintClasses.h"
#include "constraints/Ropes.h"
#include "core/ClassHierarchy.h"
#include "core/ClassRegistry.h"
#include "core/CommandNesting.h"
#include "core/Failure.h"
#include "core/Handle.h"
#include "core/Resources.h"
#include "model/filing/LinkClasses.h"
#include "model/command/CommandHandler.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/Group.h"
#include "model/world/ObjectNumbering.h"
#include "model/world/QVDoc.h"
#include "model/world/RunBridge.h"
#include "resources/ResourceLibraries.h"
#include "scripting/objects/APIConstraint.h"
#include "scripting/objects/ObjectMaker.h"
#include "simulation/Engine.h"
#include "simulation/GeometryManager.h"
#include "simulation/StopWhen.h"
#include "simulation/UnitHandler.h"
#include "simulation/WorldBridge.h"

namespace {

// A new world's defaults hold the hot-point snapper, a class of the views: a link that takes the
// snapper's block stands in for it.
class TSnapperStandIn : public THandlerLink {
 public:
  static constexpr int16_t kBlock = 5038;
  static TObject* Create() { return new TSnapperStandIn; }
  uint16_t CanReadBlock(int16_t code) override {
    return code == kBlock ? 1 : THandlerLink::CanReadBlock(code);
  }
  uint16_t ReadBlockContents(int16_t code, TObjectReader& reader) override {
    if (code != kBlock) return THandlerLink::ReadBlockContents(code, reader);
    for (int i = 0; i < 3; ++i)
      reader.ReadInt();
    return 1;
  }
};

class RopePoints : public ::testing::Test {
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
    RegisterClassInfo("THotPointSnapper", MakeTag("hpSn"), 702, TSnapperStandIn::Create,
                      sizeof(TSnapperStandIn));
    RegisterGeometryManager();
    RegisterGroupClasses();
    RegisterFieldClasses();
    RegisterStopWhen();
    SettleDefaultConstraintSize();
    FreezeClassRegistry();
    InstallWorldScriptObjects();
    document_ = std::make_unique<TQVDoc>();
    document_->World().DropDefaultWorldObjects();
    root_ = new TAPIDispatcher(&log_, nullptr, nullptr);
  }
  void TearDown() override {
    document_.reset();
    delete root_;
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
  template <class T>
  T* Add(std::unique_ptr<T> object) {
    T* added = object.get();
    object->Initialize();
    document_->World().AdoptObject(std::move(object));
    return added;
  }

  // A rope between two new points, each numbered as the program numbers what it places, and
  // the rope's script object.
  TAPIConstraint* Rope() {
    rope_ = Numbered(std::make_unique<TLRope>());
    rope_->SetType(TLRope::kRope);
    rope_->AttachObject(Numbered(std::make_unique<TPoint>()));
    rope_->AttachObject(Numbered(std::make_unique<TPoint>()));
    return static_cast<TAPIConstraint*>(rope_->GetAPIObject(root_));
  }
  template <class T>
  T* Numbered(std::unique_ptr<T> object) {
    const int16_t number = FreeIdentifier(document_->World());
    T* added = Add(std::move(object));
    added->SetIdentifier(number);
    return added;
  }
  std::vector<uint8_t> WorldStream() { return DocumentStreamOf(document_->World().Objects()); }

  TAPICallLog log_;
  std::unique_ptr<TQVDoc> document_;
  TAPIDispatcher* root_ = nullptr;
  TLRope* rope_ = nullptr;
};

class TSilentFailures : public TFailureReporter {
 public:
  void ShowError(int16_t, int32_t) override {}
};

TEST_F(RopePoints, AnAppendedPointMakesARopeAPulleyAtTheStoredPosition) {
  TAPIConstraint* object = Rope();
  TLRope* rope = rope_;
  // The object templates come with the document's script members.
  Handle point = GetResourceHandle(MakeTag("ZodA"), 2505);
  if (point == nullptr) GTEST_SKIP() << "the program's resources hold no point template yet";
  ReleaseResourceHandle(point);
  ASSERT_EQ(object->AppendPoint(1.5, -2.0).code, 0);
  ASSERT_EQ(rope->AttachedCount(), 3);
  auto* added = static_cast<TPoint*>(rope->Attached()[2]);
  EXPECT_EQ(added->LocalX()->GetValue(), 1.5);
  EXPECT_EQ(added->LocalY()->GetValue(), -2.0);
  Str63 kind;
  object->GetTypeName(kind);
  EXPECT_EQ(std::string(kind.Chars()), "pulley");
  int32_t count = 0;
  object->GetPointCount(count);
  EXPECT_EQ(count, 3);
}

// Undo takes the adopted point out with the thread and gives the world back byte for byte; Redo
// brings both back. Undo names the change as the rope's dialog's.
TEST_F(RopePoints, UndoOfAnAppendedPointGivesTheWorldBackAsItWas) {
  TSilentFailures failures;
  TCommandNesting nesting(failures);
  TCommandHandler commands(nesting);
  TAPIConstraint* object = Rope();
  const std::vector<uint8_t> before = WorldStream();
  ASSERT_EQ(object->AppendPoint(0.2, 0.3).code, 0);
  ASSERT_EQ(rope_->AttachedCount(), 3);
  const std::vector<uint8_t> appended = WorldStream();
  TCommandCore* command = commands.GetLastCommand();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetCommandNumber(), TLRope::kPropertiesDialog);

  command->Undo();
  EXPECT_EQ(rope_->AttachedCount(), 2);
  EXPECT_EQ(WorldStream(), before);
  command->Redo();
  ASSERT_EQ(rope_->AttachedCount(), 3);
  EXPECT_EQ(static_cast<TPoint*>(rope_->Attached()[2])->LocalX()->GetValue(), 0.2);
  EXPECT_EQ(WorldStream(), appended);
  command->Undo();
  EXPECT_EQ(WorldStream(), before);
  commands.CommitEveryLastCommand();
}

}  // namespace
