/*
 * Gives a framework window its root view and carries out the command that closes it. IOwlView ties
 * the object to a port, a window and either a document or the list of free windows; the destructor
 * unties them again. One program-wide slot names the current window, and Activate moves that slot,
 * the command target and the keyboard together. Sizes and places travel both ways: the object
 * sizes the real window, whose messages call the same methods again, and the comparison with the
 * stored value ends the circle. A close request ends either in the window closing itself or in the
 * document being asked first.
 */
#include "ui/views/OwlSubview.h"

#include <algorithm>
#include <vector>

#include "core/MenuCommands.h"
#include "core/TickCount.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/win32/DcDraw.h"
#include "platform/win32/GdiObjects.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPaint.h"
#include "platform/win32/WindowPlacement.h"
#include "ui/views/OwlView.h"
#include "ui/views/ViewServices.h"
#include "ui/views/WindowDocument.h"

namespace {

// Windows that belong to no document, in the order they were opened.
std::vector<TOwlSubview*>& FreeWindows() {
  // Built on first use. The entries are plain pointers that the list does not own: LinkToOwner
  // adds them and the destructor takes them out.
  static std::vector<TOwlSubview*> windows;
  return windows;
}

// The time of the last click that dragged a window, in ticks.
int32_t& LastDragTime() {
  static int32_t ticks = 0;
  return ticks;
}

}  // namespace

// Returned by reference, so a change here reaches the windows initialised afterwards; IOwlView has
// already copied the values for the earlier ones.
MacRect& TOwlSubview::DefaultLimits() {
  // Minimum height and width, maximum height and width.
  static MacRect limits = [] {
    MacRect rect;
    rect.top = 80;
    rect.left = 120;
    // 32767 is the most a signed 16-bit number can hold, so by default a window has next to no
    // upper limit.
    rect.bottom = INT16_MAX;
    rect.right = INT16_MAX;
    return rect;
  }();
  return limits;
}

// Null while no window is active. Activate sets and clears it, and the destructor clears it so
// that it does not go on naming a deleted window.
TOwlSubview*& TOwlSubview::CurrentWindow() {
  static TOwlSubview* current = nullptr;
  return current;
}

TOwlSubview::TOwlSubview() = default;

// When the framework window is destroyed first, it detaches itself before deleting this object.
// GetWindow is then null, and the steps for the frame and the window are skipped.
TOwlSubview::~TOwlSubview() {
  if (CurrentWindow() == this) CurrentWindow() = nullptr;
  TOwlView* window = GetWindow();
  if (window && window->m_hWnd) {
    if (auto* holder = dynamic_cast<TWindowObjectHolder*>(window->GetParentFrame()))
      holder->ForgetWindowObject();
  }
  if (!document_) {
    auto& windows = FreeWindows();
    // Harmless for an object that was never linked: nothing matches and the list stays as it is.
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  } else {
    document_->WindowClosed(this);
  }
  // The framework window deletes the view it still points to, so leaving the pointer in place
  // would delete this object a second time.
  if (window) window->SetView(nullptr);
}

void TOwlSubview::IOwlView(TWindowDocument* owner, std::unique_ptr<TWindowPort> port,
                           bool hasSizeBox, bool closable, bool keep) {
  // Read before the port is moved into the object below; afterwards the local pointer is empty.
  portWindow_ = port ? port->Window() : nullptr;
  hasSizeBox_ = hasSizeBox;
  closable_ = closable;
  keep_ = keep;
  // Null when the handle has no framework object. The object then starts at 0, 0 with no size, and
  // inactive.
  auto* window = dynamic_cast<TOwlView*>(CWnd::FromHandlePermanent(portWindow_));
  SetWindow(window);
  SetPort(std::move(port));
  TOwlView::SetPortView(GetPort(), this);
  RECT rect{0, 0, 0, 0};
  if (window) window->GetWindowRect(&rect);
  // The rectangle is in screen coordinates and covers the whole window. With 100, 50, 500, 350 the
  // place is 100, 50 and the size 400 by 300.
  TViewPoint location{rect.left, rect.top};
  TViewPoint size{rect.right - rect.left, rect.bottom - rect.top};
  InitFromParent(nullptr, nullptr, location, size, 4, 4);
  // A caller that wants centring, staggering or early showing must set these flags after this
  // call, which clears them.
  centreHorizontally = suppressCentreHorizontally = false;
  centreVertically = suppressCentreVertically = false;
  stagger = suppressStagger = false;
  showOnOpen = suppressShowOnOpen = false;
  targetView_ = this;
  limits_ = DefaultLimits();
  document_ = owner;
  // From here on the window points back to this object and deletes it when the window is
  // destroyed.
  if (auto* owlWindow = dynamic_cast<TOwlWindow*>(window)) owlWindow->SetWindowView(this);
  else if (window) window->SetView(this);
  // Linked before activation, so the chain of command already leads on to the document or the
  // application when this window becomes the target.
  LinkToOwner();
  Activate(window && window->GetActiveState() != 0);
}

