// A copy round trip over every kind, on the world that holds an object of every kind: each kind
// (and everything at once) is copied and pasted in its world, cut and pasted, duplicated, and
// copied into a new world. Every formula of what was placed that names an object copied with it
// names the copy, never the original; the world is then saved, opened again and run, and the run
// either goes or names what is wrong.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/Alert.h"
#include "core/Failure.h"
#include "model/filing/ObjectWriter.h"
#include "model/filing/SolverFormulaText.h"
#include "model/world/WorldHost.h"
#include "tests/app/SavedDocuments.h"
#include "tests/app/SketchFixture.h"
#include "views/trackers/DuplicateCommands.h"
#include "views/world/ClipboardCommands.h"
#include "views/world/WorldMenus.h"

namespace {

using program_documents::ClassNameOf;

enum class Copying { kCopyPaste, kCutPaste, kDuplicate, kIntoNewWorld };
constexpr Copying kEveryCopying[] = {Copying::kCopyPaste, Copying::kCutPaste,
                                     Copying::kDuplicate, Copying::kIntoNewWorld};
constexpr int16_t kEverything = -1;
constexpr int16_t kCmdPositionMeter = 5001;
constexpr int16_t kCmdWidthSlider = 5227;

struct CopyCase {
  int16_t object = kEverything;  // the identifier of the kind's object, or every object
  std::string kind;
  Copying copying = Copying::kCopyPaste;
};

std::string CaseName(const CopyCase& c) {
  static const char* const kNames[] = {"CopyPaste", "CutPaste", "Duplicate", "IntoNewWorld"};
  const std::string what = c.object == kEverything ? "Everything" : c.kind;
  return what + "_" + kNames[static_cast<int>(c.copying)];
}
void PrintTo(const CopyCase& c, std::ostream* out) { *out << CaseName(c); }

std::filesystem::path EveryKindWorld() { return program_documents::EveryKindWorldPath("copy"); }

// One object of each kind of the every-kind world, each with every way of copying.
std::vector<CopyCase> MakeCases() {
  std::FILE* errors = std::tmpfile();
  std::vector<CopyCase> cases;
  {
    TApp app(errors);
    app.LoadResourceDlls();
    app.InitUnits();
    std::vector<std::pair<int16_t, std::string>> kinds = {{kEverything, ""}};
    {
      // The world goes before the units it was made with.
      TQVDoc document;
      document.ReadDocument(EveryKindWorld().string());
      std::set<std::string> done;
      for (TLink* object : document.World().Objects()) {
        const std::string kind = ClassNameOf(*object);
        if (object->GetIdentifier() <= 0 || program_documents::IsDefaultObjectClass(kind))
          continue;
        if (done.insert(kind).second) kinds.emplace_back(object->GetIdentifier(), kind);
      }
    }
    for (const auto& [object, kind] : kinds)
      for (const Copying copying : kEveryCopying) cases.push_back({object, kind, copying});
    app.TermUnits();
    app.FreeResourceDlls();
  }
  std::fclose(errors);
  return cases;
}

// The formula texts an object files, as the writer is handed them.
class FormulaTexts final : public TFormulaNamer {
 public:
  bool Resolve(std::string_view, int32_t, FormulaObject&) const override { return false; }
  void FormulaWritten(const TFormula& formula) const override {
    Str255 text;
    formula.GetText(text);
    texts_.emplace_back(text.AsCString());
  }
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  mutable std::vector<std::string> texts_;
};

// The identifiers a formula text names by kind and number.
std::vector<int32_t> NamedIdentifiers(const std::string& text) {
  static const std::regex reference(R"(\b(body|point|constraint|input)\s*\[\s*(\d+)\s*\])",
                                    std::regex::icase);
  std::vector<int32_t> named;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), reference);
       it != std::sregex_iterator(); ++it)
    named.push_back(std::stoi((*it)[2].str()));
  return named;
}

class CopyRoundTripTest : public SketchFixture, public ::testing::WithParamInterface<CopyCase> {
 protected:
  std::string DocumentPath() override { return EveryKindWorld().string(); }
  void TearDown() override {
    app_->Commands().DropAllCommands();
    SketchFixture::TearDown();
  }

  // A Position meter reading the first box and a slider driving its width: references among
  // objects by number, for the copies to keep.
  void AddReferences() {
    for (TLink* object : world_->Objects()) {
      if (dynamic_cast<TRectangle*>(object) == nullptr) continue;
      for (const int16_t command : {kCmdPositionMeter, kCmdWidthSlider}) {
        world_->DeselectAll();
        world_->Select(object);
        Command(command);
      }
      return;
    }
  }

