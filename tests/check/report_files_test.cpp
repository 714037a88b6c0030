// The report files: the JSON form reads back as it was written, with its
// summary; the CSV form has one row per failure and per rule not evaluated
// (one for a return without either) with its fields quoted where they must
// be; the HTML page escapes what it shows and counts what the JSON counts;
// the reports kept on disk come back in the order of the files.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "host/check/html_report.h"
#include "host/check/report_files.h"
#include "tests/support/file_bytes.h"

namespace velmora::check {
namespace {

// A Content-Security-Policy hash source of a text, as a browser computes it
// (with another library than the page's writer).
std::string Sha256Source(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  unsigned char encoded[2 * EVP_MAX_MD_SIZE];
  const int length = EVP_EncodeBlock(encoded, digest, static_cast<int>(size));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length)) + "'";
}

std::vector<ReturnReport> Reports() {
  ReturnReport failed;
  failed.file = "returns/a,b.xlsx";
  failed.school_code = "11069";
  failed.school_name = "嵩山工学院";
  failed.kind = "基表1.xls";
  failed.verdict = Verdict::Failed;
  failed.failures = {{"强制", "合计\"不符\"", {{"基本情况", "G10"}, {"基本情况", "G11"}}},
                     {"提示", "line\nbreak", {}}};
  failed.error = "=(F1(JB1_2,SR02,8)==1)||填报数据只能为正整数,请检查填报的数据！18,4";
  ReturnReport broken;
  broken.file = "returns/broken.xlsx";
  broken.error = "cannot be opened";
  ReturnReport passed;
  passed.file = "returns/sub/c.xlsx";
  passed.kind = "基表1.xls";
  passed.verdict = Verdict::Passed;
  passed.rules = 3;
  passed.not_evaluated = {{"1-004", "除数为零"}, {"1-007", "<script>"}};
  return {failed, broken, passed};
}

// The reports added in reverse order: they come back in the files' order.
std::unique_ptr<CheckedReturns> Checked(const std::vector<ReturnReport>& reports,
                                        std::size_t total = 0) {
  auto checked = std::make_unique<CheckedReturns>(total ? total : reports.size());
  for (std::size_t i = reports.size(); i-- > 0;) checked->Add(i, reports[i]);
  return checked;
}

TEST(ReportFiles, JsonReadsBackWithItsSummary) {
  std::ostringstream out;
  WriteJsonReport(out, *Checked(Reports()));
  const nlohmann::json json = nlohmann::json::parse(out.str());
  EXPECT_EQ(json["summary"], nlohmann::json::parse(R"({"returns": 3, "passed": 1, "failed": 1,
      "errors": 1, "not_evaluated": 1, "rules_not_evaluated": 2, "empty_rule_file": 0,
      "total": 3, "partial": false, "by_kind": {
        "": {"returns": 1, "passed": 0, "failed": 0, "errors": 1},
        "基表1.xls": {"returns": 2, "passed": 1, "failed": 1, "errors": 0}}})"));
  const auto back = json["returns"].get<std::vector<ReturnReport>>();
  const auto original = Reports();
  ASSERT_EQ(back.size(), original.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].file, original[i].file);
    EXPECT_EQ(back[i].verdict, original[i].verdict);
    EXPECT_EQ(back[i].failures, original[i].failures);
    EXPECT_EQ(back[i].error, original[i].error);
    EXPECT_EQ(back[i].not_evaluated, original[i].not_evaluated);
  }
  EXPECT_EQ(json["returns"][2]["not_evaluated"][0],
            nlohmann::json({{"rule", "1-004"}, {"error", "除数为零"}}));
  EXPECT_TRUE(json["returns"][2]["error"].is_null());
  EXPECT_EQ(json["returns"][2]["passed"], true);
  EXPECT_EQ(json["returns"][0]["passed"], false);
}

TEST(ReportFiles, AnInterruptedCheckIsReportedAsPartial) {
  std::ostringstream out;
  WriteJsonReport(out, *Checked(Reports(), 10));
  const nlohmann::json json = nlohmann::json::parse(out.str());
  EXPECT_EQ(json["summary"]["partial"], true);
  EXPECT_EQ(json["summary"]["total"], 10);
  EXPECT_EQ(json["returns"].size(), 3u);
  std::ostringstream page;
  WriteHtmlReport(page, *Checked(Reports(), 10));
  EXPECT_NE(page.str().find("id=\"partial\""), std::string::npos);
  std::ostringstream csv;
  WriteCsvReport(csv, *Checked(Reports(), 10));
  const std::string last = ",,,,partial,,Partial report: the check was interrupted after 3 of 10 returns; the others were not checked.,,,\r\n";
  ASSERT_GE(csv.str().size(), last.size());
  EXPECT_EQ(csv.str().substr(csv.str().size() - last.size()), last);
  std::ostringstream whole;
  WriteCsvReport(whole, *Checked(Reports()));
  EXPECT_EQ(whole.str().find("partial"), std::string::npos);
}

