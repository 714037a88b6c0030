// velmora sum end to end on returns made from the data set's samples: two
// schools of one kind added up cell by cell (a cell locked for one school
// adds the other's figure only, a switchable cell one school opened is
// open in the summary), the summary's identity and protection, and the
// summary validated as a county's return; failing, replaced and
// unsummable returns left out and named (exit 1), --include-failed; a
// folder of several kinds refused, one kind chosen; the report in every
// format and its page rendered by headless Chromium; what is refused before
// any return is read; Ctrl-C leaving no summary; returns saved as .xls
// adding up as their .xlsx form.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "excel/xlsx/model.h"
#include "tests/support/file_bytes.h"
#include "tests/support/browser_screenshot.h"
#include "tests/support/run_command.h"

namespace fs = std::filesystem;

namespace {

using Outcome = velmora::testing::CommandOutcome;

std::string Bytes(const std::string& path) { return velmora::testing::FileBytes(path); }

constexpr char kPassword[] = "Kq7vXr42ZpmLt";

class SumCli : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("VELMORA_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    bin_ = bin;
    if (!fs::exists(bin_ + "/samples/jb2_clean.xlsx") || !fs::exists(bin_ + "/velmora"))
      GTEST_SKIP() << "the samples or velmora are not built";
    char pattern[] = "/tmp/sum_cli.XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("VELMORA_REGISTRY", (dir_ + "/registry.xml").c_str(), 1);
    Run("install");
    fs::create_directories(dir_ + "/returns");
    out_ = dir_ + "/county.xlsx";
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  Outcome Run(const std::string& arguments) {
    return velmora::testing::RunCommand(bin_ + "/velmora " + arguments);
  }
  // A copy of a sample under returns/, changed by change.
  std::string Return(const std::string& sample, const std::string& name,
                     const std::function<void(xlsx::Workbook&)>& change = {}) {
    const std::string path = dir_ + "/returns/" + name;
    fs::copy_file(bin_ + "/samples/" + sample + ".xlsx", path);
    if (change) {
      auto book = xlsx::Workbook::Load(path);
      change(*book);
      book->Save(path);
    }
    return path;
  }
  static void School(xlsx::Workbook& book, const std::string& a40) {
    book.Sheet(1).SetValue(40, 1, xlsx::Value::Text(a40));
  }
  // 填报日期 of a return of base table 2 (O6).
  static void Date(xlsx::Workbook& book, const std::string& date) {
    book.Sheet(1).SetValue(6, 15, xlsx::Value::Text(date));
  }
  // Every figure a school typed (a number in an unlocked cell of a data sheet) times factor.
  static void Scale(xlsx::Workbook& book, double factor) {
    for (int n = 1; n <= 4; ++n) {
      xlsx::Worksheet& sheet = book.Sheet(n);
      std::vector<std::pair<int, int>> cells;
      sheet.ForEachCell([&](int row, int column, const xlsx::Cell& cell) {
        if (row != 40 && cell.value.type == xlsx::ValueType::Number && !sheet.Locked(row, column))
          cells.emplace_back(row, column);
      });
      for (const auto& [row, column] : cells)
        sheet.SetValue(row, column, xlsx::Value::Number(sheet.GetValue(row, column).number * factor));
    }
  }
  nlohmann::json Report(const std::string& path) {
    try {
      return nlohmann::json::parse(Bytes(path));
    } catch (const std::exception&) {
      ADD_FAILURE() << "no report " << path;
      return {};
    }
  }
  // The report's returns by file name under returns/.
  std::map<std::string, nlohmann::json> ByName(const nlohmann::json& report) {
    std::map<std::string, nlohmann::json> entries;
    for (const auto& entry : report["returns"])
      entries[fs::path(entry["file"].get<std::string>()).filename().string()] = entry;
    return entries;
  }

  std::string bin_, dir_, out_;
};

// What a figure cell of a return adds: its number when the cell is open, else 0.
double Adds(const xlsx::Workbook& book, int sheet, int row, int column) {
  const xlsx::Value value = book.Sheet(sheet).GetValue(row, column);
  if (value.type != xlsx::ValueType::Number || book.Sheet(sheet).Locked(row, column)) return 0;
  return value.number;
}

TEST_F(SumCli, TwoSchoolsAreAddedUpCellByCellAndTheSummaryValidatesAsACountys) {
  // School A as the sample has it; school B with every figure doubled, the
  // 完全中学 note's cell G25 opened and typed, and 工会经费 of 教育事业支出
  // (经费支出 J11, read by no rule) locked with its figure left in it.
  const std::string a = Return("jb2_clean", "a.xlsx");
  const std::string b = Return("jb2_clean", "b.xlsx", [](xlsx::Workbook& book) {
    School(book, "2010|41018100|21|414|30234|巩义市南山口学校|巩义市教育体育局|河南省巩义市");
    Scale(book, 2);
    book.Sheet(1).SetLocked(25, 7, false);
    book.Sheet(1).SetValue(25, 7, xlsx::Value::Number(40));
    book.Sheet(3).SetLocked(11, 10, true);
  });
  const std::string report = dir_ + "/report.json";
  const Outcome sum = Run("sum " + dir_ + "/returns --out " + out_ + " --report " + report);
  ASSERT_EQ(sum.status, 0) << sum.out;
  EXPECT_NE(sum.out.find("2 included, 0 left out"), std::string::npos) << sum.out;

  const auto school_a = xlsx::Workbook::Load(a), school_b = xlsx::Workbook::Load(b);
  const auto county = xlsx::Workbook::Load(out_);
  int figures = 0;
  for (int n = 1; n <= 4; ++n) {
    county->Sheet(n).ForEachCell([&](int row, int column, const xlsx::Cell& cell) {
      if (row == 40 || cell.value.type != xlsx::ValueType::Number) return;
      ++figures;
      EXPECT_NEAR(cell.value.number, Adds(*school_a, n, row, column) + Adds(*school_b, n, row, column), 1e-6)
          << "sheet " << n << " " << xlsx::CellName(row, column);
    });
    EXPECT_TRUE(county->Sheet(n).protection().sheet) << n;
    EXPECT_TRUE(county->Sheet(n).protection().Verify(kPassword)) << n;
  }
  EXPECT_GT(figures, 100);
  // The cell B locked adds A's figure only; G25, open in B, is open and holds B's.
  EXPECT_EQ(county->Sheet(3).GetValue(11, 10).number, 135.6);
  EXPECT_FALSE(county->Sheet(3).Locked(11, 10));
  EXPECT_EQ(county->Sheet(1).GetValue(25, 7).number, 40);
  EXPECT_FALSE(county->Sheet(1).Locked(25, 7));
  // Note 5's K29 (for 党校 and the like) is open in neither: locked and grey.
  EXPECT_TRUE(county->Sheet(1).Locked(29, 11));
  EXPECT_EQ(county->Sheet(1).ColorIndex(29, 11), 15);
  // 学杂费, locked for both (九年一贯制学校 charge none), stays locked.
  EXPECT_TRUE(county->Sheet(2).Locked(18, 3));

  // Who the summary is of: the county where a school's identity stands.
  const xlsx::Worksheet& first = county->Sheet(1);
  EXPECT_EQ(first.GetValue(40, 1).text, "2010|41018100|汇总|汇总|汇总|河南省巩义市|2所学校|河南省巩义市");
  EXPECT_EQ(first.GetValue(40, 5).text, "基表2.xls");
  EXPECT_EQ(first.GetValue(40, 20).text, "2010");
  EXPECT_TRUE(first.GetValue(40, 2).empty());
  for (const auto& [column, row, text] : {std::tuple{4, 4, "汇总"}, {8, 4, "河南省巩义市（2所学校）"},
                                          {15, 4, "地方教育部门办学"}, {4, 5, "41018100"},
                                          {8, 5, "河南省巩义市"}, {15, 5, "九年一贯制学校"}})
    EXPECT_EQ(first.GetValue(row, column).text, text) << xlsx::CellName(row, column);
  EXPECT_FALSE(first.GetValue(6, 15).text.empty());  // today's date

  // The report: both included, the summary's own check passed with the
  // rules about a school's own codes set apart.
  const nlohmann::json json = Report(report);
  EXPECT_EQ(json["summary"]["included"], 2);
  EXPECT_EQ(json["summary"]["check"]["verdict"], "passed");
  EXPECT_EQ(json["summary"]["county"]["region_code"], "41018100");

  // velmora validate on the summary: every figure rule passes; the rules
  // about a school's own codes are listed as not applying to a county.
  const Outcome validate = Run("validate --json " + out_);
  EXPECT_EQ(validate.status, 0) << validate.out;
  const nlohmann::json result = nlohmann::json::parse(validate.out.substr(validate.out.find('{')));
  EXPECT_TRUE(result["rows"].empty()) << result.dump(2);
  std::vector<std::string> not_applicable;
  for (const auto& rule : result["not_applicable"]) not_applicable.push_back(rule["rule"]);
  EXPECT_EQ(not_applicable,
            (std::vector<std::string>{"2-016", "2-026", "2-027", "2-028", "2-050", "2-051", "2-052"}));
  EXPECT_EQ(json["summary"]["check"]["not_applicable"].size(), not_applicable.size());
  EXPECT_EQ(result["flag"], "ok");
}

TEST_F(SumCli, FailingReplacedAndUnsummableReturnsAreLeftOutAndNamed) {
  Return("jb2_clean", "a.xlsx");
  // An earlier return of the same school, with a figure it has since corrected.
  Return("jb2_clean", "a_earlier.xlsx", [](xlsx::Workbook& book) {
    Date(book, "2011-1-10");
    book.Sheet(3).SetValue(11, 10, xlsx::Value::Number(999));
  });
  // Another school whose 收入总计 no longer adds up: a "强制" failure, its figures all numbers.
  Return("jb2_clean", "failing.xlsx", [](xlsx::Workbook& book) {
    School(book, "2010|41018100|21|414|30300|巩义市东区学校|巩义市教育体育局|河南省巩义市");
    book.Sheet(2).SetValue(10, 3, xlsx::Value::Number(9481.7));
  });
  // The sample with mistakes as a third school: a figure typed as text.
  Return("jb2_mistakes", "mistakes.xlsx", [](xlsx::Workbook& book) {
    School(book, "2010|41018100|21|414|30301|巩义市西区学校|巩义市教育体育局|河南省巩义市");
  });
  std::ofstream(dir_ + "/returns/broken.xlsx") << "no workbook";

  const std::string report = dir_ + "/report.json";
  Outcome sum = Run("sum " + dir_ + "/returns --out " + out_ + " --report " + report);
  EXPECT_EQ(sum.status, 1) << sum.out;
  auto entries = ByName(Report(report));
  ASSERT_EQ(entries.size(), 5u);
  struct Expected {
    const char* file;
    const char* standing;
    const char* reason;  // a part of the reason
  } expected[] = {
      {"a.xlsx", "included", ""},
      {"a_earlier.xlsx", "left out", "replaced by "},
      {"failing.xlsx", "left out", "failed: 2 强制 rules, the first: 表2-2"},
      {"mistakes.xlsx", "left out", "failed"},
      {"broken.xlsx", "left out", "could not be checked: cannot be opened"},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.file);
    EXPECT_EQ(entries[e.file]["standing"], e.standing);
    EXPECT_NE(entries[e.file]["reason"].get<std::string>().find(e.reason), std::string::npos)
        << entries[e.file]["reason"];
    // Each left-out return is named on the terminal too.
    if (std::string(e.standing) == "left out") {
      EXPECT_NE(sum.out.find(e.file), std::string::npos) << sum.out;
    }
  }
  EXPECT_NE(entries["a_earlier.xlsx"]["reason"].get<std::string>().find("填报日期 2011-1-20, this one's 2011-1-10"),
            std::string::npos);
  const auto county = xlsx::Workbook::Load(out_);
  EXPECT_EQ(county->Sheet(3).GetValue(11, 10).number, 135.6);  // the later return's figure
  EXPECT_EQ(county->Sheet(1).GetValue(40, 1).text, "2010|41018100|汇总|汇总|汇总|河南省巩义市|1所学校|河南省巩义市");

