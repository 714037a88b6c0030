#include "host/check/html_page.h"

#include <nettle/base64.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <cstdint>

namespace velmora::check {

namespace {

// The pages' look; the CJK fonts are tried by name, and any font of the
// reader's system that has the characters is taken otherwise.
constexpr const char* kStyle = R"(
body { font-family: "Noto Sans CJK SC", "WenQuanYi Zen Hei", "AR PL UMing CN", "Microsoft YaHei", sans-serif;
       margin: 24px; color: #222; background: #fff; }
h1 { font-size: 22px; margin: 0 0 4px; }
h2 { font-size: 17px; margin: 28px 0 8px; border-bottom: 1px solid #ccc; padding-bottom: 4px; }
h3 { font-size: 15px; margin: 18px 0 6px; }
.partial { background: #fff3cd; border: 1px solid #e0b000; padding: 8px 12px; margin: 12px 0; }
.cards { display: flex; gap: 12px; flex-wrap: wrap; margin: 12px 0; }
.card { border: 1px solid #ccc; border-radius: 6px; padding: 8px 14px; min-width: 110px; }
.card .n { font-size: 26px; font-weight: bold; }
.card.passed .n { color: #1a7f37; } .card.failed .n { color: #c62828; }
.card.error .n { color: #8a5a00; } .card.noteval .n { color: #6a1b9a; }
table { border-collapse: collapse; font-size: 13px; }
th, td { border: 1px solid #ddd; padding: 3px 8px; text-align: left; vertical-align: top; }
th { background: #f3f3f3; }
table.sortable th { cursor: pointer; user-select: none; }
table.sortable th.asc::after { content: " \25B2"; } table.sortable th.desc::after { content: " \25BC"; }
td.num { text-align: right; }
.v-passed { color: #1a7f37; } .v-failed { color: #c62828; font-weight: bold; } .v-error { color: #8a5a00; font-weight: bold; }
.filters { margin: 8px 0; } .filters label { margin-right: 16px; }
details { margin: 6px 0; border: 1px solid #e3e3e3; border-radius: 4px; padding: 4px 8px; }
details summary { cursor: pointer; }
.err { color: #8a5a00; } .ne { color: #6a1b9a; } .na { color: #555; }
.cells { color: #555; font-family: monospace; }
.charts { display: flex; flex-wrap: wrap; gap: 8px 32px; }
.note { font-size: 12px; color: #555; }
)";

// Sorting a table of class "sortable" by a click on a column's head
// (numbers as numbers, by the cell's data-n).
constexpr const char* kSortScript = R"(
Array.prototype.forEach.call(document.querySelectorAll('table.sortable'), function (table) {
  var body = table.tBodies[0];
  var heads = table.tHead.rows[0].cells;
  function key(row, i) {
    var cell = row.cells[i];
    var n = cell.getAttribute('data-n');
    return n !== null ? parseFloat(n) : cell.textContent;
  }
  Array.prototype.forEach.call(heads, function (head, i) {
    head.addEventListener('click', function () {
      var ascending = !head.classList.contains('asc');
      Array.prototype.forEach.call(heads, function (h) { h.classList.remove('asc', 'desc'); });
      head.classList.add(ascending ? 'asc' : 'desc');
      var rows = Array.prototype.slice.call(body.rows);
      rows.sort(function (a, b) {
        var x = key(a, i), y = key(b, i);
        var c = typeof x === 'number' ? x - y : String(x).localeCompare(String(y), 'zh');
        return ascending ? c : -c;
      });
      rows.forEach(function (row) { body.appendChild(row); });
    });
  });
});
)";

// A label cut at a character, not inside one (UTF-8 continuation bytes are 10xxxxxx).
std::string CutLabel(const std::string& label) {
  if (label.size() <= 96) return label;
  std::size_t cut = 96;
  while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
  return label.substr(0, cut) + "…";
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

namespace {
// The page's own style and script are the only ones it allows, by their
// SHA-256 (a Content-Security-Policy hash source): anything a report's texts
// might bring into the page is neither run nor applied.
std::string HashSource(std::string_view text) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  char encoded[BASE64_ENCODE_RAW_LENGTH(SHA256_DIGEST_SIZE)];
  base64_encode_raw(encoded, sizeof digest, digest);
  return "'sha256-" + std::string(encoded, sizeof encoded) + "'";
}
}  // namespace

void WritePage(std::ostream& out, std::string_view title, const std::function<void(std::ostream&)>& body,
               std::string_view script) {
  const std::string scripts = kSortScript + std::string(script);
  out << "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      << HashSource(kStyle) << "; script-src " << HashSource(scripts)
      << "\">\n<title>" << HtmlEscape(std::string(title)) << "</title>\n<style>" << kStyle
      << "</style></head><body>\n";
  body(out);
  out << "<script>" << scripts << "</script>\n</body></html>\n";
}

void WriteCard(std::ostream& out, std::string_view css, std::string_view id, std::size_t number,
               std::string_view caption) {
  out << "<div class=\"card " << css << "\"><div class=\"n\" id=\"count-" << id << "\">" << number << "</div>"
      << caption << "</div>\n";
}

void WriteBarChart(std::ostream& out, std::string_view id, const std::vector<Bar>& bars, int label_width,
                   int bar_width) {
  const int kLabel = label_width, kBars = bar_width;
  constexpr int kRow = 24;
  out << "<svg id=\"" << id << "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kLabel + kBars + 100
      << "\" height=\"" << bars.size() * kRow + 8 << "\" font-size=\"12\">\n";
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar& bar = bars[i];
    const std::size_t y = i * kRow + 4;
    const auto width = static_cast<std::size_t>(std::max(2.0, std::clamp(bar.length, 0.0, 1.0) * kBars));
    out << "<g><title>" << HtmlEscape(bar.tooltip) << "</title>"
        << "<text x=\"" << kLabel - 6 << "\" y=\"" << y + 15 << "\" text-anchor=\"end\">"
        << HtmlEscape(CutLabel(bar.label)) << "</text>"
        << "<rect x=\"" << kLabel << "\" y=\"" << y + 2 << "\" width=\"" << width << "\" height=\"" << kRow - 6
        << "\" fill=\"" << bar.colour << "\"/><text x=\"" << kLabel + width + 6 << "\" y=\"" << y + 15 << "\">"
        << HtmlEscape(bar.text) << "</text></g>\n";
  }
  out << "</svg>\n";
}

}  // namespace velmora::check
