#include "host/sum/indicators.h"

#include <exception>

#include "addin/text/conversions.h"
#include "addin/text/item_split.h"
#include "addin/text/text_file.h"
#include "platform/win/code_page.h"
#include "validation/rule_file.h"

namespace velmora::sum {

std::vector<Indicator> ReadIndicators(base_table::Kind kind, const std::string& directory) {
  std::vector<Indicator> indicators;
  for (const std::string& line :
       LoadLines(directory + PositionFileName(std::to_string(static_cast<int>(kind))))) {
    const std::vector<std::string> items = SplitItems(line, "|", " ");
    if (items.size() < 3) continue;
    try {
      const std::vector<std::string> cell = SplitItems(items[2], ",", " ");
      if (cell.size() < 2) continue;
      indicators.push_back({win::AnsiToUtf8(items[1]), items.size() > 3 ? win::AnsiToUtf8(Trim(items[3])) : "",
                            {base_table::SheetNumberOfCode(items[0]), TextToInt(cell[0]), TextToInt(cell[1])}});
    } catch (const std::exception&) {
      continue;
    }
  }
  return indicators;
}

std::vector<Indicator> MainFigures(const std::vector<Indicator>& indicators) {
  std::vector<Indicator> main;
  for (const char* id : {"RY04", "XS04", "SR01", "ZC01", "FZ04", "FZ08"})
    for (const Indicator& indicator : indicators)
      if (indicator.id == id) {
        main.push_back(indicator);
        break;
      }
  return main;
}

}  // namespace velmora::sum
