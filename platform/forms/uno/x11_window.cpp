#include "x11_window.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>
#include <utility>
#include <vector>

#include <rtl/process.h>
#include <com/sun/star/awt/SystemDependentXWindow.hpp>
#include <com/sun/star/awt/XSystemDependentWindowPeer.hpp>
#include <com/sun/star/lang/SystemDependent.hpp>

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;

namespace forms::uno {

std::optional<X11Window> X11WindowOf(const Reference<css::awt::XWindowPeer>& peer) {
  Reference<css::awt::XSystemDependentWindowPeer> system(peer, UNO_QUERY);
  if (!system.is()) return std::nullopt;
  css::uno::Sequence<sal_Int8> process(16);
  rtl_getGlobalProcessId(reinterpret_cast<sal_uInt8*>(process.getArray()));
  css::awt::SystemDependentXWindow handle;
  if (!(system->getWindowHandle(process, css::lang::SystemDependent::SYSTEM_XWINDOW) >>= handle) ||
      handle.WindowHandle == 0 || handle.DisplayPointer == 0)
    return std::nullopt;
  return X11Window{reinterpret_cast<_XDisplay*>(handle.DisplayPointer),
                   static_cast<unsigned long>(handle.WindowHandle)};
}

void AskTitleBarButtons(const X11Window& window, bool minimize, bool maximize, bool sizeable) {
  // Motif's hints: flags, functions, decorations, input mode, status.
  enum : unsigned long {
    kFunctions = 1, kDecorations = 2,
    kFunctionResize = 2, kFunctionMove = 4, kFunctionMinimize = 8, kFunctionMaximize = 16,
    kFunctionClose = 32,
    kDecorBorder = 2, kDecorResizeHandle = 4, kDecorTitle = 8, kDecorMenu = 16,
    kDecorMinimize = 32, kDecorMaximize = 64,
  };
  unsigned long hints[5] = {kFunctions | kDecorations, kFunctionMove | kFunctionClose,
                            kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
  if (minimize) hints[1] |= kFunctionMinimize, hints[2] |= kDecorMinimize;
  if (maximize) hints[1] |= kFunctionMaximize, hints[2] |= kDecorMaximize;
  if (sizeable) hints[1] |= kFunctionResize, hints[2] |= kDecorResizeHandle;
  const Atom atom = XInternAtom(window.display, "_MOTIF_WM_HINTS", False);
  // Format 32 properties are passed as longs, whatever their size.
  XChangeProperty(window.display, window.window, atom, atom, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
  XFlush(window.display);
}

ScreenArea AreaOf(const X11Window& window) {
  ScreenArea area;
  ::Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned border = 0, depth = 0;
  if (!XGetGeometry(window.display, window.window, &root, &x, &y, &area.width, &area.height,
                    &border, &depth))
    return {};
  XTranslateCoordinates(window.display, window.window, root, 0, 0, &area.x, &area.y, &child);
  return area;
}

namespace {

// The X key of a key as the toolkit names it; NoSymbol for none.
KeySym KeySymOf(const NamedKey& key) {
  if (key.code >= key::kA && key.code < key::kA + 26) return XK_a + (key.code - key::kA);
  if (key.code >= key::kNum0 && key.code < key::kNum0 + 10) return XK_0 + (key.code - key::kNum0);
  if (key.code >= key::kF1 && key.code < key::kF1 + 12) return XK_F1 + (key.code - key::kF1);
  const std::pair<int, KeySym> kNamed[] = {
      {key::kDown, XK_Down},     {key::kUp, XK_Up},           {key::kLeft, XK_Left},
      {key::kRight, XK_Right},   {key::kHome, XK_Home},       {key::kEnd, XK_End},
      {key::kPageUp, XK_Prior},  {key::kPageDown, XK_Next},   {key::kReturn, XK_Return},
      {key::kEscape, XK_Escape}, {key::kTab, XK_Tab},         {key::kBackspace, XK_BackSpace},
      {key::kSpace, XK_space},   {key::kInsert, XK_Insert},   {key::kDelete, XK_Delete}};
  for (const auto& [code, sym] : kNamed)
    if (key.code == code) return sym;
  return NoSymbol;
}

}  // namespace

bool TypeOnDisplay(const X11Window& window, const NamedKey& key) {
  // A connection of its own: LibreOffice's is LibreOffice's.
  const std::unique_ptr<Display, int (*)(Display*)> display(
      XOpenDisplay(DisplayString(window.display)), XCloseDisplay);
  int event, error, major, minor;
  if (!display || !XTestQueryExtension(display.get(), &event, &error, &major, &minor)) return false;
  const KeyCode code = XKeysymToKeycode(display.get(), KeySymOf(key));
  if (code == 0) return false;
  std::vector<KeyCode> held;
  const std::pair<int, KeySym> kModifiers[] = {
      {key::kCtrl, XK_Control_L}, {key::kShift, XK_Shift_L}, {key::kAlt, XK_Alt_L}};
  for (const auto& [flag, sym] : kModifiers)
    if (key.modifiers & flag) held.push_back(XKeysymToKeycode(display.get(), sym));
  for (KeyCode modifier : held) XTestFakeKeyEvent(display.get(), modifier, True, CurrentTime);
  XTestFakeKeyEvent(display.get(), code, True, CurrentTime);
  XTestFakeKeyEvent(display.get(), code, False, CurrentTime);
  for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier)
    XTestFakeKeyEvent(display.get(), *modifier, False, CurrentTime);
  XSync(display.get(), False);
  return true;
}

void GiveKeyboard(const X11Window& window) {
  XSetInputFocus(window.display, window.window, RevertToParent, CurrentTime);
  XFlush(window.display);
}

}  // namespace forms::uno
