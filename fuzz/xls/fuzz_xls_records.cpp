// Any bytes as a workbook stream: the record walk reads what it can or
// throws DamagedStream, never reading past the bytes or looping.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "excel/xls/biff_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    xls::ReadBiffFacts(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const xls::DamagedStream&) {
  }
  return 0;
}
