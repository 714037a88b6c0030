// The templates as they print: every sheet on one page, every label whole
// (also when every input cell holds a figure), the tables boxed by lines.
// VELMORA_PICTURE_DIR=DIR keeps the PDFs there to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "excel/preview/cell_boxes.h"
#include "excel/preview/page_layout.h"
#include "excel/preview/pdf_writer.h"
#include "excel/xlsx/model.h"
#include "layout.h"

namespace {

using velmora::data::Layout;
using velmora::data::LayoutSheet;

std::string SourceDir() {
  const char* dir = std::getenv("VELMORA_SOURCE_DIR");
  return dir ? dir : DATA_SOURCE_DIR;
}
std::string BinDir() {
  const char* dir = std::getenv("VELMORA_BIN_DIR");
  return dir ? dir : DATA_BIN_DIR;
}

// The widest figure a school types into a cell of the kind: 千元 with one
// decimal on the money sheets, persons on the first.
xlsx::Value WidestFigure(const std::string& code) {
  return xlsx::Value::Number(code.size() > 3 && code[3] == '1' ? 888888 : 8888888.8);
}

class TemplatePrint : public ::testing::TestWithParam<int> {};

TEST_P(TemplatePrint, EverySheetOnOnePageWithEveryLabelWholeAndTheTableBoxed) {
  const int kind = GetParam();
  const Layout layout = velmora::data::ReadLayout(SourceDir() + "/data/templates/TANVIK" +
                                                  std::to_string(kind) + ".layout");
  auto book = xlsx::Workbook::Load(BinDir() + "/TANVIK" + std::to_string(kind));
  const char* keep = std::getenv("VELMORA_PICTURE_DIR");
  const std::string dir = keep ? keep : std::filesystem::temp_directory_path().string();
  for (std::size_t i = 0; i < layout.sheets.size(); ++i) {
    const LayoutSheet& ls = layout.sheets[i];
    xlsx::Worksheet& sheet = book->Sheet(static_cast<int>(i) + 1);
    SCOPED_TRACE("TANVIK" + std::to_string(kind) + " " + sheet.name());
    // A return filled in to the last cell.
    for (const auto& [rc, cell] : ls.cells)
      if (ls.IsInput(rc.first, rc.second) && !sheet.IsTextFormat(rc.first, rc.second))
        sheet.SetValue(rc.first, rc.second, WidestFigure(ls.code));
    for (const excel::preview::CutText& cut : excel::preview::CutTexts(sheet))
      ADD_FAILURE() << xlsx::CellName(cut.row, cut.column) << " is cut off: " << cut.text;
    // A data sheet fits its page; the print sheet is printed at A4 (55 %) and A3 (77 %).
    std::vector<std::pair<int, int>> papers{
        {sheet.page_setup().paper_size, sheet.page_setup().scale}};
    if (ls.code == "-") papers = {{9, 55}, {8, 77}};
    for (const auto& [paper_size, zoom] : papers) {
      sheet.page_setup().paper_size = paper_size;
      sheet.page_setup().scale = zoom;
      const excel::preview::PageLayout paper = excel::preview::LayOut(sheet);
      EXPECT_EQ(paper.pages.size(), 1u) << "paper " << paper_size;
      EXPECT_FALSE(excel::preview::BorderLines(sheet, paper).empty());
      const std::string pdf = dir + "/TANVIK" + std::to_string(kind) + "-" + std::to_string(i + 1) +
                              (paper_size == 8 ? "-A3" : "") + ".pdf";
      excel::preview::WritePdf(sheet, pdf);
      if (!keep) std::filesystem::remove(pdf);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TemplatePrint, ::testing::Values(1, 2, 3));

}  // namespace
