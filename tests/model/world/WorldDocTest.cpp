/*
 * Checks a world document held by a bare fixture: the defaults it loads, its scale, property and
 * snapping values, the bytes of its native stream, and how it tracks the objects given to it. The
 * fixture makes a scope, then a world inside it, and the fixture's tests call InitWorld before
 * anything else that depends on defaults. Objects are initialized and numbered before the world
 * adopts them; the tests then follow them through raw pointers or look them up by identifier.
 */
#include <cstring>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "core/Alert.h"
#include "tests/model/world/WorldTestSupport.h"

namespace world_test {
namespace {

// InitWorld is left to the tests, so that one of them can look at a world before its defaults are
// loaded.
class WorldDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scope = std::make_unique<WorldScope>();
    world = std::make_unique<TWorldDoc>();
  }
  // The world is destroyed before the scope it was made in, the reverse of SetUp.
  void TearDown() override {
    world.reset();
    scope.reset();
  }
  std::unique_ptr<WorldScope> scope;
  std::unique_ptr<TWorldDoc> world;
};

TEST_F(WorldDocTest, InitWorldSetsTheDefaults) {
  // Zero before the defaults are loaded, so the 32767 below, the largest int16_t, must come from
  // InitWorld.
  EXPECT_EQ(world->GetStopFrameField(), 0);
  world->InitWorld(0);
  EXPECT_EQ(world->GetStopFrameField(), 32767);
  EXPECT_EQ(world->GetAngleSnap(), 1);
  EXPECT_DOUBLE_EQ(world->GetStoredSnapDistance(), 0.1);
  EXPECT_EQ(world->GetOutputDisplay(), 2);
  EXPECT_EQ(world->GetDropOldFrames(), 1);
  EXPECT_EQ(world->GetAskBeforeDropping(), 1);
  // Input records take 12 bytes, a four-byte identifier and an eight-byte value, so 360 bytes hold
  // 30 of them, the end mark included.
  EXPECT_EQ(world->InputBufferBytes(), 360u);
  EXPECT_EQ(world->GetIdentifier(), 10000);
  EXPECT_STREQ(world->GetNumberText().AsCString(), "10000");
  EXPECT_EQ(world->GetDefaultsAnchor(), world.get());
  EXPECT_EQ(world->GetSkipFrames(), 1);
  EXPECT_EQ(world->PauseControls(), std::vector<TLink*>{world.get()});
  // A turn of pi / 36 is 5 degrees.
  EXPECT_DOUBLE_EQ(world->RotationStep(), std::numbers::pi / 36);
  EXPECT_FALSE(world->IsReadyToPlay());
}

TEST(WorldDefaultsTest, DefaultsWithoutTheWorldsBlockFail) {
  WorldScope scope(false);
  TWorldDoc world;
  EXPECT_EQ(ErrorOf([&] { world.InitWorld(0); }), kErrNoDefaults);
}

TEST_F(WorldDocTest, ScaleAndViewWidthIgnoreValuesWithoutAScale) {
  world->InitWorld(0);
  double value = 0.0;
  // The property is not the stored scale: 1.0 is kept as 2834.64576 and converted back to 1.0 when
  // read.
  world->SetNumberProperty(MakeTag("zSca"), 1.0);
  EXPECT_DOUBLE_EQ(world->Scale().GetValue(), 2834.64576);
  ASSERT_EQ(world->GetNumberProperty(MakeTag("zSca"), value, nullptr), 1);
  EXPECT_DOUBLE_EQ(value, 1.0);
  // Zero and negative values are passed over without a failure, and the scale set above stays as
  // it was.
  for (double refused : {0.0, -2.0}) {
    world->SetNumberProperty(MakeTag("zSca"), refused);
    world->SetNumberProperty(MakeTag("zWin"), refused);
  }
  EXPECT_DOUBLE_EQ(world->Scale().GetValue(), 2834.64576);
  // The width has to be known first, because zWin sets the scale from it: 600 / 2.0 = 300. Reading
  // zWin reverses the division and gives 2.0 again.
  world->SetViewWidth(600);
  world->SetNumberProperty(MakeTag("zWin"), 2.0);
  EXPECT_DOUBLE_EQ(world->Scale().GetValue(), 300.0);
  world->GetNumberProperty(MakeTag("zWin"), value, nullptr);
  EXPECT_DOUBLE_EQ(value, 2.0);
}

