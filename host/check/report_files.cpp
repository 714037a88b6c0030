#include "host/check/report_files.h"

#include <sys/stat.h>
#include <cctype>
#include <regex>
#include <stdexcept>
#include <streambuf>
#include <string_view>

#include "host/check/html_report.h"
#include "platform/win/code_page.h"
#include "platform/win/last_error.h"
#include "platform/win/path.h"

namespace velmora::check {

namespace {
bool EndsWith(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i])
      return false;
  return true;
}

std::string CellsText(const std::vector<CellRef>& cells) {
  std::string text;
  for (const CellRef& cell : cells) text += (text.empty() ? "" : " ") + cell.sheet + "!" + cell.ref;
  return text;
}

nlohmann::json TallyJson(const Tally& tally) {
  return {{"returns", tally.returns},
          {"passed", tally.passed},
          {"failed", tally.failed},
          {"errors", tally.errors}};
}

const nlohmann::json::error_handler_t kReplace = nlohmann::json::error_handler_t::replace;

// An output stream handing what it holds to a file writer in pieces of
// 64 kB.
class PieceBuffer : public std::streambuf {
 public:
  explicit PieceBuffer(const win::WritePiece& write) : write_(write) {
    setp(buffer_, buffer_ + sizeof buffer_);
  }
  ~PieceBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  int sync() override {
    const bool written = write_(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
    setp(buffer_, buffer_ + sizeof buffer_);
    return written ? 0 : -1;
  }

 private:
  const win::WritePiece& write_;
  char buffer_[1 << 16];
};
}  // namespace

void WriteJsonReport(std::ostream& out, const CheckedReturns& checked) {
  const Summary& summary = checked.Totals();
  nlohmann::json head = TallyJson(summary);
  head["not_evaluated"] = summary.not_evaluated;
  head["rules_not_evaluated"] = summary.rules_not_evaluated;
  head["empty_rule_file"] = summary.empty_rule_file;
  head["total"] = summary.total;
  head["partial"] = summary.Partial();
  head["by_kind"] = nlohmann::json::object();
  for (const auto& [kind, tally] : summary.by_kind) head["by_kind"][kind] = TallyJson(tally);
  out << "{\"summary\": " << head.dump(-1, ' ', false, kReplace) << ",\n\"returns\": [";
  const char* separator = "\n";
  checked.ForEach([&](const ReturnReport& report) {
    out << separator << nlohmann::json(report).dump(-1, ' ', false, kReplace);
    separator = ",\n";
  });
  out << "\n]}\n";
}

namespace {
// A text a spreadsheet would not take for a number, beginning with what
// makes it read a cell as a formula.
bool ReadAsFormula(const std::string& text) {
  if (text.empty() || std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos) return false;
  static const std::regex number(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)");
  return !std::regex_match(text, number);
}
}  // namespace

std::string CsvField(const std::string& field) {
  const std::string text = ReadAsFormula(field) ? "'" + field : field;
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

void WriteCsvReport(std::ostream& out, const CheckedReturns& checked) {
  out << "file,school_code,school_name,kind,verdict,type,message,cells,error,rule\r\n";
  checked.ForEach([&](const ReturnReport& report) {
    const std::string head = CsvField(report.file) + "," + CsvField(report.school_code) + "," +
                             CsvField(report.school_name) + "," + CsvField(report.kind) + "," +
                             VerdictName(report.verdict) + ",";
    const std::string error = "," + CsvField(report.error) + ",";
    if (report.failures.empty() && report.not_evaluated.empty() && report.not_applicable.empty())
      out << head << ",," << error << "\r\n";
    for (const Failure& failure : report.failures)
      out << head << CsvField(failure.type) << "," << CsvField(failure.message) << ","
          << CsvField(CellsText(failure.cells)) << error << "\r\n";
    for (const NotEvaluated& rule : report.not_evaluated)
      out << head << "not evaluated," << CsvField(rule.error) << "," << error
          << CsvField(rule.rule) << "\r\n";
    for (const NotApplicable& rule : report.not_applicable)
      out << head << "not applicable," << CsvField(rule.reason) << "," << error
          << CsvField(rule.rule) << "\r\n";
  });
  const Summary& summary = checked.Totals();
  if (summary.Partial())
    out << ",,,,partial,,Partial report: the check was interrupted after " << summary.returns << " of "
        << summary.total << " returns; the others were not checked.,,,\r\n";
}

std::string ReportPathProblem(const std::string& path) {
  if (!EndsWith(path, ".json") && !EndsWith(path, ".csv") && !EndsWith(path, ".html"))
    return "the report must be a .json, .csv or .html file: " + path;
  const std::string folder = win::AnsiToUtf8(win::ExtractFilePath(win::Utf8ToAnsi(path)));
  struct stat st {};
  if (!folder.empty() && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
    return "the folder of the report does not exist: " + folder;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return "the report would replace something that is not a regular file: " + path;
  return {};
}

void WriteReportFile(const std::string& path,
                     const std::function<void(std::ostream&, ReportFormat)>& write_report) {
  if (const std::string problem = ReportPathProblem(path); !problem.empty())
    throw std::runtime_error(problem);
  const ReportFormat format = EndsWith(path, ".json")  ? ReportFormat::Json
                              : EndsWith(path, ".csv") ? ReportFormat::Csv
                                                       : ReportFormat::Html;
  const bool written = win::WriteFile(win::Utf8ToAnsi(path), [&](const win::WritePiece& write) {
    PieceBuffer buffer(write);
    std::ostream out(&buffer);
    write_report(out, format);
    out.flush();
  });
  if (!written)
    throw std::runtime_error("the report cannot be written: " + path + ": " + win::GetLastErrorText());
}

void WriteReportFile(const std::string& path, const CheckedReturns& checked) {
  WriteReportFile(path, [&](std::ostream& out, ReportFormat format) {
    switch (format) {
      case ReportFormat::Json:
        WriteJsonReport(out, checked);
        break;
      case ReportFormat::Csv:
        WriteCsvReport(out, checked);
        break;
      case ReportFormat::Html:
        WriteHtmlReport(out, checked);
        break;
    }
  });
}

}  // namespace velmora::check
