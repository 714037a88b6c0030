#include "top_windows.h"

#include <algorithm>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XExtendedToolkit.hpp>
#include <com/sun/star/awt/XWindow2.hpp>

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace forms::uno {

// The toolkit's list of top windows is marked deprecated, yet UNO offers no
// other way to find a window that LibreOffice itself put up.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TopWindowList TopWindows(const Reference<css::uno::XComponentContext>& context) {
  TopWindowList shown;
  Reference<css::awt::XExtendedToolkit> toolkit(css::awt::Toolkit::create(context),
                                                UNO_QUERY_THROW);
  for (sal_Int32 i = 0, n = toolkit->getTopWindowCount(); i < n; ++i) {
    Reference<css::awt::XTopWindow> top = toolkit->getTopWindow(i);
    Reference<css::awt::XWindow2> window(top, UNO_QUERY);
    if (window.is() && window->isVisible()) shown.push_back(top);
  }
  return shown;
}
#pragma GCC diagnostic pop

Reference<css::awt::XTopWindow> NewWindow(const TopWindowList& before, const TopWindowList& now) {
  for (const auto& window : now)
    if (std::find(before.begin(), before.end(), window) == before.end()) return window;
  return nullptr;
}

}  // namespace forms::uno
