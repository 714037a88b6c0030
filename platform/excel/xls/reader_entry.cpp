// The two functions libvelmora_xls.so exports, found by name when the
// spreadsheet library loads it (legacy_workbook.h).
#include <exception>
#include <type_traits>

#include "excel/xls/xls_reader.h"

namespace {

template <class Work>
bool Guarded(int* kind, std::string* error, Work work) {
  try {
    work();
    return true;
  } catch (const xlsx::Error& failure) {
    *kind = static_cast<int>(failure.kind());
    *error = failure.what();
  } catch (const std::exception& failure) {
    *kind = static_cast<int>(xlsx::ErrorKind::Malformed);
    *error = failure.what();
  }
  return false;
}

}  // namespace

extern "C" bool velmora_xls_identify(const char* path, xls::Content* content, int* kind, std::string* error) {
  return Guarded(kind, error, [&] { *content = xls::IdentifyFile(path); });
}

extern "C" bool velmora_xls_read(const char* path, std::unique_ptr<xlsx::Workbook>* book, int* kind,
                                 std::string* error) {
  return Guarded(kind, error, [&] { *book = xls::ReadFile(path); });
}

// The entries have the types the loader calls them through.
static_assert(std::is_same_v<decltype(&velmora_xls_identify), xls::IdentifyEntry>);
static_assert(std::is_same_v<decltype(&velmora_xls_read), xls::ReadEntry>);
