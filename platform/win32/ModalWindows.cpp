#include "platform/win32/ModalWindows.h"

#include <algorithm>
#include <vector>

#include "platform/win32/Input.h"
#include "platform/win32/Window.h"

namespace {

struct ModalEntry {
  HWND modal = nullptr;
  std::vector<HWND> disabled;
  HWND active = nullptr;  // the active window when the modal window came
  HWND focus = nullptr;   // and the window that had the keyboard
};

std::vector<ModalEntry>& Stack() {
  static std::vector<ModalEntry> stack;
  return stack;
}

ModalEntry* FindEntry(HWND modal) {
  auto& stack = Stack();
  const auto found = std::find_if(stack.rbegin(), stack.rend(),
                                  [&](const ModalEntry& entry) { return entry.modal == modal; });
  return found == stack.rend() ? nullptr : &*found;
}

bool Inside(HWND window, HWND modal) {
  return window == modal || IsChild(modal, window);
}

// A window that can take the keyboard again: still there, shown, and its top-level window
// enabled (no other modal window stands over it).
bool CanTakeKeys(HWND window) {
  if (window == nullptr || !IsWindow(window) || !IsWindowVisible(window)) return false;
  return IsWindowEnabled(GetAncestorTopLevel(window)) != FALSE;
}

// The window that was active comes forward again, and puts the keyboard back itself where it
// keeps its own place for it (a dialog's last control); one that only takes the keyboard to
// itself gets it back where it was. A capture released is not given back: its button went
// up while the modal window had the mouse.
void GiveBack(const ModalEntry& entry) {
  if (!CanTakeKeys(entry.active)) return;
  if (GetActiveWindow() != entry.active) SetActiveWindow(entry.active);
  const HWND focus = GetFocus();
  if (focus != nullptr && focus != entry.active) return;
  if (CanTakeKeys(entry.focus) && GetAncestorTopLevel(entry.focus) == entry.active)
    SetFocus(entry.focus);
}

// Disables the other enabled top-level windows; answers those it disabled.
std::vector<HWND> DisableOtherWindows(HWND modal) {
  std::vector<HWND> others;
  for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT))
    if (top != modal && IsWindowEnabled(top)) others.push_back(top);
  for (HWND window : others)
    EnableWindow(window, FALSE);
  return others;
}

// Enables again those of the windows still there, and forgets them.
void EnableAgain(std::vector<HWND>& windows) {
  for (HWND window : windows)
    if (IsWindow(window)) EnableWindow(window, TRUE);
  windows.clear();
}

}  // namespace

ModalScope::ModalScope(HWND modal) : modal_(modal) {
  ModalEntry entry;
  entry.modal = modal;
  entry.active = GetActiveWindow();
  entry.focus = GetFocus();
  const HWND capture = GetCapture();
  if (capture != nullptr && !Inside(capture, modal)) ReleaseCapture();
  entry.disabled = DisableOtherWindows(modal);
  Stack().push_back(std::move(entry));
}

ModalScope::~ModalScope() {
  auto& stack = Stack();
  const auto found = std::find_if(stack.begin(), stack.end(),
                                  [&](const ModalEntry& entry) { return entry.modal == modal_; });
  if (found == stack.end()) return;
  ModalEntry entry = std::move(*found);
  stack.erase(found);
  EnableAgain(entry.disabled);
  GiveBack(entry);
}

size_t ModalWindowCount() { return Stack().size(); }

void EnableOthersOf(HWND modal) {
  if (ModalEntry* entry = FindEntry(modal)) EnableAgain(entry->disabled);
}

bool BehindModalWindow(HWND window) {
  if (Stack().empty()) return false;
  if (window == nullptr || !IsWindow(window)) return true;
  return IsWindowEnabled(GetAncestorTopLevel(window)) == FALSE;
}
