#include "window_icon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <stdexcept>

#include "x11_window.h"

namespace forms::uno {

namespace {

struct Unref {
  void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, Unref>;

// The image with an alpha channel: 8 bits per sample, RGBA.
Pixbuf WithAlpha(const Pixbuf& image) {
  return Pixbuf(gdk_pixbuf_add_alpha(image.get(), FALSE, 0, 0, 0));
}

void Append(const Pixbuf& image, std::vector<unsigned long>& icon) {
  const int width = gdk_pixbuf_get_width(image.get()), height = gdk_pixbuf_get_height(image.get());
  const int stride = gdk_pixbuf_get_rowstride(image.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(image.get());
  icon.push_back(static_cast<unsigned long>(width));
  icon.push_back(static_cast<unsigned long>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const guchar* p = pixels + y * stride + x * 4;
      icon.push_back(static_cast<unsigned long>(p[3]) << 24 |
                     static_cast<unsigned long>(p[0]) << 16 |
                     static_cast<unsigned long>(p[1]) << 8 | p[2]);
    }
}

}  // namespace

std::vector<unsigned long> NetWmIcon(const std::string& path) {
  GError* error = nullptr;
  Pixbuf loaded(gdk_pixbuf_new_from_file(path.c_str(), &error));
  if (!loaded) {
    const std::string why = error ? error->message : "unreadable";
    if (error) g_error_free(error);
    throw std::runtime_error("the icon " + path + " cannot be read: " + why);
  }
  const Pixbuf image = WithAlpha(loaded);
  std::vector<unsigned long> icon;
  Append(image, icon);
  constexpr int kTitleBar = 16;
  if (gdk_pixbuf_get_width(image.get()) > kTitleBar ||
      gdk_pixbuf_get_height(image.get()) > kTitleBar)
    Append(Pixbuf(gdk_pixbuf_scale_simple(image.get(), kTitleBar, kTitleBar, GDK_INTERP_BILINEAR)),
           icon);
  return icon;
}

void ShowWindowIcon(
    const ::com::sun::star::uno::Reference<::com::sun::star::awt::XWindowPeer>& dialog,
    const std::string& path) {
  const std::optional<X11Window> window = X11WindowOf(dialog);
  if (!window) return;
  const std::vector<unsigned long> icon = NetWmIcon(path);
  // Format 32 properties are passed as longs, whatever their size.
  XChangeProperty(window->display, window->window,
                  XInternAtom(window->display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()),
                  static_cast<int>(icon.size()));
  XFlush(window->display);
}

}  // namespace forms::uno
