// Returns in the legacy format from the command line, as a county office
// gets them (make_samples.py: the six sample returns saved by LibreOffice as
// .xls, one as .ods, one encrypted): the same verdicts as their .xlsx form
// from velmora validate (run on LibreOffice) and from velmora check (read
// by the stand-in's reader, and written through LibreOffice with --write);
// a folder of mixed files, each listed with its verdict or its reason; and
// a school's work on an .xls — validate with a pick, switch, type, print,
// explain — leaving an .xls with its protection, its password and its
// hidden print sheet, as LibreOffice and the reader read it back.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "excel/xls/legacy_workbook.h"
#include "excel/xlsx/model.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_command.h"

namespace fs = std::filesystem;

namespace {

using velmora::testing::CommandOutcome;
using velmora::testing::FileBytes;

const std::string kBin = VELMORA_TEST_BIN_DIR;
const std::string kXls = XLS_SAMPLES_DIR "/";

class XlsCli : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/xls_cli.XXXXXX";
    dir_ = mkdtemp(pattern);
    registry_ = dir_ + "/registry.xml";
    ASSERT_EQ(Run("install").status, 0);
  }
  void TearDown() override { fs::remove_all(dir_); }

  CommandOutcome Run(const std::string& arguments) {
    return velmora::testing::RunCommand("VELMORA_REGISTRY='" + registry_ + "' '" + kBin + "/velmora' " + arguments);
  }
  // What a command printed on stdout, parsed; its exit status in *status.
  nlohmann::json Json(const std::string& arguments, int* status) {
    const std::string out = dir_ + "/out.json";
    const CommandOutcome run = Run(arguments + " > '" + out + "'");
    *status = run.status;
    try {
      return nlohmann::json::parse(FileBytes(out));
    } catch (const std::exception&) {
      ADD_FAILURE() << arguments << ": " << run.out << FileBytes(out);
      return {};
    }
  }
  // A copy of a sample under the test's folder: the built .xlsx or the .xls made of it.
  std::string Copy(const std::string& sample, const std::string& format, const std::string& name) {
    const std::string path = dir_ + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(format == "xlsx" ? kBin + "/samples/" + sample + ".xlsx" : kXls + sample + "." + format, path);
    return path;
  }
  std::map<std::string, nlohmann::json> Checked(const std::string& arguments, int expected) {
    const std::string report = dir_ + "/report.json";
    const CommandOutcome run = Run("check " + arguments + " --report '" + report + "'");
    EXPECT_EQ(run.status, expected) << run.out;
    std::map<std::string, nlohmann::json> entries;
    try {
      const nlohmann::json parsed = nlohmann::json::parse(FileBytes(report));
      for (const auto& entry : parsed["returns"])
        entries[fs::path(entry["file"].get<std::string>()).filename().string()] = entry;
    } catch (const std::exception&) {
      ADD_FAILURE() << run.out;
    }
    return entries;
  }

  std::string dir_, registry_;
};

const char* const kSamples[] = {"jb1_clean", "jb1_mistakes", "jb2_clean", "jb2_mistakes", "jb3_clean", "jb3_mistakes"};

// velmora validate on each sample kind, passing and failing, in both formats.
class XlsValidate : public XlsCli, public ::testing::WithParamInterface<const char*> {};

TEST_P(XlsValidate, GivesTheVerdictOfTheXlsxFormAndWritesTheFlagIntoTheXls) {
  int xlsx_status = -1, xls_status = -1;
  const nlohmann::json xlsx = Json("validate --json '" + Copy(GetParam(), "xlsx", "r.xlsx") + "'", &xlsx_status);
  const std::string xls_file = Copy(GetParam(), "xls", "r.xls");
  const nlohmann::json xls = Json("validate --json '" + xls_file + "'", &xls_status);
  EXPECT_EQ(xls_status, xlsx_status);
  EXPECT_EQ(xls["rows"], xlsx["rows"]);          // failures: type, message, cells
  EXPECT_EQ(xls["messages"], xlsx["messages"]);  // the stop's message
  EXPECT_EQ(xls["flag"], xlsx["flag"]);
  // Saved by LibreOffice in its own format: still an .xls, the flag in it.
  ASSERT_EQ(xls::Identify(xls_file), xls::Content::Workbook);
  EXPECT_TRUE(xls::Read(xls_file)->Sheet(1).GetValue(40, 2) ==
              xlsx::Workbook::Load(dir_ + "/r.xlsx")->Sheet(1).GetValue(40, 2));
}

INSTANTIATE_TEST_SUITE_P(SixReturns, XlsValidate, ::testing::ValuesIn(kSamples));

