#include "host/check/return_report.h"

#include <stdexcept>

namespace velmora::check {

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Passed:
      return "passed";
    case Verdict::Failed:
      return "failed";
    case Verdict::Error:
      break;
  }
  return "error";
}

namespace {
Verdict VerdictOfName(const std::string& name) {
  for (Verdict v : {Verdict::Passed, Verdict::Failed, Verdict::Error})
    if (name == VerdictName(v)) return v;
  throw std::invalid_argument("unknown verdict " + name);
}
}  // namespace

void to_json(nlohmann::json& out, const Failure& failure) {
  nlohmann::json cells = nlohmann::json::array();
  for (const CellRef& cell : failure.cells)
    cells.push_back({{"sheet", cell.sheet}, {"ref", cell.ref}});
  out = {{"type", failure.type}, {"message", failure.message}, {"cells", cells}};
}

void from_json(const nlohmann::json& in, Failure& failure) {
  failure.type = in.at("type").get<std::string>();
  failure.message = in.at("message").get<std::string>();
  failure.cells.clear();
  for (const auto& cell : in.at("cells"))
    failure.cells.push_back(
        {cell.at("sheet").get<std::string>(), cell.at("ref").get<std::string>()});
}

std::size_t MandatoryFailures(const ReturnReport& report) {
  std::size_t mandatory = 0;
  for (const Failure& failure : report.failures) mandatory += failure.type == "强制";
  return mandatory;
}

std::size_t HintFailures(const ReturnReport& report) {
  return report.failures.size() - MandatoryFailures(report);
}

void to_json(nlohmann::json& out, const NotEvaluated& rule) {
  out = {{"rule", rule.rule}, {"error", rule.error}};
}

void from_json(const nlohmann::json& in, NotEvaluated& rule) {
  rule.rule = in.at("rule").get<std::string>();
  rule.error = in.at("error").get<std::string>();
}

void to_json(nlohmann::json& out, const NotApplicable& rule) {
  out = {{"rule", rule.rule}, {"reason", rule.reason}};
}

void from_json(const nlohmann::json& in, NotApplicable& rule) {
  rule.rule = in.at("rule").get<std::string>();
  rule.reason = in.at("reason").get<std::string>();
}

void to_json(nlohmann::json& out, const ReturnReport& report) {
  out = {{"file", report.file},
         {"school_code", report.school_code},
         {"school_name", report.school_name},
         {"kind", report.kind},
         {"verdict", VerdictName(report.verdict)},
         {"passed", report.verdict == Verdict::Passed},
         {"failures", report.failures},
         {"error", report.error.empty() ? nlohmann::json() : nlohmann::json(report.error)},
         {"rules", report.rules},
         {"not_evaluated", report.not_evaluated},
         {"not_applicable", report.not_applicable}};
}

void from_json(const nlohmann::json& in, ReturnReport& report) {
  report.file = in.at("file").get<std::string>();
  report.school_code = in.at("school_code").get<std::string>();
  report.school_name = in.at("school_name").get<std::string>();
  report.kind = in.at("kind").get<std::string>();
  report.verdict = VerdictOfName(in.at("verdict").get<std::string>());
  report.failures = in.at("failures").get<std::vector<Failure>>();
  report.error = in.at("error").is_null() ? std::string() : in.at("error").get<std::string>();
  report.rules = in.value("rules", std::size_t{0});
  report.not_evaluated = in.value("not_evaluated", std::vector<NotEvaluated>{});
  report.not_applicable = in.value("not_applicable", std::vector<NotApplicable>{});
}

}  // namespace velmora::check
