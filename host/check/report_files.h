#pragma once
// The report of a check as a file, chosen by its name's ending: ".json"
// (a summary and one entry per return), ".csv" (UTF-8, RFC 4180 quoting:
// one row per failed rule and per rule not evaluated, and one row for a
// return without either) or ".html" (the page of html_report.h). Written
// from the reports kept on disk, piece by piece, and replaced whole or not
// at all.
#include <functional>
#include <ostream>
#include <string>

#include "host/check/checked_returns.h"

namespace velmora::check {

// {"summary": {"returns", "passed", "failed", "errors", "not_evaluated",
// "rules_not_evaluated", "empty_rule_file", "total", "partial", "by_kind"},
// "returns": [report...]}
void WriteJsonReport(std::ostream& out, const CheckedReturns& checked);
// file,school_code,school_name,kind,verdict,type,message,cells,error,rule;
// the cells of a failure as "sheet!ref" joined by " "; a rule not
// evaluated as type "not evaluated", the engine's error as message and the
// rule's number as rule; a rule that does not apply (a county's summary) as
// type "not applicable" with its reason. A report of a check stopped early
// ends with a row whose verdict is "partial", saying how many returns were
// checked.
void WriteCsvReport(std::ostream& out, const CheckedReturns& checked);

// A field of a CSV row: quoted when it holds a comma, a quote, CR or LF,
// its quotes doubled. A text a spreadsheet would read as a formula (it
// begins with =, +, -, @, a tab or a carriage return and is not a number)
// gets a leading apostrophe, so that it is shown as the text it is.
std::string CsvField(const std::string& text);

// Why a report cannot be written to path (an ending other than .json, .csv
// and .html, a folder that does not exist, a path that is a folder or
// another file that is not a regular one); empty when it can be tried.
// Asked before any return is checked.
std::string ReportPathProblem(const std::string& path);

enum class ReportFormat { Json, Csv, Html };

// Writes a report to path in the format its ending names, as write puts it
// out, piece by piece into a temporary file that replaces path whole; throws
// std::runtime_error when the path is refused or the file cannot be written.
void WriteReportFile(const std::string& path, const std::function<void(std::ostream&, ReportFormat)>& write);

// The check's report to path by its ending; throws as above.
void WriteReportFile(const std::string& path, const CheckedReturns& checked);

}  // namespace velmora::check