TEST_F(XlsCli, CheckGivesTheSameVerdictsToBothFormatsReadOrWritten) {
  for (const char* sample : kSamples) {
    Copy(sample, "xlsx", std::string("both/") + sample + ".xlsx");
    Copy(sample, "xls", std::string("both/") + sample + ".xls");
    Copy(sample, "xls", std::string("written/") + sample + ".xls");
  }
  const auto read = Checked("--jobs 2 '" + dir_ + "/both'", 1);
  const auto written = Checked("--jobs 2 --write '" + dir_ + "/written'", 1);  // through LibreOffice
  ASSERT_EQ(read.size(), 12u);
  ASSERT_EQ(written.size(), 6u);
  for (const char* sample : kSamples) {
    const nlohmann::json& xlsx = read.at(sample + std::string(".xlsx"));
    for (const nlohmann::json* xls : {&read.at(sample + std::string(".xls")), &written.at(sample + std::string(".xls"))})
      for (const char* key : {"verdict", "kind", "school_code", "failures", "error", "rules", "not_evaluated"})
        EXPECT_EQ((*xls)[key], xlsx[key]) << sample << " " << key;
    const bool passed = xlsx["verdict"] == "passed";
    EXPECT_EQ(xls::Read(dir_ + "/written/" + sample + ".xls")->Sheet(1).GetValue(40, 2).text, passed ? "ok" : "")
        << sample;
  }
}

TEST_F(XlsCli, CheckListsEveryReturnOfAFolderWithItsVerdictOrWhyNot) {
  Copy("jb1_clean", "xlsx", "in/jb1_clean.xlsx");
  Copy("jb1_clean", "xlsx", "in/macros.xlsm");
  Copy("jb2_mistakes", "xls", "in/jb2_mistakes.xls");
  Copy("jb3_clean", "xls", "in/sub/no_extension");  // found by its content
  Copy("jb1_clean", "ods", "in/jb1_clean.ods");
  fs::copy_file(kXls + "encrypted.xls", dir_ + "/in/encrypted.xls");
  const std::string whole = FileBytes(kXls + "jb1_mistakes.xls");
  std::ofstream(dir_ + "/in/damaged.xls", std::ios::binary) << whole.substr(0, 9000);
  std::ofstream(dir_ + "/in/readme.txt") << "the returns of 2010\n";  // no return: not listed
  const auto entries = Checked("--jobs 2 '" + dir_ + "/in'", 2);
  const std::map<std::string, std::string> expected = {
      {"jb1_clean.xlsx", "passed"}, {"macros.xlsm", "passed"}, {"jb2_mistakes.xls", "failed"},
      {"no_extension", "passed"},   {"jb1_clean.ods", "passed"}, {"encrypted.xls", "error"},
      {"damaged.xls", "error"},
  };
  ASSERT_EQ(entries.size(), expected.size());
  for (const auto& [name, verdict] : expected) EXPECT_EQ(entries.at(name)["verdict"], verdict) << name;
  EXPECT_EQ(entries.at("encrypted.xls")["error"],
            "cannot be opened: 'encrypted.xls' is an Excel 97-2003 workbook encrypted with a password to open, "
            "which opens only with its password");
  EXPECT_NE(entries.at("damaged.xls")["error"].get<std::string>().find("cannot be opened: 'damaged.xls'"),
            std::string::npos);
  // The commands say the same of it.
  const CommandOutcome run = Run("validate '" + dir_ + "/in/encrypted.xls'");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("which opens only with its password"), std::string::npos) << run.out;
}

TEST_F(XlsCli, ASchoolsWorkOnAnXlsKeepsItAnXlsWithItsProtection) {
  const std::string file = Copy("jb1_mistakes", "xls", "11069.xls");
  CommandOutcome run = Run("validate '" + file + "' --pick 1");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("picked row 1"), std::string::npos) << run.out;
  // The reader sees the pick's cell list in F40 and no flag.
  auto read = xls::Read(file);
  EXPECT_EQ(read->Sheet(1).GetValue(40, 6).text, "1,10,7|1,11,7|1,12,7|1,13,7|1,14,7|1,15,7|1,16,7|1,17,7");
  EXPECT_TRUE(read->Sheet(1).GetValue(40, 2).empty());
  EXPECT_EQ(read->Sheet(5).visibility(), xlsx::Visibility::Hidden);
  // LibreOffice reads every sheet protected with the password, the marks in.
  int status = -1;
  const nlohmann::json shown = Json("show --json '" + file + "'", &status);
  ASSERT_EQ(status, 0);
  for (const auto& sheet : shown["sheets"]) {
    EXPECT_EQ(sheet["protected"], true) << sheet["name"];
    EXPECT_EQ(sheet["password"], true) << sheet["name"];
  }
  EXPECT_EQ(shown["sheets"][4]["visibility"], "hidden");
  for (const auto& cell : shown["sheets"][0]["cells"])
    if (cell["ref"] == "G10") {
      EXPECT_EQ(cell["colorIndex"], 38);
    }

  run = Run("switch '" + file + "'");  // the sheets unprotect with the password
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("selected: 基本情况!G10"), std::string::npos) << run.out;

  const std::string before = FileBytes(file);
  run = Run("type '" + file + "' 2 C12 100");  // locked for this school
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("on a protected sheet"), std::string::npos) << run.out;
  EXPECT_EQ(FileBytes(file), before);
  run = Run("type '" + file + "' 1 G10 999");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(xls::Read(file)->Sheet(1).GetValue(10, 7).number, 999);

  run = Run("print '" + file + "' --paper A4 --preview '" + dir_ + "/preview.pdf'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(FileBytes(dir_ + "/preview.pdf").substr(0, 5), "%PDF-");
  run = Run("explain '" + file + "' --sheet 1 --cell G10");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("RY04: 教职工年末人数（合计）"), std::string::npos) << run.out;
  EXPECT_EQ(xls::Identify(file), xls::Content::Workbook);
}

}  // namespace
