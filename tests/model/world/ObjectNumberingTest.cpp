// New objects are numbered by one rule: the lowest numbers nothing holds, never the background's
// nor the numbers the world keeps for itself; what the document's standing command can bring
// back holds its number until that command is gone.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/CommandNesting.h"
#include "model/command/CommandHandler.h"
#include "model/world/ObjectNumbering.h"
#include "model/world/QVDoc.h"
#include "model/world/WorldDeleteCommand.h"
#include "tests/model/world/WorldTestSupport.h"

namespace world_test {
namespace {

std::set<int32_t> Range(int32_t first, int32_t last) {
  std::set<int32_t> held;
  for (int32_t identifier = first; identifier <= last; ++identifier) held.insert(identifier);
  return held;
}

TEST(ObjectNumbering, GapsFillFirstAndTheWorldsOwnNumbersAreSkipped) {
  EXPECT_EQ(FreeIdentifiers({0, 1, 2, 4, 10001}, 3), (std::vector<int16_t>{3, 5, 6}));
  // Below the world's numbers all are taken: the world itself, its hidden point and its joiner
  // are passed over even when the world holds none of them.
  EXPECT_EQ(FreeIdentifiers(Range(1, 9999), 4), (std::vector<int16_t>{10001, 10002, 10003, 10004}));
  std::set<int32_t> held = Range(1, 9999);
  held.merge(Range(10001, 10011));
  EXPECT_EQ(FreeIdentifiers(held, 3), (std::vector<int16_t>{10013, 10015, 10016}));
  for (int32_t reserved : {0, 10000, 10012, 10014}) EXPECT_TRUE(IsReservedIdentifier(reserved));
  EXPECT_FALSE(IsReservedIdentifier(10013));
}

TEST(ObjectNumbering, RunningOutGivesFewerNumbers) {
  std::set<int32_t> held = Range(1, INT16_MAX - 1);
  EXPECT_EQ(FreeIdentifiers(held, 2), (std::vector<int16_t>{INT16_MAX}));
  held.insert(INT16_MAX);
  EXPECT_TRUE(FreeIdentifiers(held, 1).empty());
}

TEST(ObjectNumbering, AWorldsObjectsHoldTheirNumbers) {
  WorldScope scope;
  TWorldDoc world;
  for (int16_t identifier : {1, 2, 3, 5}) {
    auto object = std::make_unique<TTestObject>();
    object->SetIdentifier(identifier);
    world.AdoptObject(std::move(object));
  }
  EXPECT_EQ(FreeIdentifier(world), 4);
  EXPECT_EQ(FreeIdentifiers(world, 2), (std::vector<int16_t>{4, 6}));
}

class TSilentReporter : public TFailureReporter {
 public:
  void ShowError(int16_t, int32_t) override {}
};

void Adopt(TWorldDoc& world, int16_t identifier) {
  auto object = std::make_unique<TTestObject>();
  object->Initialize();
  object->SetIdentifier(identifier);
  world.AdoptObject(std::move(object));
}

// An object numbered 2 read into the world, as a paste or an import reads a new one, or as Undo
// brings one back (`returning`); answers the number it was given.
int32_t ReadObjectNumbered2(TWorldDoc& world, bool returning) {
  TTestObject stored;
  stored.Initialize();
  stored.SetIdentifier(2);
  const std::vector<TLink*> objects{&stored};
  auto writer = WriteObjectsDefault(&objects, 1, nullptr, 2, nullptr);
  const std::vector<uint8_t> bytes = TakeWrittenBytes(*writer);
  if (returning) NumbersComeBack(world, {2});
  auto reader = ReadObjects(std::span<const uint8_t>(bytes), 2, 0, &world, nullptr, nullptr, {});
  reader->Complete(0);
  return reader->Table().Objects().front()->GetIdentifier();
}

class StandingCommandNumbering : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const int16_t identifier : {1, 2, 3}) Adopt(world, identifier);
    world.Select(world.FindObject(2));
    handler.PerformCommand(new TWorldDeleteCommand(world));
    ASSERT_EQ(world.FindObject(2), nullptr);
  }

  WorldScope scope;
  TSilentReporter reporter;
  TCommandNesting nesting{reporter};
  TCommandHandler handler{nesting};
  TQVDoc document;
  TWorldDoc& world = document.World();
};

TEST_F(StandingCommandNumbering, ANumberADeletionFreedIsNotHandedOutWhileItCanBeUndone) {
  EXPECT_EQ(FreeIdentifier(world), 4);
  EXPECT_TRUE(HeldIdentifiers(world).contains(2));
  // Nor through a reader: a new object stored as 2 takes another number.
  EXPECT_EQ(ReadObjectNumbered2(world, false), 4);
  // Undo and Redo move the object, not the hold.
  handler.UndoOrRedoLast();
  ASSERT_NE(world.FindObject(2), nullptr);
  handler.UndoOrRedoLast();
  EXPECT_EQ(world.FindObject(2), nullptr);
  EXPECT_EQ(FreeIdentifiers(world, 2), (std::vector<int16_t>{4, 5}));
  // A command of another document leaves this document's Undo, and its numbers, alone.
  TQVDoc other;
  handler.PerformCommand(new TWorldDeleteCommand(other.World()));
  EXPECT_EQ(FreeIdentifier(world), 4);
  // What Redo or Undo brings back keeps its own number.
  EXPECT_EQ(ReadObjectNumbered2(world, true), 2);
}

TEST_F(StandingCommandNumbering, TheDocumentsNextCommandFreesTheNumbers) {
  // Committed, the deletion can bring nothing back.
  handler.PerformCommand(new TWorldDeleteCommand(world));
  EXPECT_EQ(FreeIdentifier(world), 2);
  EXPECT_EQ(ReadObjectNumbered2(world, false), 2);
}

}  // namespace
}  // namespace world_test
