#pragma once
// What velmora print and velmora office print tell after 基表打印: the notes
// written into column B of the print sheet (the rows that begin
// "补充资料" and their indented continuations), and whether the sheet is
// hidden and protected again.
#include <ostream>

#include "addin/workbook/excel_ops.h"

namespace velmora::host {

// Raises the workbook layer's errors (a sheet that cannot be read).
void TellPrintSheet(const workbook::Workbook& book, std::ostream& out);

}  // namespace velmora::host
