#pragma once
// LibreOffice's windows on the screen: documents' windows, dialogs, and the
// boxes and pickers LibreOffice puts up itself, which UNO hands out nowhere
// else (the file picker's window, its question whether to replace a file, a
// refusal of a locked cell).
//
//   const auto before = TopWindows(context);
//   ...  // something comes up
//   Reference<XTopWindow> shown = NewWindow(before, TopWindows(context));
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <vector>

namespace forms::uno {

using TopWindowList =
    std::vector<::com::sun::star::uno::Reference<::com::sun::star::awt::XTopWindow>>;

// The visible top windows of LibreOffice, in the toolkit's order.
TopWindowList TopWindows(
    const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context);

// The first window of now that is not among before; null when none is.
::com::sun::star::uno::Reference<::com::sun::star::awt::XTopWindow> NewWindow(
    const TopWindowList& before, const TopWindowList& now);

}  // namespace forms::uno
