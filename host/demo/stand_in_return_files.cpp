// The walk's reading of workbook files over the stand-in's workbook model.
#include "excel/xlsx/model.h"
#include "return_files.h"

namespace velmora::demo {

namespace {

// The first sheet, its header rows, and the sheets the lock lists concern.
constexpr int kFirstSheet = 1;
constexpr int kFirstHeaderRow = 4, kLastHeaderRow = 6, kLastHeaderColumn = 20;
constexpr int kDataSheets = 4;

class StandIn final : public ReturnFiles {
 public:
  std::vector<Figure> Figures(const std::string& path) const override { return ReadFigures(path); }

  MadeReturn Made(const std::string& path, const std::string& template_path) const override {
    const auto book = xlsx::Workbook::Load(path);
    const auto blank = xlsx::Workbook::Load(template_path);
    MadeReturn made;
    for (int sheet = 1; sheet <= book->SheetCount(); ++sheet)
      made.sheet_names.push_back(book->Sheet(sheet).name());
    const xlsx::Worksheet& first = book->Sheet(kFirstSheet);
    for (int row = kFirstHeaderRow; row <= kLastHeaderRow; ++row) {
      auto& texts = made.header_rows.emplace_back();
      for (int column = 1; column <= kLastHeaderColumn; ++column) {
        const xlsx::Value value = first.GetValue(row, column);
        if (value.type == xlsx::ValueType::Text && !value.text.empty())
          texts.emplace_back(xlsx::CellName(row, column), value.text);
      }
    }
    for (int sheet = 1; sheet <= kDataSheets && sheet <= blank->SheetCount(); ++sheet) {
      const xlsx::Worksheet& ours = book->Sheet(sheet);
      const xlsx::Worksheet& from = blank->Sheet(sheet);
      MadeReturn::Sheet& out = made.sheets.emplace_back();
      out.name = ours.name();
      out.is_protected = ours.IsProtected();
      for (const auto& [row, cells] : ours.rows())
        for (const xlsx::PackedCell& cell : cells.cells)
          if (ours.Locked(row, cell.column) != from.Locked(row, cell.column))
            (ours.Locked(row, cell.column) ? out.locked : out.unlocked).emplace_back(row, cell.column);
    }
    return made;
  }
};

}  // namespace

const ReturnFiles& StandInReturnFiles() {
  static const StandIn files;
  return files;
}

}  // namespace velmora::demo

// The entry LoadReturnFiles looks up.
extern "C" __attribute__((visibility("default"))) const velmora::demo::ReturnFiles* VelmoraDemoReturnFiles() {
  return &velmora::demo::StandInReturnFiles();
}
