#pragma once
// The figure cells of a kind of base table: the cells into which a school
// types its figures, and so the cells a county's summary adds up. They are
// read from what ships beside the add-in, never listed by hand:
//   - the open input cells of the kind's template: unlocked cells of the four
//     data sheets, outside the bookkeeping row 40, not formatted as Text (the
//     Text cells are 填表人 and the bookkeeping cells; header cells, labels
//     and the print sheet's digest formulas are locked);
//   - every cell a lock list of the kind names (lock lists close open cells
//     for some schools and open the switchable ones, which the template
//     keeps locked, for others).
// The table's figures and the supplementary notes' figures alike; the order
// (sheet, row, column) is the same in every process that reads the kind.
// OpenFor tells, from a school's codes alone, which of them the add-in opens
// for that school, for a return read without its cells' formats.
//
//   const FigureCells cells = FigureCells::Read(base_table::Kind::One, module_dir);
//   for (const base_table::CellPosition& cell : cells.Cells()) ...
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "addin/workbook/base_table.h"

namespace velmora::sum {

class FigureCells {
 public:
  // directory: the module directory (GBK, ending with "/"), holding the
  // template and the lock lists. Throws what reading them raises: a missing
  // or broken template (xlsx::Error), a missing or malformed lock list.
  static FigureCells Read(base_table::Kind kind, const std::string& directory);

  base_table::Kind Kind() const { return kind_; }
  const std::vector<base_table::CellPosition>& Cells() const { return cells_; }
  // Whether the template keeps the cell locked (a switchable cell).
  bool LockedInTemplate(std::size_t index) const { return locked_in_template_[index]; }
  std::optional<std::size_t> IndexOf(const base_table::CellPosition& cell) const;
  // Per figure cell whether it is open in a return the add-in made for the
  // school of this A40 (GBK): the template's state, then the lock lists the
  // school's codes choose, in their order. Throws std::out_of_range for an
  // A40 of fewer than four items.
  std::vector<bool> OpenFor(const std::string& information) const;
  // The name of data sheet n in the template (UTF-8).
  const std::string& SheetName(int n) const { return sheet_names_.at(static_cast<std::size_t>(n - 1)); }

 private:
  base_table::Kind kind_ = base_table::Kind::None;
  std::vector<std::string> sheet_names_;
  std::vector<base_table::CellPosition> cells_;  // sorted
  std::vector<bool> locked_in_template_;
  std::map<std::string, std::vector<std::size_t>> lock_lists_;  // a lock list's file: its figure cells
};

}  // namespace velmora::sum
