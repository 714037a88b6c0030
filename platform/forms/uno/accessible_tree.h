#pragma once
// LibreOffice's windows as accessibility shows them: a tree of contexts
// (the window, its panes, buttons, texts), walked to find what a user
// would see or press where UNO hands out no other object for it (a
// message box's buttons, the file picker's name box, a window's menu bar).
#include <com/sun/star/accessibility/XAccessibleContext.hpp>
#include <climits>
#include <functional>

namespace forms::uno {

using AccessibleTest = std::function<bool(
    const ::com::sun::star::uno::Reference<::com::sun::star::accessibility::XAccessibleContext>&)>;

// The first context, context itself and then its children depth first in
// their order, down to depth levels below it, that the test accepts; null
// when none does. A test that never accepts visits the whole tree.
::com::sun::star::uno::Reference<::com::sun::star::accessibility::XAccessibleContext>
FindAccessible(
    const ::com::sun::star::uno::Reference<::com::sun::star::accessibility::XAccessibleContext>&
        context,
    const AccessibleTest& test, int depth = INT_MAX);

}  // namespace forms::uno
