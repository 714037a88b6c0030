#pragma once
// A form's icon shown on its dialog: LibreOffice's dialogs take no icon of
// their own, so the icon goes to the window manager as the window's
// _NET_WM_ICON (EWMH: width, height, then the pixels as ARGB, row by row),
// which it shows in the title bar. Decoded by gdk-pixbuf, whose loaders
// read .ico files.
#include <com/sun/star/awt/XWindowPeer.hpp>
#include <string>
#include <vector>

namespace forms::uno {

// The icon file's image as _NET_WM_ICON lists it: the image as the file
// holds it, then (when it is larger) one of 16 x 16 pixels for the title
// bar. Raises std::runtime_error when the file cannot be read as an image.
std::vector<unsigned long> NetWmIcon(const std::string& path);

// Sets the icon on the dialog's window; does nothing where the dialog has
// no X11 window. Raises std::runtime_error as NetWmIcon does.
void ShowWindowIcon(
    const ::com::sun::star::uno::Reference<::com::sun::star::awt::XWindowPeer>& dialog,
    const std::string& path);

}  // namespace forms::uno