// An untitled document leaves the window the title it has. The next handler set here is where
// commands go that the window does not take itself.
void TOwlSubview::LinkToOwner() {
  if (document_) {
    document_->AddWindow(this);
    if (!document_->GetTitle().empty()) SetTitle(document_->GetTitle());
    SetNextHandler(document_->HandlerPart());
    return;
  }
  FreeWindows().push_back(this);
  SetNextHandler(ApplicationHandler());
}

std::string TOwlSubview::GetTitle() const {
  const HWND window = GetWindowHandle();
  if (!window) return {};
  std::string title = GetWindowTextString(window);
  if (title.size() > 255) title.resize(255);
  return title;
}

void TOwlSubview::SetTitle(const std::string& title) {
  if (const HWND window = GetWindowHandle()) SetWindowText(window, title.substr(0, 255).c_str());
}

// Nothing closes here: the command is only made, and the window closes when it is performed.
TCommandCore* TOwlSubview::DoMenuCommand(int16_t commandNumber) {
  if (commandNumber == kCloseWindowCommand) return new TCloseWindowCommand(this);
  return TWrappedWindow::DoMenuCommand(commandNumber);
}

void TOwlSubview::DoSetupMenus() {
  // Returning before the inherited setup means that neither the close command nor what the base
  // class would enable is enabled through this window.
  if (menusOff) return;
  EnableMenuCommand(kCloseWindowCommand, closable_);
  TWrappedWindow::DoSetupMenus();
}

// A call that changes nothing only redraws the size box. Otherwise the state, the current window
// and the command target change together.
void TOwlSubview::Activate(bool on) {
  Focus();
  if (active_ != on) {
    // Pending painting is finished while the window still has its old state.
    Update();
    TWrappedWindow::Activate(on);
    if (!on) {
      active_ = false;
      if (CurrentWindow() == this) CurrentWindow() = nullptr;
      SetCurrentTarget(ApplicationHandler());
      HandKeysToMainFrame();
    } else {
      TOwlSubview* current = CurrentWindow();
      // The old window steps down before this one takes over. If A is current and B is activated,
      // A empties the slot, makes the application the target and hands the keyboard to the main
      // frame; then B enters itself and its own target. In the opposite order A would take the
      // target away from B again.
      if (current && current != this) current->Activate(false);
      active_ = true;
      CurrentWindow() = this;
      SetCurrentTarget(targetView_);
    }
  }
  if (hasSizeBox_ && Focus() && IsShown() && IsVisibleInPort()) DrawSizeBox();
}

// The keyboard leaves the window for the main frame's topmost child, unless it is elsewhere: a
// box or dialog that holds the program (its frame disabled meanwhile) keeps it, and so does
// another window in front of the frame, such as the Script Editor, when a script closes a
// document behind it.
void TOwlSubview::HandKeysToMainFrame() const {
  const HWND main = MainFrameWindow();
  if (main == nullptr || !IsWindowEnabled(main)) return;
  const HWND active = GetActiveWindow();
  // The top-level window around this one, which for a window inside the main frame is the main
  // frame itself.
  const HWND own = portWindow_ != nullptr ? GetAncestorTopLevel(portWindow_) : nullptr;
  if (active != nullptr && active != main && active != own) return;
  const HWND top = ::GetTopWindow(main);
  if (top == nullptr) return;
  SetActiveWindow(top);
  // Activation may take windows away (a field that ends its editing as the keyboard leaves it).
  if (IsWindow(top)) SetFocus(top);
}

