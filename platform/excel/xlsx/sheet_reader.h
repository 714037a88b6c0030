#pragma once
// The streaming reader of a worksheet part. Used by one thread at a time, as
// the workbook it reads into.
#include <string>

#include "excel/xlsx/book_impl.h"

namespace xlsx {

struct SheetReader {
  // The cells of data (the bytes of the sheet's part, whose name the sheet
  // holds) are read as they stream by into the sheet's rows; of the rest of
  // the sheet's XML the elements the model does not produce are kept as a
  // document. Throws Error(Malformed) naming the part.
  static void Read(Worksheet& sheet, const std::string& data);

 private:
  template <typename Malformed>
  static void ReadSheetData(Worksheet& sheet, XmlReader& reader, Malformed malformed);
};

}  // namespace xlsx
