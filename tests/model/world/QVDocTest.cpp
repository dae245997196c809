/*
 * Checks that a document written to disk comes back the same, and that a failed save or read
 * leaves nothing behind. The fixture gives each test a folder of its own and fills documents with
 * three objects and a group. Tests then pass through WriteDocument and ReadDocument and compare
 * raw file bytes or the objects found by identifier. A document subclass swaps in a file with
 * limited room to make a save break off, and a recording indicator follows the progress of a read.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "core/FileCalls.h"
#include "model/world/QVDoc.h"
#include "tests/model/world/WorldTestSupport.h"

namespace world_test {
namespace {

// A file that reports a full disk once more than a number of bytes were written.
class TFullDiskFile : public TMacFile {
 public:
  // The room is what may still be written, in bytes. With 80, a write of 50 leaves 30, and a
  // following write of 40 is refused whole.
  explicit TFullDiskFile(int32_t room) : room_(room) {}
  int16_t Write(const void* buffer, int32_t& count) override {
    if (count > room_) {
      // The count goes both ways: the caller passes the bytes wanted and gets back the bytes
      // written, here none. The room is left as it was, so a smaller write can still succeed
      // later.
      count = 0;
      return kErrDiskFull;
    }
    room_ -= count;
    return TMacFile::Write(buffer, count);
  }

 private:
  int32_t room_;
};

class TTestDocument : public TQVDoc {
 public:
  // Negative means no limit. It is read whenever a file is made, so a test can save normally first
  // and set the limit afterwards.
  int32_t room = -1;

 protected:
  std::unique_ptr<TMacFile> MakeFile() override {
    if (room < 0) return TQVDoc::MakeFile();
    return std::make_unique<TFullDiskFile>(room);
  }
};

// Reads in binary so that no line ending is changed; a file that cannot be opened gives an empty
// vector.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class QVDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scope = std::make_unique<WorldScope>();
    // The test's name is part of the folder, which keeps tests that run at the same time out of
    // each other's files.
    folder = std::filesystem::temp_directory_path() /
             ("yb-world-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    scope.reset();
  }
  // Adopts objects 2, 3 and 4 with values 1.0, 1.5 and 2.0, then group 5. The objects must be in
  // the world first, because the group looks up object 3 there.
  void Fill(TQVDoc& document) {
    for (int16_t i = 2; i <= 4; ++i) {
      auto object = std::make_unique<TTestObject>();
      object->Initialize();
      object->SetIdentifier(i);
      object->value = i * 0.5;
      document.World().AdoptObject(std::move(object));
    }
    auto group = std::make_unique<TGroup>();
    group->Initialize();
    group->SetIdentifier(5);
    group->Include(document.World().FindObject(3));
    document.World().AdoptObject(std::move(group));
  }
  std::unique_ptr<WorldScope> scope;
  std::filesystem::path folder;
};

// A document file's read tells the program's indicator how far it went, up to the whole file,
// and lets the indicator go when it ends, also when the file turns out damaged.
TEST_F(QVDocTest, AReadStepsItsIndicatorToTheEndAndLetsItGoHoweverItEnds) {
  struct Told {
    std::vector<double> fractions;
    std::string path;
    // Indicators now alive: the constructor adds one and the destructor takes one away, so 0 after
    // a read means its indicator was let go.
    int32_t live = 0;
  } told;
  class TRecorder : public TQVDoc::ReadIndicator {
   public:
    explicit TRecorder(Told& told) : told_(told) { ++told_.live; }
    ~TRecorder() override { --told_.live; }
    void Step(double fraction) override {
      // A step may only come while exactly one indicator exists.
      EXPECT_EQ(told_.live, 1);
      told_.fractions.push_back(fraction);
    }

   private:
    Told& told_;
  };
  TQVDoc::SetReadIndicatorMaker([&](const std::string& path) {
    told.path = path;
    return std::make_unique<TRecorder>(told);
  });
  const std::string path = (folder / "world.yb").string();
  {
    // The inner scope ends the writing document, so the read below has only the file to go by.
    TQVDoc document;
    Fill(document);
    document.WriteDocument(path);
  }
  TQVDoc reopened;
  reopened.ReadDocument(path);
  EXPECT_EQ(told.path, path);
  EXPECT_EQ(told.live, 0);
  // Two steps at least, so that the first can lie below 1.0 and the last reach it; equal
  // neighbours still count as sorted.
  ASSERT_GE(told.fractions.size(), 2u);
  EXPECT_TRUE(std::is_sorted(told.fractions.begin(), told.fractions.end()));
  EXPECT_LT(told.fractions.front(), 1.0);
  EXPECT_DOUBLE_EQ(told.fractions.back(), 1.0);

  // Cut short, the file fails to read; the indicator goes all the same.
  const std::vector<uint8_t> bytes = FileBytes(path);
  // The temporary stream closes at the end of this statement, so the half file is on disk before
  // it is read. The bytes were copied earlier because opening with trunc empties the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() / 2));
  TQVDoc damaged;
  EXPECT_THROW(damaged.ReadDocument(path), QVException);
  EXPECT_EQ(told.live, 0);
  // The maker is set for the class, not for one document, and its lambda refers to the local told,
  // so it is taken away before that goes.
  TQVDoc::SetReadIndicatorMaker(nullptr);
}

TEST_F(QVDocTest, SavedDocumentOpensAgainByteForByte) {
  const std::string path = (folder / "world.yb").string();
  TQVDoc document;
  Fill(document);
  document.World().SetNumberProperty(MakeTag("zSca"), 0.5);
  document.World().SetShortProperty(MakeTag("sk p"), 4);
  document.WriteDocument(path);
  const std::vector<uint8_t> saved = FileBytes(path);
  // The save goes by way of a neighbouring file with this ending, which must be gone once it
  // succeeds.
  EXPECT_FALSE(std::filesystem::exists(path + ".saving"));

  TQVDoc reopened;
  reopened.ReadDocument(path);
  ASSERT_EQ(reopened.World().Objects().size(), 4u);
  auto* group = dynamic_cast<TGroup*>(reopened.World().FindObject(5));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->AppliesTo(reopened.World().FindObject(3)), 1);
  double scale = 0.0;
  reopened.World().GetNumberProperty(MakeTag("zSca"), scale, nullptr);
  EXPECT_DOUBLE_EQ(scale, 0.5);
  EXPECT_EQ(reopened.World().GetSkipFrames(), 4);
  const std::string again = (folder / "again.yb").string();
  reopened.WriteDocument(again);
  // Equal bytes also cover what the checks above do not ask for, such as the order of the objects.
  EXPECT_EQ(FileBytes(again), saved);

  // Saved under a drawing's name it is still the world: its first bytes decide, not its name.
  const std::string drawingName = (folder / "trap.DXF").string();
  reopened.WriteDocument(drawingName);
  TQVDoc underDrawingName;
  underDrawingName.ReadDocument(drawingName);
  EXPECT_FALSE(underDrawingName.ReadFromDrawing());
  EXPECT_EQ(underDrawingName.Path(), drawingName);
  EXPECT_EQ(underDrawingName.World().Objects().size(), 4u);
}

TEST_F(QVDocTest, SaveThatFailsPartWayKeepsTheOldDocument) {
  const std::string path = (folder / "world.yb").string();
  TTestDocument document;
  Fill(document);
  document.WriteDocument(path);
  const std::vector<uint8_t> before = FileBytes(path);
  // Makes sure that the room of 80 bytes set below runs out during the save and not after it.
  ASSERT_GT(before.size(), 100u);

  // Changes the world, so that a new file put in place by mistake would differ from the old bytes.
  document.World().RemoveObject(document.World().FindObject(4));
  document.room = 80;
  EXPECT_EQ(ErrorOf([&] { document.WriteDocument(path); }), kErrDiskFull);
  EXPECT_EQ(FileBytes(path), before);
  EXPECT_FALSE(std::filesystem::exists(path + ".saving"));
}

TEST_F(QVDocTest, SiblingDocumentsOpenWithTheirShortReals) {
  // An "RE25" document: 2-byte codes, blocks without lengths, 32-bit reals, big-endian.
  const std::vector<uint8_t> bytes = {'Z', 'o', 'd', 'A', 0, 4, 'R', 'E', '2', '5', 0, 2,
                                      0x04, 0xB0, 0x3F, 0xC0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  const std::filesystem::path path = folder / "old.yb";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_EQ(GetFileTypeOfPath(path.string().c_str()), kSiblingFileType);
  TQVDoc document;
  document.ReadDocument(path.string());
  auto* object = dynamic_cast<TTestObject*>(document.World().FindObject(2));
  ASSERT_NE(object, nullptr);
  // The four bytes 3F C0 00 00 are 1.5 as a 32-bit real, widened to double without loss.
  EXPECT_DOUBLE_EQ(object->value, 1.5);

  // The ending is the same as a world's, but the content is plain text, and the read fails with
  // its own error code.
  std::ofstream(folder / "text.yb", std::ios::binary) << "ZAZU 1;";
  EXPECT_EQ(ErrorOf([&] { document.ReadDocument((folder / "text.yb").string()); }), kErrTextFormat);
}

}  // namespace
}  // namespace world_test