TEST_F(WorldDocTest, SkipFramesAndTrackingWord) {
  world->InitWorld(0);
  world->SetShortProperty(MakeTag("sk p"), 5);
  uint16_t value = 0;
  // Starts at 1 so that the 0 expected below can only have been written by the getter, which still
  // returns 1 for a property that is not enabled.
  uint16_t enabled = 1;
  EXPECT_EQ(world->GetShortProperty(MakeTag("sk p"), value, nullptr), 1);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(world->GetShortProperty(MakeTag("st b"), value, &enabled), 1);
  EXPECT_EQ(enabled, 0);
  world->SetShortProperty(MakeTag("st b"), 2);
  world->GetShortProperty(MakeTag("st b"), value, &enabled);
  EXPECT_EQ(enabled, 1);
}

// The snapping step is the main view's coarse spacing while turns snap and its fine one while
// they do not; without a view to answer, one metre.
TEST_F(WorldDocTest, SnappingDistanceFollowsSnapTurns) {
  world->InitWorld(0);
  TWorldDoc::SetViewSpacingHook([](const TWorldDoc&, double& spacing, double& fine) {
    spacing = 0.5;
    fine = 0.125;
    return true;
  });
  for (const auto& [snap, expected] : {std::pair<uint16_t, double>{1, 0.5}, {0, 0.125}}) {
    world->SetAngleSnap(snap);
    EXPECT_EQ(world->SnappingDistance(), expected) << snap;
  }
  TWorldDoc::SetViewSpacingHook([](const TWorldDoc&, double&, double&) { return false; });
  EXPECT_EQ(world->SnappingDistance(), 1.0);
  // The hook belongs to the class and not to one world, so it would stay in force for later tests
  // if it were not cleared.
  TWorldDoc::SetViewSpacingHook(nullptr);
}

TEST_F(WorldDocTest, NativeStreamHasTheShortHeaderAndNoInterfaceBlocks) {
  world->InitWorld(0);
  auto object = std::make_unique<TTestObject>();
  object->Initialize();
  object->SetIdentifier(2);
  object->SetName("arm");
  object->value = 1.5;
  world->AdoptObject(std::move(object));
  const std::vector<uint8_t> stream = world->NativeStream();
  // An ASSERT, because the comparison below reads eight bytes and must not run on a shorter
  // stream.
  ASSERT_GE(stream.size(), 8u);
  const uint8_t header[8] = {'Z', 'o', 'd', 'A', 1, 0, '3', 0};
  EXPECT_EQ(std::memcmp(stream.data(), header, 8), 0);
  // Walk the objects: identifier, blocks (code, length, contents), -1.
  size_t at = 8;
  std::vector<int16_t> identifiers;
  std::vector<int16_t> codes;
  while (at + 2 <= stream.size()) {
    int16_t identifier;
    // Copied with memcpy because a field can start at any offset; the bytes are taken in the
    // machine's own order.
    std::memcpy(&identifier, &stream[at], 2);
    identifiers.push_back(identifier);
    at += 2;
    for (;;) {
      ASSERT_LE(at + 2, stream.size());
      int16_t code;
      std::memcpy(&code, &stream[at], 2);
      at += 2;
      // A code of -1 ends the object, and the next two bytes are the identifier of the following
      // one.
      if (code == -1) break;
      codes.push_back(code);
      int32_t length;
      std::memcpy(&length, &stream[at], 4);
      // The length counts the contents alone, so the four bytes of the length field are added to
      // it.
      at += 4 + static_cast<size_t>(length);
    }
  }
  // Ending exactly here shows that the lengths add up and nothing trails the last object.
  EXPECT_EQ(at, stream.size());
  // The world writes itself first, under its own identifier, then the object it owns.
  EXPECT_EQ(identifiers, (std::vector<int16_t>{10000, 2}));
  // Codes of both objects gather in one list, so a single code means that one of the two wrote no
  // block.
  EXPECT_EQ(codes, std::vector<int16_t>{kBlockMark});
}

TEST_F(WorldDocTest, ASolverWarningAboutTwoObjectsNamesBoth) {
  world->InitWorld(0);
  for (const auto& [identifier, name] : {std::pair{2, "arm"}, std::pair{3, "rod"}}) {
    auto object = std::make_unique<TTestObject>();
    object->Initialize();
    object->SetIdentifier(identifier);
    object->SetName(name);
    world->AdoptObject(std::move(object));
  }
  // A host that answers yes to everything, which lets the report return true.
  struct : TWorldHost {
    bool AskYesNo(int16_t) override { return true; }
  } host;
  // The second and third entries are the identifiers of the two objects, which the report turns
  // into "arm, rod".
  const int32_t status[3] = {0, 2, 3};
  EXPECT_TRUE(host.ReportSolverWarning(*world, 1, status));
  EXPECT_STREQ(AlertText(2).AsCString(), "arm, rod");
  // The alert's Yes and No answer a question it puts: whether the run goes on.
  const std::string question = AlertText(3).AsCString();
  EXPECT_NE(question.find("run"), std::string::npos) << question;
  EXPECT_TRUE(question.ends_with('?')) << question;
}

