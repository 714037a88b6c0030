#pragma once
// What a sheet's XML says about its cells beyond their values and formats,
// read where the user's typing must respect it: allowed edit ranges, data
// validations, multi-cell array formulas, merged ranges and the header rows
// of tables. Plain facts; the decisions over them are excel/workbook_rules.h's.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "excel/xlsx/model.h"

namespace xlsx {

// A rectangle of cells (1-based, inclusive).
struct Area {
  int first_row = 1, first_col = 1, last_row = 1, last_col = 1;
  bool Contains(int row, int column) const {
    return row >= first_row && row <= last_row && column >= first_col && column <= last_col;
  }
  bool IsSingleCell() const { return first_row == last_row && first_col == last_col; }
};
// "B2:C4", "$B$2" or "B2"; false for anything else (whole rows, names, ...).
bool ParseArea(std::string_view ref, Area& out);
// A space-separated list of areas (a sqref attribute) covers the cell.
bool SqrefCovers(std::string_view sqref, int row, int column);

// An allowed edit range of a protected sheet (<protectedRange>).
struct EditRange {
  std::string name, sqref;
  // The user would be asked for a password, or only named users (a Windows
  // security descriptor) may edit it: closed to the user typing here.
  bool restricted = false;
};
std::vector<EditRange> AllowedEditRanges(const Worksheet& sheet);

// A data validation (<dataValidation>) as the file states it.
struct DataValidation {
  std::string type;                  // "" (any value), "whole", "decimal", "list", "date",
                                     // "time", "textLength", "custom"
  std::string op = "between";        // between, notBetween, equal, notEqual, greaterThan, ...
  std::string error_style = "stop";  // stop, warning, information
  bool allow_blank = false;
  bool show_error = false;  // showErrorMessage
  std::string error_title, error;
  std::string formula1, formula2;  // as written: "10", "\"a,b,c\"", "$A$1:$A$3", ...
  // A list given by a range of cells: their texts, as the sheet holds them
  // (empty when formula1 names no range this workbook resolves).
  std::vector<std::string> referenced_items;
  bool references_resolved = false;
};
// The validation whose sqref covers the cell, if any.
std::optional<DataValidation> ValidationAt(const Worksheet& sheet, int row, int column);

// The area of the multi-cell array formula that covers the cell, if any.
std::optional<Area> ArrayFormulaAt(const Worksheet& sheet, int row, int column);
// The merged range that covers the cell, if any.
std::optional<Area> MergeAt(const Worksheet& sheet, int row, int column);

// The table whose header row holds a cell: its part and its column names.
struct TableHeader {
  std::string part;  // "xl/tables/table1.xml"
  std::string name;  // the table's displayName
  std::vector<std::string> columns;
  std::size_t column = 0;  // which of them the cell heads (0-based)
};
std::optional<TableHeader> TableHeaderAt(const Worksheet& sheet, int row, int column);
// Writes a new name of a table column into the table part.
void RenameTableColumn(Workbook& book, const TableHeader& header, const std::string& name);
// True when a formula of the workbook or of a table names the column in a
// structured reference ("Table1[Amount]", "[@Amount]").
bool TableColumnReferenced(const Workbook& book, const std::string& column);

}  // namespace xlsx
