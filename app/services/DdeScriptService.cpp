/*
 * Gathers script text that arrives over DDE in one or more executes, and answers requests for the
 * reason a script failed. Extract looks for the start and end markers and hands its candidate to
 * Take, which replaces the buffered text and the engine's copy together or not at all. A finished
 * script stays in the buffer until Clear, and a start marker that comes before then is refused.
 * Failure reports are kept in the conversation records, which are found by handle.
 */
#include "app/services/DdeScriptService.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

TDdeConversation::~TDdeConversation() {
  if (handle_ != 0) DdeDisconnect(handle_);
}

namespace {

// The engine's line break; the wrapper's first line ends with a statement separator instead, so
// that the sender's first line is the engine's first line too.
constexpr char kEngineLineBreak[] = "\n";
constexpr char kWrapperStart[] = "Sub Main()";
constexpr char kWrapperEnd[] = "End Sub";
constexpr char kEngineWrapperStart[] = "Sub Main(): ";

}  // namespace

void TDdeScriptBuffer::Clear() {
  text_.clear();
  engineText_.clear();
  flag_ = 0;
}

bool TDdeScriptBuffer::Take(std::string candidate, std::string engine, int16_t* error) {
  // The terminating zero counts, so 65434 bytes of text are the most that fit.
  if (candidate.size() + 1 > kCapacity) {
    *error = kScriptRefused;
    return false;
  }
  text_ = std::move(candidate);
  engineText_ = std::move(engine);
  return true;
}

bool TDdeScriptBuffer::Extract(const char* text, int32_t* size, int16_t* error) {
  *error = 0;
  const std::string received = text != nullptr ? text : "";
  std::string lower = received;
  // Only the copy used for searching is lowercased: markers match in any case, their offsets hold
  // for the received text too, and the script keeps its own case.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const size_t start = lower.find(kStartMarker);
  const size_t end = lower.find(kEndMarker);
  const bool hasStart = start != std::string::npos;
  const bool hasEnd = end != std::string::npos;
  const size_t startLength = std::strlen(kStartMarker);
  bool complete = false;
  if (text_.empty()) {
    if (hasStart && !hasEnd) {
      const std::string after = received.substr(start + startLength);
      Take(after + kLineBreak, after, error);
    } else if (hasEnd && !hasStart) {
      *error = kScriptRefused;
    } else if (!hasStart) {
      complete = Take(std::string(kWrapperStart) + kLineBreak + received + kLineBreak +
                          kWrapperEnd + kLineBreak,
                      kEngineWrapperStart + received + kEngineLineBreak + kWrapperEnd +
                          kEngineLineBreak,
                      error);
    } else if (end > start) {
      // Both markers in one text: the text between them is the whole script.
      const size_t from = start + startLength;
      const std::string between = received.substr(from, end - from);
      complete = Take(between + kLineBreak, between + kEngineLineBreak, error);
    } else {
      *error = kScriptRefused;
    }
  } else if (hasStart) {
    *error = kScriptRefused;
  } else if (hasEnd) {
    const std::string before = received.substr(0, end);
    // text_ already ends in a break, so a joint holds two breaks there and one in the engine text:
    // "$ybstart$A" then "B$ybend$" gives A, two breaks, B, one break, against A, one break, B, one
    // break. What follows the end marker is dropped.
    complete = Take(text_ + kLineBreak + before + kLineBreak,
                    engineText_ + kEngineLineBreak + before + kEngineLineBreak, error);
  } else {
    Take(text_ + kLineBreak + received + kLineBreak,
         engineText_ + kEngineLineBreak + received, error);
  }
  *size = static_cast<int32_t>(text_.size() + 1);
  return complete;
}

bool DdeWildcardAnswered(HSZ service, HSZ topic, HSZ ownService, HSZ ownTopic) {
  return (service == 0 || service == ownService) && (topic == 0 || topic == ownTopic);
}

TDdeConversation* TDdeService::Conversation(HCONV handle) const {
  // A record whose handle was forgotten holds 0 too, so a search for 0 would find it.
  if (!conversations || handle == 0) return nullptr;
  for (const auto& conversation : *conversations)
    if (conversation->Handle() == handle) return conversation.get();
  return nullptr;
}

void TDdeService::TellFailure(HCONV handle, std::string failure) const {
  if (TDdeConversation* conversation = Conversation(handle)) conversation->SetFailure(std::move(failure));
}

HDDEDATA TDdeService::AnswerRequest(HCONV handle, HSZ item, uint32_t format) const {
  const TDdeConversation* conversation = Conversation(handle);
  if (conversation == nullptr || format != CF_TEXT || item == 0) return 0;
  if (strcasecmp(DdeStringOf(item).c_str(), kDdeFailureItem) != 0) return 0;
  // The at-work report goes before a stored failure, which is left as it is.
  const std::string failure = DdeRefusedAsBusy(handle) ? kDdeAtWorkReport : conversation->Failure();
  return DdeCreateDataHandle(instance, reinterpret_cast<const uint8_t*>(failure.c_str()),
                             static_cast<uint32_t>(failure.size() + 1), 0, item, CF_TEXT, 0);
}

HDDEDATA TDdeService::RefuseWhileBusy(HCONV handle) const {
  // The report replaces what the last script left and stays until the next SetFailure.
  TellFailure(handle, kDdeBusyReport);
  return DDE_FBUSY;
}

HCONV& DdeDisconnectedConversation() {
  static HCONV conversation = 0;
  return conversation;
}
