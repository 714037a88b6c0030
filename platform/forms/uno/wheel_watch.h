#pragma once
// The mouse wheel turned over a dialog, as the X server reports it.
//
// LibreOffice's grid takes the wheel itself and scrolls; it tells no UNO
// listener, no accessibility listener and no paint listener of the
// control's that it did, and where its rows fit or it is at its end the
// wheel changes nothing at all. The X server does tell: every notch is a
// press of button 4 (away from the user) or 5 (towards the user), which
// XInput2 reports as a raw event to any client that asks on the root
// window. A thread of ours with its own connection asks, checks that the
// pointer is over the dialog's window (the window under it, not one
// covering it), keeps the notch with the pointer's place in the window,
// and posts a call to LibreOffice's main thread, which takes the notches
// (Take) after LibreOffice has had the same press.
//
// The thread never waits for LibreOffice, and the watch never waits for
// the thread: a post that has to wait for LibreOffice's main thread
// finishes after the watch is gone, and finds nothing to call.
#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>
#include <memory>
#include <vector>

#include "x11_window.h"

namespace forms::uno {

class WheelWatch {
 public:
  struct Notch {
    int delta;  // +120 away from the user, -120 towards, as the form's wheel messages count
    int x, y;   // the pointer in the window's pixels
  };

  // Watches the wheel over the window; turned is called on LibreOffice's
  // main thread after notches came. Does nothing where the X server has no
  // XInput2 (Working() is false).
  WheelWatch(
      const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
      const X11Window& window, std::function<void()> turned);
  ~WheelWatch();
  WheelWatch(const WheelWatch&) = delete;
  WheelWatch& operator=(const WheelWatch&) = delete;

  bool Working() const;
  // The notches turned since the last call, in order.
  std::vector<Notch> Take();

  // Turns the wheel by one notch with the pointer at (x, y) of the window,
  // as a user does (XTest), calls taken (which waits until the notch has
  // come), and puts the pointer back. False where the X server has no XTest.
  static bool TurnOneNotch(const X11Window& window, int x, int y, bool towards_user,
                           const std::function<void()>& taken);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::shared_ptr<std::function<void()>> turned_;  // the posted calls hold it weakly
};

}  // namespace forms::uno
