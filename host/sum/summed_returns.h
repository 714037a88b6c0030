#pragma once
// The returns of a velmora sum batch as their results come from the workers
// (in any order): each result kept on disk (check/json_spool.h), and in
// memory only what the selection needs of it (selection.h: a few dozen
// bytes a return). Then, for the returns the selection includes, the
// county's figures: added up in the order of the files, reading one result
// back at a time.
//
//   SummedReturns returns(files);
//   returns.Add(index, result);                          // from the workers
//   const Selection selection = Select(returns.Entries(), options);
//   const Totals totals = returns.AddUp(selection, cells, main_figures);
#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/check/json_spool.h"
#include "host/check/return_report.h"
#include "host/sum/county.h"
#include "host/sum/county_table.h"
#include "host/sum/figure_cells.h"
#include "host/sum/indicators.h"
#include "host/sum/return_figures.h"
#include "host/sum/selection.h"

namespace velmora::sum {

// What the included returns add up to.
struct Totals {
  explicit Totals(std::size_t cells) : table(cells) {}
  CountyTable table;
  std::vector<LargestContributions> largest;  // one per main figure, in their order
  Schools schools;
  std::string affiliation, category;  // the header names all included schools share; empty when not
  std::vector<Region> regions;        // the distinct regions of the included returns, in file order
};

class SummedReturns {
 public:
  // files: as found under the paths, in their order; kept by reference.
  // Throws std::system_error when no temporary file can be made.
  explicit SummedReturns(const std::vector<std::string>& files);

  // A worker's result (the report with the member "sum"); a second result
  // for the same index is ignored.
  void Add(std::size_t index, const nlohmann::json& result);
  std::size_t Received() const { return received_; }
  const std::vector<Entry>& Entries() const { return entries_; }

  // The report and figures of every return received, in the order of the
  // files (figures null when none were read).
  void ForEach(const std::function<void(std::size_t index, const check::ReturnReport& report,
                                        const ReturnFigures* figures)>& visit) const;

  // The figures of the included returns added up.
  Totals AddUp(const Selection& selection, const FigureCells& cells, const std::vector<Indicator>& main) const;

 private:
  const std::vector<std::string>& files_;
  check::JsonSpool spool_;
  std::vector<Entry> entries_;
  std::size_t received_ = 0;
};

}  // namespace velmora::sum
