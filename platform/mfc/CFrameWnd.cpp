/*
 * Implements frame windows, from a plain frame to the MDI main frame and its children. Window
 * creation carries a context to OnCreateClient, which makes the view or the MDI client, and a
 * layout follows. Control bars remember their own side and neighbour; docking changes these and
 * RecalcLayout reads them afresh from the child windows. Commands pass from the active view to the
 * frame, the document and at last the application. Frames delete themselves in PostNcDestroy, so a
 * frame must not be touched after its creation failed.
 */
#include "platform/mfc/CFrameWnd.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/mfc/CDockState.h"
#include "platform/mfc/CDocument.h"
#include "platform/mfc/CStatusBar.h"
#include "platform/mfc/CToolBar.h"
#include "platform/mfc/CView.h"
#include "platform/mfc/CWinApp.h"
#include "platform/win32/Accelerator.h"
#include "platform/win32/Mdi.h"
#include "platform/win32/Menu.h"
#include "platform/win32/Message.h"
#include "platform/win32/Resource.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowRegion.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

namespace {

// Not owned; the frame's destructor clears it. MDI children created without a parent look here for
// their main frame.
CFrameWnd* gMainFrame = nullptr;

// The result points into the document's own title, so it must be used before the title changes.
const char* TitleOf(const CCreateContext* context) {
  if (context && context->m_pCurrentDoc) return context->m_pCurrentDoc->GetTitle().c_str();
  return "";
}

}  // namespace

void SetMainFrame(CFrameWnd* frame) {
  gMainFrame = frame;
}

CFrameWnd* GetMainFrame() {
  return gMainFrame;
}

namespace {

CommandUnderPointerWatcher& Watcher() {
  // Built on first use, so a watcher can be set even while other static objects are being
  // initialized.
  static CommandUnderPointerWatcher watcher;
  return watcher;
}

}  // namespace

void SetCommandUnderPointerWatcher(CommandUnderPointerWatcher watcher) {
  Watcher() = std::move(watcher);
}

void NoteCommandUnderPointer(UINT command) {
  if (Watcher()) Watcher()(command);
}

// ---------------------------------------------------------------------------------------------

void CFrameWnd::SetMessageText(const char* text) {
  if (!text || !m_hWnd) return;
  if (const HWND bar = ::GetDlgItem(m_hWnd, static_cast<int32_t>(AFX_IDW_STATUS_BAR)))
    ::SetWindowText(bar, text);
}

void CFrameWnd::ResetMessageText() {
  char idle[256] = "";
  // String resources are stored in blocks of 16, numbered from 1: string 100 is in block 100 / 16
  // + 1 = 7. When the module or string is not found, the empty text clears the bar.
  const LPCSTR block = MAKEINTRESOURCEA(static_cast<uint16_t>(AFX_IDS_IDLEMESSAGE / 16 + 1));
  if (const HMODULE module = FindResourceModule(block, RT_STRING))
    LoadString(module, AFX_IDS_IDLEMESSAGE, idle, static_cast<int>(sizeof idle));
  SetMessageText(idle);
}

CFrameWnd::~CFrameWnd() {
  if (gMainFrame == this) gMainFrame = nullptr;
  // Only a table handed over through SetAccelerators is destroyed here.
  if (ownsAccelerators_) DestroyAcceleratorTable(accelerators_);
}

BOOL CFrameWnd::LoadFrame(UINT, DWORD style, CWnd* parent, CCreateContext* context) {
  const RECT rect{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
  // FWS_ADDTOTITLE is a framework flag, not a style for the window itself, so it is taken out.
  return Create(nullptr, TitleOf(context), style & ~FWS_ADDTOTITLE, rect, parent, nullptr, 0,
                context);
}

BOOL CFrameWnd::Create(const char* className, const char* title, DWORD style, const RECT& rect,
                       CWnd* parent, const char*, DWORD exStyle, CCreateContext* context) {
  // CW_USEDEFAULT on the left stands for the whole rectangle. Subtracting the sides would then
  // give a width of 0, so the marker itself is passed as the width.
  const bool useDefault = rect.left == CW_USEDEFAULT;
  return CreateEx(exStyle, className, title, style, rect.left, useDefault ? 0 : rect.top,
                  useDefault ? CW_USEDEFAULT : rect.right - rect.left,
                  useDefault ? 0 : rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  nullptr, context);
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  if (!context || !context->m_pNewViewClass) return nullptr;
  CObject* made = context->m_pNewViewClass->CreateObject();
  // A class that does not derive from CWnd gives null here, and the object made for nothing is
  // deleted.
  auto* view = dynamic_cast<CWnd*>(made);
  if (!view) {
    delete made;
    return nullptr;
  }
  const RECT rect{0, 0, 0, 0};
  // A view that cannot be created deletes itself (PostNcDestroy).
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, this, id, context))
    return nullptr;
  return view;
}

