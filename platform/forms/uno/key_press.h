#pragma once
// A key pressed as a user presses it, in LibreOffice's window: typed on the
// display (XTest) into the window that has the keyboard, so that the
// window's own focus, shortcuts, mnemonics and default buttons answer it;
// posted to the window itself where there is no display to type on.
//
// On LibreOffice's main thread; returns once LibreOffice has taken the key.
#include <com/sun/star/awt/XWindowPeer.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "platform/forms/key_names.h"

namespace forms::uno {

void PressKey(
    const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
    const ::com::sun::star::uno::Reference<::com::sun::star::awt::XWindowPeer>& window,
    const NamedKey& key);

}  // namespace forms::uno
