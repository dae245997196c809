// Vector arrows on a world document of the program's own: the world gives things its vector
// settings (making them when it has none), and arrows take their values from recorded frames.

#include <gtest/gtest.h>

#include "bodies/Background.h"
#include "bodies/BodyClasses.h"
#include "bodies/BodyTags.h"
#include "bodies/Shapes.h"
#include "bodies/vectors/VectorThing.h"
#include "core/Handle.h"
#include "model/filing/ChangeRecorder.h"
#include "model/world/ObjectsAside.h"
#include "simulation/Engine.h"
#include "tests/support/WorldRun.h"

namespace {

using namespace body_tags;

constexpr int16_t kBoxId = 2;
constexpr double kSpeed = 2.0;

class VectorWorldRunTest : public world_run::WorldRunTest {
 protected:
  VectorWorldRunTest()
      : WorldRunTest("vector-world-test.dll", {{kBlockRectangleFormulas, TRectangle::kTag},
                                               {kBlockBackground, TZeroMass::kTag},
                                               {kBlockVectorSettings, kVectorHandlerTag},
                                               {kBlockRunSettings, kEngineTag}}) {}
  void RegisterClasses() override { RegisterBodyClasses(); }
  void FreeClasses() override { FreeBodyClasses(); }

  static void Build(TWorldDoc& world) {
    Add<TEngine>(world, 1);
    Add<TZeroMass>(world, 0);
    TRectangle& box = Add<TRectangle>(world, kBoxId);
    box.SetNumberProperty(kTagWidth, 0.2);
    box.SetNumberProperty(kTagHeight, 0.2);
    box.SetFormulaProperty(kTagVelX, TFormula(kSpeed));
  }

  // The whole object as an undo image holds it.
  static std::vector<uint8_t> Image(TLink& object) {
    TChangeRecorder recorder;
    recorder.Init(nullptr);
    recorder.SetSkipFlag(1);
    recorder.WriteHeader();
    recorder.NoteObject(&object, false);
    recorder.FlushRest();
    recorder.Finish();
    const Handle handle = recorder.TakeHandle();
    const auto* bytes = reinterpret_cast<const uint8_t*>(HandleData(handle));
    std::vector<uint8_t> image(bytes, bytes + GetHandleByteSize(handle));
    FreeHandleIfAny(handle);
    return image;
  }

  static uint16_t Mark(TVectorThing& thing, int16_t command) {
    uint16_t enabled = 0;
    uint16_t mark = 0;
    EXPECT_TRUE(thing.GetCommandState(command, enabled, mark));
    return mark;
  }
};

TEST_F(VectorWorldRunTest, ArrowsOfAWorldDocumentShowRecordedFrames) {
  const auto document = SaveAndReopen(Build);
  TWorldDoc& world = document->World();
  auto* box = dynamic_cast<TRectangle*>(world.FindObject(kBoxId));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(world.GetVectorHandlerObject(), nullptr);

  // Showing a vector in a world without settings makes them, once, in the world.
  box->DoCommandValue(kCmdShowVelocity, 1);
  box->DoCommandValue(kCmdShowAcceleration, 1);
  TLink* handler = world.GetVectorHandlerObject();
  ASSERT_NE(handler, nullptr);
  EXPECT_TRUE(handler->IsMemberClass(TGlobalVectorHandler::kClassID));
  EXPECT_EQ(box->GetVectorHandler(), handler);
  ASSERT_NE(box->GetArrow(0), nullptr);
  ASSERT_NE(box->GetArrow(1), nullptr);
  EXPECT_GT(box->GetArrow(1)->FormulaCount(), 0);

  constexpr int16_t kFrames = 10;
  world.RunToFrame(kFrames, nullptr);
  ASSERT_EQ(world.GetStore()->FrameCount(), kFrames + 1);
  world.ShowFrame(0, 1);
  EXPECT_TRUE(world.ShowsRecordedFrame());
  world.ShowFrame(6, 1);
  TVector velocity{0.0, 0.0};
  ASSERT_TRUE(box->GetArrow(0)->GetValue(velocity));
  EXPECT_NEAR(velocity.x, kSpeed, 1e-12);
  EXPECT_NEAR(velocity.y, 0.0, 1e-12);
  // Nothing acts on the box: the recorded acceleration is zero, not "no value".
  TVector acceleration{1.0, 1.0};
  ASSERT_TRUE(box->GetArrow(1)->GetValue(acceleration));
  EXPECT_NEAR(acceleration.x, 0.0, 1e-9);
  EXPECT_NEAR(acceleration.y, 0.0, 1e-9);

  // The settings travel with the document.
  document->WriteDocument(path.string());
  TQVDoc reopened;
  reopened.ReadDocument(path.string());
  TLink* read = reopened.World().GetVectorHandlerObject();
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->IsMemberClass(TGlobalVectorHandler::kClassID));
}

// Undo and redo read a thing's image back into the thing itself: the arrows follow the flags
// read, so an undone vector is neither drawn nor checked in the menu, and a redone one is back.
TEST_F(VectorWorldRunTest, AnImageReadBackLeavesOnlyTheArrowsItShows) {
  const auto document = SaveAndReopen(Build);
  TWorldDoc& world = document->World();
  auto* box = dynamic_cast<TRectangle*>(world.FindObject(kBoxId));
  ASSERT_NE(box, nullptr);
  const std::vector<uint8_t> before = Image(*box);
  constexpr int16_t kShown[] = {kCmdShowVelocity, kCmdShowAcceleration, kCmdShowGravity};
  for (const int16_t command : kShown)
    box->DoCommandValue(command, 1);
  ASSERT_EQ(box->ArrowCount(), 3);
  const std::vector<uint8_t> after = Image(*box);

  ReadChanges(before, &world);
  EXPECT_EQ(box->ArrowCount(), 0);
  for (const int16_t command : kShown)
    EXPECT_EQ(Mark(*box, command), 0) << command;
  EXPECT_EQ(box->CountArrowFormulas(), 0);

  ReadChanges(after, &world);
  EXPECT_EQ(box->ArrowCount(), 3);
  for (const int16_t command : kShown)
    EXPECT_EQ(Mark(*box, command), 1) << command;
  EXPECT_NE(box->GetArrow(0), nullptr);
  EXPECT_NE(box->GetArrow(1), nullptr);
}

// The settings taken out of the world (a Cut that carried them along) take the arrows drawn with
// them: a thing that stays draws nothing with settings that are gone, and its arrows come back
// with the settings.
TEST_F(VectorWorldRunTest, SettingsThatLeaveTheWorldLeaveNoArrowDrawingWithThem) {
  const auto document = SaveAndReopen(Build);
  TWorldDoc& world = document->World();
  auto* box = dynamic_cast<TRectangle*>(world.FindObject(kBoxId));
  ASSERT_NE(box, nullptr);
  box->DoCommandValue(kCmdShowVelocity, 1);
  TLink* handler = world.GetVectorHandlerObject();
  ASSERT_NE(handler, nullptr);

  TObjectsAside aside = TakeObjectsOut(world, {handler});
  ASSERT_EQ(world.GetVectorHandlerObject(), nullptr);
  EXPECT_EQ(box->GetVectorHandler(), nullptr);
  EXPECT_EQ(box->GetArrow(0), nullptr);
  EXPECT_EQ(box->IsVectorShown(0), 1);

  PutObjectsBack(world, aside);
  box->ResolvePendingArrows();
  EXPECT_EQ(box->GetVectorHandler(), world.GetVectorHandlerObject());
  EXPECT_NE(box->GetArrow(0), nullptr);
}

}  // namespace
