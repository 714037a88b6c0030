#pragma once
// What velmora sum reads from a return besides its check, from the workbook
// the check opened: who the school is (its region and 填报日期, whether the
// workbook is a county's summary rather than a school's return) and its
// figures, one per figure cell of its kind (figure_cells.h).
//
// A figure cell the return keeps locked does not apply to the school and
// adds nothing; an empty one adds 0. A return read without its cells'
// formats (an .xls through the stand-in's reader) is taken as locked where
// the add-in locks it for the school's codes (FigureCells::OpenFor). A figure is taken as the validator
// reads it (the cell's number, or a text the validator converts); a cell
// holding anything else (a text that is no number, a negative number, a
// number of 10^15 or more) makes the return's figures unsummable, and says
// which cell.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "addin/workbook/excel_ops.h"
#include "host/sum/decimal.h"
#include "host/sum/figure_cells.h"

namespace velmora::sum {

struct Figure {
  bool open = false;  // unlocked in the return: the cell applies to the school
  bool typed = false; // not empty
  Decimal value;      // 0 when empty or locked
  bool operator==(const Figure&) const = default;
};

struct ReturnFigures {
  bool county = false;      // A40 is a county's summary, not a school's return
  std::string date;         // 填报日期, the header cell of the first sheet, as it stands
  std::string region_code;  // item 1 of A40
  std::string region_name;  // item 7 of A40
  std::string affiliation;  // the header cell 隶属关系 of the first sheet
  std::string category;     // the header cell 学校类别 of the first sheet
  std::vector<Figure> figures;  // in the order of the kind's figure cells; empty when unsummable
  std::string unsummable;       // why the figures cannot be added; empty when they can
};

// Reads the open return (texts in UTF-8); locks_read: whether the book
// carries its cells' locks. Throws what the workbook raises on the
// bookkeeping and header cells, and std::out_of_range for a school's A40
// too short to choose its lock lists when locks_read is false; a figure
// cell that cannot be read makes the figures unsummable.
ReturnFigures ReadReturnFigures(const workbook::Workbook& book, const FigureCells& cells, bool locks_read = true);

// JSON: {"county", "date", "region_code", "region_name", "affiliation",
// "category", "figures": [null (locked) | "" (empty) | "12.5", ...],
// "unsummable"}.
void to_json(nlohmann::json& out, const ReturnFigures& figures);
void from_json(const nlohmann::json& in, ReturnFigures& figures);

}  // namespace velmora::sum