  // --include-failed adds the failing school, and says so; the mistaken one
  // still cannot be added: a figure cell holds text.
  fs::remove(out_);
  sum = Run("sum " + dir_ + "/returns --include-failed --region 41018100 --name 巩义市 --out " + out_ + " --report " +
            report);
  EXPECT_EQ(sum.status, 1) << sum.out;
  const nlohmann::json json = Report(report);
  entries = ByName(json);
  EXPECT_EQ(entries["failing.xlsx"]["standing"], "included");
  EXPECT_EQ(entries["failing.xlsx"]["reason"], "failed, included as asked (--include-failed)");
  EXPECT_EQ(entries["mistakes.xlsx"]["standing"], "left out");
  EXPECT_NE(entries["mistakes.xlsx"]["reason"].get<std::string>().find("经费支出!C13 holds \"5860元\", which is no number"),
            std::string::npos)
      << entries["mistakes.xlsx"]["reason"];
  EXPECT_EQ(json["summary"]["include_failed"], true);
  EXPECT_EQ(json["summary"]["failed_included"], 1);
  // The failing school's figures do not add up, and neither do the county's.
  EXPECT_EQ(json["summary"]["check"]["verdict"], "failed");
  const auto with_failed = xlsx::Workbook::Load(out_);
  EXPECT_EQ(with_failed->Sheet(1).GetValue(40, 1).text,
            "2010|41018100|汇总|汇总|汇总|巩义市|2所学校，含未通过校验的1所|河南省巩义市");
  EXPECT_EQ(with_failed->Sheet(1).GetValue(4, 8).text, "巩义市（2所学校，含未通过校验的1所）");
}

