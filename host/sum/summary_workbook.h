#pragma once
// The county's summary as a workbook: the kind's template with the county's
// identity where a school's stands and the county's figures in the figure
// cells, written as the add-in writes a school's return.
//
//   - A40 the county's information string (county.h), E40 the template
//     name, T40 the year; B40 empty (the summary has not been validated);
//   - the header cells of the four data sheets by the add-in's own header
//     writer, the date today's;
//   - every figure cell the sum of the returns' figures, empty where no
//     return typed one; a cell open in any return is open (unlocked, its grey
//     cleared), a cell closed in every return is locked and grey, as the
//     cell locking leaves them;
//   - every sheet protected again with the password and the standard options,
//     only unlocked cells selectable.
// The workbook is made in a temporary folder and copied over path in one
// step at the end: path is the old file or the whole summary, never part of
// one.
#include <string>

#include "host/sum/county_table.h"
#include "host/sum/figure_cells.h"
#include "schoolinfo/workbook_writer.h"

namespace velmora::sum {

struct SummaryTexts {
  std::string information;  // A40 (GBK)
  HeaderTexts header;       // GBK
  std::string date;         // the header's date (GBK)
};

// Why a summary cannot be written to path (an ending other than .xlsx, a
// folder that does not exist or cannot be written, a path that is a folder
// or another file that is not a regular one); empty when it can be tried.
// Asked before any return is read.
std::string SummaryPathProblem(const std::string& utf8_path);

// directory: the module directory with the templates (GBK, ending with "/").
// COM must be initialised on this thread. Throws std::runtime_error (the
// template cannot be read, the workbook or path cannot be written), with
// nothing left behind.
void WriteSummaryWorkbook(const std::string& utf8_path, const std::string& directory, const FigureCells& cells,
                          const CountyTable& table, const SummaryTexts& texts);

}  // namespace velmora::sum
