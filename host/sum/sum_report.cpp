#include "host/sum/sum_report.h"

#include <nlohmann/json.hpp>

#include "excel/xlsx/model.h"
#include "host/check/html_page.h"
#include "host/check/report_files.h"
#include "platform/win/code_page.h"

namespace velmora::sum {

using check::CsvField;
using check::HtmlEscape;

namespace {

const nlohmann::json::error_handler_t kReplace = nlohmann::json::error_handler_t::replace;

std::string KindName(base_table::Kind kind) { return win::AnsiToUtf8(base_table::TemplateName(kind)); }

std::string DateText(int date) {
  return std::to_string(date / 10000) + "-" + std::to_string(date / 100 % 100) + "-" + std::to_string(date % 100);
}

std::string CellName(const base_table::CellPosition& cell) { return xlsx::CellName(cell.row, cell.column); }

// The summary's figure of an indicator, and in how many returns its cell applies.
struct IndicatorTotal {
  std::optional<Decimal> value;  // nothing when no return typed it
  std::size_t schools = 0;
};
IndicatorTotal TotalOf(const SumRun& run, const Indicator& indicator) {
  IndicatorTotal total;
  if (!run.totals || !run.cells) return total;
  if (const std::optional<std::size_t> i = run.cells->IndexOf(indicator.cell)) {
    total.schools = run.totals->table.Open(*i);
    if (run.totals->table.Typed(*i)) total.value = run.totals->table.Sum(*i);
  }
  return total;
}

std::string SheetNameOf(const SumRun& run, int sheet) {
  return run.cells ? run.cells->SheetName(sheet) : "sheet " + std::to_string(sheet);
}

// The summary's own check in a sentence.
std::string CheckText(const check::ReturnReport& report) {
  std::string text = check::VerdictName(report.verdict);
  if (!report.failures.empty())
    text += " (" + std::to_string(check::MandatoryFailures(report)) + " 强制, " +
            std::to_string(check::HintFailures(report)) + " 提示)";
  if (!report.not_applicable.empty())
    text += "; " + std::to_string(report.not_applicable.size()) + " rules do not apply to a county";
  if (!report.error.empty()) text += "; " + report.error;
  return text;
}

}  // namespace

Standings CountStandings(const Selection& selection) {
  Standings standings;
  for (const Decision& decision : selection.decisions) {
    switch (decision.standing) {
      case Standing::Included:
        ++standings.included;
        break;
      case Standing::LeftOut:
        ++standings.left_out;
        break;
      case Standing::Apart:
        ++standings.apart;
        break;
    }
  }
  return standings;
}

const char* StandingName(Standing standing) {
  switch (standing) {
    case Standing::Included:
      return "included";
    case Standing::LeftOut:
      return "left out";
    case Standing::Apart:
      break;
  }
  return "set apart";
}

std::string Reason(const SumRun& run, std::size_t index, const check::ReturnReport& report,
                   const ReturnFigures* figures) {
  const Decision& decision = run.selection.decisions[index];
  const Entry& entry = run.returns.Entries()[index];
  switch (decision.why) {
    case Why::Included:
      return report.verdict == check::Verdict::Failed ? "failed, included as asked (--include-failed)" : "";
    case Why::NotChecked:
      return "could not be checked" + (report.error.empty() ? std::string() : ": " + report.error);
    case Why::Failed: {
      std::string text = "failed: " + std::to_string(check::MandatoryFailures(report)) + " 强制 rules";
      for (const check::Failure& failure : report.failures)
        if (failure.type == "强制") return text + ", the first: " + failure.message;
      return text;
    }
    case Why::Unsummable:
      return "its figures cannot be added: " + (figures ? figures->unsummable : std::string("none were read"));
    case Why::Replaced: {
      const Entry& later = run.returns.Entries()[decision.by];
      std::string text = "replaced by " + run.files[decision.by] + ", a later return of the same school";
      if (later.date && later.date == entry.date)
        return text + " (the same 填报日期 " + DateText(later.date) + ", a later file)";
      if (later.date)
        return text + " (填报日期 " + DateText(later.date) +
               (entry.date ? ", this one's " + DateText(entry.date) : ", this one has none") + ")";
      return text + " (neither has a 填报日期: a later file)";
    }
    case Why::OtherRegion:
      return "its region " + entry.region_code + " is not in the county's (" + run.region_prefix + "…)";
    case Why::OtherKind:
      return "a return of " + report.kind + ", not of " + KindName(run.selection.kind);
    case Why::County:
      return "a county's summary, not a school's return";
  }
  return {};
}

void WriteSumJson(std::ostream& out, const SumRun& run) {
  const Standings standings = CountStandings(run.selection);
  nlohmann::json summary = {
      {"kind", KindName(run.selection.kind)},
      {"file", run.summary.empty() ? nlohmann::json() : nlohmann::json(run.summary)},
      {"problem", run.problem.empty() ? nlohmann::json() : nlohmann::json(run.problem)},
      {"date", run.date},
      {"returns", run.files.size()},
      {"included", standings.included},
      {"failed_included", run.totals ? run.totals->schools.failed : 0},
      {"left_out", standings.left_out},
      {"set_apart", standings.apart},
      {"include_failed", run.include_failed},
      {"check", run.summary_check ? nlohmann::json(*run.summary_check) : nlohmann::json()},
  };
  if (run.county)
    summary["county"] = {{"region_code", run.county->region_code},
                         {"region_name", run.county->region_name},
                         {"name", run.county->name}};
  out << "{\"summary\": " << summary.dump(-1, ' ', false, kReplace) << ",\n\"returns\": [";
  const char* separator = "\n";
  run.returns.ForEach([&](std::size_t index, const check::ReturnReport& report, const ReturnFigures* figures) {
    const nlohmann::json line = {{"file", report.file},
                                 {"school_code", report.school_code},
                                 {"school_name", report.school_name},
                                 {"kind", report.kind},
                                 {"verdict", check::VerdictName(report.verdict)},
                                 {"standing", StandingName(run.selection.decisions[index].standing)},
                                 {"reason", Reason(run, index, report, figures)}};
    out << separator << line.dump(-1, ' ', false, kReplace);
    separator = ",\n";
  });
  nlohmann::json totals = nlohmann::json::array();
  for (int sheet = 1; sheet <= base_table::kDataSheetCount; ++sheet) {
    nlohmann::json figures = nlohmann::json::array();
    for (const Indicator& indicator : run.indicators) {
      if (indicator.cell.sheet != sheet) continue;
      const IndicatorTotal total = TotalOf(run, indicator);
      figures.push_back({{"id", indicator.id},
                         {"name", indicator.name},
                         {"cell", CellName(indicator.cell)},
                         {"value", total.value ? nlohmann::json(total.value->ToDouble()) : nlohmann::json()},
                         {"schools", total.schools}});
    }
    totals.push_back({{"sheet", SheetNameOf(run, sheet)}, {"figures", figures}});
  }
  nlohmann::json largest = nlohmann::json::array();
  for (std::size_t m = 0; run.totals && m < run.main.size(); ++m) {
    const LargestContributions& contributions = run.totals->largest[m];
    nlohmann::json schools = nlohmann::json::array();
    for (const Contribution& contribution : contributions.Largest())
      schools.push_back({{"school", contribution.school}, {"value", contribution.value.ToDouble()}});
    const IndicatorTotal total = TotalOf(run, run.main[m]);
    largest.push_back({{"id", run.main[m].id},
                       {"name", run.main[m].name},
                       {"total", total.value ? total.value->ToDouble() : 0.0},
                       {"schools", schools},
                       {"others", {{"schools", contributions.OtherCount()}, {"value", contributions.Others().ToDouble()}}}});
  }
  out << "\n],\n\"totals\": " << totals.dump(-1, ' ', false, kReplace)
      << ",\n\"largest\": " << largest.dump(-1, ' ', false, kReplace) << "}\n";
}

void WriteSumCsv(std::ostream& out, const SumRun& run) {
  out << "part,file,school_code,school_name,kind,verdict,reason,sheet,figure,name,cell,value,schools\r\n";
  out << "summary," << CsvField(run.summary) << ",," << CsvField(run.county ? run.county->name : "") << ","
      << CsvField(KindName(run.selection.kind)) << ","
      << (run.summary_check ? check::VerdictName(run.summary_check->verdict) : "") << ","
      << CsvField(!run.problem.empty() ? run.problem : run.summary_check ? CheckText(*run.summary_check) : "")
      << ",,,,,," << (run.totals ? run.totals->schools.included : 0) << "\r\n";
  run.returns.ForEach([&](std::size_t index, const check::ReturnReport& report, const ReturnFigures* figures) {
    out << StandingName(run.selection.decisions[index].standing) << "," << CsvField(report.file) << ","
        << CsvField(report.school_code) << "," << CsvField(report.school_name) << "," << CsvField(report.kind)
        << "," << check::VerdictName(report.verdict) << "," << CsvField(Reason(run, index, report, figures))
        << ",,,,,,\r\n";
  });
  for (const Indicator& indicator : run.indicators) {
    const IndicatorTotal total = TotalOf(run, indicator);
    out << "total,,,,,,," << CsvField(SheetNameOf(run, indicator.cell.sheet)) << "," << CsvField(indicator.id)
        << "," << CsvField(indicator.name) << "," << CellName(indicator.cell) << ","
        << (total.value ? total.value->Text() : "") << "," << total.schools << "\r\n";
  }
}

namespace {

void WriteReturnsTable(std::ostream& out, const SumRun& run, Standing standing, const char* id, bool reasons) {
  out << "<table id=\"" << id << "\" class=\"sortable\"><thead><tr><th>file 文件</th><th>code 学校代码</th>"
         "<th>school 学校名称</th><th>kind 基表</th><th>verdict 结果</th>"
      << (reasons ? "<th>reason 原因</th>" : "") << "</tr></thead><tbody>\n";
  run.returns.ForEach([&](std::size_t index, const check::ReturnReport& report, const ReturnFigures* figures) {
    if (run.selection.decisions[index].standing != standing) return;
    const std::string verdict = check::VerdictName(report.verdict);
    out << "<tr><td>" << HtmlEscape(report.file) << "</td><td>" << HtmlEscape(report.school_code) << "</td><td>"
        << HtmlEscape(report.school_name) << "</td><td>" << HtmlEscape(report.kind) << "</td><td class=\"v-"
        << verdict << "\" data-n=\"" << static_cast<int>(report.verdict) << "\">" << verdict << "</td>";
    if (reasons) out << "<td>" << HtmlEscape(Reason(run, index, report, figures)) << "</td>";
    out << "</tr>\n";
  });
  out << "</tbody></table>\n";
}

void WriteSummaryCheck(std::ostream& out, const check::ReturnReport& report) {
  const std::string verdict = check::VerdictName(report.verdict);
  out << "<p>The summary checked as a return 汇总表校验: <b class=\"v-" << verdict << "\" id=\"summary-verdict\">"
      << verdict << "</b>";
  if (!report.failures.empty())
    out << " — " << check::MandatoryFailures(report) << " 强制, " << check::HintFailures(report) << " 提示";
  out << "</p>\n";
  if (!report.error.empty()) out << "<p class=\"err\">" << HtmlEscape(report.error) << "</p>\n";
  if (!report.failures.empty()) {
    out << "<table><thead><tr><th>type 类型</th><th>message 提示信息</th><th>cells 单元格</th></tr></thead><tbody>\n";
    for (const check::Failure& failure : report.failures) {
      std::string cells;
      for (const check::CellRef& cell : failure.cells) cells += (cells.empty() ? "" : " ") + cell.sheet + "!" + cell.ref;
      out << "<tr><td" << (failure.type == "强制" ? " class=\"v-failed\"" : "") << ">" << HtmlEscape(failure.type)
          << "</td><td>" << HtmlEscape(failure.message) << "</td><td class=\"cells\">" << HtmlEscape(cells)
          << "</td></tr>\n";
    }
    out << "</tbody></table>\n";
  }
  if (!report.not_applicable.empty()) {
    out << "<details><summary class=\"na\">" << report.not_applicable.size()
        << " rules do not apply to a county 不适用于汇总表的规则</summary>\n";
    for (const check::NotApplicable& rule : report.not_applicable)
      out << "<p class=\"na\">rule " << HtmlEscape(rule.rule) << ": " << HtmlEscape(rule.reason) << "</p>\n";
    out << "</details>\n";
  }
}

void WriteLargest(std::ostream& out, const SumRun& run) {
  if (!run.totals || run.main.empty()) return;
  out << "<h2>Largest contributions 主要指标的主要来源</h2>\n<div class=\"charts\">\n";
  for (std::size_t m = 0; m < run.main.size(); ++m) {
    out << "<div>";
    const LargestContributions& contributions = run.totals->largest[m];
    const IndicatorTotal total = TotalOf(run, run.main[m]);
    out << "<h3>" << HtmlEscape(run.main[m].name.empty() ? run.main[m].id : run.main[m].name) << " ("
        << HtmlEscape(run.main[m].id) << ", " << HtmlEscape(SheetNameOf(run, run.main[m].cell.sheet)) << "!"
        << CellName(run.main[m].cell) << "): " << (total.value ? total.value->Text() : "—") << "</h3>\n";
    if (contributions.Largest().empty()) {
      out << "<p>No school has this figure.</p></div>\n";
      continue;
    }
    const double largest = std::max(contributions.Largest().front().value.ToDouble(), contributions.Others().ToDouble());
    std::vector<check::Bar> bars;
    for (const Contribution& contribution : contributions.Largest())
      bars.push_back({contribution.school, contribution.school + ": " + contribution.value.Text(),
                      largest > 0 ? contribution.value.ToDouble() / largest : 0, contribution.value.Text()});
    if (contributions.OtherCount())
      bars.push_back({"其余" + std::to_string(contributions.OtherCount()) + "所 the other schools",
                      "the other " + std::to_string(contributions.OtherCount()) + " schools",
                      largest > 0 ? contributions.Others().ToDouble() / largest : 0, contributions.Others().Text(),
                      "#90a4ae"});
    check::WriteBarChart(out, "largest-" + run.main[m].id, bars, 180, 260);
    out << "</div>\n";
  }
  out << "</div>\n";
}

void WriteTotals(std::ostream& out, const SumRun& run) {
  if (!run.totals) return;
  out << "<h2>Totals per sheet 各表汇总数</h2>\n<div class=\"charts\">\n";
  for (int sheet = 1; sheet <= base_table::kDataSheetCount; ++sheet) {
    out << "<div><h3>" << HtmlEscape(SheetNameOf(run, sheet)) << "</h3>\n<table class=\"totals\"><thead><tr><th>indicator "
           "指标</th><th>name 名称</th><th>cell 单元格</th><th>county 汇总数</th><th>schools 学校数</th></tr>"
           "</thead><tbody>\n";
    for (const Indicator& indicator : run.indicators) {
      if (indicator.cell.sheet != sheet) continue;
      const IndicatorTotal total = TotalOf(run, indicator);
      out << "<tr><td>" << HtmlEscape(indicator.id) << "</td><td>" << HtmlEscape(indicator.name) << "</td><td>"
          << CellName(indicator.cell) << "</td><td class=\"num\">" << (total.value ? total.value->Text() : "")
          << "</td><td class=\"num\">" << total.schools << "</td></tr>\n";
    }
    out << "</tbody></table></div>\n";
  }
  out << "</div>\n";
}

}  // namespace

void WriteSumHtml(std::ostream& out, const SumRun& run) {
  const Standings standings = CountStandings(run.selection);
  check::WritePage(out, "velmora sum — 汇总报告", [&](std::ostream& out) {
    out << "<h1>汇总报告 — velmora sum</h1>\n<p>";
    if (run.county)
      out << "<b id=\"county\">" << HtmlEscape(run.county->name) << "</b> (" << HtmlEscape(run.county->region_code)
          << " " << HtmlEscape(run.county->region_name) << "), ";
    out << HtmlEscape(KindName(run.selection.kind)) << ", " << HtmlEscape(run.date);
    if (!run.summary.empty()) out << " — written to <b id=\"summary-file\">" << HtmlEscape(run.summary) << "</b>";
    out << "</p>\n";
    if (!run.problem.empty())
      out << "<div class=\"partial\" id=\"problem\">No summary was written: " << HtmlEscape(run.problem) << "</div>\n";
    if (run.include_failed)
      out << "<div class=\"partial\" id=\"include-failed\">Returns that failed validation were included as asked "
             "(--include-failed) 含未通过校验的报表: <b>"
          << (run.totals ? run.totals->schools.failed : 0) << "</b> of the schools added up.</div>\n";
    out << "<div class=\"cards\">\n";
    check::WriteCard(out, "", "returns", run.files.size(), "returns found 报表");
    check::WriteCard(out, "passed", "included", standings.included, "included 已汇总");
    check::WriteCard(out, "failed", "left-out", standings.left_out, "left out 未汇总");
    check::WriteCard(out, "", "set-apart", standings.apart, "set apart 不属本表");
    out << "</div>\n";
    if (run.summary_check) WriteSummaryCheck(out, *run.summary_check);
    out << "<h2>Left out 未汇总的报表</h2>\n";
    if (standings.left_out)
      WriteReturnsTable(out, run, Standing::LeftOut, "left-out-returns", true);
    else
      out << "<p>None: every return found of this kind was added up.</p>\n";
    WriteLargest(out, run);
    WriteTotals(out, run);
    out << "<h2>Included 已汇总的报表</h2>\n";
    WriteReturnsTable(out, run, Standing::Included, "included-returns", run.include_failed);
    if (standings.apart) {
      out << "<h2>Set apart 不属于本汇总</h2>\n";
      WriteReturnsTable(out, run, Standing::Apart, "set-apart-returns", true);
    }
  });
}

void WriteSumReport(const std::string& path, const SumRun& run) {
  check::WriteReportFile(path, [&](std::ostream& out, check::ReportFormat format) {
    switch (format) {
      case check::ReportFormat::Json:
        WriteSumJson(out, run);
        break;
      case check::ReportFormat::Csv:
        WriteSumCsv(out, run);
        break;
      case check::ReportFormat::Html:
        WriteSumHtml(out, run);
        break;
    }
  });
}

}  // namespace velmora::sum
