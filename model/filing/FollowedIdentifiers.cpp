#include "model/filing/FollowedIdentifiers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unordered_set>

#include "core/Failure.h"
#include "core/PString.h"
#include "model/Formula.h"
#include "model/Link.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/filing/SolverFormulaText.h"

namespace {

bool IsNumberedKind(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return lower == "body" || lower == "point" || lower == "constraint" || lower == "input";
}

bool IsPlainInteger(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

bool IsOperator(const TFormulaToken& token, char c) {
  return token.kind == TFormulaToken::Kind::kOperator && token.text.size() == 1 &&
         token.text[0] == c;
}

// The index of the first token at or after i that is not a blank.
size_t SkipBlanks(const std::vector<TFormulaToken>& tokens, size_t i) {
  while (i < tokens.size() && tokens[i].kind == TFormulaToken::Kind::kSpace)
    ++i;
  return i;
}

// Collects the formulas that a writer is handed, walking them without writing anything anyone
// reads. Every object files its own formula objects, so the walk reaches formulas of every class
// without each class listing them.
class FormulaCollector final : public TFormulaNamer {
 public:
  bool Resolve(std::string_view, int32_t, FormulaObject&) const override { return false; }
  void FormulaWritten(const TFormula& formula) const override {
    if (seen_.insert(&formula).second) formulas_.push_back(&formula);
  }
  const std::vector<const TFormula*>& Formulas() const { return formulas_; }

 private:
  mutable std::unordered_set<const TFormula*> seen_;
  mutable std::vector<const TFormula*> formulas_;
};

void FollowInFormula(TFormula& formula, const IdentifierChanges& changes) {
  Str255 text;
  formula.GetText(text);
  const std::string_view written(text.Chars(), static_cast<size_t>(text.Length()));
  const std::string renumbered = RenumberedFormulaText(written, changes);
  if (renumbered == written || renumbered.size() > static_cast<size_t>(Str255::kCapacity)) return;
  const double value = formula.GetValue();
  try {
    formula.SetFromPieces(Str255(renumbered.c_str()), formula.GetRecord());
  } catch (const QVException&) {
    // A record whose name would outgrow a stored string: the formula stays as it was.
    return;
  }
  // The value computed before is still the value: the same objects are named.
  if (value != TFormula::kNoValue) formula.StoreConstant(value);
}

}  // namespace

std::string RenumberedFormulaText(std::string_view text, const IdentifierChanges& changes) {
  std::vector<TFormulaToken> tokens = TokenizeFormula(text);
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != TFormulaToken::Kind::kName || !IsNumberedKind(tokens[i].text)) continue;
    const size_t open = SkipBlanks(tokens, i + 1);
    if (open >= tokens.size() || !IsOperator(tokens[open], '[')) continue;
    const size_t number = SkipBlanks(tokens, open + 1);
    if (number >= tokens.size() || !IsPlainInteger(tokens[number].text)) continue;
    const size_t close = SkipBlanks(tokens, number + 1);
    if (close >= tokens.size() || !IsOperator(tokens[close], ']')) continue;
    const auto found = changes.find(std::atoi(tokens[number].text.c_str()));
    if (found != changes.end()) tokens[number].text = std::to_string(found->second);
    i = close;
  }
  std::string out;
  for (const TFormulaToken& token : tokens) out += token.text;
  return out;
}

void FollowIdentifierChanges(const std::vector<TLink*>& objects,
                             const IdentifierChanges& changes) {
  if (changes.empty() || objects.empty()) return;
  FormulaCollector collector;
  WriteObjectsDefault(&objects, 1, nullptr, 2, nullptr, &collector);
  for (const TFormula* formula : collector.Formulas()) {
    // The writer is handed the objects' own formulas, which are not const: writing only reads
    // them. A constant names nothing and is never changed here.
    if (formula->IsFormula()) FollowInFormula(const_cast<TFormula&>(*formula), changes);
  }
}

void CompleteFollowingIdentifiers(TObjectReader& reader) {
  // The identifiers the objects were read under, each with the first object read under it.
  std::map<int32_t, const TLink*> firstUnder;
  std::map<const TLink*, int32_t> readUnder;
  for (const TLink* object : reader.Table().Objects()) {
    firstUnder.try_emplace(object->GetIdentifier(), object);
    readUnder.emplace(object, object->GetIdentifier());
  }
  reader.Complete(0);
  const std::vector<TLink*> objects = reader.Table().Objects();
  IdentifierChanges changes;
  for (const TLink* object : objects) {
    const auto read = readUnder.find(object);
    if (read == readUnder.end() || read->second == object->GetIdentifier()) continue;
    if (firstUnder[read->second] == object) changes.emplace(read->second, object->GetIdentifier());
  }
  FollowIdentifierChanges(objects, changes);
}