void TOwlSubview::Open() {
  if (IsShown()) return;
  RECT client{0, 0, 0, 0};
  if (portWindow_) GetClientRect(portWindow_, &client);
  // Only the height is taken from the client area; the stored width stays. Without a port window
  // the height becomes 0.
  SetStoredSize(TViewPoint{GetStoredSize().h, client.bottom - client.top});
  TWrappedWindow::Open();
  // Each wish has a suppressing flag beside it, and the suppressing flag wins.
  const bool horizontal = centreHorizontally && !suppressCentreHorizontally;
  const bool vertical = centreVertically && !suppressCentreVertically;
  if (horizontal || vertical) Centre(horizontal, vertical, menusOff);
  if (stagger && !suppressStagger) {
    if (showOnOpen) ShowNow();
    Stagger(kStaggerStep, kStaggerStep, nullptr);
  }
  if (showOnOpen && !suppressShowOnOpen) ShowNow();
  // Runs whatever the flags say; showOnOpen only brings the window up earlier.
  Show(true, true);
}

// Hides and deactivates. The steps here destroy neither the window nor the object; CloseRequest
// does that separately for a free window.
void TOwlSubview::Close() {
  TWrappedWindow::Close();
  Show(false, false);
  Activate(false);
  if (minimiseOnClose && portWindow_) {
    // In Win32, CloseWindow minimises a window and does not destroy it. The member is emptied
    // first, so calls that come back meanwhile, and later ones such as Erase, find no port window.
    const HWND window = portWindow_;
    portWindow_ = nullptr;
    CloseWindow(window);
  }
}

void TOwlSubview::Redraw() {
  if (const HWND window = GetWindowHandle()) InvalidateRect(window, nullptr, TRUE);
}

void TOwlSubview::Resize(int32_t width, int32_t height, bool invalidate) {
  const TViewPoint old = GetStoredSize();
  if (width == old.h && height == old.v) return;
  // Stored first: the window's own size message comes back here with the same size.
  SetStoredSize(TViewPoint{width, height});
  if (TOwlView* window = GetWindow(); window && window->m_hWnd) {
    RECT rect;
    window->GetWindowRect(&rect);
    const auto style = static_cast<DWORD>(GetWindowLongPtr(window->m_hWnd, GWL_STYLE));
    // WS_CAPTION consists of two style bits, so both are compared; a window with a plain border
    // has just one of them and does not count as framed.
    const bool framed = (style & WS_CAPTION) == WS_CAPTION;
    const int32_t border = framed ? GetSystemMetrics(SM_CXFRAME) : 0;
    const int32_t caption = framed ? GetSystemMetrics(SM_CYCAPTION) : 0;
    // The size the window already gives its contents. With a border of 4 and a caption of 19, a
    // window of 408 by 327 holds 400 by 300, and a request for 400 by 300 then leaves the window
    // alone.
    const int32_t innerWidth = rect.right - rect.left - 2 * border;
    const int32_t innerHeight = rect.bottom - rect.top - 2 * border - caption;
    if (innerWidth != width || innerHeight != height)
      SizePortWindow(GetPort(), NarrowTo16(width), NarrowTo16(height), invalidate);
  }
  if (hasSizeBox_ && invalidate && Focus()) {
    const int32_t box = GetSystemMetrics(SM_CXVSCROLL);
    // The box must vanish from the old corner and appear in the new one, so both squares are
    // invalidated. For a corner at 400, 300 and a box of 17 the square runs from 383, 283 to 400,
    // 300.
    for (const TViewPoint& corner : {old, TViewPoint{width, height}}) {
      TViewRect square{corner.v - box, corner.h - box, corner.v, corner.h};
      InvalidRectInView(square);
    }
  }
  Redraw();
  // The sub-views receive the difference, not the new size: going from 400 by 300 to 500 by 280
  // passes 100 and -20.
  const TViewPoint change{width - old.h, height - old.v};
  for (int32_t i = 0; i < CountSubviews(); ++i)
    SubviewAt(i)->SuperviewResized(change, invalidate);
  if ((active_ || clickThrough) && IsShown()) Redraw();
}

void TOwlSubview::MoveTo(int32_t h, int32_t v, bool invalidate) {
  const TViewPoint& location = GetLocation();
  if (location.h == h && location.v == v) return;
  // Stored before the window moves, so that the move message finds the same place and stops at the
  // test above.
  SetLocation(TViewPoint{h, v});
  MovePortWindow(GetPort(), NarrowTo16(h), NarrowTo16(v), invalidate);
  if ((active_ || clickThrough) && IsShown()) Redraw();
}

// Without a port there is nothing to draw in: the global port becomes current, the window gives up
// being the focused view, and false tells callers such as Erase to stop.
bool TOwlSubview::Focus() {
  if (!GetPort()) {
    SetCurrentPort(GetGlobalPort());
    if (FocusedView() == this) FocusedView() = nullptr;
    return false;
  }
  return TWrappedWindow::Focus();
}