BOOL CFrameWnd::OnCreateClient(CREATESTRUCT*, CCreateContext* context) {
  // A frame without a view class is valid and simply stays empty; FALSE would make its creation
  // fail.
  if (!context || !context->m_pNewViewClass) return TRUE;
  CWnd* view = CreateView(context);
  if (!view) return FALSE;
  // Made active without taking the focus. A view window that is not a CView is kept, but the frame
  // then has no active view.
  if (auto* asView = dynamic_cast<CView*>(view)) SetActiveView(asView, FALSE);
  return TRUE;
}

namespace {

// The order of the tests decides when several side bits are set, and a style with none counts as
// top.
DWORD SideOf(DWORD style) {
  if (style & CBRS_LEFT) return CBRS_LEFT;
  if (style & CBRS_RIGHT) return CBRS_RIGHT;
  if (style & CBRS_BOTTOM) return CBRS_BOTTOM;
  return CBRS_TOP;
}

// One row of bars along a side: its outer edge, its thickness and where the next bar in it goes.
struct DockRow {
  DWORD side = CBRS_TOP;
  int32_t edge = 0;
  int32_t thickness = 0;
  // An x coordinate for rows along the top and bottom, a y coordinate for rows at the sides.
  int32_t next = 0;
};

// Takes `amount` from the client rectangle on `side`.
void Consume(RECT& client, DWORD side, int32_t amount) {
  if (side == CBRS_LEFT) {
    client.left += amount;
  } else if (side == CBRS_RIGHT) {
    client.right -= amount;
  } else if (side == CBRS_BOTTOM) {
    client.bottom -= amount;
  } else {
    client.top += amount;
  }
}

// Moves each bar after the bar on its side it was docked beside, so that the neighbour is placed
// first whatever order the bars were made in (a bar the user moved beside a later one).
void PlaceNeighboursFirst(std::vector<HWND>& children) {
  // Children without a control bar object, such as the pane, give null and are passed over.
  const auto barOf = [](HWND window) {
    return dynamic_cast<const CControlBar*>(CWnd::FromHandlePermanent(window));
  };
  // Two bars that name each other as neighbour would change places forever; the limit on passes
  // ends that.
  for (size_t pass = 0; pass < children.size(); ++pass) {
    bool moved = false;
    for (size_t i = 0; i < children.size(); ++i) {
      const CControlBar* bar = barOf(children[i]);
      if (bar == nullptr || bar->GetDockNeighbour() == nullptr) continue;
      // Only later children are searched, since a neighbour that already stands earlier needs no
      // move.
      const auto neighbour = std::find(children.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                       children.end(), bar->GetDockNeighbour());
      if (neighbour == children.end()) continue;
      const CControlBar* beside = barOf(*neighbour);
      if (beside == nullptr || SideOf(beside->GetBarStyle()) != SideOf(bar->GetBarStyle())) continue;
      // Shifts the stretch left by one and puts the bar right behind its neighbour: with A docked
      // beside B, the order A, X, B becomes X, B, A. Another child now stands at i, and the next
      // pass looks at it.
      std::rotate(children.begin() + static_cast<std::ptrdiff_t>(i),
                  children.begin() + static_cast<std::ptrdiff_t>(i) + 1, neighbour + 1);
      moved = true;
    }
    if (!moved) return;
  }
}

}  // namespace

