#pragma once
// The X11 window under a dialog LibreOffice shows through its X11 plugin
// ("gen"), and the connection to the X server LibreOffice draws it on: what
// LibreOffice's API does not reach (the window manager's icon, the mouse
// wheel) is done there. Used on LibreOffice's main thread only, as
// LibreOffice uses its connection.
#include <com/sun/star/awt/XWindowPeer.hpp>
#include <optional>

#include "platform/forms/key_names.h"

struct _XDisplay;

namespace forms::uno {

struct X11Window {
  _XDisplay* display = nullptr;  // LibreOffice's connection (Display*)
  unsigned long window = 0;      // the window (Window)
};

// The window of the dialog's peer; empty when LibreOffice does not draw it
// on X11 (another plugin, headless).
std::optional<X11Window> X11WindowOf(
    const ::com::sun::star::uno::Reference<::com::sun::star::awt::XWindowPeer>& peer);

// The title bar's buttons the window manager is asked for (Motif's window
// manager hints, which openbox and the others read): the close box always,
// minimize and maximize as given, and a border to size the window by. Set
// before the window is shown.
void AskTitleBarButtons(const X11Window& window, bool minimize, bool maximize, bool sizeable);

// Where the window is on the screen and how large, as the X server has it
// now (the window manager may still be placing it).
struct ScreenArea {
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
  bool operator==(const ScreenArea&) const = default;
};
ScreenArea AreaOf(const X11Window& window);

// The key typed on the display the window is on (XTest, on a connection of
// its own), as a user types it: it goes to the window that has the
// keyboard; its modifiers held around it. False where the display has no
// XTest or no key for it.
bool TypeOnDisplay(const X11Window& window, const NamedKey& key);

// The keyboard given to the window LibreOffice draws the dialog in. The
// window manager gives a new dialog the input focus on its frame, and the
// X server then hands the keys to the window under the pointer if that is
// inside the frame, else to the frame itself, where LibreOffice's X11
// plugin does not take them: a dialog that came up away from the pointer
// heard no key until it was clicked.
void GiveKeyboard(const X11Window& window);

}  // namespace forms::uno
