#include "app/frames/DocumentWindows.h"

#include "app/TApp.h"

#include <filesystem>
#include <utility>

#include "core/Alert.h"
#include "core/Failure.h"
#include "model/command/CommandHandler.h"
#include "model/command/DocumentInUse.h"
#include "platform/mfc/CDocManager.h"

#include "app/frames/ChildFrame.h"
#include "app/frames/MainFrame.h"
#include "app/services/ClipboardView.h"
#include "app/services/EmbeddedWorlds.h"
#include "app/services/InPlaceFrame.h"
#include "app/shell/StartupHooks.h"
#include "platform/win32/FileQuestions.h"
#include "platform/win32/Window.h"
#include "ui/periphery/StatusBarProgress.h"
#include "ui/views/OwlSubview.h"
#include "ui/views/OwlView.h"
#include "ui/views/WindowBuilder.h"
#include "model/world/WorldHost.h"
#include "views/offscreen/GroupView.h"
#include "views/offscreen/OffScreenMgr.h"

TWorldWindowDocument::TWorldWindowDocument(std::unique_ptr<TQVDoc> document,
                                           const std::string& path)
    : document_(std::move(document)), path_(path) {
  SetTitle(std::filesystem::path(path).filename().string().c_str());
  // Every save of the world, from the menus or from a script, keeps its embedded items.
  document_->SetTrailerWriter(
      [this](const std::string& saving) { WriteItemsAfterDocument(items_, saving); });
}

// The world's window goes before the world it shows.
TWorldWindowDocument::~TWorldWindowDocument() {
  worldWindow_.reset();
  if (const auto& closed = StartupHooks().documentClosed) closed(*document_);
}

BOOL TWorldWindowDocument::DoFileSave() {
  const std::string& path = document_->Path();
  return DoSave(path.empty() ? nullptr : path.c_str());
}

namespace {

// The file is the file of another window.
constexpr int16_t kErrFileOpenForWriting = -49;

// Another document open on the file, or null.
const TWorldWindowDocument* OtherHolderOf(const TApp* application, const std::string& file,
                                          const TWorldWindowDocument& saving) {
  const TDocumentWindows* windows = application != nullptr ? application->Documents() : nullptr;
  const TWorldWindowDocument* holder =
      windows != nullptr ? windows->FindDocumentOfFile(FullDocumentPath(file)) : nullptr;
  return holder != &saving ? holder : nullptr;
}

// How the user knows the window that shows the document.
std::string WindowNameOf(const TWorldWindowDocument& document) {
  return document.Windows().empty() ? document.Path() : document.Windows().front()->GetTitle();
}

}  // namespace

BOOL TWorldWindowDocument::DoSave(const char* path) {
  auto* application = dynamic_cast<TApp*>(CWinApp::Current());
  std::string target = path != nullptr ? path : "";
  const bool askedForName = target.empty();
  if (askedForName) {
    // A world read from a drawing is titled with the drawing's name: its own file is proposed
    // under the world's extension, not the drawing's name with ours after it.
    target = document_->Path().empty()
                 ? std::filesystem::path(document_->Title()).replace_extension(".yb").string()
                 : document_->Path();
    CDocManager* const manager = application != nullptr ? application->GetDocManager() : nullptr;
    if (manager == nullptr) return FALSE;
    const TDocumentInUse asking(document_.get());
    if (!manager->DoPromptFileName(target, "Save the world as", false)) return FALSE;
    // A document whose windows went while its dialog was open has nothing left to save.
    if (Windows().empty()) return FALSE;
  }
  // Two windows on one file would each overwrite the other's world: the file stays the other
  // window's. A script hears of it by the failure; the user is told which window holds it.
  if (const TWorldWindowDocument* holder = OtherHolderOf(application, target, *this)) {
    const std::string detail =
        ShownFileRefusal("The world was not saved as \"" + target + "\"", WindowNameOf(*holder));
    // A script hears the detail with its failure; the user is told it at once.
    FailureDetailText() = Str255(detail.c_str());
    if (askedForName && application != nullptr) application->ShowError(kErrFileOpenForWriting, 0);
    return FALSE;
  }
  try {
    document_->WriteDocument(target);
  } catch (const QVException& failure) {
    const std::string detail = "The world was not saved as \"" + target + "\".";
    FailureDetailText() = Str255(detail.c_str());
    if (application != nullptr) application->ShowError(failure.error(), failure.message());
    return FALSE;
  }
  path_ = FullDocumentPath(target);
  const std::string name = std::filesystem::path(path_).filename().string();
  SetTitle(name.c_str());
  for (TOwlSubview* window : Windows())
    window->SetTitle(name);
  SetModifiedFlag(FALSE);
  if (application != nullptr) application->DocumentSaved(path_);
  return TRUE;
}

