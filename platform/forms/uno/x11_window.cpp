#include "x11_window.h"

#include <X11/Xlib.h>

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

void GiveKeyboard(const X11Window& window) {
  XSetInputFocus(window.display, window.window, RevertToParent, CurrentTime);
  XFlush(window.display);
}

}  // namespace forms::uno