TEST_F(SumCli, SeveralKindsAreRefusedUntilOneIsChosen) {
  Return("jb1_clean", "jb1.xlsx");
  Return("jb2_clean", "jb2.xlsx");
  Outcome sum = Run("sum " + dir_ + "/returns --out " + out_);
  EXPECT_EQ(sum.status, 2) << sum.out;
  EXPECT_NE(sum.out.find("the returns are of several kinds: 基表1.xls (1), 基表2.xls (1); choose one with --kind N"),
            std::string::npos)
      << sum.out;
  EXPECT_FALSE(fs::exists(out_));

  sum = Run("sum " + dir_ + "/returns --kind 1 --out " + out_);
  EXPECT_EQ(sum.status, 0) << sum.out;  // the other kind's return is no school left out of this one
  EXPECT_NE(sum.out.find("set apart"), std::string::npos) << sum.out;
  EXPECT_EQ(xlsx::Workbook::Load(out_)->Sheet(1).GetValue(40, 5).text, "基表1.xls");

  // Run again in the same folder with the summary in it: the summary is a
  // county's, set apart, not added.
  const std::string again = dir_ + "/returns/county.xlsx";
  fs::copy_file(out_, again);
  sum = Run("sum " + dir_ + "/returns --kind 1 --out " + again);
  EXPECT_EQ(sum.status, 0) << sum.out;
  EXPECT_NE(sum.out.find("a county's summary, not a school's return"), std::string::npos) << sum.out;
  EXPECT_NE(sum.out.find("1所学校"), std::string::npos) << sum.out;
  // Nothing else of the paths is replaced by a summary.
  sum = Run("sum " + dir_ + "/returns --kind 1 --out " + dir_ + "/returns/jb1.xlsx");
  EXPECT_EQ(sum.status, 2) << sum.out;
  EXPECT_NE(sum.out.find("would replace the return"), std::string::npos) << sum.out;
}