bool TOwlSubview::NeedsUpdate() {
  const RegionRec* update = GetWindowUpdateRegion(GetPort());
  return update && !RegionIsEmpty(update);
}

void TOwlSubview::Update() {
  if (!NeedsUpdate()) return;
  BeginPortDrawing(GetPort());
  FocusedView() = nullptr;  // the binding above replaced whatever was focused
  Focus();
  DrawContents();
  EndPortDrawing();
  // Marks the client area as painted; otherwise Windows would go on asking for the same area to be
  // painted.
  if (const HWND window = GetWindowHandle()) ValidateRect(window, nullptr);
}

void TOwlSubview::Show(bool show, bool) {
  TWindowPort* port = GetPort();
  if (!port || !IsWindow(port->Window())) return;
  if (active_ || clickThrough) Redraw();
  if (!show) {
    ShowWindow(port->Window(), SW_HIDE);
    return;
  }
  const TViewPoint& size = GetStoredSize();
  // Sized before it is shown, so it appears at its right size. A stored size of zero or less in
  // either direction leaves the window as it is.
  if (size.h > 0 && size.v > 0) SizePortWindow(port, NarrowTo16(size.h), NarrowTo16(size.v), false);
  ShowWindow(port->Window(), SW_SHOW);
}

bool TOwlSubview::IsShown() const {
  const TWindowPort* port = GetPort();
  return port && IsWindowVisible(port->Window());
}

// False means the removed view was not the target and nothing changed. A null replacement makes
// the window its own target.
bool TOwlSubview::ReplaceTargetView(TWrappedWindow* removed, TWrappedWindow* replacement) {
  if (targetView_ != removed) return false;
  SetTargetView(replacement);
  return true;
}

bool TOwlSubview::HandleMouseDown(const TViewPoint& point, TMouseEvent* event, int32_t hint,
                                  TCommandCore** command) {
  (void)hint;
  return HandleMouseDownInPart(TWindowPart::kContent, point, event, command);
}

TCommandCore* TOwlSubview::DoMouseCommand(const MacPoint&, TMouseEvent*, int32_t) {
  TakeKeyboardFromControls();
  return nullptr;
}

void TOwlSubview::TakeKeyboardFromControls() {
  const HWND window = GetWindowHandle();
  const HWND focus = ::GetFocus();
  // Acts only when the keyboard is in a descendant of this window, at any depth; a control in
  // another window keeps it.
  if (window == nullptr || focus == nullptr || focus == window || !::IsChild(window, focus)) return;
  ::SetFocus(window);
}

bool TOwlSubview::HandleMouseDownInPart(TWindowPart part, const TViewPoint& point,
                                        TMouseEvent* event, TCommandCore** command) {
  // Cleared first, so the caller reads null on the paths that make no command.
  if (command) *command = nullptr;
  switch (part) {
    case TWindowPart::kContent:
      // The first click on a window that is not current only brings it forward and returns false.
      // With clickThrough set, the same click also goes on to the views.
      if (CurrentWindow() != this) {
        SelectWindow();
        if (!clickThrough) return false;
      }
      return TWrappedWindow::HandleMouseDown(point, event, 0, command);
    case TWindowPart::kDragBar:
      Drag();
      return true;
    case TWindowPart::kSizeBox:
      if (hasSizeBox_ && (active_ || clickThrough)) DrawSizeBox();
      return true;
    default:
      return true;
  }
}

void TOwlSubview::SelectWindow() {
  // Activated first: the window it takes over from hands the keyboard to the main frame, and
  // bringing the frame forward then gives it to this window.
  Activate(true);
  const HWND frame = FrameWindow();
  // An MDI child is brought forward by the MDI activation; any other frame is raised and given the
  // keyboard directly.
  if (auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(frame))) {
    child->MDIActivate();
  } else if (frame) {
    BringWindowToTop(frame);
    SetFocus(frame);
  }
}

