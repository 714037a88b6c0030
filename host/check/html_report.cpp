#include "host/check/html_report.h"

#include <algorithm>

namespace velmora::check {

namespace {

constexpr std::size_t kChartRules = 15;

// The two filters of the table of returns: by verdict and by school.
constexpr const char* kFilterScript = R"(
(function () {
  var rows = Array.prototype.slice.call(document.getElementById('returns').tBodies[0].rows);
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

void WriteSummary(std::ostream& out, const Summary& summary) {
  if (summary.Partial())
    out << "<div class=\"partial\" id=\"partial\">Partial report: the check was interrupted after <b>"
        << summary.returns << "</b> of <b>" << summary.total
        << "</b> returns; the others were not checked.</div>\n";
  out << "<div class=\"cards\">\n";
  WriteCard(out, "", "returns", summary.returns, "returns checked 已校验");
  WriteCard(out, "passed", "passed", summary.passed, "passed 通过");
  WriteCard(out, "failed", "failed", summary.failed, "failed 未通过");
  WriteCard(out, "error", "errors", summary.errors, "could not be checked 无法校验");
  WriteCard(out, "noteval", "not-evaluated", summary.not_evaluated, "with rules not evaluated 有规则未执行");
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
  std::vector<Bar> bars;
  for (const RuleFailures& rule : rules)
    bars.push_back({rule.message, rule.type + " " + rule.message,
                    static_cast<double>(rule.returns) / static_cast<double>(rules.front().returns),
                    std::to_string(rule.returns), rule.type == "强制" ? "#c62828" : "#e0a000"});
  WriteBarChart(out, "chart", bars);
  out << "<p class=\"note\">Returns in which the rule failed; red: "
         "强制, amber: 提示.</p>\n";
}

void WriteRow(std::ostream& out, const ReturnReport& report, std::size_t number) {
  const std::string verdict = VerdictName(report.verdict);
  const bool details = !report.failures.empty() || !report.not_evaluated.empty() ||
                       !report.not_applicable.empty() || !report.error.empty();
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
  if (report.failures.empty() && report.not_evaluated.empty() && report.not_applicable.empty() &&
      report.error.empty())
    return;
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
  for (const NotApplicable& rule : report.not_applicable)
    out << "<p class=\"na\">not applicable to a county 不适用于汇总表: rule " << HtmlEscape(rule.rule)
        << ": " << HtmlEscape(rule.reason) << "</p>\n";
  out << "</details>\n";
}

}  // namespace

void WriteHtmlReport(std::ostream& out, const CheckedReturns& checked) {
  const Summary& summary = checked.Totals();
  WritePage(
      out, "velmora check — 校验报告",
      [&](std::ostream& out) {
        out << "<h1>校验报告 — velmora check</h1>\n";
        WriteSummary(out, summary);
        WriteChart(out, checked.MostFailing(kChartRules));

        out << "<h2>Returns 报表</h2>\n<div class=\"filters\"><label>verdict 结果 <select id=\"verdict\">"
               "<option value=\"\">all 全部</option><option value=\"passed\">passed 通过</option>"
               "<option value=\"failed\">failed 未通过</option><option value=\"error\">could not be "
               "checked 无法校验</option></select></label><label>school 学校 <input id=\"school\" "
               "type=\"search\" placeholder=\"code or name 代码或名称\"></label> <span id=\"shown\">"
            << summary.returns << "</span> shown</div>\n"
            << "<table id=\"returns\" class=\"sortable\"><thead><tr><th>file 文件</th><th>code 学校代码</th>"
               "<th>school 学校名称</th><th>kind 基表</th><th>verdict 结果</th><th>强制</th><th>提示</th><th>not "
               "evaluated 未执行</th></tr></thead><tbody>\n";
        std::size_t number = 0;
        checked.ForEach([&](const ReturnReport& report) { WriteRow(out, report, ++number); });
        out << "</tbody></table>\n<h2>Failures by return 各报表未通过项</h2>\n";
        number = 0;
        checked.ForEach([&](const ReturnReport& report) { WriteDetails(out, report, ++number); });
      },
      kFilterScript);
}

}  // namespace velmora::check