BOOL TWorldWindowDocument::SaveModified() {
  SetModifiedFlag(document_->GetChangeCount() != 0 ? TRUE : FALSE);
  // An embedded world keeps its changes in its item, not in a file of its own.
  if (saveItem_) {
    if (IsModified()) saveItem_();
    return TRUE;
  }
  // The question is asked over the world it is about: one behind another window comes to the
  // front first (Quit asks about every changed world in turn).
  if (IsModified() && !Windows().empty()) Windows().front()->SelectWindow();
  const TDocumentInUse asking(document_.get());
  return CDocument::SaveModified();
}

void TWorldWindowDocument::ServeItem(std::function<void()> save, std::function<void()> closed) {
  saveItem_ = std::move(save);
  itemClosed_ = std::move(closed);
}

bool TWorldWindowDocument::MayClose() {
  // A document closed while it asked is not closed again.
  return SaveModified() != FALSE && !Windows().empty();
}

void TWorldWindowDocument::Close() {
  // The document's last command goes with it: Undo never offers a change of a closed world, and
  // nothing it set aside outlives the window.
  if (TCommandHandler* const application = TCommandHandler::Application()) {
    try {
      application->DocumentClosing(*document_);
    } catch (const QVException&) {
      // A command that cannot be committed is let go all the same.
    }
  }
  // The embedded worlds' windows go with the document.
  items_.CloseAll();
  TWindowDocument::Close();
  // Scripts no longer see a document whose windows are gone.
  if (const auto& closed = StartupHooks().documentClosed) closed(*document_);
  if (CDocTemplate* const docTemplate = GetDocTemplate()) docTemplate->RemoveDocument(this);
  if (auto* application = dynamic_cast<TApp*>(CWinApp::Current()))
    application->KeepWindowPlacesWhenNoDocumentIsOpen();
  saveItem_ = nullptr;
  if (const std::function<void()> closed = std::exchange(itemClosed_, nullptr)) closed();
}

CQVDocTemplate::CQVDocTemplate()
    : CMultiDocTemplate(0, nullptr, RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(TOwlWindow)) {}

CDocument* CQVDocTemplate::OpenDocumentFile(const char* path, BOOL) {
  auto* application = dynamic_cast<TApp*>(CWinApp::Current());
  if (application == nullptr || application->Documents() == nullptr) return nullptr;
  TDocumentWindows& documents = *application->Documents();
  try {
    if (path != nullptr && *path != '\0') {
      if (!application->OpenDocumentFile(path)) return nullptr;
      return documents.FindDocumentOfFile(FullDocumentPath(path));
    }
    application->NewDocument();
  } catch (const QVException& failure) {
    application->ShowError(failure.error(), failure.message());
    return nullptr;
  }
  return documents.NewestOpenDocument();
}

TDocumentWindows::~TDocumentWindows() {
  for (auto& document : documents_)
    document->Close();
}

TOwlSubview* TDocumentWindows::Open(std::unique_ptr<TQVDoc> document, const std::string& path) {
  documents_.push_back(std::make_unique<TWorldWindowDocument>(std::move(document), path));
  TWorldWindowDocument* windowDocument = documents_.back().get();
  template_.AddDocument(windowDocument);
  TWorldDoc& world = windowDocument->Document().World();
  auto worldWindow = std::make_unique<TWorldWindow>(world, *windowDocument);
  // Document windows open maximised while the zoom state kept between runs says so.
  const auto* application = dynamic_cast<const TApp*>(CWinApp::Current());
  worldWindow->SetZoomDocuments(application != nullptr && application->DocZoomState() != 0);
  // A world whose view was never placed is shown whole.
  worldWindow->SetZoomToExtents(world.GetHorizontalOffset() == 0.0 &&
                                world.GetVerticalOffset() == 0.0);
  // A drawing's view was made before its window: it is framed in the window it opens in.
  worldWindow->SetFitDrawing(windowDocument->Document().ReadFromDrawing());
  worldWindow->OpenWindow();
  TOwlSubview* window = worldWindow->FrameWindow();
  if (!window) ThrowFailure(kErrOutOfMemory, 0);
  windowDocument->SetWorldWindow(std::move(worldWindow));
  // An untitled world has no file of its own: its name is no path to read items from.
  if (!windowDocument->Document().Path().empty())
    ReadItemsAfterDocument(windowDocument->Items(), path);
  ShowItemsInView(*windowDocument);
  // The new frame comes up in front, its window object active.
  if (CFrameWnd* frame = windowDocument->GetWindowFrame()) frame->ShowWindow(SW_SHOW);
  window->SelectWindow();
  if (const auto& opened = StartupHooks().documentOpened) opened(windowDocument->Document());
  return window;
}