void CFrameWnd::RecalcLayout(BOOL) {
  RECT client;
  GetClientRect(&client);
  // Control bars take their sides first, each in a row of its own or in the row of
  // the bar it was docked beside; the pane gets what is left.
  std::vector<DockRow> rows;
  // Stores the index of the row and not a pointer, because rows may move in memory as it grows.
  std::vector<std::pair<HWND, size_t>> placed;
  // The rows along the top and bottom span the frame, those at the sides fit between them;
  // within each, in the order the bars were made (the bottom of the z-order first), so a bar's
  // neighbour is placed before it.
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    children.insert(children.begin(), child);
  // The partition is stable, so the order of making survives within both groups.
  std::stable_partition(children.begin(), children.end(), [](HWND child) {
    const auto* bar = dynamic_cast<const CControlBar*>(FromHandlePermanent(child));
    return bar != nullptr && (SideOf(bar->GetBarStyle()) & (CBRS_TOP | CBRS_BOTTOM)) != 0;
  });
  PlaceNeighboursFirst(children);
  for (const HWND child : children) {
    auto* bar = dynamic_cast<CControlBar*>(FromHandlePermanent(child));
    // The bar's own visibility: a frame still hidden lays its bars out all the same.
    if (!bar || !(::GetWindowLongPtr(child, GWL_STYLE) & WS_VISIBLE)) continue;
    const DWORD side = SideOf(bar->GetBarStyle());
    const bool horizontal = side == CBRS_TOP || side == CBRS_BOTTOM;
    const SIZE size = bar->CalcFixedLayout(FALSE, horizontal);
    const int32_t thickness = horizontal ? size.cy : size.cx;
    int32_t length = horizontal ? size.cx : size.cy;
    // A neighbour counts only when it is already placed on the same side. If it is hidden or has
    // moved to another side, the bar starts a row of its own.
    const auto neighbour = std::find_if(placed.begin(), placed.end(), [&](const auto& entry) {
      return entry.first == bar->GetDockNeighbour() && rows[entry.second].side == side;
    });
    size_t rowIndex = 0;
    if (neighbour != placed.end() && !bar->FillsItsRow()) {
      rowIndex = neighbour->second;
      DockRow& row = rows[rowIndex];
      const bool innermost =
          std::none_of(rows.begin() + static_cast<std::ptrdiff_t>(rowIndex) + 1, rows.end(),
                       [&](const DockRow& other) { return other.side == side; });
      // Only the innermost row of a side can grow without covering the rows inside it.
      if (thickness > row.thickness && innermost) {
        // Only the difference is taken: a 30-pixel bar joining a 24-pixel row costs the client
        // area 6 more.
        Consume(client, side, thickness - row.thickness);
        row.thickness = thickness;
      }
    } else {
      DockRow row;
      row.side = side;
      row.thickness = thickness;
      // The edge must be read before Consume moves it. In an 800 by 600 client area, a top bar 28
      // high gets edge 0 and leaves the top at 28, where a left bar then starts.
      row.edge = side == CBRS_LEFT     ? client.left
                 : side == CBRS_RIGHT  ? client.right
                 : side == CBRS_BOTTOM ? client.bottom
                                       : client.top;
      row.next = horizontal ? client.left : client.top;
      if (bar->FillsItsRow())
        length = horizontal ? client.right - client.left : client.bottom - client.top;
      Consume(client, side, thickness);
      rows.push_back(row);
      rowIndex = rows.size() - 1;
    }
    DockRow& row = rows[rowIndex];
    const int32_t along = row.next;
    row.next += length;
    RECT rect;
    if (side == CBRS_LEFT) {
      rect = RECT{row.edge, along, row.edge + thickness, along + length};
    } else if (side == CBRS_RIGHT) {
      // The edge of a right or bottom row is its outer one, so the bar extends back from it into
      // the frame.
      rect = RECT{row.edge - thickness, along, row.edge, along + length};
    } else if (side == CBRS_BOTTOM) {
      rect = RECT{along, row.edge - thickness, along + length, row.edge};
    } else {
      rect = RECT{along, row.edge, along + length, row.edge + thickness};
    }
    ::MoveWindow(child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    placed.emplace_back(child, rowIndex);
  }
  // The pane is found by its control id; a frame without one is finished once its bars are placed.
  const HWND pane = ::GetDlgItem(m_hWnd, static_cast<int32_t>(AFX_IDW_PANE_FIRST));
  if (!pane) return;
  ::MoveWindow(pane, client.left, client.top, client.right - client.left,
               client.bottom - client.top, TRUE);
}

void CFrameWnd::EnableDocking(DWORD sides) {
  // Bits that are not sides are dropped. DockControlBar refuses the sides left out here.
  dockSides_ = sides & CBRS_ALIGN_ANY;
}

BOOL CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, const RECT* rect) {
  DWORD side = 0;
  switch (dockBarId) {
    case AFX_IDW_DOCKBAR_TOP:
      side = CBRS_TOP;
      break;
    case AFX_IDW_DOCKBAR_BOTTOM:
      side = CBRS_BOTTOM;
      break;
    case AFX_IDW_DOCKBAR_LEFT:
      side = CBRS_LEFT;
      break;
    case AFX_IDW_DOCKBAR_RIGHT:
      side = CBRS_RIGHT;
      break;
    default:
      return FALSE;
  }
  // Neither the frame nor the bar may refuse the side.
  if (bar == nullptr || !(dockSides_ & side) || !(bar->GetDockSides() & side)) return FALSE;
  bar->SetBarStyle(side);
  // The old neighbour is forgotten first, so a bar docked without a rectangle gets a row of its
  // own.
  bar->SetDockNeighbour(nullptr);
  if (rect != nullptr) {
    // Only the top left corner of the rectangle matters. It is in screen coordinates, like the
    // window rectangles it is compared with.
    const POINT corner{rect->left, rect->top};
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
      const auto* other = dynamic_cast<const CControlBar*>(FromHandlePermanent(child));
      if (other == nullptr || other == bar || SideOf(other->GetBarStyle()) != side) continue;
      RECT window;
      ::GetWindowRect(child, &window);
      if (PtInRect(window, corner)) {
        bar->SetDockNeighbour(child);
        break;
      }
    }
  }
  RecalcLayout();
  return TRUE;
}

