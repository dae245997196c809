#pragma once
// What the main frame keeps for the script service that other programs use: the conversations
// connected to it and the buffer that gathers script text across execute transactions. A text
// without markers is a whole script's body; a text with the start marker begins a script that
// later texts continue until one holds the end marker.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dde/Ddeml.h"

// One conversation connected to the service; a still-set handle is disconnected when it goes.
class TDdeConversation {
 public:
  explicit TDdeConversation(HCONV handle) : handle_(handle) {}
  ~TDdeConversation();
  TDdeConversation(const TDdeConversation&) = delete;
  TDdeConversation& operator=(const TDdeConversation&) = delete;
  HCONV Handle() const { return handle_; }
  void ForgetHandle() { handle_ = 0; }

  // What the last script sent on the conversation reported when it failed ("Run-time error 900
  // at line 1: ..."); empty when it did not fail.
  const std::string& Failure() const { return failure_; }
  void SetFailure(std::string failure) { failure_ = std::move(failure); }

 private:
  HCONV handle_;
  std::string failure_;
};

class TDdeScriptBuffer {
 public:
  static constexpr size_t kCapacity = 65435;  // bytes, the terminating zero included
  static constexpr char kLineBreak[] = "\n\r";
  static constexpr char kStartMarker[] = "$ybstart$";
  static constexpr char kEndMarker[] = "$ybend$";
  static constexpr int16_t kScriptRefused = -25204;

  bool Empty() const { return text_.empty(); }
  const std::string& Text() const { return text_; }
  // Empties the buffer and clears the flag.
  void Clear();
  uint16_t Flag() const { return flag_; }

  // The gathered script as the script engine is given it: the same text, but with the line
  // breaks the service puts between and after texts counted once, and the wrapper's first line
  // sharing the sender's first line, so that a line the engine reports is the sender's line.
  const std::string& EngineText() const { return engineText_; }

  // Takes the text of one execute. Answers true when a whole script stands in the buffer.
  // `*size` becomes the buffer's length plus 1. A text that cannot be taken (an end marker with
  // nothing gathered, a start marker while gathering, a script that would not fit) leaves the
  // buffer as it was and sets `*error`; a text holding both markers is the script between them.
  bool Extract(const char* text, int32_t* size, int16_t* error);

 private:
  // Makes `candidate` the buffer, and `engine` its engine text, when it fits; else sets the
  // error.
  bool Take(std::string candidate, std::string engine, int16_t* error);

  std::string text_;
  std::string engineText_;
  uint16_t flag_ = 0;
};

// The names of the service and its topic; the answer to a wildcard connect is the pair followed
// by an empty pair.
inline constexpr char kDdeServiceName[] = "YB";
inline constexpr char kDdeTopicName[] = "ZERodor";
inline constexpr size_t kDdeWildcardReplySize = 4 * sizeof(HSZ);
// Whether a wildcard connect asking for these names (0 = absent) is answered: each name that is
// given must be the service's own.
bool DdeWildcardAnswered(HSZ service, HSZ topic, HSZ ownService, HSZ ownTopic);

// The item of the service's topic that a sender requests, as text, to learn why its last script
// failed: an execute answered "not processed" carries no reason of its own.
inline constexpr char kDdeFailureItem[] = "Error";

// What the failure item says of an execute that came while the user's mouse gesture held the
// program.
inline constexpr char kDdeBusyReport[] =
    "The program is busy: the user is dragging, or a tool waits for its next click. Nothing was "
    "run; send the script again once that is done.";

// What it says of an execute that came while the program was at work it could not leave (a
// movie being written, a script going on).
inline constexpr char kDdeAtWorkReport[] =
    "The program is busy: it is writing a file or running a script. Nothing was run; send the "
    "script again once that is done.";

struct TDdeService {
  uint32_t instance = 0;
  HSZ service = 0;
  HSZ topic = 0;
  std::unique_ptr<TDdeScriptBuffer> buffer;
  int16_t refusal = 0;  // the error of the last text the buffer refused, 0 when it took it
  std::unique_ptr<std::vector<std::unique_ptr<TDdeConversation>>> conversations;

  // The record of a conversation connected to the service, or null.
  TDdeConversation* Conversation(HCONV handle) const;
  // Keeps what the conversation's last script reported when it failed (empty: it did not); a
  // conversation that has ended meanwhile is not told.
  void TellFailure(HCONV handle, std::string failure) const;
  // The answer to a request on a conversation of the service: for the failure item in CF_TEXT,
  // the failure its last script reported as zero-terminated text (empty when none), or the
  // busy report when its last execute came while the program was at work; no data for other
  // items and formats.
  HDDEDATA AnswerRequest(HCONV handle, HSZ item, uint32_t format) const;
  // The answer to an execute that comes while the user's gesture holds the program: not
  // processed, because busy; the conversation's failure item says why.
  HDDEDATA RefuseWhileBusy(HCONV handle) const;
};

// The conversation of a client link that has just ended, while command 1138 is made and posted
// for it; 0 otherwise.
HCONV& DdeDisconnectedConversation();
