#include "excel/preview/pdf_renderer.h"

#include <dlfcn.h>

#include <stdexcept>

#include "excel/library_folder.h"

namespace excel::preview {

namespace {

// Loaded once, never unloaded (fontconfig and cairo keep process-wide state).
RendererEntry LoadRenderer() {
  const std::string path = LibraryFolder() + kRendererLibrary;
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
