#pragma once
// The documents that something open is working on: a command being tracked or performed (and the
// dialogs, alerts and file dialogs it poses on the way), a document's own close question or Save As
// dialog, or a dialog or alert that one of its windows opens outside any command (a property
// window's refusal, Insert Object). Each of them runs a message loop, and a script sent to the
// program is run from any message loop: it must not close such a document, nor take objects out of
// its world, since what is open goes on with them when the script is done. Such a script's call
// fails instead, and changes nothing (what the user typed in the dialog is kept).

#include <cstddef>

class TCommandDocument;

class TDocumentInUse {
 public:
  // A null document is not marked: the scope then does nothing.
  explicit TDocumentInUse(const TCommandDocument* document);
  ~TDocumentInUse();
  TDocumentInUse(const TDocumentInUse&) = delete;
  TDocumentInUse& operator=(const TDocumentInUse&) = delete;

 private:
  const TCommandDocument* document_;
};

// Whether something open works on the document now.
bool DocumentInUse(const TCommandDocument& document);

// A script's call into the program (one member of a script, run or sent). A sent script runs
// from any message loop, so what it changes must not be what something open works on; what
// its own call opens (a command it performs) is its own, and does not count against it.
class TScriptCall {
 public:
  TScriptCall();
  ~TScriptCall();
  TScriptCall(const TScriptCall&) = delete;
  TScriptCall& operator=(const TScriptCall&) = delete;

  // Whether the gate refused a change this call asked for: the call then fails as a whole,
  // whatever level of the program caught the refusal.
  bool Refused() const { return refused_; }
  // Whether the user said Yes to the later-frame question a change of this call asked: the world
  // went back to its start and the call fails all the same, since what the script read before
  // it came from the later frame.
  bool WentToStart() const { return wentToStart_; }

 private:
  friend void NoteScriptRefused();
  friend void NoteScriptWentToStart();
  TScriptCall* outer_;
  size_t outerMarks_;   // the marks that were open before the outer call began
  size_t outerModals_;  // and the modal windows that were up then
  bool refused_ = false;
  bool wentToStart_ = false;
};

// The gate refused a change the innermost script call asked for; nothing without a call.
void NoteScriptRefused();
// The world went back to its start on the user's Yes to a change the innermost script call asked
// for; nothing without a call.
void NoteScriptWentToStart();

// Whether a script's call is being made now.
bool ScriptCalls();
// Whether something that was open before the innermost script call began works on the
// document: a dialog, question, file dialog, drag or close question of the user's. A modal
// window that was up then (File > Open's file dialog, an alert) holds every document: the user
// can reach none of them until it is done, and it goes on with what it found.
bool DocumentInUseOutsideTheScript(const TCommandDocument& document);
