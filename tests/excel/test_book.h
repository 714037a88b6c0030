#pragma once
// Test helpers: the smallest packages as other programs write them.
#include <string>
#include <vector>

#include "test_zip.h"

namespace testbook {

inline constexpr char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr char kRel[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr char kRelType[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

struct SheetSpec {
  std::string name;
  std::string xml;  // the part, or empty for a sheet the workbook names without a part
  std::string type = "worksheet";
  std::string attrs = {};  // more attributes of <sheet>
};

// A package of the given sheets and shared strings; p is the prefix its
// writer gives the spreadsheet elements ("x:" or "").
testzip::Parts Book(const std::vector<SheetSpec>& sheets, const std::string& sst = "",
                    const std::string& p = "");

// A sheet part of the given cells (the inside of <sheetData>) and elements after them.
std::string Sheet(const std::string& data, const std::string& p = "",
                  const std::string& after = "");

}  // namespace testbook
