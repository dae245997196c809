// The program's answers to action buttons.
#include "app/ActionHost.h"

#include <cctype>
#include <string>

#include "app/TApp.h"
#include "app/frames/DocumentWindows.h"
#include "app/shell/MenuBar.h"
#include "model/command/CommandCore.h"
#include "model/handler/TargetHandler.h"
#include "model/world/QVDoc.h"
#include "model/world/WorldDoc.h"
#include "scripting/shell/ScriptsMenu.h"

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Closes the document as File > Close does, asking first when it changed; false when the user
// keeps it open.
bool CloseAsking(TWorldWindowDocument& document) {
  if (document.Windows().empty()) return true;
  if (document.MayClose()) document.Close();
  return document.Windows().empty();
}

// Opens a document when performed, as if chosen by name; given a document to close, closes it
// first and opens nothing when the user keeps it.
class TOpenFromButtonCommand : public TSmallCommand {
 public:
  TOpenFromButtonCommand(TApp& app, std::string path, TWorldWindowDocument* closing)
      : app_(app), path_(std::move(path)), closing_(closing) {
    Init(kCommandOpen, nullptr, nullptr, nullptr);
  }
  void DoIt() override {
    if (TWorldWindowDocument* closing = StillShown(closing_)) {
      if (!CloseAsking(*closing)) return;
    }
    if (!app_.OpenDocumentFile(path_)) app_.OpenDocumentByDialog(kCommandOpen);
  }

 private:
  // The document, when the program still holds it: the command waits in the queue while other
  // work may close every window.
  TWorldWindowDocument* StillShown(TWorldWindowDocument* document) const {
    TDocumentWindows* windows = app_.Documents();
    if (document == nullptr || windows == nullptr) return nullptr;
    for (const auto& shown : windows->Documents())
      if (shown.get() == document) return document;
    return nullptr;
  }

  TApp& app_;
  std::string path_;
  TWorldWindowDocument* closing_;
};

}  // namespace

bool TProgramActionHost::IsCommandEnabled(int16_t command) {
  return IsMenuCommandEnabled(command);
}

TCommandCore* TProgramActionHost::MakeMenuCommand(int16_t command) {
  TTargetHandler* target = app_.Commands().GetTarget();
  return target != nullptr ? target->DoMenuCommand(command) : nullptr;
}

void TProgramActionHost::PostCommand(TCommandCore* command) {
  TTargetHandler* target = app_.Commands().GetTarget();
  if (target != nullptr)
    target->PostCommand(command);
  else
    app_.Commands().PostCommand(command);
}

TWorldWindowDocument* TProgramActionHost::WindowDocumentOf(TActionButton& button) {
  TDocumentWindows* windows = app_.Documents();
  if (windows == nullptr) return nullptr;
  for (const auto& window : windows->Documents()) {
    if (window->Document().World().FindObject(button.GetIdentifier()) == &button)
      return window.get();
  }
  return nullptr;
}

TQVDoc* TProgramActionHost::DocumentOf(TActionButton& button) {
  TWorldWindowDocument* window = WindowDocumentOf(button);
  return window != nullptr ? &window->Document() : nullptr;
}

void TProgramActionHost::UpdateWorldView(TActionButton& button) {
  button.Invalidate();
}

bool TProgramActionHost::ScriptName(TActionButton&, int16_t index, Str255& name) {
  const ScriptsMenu* scripts = ScriptsMenu::Current();
  const ScriptsMenuEntry* entry = scripts != nullptr ? scripts->Entry(index) : nullptr;
  if (entry == nullptr) return false;
  name = entry->itemText;
  return true;
}

bool TProgramActionHost::IsRunning(TActionButton& button) {
  TQVDoc* document = DocumentOf(button);
  return document != nullptr && document->World().GetRunState() != 0;
}

bool TProgramActionHost::IsDocumentOpen(const Str255& path) {
  TDocumentWindows* windows = app_.Documents();
  if (windows == nullptr) return false;
  const std::string wanted(path.Chars(), static_cast<size_t>(path.Length()));
  if (wanted.empty()) return false;
  const std::string full = FullDocumentPath(wanted);
  for (const auto& document : windows->Documents()) {
    // The program keeps a document whose windows were closed: no window shows it any more, so
    // the button opens it again.
    if (document->Windows().empty()) continue;
    if (SameIgnoringCase(document->Path(), wanted) || SameIgnoringCase(document->Path(), full))
      return true;
  }
  return false;
}

void TProgramActionHost::PostOpenDocument(const TActionDocument& document,
                                          TActionButton* closing) {
  const std::string path(document.path.Chars(), static_cast<size_t>(document.path.Length()));
  TWorldWindowDocument* const closed = closing != nullptr ? WindowDocumentOf(*closing) : nullptr;
  PostCommand(new TOpenFromButtonCommand(app_, path, closed));
}
