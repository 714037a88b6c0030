// velmora check end to end on returns made from the data set's samples: a
// folder of clean, mistaken and broken returns checked by two workers and
// its report; the verdicts against velmora validate's; the returns' bytes
// left alone; --write flagging as the validate command does; the exit
// statuses.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <array>
#include <functional>
#include <regex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "excel/xlsx/model.h"
#include "tests/support/browser_screenshot.h"
#include "tests/support/run_command.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

using Outcome = velmora::testing::CommandOutcome;

std::string Bytes(const std::string& path) { return velmora::testing::FileBytes(path); }

class CheckCli : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("VELMORA_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    bin_ = bin;
    if (!fs::exists(bin_ + "/samples/jb1_clean.xlsx") || !fs::exists(bin_ + "/velmora"))
      GTEST_SKIP() << "the samples or velmora are not built";
    char pattern[] = "/tmp/check_cli.XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("VELMORA_REGISTRY", (dir_ + "/registry.xml").c_str(), 1);
    Run("install");
    fs::create_directories(dir_ + "/returns/sub");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  Outcome Run(const std::string& arguments) {
    return velmora::testing::RunCommand(bin_ + "/velmora " + arguments);
  }
  // A copy of a sample under returns/, as name (which may name a subfolder).
  std::string Sample(const std::string& sample, const std::string& name) {
    const std::string path = dir_ + "/returns/" + name;
    fs::copy_file(bin_ + "/samples/" + sample + ".xlsx", path);
    return path;
  }
  // A copy of a sample with one cell changed.
  std::string Changed(const std::string& sample, const std::string& name, int sheet, int row,
                      int column, const xlsx::Value& value) {
    const std::string path = Sample(sample, name);
    auto book = xlsx::Workbook::Load(path);
    book->Sheet(sheet).SetValue(row, column, value);
    book->Save(path);
    return path;
  }
  // The broken returns of the issue and a clean one in a subfolder.
  void BrokenReturns() {
    std::ofstream(dir_ + "/returns/not_a_workbook.xlsx") << "PK? no, just text\n";
    Changed("jb1_clean", "no_a40.xlsx", 1, 40, 1, xlsx::Value::Text(""));
    // Fixed assets reduced by -3200 (sheet 4, E12): no rule fails before the run stops there.
    Changed("jb1_clean", "negative.xlsx", 4, 12, 5, xlsx::Value::Number(-3200));
    Sample("jb3_clean", "sub/jb3_clean.xlsx");
  }
  // A copy of velmora's rule set in rules/, 1.txt changed by change.
  std::string Rules(const std::function<void(std::string&)>& change) {
    const std::string rules = dir_ + "/rules";
    fs::create_directories(rules);
    // Not the edit locks another test's lint holds on the templates for a moment.
    for (const auto& entry : fs::directory_iterator(bin_))
      if (entry.is_regular_file() && !entry.path().string().ends_with(".so") &&
          !entry.path().string().ends_with(".dll") && entry.path().filename() != "velmora" &&
          !entry.path().filename().string().starts_with(".~lock."))
        fs::copy_file(entry.path(), rules + "/" + entry.path().filename().string());
    std::string first = Bytes(rules + "/1.txt");
    change(first);
    std::ofstream(rules + "/1.txt", std::ios::binary | std::ios::trunc) << first;
    return rules;
  }
  nlohmann::json Check(const std::string& options, int expected_status) {
    const std::string report = dir_ + "/report.json";
    const Outcome outcome = Run("check " + options + " --report " + report);
    EXPECT_EQ(outcome.status, expected_status) << outcome.out;
    try {
      return nlohmann::json::parse(Bytes(report));
    } catch (const std::exception&) {
      ADD_FAILURE() << outcome.out;
      return {};
    }
  }
  // The report's entries by file name relative to returns/.
  std::map<std::string, nlohmann::json> ByName(const nlohmann::json& report) {
    std::map<std::string, nlohmann::json> entries;
    for (const auto& entry : report["returns"])
      entries[fs::relative(entry["file"].get<std::string>(), dir_ + "/returns").string()] = entry;
    return entries;
  }

  std::string bin_, dir_;
};

