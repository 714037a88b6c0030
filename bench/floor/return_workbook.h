#pragma once
// A return read directly with libzip and libxml2: the sheets in workbook
// order with their cells' texts, and the one change a validation makes, the
// flag in B40 of the first sheet, written back into the package.
#include <libxml/tree.h>
#include <zip.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace floor_bench {

class ReturnWorkbook {
 public:
  // Throws std::runtime_error when the file is no workbook.
  explicit ReturnWorkbook(const std::string& path);
  ~ReturnWorkbook();
  ReturnWorkbook(const ReturnWorkbook&) = delete;
  ReturnWorkbook& operator=(const ReturnWorkbook&) = delete;

  int SheetCount() const { return static_cast<int>(sheets_.size()); }
  // The text of a cell (UTF-8): the shared or inline string, or the value as
  // stored; empty for a cell not there. Sheets count from 1.
  const std::string& Text(int sheet, int row, int column) const;
  // Sets (or, with the empty text, clears) B40 of the first sheet and writes
  // the package.
  void SaveWithFlag(const std::string& flag);

 private:
  struct Sheet {
    std::string part;  // "xl/worksheets/sheet1.xml"
    std::unordered_map<long, std::string> cells;
  };
  std::string ReadPart(const std::string& name) const;

  zip_t* archive_ = nullptr;
  std::vector<Sheet> sheets_;
  xmlDocPtr first_sheet_ = nullptr;  // kept for the save
};

}  // namespace floor_bench
