// The returns of the sum benchmark, and the check of its report.
//
//   sum_bench_returns make SAMPLES_DIR OUT_DIR COUNT
//     COUNT returns of base table 2 in folders of 100 (county_00/return_0000.xlsx
//     ...): the clean sample as a school of its own each (school code 30000
//     + i), and in every hundred one that is no workbook (the 8th), one with
//     the sample's mistakes (the 38th, failing) and one that repeats the
//     school before it with an earlier 填报日期 (the 58th).
//   sum_bench_returns verify COUNT REPORT.json
//     exit status 0 when velmora sum's report includes and leaves out what it
//     should and its totals are COUNT's multiples of the sample's figures.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "excel/xlsx/model.h"

namespace fs = std::filesystem;

namespace {

enum class Kind { Clean, Broken, Failing, Earlier };

Kind KindOf(int i) {
  switch (i % 100) {
    case 7:
      return Kind::Broken;
    case 37:
      return Kind::Failing;
    case 57:
      return i > 0 ? Kind::Earlier : Kind::Clean;
    default:
      return Kind::Clean;
  }
}

std::string Information(int code) {
  return "2010|41018100|21|414|" + std::to_string(code) + "|巩义市第" + std::to_string(code) +
         "学校|巩义市教育体育局|河南省巩义市";
}

int Make(const std::string& samples, const std::string& out, int count) {
  const auto clean = xlsx::Workbook::Load((fs::path(samples) / "jb2_clean.xlsx").string());
  const auto failing = xlsx::Workbook::Load((fs::path(samples) / "jb2_mistakes.xlsx").string());
  for (int i = 0; i < count; ++i) {
    char relative[64];
    std::snprintf(relative, sizeof relative, "county_%02d/return_%04d.xlsx", i / 100, i);
    const fs::path path = fs::path(out) / relative;
    fs::create_directories(path.parent_path());
    switch (KindOf(i)) {
      case Kind::Broken:
        std::ofstream(path) << "a scanned letter, not a workbook\n";
        break;
      case Kind::Failing:
        failing->Sheet(1).SetValue(40, 1, xlsx::Value::Text(Information(30000 + i)));
        failing->Save(path.string());
        break;
      case Kind::Earlier:
        clean->Sheet(1).SetValue(40, 1, xlsx::Value::Text(Information(30000 + i - 1)));
        clean->Sheet(1).SetValue(6, 15, xlsx::Value::Text("2011-1-2"));
        clean->Save(path.string());
        clean->Sheet(1).SetValue(6, 15, xlsx::Value::Text("2011-01-20"));
        break;
      case Kind::Clean:
        clean->Sheet(1).SetValue(40, 1, xlsx::Value::Text(Information(30000 + i)));
        clean->Save(path.string());
        break;
    }
  }
  return 0;
}

int Verify(int count, const std::string& report_file) {
  const nlohmann::json report = nlohmann::json::parse(std::ifstream(report_file));
  int included = 0, left_out = 0;
  for (int i = 0; i < count; ++i) (KindOf(i) == Kind::Clean ? included : left_out)++;
  int wrong = 0;
  const auto expect = [&](const std::string& what, double found, double expected) {
    if (std::fabs(found - expected) > 1e-6 * std::max(1.0, std::fabs(expected))) {
      std::cout << what << ": " << found << ", expected " << expected << "\n";
      ++wrong;
    }
  };
  const nlohmann::json& summary = report["summary"];
  expect("included", summary["included"].get<double>(), included);
  expect("left out", summary["left_out"].get<double>(), left_out);
  // The sample's 教职工年末人数 (RY04) is 123, its 收入总计 (SR01) 9418.7.
  for (const auto& sheet : report["totals"])
    for (const auto& figure : sheet["figures"]) {
      if (figure["id"] == "RY04") expect("RY04", figure["value"].get<double>(), 123.0 * included);
      if (figure["id"] == "SR01") expect("SR01", figure["value"].get<double>(), 9418.7 * included);
    }
  if (summary["check"].is_null() || summary["check"]["verdict"] != "passed") {
    std::cout << "the summary did not pass its check\n";
    ++wrong;
  }
  std::cout << included << " included, " << left_out << " left out; " << (wrong ? "WRONG" : "all as expected")
            << "\n";
  return wrong ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 5) return Make(argv[2], argv[3], std::stoi(argv[4]));
  if (mode == "verify" && argc == 4) return Verify(std::stoi(argv[2]), argv[3]);
  std::cerr << "usage: sum_bench_returns make SAMPLES_DIR OUT_DIR COUNT | verify COUNT REPORT.json\n";
  return 2;
}
