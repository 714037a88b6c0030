#pragma once
// What an Excel 97-2003 workbook stream (BIFF5 or BIFF8 records) says about
// its sheets beyond the cells FreeXL reads: the sheets in the workbook's
// order with their kind and visibility, whether the file is encrypted
// (FILEPASS), each sheet's declared size, and the cells FreeXL leaves out —
// the cached results of formulas and the Boolean and error constants.
// Plain functions over bytes, no state; safe on any input (every length and
// offset is checked, damage throws).
//
//   xls::BiffFacts facts = xls::ReadBiffFacts(workbook_stream_bytes);
//   for (const xls::BiffSheet& sheet : facts.sheets) ... sheet.cells ...
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "excel/xlsx/model.h"

namespace xls {

// The stream does not hold what a workbook stream must, or a record runs
// past its end; what() says what was found wrong.
class DamagedStream : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A cell FreeXL does not give: a formula's last result or a constant
// Boolean or error (0-based row and column, as the records store them).
struct BiffCell {
  int row = 0, column = 0;
  xlsx::Value value;
};

enum class SheetKind { Worksheet, Chart, MacroSheet, Module };

struct BiffSheet {
  SheetKind kind = SheetKind::Worksheet;
  xlsx::Visibility visibility = xlsx::Visibility::Visible;
  std::uint64_t declared_cells = 0;  // rows times columns of its DIMENSIONS record
  std::vector<BiffCell> cells;
};

struct BiffFacts {
  int version = 8;         // 8: Excel 97-2003 (BIFF8); 5: Excel 5.0/95 (BIFF5)
  bool encrypted = false;  // a FILEPASS record: the records after it are encrypted
  std::vector<BiffSheet> sheets;  // every BOUNDSHEET, in the workbook's order
};

// Reads the records of a workbook stream. For an encrypted stream, only
// version and encrypted are given (the rest is ciphertext). Throws
// DamagedStream.
BiffFacts ReadBiffFacts(std::string_view stream);

}  // namespace xls