TEST_F(WorldDocTest, RemovingAnObjectLeavesEveryListAndGroup) {
  world->InitWorld(0);
  auto input = std::make_unique<TTestInput>();
  input->Initialize();
  input->SetIdentifier(4);
  TLink* inputPointer = input.get();
  world->AdoptObject(std::move(input));
  auto group = std::make_unique<TGroup>();
  group->Initialize();
  group->SetIdentifier(5);
  group->Include(inputPointer);
  TGroup* groupPointer = group.get();
  world->AdoptObject(std::move(group));
  world->UpdateViewObject(inputPointer, 1);
  // Confirms that adoption listed the input, as otherwise the empty list after the removal would
  // prove nothing.
  ASSERT_EQ(world->Inputs().size(), 1u);
  // From here on the object is looked up by its number, 4, and inputPointer is not used again.
  world->RemoveObject(inputPointer);
  EXPECT_TRUE(world->Inputs().empty());
  EXPECT_TRUE(world->ViewObjects().empty());
  EXPECT_EQ(groupPointer->Entries()->GetCount(), 0);
  EXPECT_EQ(world->FindObject(4), nullptr);
}

// A change goes to every world object that either test takes and to the linked objects the
// first test takes, each once; the listeners hear of it last. The extra list is searched by a
// test or by class, and forgets an object that leaves the world.
TEST_F(WorldDocTest, ChangesReachTheMatchingObjectsOnceAndTheExtraListIsSearched) {
  world->InitWorld(0);
  const auto adopt = [this](auto object, int16_t identifier) {
    object->Initialize();
    object->SetIdentifier(identifier);
    TLink* pointer = object.get();
    world->AdoptObject(std::move(object));
    return pointer;
  };
  TLink* input = adopt(std::make_unique<TTestInput>(), 4);
  TLink* pause = adopt(std::make_unique<TTestPauseControl>(), 5);
  TLink* plain = adopt(std::make_unique<TTestObject>(), 6);
  TTestInput outsider;  // linked to the pause control, not one of the world's objects
  outsider.Initialize();
  outsider.SetIdentifier(7);
  pause->AddDependent(&outsider);
  // The pause control can now be reached twice, as an object of the world and through the input,
  // yet it must be given the change once.
  input->AddDependent(pause);

  std::vector<int32_t> given;
  std::vector<int32_t> told;
  TObjectMatch match;
  match.accepts = [](TLink& object) { return object.IsMemberClass(444); };
  match.alsoAccepts = [](TLink& object) { return object.IsMemberClass(469); };
  match.give = [&given](TLink& object) { given.push_back(object.GetIdentifier()); };
  match.listeners = {plain};
  match.notify = [&](TLink& listener) {
    EXPECT_EQ(given.size(), 3u);  // after every object took the change
    told.push_back(listener.GetIdentifier());
  };
  world->ForEachObjectMatching(match);
  // The input (4) passes the first test and the pause control (5) the second. The outsider (7) is
  // found through its link to the pause control and passes the first test.
  EXPECT_EQ(given, (std::vector<int32_t>{4, 5, 7}));
  // The plain object passes neither test and hears of the change only as a listener.
  EXPECT_EQ(told, (std::vector<int32_t>{6}));

  world->AddToExtraList(input);
  world->AddToExtraList(pause);
  EXPECT_EQ(world->FindInExtraListByCode(469), pause);
  // Neither object in the list is of class 411, so the search ends with null.
  EXPECT_EQ(world->FindInExtraListByCode(411), nullptr);
  int32_t wanted = 5;
  const auto byIdentifier = [](TLink& object, void* context) {
    return object.GetIdentifier() == *static_cast<int32_t*>(context);
  };
  EXPECT_EQ(world->FindInExtraList(byIdentifier, &wanted), pause);
  // The outsider is a local of this test and is gone before TearDown destroys the world, so its
  // link is cut first.
  pause->RemoveDependent(&outsider);
  world->RemoveObject(pause);
  EXPECT_EQ(world->FindInExtraList(byIdentifier, &wanted), nullptr);
  // The input is still found: removing one object leaves the rest of the extra list in place.
  EXPECT_EQ(world->FindInExtraListByCode(444), input);
}

}  // namespace
}  // namespace world_test