TEST_F(SumCli, WhatIsRefusedBeforeAnyReturnIsRead) {
  Return("jb2_clean", "a.xlsx");
  struct Case {
    std::string arguments, message;
  } cases[] = {
      {"--out " + dir_ + "/county.xls", "the summary must be an .xlsx file"},
      {"--out " + dir_ + "/missing/county.xlsx", "the folder of the summary does not exist"},
      {"--out " + dir_ + "/returns", "the summary must be an .xlsx file"},
      {"--out " + out_ + " --report " + dir_ + "/missing/r.json", "the folder of the report does not exist"},
      {"--out " + out_ + " --region 4101", "--region must be an 8-digit region code"},
      {"--out " + out_ + " --name 'a|b'", "--name must not hold"},
  };
  for (const Case& c : cases) {
    const Outcome sum = Run("sum " + dir_ + "/returns " + c.arguments);
    EXPECT_EQ(sum.status, 2) << c.arguments << "\n" << sum.out;
    EXPECT_NE(sum.out.find(c.message), std::string::npos) << sum.out;
  }
  EXPECT_FALSE(fs::exists(out_));
  // A return from elsewhere, left out as such when the county is given.
  const Outcome sum = Run("sum " + dir_ + "/returns --region 41020000 --out " + out_);
  EXPECT_EQ(sum.status, 2) << sum.out;
  EXPECT_NE(sum.out.find("its region 41018100 is not in the county's (4102…)"), std::string::npos) << sum.out;
}

