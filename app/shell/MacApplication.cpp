/*
 * Runs the application's message loop: each pump turn performs queued commands, then handles one
 * message while the drawing port's window context is given back to its window. Idle time goes to
 * the handler chains and then to the cursor, whose region in screen coordinates spares the views
 * further questions while the mouse stays inside it. The constructor leaves the target chain and
 * the port empty; InitMacApp then installs the target, the clipboard view and the pre-translator
 * that the loop relies on.
 */
#include "app/shell/MacApplication.h"

#include <memory>
#include <utility>

#include "app/services/ClipboardView.h"
#include "core/Alert.h"
#include "core/port/Port.h"
#include "core/port/PortText.h"
#include "core/port/WindowBinding.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Input.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowDc.h"
#include "ui/views/OwlSubview.h"

IMPLEMENT_DYNAMIC(TMacApplication, CWinApp)

namespace {

// A screen point as WindowAtPoint takes it: horizontal high, vertical low.
uint32_t PackScreenPoint(POINT point) {
  // Each half passes through uint16_t so that a negative coordinate cannot spread its sign bits
  // into the other half: (-1, 5) packs to 0xFFFF0005.
  return (static_cast<uint32_t>(static_cast<uint16_t>(point.x)) << 16) |
         static_cast<uint16_t>(point.y);
}

// A point as the regions take it.
uint32_t PackRegionPoint(POINT point) {
  MacPoint mac;
  mac.h = static_cast<int16_t>(point.x);
  mac.v = static_cast<int16_t>(point.y);
  return mac.Packed();
}

void SetPixelSquare(RegionRec* region, POINT point) {
  // Right and bottom are exclusive: the point (10, 20) gives the rectangle 10, 20, 11, 21, which
  // is one pixel.
  RegionSetRect(region, static_cast<int16_t>(point.x), static_cast<int16_t>(point.y),
                static_cast<int16_t>(point.x + 1), static_cast<int16_t>(point.y + 1));
}

// Whether the port holds a context that it got for a window, outside any picture recording.
bool PortHoldsWindowContext() {
  return PortBindingState() == 2 && GetPortDC() != nullptr && !IsRecordingMetafile();
}

}  // namespace

class TMacApplication::PortGuard {
 public:
  PortGuard() : active_(PortHoldsWindowContext()) {
    if (!active_) return;
    const HDC dc = GetPortDC();
    // Selecting stock objects takes the port's own brush, pen and font out of the context, so they
    // outlive its release; the guard holds them until its destructor.
    brush_ = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    pen_ = SelectObject(dc, GetStockObject(BLACK_PEN));
    font_ = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    ReleaseDC(GetPortWindow(), dc);
    // The null context doubles as a mark: if the destructor finds another one here, a handler
    // bound the port meanwhile and that binding stays.
    SetPortDC(nullptr);
  }
  ~PortGuard() {
    if (!active_) return;
    if (GetPortDC() == nullptr) {
      // The message just handled may have destroyed the window, so the handle is tested before a
      // context is asked for.
      const HWND window = GetPortWindow();
      const HDC dc = window != nullptr && IsWindow(window) ? GetDC(window) : nullptr;
      if (dc != nullptr) {
        SetPortDC(dc);
        SelectObject(dc, brush_);
        SelectObject(dc, pen_);
        SelectObject(dc, font_);
        return;
      }
    }
    // A handler bound the port again, or its window is gone: the kept objects are not needed.
    DeleteObject(brush_);
    DeleteObject(pen_);
    ReleaseFont(static_cast<HFONT>(font_));
  }
  // A copy would select or delete the same three objects a second time.
  PortGuard(const PortGuard&) = delete;
  PortGuard& operator=(const PortGuard&) = delete;

 private:
  bool active_;
  HGDIOBJ brush_ = nullptr;
  HGDIOBJ pen_ = nullptr;
  HGDIOBJ font_ = nullptr;
};

TMacApplication::TMacApplication()
    : TApplicationNesting(static_cast<TFailureReporter&>(*this)),
      TApplicationHandler(TApplicationNesting::nesting) {
  // The chain starts empty: start-up makes the application's own handler the target.
  ResetTarget(this);
  ResetTarget(nullptr);
  SetPortDC(nullptr);
  SetPortWindow(nullptr);
  cursorRegion_ = AllocRegion();
}

TMacApplication::~TMacApplication() {
  // The handler reads the system clipboard itself again before the view goes.
  SetOwnClipboardView(nullptr);
  if (PortBindingState() == 2 && GetPortDC() != nullptr) {
    const HDC dc = GetPortDC();
    // An object still selected into a context cannot be deleted properly, so a stock one takes its
    // place first, and all this precedes ReleaseDC.
    DeleteObject(SelectObject(dc, GetStockObject(NULL_BRUSH)));
    DeleteObject(SelectObject(dc, GetStockObject(NULL_PEN)));
    ReleaseFont(static_cast<HFONT>(SelectObject(dc, GetStockObject(SYSTEM_FONT))));
    ReleaseDC(GetPortWindow(), dc);
    SetPortDC(nullptr);
    SetPortWindow(nullptr);
  }
  FreeRegion(cursorRegion_);
  cursorRegion_ = nullptr;
}