BOOL CFrameWnd::DockControlBarAt(CControlBar* bar, POINT screenPoint) {
  if (bar == nullptr) return FALSE;
  RECT client;
  GetClientRect(&client);
  // The client rectangle is moved to screen coordinates so that it can be compared with the point.
  POINT origin{0, 0};
  ::ClientToScreen(m_hWnd, &origin);
  ::OffsetRect(&client, origin.x, origin.y);
  if (!PtInRect(client, screenPoint)) return FALSE;
  struct Side {
    DWORD side;
    UINT dockBar;
    int32_t distance;
  };
  // Distances to the four edges: in an 800 by 600 area at the screen's origin, the point 790, 300
  // is 300 from top and bottom, 790 from the left and 10 from the right, so the right side wins if
  // it is allowed.
  const Side sides[] = {
      {CBRS_TOP, AFX_IDW_DOCKBAR_TOP, screenPoint.y - client.top},
      {CBRS_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM, client.bottom - screenPoint.y},
      {CBRS_LEFT, AFX_IDW_DOCKBAR_LEFT, screenPoint.x - client.left},
      {CBRS_RIGHT, AFX_IDW_DOCKBAR_RIGHT, client.right - screenPoint.x},
  };
  const Side* nearest = nullptr;
  for (const Side& side : sides) {
    if (!(dockSides_ & bar->GetDockSides() & side.side)) continue;
    // Being strictly less lets the earlier entry win a tie: top, bottom, left, then right.
    if (nearest == nullptr || side.distance < nearest->distance) nearest = &side;
  }
  if (nearest == nullptr) return FALSE;
  // A bar let go on the bar beside it would otherwise be each other's neighbour.
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    auto* other = dynamic_cast<CControlBar*>(FromHandlePermanent(child));
    if (other != nullptr && other->GetDockNeighbour() == bar->m_hWnd) other->SetDockNeighbour(nullptr);
  }
  // A rectangle of one pixel, since DockControlBar looks only at its corner.
  const RECT at{screenPoint.x, screenPoint.y, screenPoint.x + 1, screenPoint.y + 1};
  return DockControlBar(bar, nearest->dockBar, &at);
}

