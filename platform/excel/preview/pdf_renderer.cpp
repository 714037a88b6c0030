#include "excel/preview/pdf_renderer.h"

#include <dlfcn.h>

#include <stdexcept>

namespace excel::preview {

namespace {

// The folder of this library, where the renderer library lies too.
std::string OwnFolder() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<const void*>(&RenderPdf), &info) || !info.dli_fname) return {};
  const std::string self = info.dli_fname;
  const std::size_t slash = self.rfind('/');
  return slash == std::string::npos ? std::string() : self.substr(0, slash + 1);
}

// Loaded once, never unloaded (fontconfig and cairo keep process-wide state).
RendererEntry LoadRenderer() {
  const std::string path = OwnFolder() + kRendererLibrary;
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library)
    throw std::runtime_error(std::string("the print renderer cannot be loaded: ") + ::dlerror());
  void* entry = ::dlsym(library, kRendererEntry);
  if (!entry)
    throw std::runtime_error(std::string("the print renderer is damaged: ") + ::dlerror());
  return reinterpret_cast<RendererEntry>(entry);
}

}  // namespace

void RenderPdf(const xlsx::Worksheet& sheet, const std::string& path) {
  static const RendererEntry write_pdf = LoadRenderer();
  std::string error;
  if (!write_pdf(sheet, path.c_str(), &error)) throw std::runtime_error(error);
}

}  // namespace excel::preview
