#include "key_press.h"

#include <com/sun/star/awt/KeyEvent.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XToolkitRobot.hpp>

#include <chrono>
#include <thread>

#include "main_loop.h"
#include "x11_window.h"

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;

namespace forms::uno {

void PressKey(const Reference<css::uno::XComponentContext>& context,
              const Reference<css::awt::XWindowPeer>& window, const NamedKey& key) {
  if (const auto x11 = X11WindowOf(window); x11 && TypeOnDisplay(*x11, key)) {
    // The key comes back through the X server to LibreOffice's connection.
    for (int round = 0; round < 5; ++round) {
      ProcessToIdle(context);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return;
  }
  Reference<css::awt::XToolkitRobot> robot(css::awt::Toolkit::create(context), UNO_QUERY);
  if (!robot.is()) return;
  css::awt::KeyEvent event;
  event.Source = window;
  event.KeyCode = static_cast<sal_Int16>(key.code);
  event.Modifiers = static_cast<sal_Int16>(key.modifiers);
  event.KeyChar = key.character;
  robot->keyPress(event);
  robot->keyRelease(event);
  ProcessToIdle(context);
}

}  // namespace forms::uno