TEST_F(CheckCli, AFolderOfReturnsIsReportedFileByFile) {
  Sample("jb1_clean", "jb1_clean.xlsx");
  Sample("jb2_mistakes", "jb2_mistakes.xlsx");
  BrokenReturns();
  const nlohmann::json report = Check("--jobs 2 " + dir_ + "/returns", 2);
  for (const auto& [key, value] :
       {std::pair{"returns", 6}, {"passed", 2}, {"failed", 1}, {"errors", 3}, {"not_evaluated", 0}})
    EXPECT_EQ(report["summary"][key], value) << key;
  EXPECT_EQ(report["summary"]["partial"], false);
  auto entries = ByName(report);
  ASSERT_EQ(entries.size(), 6u) << report.dump(2);

  struct Expected {
    const char* file;
    const char* verdict;
    const char* code;
    const char* name;
    const char* kind;
    const char* error;  // a part of the error; "" for none
  } expected[] = {
      {"jb1_clean.xlsx", "passed", "11069", "嵩山工学院", "基表1.xls", ""},
      {"sub/jb3_clean.xlsx", "passed", "12811", "南粤理工学院", "基表3.xls", ""},
      {"jb2_mistakes.xlsx", "failed", "30233", "巩义市北山口学校", "基表2.xls",
       "填报数据只能为正整数,请检查填报的数据！13,3"},
      {"not_a_workbook.xlsx", "error", "", "", "", "cannot be opened"},
      {"no_a40.xlsx", "error", "", "", "", "A40 is empty"},
      {"negative.xlsx", "error", "11069", "嵩山工学院", "基表1.xls",
       "填报数据只能为正整数,请检查填报的数据！12,5"},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.file);
    const nlohmann::json& entry = entries[e.file];
    EXPECT_EQ(entry["verdict"], e.verdict);
    EXPECT_EQ(entry["passed"], std::string(e.verdict) == "passed");
    EXPECT_EQ(entry["school_code"], e.code);
    EXPECT_EQ(entry["school_name"], e.name);
    EXPECT_EQ(entry["kind"], e.kind);
    if (*e.error) {
      ASSERT_TRUE(entry["error"].is_string()) << entry.dump(2);
      EXPECT_NE(entry["error"].get<std::string>().find(e.error), std::string::npos)
          << entry["error"];
    } else {
      EXPECT_TRUE(entry["error"].is_null()) << entry.dump(2);
      EXPECT_TRUE(entry["failures"].empty());
    }
  }
  const nlohmann::json& failures = entries["jb2_mistakes.xlsx"]["failures"];
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[1]["cells"], nlohmann::json::parse(R"([{"sheet": "经费收入", "ref": "C10"},
      {"sheet": "经费收入", "ref": "D10"}, {"sheet": "经费收入", "ref": "E10"}])"));
}

TEST_F(CheckCli, VerdictsAreTheValidateCommands) {
  const std::map<int, std::string> verdict_of_status = {{0, "passed"}, {1, "failed"}, {2, "error"}};
  std::vector<std::string> samples;
  for (const char* kind : {"jb1", "jb2", "jb3"})
    for (const char* sample : {"_clean", "_mistakes"})
      samples.push_back(std::string(kind) + sample);
  for (const std::string& sample : samples) Sample(sample, sample + ".xlsx");
  Changed("jb2_clean", "negative.xlsx", 2, 12, 3, xlsx::Value::Number(-1));
  samples.push_back("negative");
  // A school code that is no code: its rule is given up, and the return
  // does not pass.
  Changed("jb1_clean", "no_code.xlsx", 1, 40, 1,
          xlsx::Value::Text("2010|41010200|21|112|99999 Or 15000|嵩山工学院|河南省教育厅|河南省郑州市中原区"));
  samples.push_back("no_code");
  const auto checked = ByName(Check(dir_ + "/returns", 2));

  for (const std::string& sample : samples) {
    SCOPED_TRACE(sample);
    const std::string copy = dir_ + "/" + sample + ".xlsx";
    fs::copy_file(dir_ + "/returns/" + sample + ".xlsx", copy);
    const Outcome validated = Run("validate --json " + copy);
    const nlohmann::json result = nlohmann::json::parse(validated.out);
    const nlohmann::json& entry = checked.at(sample + ".xlsx");
    EXPECT_EQ(entry["verdict"], verdict_of_status.at(validated.status));
    ASSERT_EQ(entry["failures"].size(), result["rows"].size());
    for (std::size_t i = 0; i < result["rows"].size(); ++i) {
      EXPECT_EQ(entry["failures"][i]["type"], result["rows"][i]["type"]);
      EXPECT_EQ(entry["failures"][i]["message"], result["rows"][i]["message"]);
      EXPECT_EQ(entry["failures"][i]["cells"], result["rows"][i]["cells"]);
    }
    // The message box of a stopped run is the check's error.
    for (const auto& message : result["messages"]) {
      if (message != "提示：交验全部通过！") {
        EXPECT_EQ(entry["error"], message);
      }
    }
  }
}

