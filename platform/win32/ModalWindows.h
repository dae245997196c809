#pragma once

#include <cstddef>

#include "platform/win32/WindowTypes.h"

// One modal window's time on the screen (a dialog's run, an alert), for as long as its loop runs:
// the modal windows stand in a stack, the innermost last. A modal window answers alone: the
// program's other enabled top-level windows, its owner and the floating windows among them, are
// disabled while it is up, so that none can come in front of it; a mouse capture held outside it
// is released, and neither pointer nor keys reach past it. When it ends, the window that was
// active comes forward again with the keyboard where it was, if that window can still take it.
class ModalScope {
 public:
  explicit ModalScope(HWND modal);
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  HWND modal_;
};

// How many modal windows are up now.
size_t ModalWindowCount();

// Enables again the windows the modal window's scope disabled, before the scope ends: a dialog
// ended enables its owner before it hides, so that the owner is the one activated.
void EnableOthersOf(HWND modal);

// Whether input aimed at the window would reach past a modal window: one is up, and the window's
// top-level window is one that a modal window disabled (or the window is gone).
bool BehindModalWindow(HWND window);