  // What Select All selects, or the kind's object when Select All selects it with the objects
  // its formulas name, and those they name in turn.
  std::vector<TLink*> Chosen(const CopyCase& c) {
    Command(kCmdSelectAll);
    const std::vector<TLink*> selectable = world_->Selection();
    if (c.object == kEverything) return selectable;
    std::vector<TLink*> chosen;
    for (TLink* object : selectable)
      if (object->GetIdentifier() == c.object) chosen.push_back(object);
    for (size_t i = 0; i < chosen.size(); ++i) {
      FormulaTexts texts;
      const std::vector<TLink*> one = {chosen[i]};
      WriteObjectsDefault(&one, 1, nullptr, 2, nullptr, &texts);
      for (const std::string& text : texts.Texts())
        for (const int32_t named : NamedIdentifiers(text)) {
          TLink* object = world_->FindObject(static_cast<int16_t>(named));
          if (object != nullptr && named != 0 &&
              std::find(chosen.begin(), chosen.end(), object) == chosen.end())
            chosen.push_back(object);
        }
    }
    return chosen;
  }

  // Performs the copying with the objects selected; answers the world the copies went to.
  TWorldDoc* Copy(Copying copying) {
    switch (copying) {
      case Copying::kCopyPaste:
        Command(kCmdCopy);
        Command(kCmdPaste);
        return world_;
      case Copying::kCutPaste:
        Command(kCmdCut);
        Command(kCmdPaste);
        return world_;
      case Copying::kDuplicate:
        Command(kCmdDuplicate);
        return world_;
      case Copying::kIntoNewWorld: {
        Command(kCmdCopy);
        auto fresh = std::make_unique<TQVDoc>();
        TWorldDoc* target = &fresh->World();
        program_documents::WithoutFurniture(*target);
        documents_->Open(std::move(fresh), "");
        Pump();
        Command(kCmdPaste);
        return target;
      }
    }
    return nullptr;
  }
};

TEST_P(CopyRoundTripTest, CopiesNameEachOtherAndTheWorldRunsOrSaysWhy) {
  const CopyCase& c = GetParam();
  AddReferences();
  const std::vector<TLink*> chosen = Chosen(c);
  if (chosen.empty()) GTEST_SKIP() << "the user cannot select a " << c.kind;
  std::set<int32_t> originals;
  world_->DeselectAll();
  for (TLink* object : chosen) {
    world_->Select(object);
    originals.insert(object->GetIdentifier());
  }
  const std::vector<TLink*> before = world_->Objects();
  TWorldDoc* target = nullptr;
  try {
    target = Copy(c.copying);
  } catch (const QVException& failure) {
    FAIL() << "the copying failed with " << failure.error() << ": "
           << FailureDetailText().AsCString();
  }
  ASSERT_NE(target, nullptr);

  std::vector<TLink*> placed;
  std::set<int32_t> placedIds;
  for (TLink* object : target->Objects()) {
    if (std::find(before.begin(), before.end(), object) != before.end()) continue;
    placed.push_back(object);
    placedIds.insert(object->GetIdentifier());
  }
  FormulaTexts texts;
  WriteObjectsDefault(&placed, 1, nullptr, 2, nullptr, &texts);
  for (const std::string& text : texts.Texts()) {
    for (const int32_t named : NamedIdentifiers(text)) {
      EXPECT_FALSE(originals.contains(named) && !placedIds.contains(named))
          << "a copy's formula names the original " << named << ": " << text;
    }
  }

  // Saved, opened again and run: the run goes, or names what is wrong.
  auto* document = dynamic_cast<TQVDoc*>(target->GetDocument());
  ASSERT_NE(document, nullptr);
  const std::string saved = (std::filesystem::temp_directory_path() /
                             ("yb-copy-round-trip-" + std::to_string(::getpid()) + ".yb"))
                                .string();
  document->WriteDocument(saved);
  TQVDoc reopened;
  ASSERT_NO_THROW(reopened.ReadDocument(saved));
  std::filesystem::remove(saved);
  struct GoingOn : TWorldHost {
    bool ReportSolverWarning(TWorldDoc&, int16_t, const int32_t*) override { return true; }
  } host;
  TWorldDoc& world = reopened.World();
  world.SetHost(&host);
  FailureDetailText() = Str255();
  try {
    world.RunToFrame(3, nullptr);
  } catch (const QVException& failure) {
    // What the error means, or what was being done, is what the user is shown.
    Str255 meaning;
    const bool said = GetErrorTextWithOverride(failure.error(), kErrorTextTable, meaning) ||
                      FailureDetailText().Length() > 0;
    EXPECT_TRUE(said) << "the run failed with " << failure.error() << " and named nothing";
  }
  world.SetHost(nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, CopyRoundTripTest, ::testing::ValuesIn(MakeCases()),
                         [](const ::testing::TestParamInfo<CopyCase>& info) {
                           return CaseName(info.param);
                         });

}  // namespace
