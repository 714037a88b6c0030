#include "excel/library_folder.h"

#include <dlfcn.h>

namespace excel {

std::string LibraryFolder() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<const void*>(&LibraryFolder), &info) || !info.dli_fname) return {};
  const std::string self = info.dli_fname;
  const std::size_t slash = self.rfind('/');
  return slash == std::string::npos ? std::string() : self.substr(0, slash + 1);
}

}  // namespace excel