// A nested window object is never the answer itself: its own sub-views are searched, and if none
// contains the point the search goes on with the next sibling.
TWrappedWindow* TOwlSubview::FindSubviewAt(const TViewPoint& point, void* argument) {
  TWrappedWindow* const passOver = PassOverView();
  for (int32_t i = 0; i < CountSubviews(); ++i) {
    TWrappedWindow* view = SubviewAt(i);
    if (view == passOver) continue;
    // A fresh copy for each view, because the conversion changes the point in place.
    TViewPoint local = point;
    view->SuperviewToLocal(local);
    TViewRect extent;
    view->GetExtent(extent);
    if (!extent.Contains(local)) continue;
    if (auto* windowObject = dynamic_cast<TOwlSubview*>(view)) {
      if (TWrappedWindow* found = windowObject->FindSubviewAt(local, argument)) return found;
    } else {
      return view;
    }
  }
  return nullptr;
}

void TOwlSubview::Drag() {
  LastDragTime() = GetTickCount60();
  RECT rect{0, 0, 0, 0};
  if (portWindow_) {
    GetWindowRect(portWindow_, &rect);
    // A child window's place is counted from its parent's client area. A window at 300, 200 on the
    // screen, in a parent whose client area starts at 100, 80, gets 200, 120.
    if (const HWND parent = GetParent(portWindow_)) {
      POINT corner{rect.left, rect.top};
      ScreenToClient(parent, &corner);
      rect.left = corner.x;
      rect.top = corner.y;
    }
  }
  MoveTo(rect.left, rect.top, false);
}

void TOwlSubview::Centre(bool horizontally, bool vertically, bool) {
  TOwlView* window = GetWindow();
  if (!window || !window->m_hWnd || !(horizontally || vertically)) return;
  // The screen is the fallback; a parent's client area takes its place when there is one.
  RECT bounds{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetPort()) {
    if (const HWND parent = GetParent(window->m_hWnd)) GetClientRect(parent, &bounds);
  }
  RECT client;
  window->GetClientRect(&client);
  const int32_t width = client.right;
  const int32_t height = client.bottom;
  // In bounds of 800 by 600, a client area of 300 by 200 goes to 250, 200. One wider than the
  // bounds gets a negative left edge: 900 in 800 starts at -50.
  window->MoveWindow((bounds.left + bounds.right - width) / 2,
                     (bounds.top + bounds.bottom - height) / 2, width, height, FALSE);
}

void TOwlSubview::SetTargetView(TWrappedWindow* view) {
  TWrappedWindow* const old = targetView_;
  targetView_ = view ? view : this;
  const TTargetHandler* current = CurrentTarget();
  // The current target moves along only if it was this window or its old target view. A target
  // elsewhere, for instance in another window, is left alone.
  if (current == this || current == old) SetCurrentTarget(targetView_);
}

void TOwlSubview::ActivateWithWindow(int16_t on, int16_t) {
  Activate(on != 0);
}

void TOwlSubview::Erase() {
  if (!Focus()) return;
  const HDC dc = GetPortDC();
  if (!dc || !portWindow_) return;
  RECT client;
  GetClientRect(portWindow_, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void TOwlSubview::ShowNow() {
  if (TOwlView* window = GetWindow(); window && window->m_hWnd) window->ShowWindow(SW_SHOW);
}

// The main frame is passed over in favour of the window itself, so DestroyWindowAndFrame does not
// take the whole program's frame down.
HWND TOwlSubview::FrameWindow() const {
  TOwlView* window = GetWindow();
  if (!window || !window->m_hWnd) return nullptr;
  CFrameWnd* frame = window->GetParentFrame();
  if (frame && frame != GetMainFrame()) return frame->m_hWnd;
  return window->m_hWnd;
}

// Destroying the window makes it delete the view it carries, which is normally this object.
// Nothing of the object may be used afterwards.
void TOwlSubview::DestroyWindowAndFrame() {
  if (const HWND frame = FrameWindow()) ::DestroyWindow(frame);
}

void TOwlSubview::CloseRequest() {
  if (!document_) {
    Close();
    DestroyWindowAndFrame();
    return;
  }
  // Asking may let other work run that closes this window object: only the document is used
  // after it.
  TWindowDocument* const document = document_;
  if (document->MayClose()) document->Close();
}

// ---------------------------------------------------------------------------------------------

TCloseWindowCommand::TCloseWindowCommand(TOwlSubview* window) : window_(window) {
  // Closing is no edit: it neither offers Undo nor takes a document's Undo away.
  Init(TOwlSubview::kCloseWindowCommand, nullptr, nullptr, window);
}

// The pointer is plain and not owned. The request can end in the window object being deleted, so
// nothing follows it here.
void TCloseWindowCommand::Perform() {
  if (window_) window_->CloseRequest();
}