long PageCount(const std::string& page, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(page, match, std::regex("id=\"count-" + name + "\">([0-9]+)<"))) return -1;
  return std::stol(match[1]);
}

// The report in its three formats, and the page rendered by headless
// Chromium (build/sum_report_page.png, to be looked at).
TEST_F(SumCli, TheReportInEveryFormatAndThePageInABrowser) {
  Return("jb2_clean", "a.xlsx");
  for (int i = 0; i < 11; ++i)
    Return("jb2_clean", "school" + std::to_string(i) + ".xlsx", [i](xlsx::Workbook& book) {
      School(book, "2010|41018100|21|414|302" + std::to_string(40 + i) + "|巩义市第" + std::to_string(i + 1) +
                       "小学|巩义市教育体育局|河南省巩义市");
      Scale(book, 2 + i);
    });
  Return("jb2_mistakes", "mistakes.xlsx", [](xlsx::Workbook& book) {
    School(book, "2010|41018100|21|414|30299|巩义市西区学校|巩义市教育体育局|河南省巩义市");
  });
  Return("jb3_clean", "jb3.xlsx");
  const std::string page_file = dir_ + "/report.html", csv_file = dir_ + "/report.csv", json_file = dir_ + "/r.json";
  for (const std::string& report : {json_file, csv_file, page_file}) {
    const Outcome sum = Run("sum --kind 2 " + dir_ + "/returns --out " + out_ + " --report " + report);
    EXPECT_EQ(sum.status, 1) << sum.out;
  }
  const nlohmann::json json = Report(json_file);
  EXPECT_EQ(json["summary"]["included"], 12) << json["returns"].dump(1);
  EXPECT_EQ(json["summary"]["left_out"], 1);
  EXPECT_EQ(json["summary"]["set_apart"], 1);
  ASSERT_EQ(json["totals"].size(), 4u);
  EXPECT_EQ(json["totals"][0]["sheet"], "基本情况");
  const auto& largest = json["largest"];
  ASSERT_EQ(largest.size(), 6u);
  EXPECT_EQ(largest[0]["id"], "RY04");
  EXPECT_EQ(largest[0]["schools"].size(), 10u);
  EXPECT_EQ(largest[0]["others"]["schools"], 2);

  const std::string csv = Bytes(csv_file);
  EXPECT_EQ(csv.rfind("part,file,school_code,school_name,kind,verdict,reason,sheet,figure,name,cell,value,schools\r\n", 0), 0u);
  EXPECT_NE(csv.find("\r\nleft out,"), std::string::npos);
  EXPECT_NE(csv.find("\r\ntotal,,,,,,,基本情况,RY04,"), std::string::npos);

  const std::string page = Bytes(page_file);
  for (const auto& [id, key] : {std::pair{"included", "included"}, {"left-out", "left_out"}, {"set-apart", "set_apart"}})
    EXPECT_EQ(PageCount(page, id), json["summary"][key].get<long>()) << id;
  EXPECT_EQ(PageCount(page, "returns"), 14);
  EXPECT_NE(page.find("<svg id=\"largest-RY04\""), std::string::npos);
  EXPECT_EQ(page.find("src="), std::string::npos);  // nothing loaded from elsewhere
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);

  if (!velmora::testing::ChromiumInstalled()) GTEST_SKIP() << "chromium is not installed";
  const std::string png = bin_ + "/../sum_report_page.png";
  fs::remove(png);
  const Outcome browser = velmora::testing::BrowserScreenshot(page_file, png, dir_ + "/chromium", 1280, 3000);
  EXPECT_EQ(browser.status, 0) << browser.out;
  ASSERT_TRUE(fs::exists(png)) << browser.out;
  EXPECT_GT(fs::file_size(png), 20000u);  // a drawn page, not a blank one
}

