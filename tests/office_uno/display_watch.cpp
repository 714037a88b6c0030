/*
 * Watches an X display over a connection of its own, on a background thread. It records each
 * top-level window created under the root, with its _NET_WM_NAME title and _NET_WM_ICON values,
 * and re-reads either property whenever it changes; through XInput 2 it also records the button
 * number of every raw button press. The constructor makes the subscriptions and starts the thread,
 * Run handles events until it sees a byte on a stop pipe, and the destructor writes that byte and
 * joins the thread before closing the display. Windows and ButtonsPressed return copies under the
 * same mutex Run holds while it handles each event.
 */
#include "display_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace velmora::testing {

namespace {

Display* Of(void* display) { return static_cast<Display*>(display); }

// A window may go while it is read.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

DisplayWatch::DisplayWatch(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  if (!display_) throw std::runtime_error("cannot connect to the display " + display);
  Display* x = Of(display_);
  // Installs a process-wide handler that ignores every X error, so a window that disappears
  // between its event and the property read does not abort the process.
  XSetErrorHandler(IgnoreErrors);
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  // XInput 2.2 is requested. If the extension or that version is missing, no raw presses are
  // selected and ButtonsPressed stays empty.
  int event, error, major = 2, minor = 2;
  if (XQueryExtension(x, "XInputExtension", &xinput_, &event, &error) &&
      XIQueryVersion(x, &major, &minor) == Success) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(x, DefaultRootWindow(x), &mask, 1);
  }
  // Makes sure the server has taken the subscriptions before the constructor returns, so events
  // from what the test does next are not missed.
  XSync(x, False);
  if (pipe(stop_) != 0) throw std::runtime_error("no pipe");
  thread_ = std::thread([this] { Run(); });
}

DisplayWatch::~DisplayWatch() {
  (void)!write(stop_[1], "x", 1);
  thread_.join();
  close(stop_[0]);
  close(stop_[1]);
  XCloseDisplay(Of(display_));
}

std::vector<DisplayWatch::Window> DisplayWatch::Windows() const {
  std::lock_guard lock(mutex_);
  return windows_;
}

std::vector<int> DisplayWatch::ButtonsPressed() const {
  std::lock_guard lock(mutex_);
  return buttons_;
}

void DisplayWatch::Read(Window& window, unsigned long property) {
  Display* x = Of(display_);
  const Atom name = XInternAtom(x, "_NET_WM_NAME", False),
             icon = XInternAtom(x, "_NET_WM_ICON", False);
  if (property != name && property != icon) return;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // Xlib counts the length in 4-byte units, so up to 1 << 20 of them are read. For the 8-bit UTF-8
  // title, count is the number of bytes.
  if (XGetWindowProperty(x, window.id, property, 0, 1 << 20, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) != Success ||
      !data)
    return;
  if (property == name) {
    window.title.assign(reinterpret_cast<const char*>(data), count);
  } else if (format == 32) {
    // Format 32 comes as longs, sign-extended.
    const auto* values = reinterpret_cast<const long*>(data);
    window.icon.clear();
    for (unsigned long i = 0; i < count; ++i)
      window.icon.push_back(static_cast<unsigned long>(values[i]) & 0xFFFFFFFFul);
  }
  XFree(data);
}

void DisplayWatch::Run() {
  Display* x = Of(display_);
  pollfd fds[2] = {{ConnectionNumber(x), POLLIN, 0}, {stop_[0], POLLIN, 0}};
  for (;;) {
    // Xlib may already hold buffered events that poll on the socket would not report, so the queue
    // is drained before waiting.
    while (XPending(x)) {
      XEvent event;
      XNextEvent(x, &event);
      std::lock_guard lock(mutex_);
      // Only children of the root, that is top-level windows, are tracked. Property changes are
      // selected first, then the current values are read.
      if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(x)) {
        XSelectInput(x, event.xcreatewindow.window, PropertyChangeMask);
        windows_.push_back({event.xcreatewindow.window, {}, {}});
        // What was set before the watch began.
        Read(windows_.back(), XInternAtom(x, "_NET_WM_NAME", False));
        Read(windows_.back(), XInternAtom(x, "_NET_WM_ICON", False));
      } else if (event.type == PropertyNotify && event.xproperty.state == PropertyNewValue) {
        for (Window& window : windows_)
          if (window.id == event.xproperty.window) Read(window, event.xproperty.atom);
      } else if (event.type == GenericEvent && event.xcookie.extension == xinput_ &&
                 XGetEventData(x, &event.xcookie)) {
        if (event.xcookie.evtype == XI_RawButtonPress)
          buttons_.push_back(static_cast<const XIRawEvent*>(event.xcookie.data)->detail);
        XFreeEventData(x, &event.xcookie);
      }
    }
    // A failed poll or a byte on the stop pipe ends the thread.
    if (poll(fds, 2, -1) < 0 || fds[1].revents) return;
  }
}

}  // namespace velmora::testing