void CFrameWnd::GetDockState(CDockState& state) const {
  state.Clear();
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const auto* bar = dynamic_cast<const CControlBar*>(FromHandlePermanent(child));
    const int32_t id = ::GetDlgCtrlID(child);
    // SetDockState finds bars by id, so a bar without a positive one could not be restored.
    if (bar == nullptr || id <= 0) continue;
    CControlBarInfo info;
    info.m_nBarID = static_cast<UINT>(id);
    // Reads the bar's own style, so bars in a frame that is still hidden are recorded as visible.
    info.m_bVisible = (::GetWindowLongPtr(child, GWL_STYLE) & WS_VISIBLE) != 0;
    info.m_dwSide = SideOf(bar->GetBarStyle());
    // The neighbour's window may be gone, so it is checked first. Its id is stored because a
    // handle means nothing in a later run; 0 stands for no neighbour.
    if (const HWND neighbour = bar->GetDockNeighbour();
        neighbour != nullptr && ::IsWindow(neighbour))
      info.m_nBesideID = static_cast<UINT>(std::max(::GetDlgCtrlID(neighbour), 0));
    state.m_arrBarInfo.push_back(info);
  }
}

void CFrameWnd::SetDockState(const CDockState& state) {
  for (const CControlBarInfo& info : state.m_arrBarInfo) {
    const HWND child = ::GetDlgItem(m_hWnd, static_cast<int32_t>(info.m_nBarID));
    auto* bar = dynamic_cast<CControlBar*>(FromHandlePermanent(child));
    // Entries for bars this frame does not have are skipped.
    if (bar == nullptr) continue;
    bar->SetBarStyle(info.m_dwSide);
    // A bar recorded as standing beside itself is treated as having no neighbour.
    const HWND neighbour = info.m_nBesideID != 0 && info.m_nBesideID != info.m_nBarID
                               ? ::GetDlgItem(m_hWnd, static_cast<int32_t>(info.m_nBesideID))
                               : nullptr;
    bar->SetDockNeighbour(neighbour);
    ::ShowWindow(child, info.m_bVisible ? SW_SHOWNOACTIVATE : SW_HIDE);
  }
  // Laid out once at the end, when all sides, neighbours and visibility are set; a bar may depend
  // on one that comes later in the list.
  RecalcLayout();
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
  activeView_ = view;
  if (view && notify && view->m_hWnd) ::SetFocus(view->m_hWnd);
}

// The frame takes over the table and destroys it when another replaces it or the frame goes. Null
// leaves the frame without accelerators.
void CFrameWnd::SetAccelerators(HACCEL table) {
  if (ownsAccelerators_) DestroyAcceleratorTable(accelerators_);
  accelerators_ = table;
  ownsAccelerators_ = table != nullptr;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* message) {
  if (!accelerators_ || !message) return FALSE;
  // Only keyboard messages can match an accelerator. A TRUE answer from here means that the
  // message has been used up.
  if (message->message < WM_KEYFIRST || message->message > WM_KEYLAST) return FALSE;
  return TranslateAccelerator(m_hWnd, accelerators_, message) != 0;
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int32_t code, void* extra) {
  if (activeView_ && activeView_->OnCmdMsg(id, code, extra)) return TRUE;
  if (CWnd::OnCmdMsg(id, code, extra)) return TRUE;
  // The document is reached through the active view, so without one it gets no commands.
  CDocument* document = activeView_ ? activeView_->GetDocument() : nullptr;
  if (document && document->OnCmdMsg(id, code, extra)) return TRUE;
  // The application is the last stop, reached from the top-level frame only.
  if (GetParentFrame() != nullptr) return FALSE;
  CWinApp* const application = CWinApp::Current();
  return application != nullptr && application->OnCmdMsg(id, code, extra);
}