TEST_F(CheckCli, ReturnsAreLeftUntouchedUnlessWriteIsGiven) {
  const std::vector<std::string> files = {
      Sample("jb1_clean", "a.xlsx"), Sample("jb3_mistakes", "b.xlsx"),
      Changed("jb2_mistakes", "flagged.xlsx", 1, 40, 2, xlsx::Value::Text("ok"))};
  std::vector<std::string> before;
  for (const std::string& file : files) before.push_back(Bytes(file));
  Check("--jobs 2 " + dir_ + "/returns", 1);
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(Bytes(files[i]), before[i]) << files[i];

  // With --write: the clean return flagged "ok" and protected as the validate
  // command leaves it; a failing one loses the "ok" it had.
  Check("--write " + dir_ + "/returns", 1);
  const std::string validated = dir_ + "/validated.xlsx";
  fs::copy_file(bin_ + "/samples/jb1_clean.xlsx", validated);
  EXPECT_EQ(Run("validate " + validated).status, 0);
  const auto by_validate = xlsx::Workbook::Load(validated);
  const auto by_check = xlsx::Workbook::Load(files[0]);
  EXPECT_EQ(by_check->Sheet(1).GetValue(40, 2).text, "ok");
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(by_check->Sheet(n).IsProtected(), by_validate->Sheet(n).IsProtected());
    for (int row = 10; row <= 20; ++row)
      EXPECT_EQ(by_check->Sheet(n).ColorIndex(row, 7), by_validate->Sheet(n).ColorIndex(row, 7));
  }
  EXPECT_EQ(xlsx::Workbook::Load(files[1])->Sheet(1).GetValue(40, 2).text, "");
  EXPECT_EQ(xlsx::Workbook::Load(files[2])->Sheet(1).GetValue(40, 2).text, "");
}

// A check that does not write takes no edit lock: its workers, even those
// stopped at the time limit, leave none beside the returns (a lock file
// there would make LibreOffice open the return read-only).
TEST_F(CheckCli, AReadOnlyCheckLeavesNoLock) {
  for (int i = 0; i < 6; ++i) Sample(i % 2 ? "jb1_clean" : "jb2_mistakes", std::to_string(i) + ".xlsx");
  const nlohmann::json report = Check("--jobs 2 --time-limit 0.001 " + dir_ + "/returns", 2);
  EXPECT_EQ(report["returns"].size(), 6u);
  for (const auto& entry : fs::recursive_directory_iterator(dir_ + "/returns"))
    EXPECT_EQ(entry.path().filename().string().rfind(".~lock.", 0), std::string::npos) << entry.path();
}

// One worker opens both: the first must be closed before the second of the
// same name can be opened.
TEST_F(CheckCli, ReturnsOfTheSameNameInDifferentFoldersAreEachChecked) {
  fs::create_directories(dir_ + "/returns/other");
  Sample("jb1_mistakes", "sub/school.xlsx");
  Sample("jb2_clean", "other/school.xlsx");
  const auto entries = ByName(Check("--jobs 1 " + dir_ + "/returns", 1));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.at("sub/school.xlsx")["verdict"], "failed");
  EXPECT_EQ(entries.at("other/school.xlsx")["verdict"], "passed");
  EXPECT_EQ(entries.at("other/school.xlsx")["school_code"], "30233");
}

