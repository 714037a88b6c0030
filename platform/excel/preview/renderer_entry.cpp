// The one function libvelmora_print.so exports, found by name when the
// spreadsheet library loads it (pdf_renderer.h).
#include <exception>
#include <type_traits>

#include "excel/preview/pdf_renderer.h"
#include "excel/preview/pdf_writer.h"

extern "C" bool velmora_print_write_pdf(const xlsx::Worksheet& sheet, const char* path,
                                        std::string* error) {
  try {
    excel::preview::WritePdf(sheet, path);
    return true;
  } catch (const std::exception& failure) {
    *error = failure.what();
    return false;
  }
}

// The entry has the type the loader calls it through.
static_assert(std::is_same_v<decltype(&velmora_print_write_pdf), excel::preview::RendererEntry>);
