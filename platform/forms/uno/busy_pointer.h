#pragma once
// The busy pointer (a watch) over LibreOffice's windows while the add-in
// works on LibreOffice's main thread, which draws nothing meanwhile: set on
// the windows' X11 windows and sent to the X server at once. Where
// LibreOffice does not draw on X11 nothing is done.
//
//   BusyPointer busy(windows);   // the watch over the windows
//   busy.Pause();                // a dialog of ours is up: the pointer is the user's
//   busy.Resume();
//   // gone: LibreOffice's own pointer again (it sets it as the mouse moves)
#include <com/sun/star/awt/XWindowPeer.hpp>
#include <vector>

#include "x11_window.h"

namespace forms::uno {

class BusyPointer {
 public:
  explicit BusyPointer(
      const std::vector<::com::sun::star::uno::Reference<::com::sun::star::awt::XWindowPeer>>&
          windows);
  ~BusyPointer();
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

  void Pause();
  void Resume();

 private:
  void Show(bool busy);

  std::vector<X11Window> windows_;
  unsigned long cursor_ = 0;  // the watch (Cursor)
  bool busy_ = false;
};

}  // namespace forms::uno