int32_t CFrameWnd::OnCreateHelper(CREATESTRUCT* create, CCreateContext* context) {
  // An answer of -1 to WM_CREATE makes the window's creation fail.
  if (CWnd::OnCreate(create) == -1) return -1;
  if (!OnCreateClient(create, context)) return -1;
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_CREATE: {
      auto* create = reinterpret_cast<CREATESTRUCT*>(lParam);
      *result = OnCreateHelper(create, create ? static_cast<CCreateContext*>(create->lpCreateParams)
                                              : nullptr);
      return TRUE;
    }
    case WM_SIZE:
      *result = Default();
      RecalcLayout();
      return TRUE;
    case WM_MENUSELECT: {
      // A closing menu brings back the idle prompt; a popup or separator has no prompt.
      const UINT flags = HIWORD(wParam);
      // For a popup the low word is a position in the menu and not a command, so it must not be
      // looked up as a prompt.
      UINT id = LOWORD(wParam);
      // Has to be tested first: 0xFFFF, sent with no menu when a menu closes, also contains the
      // popup and separator bits.
      if (flags == 0xFFFF && lParam == 0) {
        id = AFX_IDS_IDLEMESSAGE;
      } else if (flags & (MF_POPUP | MF_SEPARATOR)) {
        id = 0;
      }
      // The watcher is told 0 when no command is under the pointer, which includes a closed menu.
      NoteCommandUnderPointer(id == AFX_IDS_IDLEMESSAGE ? 0 : id);
      SetMessageText(id);
      *result = 0;
      return TRUE;
    }
    case WM_SETFOCUS:
      *result = Default();
      // The frame has no use for the keyboard itself and passes the focus on to its active view.
      if (activeView_ && activeView_->m_hWnd) ::SetFocus(activeView_->m_hWnd);
      return TRUE;
    default:
      return CWnd::OnWndMsg(message, wParam, lParam, result);
  }
}

void CFrameWnd::SetMessageText(UINT id) {
  // The temporary string lives until the call has returned, so its pointer is good that long.
  SetMessageText(id == 0 ? std::string().c_str() : GetMessageString(id).c_str());
}

std::string CFrameWnd::GetMessageString(UINT id) const {
  const HMODULE module = FindResourceModule(MAKEINTRESOURCEA(static_cast<uint16_t>(id / 16 + 1)),
                                            RT_STRING);
  char text[512];
  if (!module || LoadStringA(module, id, text, sizeof text) <= 0) return {};
  std::string prompt = text;
  // A command's string may hold the prompt, a line break and a short tip: "Open a file\nOpen"
  // gives "Open a file".
  const size_t end = prompt.find('\n');
  if (end != std::string::npos) prompt.resize(end);
  return prompt;
}

void CFrameWnd::PostNcDestroy() {
  // The object must therefore come from new, and nothing may use it after its window is gone.
  delete this;
}

// ---------------------------------------------------------------------------------------------

BOOL CMDIFrameWnd::OnCreateClient(CREATESTRUCT* create, CCreateContext*) {
  // The context is not used: the client area holds the MDI client, and views belong to the child
  // frames.
  return CreateClient(create);
}

BOOL CMDIFrameWnd::CreateClient(CREATESTRUCT*) {
  RegisterMdiClientClass();
  RECT client;
  GetClientRect(&client);
  CLIENTCREATESTRUCT clientCreate;
  // Gets the id of the first pane, which is how the layout finds it and gives it the space left by
  // the bars.
  m_hWndMDIClient = CreateWindowEx(
      0, kMdiClientClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, client.right,
      client.bottom, m_hWnd,
      reinterpret_cast<HMENU>(static_cast<uintptr_t>(AFX_IDW_PANE_FIRST)), &clientCreate);
  return m_hWndMDIClient != nullptr;
}

// A size message that arrives before CreateClient has run does nothing, as there is no client to
// place yet.
void CMDIFrameWnd::RecalcLayout(BOOL notify) {
  // The MDI client is the pane: it gets what the control bars leave.
  if (!m_hWndMDIClient) return;
  CFrameWnd::RecalcLayout(notify);
}

// The main frame answers with itself when no child is active, so callers get a frame either way.
CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* child = MDIGetActive();
  return child ? static_cast<CFrameWnd*>(child) : this;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const {
  BOOL zoomed = FALSE;
  // The message returns the active child's window and writes through the pointer whether it is
  // maximized.
  const auto active = reinterpret_cast<HWND>(
      ::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&zoomed)));
  if (maximized) *maximized = zoomed;
  return dynamic_cast<CMDIChildWnd*>(FromHandlePermanent(active));
}

void CMDIFrameWnd::MDIActivate(CWnd* child) {
  if (child) ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}

void CMDIFrameWnd::MDIMaximize(CWnd* child) {
  if (child) ::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}

