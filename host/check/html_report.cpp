#include "host/check/html_report.h"

#include <algorithm>

namespace velmora::check {

namespace {

constexpr std::size_t kChartRules = 15;

// The page's look; the CJK fonts are tried by name, and any font of the
// reader's system that has the characters is taken otherwise.
constexpr const char* kStyle = R"(
body { font-family: "Noto Sans CJK SC", "WenQuanYi Zen Hei", "AR PL UMing CN", "Microsoft YaHei", sans-serif;
       margin: 24px; color: #222; background: #fff; }
h1 { font-size: 22px; margin: 0 0 4px; }
h2 { font-size: 17px; margin: 28px 0 8px; border-bottom: 1px solid #ccc; padding-bottom: 4px; }
.partial { background: #fff3cd; border: 1px solid #e0b000; padding: 8px 12px; margin: 12px 0; }
.cards { display: flex; gap: 12px; flex-wrap: wrap; margin: 12px 0; }
.card { border: 1px solid #ccc; border-radius: 6px; padding: 8px 14px; min-width: 110px; }
.card .n { font-size: 26px; font-weight: bold; }
.card.passed .n { color: #1a7f37; } .card.failed .n { color: #c62828; }
.card.error .n { color: #8a5a00; } .card.noteval .n { color: #6a1b9a; }
table { border-collapse: collapse; font-size: 13px; }
th, td { border: 1px solid #ddd; padding: 3px 8px; text-align: left; vertical-align: top; }
th { background: #f3f3f3; }
#returns th { cursor: pointer; user-select: none; }
#returns th.asc::after { content: " \25B2"; } #returns th.desc::after { content: " \25BC"; }
td.num { text-align: right; }
.v-passed { color: #1a7f37; } .v-failed { color: #c62828; font-weight: bold; } .v-error { color: #8a5a00; font-weight: bold; }
.filters { margin: 8px 0; } .filters label { margin-right: 16px; }
details { margin: 6px 0; border: 1px solid #e3e3e3; border-radius: 4px; padding: 4px 8px; }
details summary { cursor: pointer; }
.err { color: #8a5a00; } .ne { color: #6a1b9a; }
.cells { color: #555; font-family: monospace; }
)";

// Sorting by a click on a column's head (numbers as numbers), and the two
// filters.
constexpr const char* kScript = R"(
(function () {
  var table = document.getElementById('returns');
  var body = table.tBodies[0];
  var heads = table.tHead.rows[0].cells;
  var rows = Array.prototype.slice.call(body.rows);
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
      rows.sort(function (a, b) {
        var x = key(a, i), y = key(b, i);
        var c = typeof x === 'number' ? x - y : String(x).localeCompare(String(y), 'zh');
        return ascending ? c : -c;
      });
      rows.forEach(function (row) { body.appendChild(row); });
    });
  });
  var verdict = document.getElementById('verdict');
  var school = document.getElementById('school');
  var shown = document.getElementById('shown');
  function filter() {
    var v = verdict.value, s = school.value.trim().toLowerCase(), count = 0;
    rows.forEach(function (row) {
      var text = (row.cells[1].textContent + ' ' + row.cells[2].textContent).toLowerCase();
      var show = (!v || row.getAttribute('data-verdict') === v) && (!s || text.indexOf(s) >= 0);
      row.style.display = show ? '' : 'none';
      if (show) ++count;
    });
    shown.textContent = count;
  }
  verdict.addEventListener('change', filter);
  school.addEventListener('input', filter);
})();
)";

const char* VerdictCaption(Verdict verdict) {
  switch (verdict) {
    case Verdict::Passed:
      return "passed 通过";
    case Verdict::Failed:
      return "failed 未通过";
    case Verdict::Error:
      break;
  }
  return "error 无法校验";
}

void Card(std::ostream& out, const char* css, const char* id, std::size_t number, const char* caption) {
  out << "<div class=\"card " << css << "\"><div class=\"n\" id=\"count-" << id << "\">" << number
      << "</div>" << caption << "</div>\n";
}

void WriteSummary(std::ostream& out, const Summary& summary) {
  if (summary.Partial())
    out << "<div class=\"partial\" id=\"partial\">Partial report: the check was interrupted after <b>"
        << summary.returns << "</b> of <b>" << summary.total
        << "</b> returns; the others were not checked.</div>\n";
  out << "<div class=\"cards\">\n";
  Card(out, "", "returns", summary.returns, "returns checked 已校验");
  Card(out, "passed", "passed", summary.passed, "passed 通过");
  Card(out, "failed", "failed", summary.failed, "failed 未通过");
  Card(out, "error", "errors", summary.errors, "could not be checked 无法校验");
  Card(out, "noteval", "not-evaluated", summary.not_evaluated, "with rules not evaluated 有规则未执行");
  out << "</div>\n";
  if (summary.rules_not_evaluated || summary.empty_rule_file)
    out << "<p class=\"ne\">" << summary.rules_not_evaluated
        << " rules were not evaluated (the script engine failed on them, so they passed without "
           "checking anything)"
        << (summary.empty_rule_file ? "; " + std::to_string(summary.empty_rule_file) +
                                          " returns were run against a rule file without rules"
                                    : std::string())
        << ".</p>\n";
  out << "<table id=\"by-kind\"><thead><tr><th>kind 基表</th><th>returns</th><th>passed</th>"
         "<th>failed</th><th>could not be checked</th></tr></thead><tbody>\n";
  for (const auto& [kind, tally] : summary.by_kind)
    out << "<tr><td>" << (kind.empty() ? "(unknown)" : HtmlEscape(kind)) << "</td><td class=\"num\">"
        << tally.returns << "</td><td class=\"num\">" << tally.passed << "</td><td class=\"num\">"
        << tally.failed << "</td><td class=\"num\">" << tally.errors << "</td></tr>\n";
  out << "</tbody></table>\n";
}

// Horizontal bars, one per rule, the longest the rule failed in most returns.
void WriteChart(std::ostream& out, const std::vector<RuleFailures>& rules) {
  out << "<h2>Rules failed most often 最常未通过的规则</h2>\n";
  if (rules.empty()) {
    out << "<p>No rule failed.</p>\n";
    return;
  }
  constexpr int kLabel = 560, kBars = 420, kRow = 24;
  const std::size_t most = rules.front().returns;
  out << "<svg id=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kLabel + kBars + 60
      << "\" height=\"" << rules.size() * kRow + 8 << "\" font-size=\"12\">\n";
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const RuleFailures& rule = rules[i];
    const std::size_t y = i * kRow + 4;
    const std::size_t width = std::max<std::size_t>(2, rule.returns * kBars / most);
    std::string label = rule.message;
    // Cut at a character, not inside one (UTF-8 continuation bytes are 10xxxxxx).
    if (label.size() > 96) {
      std::size_t cut = 96;
      while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
      label = label.substr(0, cut) + "…";
    }
    out << "<g><title>" << HtmlEscape(rule.type + " " + rule.message) << "</title>"
        << "<text x=\"" << kLabel - 6 << "\" y=\"" << y + 15 << "\" text-anchor=\"end\">"
        << HtmlEscape(label) << "</text>"
        << "<rect x=\"" << kLabel << "\" y=\"" << y + 2 << "\" width=\"" << width
        << "\" height=\"" << kRow - 6 << "\" fill=\"" << (rule.type == "强制" ? "#c62828" : "#e0a000")
        << "\"/><text x=\"" << kLabel + width + 6 << "\" y=\"" << y + 15 << "\">" << rule.returns
        << "</text></g>\n";
  }
  out << "</svg>\n<p style=\"font-size:12px;color:#555\">Returns in which the rule failed; red: "
         "强制, amber: 提示.</p>\n";
}

void WriteRow(std::ostream& out, const ReturnReport& report, std::size_t number) {
  const std::string verdict = VerdictName(report.verdict);
  const bool details = !report.failures.empty() || !report.not_evaluated.empty() || !report.error.empty();
  out << "<tr data-verdict=\"" << verdict << "\"><td>";
  if (details)
    out << "<a href=\"#r" << number << "\">" << HtmlEscape(report.file) << "</a>";
  else
    out << HtmlEscape(report.file);
  out << "</td><td>" << HtmlEscape(report.school_code) << "</td><td>"
      << HtmlEscape(report.school_name) << "</td><td>" << HtmlEscape(report.kind)
      << "</td><td class=\"v-" << verdict << "\" data-n=\"" << static_cast<int>(report.verdict)
      << "\">" << VerdictCaption(report.verdict) << "</td><td class=\"num\" data-n=\""
      << MandatoryFailures(report) << "\">" << MandatoryFailures(report)
      << "</td><td class=\"num\" data-n=\"" << HintFailures(report) << "\">" << HintFailures(report)
      << "</td><td class=\"num\" data-n=\"" << report.not_evaluated.size() << "\">"
      << report.not_evaluated.size() << "</td></tr>\n";
}

void WriteDetails(std::ostream& out, const ReturnReport& report, std::size_t number) {
  if (report.failures.empty() && report.not_evaluated.empty() && report.error.empty()) return;
  out << "<details id=\"r" << number << "\"" << (report.verdict == Verdict::Error ? " open" : "")
      << "><summary><b>" << HtmlEscape(report.school_code + " " + report.school_name) << "</b> "
      << HtmlEscape(report.file) << " — <span class=\"v-" << VerdictName(report.verdict) << "\">"
      << VerdictCaption(report.verdict) << "</span></summary>\n";
  if (!report.error.empty())
    out << "<p class=\"err\">Stopped by: " << HtmlEscape(report.error) << "</p>\n";
  if (!report.failures.empty()) {
    out << "<table><thead><tr><th>type 类型</th><th>message 提示信息</th><th>cells 单元格</th></tr>"
           "</thead><tbody>\n";
    for (const Failure& failure : report.failures) {
      std::string cells;
      for (const CellRef& cell : failure.cells)
        cells += (cells.empty() ? "" : " ") + cell.sheet + "!" + cell.ref;
      out << "<tr><td" << (failure.type == "强制" ? " class=\"v-failed\"" : "") << ">"
          << HtmlEscape(failure.type) << "</td><td>" << HtmlEscape(failure.message)
          << "</td><td class=\"cells\">" << HtmlEscape(cells) << "</td></tr>\n";
    }
    out << "</tbody></table>\n";
  }
  for (const NotEvaluated& rule : report.not_evaluated)
    out << "<p class=\"ne\">not evaluated 未执行: "
        << (rule.rule.empty() ? std::string() : "rule " + HtmlEscape(rule.rule) + ": ")
        << HtmlEscape(rule.error) << "</p>\n";
  out << "</details>\n";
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

void WriteHtmlReport(std::ostream& out, const CheckedReturns& checked) {
  const Summary& summary = checked.Totals();
  out << "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
         "<title>velmora check — 校验报告</title>\n<style>"
      << kStyle << "</style></head><body>\n<h1>校验报告 — velmora check</h1>\n";
  WriteSummary(out, summary);
  WriteChart(out, checked.MostFailing(kChartRules));

  out << "<h2>Returns 报表</h2>\n<div class=\"filters\"><label>verdict 结果 <select id=\"verdict\">"
         "<option value=\"\">all 全部</option><option value=\"passed\">passed 通过</option>"
         "<option value=\"failed\">failed 未通过</option><option value=\"error\">could not be "
         "checked 无法校验</option></select></label><label>school 学校 <input id=\"school\" "
         "type=\"search\" placeholder=\"code or name 代码或名称\"></label> <span id=\"shown\">"
      << summary.returns << "</span> shown</div>\n"
      << "<table id=\"returns\"><thead><tr><th>file 文件</th><th>code 学校代码</th><th>school "
         "学校名称</th><th>kind 基表</th><th>verdict 结果</th><th>强制</th><th>提示</th><th>not "
         "evaluated 未执行</th></tr></thead><tbody>\n";
  std::size_t number = 0;
  checked.ForEach([&](const ReturnReport& report) { WriteRow(out, report, ++number); });
  out << "</tbody></table>\n<h2>Failures by return 各报表未通过项</h2>\n";
  number = 0;
  checked.ForEach([&](const ReturnReport& report) { WriteDetails(out, report, ++number); });
  out << "<script>" << kScript << "</script>\n</body></html>\n";
}

}  // namespace velmora::check
