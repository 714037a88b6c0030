#include "host/sum/return_figures.h"

#include <exception>

#include "addin/text/conversions.h"
#include "addin/text/item_split.h"
#include "excel/xlsx/model.h"
#include "platform/win/code_page.h"
#include "schoolinfo/workbook_writer.h"
#include "validation/county_summary.h"

namespace velmora::sum {

namespace {

std::string Item(const std::vector<std::string>& items, std::size_t index) {
  return index < items.size() ? win::AnsiToUtf8(items[index]) : std::string();
}

// The figure of one cell, open or not, or why it is none.
Figure ReadFigure(const workbook::Range& cell, bool open, std::string& problem) {
  Figure figure;
  figure.open = open;
  if (!figure.open) return figure;
  const std::string text = cell.Text();
  if (Trim(text).empty()) return figure;
  figure.typed = true;
  double number = 0;
  try {
    number = TextToFloat(text);
  } catch (const ConversionError&) {
    problem = "holds \"" + win::AnsiToUtf8(text) + "\", which is no number";
    return figure;
  }
  const std::optional<Decimal> value = Decimal::Parse(FormatNumber(number));
  if (number < 0)
    problem = "holds " + FormatNumber(number) + ", a negative figure";
  else if (!value)
    problem = "holds " + FormatNumber(number) + ", too large for a figure";
  else
    figure.value = *value;
  return figure;
}

}  // namespace

ReturnFigures ReadReturnFigures(const workbook::Workbook& book, const FigureCells& cells, bool locks_read) {
  ReturnFigures read;
  const workbook::Worksheet first = book.Sheet(base_table::kFirstSheet);
  const std::string information = base_table::ReadCell(first, base_table::kInfoStringCell);
  const std::vector<std::string> items = SplitItems(information, "|", " ");
  read.county = IsCountyInformation(information);
  read.region_code = Item(items, 1);
  read.region_name = Item(items, 7);
  const HeaderColumns header = HeaderColumnsOf(cells.Kind(), base_table::kFirstSheet);
  read.date = win::AnsiToUtf8(first.Text(6, header.third));
  read.affiliation = win::AnsiToUtf8(first.Text(4, header.third));
  read.category = win::AnsiToUtf8(first.Text(5, header.third));

  std::vector<bool> open_by_codes;
  if (!locks_read && !read.county) open_by_codes = cells.OpenFor(information);
  read.figures.reserve(cells.Cells().size());
  int sheet_number = 0;
  std::optional<workbook::Worksheet> sheet;
  for (std::size_t i = 0; i < cells.Cells().size(); ++i) {
    const base_table::CellPosition& cell = cells.Cells()[i];
    std::string problem;
    try {
      if (cell.sheet != sheet_number) {
        sheet = book.Sheet(cell.sheet);
        sheet_number = cell.sheet;
      }
      const workbook::Range range = sheet->Cell(cell.row, cell.column);
      const bool open = open_by_codes.empty() ? !range.Locked() : bool(open_by_codes[i]);
      read.figures.push_back(ReadFigure(range, open, problem));
    } catch (const std::exception& error) {
      problem = "cannot be read: " + win::AnsiToUtf8(error.what());
    }
    if (!problem.empty()) {
      std::string where = xlsx::CellName(cell.row, cell.column);
      try {
        where = win::AnsiToUtf8(book.Sheet(cell.sheet).Name()) + "!" + where;
      } catch (const std::exception&) {
        where = "sheet " + std::to_string(cell.sheet) + " " + where;
      }
      read.unsummable = where + " " + problem;
      read.figures.clear();
      break;
    }
  }
  return read;
}

void to_json(nlohmann::json& out, const ReturnFigures& read) {
  nlohmann::json figures = nlohmann::json::array();
  for (const Figure& figure : read.figures)
    figures.push_back(!figure.open ? nlohmann::json() : nlohmann::json(figure.typed ? figure.value.Text() : ""));
  out = {{"county", read.county},           {"date", read.date},
         {"region_code", read.region_code}, {"region_name", read.region_name},
         {"affiliation", read.affiliation}, {"category", read.category},
         {"figures", figures},              {"unsummable", read.unsummable}};
}

void from_json(const nlohmann::json& in, ReturnFigures& read) {
  read.county = in.at("county").get<bool>();
  read.date = in.at("date").get<std::string>();
  read.region_code = in.at("region_code").get<std::string>();
  read.region_name = in.at("region_name").get<std::string>();
  read.affiliation = in.at("affiliation").get<std::string>();
  read.category = in.at("category").get<std::string>();
  read.unsummable = in.at("unsummable").get<std::string>();
  read.figures.clear();
  for (const nlohmann::json& figure : in.at("figures")) {
    Figure value;
    if (!figure.is_null()) {
      value.open = true;
      const std::string text = figure.get<std::string>();
      if (!text.empty()) {
        value.typed = true;
        value.value = Decimal::Parse(text).value_or(Decimal{});
      }
    }
    read.figures.push_back(value);
  }
}

}  // namespace velmora::sum
