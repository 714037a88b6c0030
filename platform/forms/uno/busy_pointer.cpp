#include "busy_pointer.h"

#include <X11/Xlib.h>
#include <X11/cursorfont.h>

namespace forms::uno {

BusyPointer::BusyPointer(
    const std::vector<::com::sun::star::uno::Reference<::com::sun::star::awt::XWindowPeer>>&
        windows) {
  for (const auto& peer : windows)
    if (const std::optional<X11Window> window = X11WindowOf(peer)) windows_.push_back(*window);
  if (windows_.empty()) return;
  cursor_ = XCreateFontCursor(windows_.front().display, XC_watch);
  Show(true);
}

BusyPointer::~BusyPointer() {
  if (windows_.empty()) return;
  Show(false);
  XFreeCursor(windows_.front().display, cursor_);
  XFlush(windows_.front().display);
}

void BusyPointer::Pause() { Show(false); }
void BusyPointer::Resume() { Show(true); }

void BusyPointer::Show(bool busy) {
  if (windows_.empty() || busy == busy_) return;
  busy_ = busy;
  for (const X11Window& window : windows_) {
    if (busy)
      XDefineCursor(window.display, window.window, cursor_);
    else
      XUndefineCursor(window.display, window.window);
  }
  // LibreOffice's loop, which would send it, is not running.
  XFlush(windows_.front().display);
}

}  // namespace forms::uno
