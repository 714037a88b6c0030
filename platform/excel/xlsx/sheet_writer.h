#pragma once
// The writer of a worksheet part. Used by one thread at a time, as the
// workbook it writes.
#include <string>

#include "excel/xlsx/shared_strings.h"

namespace xlsx {

struct SheetWriter {
  // The sheet's part: the document kept of it, its views and page set-up
  // brought up to date, with the elements the model produces (dimension,
  // columns, cells, protection, merges) in their places. Its texts are
  // entered into sst.
  static std::string Write(const Workbook& book, const Worksheet& sheet, SstBuilder& sst);

 private:
  static void AppendSheetData(std::string& out, const Worksheet& sheet, SstBuilder& sst, const std::string& p);
  static void UpdateViews(const Worksheet& sheet, xmlNode* root, bool active);
  static void UpdatePageSetup(const Worksheet& sheet, xmlNode* root);
};

}  // namespace xlsx
