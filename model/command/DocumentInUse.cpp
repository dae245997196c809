#include "model/command/DocumentInUse.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/win32/ModalWindows.h"

namespace {

// One entry per open scope, so nested ones on one document each count. Program-wide, as the
// message loops that the scopes span are.
std::vector<const TCommandDocument*>& Marked() {
  static std::vector<const TCommandDocument*> marked;
  return marked;
}

// How many marks stood when the innermost script call began; none while no call is made.
constexpr size_t kNoCall = static_cast<size_t>(-1);
size_t& MarksBeforeTheCall() {
  static size_t marks = kNoCall;
  return marks;
}

// How many modal windows were up when the innermost script call began.
size_t& ModalsBeforeTheCall() {
  static size_t modals = 0;
  return modals;
}

TScriptCall*& InnermostCall() {
  static TScriptCall* call = nullptr;
  return call;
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

TScriptCall::TScriptCall()
    : outer_(InnermostCall()),
      outerMarks_(MarksBeforeTheCall()),
      outerModals_(ModalsBeforeTheCall()) {
  MarksBeforeTheCall() = Marked().size();
  ModalsBeforeTheCall() = ModalWindowCount();
  InnermostCall() = this;
}

TScriptCall::~TScriptCall() {
  MarksBeforeTheCall() = outerMarks_;
  ModalsBeforeTheCall() = outerModals_;
  InnermostCall() = outer_;
}

void NoteScriptRefused() {
  if (TScriptCall* call = InnermostCall()) call->refused_ = true;
}

void NoteScriptWentToStart() {
  if (TScriptCall* call = InnermostCall()) call->wentToStart_ = true;
}

bool ScriptCalls() { return MarksBeforeTheCall() != kNoCall; }

bool DocumentInUseOutsideTheScript(const TCommandDocument& document) {
  if (ScriptCalls() && ModalsBeforeTheCall() > 0) return true;
  const auto& marked = Marked();
  const size_t outside = ScriptCalls() ? std::min(MarksBeforeTheCall(), marked.size()) : marked.size();
  const auto end = marked.begin() + static_cast<std::ptrdiff_t>(outside);
  return std::find(marked.begin(), end, &document) != end;
}