void CMDIFrameWnd::MDIRestore(CWnd* child) {
  if (child) ::SendMessage(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}

void CMDIFrameWnd::MDITile(WPARAM how) {
  ::SendMessage(m_hWndMDIClient, WM_MDITILE, how, 0);
}

void CMDIFrameWnd::MDICascade() {
  ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0);
}

void CMDIFrameWnd::MDIIconArrange() {
  ::SendMessage(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0);
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, int32_t code, void* extra) {
  // The active child is asked before the main frame. Having a parent frame, it stops short of the
  // application, which is then asked once, by the main frame.
  if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCmdMsg(id, code, extra)) return TRUE;
  return CFrameWnd::OnCmdMsg(id, code, extra);
}

int32_t CMDIFrameWnd::NextCascadeOffset() {
  const int32_t offset = cascade_;
  // Runs 0, 24, 48 up to 144 and then starts again at 0, so new children do not wander out of the
  // client area.
  cascade_ = (cascade_ + 24) % 168;
  return offset;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The default handling of a main frame needs the client's handle as well, since it works
  // together with the MDI children.
  return ::DefFrameProc(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------

BOOL CMDIChildWnd::LoadFrame(UINT, DWORD style, CWnd* parent, CCreateContext* context) {
  auto* main = dynamic_cast<CMDIFrameWnd*>(parent ? parent : GetMainFrame());
  if (!main || !main->m_hWndMDIClient) {
    // No window was made, so no message will lead to PostNcDestroy. Calling it here deletes the
    // object, as any failed creation does; no member may be used after it.
    PostNcDestroy();
    return FALSE;
  }
  RECT area;
  ::GetClientRect(main->m_hWndMDIClient, &area);
  // The child starts hidden and is shown by whoever asked for it. WS_POPUP is removed because it
  // cannot be combined with WS_CHILD.
  const DWORD childStyle = (style & ~(FWS_ADDTOTITLE | WS_VISIBLE | WS_POPUP)) | WS_CHILD |
                           WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  const int32_t offset = main->NextCascadeOffset();
  // Takes three quarters of the client area but at least 200 by 150: 800 by 600 gives 600 by 450,
  // while a width of 240 would give 180 and is raised to 200.
  return CreateEx(0, nullptr, TitleOf(context), childStyle, offset, offset,
                  std::max<int32_t>(200, area.right * 3 / 4), std::max<int32_t>(150, area.bottom * 3 / 4),
                  main->m_hWndMDIClient, nullptr, context);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
  // Two steps up: the parent of a child is the MDI client, and the client's parent is the main
  // frame.
  const HWND client = ::GetParent(m_hWnd);
  return dynamic_cast<CMDIFrameWnd*>(FromHandlePermanent(::GetParent(client)));
}

void CMDIChildWnd::MDIActivate() {
  ::SendMessage(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIMaximize() {
  ::SendMessage(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIRestore() {
  ::SendMessage(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

// Goes through the MDI client and not straight to the window, so that the client can take the
// child off its list and activate another.
void CMDIChildWnd::MDIDestroy() {
  ::SendMessage(::GetParent(m_hWnd), WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

BOOL CMDIChildWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_MDIACTIVATE) {
    // A box or dialog that holds the program (the frame disabled meanwhile), or another window
    // active in front of the frame, keeps the keyboard.
    const CMDIFrameWnd* frame = GetMDIFrame();
    const HWND active = ::GetActiveWindow();
    const bool held = frame != nullptr && (!::IsWindowEnabled(frame->m_hWnd) ||
                                           (active != nullptr && active != frame->m_hWnd));
    // Both the child losing activation and the one gaining it get this message; lParam names the
    // one gaining it, and only that one may take the focus.
    if (reinterpret_cast<HWND>(lParam) == m_hWnd && GetActiveView() && !held)
      ::SetFocus(GetActiveView()->m_hWnd);
    *result = 0;
    return TRUE;
  }
  return CFrameWnd::OnWndMsg(message, wParam, lParam, result);
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Child frames need their own default procedure, which handles maximizing and activation
  // together with the MDI client.
  return ::DefMDIChildProc(m_hWnd, message, wParam, lParam);
}
