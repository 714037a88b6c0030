#include "host/sum/figure_cells.h"

#include <algorithm>
#include <tuple>

#include "addin/text/text_file.h"
#include "excel/xlsx/model.h"
#include "platform/win/code_page.h"
#include "schoolinfo/cell_locking.h"

namespace velmora::sum {

namespace {

bool Before(const base_table::CellPosition& a, const base_table::CellPosition& b) {
  return std::tie(a.sheet, a.row, a.column) < std::tie(b.sheet, b.row, b.column);
}

bool OnADataSheet(const base_table::CellPosition& cell) {
  return cell.sheet >= 1 && cell.sheet <= base_table::kDataSheetCount &&
         cell.row != base_table::kInfoStringCell.row && cell.row > 0 && cell.column > 0;
}

}  // namespace

FigureCells FigureCells::Read(base_table::Kind kind, const std::string& directory) {
  FigureCells figures;
  figures.kind_ = kind;
  const std::unique_ptr<xlsx::Workbook> book =
      xlsx::Workbook::Load(win::AnsiToUtf8(directory + base_table::TemplateFile(kind)));
  std::vector<base_table::CellPosition> cells;
  for (int n = 1; n <= base_table::kDataSheetCount; ++n)
    figures.sheet_names_.push_back(n <= book->SheetCount() ? book->Sheet(n).name() : "sheet " + std::to_string(n));
  for (int n = 1; n <= base_table::kDataSheetCount && n <= book->SheetCount(); ++n) {
    const xlsx::Worksheet& sheet = book->Sheet(n);
    sheet.ForEachCell([&](int row, int column, const xlsx::Cell&) {
      const base_table::CellPosition cell{n, row, column};
      if (OnADataSheet(cell) && !sheet.Locked(row, column) && !sheet.IsTextFormat(row, column))
        cells.push_back(cell);
    });
  }
  std::map<std::string, std::vector<base_table::CellPosition>> listed;
  for (const LockListStep& list : EveryLockListOf(static_cast<int>(kind)))
    for (const std::string& line : LoadLines(directory + list.file))
      if (const base_table::CellPosition cell = LockListCell(line); OnADataSheet(cell)) {
        cells.push_back(cell);
        listed[list.file].push_back(cell);
      }

  std::sort(cells.begin(), cells.end(), Before);
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  for (const base_table::CellPosition& cell : cells)
    figures.locked_in_template_.push_back(
        cell.sheet <= book->SheetCount() && book->Sheet(cell.sheet).Locked(cell.row, cell.column));
  figures.cells_ = std::move(cells);
  for (const auto& [file, list] : listed)
    for (const base_table::CellPosition& cell : list) figures.lock_lists_[file].push_back(*figures.IndexOf(cell));
  return figures;
}

std::vector<bool> FigureCells::OpenFor(const std::string& information) const {
  std::vector<bool> open(cells_.size());
  for (std::size_t i = 0; i < cells_.size(); ++i) open[i] = !locked_in_template_[i];
  for (const LockListStep& step : LockListsFor(static_cast<int>(kind_), DeriveLockKeys(information)))
    if (const auto list = lock_lists_.find(step.file); list != lock_lists_.end())
      for (const std::size_t i : list->second) open[i] = step.mode == LockMode::Unlock;
  return open;
}

std::optional<std::size_t> FigureCells::IndexOf(const base_table::CellPosition& cell) const {
  const auto at = std::lower_bound(cells_.begin(), cells_.end(), cell, Before);
  if (at == cells_.end() || !(*at == cell)) return std::nullopt;
  return static_cast<std::size_t>(at - cells_.begin());
}

}  // namespace velmora::sum
