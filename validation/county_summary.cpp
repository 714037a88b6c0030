#include "validation/county_summary.h"

#include "addin/text/item_split.h"
#include "addin/workbook/base_table.h"
#include "validation/validation_context.h"

namespace velmora {

std::string CountyMark() { return Gbk("汇总"); }

bool IsCountyInformation(std::string_view information) {
  const std::vector<std::string> items = SplitItems(information, "|", " ");
  return items.size() > 4 && items[4] == CountyMark();
}

bool IsCountySummary(const workbook::Application& excel) {
  const workbook::Worksheet first = ActiveWorkbookOf(excel).Sheet(base_table::kFirstSheet);
  return IsCountyInformation(base_table::ReadCell(first, base_table::kInfoStringCell));
}

void RequireSchool(const workbook::Application& excel, std::string_view what) {
  if (IsCountySummary(excel))
    throw RuleNotApplicable("the rule tests " + std::string(what) +
                            ", which is a school's own and not a county's");
}

}  // namespace velmora
