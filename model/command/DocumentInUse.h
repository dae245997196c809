#pragma once
// The documents that something open is working on: a command being tracked or performed (and the
// dialogs, alerts and file dialogs it poses on the way), a document's own close question or Save As
// dialog, or a dialog or alert that one of its windows opens outside any command (a property
// window's refusal, Insert Object). Each of them runs a message loop, and a script sent to the
// program is run from any message loop: it must not close such a document, nor take objects out of
// its world, since what is open goes on with them when the script is done. Such a script's call
// fails instead, and changes nothing (what the user typed in the dialog is kept).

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