void TMacApplication::InitMacApp() {
  SetTarget(this);
  ready_ = 1;
  InitTargetHandler(nullptr);
  SetPortDC(nullptr);
  SetPortWindow(nullptr);
  // Set up without a parent it has no window, so it stays out of the clipboard-viewer chain.
  auto clipboardView = std::make_unique<TClipboardView>();
  clipboardView->IClipboardView(nullptr);
  // The view must be registered before ClaimClipboard, which gets it through OwnClipboardView().
  // The registration is a plain pointer and clipboardView_ is the owner, hence the destructor's
  // unregistering.
  SetOwnClipboardView(clipboardView.get());
  clipboardView_ = std::move(clipboardView);
  ClaimClipboard(OwnClipboardView());
  ResetUndoLabelCache();
  SetTrackHysteresis(kTrackHysteresis, kTrackHysteresis);
  SetPreTranslator([this](MSG* message) { return PreTranslateMessage(message) != FALSE; });
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

BOOL TMacApplication::PumpMessage() {
  // With a staying command and three waiting messages, the first pass performs a slice and takes
  // one message, the next two only take messages, and the fourth finds none, which clears the way
  // for a slice in the fifth.
  if (!catchingUp_) PerformQueuedPass();
  catchingUp_ = false;
  const bool staying = HasReadyCommand();
  // Made after the queued commands have run, so they still find the port's context in place; it is
  // restored on both returns.
  PortGuard guard;
  if (!PumpOneMessage(!staying)) return FALSE;
  // A message taken while a staying command waits: the ones behind it come first too.
  if (staying && m_msgCur.message != WM_KICKIDLE) catchingUp_ = true;
  return TRUE;
}

BOOL TMacApplication::OnIdle(int32_t count) {
  const BOOL more = CWinApp::OnIdle(count);
  if (count == 0) {
    // A failure of an idle handler is shown once and the loop goes on.
    nesting.Perform([this] { IdleChains(0); });
  }
  AdjustCursorAtIdle();
  return more;
}

BOOL TMacApplication::SaveAllModified() {
  auto quit = std::make_unique<TQuitInProgress>();
  const BOOL answer = CWinApp::SaveAllModified();
  if (answer) {
    quitting_ = 1;
    quit_ = std::move(quit);
  }
  return answer;
}

int32_t TMacApplication::RunEventLoop(HWND mainFrame) {
  SetMainFrame(mainFrame);
  // A former loop may have ended while catching up; without this reset the first pass would skip
  // the queued commands.
  catchingUp_ = false;
  const int32_t code = RunMessageLoop();
  SetMainFrame(nullptr);
  return code;
}

void TMacApplication::ShowError(int16_t error, int32_t message) {
  if (error != kErrNone) ErrorAlert(error, message);
}

void TMacApplication::TargetChanged() {
  // An empty region makes the next idle pass ask the views again. The constructor resets the
  // target before it allocates the region, hence the null test.
  if (cursorRegion_ != nullptr) RegionSetEmpty(cursorRegion_);
}

bool TMacApplication::AdjustCursorAtIdle() {
  if (cursorRegion_ == nullptr) return false;
  POINT mouse;
  GetCursorPos(&mouse);
  if (!RegionIsEmpty(cursorRegion_) && RegionContainsPoint(PackRegionPoint(mouse), cursorRegion_))
    return false;
  RegionSetEmpty(cursorRegion_);

  TWrappedWindow* view = nullptr;
  HWND window = nullptr;
  TWindowPort* port = nullptr;
  if (WindowAtPoint(PackScreenPoint(mouse), &port) == kInPortWindowContent && port != nullptr) {
    auto* candidate = dynamic_cast<TWrappedWindow*>(port->view);
    TOwlSubview* const front = TOwlSubview::CurrentWindow();
    // A view in a window behind the front one gets no say over the cursor.
    if (candidate != nullptr && front != nullptr && candidate->GetWindowObject() == front) {
      view = candidate;
      window = port->Window();
    }
  }
  bool set = false;
  if (view != nullptr) {
    POINT client = mouse;
    ScreenToClient(window, &client);
    RegionRec* const local = AllocRegion();
    set = view->FindCursorView(TViewPoint{client.x, client.y}, local) != nullptr;
    if (set && !RegionIsEmpty(local)) {
      POINT origin{0, 0};
      ClientToScreen(window, &origin);
      // The view answers in client coordinates: with the client area at (100, 50), a region
      // spanning 10 to 20 across becomes 110 to 120 on the screen.
      RegionOffset(local, static_cast<int16_t>(origin.x), static_cast<int16_t>(origin.y));
      RegionCopy(local, cursorRegion_);
    }
    FreeRegion(local);
  }
  if (!set) {
    SetPixelSquare(cursorRegion_, mouse);
  } else if (RegionIsEmpty(cursorRegion_)) {
    SetPixelSquare(cursorRegion_, mouse);
  }
  return set;
}
