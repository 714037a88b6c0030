#include "excel/preview/cell_boxes.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "excel/preview/print_font.h"

namespace excel::preview {

namespace {

const Area* MergeAt(const std::vector<Area>& merges, int row, int column) {
  for (const Area& m : merges)
    if (m.first_row <= row && row <= m.last_row && m.first_column <= column &&
        column <= m.last_column)
      return &m;
  return nullptr;
}

// The cell's own horizontal alignment, else where its value sits by default.
Align AlignOf(xlsx::HorizontalAlignment horizontal, Align by_value) {
  switch (horizontal) {
    case xlsx::HorizontalAlignment::General:
      return by_value;
    case xlsx::HorizontalAlignment::Center:
    case xlsx::HorizontalAlignment::CenterContinuous:
    case xlsx::HorizontalAlignment::Distributed:
      return Align::Center;
    case xlsx::HorizontalAlignment::Right:
      return Align::Right;
    default:
      return Align::Left;
  }
}

// Heavier lines win where two cells share an edge.
int Weight(xlsx::LineStyle style) {
  switch (style) {
    case xlsx::LineStyle::None:
      return 0;
    case xlsx::LineStyle::Hair:
      return 1;
    case xlsx::LineStyle::Dotted:
      return 2;
    case xlsx::LineStyle::Dashed:
    case xlsx::LineStyle::DashDot:
    case xlsx::LineStyle::DashDotDot:
      return 3;
    case xlsx::LineStyle::Thin:
      return 4;
    case xlsx::LineStyle::Medium:
      return 6;
    case xlsx::LineStyle::Double:
      return 7;
    case xlsx::LineStyle::Thick:
      return 8;
    default:
      return 5;  // the medium dashed kinds
  }
}

}  // namespace

std::vector<Box> Boxes(const xlsx::Worksheet& sheet, const PageLayout& layout) {
  const std::vector<Area> merges = MergedAreas(sheet);
  const xlsx::Styles& styles = sheet.workbook().styles();
  auto empty_at = [&](int row, int column) {
    return MergeAt(merges, row, column) == nullptr &&
           DisplayedText(sheet, row, column).text.empty();
  };
  std::vector<Box> boxes;
  for (const auto& [row, row_data] : sheet.rows()) {
    if (row < layout.first_row || row > layout.last_row) continue;
    for (const xlsx::PackedCell& cell : row_data.cells) {
      const int column = cell.column;
      if (column < layout.first_column || column > layout.last_column) continue;
      Area area{row, column, row, column};
      if (const Area* merge = MergeAt(merges, row, column)) {
        if (merge->first_row != row || merge->first_column != column)
          continue;  // the top-left cell speaks for it
        area = *merge;
        area.last_row = std::min(area.last_row, layout.last_row);
        area.last_column = std::min(area.last_column, layout.last_column);
      }
      const int style = sheet.StyleAt(row, column);
      const xlsx::Alignment alignment = styles.AlignmentOf(style);
      Box box{row,
              column,
              {layout.X(area.first_column), layout.Y(area.first_row),
               layout.X(area.last_column + 1), layout.Y(area.last_row + 1)},
              {},
              DisplayedText(sheet, row, column),
              styles.FontOf(style),
              alignment.vertical,
              alignment.wrap,
              styles.ColorIndex(style)};
      box.text.align = AlignOf(alignment.horizontal, box.text.align);
      box.text_room = box.rect;
      // A line of text in a single cell runs on over the empty cells beside it.
      if (area.first_column == area.last_column && area.first_row == area.last_row && !box.wrap &&
          box.text.align == Align::Left) {
        for (int next = column + 1; next <= layout.last_column && empty_at(row, next); ++next)
          box.text_room.x1 = layout.X(next + 1);
      }
      if (box.text.text.empty() &&
          (box.color_index == xlsx::kColorIndexNone || box.color_index == 0))
        continue;
      boxes.push_back(std::move(box));
    }
  }
  return boxes;
}

std::vector<Line> BorderLines(const xlsx::Worksheet& sheet, const PageLayout& layout) {
  const std::vector<Area> merges = MergedAreas(sheet);
  const xlsx::Styles& styles = sheet.workbook().styles();
  // An edge inside a merged range is not drawn.
  auto inside_merge = [&](int row0, int column0, int row1, int column1) {
    const Area* a = MergeAt(merges, row0, column0);
    return a != nullptr && a == MergeAt(merges, row1, column1);
  };
  // (vertical?, row, column) of an edge: a vertical edge at the left of column, a horizontal one at
  // the top of row.
  std::map<std::tuple<bool, int, int>, xlsx::LineStyle> edges;
  auto add = [&](bool vertical, int row, int column, xlsx::LineStyle style) {
    if (style == xlsx::LineStyle::None) return;
    if (vertical ? inside_merge(row, column - 1, row, column)
                 : inside_merge(row - 1, column, row, column))
      return;
    xlsx::LineStyle& kept = edges[{vertical, row, column}];
    if (Weight(style) > Weight(kept)) kept = style;
  };
  for (const auto& [row, row_data] : sheet.rows()) {
    if (row < layout.first_row || row > layout.last_row) continue;
    for (const xlsx::PackedCell& cell : row_data.cells) {
      const int column = cell.column;
      if (column < layout.first_column || column > layout.last_column) continue;
      const xlsx::Borders b = styles.BordersOf(sheet.StyleAt(row, column));
      add(true, row, column, b.left);
      add(true, row, column + 1, b.right);
      add(false, row, column, b.top);
      add(false, row + 1, column, b.bottom);
    }
  }
  std::vector<Line> lines;
  for (const auto& [key, style] : edges) {
    const auto [vertical, row, column] = key;
    Line line =
        vertical
            ? Line{layout.X(column), layout.Y(row), layout.X(column), layout.Y(row + 1), style}
            : Line{layout.X(column), layout.Y(row), layout.X(column + 1), layout.Y(row), style};
    if (line.x0 != line.x1 || line.y0 != line.y1) lines.push_back(line);
  }
  // Lighter lines first, so that a heavier one crossing them is drawn over them.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return Weight(a.style) < Weight(b.style); });
  return lines;
}

std::vector<CutText> CutTexts(const xlsx::Worksheet& sheet) {
  const PageLayout layout = LayOut(sheet);
  std::vector<CutText> cut;
  for (const Box& box : Boxes(sheet, layout)) {
    if (box.text.text.empty()) continue;
    const double room = box.rect.x1 - box.rect.x0 - 2 * kPadding;
    const TextSize size = MeasureText(box.font, box.text.text, box.wrap ? room : 0);
    bool fits = true;
    if (box.wrap) {
      fits = size.height <= box.rect.y1 - box.rect.y0 + 1e-6;
    } else {
      double x = box.rect.x0 + kPadding;
      if (box.text.align == Align::Right) x = box.rect.x1 - kPadding - size.width;
      if (box.text.align == Align::Center) x = (box.rect.x0 + box.rect.x1 - size.width) / 2;
      fits = x >= box.text_room.x0 - 1e-6 && x + size.width <= box.text_room.x1 + 1e-6;
    }
    if (!fits) cut.push_back({box.row, box.column, box.text.text});
  }
  return cut;
}

}  // namespace excel::preview
