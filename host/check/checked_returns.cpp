#include "host/check/checked_returns.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

namespace velmora::check {

namespace {
[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno ? errno : EIO, std::generic_category(), what);
}

void Count(Tally& tally, Verdict verdict) {
  ++tally.returns;
  switch (verdict) {
    case Verdict::Passed:
      ++tally.passed;
      break;
    case Verdict::Failed:
      ++tally.failed;
      break;
    case Verdict::Error:
      ++tally.errors;
      break;
  }
}
}  // namespace

CheckedReturns::CheckedReturns(std::size_t total) : spool_(std::tmpfile()), where_(total) {
  if (!spool_) ThrowErrno("the temporary file of the reports cannot be made");
  summary_.total = total;
}

CheckedReturns::~CheckedReturns() = default;

void CheckedReturns::Add(std::size_t index, const ReturnReport& report) {
  if (index >= where_.size() || Has(index)) return;
  const nlohmann::json json = report;
  const std::string line =
      json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (std::fseek(spool_.get(), static_cast<long>(end_), SEEK_SET) != 0 ||
      std::fwrite(line.data(), 1, line.size(), spool_.get()) != line.size())
    ThrowErrno("the temporary file of the reports cannot be written");
  where_[index] = {end_, static_cast<std::uint32_t>(line.size())};
  end_ += line.size();

  Count(summary_, report.verdict);
  Count(summary_.by_kind[report.kind], report.verdict);
  if (!report.not_evaluated.empty()) ++summary_.not_evaluated;
  for (const NotEvaluated& rule : report.not_evaluated)
    rule.rule.empty() ? ++summary_.empty_rule_file : ++summary_.rules_not_evaluated;
  // A rule counts once per return, however many rows it gave.
  std::set<std::pair<std::string, std::string>> rules;
  for (const Failure& failure : report.failures) rules.insert({failure.type, failure.message});
  for (const auto& rule : rules) ++rule_failures_[rule];
}

std::vector<RuleFailures> CheckedReturns::MostFailing(std::size_t count) const {
  std::vector<RuleFailures> rules;
  for (const auto& [rule, returns] : rule_failures_)
    rules.push_back({rule.first, rule.second, returns});
  std::stable_sort(rules.begin(), rules.end(),
                   [](const RuleFailures& a, const RuleFailures& b) { return a.returns > b.returns; });
  if (rules.size() > count) rules.resize(count);
  return rules;
}

void CheckedReturns::ForEach(const std::function<void(const ReturnReport&)>& visit) const {
  std::string line;
  for (const Place& place : where_) {
    if (!place.length) continue;
    line.resize(place.length);
    if (std::fseek(spool_.get(), static_cast<long>(place.offset), SEEK_SET) != 0 ||
        std::fread(line.data(), 1, line.size(), spool_.get()) != line.size())
      ThrowErrno("the temporary file of the reports cannot be read");
    visit(nlohmann::json::parse(line).get<ReturnReport>());
  }
}

}  // namespace velmora::check
