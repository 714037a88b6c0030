#include "host/headless/headless_office.h"

#include <dlfcn.h>

#include "excel/library_folder.h"

namespace velmora::headless {

namespace {

// Loaded once and kept: the UNO runtime cannot be unloaded.
StartEntry LoadStart() {
  // Beside the spreadsheet library, in the folder of the system's libraries.
  const std::string path = excel::LibraryFolder() + kHeadlessLibrary;
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library)
    throw OfficeUnavailable("LibreOffice cannot be used from this build of velmora (" + std::string(::dlerror()) +
                            ")");
  void* entry = ::dlsym(library, kStartEntry);
  if (!entry) throw OfficeUnavailable(path + " is damaged: " + ::dlerror());
  return reinterpret_cast<StartEntry>(entry);
}

}  // namespace

std::unique_ptr<HeadlessOffice> HeadlessOffice::Start() {
  static const StartEntry start = LoadStart();
  std::string error;
  std::unique_ptr<HeadlessOffice> office(start(&error));
  if (!office) throw OfficeUnavailable(error);
  return office;
}

}  // namespace velmora::headless