TEST_F(CheckCli, ExitStatusAndCsvReport) {
  Sample("jb1_clean", "a.xlsx");
  EXPECT_EQ(Run("check " + dir_ + "/returns").status, 0);
  const std::string mistakes = Sample("jb1_mistakes", "sub/b.xlsx");
  EXPECT_EQ(Run("check " + dir_ + "/returns").status, 1);
  EXPECT_EQ(Run("check " + dir_ + "/returns/a.xlsx " + dir_ + "/missing.xlsx").status, 2);
  EXPECT_EQ(Run("check " + dir_ + "/empty-folder-that-is-not-there/").status, 2);
  EXPECT_EQ(Run("check --report " + dir_ + "/r.txt " + dir_ + "/returns").status, 2);

  const Outcome csv = Run("check --jobs 2 --report " + dir_ + "/r.csv " + dir_ + "/returns");
  EXPECT_EQ(csv.status, 1) << csv.out;
  std::istringstream rows(Bytes(dir_ + "/r.csv"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(rows, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << Bytes(dir_ + "/r.csv");  // header, a.xlsx, two failures of b.xlsx
  EXPECT_EQ(lines[0], "file,school_code,school_name,kind,verdict,type,message,cells,error,rule\r");
  EXPECT_EQ(lines[1], dir_ + "/returns/a.xlsx,11069,嵩山工学院,基表1.xls,passed,,,,,\r");
  EXPECT_TRUE(lines[2].starts_with(mistakes + ",11069,嵩山工学院,基表1.xls,failed,强制,"))
      << lines[2];
  EXPECT_NE(lines[2].find(",基本情况!G10 基本情况!G11 "), std::string::npos) << lines[2];
}

// The verdict is the run's, with --write too, when B40 cannot be written
// (locked on the protected first sheet): validate and check agree.
TEST_F(CheckCli, AReturnWithALockedFlagGetsTheValidateCommandsVerdict) {
  std::vector<std::string> files;
  for (const char* sample : {"jb1_clean", "jb2_mistakes"}) {
    const std::string path = Sample(sample, std::string(sample) + ".xlsx");
    auto book = xlsx::Workbook::Load(path);
    book->Sheet(1).SetLocked(40, 2, true);
    book->Save(path);
    files.push_back(path);
  }
  for (const std::string& options : {std::string(), std::string("--write ")}) {
    SCOPED_TRACE(options);
    const auto entries = ByName(Check(options + dir_ + "/returns", 1));
    EXPECT_EQ(entries.at("jb1_clean.xlsx")["verdict"], "passed") << entries.at("jb1_clean.xlsx");
    EXPECT_EQ(entries.at("jb2_mistakes.xlsx")["verdict"], "failed");
  }
  const std::string copy = dir_ + "/copy.xlsx";
  fs::copy_file(files[0], copy);
  EXPECT_EQ(Run("validate " + copy).status, 0);
}

// What cannot work is refused before any return is checked (or, with
// --write, changed): a report in a folder that does not exist.
TEST_F(CheckCli, AReportIntoAMissingFolderIsRefusedFirst) {
  const std::string file = Sample("jb1_clean", "a.xlsx");
  const std::string before = Bytes(file);
  const Outcome outcome =
      Run("check --write --report " + dir_ + "/no/such/folder/r.json " + dir_ + "/returns");
  EXPECT_TRUE(Bytes(file) == before) << "the return was changed";
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.out.find("folder"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.out.find(" returns: "), std::string::npos) << outcome.out;  // nothing checked
}

// A FIFO named as a return (or lying among them) is refused, not waited on
// forever; the batch goes on with the others.
TEST_F(CheckCli, NonRegularFilesAreRefusedBeforeTheyAreOpened) {
  Sample("jb1_clean", "a.xlsx");
  const std::string fifo = dir_ + "/returns/fifo.xlsx";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto entries = ByName(Check("--jobs 2 " + dir_ + "/returns " + fifo, 2));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.at("a.xlsx")["verdict"], "passed");
  EXPECT_NE(entries.at("fifo.xlsx")["error"].get<std::string>().find("not a regular file"),
            std::string::npos)
      << entries.at("fifo.xlsx");
  for (const char* command : {"show ", "validate ", "type "}) {
    SCOPED_TRACE(command);
    const Outcome outcome = velmora::testing::RunCommand(
        "timeout 20 " + bin_ + "/velmora " + command + fifo +
        (std::string(command) == "type " ? " 1 D10 1" : ""));
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.status, 124) << "blocked on the FIFO";
    EXPECT_NE(outcome.out.find("not a regular file"), std::string::npos) << outcome.out;
  }
}
// A rule the script engine cannot evaluate lets the return pass, as the
// validator does, and is reported in every format, in the totals and by
// the lint before the check.
TEST_F(CheckCli, RulesThatCannotBeEvaluatedAreReportedInEveryFormat) {
  // A stray byte (GBK has none at 0x01) breaks the expression.
  const std::string rules = Rules([](std::string& text) {
    text += "\r\nbad rule,1-999,1,\"=(F1(JB1_1,RY01,1)==0\x01)\"\r\n";
  });
  Sample("jb1_clean", "a.xlsx");
  Sample("jb2_clean", "b.xlsx");
  const Outcome outcome =
      Run("check --rules " + rules + " --report " + dir_ + "/r.json " + dir_ + "/returns");
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  EXPECT_NE(outcome.out.find("warning: 1.txt:"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("2 returns: 2 passed, 0 failed, 0 could not be checked; 1 rules not "
                             "evaluated in 1 returns"),
            std::string::npos)
      << outcome.out;
  const auto entries = ByName(nlohmann::json::parse(Bytes(dir_ + "/r.json")));
  const nlohmann::json& a = entries.at("a.xlsx");
  EXPECT_EQ(a["verdict"], "passed");
  ASSERT_EQ(a["not_evaluated"].size(), 1u) << a;
  EXPECT_EQ(a["not_evaluated"][0]["rule"], "1-999");
  EXPECT_FALSE(a["not_evaluated"][0]["error"].get<std::string>().empty());
  EXPECT_TRUE(entries.at("b.xlsx")["not_evaluated"].empty());

  EXPECT_EQ(Run("check --rules " + rules + " --report " + dir_ + "/r.csv " + dir_ + "/returns").status, 0);
  const std::string csv = Bytes(dir_ + "/r.csv");
  EXPECT_TRUE(std::regex_search(csv, std::regex("/a\\.xlsx,11069,[^,]*,基表1\\.xls,passed,not evaluated,[^,]+,,,1-999\r\n")))
      << csv;

  EXPECT_EQ(Run("check --rules " + rules + " --report " + dir_ + "/r.html " + dir_ + "/returns").status, 0);
  const std::string page = Bytes(dir_ + "/r.html");
  EXPECT_NE(page.find("rule 1-999: "), std::string::npos);
  EXPECT_NE(page.find("id=\"count-not-evaluated\">1<"), std::string::npos);
}

// A rule set that checks nothing is no pass: an empty rule file, or one
// that cannot be read, makes the batch's exit status 2.
TEST_F(CheckCli, AnEmptyOrUnreadableRuleSetFailsTheBatch) {
  Sample("jb1_clean", "a.xlsx");
  std::string rules = Rules([](std::string& text) { text = "\r\n  \r\n"; });
  const nlohmann::json report = Check("--rules " + rules + " " + dir_ + "/returns", 2);
  ASSERT_EQ(report["returns"].size(), 1u);
  EXPECT_EQ(report["returns"][0]["verdict"], "passed");  // as the validator says
  EXPECT_EQ(report["returns"][0]["rules"], 0);
  EXPECT_EQ(report["returns"][0]["not_evaluated"][0]["rule"], "");
  EXPECT_EQ(report["summary"]["empty_rule_file"], 1);

  fs::remove(rules + "/1.txt");
  const nlohmann::json missing = Check("--rules " + rules + " " + dir_ + "/returns", 2);
  EXPECT_EQ(missing["returns"][0]["verdict"], "error");
  EXPECT_EQ(Run("check --rules " + dir_ + "/no-such-rules " + dir_ + "/returns").status, 2);
}
// The number of the report page's element of id "count-NAME".
long PageCount(const std::string& page, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(page, match, std::regex("id=\"count-" + name + "\">([0-9]+)<"))) return -1;
  return std::stol(match[1]);
}

// The report page of a folder of clean, mistaken and broken returns and one
// with a rule that cannot be evaluated (a division by a figure that is 0 in
// that return only): its numbers are the JSON report's, and headless
// Chromium renders it (build/check_report_page.png, to be looked at).
TEST_F(CheckCli, TheReportPageCountsAsTheJsonAndRendersInABrowser) {
  const std::string rules = Rules([](std::string& text) {
    text += "\r\nshare,1-998,0,\"=(F1(JB1_1,RY01,1)/F1(JB1_1,RY01,1)==1)\"\r\n";
  });
  for (const char* sample : {"jb1_clean", "jb2_clean", "jb3_clean", "jb1_mistakes", "jb2_mistakes",
                             "jb3_mistakes"})
    Sample(sample, std::string(sample) + ".xlsx");
  BrokenReturns();
  Changed("jb1_clean", "zero_teachers.xlsx", 1, 10, 4, xlsx::Value::Number(0));
  const std::string page_file = dir_ + "/report.html";
  const Outcome html = Run("check --jobs 2 --rules " + rules + " --report " + page_file + " " + dir_ + "/returns");
  EXPECT_EQ(html.status, 2) << html.out;
  const nlohmann::json report = Check("--jobs 2 --rules " + rules + " " + dir_ + "/returns", 2);
  const nlohmann::json& summary = report["summary"];
  EXPECT_EQ(summary["not_evaluated"], 1) << summary;
  EXPECT_EQ(ByName(report)["zero_teachers.xlsx"]["not_evaluated"][0]["rule"], "1-998");

  const std::string page = Bytes(page_file);
  for (const auto& [id, key] : {std::pair{"returns", "returns"}, {"passed", "passed"}, {"failed", "failed"},
                                {"errors", "errors"}, {"not-evaluated", "not_evaluated"}})
    EXPECT_EQ(PageCount(page, id), summary[key].get<long>()) << id;
  EXPECT_NE(page.find("嵩山工学院"), std::string::npos);

  if (!velmora::testing::ChromiumInstalled()) GTEST_SKIP() << "chromium is not installed";
  const std::string png = bin_ + "/../check_report_page.png";
  fs::remove(png);
  const Outcome browser = velmora::testing::BrowserScreenshot(page_file, png, dir_ + "/chromium", 1280, 2000);
  EXPECT_EQ(browser.status, 0) << browser.out;
  ASSERT_TRUE(fs::exists(png)) << browser.out;
  EXPECT_GT(fs::file_size(png), 20000u);  // a drawn page, not a blank one
}
// Ctrl-C (SIGINT to the whole process group, as the terminal sends it) ends
// the check early with the report of the returns checked, marked partial.
TEST_F(CheckCli, AnInterruptedCheckWritesAPartialReport) {
  for (int i = 0; i < 600; ++i) Sample(i % 2 ? "jb1_clean" : "jb2_mistakes", std::to_string(i) + ".xlsx");
  const std::string report = dir_ + "/r.json";
  const Outcome outcome = velmora::testing::RunCommand(
      "setsid " + bin_ + "/velmora check --jobs 1 --report " + report + " " + dir_ +
      "/returns & sleep 1; kill -INT -$!; wait $!");
  EXPECT_EQ(outcome.status, 2) << outcome.out;
  EXPECT_NE(outcome.out.find("interrupted"), std::string::npos) << outcome.out;
  const nlohmann::json json = nlohmann::json::parse(Bytes(report));
  EXPECT_EQ(json["summary"]["partial"], true);
  EXPECT_EQ(json["summary"]["total"], 600);
  // How many were checked in the second before the signal depends on the
  // machine's load; none of them is reported as broken by the stop.
  const std::size_t checked = json["returns"].size();
  EXPECT_LT(checked, 600u);
  EXPECT_EQ(json["summary"]["returns"], checked);
  for (const auto& entry : json["returns"]) EXPECT_NE(entry["verdict"], "error") << entry;
}
}  // namespace