// A text that a spreadsheet opening the CSV would take for a formula is
// shown as text (a leading apostrophe); numbers stay numbers.
TEST(ReportFiles, CsvFieldsThatWouldRunAsFormulasAreText) {
  const std::pair<std::string, std::string> cases[] = {
      {"=HYPERLINK(\"http://x\",\"学校\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"学校\"\")\""},
      {"=(F1(JB1_2)==1)", "'=(F1(JB1_2)==1)"},
      {"+1+1", "'+1+1"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"-5", "-5"},
      {"+3.25", "+3.25"},
      {"-1.5e3", "-1.5e3"},
      {"-", "'-"},
      {"a=b", "a=b"},
      {"11069", "11069"},
      {"", ""},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
}

TEST(ReportFiles, CsvHasARowPerFailureAndPerRuleNotEvaluated) {
  std::ostringstream out;
  WriteCsvReport(out, *Checked(Reports()));
  const std::string error =
      "\"'=(F1(JB1_2,SR02,8)==1)||填报数据只能为正整数,请检查填报的数据！18,4\"";
  EXPECT_EQ(out.str(),
            "file,school_code,school_name,kind,verdict,type,message,cells,error,rule\r\n"
            "\"returns/"
            "a,b.xlsx\",11069,嵩山工学院,基表1.xls,failed,强制,\"合计\"\"不符\"\"\",基本情况!G10 "
            "基本情况!G11," +
                error +
                ",\r\n"
                "\"returns/a,b.xlsx\",11069,嵩山工学院,基表1.xls,failed,提示,\"line\nbreak\",," +
                error +
                ",\r\n"
                "returns/broken.xlsx,,,,error,,,,cannot be opened,\r\n"
                "returns/sub/c.xlsx,,,基表1.xls,passed,not evaluated,除数为零,,,1-004\r\n"
                "returns/sub/c.xlsx,,,基表1.xls,passed,not evaluated,<script>,,,1-007\r\n");
}

// The numbers of the page as a program reads them: the element of id
// "count-NAME".
std::size_t PageCount(const std::string& page, const std::string& name) {
  std::smatch match;
  const std::regex pattern("id=\"count-" + name + "\">([0-9]+)<");
  if (!std::regex_search(page, match, pattern)) return static_cast<std::size_t>(-1);
  return std::stoul(match[1]);
}

TEST(ReportFiles, ThePageEscapesItsTextsAndCountsAsTheJson) {
  std::ostringstream out;
  WriteHtmlReport(out, *Checked(Reports()));
  const std::string page = out.str();
  EXPECT_EQ(PageCount(page, "returns"), 3u);
  EXPECT_EQ(PageCount(page, "passed"), 1u);
  EXPECT_EQ(PageCount(page, "failed"), 1u);
  EXPECT_EQ(PageCount(page, "errors"), 1u);
  EXPECT_EQ(PageCount(page, "not-evaluated"), 1u);
  EXPECT_NE(page.find("rule 1-004: 除数为零"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<script>\""), std::string::npos);
  EXPECT_NE(page.find("合计&quot;不符&quot;"), std::string::npos);
  EXPECT_NE(page.find("基本情况!G10 基本情况!G11"), std::string::npos);
  EXPECT_NE(page.find("<svg id=\"chart\""), std::string::npos);
  // Its own script and style are all it allows, by their hashes: no inline
  // script or style attribute a return's texts might bring runs or applies.
  std::smatch policy;
  ASSERT_TRUE(std::regex_search(page, policy, std::regex("Content-Security-Policy\" content=\"([^\"]*)\"")));
  EXPECT_EQ(policy[1].str().find("unsafe-inline"), std::string::npos) << policy[1];
  for (const auto& [element, directive] : {std::pair{"script", "script-src"}, std::pair{"style", "style-src"}}) {
    const std::string open = std::string("<") + element + ">", close = std::string("</") + element + ">";
    const std::size_t start = page.find(open) + open.size();
    ASSERT_NE(page.find(open), std::string::npos) << element;
    const std::string body = page.substr(start, page.find(close, start) - start);
    EXPECT_NE(policy[1].str().find(std::string(directive) + " " + Sha256Source(body)), std::string::npos)
        << element << ": " << policy[1];
  }
  EXPECT_EQ(page.find(" style=\""), std::string::npos);
  // Self-contained: nothing is fetched from anywhere.
  for (const char* outside : {"src=\"http", "href=\"http", "@import", "url("})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
}

TEST(ReportFiles, TheFileKindFollowsItsEndingAndTheFolderMustExist) {
  EXPECT_EQ(ReportPathProblem("r.json"), "");
  EXPECT_EQ(ReportPathProblem("R.CSV"), "");
  EXPECT_EQ(ReportPathProblem("/tmp/r.html"), "");
  EXPECT_NE(ReportPathProblem("r.txt"), "");
  EXPECT_NE(ReportPathProblem("json"), "");
  EXPECT_NE(ReportPathProblem("/nonexistent-folder/r.json").find("folder"), std::string::npos);
  EXPECT_NE(ReportPathProblem("/tmp/").find("must be"), std::string::npos);
  EXPECT_THROW(WriteReportFile("/nonexistent-folder/r.json", *Checked(Reports())),
               std::runtime_error);

  const std::string path = ::testing::TempDir() + "report_files_test.csv";
  WriteReportFile(path, *Checked(Reports()));
  std::ostringstream expected;
  WriteCsvReport(expected, *Checked(Reports()));
  EXPECT_EQ(velmora::testing::FileBytes(path), expected.str());
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace velmora::check
