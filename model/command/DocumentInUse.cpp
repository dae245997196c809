#include "model/command/DocumentInUse.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// One entry per open scope, so nested ones on one document each count. Program-wide, as the
// message loops that the scopes span are.
std::vector<const TCommandDocument*>& Marked() {
  static std::vector<const TCommandDocument*> marked;
  return marked;
}

}  // namespace

TDocumentInUse::TDocumentInUse(const TCommandDocument* document) : document_(document) {
  if (document_ != nullptr) Marked().push_back(document_);
}

TDocumentInUse::~TDocumentInUse() {
  if (document_ == nullptr) return;
  auto& marked = Marked();
  const auto found = std::find(marked.rbegin(), marked.rend(), document_);
  if (found != marked.rend()) marked.erase(std::next(found).base());
}

bool DocumentInUse(const TCommandDocument& document) {
  const auto& marked = Marked();
  return std::find(marked.begin(), marked.end(), &document) != marked.end();
}