// Ctrl-C (SIGINT to the whole process group, as the terminal sends it)
// stops the run: no summary is written, and one already there is left as it was.
TEST_F(SumCli, AnInterruptedRunLeavesNoSummary) {
  for (int i = 0; i < 400; ++i) Return("jb2_clean", std::to_string(i) + ".xlsx");
  std::ofstream(out_) << "the summary of last year";
  const Outcome outcome = velmora::testing::RunCommand("(setsid " + bin_ + "/velmora sum --jobs 1 --out " + out_ +
                                                       " " + dir_ + "/returns & sleep 1; kill -INT -$!; wait $!)");
  EXPECT_EQ(outcome.status, 2) << outcome.out;
  EXPECT_NE(outcome.out.find("interrupted; nothing written"), std::string::npos) << outcome.out;
  EXPECT_EQ(Bytes(out_), "the summary of last year");
}

#ifdef XLS_SAMPLES_DIR
// A return saved in the legacy format is read by the stand-in's reader,
// which reads the cells' values but not their locks: it adds up as its
// .xlsx form, its cells open or locked as the add-in locks them for the
// school's codes. The summaries of each kind's sample in both formats are
// the same cell for cell, lock for lock, and pass their check.
TEST_F(SumCli, ReturnsSavedAsXlsAddUpAsTheirXlsxForm) {
  for (const std::string sample : {"jb1_clean", "jb2_clean", "jb3_clean"}) {
    SCOPED_TRACE(sample);
    std::map<std::string, std::unique_ptr<xlsx::Workbook>> summaries;
    for (const std::string format : {"xls", "xlsx"}) {
      const std::string folder = dir_ + "/" + sample + "-" + format;
      fs::create_directories(folder);
      fs::copy_file(format == "xls" ? XLS_SAMPLES_DIR "/" + sample + ".xls" : bin_ + "/samples/" + sample + ".xlsx",
                    folder + "/" + sample + "." + format);
      const Outcome sum = Run("sum " + folder + " --out " + folder + ".xlsx");
      ASSERT_EQ(sum.status, 0) << sum.out;
      EXPECT_NE(sum.out.find("1 included, 0 left out"), std::string::npos) << sum.out;
      EXPECT_NE(sum.out.find("checked: passed"), std::string::npos) << sum.out;
      summaries[format] = xlsx::Workbook::Load(folder + ".xlsx");
    }
    int figures = 0;
    for (int n = 1; n <= 4; ++n) {
      const xlsx::Worksheet& from_xls = summaries["xls"]->Sheet(n);
      const xlsx::Worksheet& from_xlsx = summaries["xlsx"]->Sheet(n);
      from_xlsx.ForEachCell([&](int row, int column, const xlsx::Cell& cell) {
        const std::string where = "sheet " + std::to_string(n) + " " + xlsx::CellName(row, column);
        const xlsx::Value value = from_xls.GetValue(row, column);
        EXPECT_EQ(value.type, cell.value.type) << where;
        EXPECT_EQ(value.number, cell.value.number) << where;
        EXPECT_EQ(value.text, cell.value.text) << where;
        EXPECT_EQ(from_xls.Locked(row, column), from_xlsx.Locked(row, column)) << where;
        if (cell.value.type == xlsx::ValueType::Number && cell.value.number != 0 && !from_xlsx.Locked(row, column))
          ++figures;
      });
    }
    EXPECT_GT(figures, 20);
  }
}
#endif

}  // namespace
