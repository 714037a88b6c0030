#pragma once
// What a worker process of velmora sum does with a return: checks it as
// velmora check does and, from the workbook the check opened, reads what a
// county's summary needs of it (return_figures.h). Its result is the
// return's report in JSON with the member "sum" (ReturnFigures) added when
// the return's kind is known and its figure cells could be read; a kind
// whose figure cells could not be read gives the reason instead.
#include <nlohmann/json.hpp>

#include <map>
#include <string>

#include "host/check/check_session.h"
#include "host/check/worker_pool.h"
#include "host/sum/figure_cells.h"

namespace velmora::sum {

// The figure cells of each kind, read once in the parent before the workers
// start; a kind whose template or lock lists could not be read has the
// reason instead.
struct KindCells {
  std::map<base_table::Kind, FigureCells> cells;
  std::map<base_table::Kind, std::string> problems;  // UTF-8
};
KindCells ReadKindCells(const std::string& directory);

class SumWorker : public check::Worker {
 public:
  // directory: the module directory (GBK, ending with "/"). Throws as
  // CheckSession does.
  SumWorker(const std::string& directory, const KindCells& kinds);
  nlohmann::json Check(const std::string& file) override;

 private:
  check::CheckSession session_;
  const KindCells& kinds_;
};

}  // namespace velmora::sum
