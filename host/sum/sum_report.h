#pragma once
// What velmora sum did, told: the county and its summary (written or why
// not, and the summary's own check: its verdict and the rules that do not
// apply to a county), every return with where it stands (included, left out
// with the reason, or set apart: another kind, a county's summary), the
// summary's figure for every indicator of the position file, sheet by
// sheet, and the largest contributions to the main figures.
//
// As a report file, by its ending (check/report_files.h):
//   .json  {"summary": {...}, "returns": [...], "totals": [...], "largest": [...]}
//   .csv   one table: a "summary" row, a row per return, a "total" row per
//          indicator (part,file,school_code,school_name,kind,verdict,reason,
//          sheet,figure,name,cell,value,schools)
//   .html  one self-contained page in the look of velmora check's
//          (check/html_page.h), with a bar chart per main figure.
// The returns are read back from the batch's spool one at a time, so the
// report does not hold them in memory.
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/check/return_report.h"
#include "host/sum/county.h"
#include "host/sum/figure_cells.h"
#include "host/sum/indicators.h"
#include "host/sum/selection.h"
#include "host/sum/summed_returns.h"

namespace velmora::sum {

struct SumRun {
  SumRun(const std::vector<std::string>& files, const SummedReturns& returns) : files(files), returns(returns) {}

  const std::vector<std::string>& files;
  const SummedReturns& returns;
  Selection selection;
  bool include_failed = false;
  std::string region_prefix;           // the county's division, when --region was given
  const FigureCells* cells = nullptr;  // of the kind added up
  std::optional<Totals> totals;        // nothing when nothing was added up
  std::optional<County> county;
  std::vector<Indicator> indicators, main;
  std::string summary;  // the summary's path, once written
  std::string problem;  // why no summary was written
  std::optional<check::ReturnReport> summary_check;  // the summary as velmora check finds it
  std::string date;     // the summary's date
};

struct Standings {
  std::size_t included = 0, left_out = 0, apart = 0;
};
Standings CountStandings(const Selection& selection);

// "included", "left out", "set apart".
const char* StandingName(Standing standing);

// Why a return stands where it does (UTF-8; empty for a passed return included).
std::string Reason(const SumRun& run, std::size_t index, const check::ReturnReport& report,
                   const ReturnFigures* figures);

void WriteSumJson(std::ostream& out, const SumRun& run);
void WriteSumCsv(std::ostream& out, const SumRun& run);
void WriteSumHtml(std::ostream& out, const SumRun& run);
// By the path's ending; throws std::runtime_error when it cannot be written.
void WriteSumReport(const std::string& path, const SumRun& run);

}  // namespace velmora::sum
