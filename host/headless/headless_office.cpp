#include "host/headless/headless_office.h"

#include <dlfcn.h>

#include <mutex>

namespace velmora::headless {

namespace {

// The folder of the system's libraries (that of the spreadsheet stand-in),
// where libvelmora_headless.so lies too.
std::string LibraryFolder() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<const void*>(&excel::CreateApplication), &info) || !info.dli_fname) return {};
  const std::string library = info.dli_fname;
  const std::size_t slash = library.rfind('/');
  return slash == std::string::npos ? std::string() : library.substr(0, slash + 1);
}

// Loaded once and kept: the UNO runtime cannot be unloaded.
StartEntry LoadStart() {
  const std::string path = LibraryFolder() + kHeadlessLibrary;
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
