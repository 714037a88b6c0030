#pragma once
// What every report page of velmora shares (velmora check's and velmora
// sum's): one self-contained page that needs nothing but itself (styles,
// charts and script inside; no font, script or image from elsewhere, and a
// Content-Security-Policy that loads nothing and allows only the page's own
// style and script, by their SHA-256), so that it opens from a USB
// stick; the look (fonts named, not shipped: "Noto Sans CJK SC", then "AR PL
// UMing CN" and the reader's own), the summary cards, horizontal bar charts
// drawn as SVG when the page is written, and tables of class "sortable" that
// sort by a click on a column's head (numbers by their data-n).
//
//   WritePage(out, "velmora sum — 汇总报告", [&](std::ostream& body) { ... }, extra_script);
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::check {

// The text with &, <, >, " and ' written as entities.
std::string HtmlEscape(const std::string& text);

// The page: head (title, policy, styles), the body body writes, the shared
// script and then script (the page's own, may be empty).
void WritePage(std::ostream& out, std::string_view title, const std::function<void(std::ostream&)>& body,
               std::string_view script = {});

// A summary card: a big number (id "count-<id>", for programs) over its caption.
void WriteCard(std::ostream& out, std::string_view css, std::string_view id, std::size_t number,
               std::string_view caption);

// One bar of a chart: its label (cut at 96 bytes, at a character), the
// tooltip, the length as a share of the longest bar, the text after it and
// its colour.
struct Bar {
  std::string label, tooltip;
  double length = 0;  // 0 .. 1
  std::string text;
  std::string colour = "#1565c0";
};
// An SVG of horizontal bars, one per entry, labels on the left in a column
// of label_width pixels, the longest bar bar_width pixels.
void WriteBarChart(std::ostream& out, std::string_view id, const std::vector<Bar>& bars, int label_width = 560,
                   int bar_width = 420);

}  // namespace velmora::check
