#include "excel/xls/legacy_workbook.h"

#include <dlfcn.h>

#include "excel/library_folder.h"

namespace xls {

namespace {

struct Entries {
  IdentifyEntry identify;
  ReadEntry read;
};

// Loaded once, never unloaded (GLib's type system cannot be unloaded).
const Entries& Reader() {
  static const Entries entries = [] {
    const std::string path = excel::LibraryFolder() + kReaderLibrary;
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
      throw xlsx::Error(xlsx::ErrorKind::Io,
                        std::string("the reader of Excel 97-2003 workbooks cannot be loaded: ") + ::dlerror());
    void* identify = ::dlsym(library, kIdentifyEntry);
    void* read = ::dlsym(library, kReadEntry);
    if (!identify || !read)
      throw xlsx::Error(xlsx::ErrorKind::Io, "the reader of Excel 97-2003 workbooks is damaged");
    return Entries{reinterpret_cast<IdentifyEntry>(identify), reinterpret_cast<ReadEntry>(read)};
  }();
  return entries;
}

}  // namespace

Content Identify(const std::string& path) {
  Content content = Content::NoCompoundFile;
  int kind = 0;
  std::string error;
  if (!Reader().identify(path.c_str(), &content, &kind, &error))
    throw xlsx::Error(static_cast<xlsx::ErrorKind>(kind), error);
  return content;
}

std::unique_ptr<xlsx::Workbook> Read(const std::string& path) {
  std::unique_ptr<xlsx::Workbook> book;
  int kind = 0;
  std::string error;
  if (!Reader().read(path.c_str(), &book, &kind, &error))
    throw xlsx::Error(static_cast<xlsx::ErrorKind>(kind), error);
  return book;
}

}  // namespace xls
