#pragma once
// The indicators of a kind as its position file names them ("d1.txt":
// "J1_1|RY01|10,4|教职工合计 · 年初数"): the cells of the totals and group
// rows and of the notes' figures, with the name the file gives each. A
// county's report lists the summary's figure for each, sheet by sheet.
#include <string>
#include <vector>

#include "addin/workbook/base_table.h"

namespace velmora::sum {

struct Indicator {
  std::string id;    // "RY04"
  std::string name;  // the fourth item of its line, UTF-8; empty when the line has none
  base_table::CellPosition cell;
};

// In the order of the file; lines that do not cut into a sheet code, an id
// and a cell are passed over. directory: GBK, ending with "/". Throws
// FileError when the file cannot be read.
std::vector<Indicator> ReadIndicators(base_table::Kind kind, const std::string& directory);

// The figures a report charts the largest contributions to, where the
// position file has them: 教职工年末数 (RY04), 在校学生年末数 (XS04), 收入总计
// (SR01), 支出总计 (ZC01), 资产年末数 (FZ04), 负债年末数 (FZ08).
std::vector<Indicator> MainFigures(const std::vector<Indicator>& indicators);

}  // namespace velmora::sum
