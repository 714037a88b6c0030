#pragma once
// Shared formulas: a group of cells (<f t="shared" si="N">) whose formula is
// written once, in the group's first cell, and holds for every other cell of
// the group moved by that cell's offset from the first.
#include <map>
#include <string>
#include <string_view>

#include "excel/xlsx/internal.h"

namespace xlsx {

// The formula as it reads when moved by rows and columns: relative
// references move, absolute ($) parts stay; a reference moved off the sheet
// becomes #REF!.
std::string MoveFormula(std::string_view formula, int rows, int columns);

// An attribute of raw attribute text (` t="shared" ref="A1:A3" si="0"`):
// its value, empty when absent; set (an empty value removes it).
std::string RawAttr(std::string_view attrs, std::string_view name);
void SetRawAttr(std::string& attrs, std::string_view name, std::string_view value);

// The cell at row, column is about to lose its formula. When it holds the
// formula of a shared group, the next cell of the group (in row order) takes
// the formula over, as the spreadsheet does, and the group keeps working:
// cells beyond the new first cell's rectangle get the formula written out.
// rows are the sheet's, whose cells' flags say which have a side.
void HandOnSharedFormula(const std::map<int, Row>& rows, CellSides& sides, int row, int column);

}  // namespace xlsx
