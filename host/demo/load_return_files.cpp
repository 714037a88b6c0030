// The walk's reading of workbook files, loaded where the stand-in is not linked.
#include <dlfcn.h>

#include <stdexcept>

#include "return_files.h"

namespace velmora::demo {

namespace {

using Entry = const ReturnFiles* (*)();

// Loaded once and kept: the workbook model keeps libxml2's process-wide state.
const ReturnFiles& Load() {
  void* library = ::dlopen(kReturnFilesLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library)
    throw std::runtime_error(std::string("the workbook reader of the walk cannot be loaded: ") + ::dlerror());
  void* entry = ::dlsym(library, kReturnFilesEntry);
  if (!entry) throw std::runtime_error(std::string("the workbook reader of the walk is damaged: ") + ::dlerror());
  return *reinterpret_cast<Entry>(entry)();
}

}  // namespace

const ReturnFiles& LoadReturnFiles() {
  static const ReturnFiles& files = Load();
  return files;
}

}  // namespace velmora::demo
