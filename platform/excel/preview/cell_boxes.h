#pragma once
// The printed cells of a page layout: for every cell (or merged range, told
// by its top-left cell) that shows a text or a fill, its rectangle, how far
// its text may run, the text and how it is set (the cell's font and
// alignment); and the borders of the cells as lines.
#include <string>
#include <vector>

#include "excel/preview/cell_text.h"
#include "excel/preview/page_layout.h"
#include "excel/xlsx/cell_format.h"

namespace excel::preview {

struct Rect {
  double x0, y0, x1, y1;
  bool Meets(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

constexpr double kPadding = 1.5;  // between a cell's edge and its text, in points

struct Box {
  int row, column;  // the cell (the top-left cell of a merged range)
  Rect rect;        // in the area's unscaled points
  Rect text_room;   // where its text may show: the rectangle, widened over empty neighbours a line
                    // of text runs into
  CellText text;    // align: the cell's own horizontal alignment, else the value's
  xlsx::Font font;
  xlsx::VerticalAlignment vertical = xlsx::VerticalAlignment::Bottom;
  bool wrap = false;
  int color_index;  // its fill; kColorIndexNone for none
};

std::vector<Box> Boxes(const xlsx::Worksheet& sheet, const PageLayout& layout);

// One edge of a cell's border.
struct Line {
  double x0, y0, x1, y1;  // in the area's unscaled points
  xlsx::LineStyle style;
};

// The borders of the printed area's cells; an edge two cells share is given once, in the heavier
// style.
std::vector<Line> BorderLines(const xlsx::Worksheet& sheet, const PageLayout& layout);

// A text the print cuts off: wider than the room it may take (a line that
// is not wrapped), or, wrapped, taller than its cell.
struct CutText {
  int row, column;
  std::string text;
};
std::vector<CutText> CutTexts(const xlsx::Worksheet& sheet);

}  // namespace excel::preview