TWorldWindowDocument* TDocumentWindows::FindDocumentOfFile(const std::string& path) const {
  for (const auto& document : documents_) {
    if (!document->Windows().empty() && document->Path() == path) return document.get();
  }
  return nullptr;
}

TWorldWindowDocument* TDocumentWindows::NewestOpenDocument() const {
  for (auto it = documents_.rbegin(); it != documents_.rend(); ++it) {
    if (!(*it)->Windows().empty()) return it->get();
  }
  return nullptr;
}

size_t TDocumentWindows::OpenCount() const {
  size_t open = 0;
  for (const auto& document : documents_)
    open += document->Windows().empty() ? 0 : 1;
  return open;
}

TOwlSubview* TDocumentWindows::FindWindowOfFile(const std::string& path) const {
  for (const auto& document : documents_) {
    if (document->Path().empty() || document->Path() != path) continue;
    if (!document->Windows().empty()) return document->Windows().front();
  }
  return nullptr;
}

void InstallWindowLayer(CMainFrame* mainFrame) {
  SetMainFrame(mainFrame);
  // The dialogs of the layers below (Print) refuse a file a window shows, naming the window.
  SetShownFileLookup([](const std::string& path) -> std::string {
    const auto* application = dynamic_cast<const TApp*>(CWinApp::Current());
    const TDocumentWindows* windows = application != nullptr ? application->Documents() : nullptr;
    const TWorldWindowDocument* holder =
        windows != nullptr ? windows->FindDocumentOfFile(FullDocumentPath(path)) : nullptr;
    return holder != nullptr ? WindowNameOf(*holder) : std::string();
  });
  TWindowBuilderHooks hooks;
  hooks.makeDocumentWindow = []() -> TOwlWindow* {
    auto* main = dynamic_cast<CMainFrame*>(GetMainFrame());
    return main ? main->MakeDocumentWindow() : nullptr;
  };
  hooks.joinClipboardViewer = [](TOwlSubview* windowObject) {
    TClipboardView::JoinViewerChain(windowObject);
  };
  hooks.layOutMainFrame = [](int16_t notify) {
    if (CFrameWnd* main = GetMainFrame()) main->RecalcLayout(notify);
  };
  hooks.showFramePalettes = [](bool show) {
    // A world edited in place shows and hides the bars of its own frame.
    TOwlSubview* const current = TOwlSubview::CurrentWindow();
    auto* const document =
        current != nullptr ? dynamic_cast<TWorldWindowDocument*>(current->GetDocument()) : nullptr;
    if (auto* inPlace = document != nullptr
                            ? dynamic_cast<CInPlaceFrame*>(document->Items().GetInPlaceFrame())
                            : nullptr) {
      inPlace->ShowPalettes(show);
      return;
    }
    if (auto* main = dynamic_cast<CMainFrame*>(GetMainFrame())) main->ShowPalettes(show);
  };
  SetWindowBuilderHooks(hooks);
  // A document file being read shows how far it has gone in the status bar.
  TQVDoc::SetReadIndicatorMaker([](const std::string& path)
                                     -> std::unique_ptr<TQVDoc::ReadIndicator> {
    auto* main = dynamic_cast<CMainFrame*>(GetMainFrame());
    return main ? MakeDocumentReadIndicator(&main->StatusBar(), path) : nullptr;
  });
  RegisterWorldServer();
  RegisterGroupView();
  // Drawing buffers lost for lack of memory are told as the program tells failures.
  OffScreenGlobals().alertTime = OffScreenTicks();
  OffScreenGlobals().showError = [](int16_t error, int32_t message) {
    TWorldHost::Default().ShowError(error, message);
  };
}
