/*
 * Reads the figures entered into a workbook and types figures back into one. ReadFigures loads the
 * file and walks the stored cells of its first four sheets, keeping each cell above row 40 that
 * has no formula, is not locked and holds a number or a non-empty text. TypeFigures loads the
 * file, hands each figure to excel::UserType in order, keeps any exception's message as that
 * figure's refusal, and saves only if at least one cell took its figure.
 */
#include "figures.h"

#include "excel/workbook_rules.h"
#include "excel/xlsx/model.h"

namespace velmora::demo {

namespace {

constexpr int kDataSheets = 4;
constexpr int kBookkeepingRow = 40;

}  // namespace

std::vector<Figure> ReadFigures(const std::string& path) {
  const auto book = xlsx::Workbook::Load(path);
  std::vector<Figure> figures;
  // A sheet that is not a worksheet is skipped, but it still uses up one of the four positions.
  for (int position = 1; position <= kDataSheets && position <= book->SheetCount(); ++position) {
    const xlsx::Worksheet& sheet = book->Sheet(position);
    if (!sheet.IsWorksheet()) continue;
    sheet.ForEachCell([&](int row, int column, const xlsx::Cell& cell) {
      if (row >= kBookkeepingRow || cell.has_formula || sheet.Locked(row, column)) return;
      // Numbers are turned into their general text, so a figure carries the same text that typing
      // it would.
      if (cell.value.type == xlsx::ValueType::Number)
        figures.push_back({position, row, column, xlsx::GeneralNumberText(cell.value.number)});
      else if (cell.value.type == xlsx::ValueType::Text && !cell.value.text.empty())
        figures.push_back({position, row, column, cell.value.text});
    });
  }
  return figures;
}

std::vector<TypingOutcome> TypeFigures(const std::string& path,
                                       const std::vector<Figure>& figures) {
  auto book = xlsx::Workbook::Load(path);
  std::vector<TypingOutcome> outcomes;
  bool typed = false;
  for (const Figure& figure : figures) {
    TypingOutcome outcome{figure, {}};
    // Sheet positions are 1-based. Zero, or a position past SheetCount, is refused here and never
    // reaches Sheet().
    if (figure.sheet < 1 || figure.sheet > book->SheetCount() ||
        !book->Sheet(figure.sheet).IsWorksheet()) {
      outcome.refusal = "the workbook has no worksheet " + std::to_string(figure.sheet);
    } else {
      try {
        excel::UserType(*book, book->Sheet(figure.sheet), figure.row, figure.column, figure.text);
        typed = true;
      } catch (const std::exception& refused) {  // a hidden sheet, a locked cell
        outcome.refusal = refused.what();
      }
    }
    outcomes.push_back(std::move(outcome));
  }
  // If every figure was refused, the file on disk is left untouched.
  if (typed) book->Save(path);
  return outcomes;
}

}  // namespace velmora::demo
