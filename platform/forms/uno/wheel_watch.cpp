#include "wheel_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "main_loop.h"

namespace css = ::com::sun::star;
using css::uno::Reference;

namespace forms::uno {

struct WheelWatch::State {
  Display* display = nullptr;  // our own connection, used by the thread only
  unsigned long window = 0;
  int xinput = -1;         // XInput's major opcode
  int stop[2] = {-1, -1};  // a pipe: closing its end stops the thread
  Reference<css::uno::XComponentContext> context;
  std::weak_ptr<std::function<void()>> turned;
  std::mutex mutex;
  std::vector<Notch> notches;

  ~State() {
    if (display) XCloseDisplay(display);
    for (int fd : stop)
      if (fd >= 0) close(fd);
  }

  // The pointer's place in the window, when the window is the one under it.
  bool PointerOnWindow(int& x, int& y) const {
    Window root, child;
    int root_x, root_y;
    unsigned int mask;
    for (Window at = DefaultRootWindow(display);;) {
      if (!XQueryPointer(display, at, &root, &child, &root_x, &root_y, &x, &y, &mask)) return false;
      if (at == window) return true;
      if (child == None) return false;
      at = child;
    }
  }

  void Watch() {
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {stop[0], POLLIN, 0}};
    for (;;) {
      bool came = false;
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != GenericEvent || event.xcookie.extension != xinput ||
            !XGetEventData(display, &event.xcookie))
          continue;
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        int x, y;
        if (event.xcookie.evtype == XI_RawButtonPress && (raw->detail == 4 || raw->detail == 5) &&
            PointerOnWindow(x, y)) {
          std::lock_guard lock(mutex);
          notches.push_back({raw->detail == 4 ? 120 : -120, x, y});
          came = true;
        }
        XFreeEventData(display, &event.xcookie);
      }
      if (came)
        Post(context, [turned = turned] {
          if (const auto call = turned.lock()) (*call)();
        });
      if (poll(fds, 2, -1) < 0 || fds[1].revents) return;
    }
  }
};

WheelWatch::WheelWatch(const Reference<css::uno::XComponentContext>& context,
                       const X11Window& window, std::function<void()> turned)
    : state_(std::make_shared<State>()),
      turned_(std::make_shared<std::function<void()>>(std::move(turned))) {
  State& state = *state_;
  state.window = window.window;
  state.context = context;
  state.turned = turned_;
  state.display = XOpenDisplay(DisplayString(window.display));
  int event, error, major = 2, minor = 1;
  if (!state.display ||
      !XQueryExtension(state.display, "XInputExtension", &state.xinput, &event, &error) ||
      XIQueryVersion(state.display, &major, &minor) != Success || pipe(state.stop) != 0) {
    state.xinput = -1;
    return;
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawButtonPress);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(state.display, DefaultRootWindow(state.display), &mask, 1);
  XSync(state.display, False);
  std::thread([state = state_] { state->Watch(); }).detach();
}

WheelWatch::~WheelWatch() {
  if (state_->stop[1] >= 0) {
    close(state_->stop[1]);
    state_->stop[1] = -1;
  }
}

bool WheelWatch::Working() const { return state_->xinput >= 0; }

std::vector<WheelWatch::Notch> WheelWatch::Take() {
  std::lock_guard lock(state_->mutex);
  return std::exchange(state_->notches, {});
}

bool WheelWatch::TurnOneNotch(const X11Window& window, int x, int y, bool towards_user,
                              const std::function<void()>& taken) {
  // A connection of its own: LibreOffice's is LibreOffice's, the watch's the thread's.
  const std::unique_ptr<Display, int (*)(Display*)> display(
      XOpenDisplay(DisplayString(window.display)), XCloseDisplay);
  int event, error, major, minor;
  if (!display || !XTestQueryExtension(display.get(), &event, &error, &major, &minor)) return false;
  const Window root = DefaultRootWindow(display.get());
  Window ignored;
  int pointer_x, pointer_y, at_x, at_y, screen_x, screen_y;
  unsigned int mask;
  XQueryPointer(display.get(), root, &ignored, &ignored, &pointer_x, &pointer_y, &at_x, &at_y,
                &mask);
  XTranslateCoordinates(display.get(), window.window, root, x, y, &screen_x, &screen_y, &ignored);
  XTestFakeMotionEvent(display.get(), -1, screen_x, screen_y, CurrentTime);
  const unsigned int button = towards_user ? 5 : 4;
  XTestFakeButtonEvent(display.get(), button, True, CurrentTime);
  XTestFakeButtonEvent(display.get(), button, False, CurrentTime);
  XSync(display.get(), False);
  // The pointer stays over the window until the watch has seen it there.
  taken();
  XTestFakeMotionEvent(display.get(), -1, pointer_x, pointer_y, CurrentTime);
  XSync(display.get(), False);
  return true;
}

}  // namespace forms::uno
