#include "host/check/return_check.h"

#include <exception>
#include <optional>

#include "addin/text/conversions.h"
#include "addin/text/item_split.h"
#include "addin/workbook/base_table.h"
#include "com/variant.h"
#include "excel/com/application.h"
#include "platform/win/code_page.h"
#include "validation/error_cells.h"
#include "validation/result_list.h"
#include "validation/rule_file.h"
#include "validation/rule_run.h"
#include "validation/validate_command.h"
#include "validation/validation_flag.h"

namespace velmora::check {

namespace {

std::string Utf8(const std::string& gbk) { return win::AnsiToUtf8(gbk); }

// Why the validate command would not open the dialog for this A40.
std::optional<std::string> NotABaseTable(const std::string& information) {
  if (Trim(information).empty()) return "A40 is empty: the workbook is no return of this system";
  if (information.substr(0, 4) != base_table::kYear)
    return "A40 does not begin with " + std::string(base_table::kYear) +
           ": the workbook is no 2010 return (\"" + Utf8(information.substr(0, 20)) + "\")";
  return std::nullopt;
}

void ReadSchool(ReturnReport& report, const std::string& information) {
  const std::vector<std::string> items = SplitItems(information, "|", " ");
  if (items.size() > 4) report.school_code = Utf8(items[4]);
  if (items.size() > 5) report.school_name = Utf8(items[5]);
}

void ReadFailures(ReturnReport& report, forms::ClientDataSet& results,
                  const workbook::Application& excel) {
  forms::Field& type = results.FieldByName(TypeField());
  forms::Field& message = results.FieldByName(MessageField());
  forms::Field& cells = results.FieldByName(kCellInfoField);
  for (results.First(); !results.Eof(); results.Next())
    report.failures.push_back(
        {Utf8(type.AsString()), Utf8(message.AsString()), CellRefs(excel, cells.AsString())});
}

}  // namespace

ReturnChecker::ReturnChecker(std::string directory, bool write)
    : opener_(write ? ReturnOpener::Access::Write : ReturnOpener::Access::Read),
      directory_(std::move(directory)),
      write_(write) {}

void ReturnChecker::RequireScriptEngine() const { engines_->New(); }

ReturnReport ReturnChecker::Check(const std::string& utf8_file, const WhileOpen& also) {
  ReturnReport report;
  report.file = utf8_file;
  std::optional<ReturnOpener::Opened> opened;
  try {
    opened.emplace(opener_.Open(utf8_file));
  } catch (const std::exception& error) {  // UTF-8: the opener's reason, or a lock's holder
    report.verdict = Verdict::Error;
    report.error = "cannot be opened: " + std::string(error.what());
    return report;
  }
  try {
    Run(report, *opened, also);
  } catch (const std::exception& error) {
    report.verdict = Verdict::Error;
    report.error = Utf8(error.what());
    if (opened->InLibreOffice() && opener_.OfficeEnded())
      report.error = "LibreOffice ended while it had this return open (" + report.error + ")";
  }
  return report;
}

void ReturnChecker::Run(ReturnReport& report, const ReturnOpener::Opened& opened, const WhileOpen& also) const {
  // The run's own context, on the return's application; the script engines
  // and the position files read are the checker's, kept between returns.
  ValidationContext context{opened.Excel(), directory_};
  context.engines = engines_;
  context.positions = positions_;
  const workbook::Workbook& book = opened.Book();
  const workbook::Worksheet first = book.Sheet(base_table::kFirstSheet);
  const std::string information = base_table::ReadCell(first, base_table::kInfoStringCell);
  ReadSchool(report, information);

  // The validate command's own checks come first; with write set the command
  // itself runs them, with its saves, and the run takes the dialog's place.
  bool dialog = false;
  if (write_) {
    ValidateWorkbook(context.excel, [&dialog] { dialog = true; });
  } else {
    dialog = !NotABaseTable(information);
  }
  if (!dialog)
    throw std::runtime_error(win::Utf8ToAnsi(NotABaseTable(information).value_or("not validated")));

  const std::string template_name = base_table::ReadCell(first, base_table::kTemplateNameCell);
  report.kind = Utf8(template_name);
  if (write_ && !Trim(template_name).empty()) ClearCellInfo(context.excel);
  const base_table::Kind kind = base_table::KindOfTemplateName(template_name);
  if (kind == base_table::Kind::None)
    throw std::runtime_error(
        win::Utf8ToAnsi("E40 names no kind of base table (\"" + report.kind + "\")"));

  const std::string table = std::to_string(static_cast<int>(kind));
  RunResult run = JiaoYan(table, context);
  std::string flag_error;
  if (write_) {
    // Saved after the flag as velmora validate saves on leaving: a return that
    // has stopped passing does not keep its "ok" on disk. A flag that cannot
    // be written (B40 locked) changes nothing of the run's verdict, as in the
    // dialog, which shows the error and goes on.
    try {
      SetJiaoYanFlagOnExcel(context.excel, *run.results, run.outcome);
    } catch (const std::exception& error) {
      flag_error = "B40 cannot be written: " + Utf8(error.what());
    }
    book.Save();
  }
  ReadFailures(report, *run.results, context.excel);
  report.rules = run.outcome.rules;
  for (const UnevaluatedRule& rule : run.outcome.not_evaluated)
    report.not_evaluated.push_back({Utf8(rule.number), Utf8(rule.error)});
  for (const NotApplicableRule& rule : run.outcome.not_applicable)
    report.not_applicable.push_back({Utf8(rule.number), Utf8(rule.reason)});
  if (run.outcome.completed && run.outcome.rules == 0)
    report.not_evaluated.push_back(
        {"", "the rule file " + Utf8(RuleFileName(table)) + " holds no rule: nothing was checked"});

  bool mandatory = false;
  for (const Failure& failure : report.failures) mandatory |= failure.type == "强制";
  report.verdict = mandatory                  ? Verdict::Failed
                   : run.outcome.Conclusive() ? Verdict::Passed
                                              : Verdict::Error;
  if (!run.outcome.completed) report.error = Utf8(run.outcome.message);
  // As the dialog tells it.
  if (run.outcome.GivenUp() > 0)
    report.error += (report.error.empty() ? "" : "; ") + Utf8(GivenUpMessage(run.outcome));
  if (!flag_error.empty()) report.error += (report.error.empty() ? "" : "; ") + flag_error;
  if (also) also(opened, report);
}

}  // namespace velmora::check
