#pragma once
// A workbook's package read into the model, and the model written as a
// package: the workbook part, its relationships, the content types, the
// styles, the shared strings and the sheets' parts (through SheetReader and
// SheetWriter). Used by one thread at a time, as the workbook.
#include <memory>
#include <string>
#include <string_view>

#include "excel/xlsx/model.h"

namespace xlsx {

struct WorkbookReader {
  // The workbook of the package bytes (name: the file's, for messages).
  // Throws Error with a description: Legacy, TooLarge, NotPackage, Malformed.
  static std::unique_ptr<Workbook> Read(std::string_view bytes, const std::string& name, const Limits& limits);
};

struct WorkbookWriter {
  // The package of the workbook: what the model changed written from it,
  // every other part as read. Throws Error(Io) when it cannot be packed.
  static std::string Write(const Workbook& book);
};

}  // namespace xlsx
