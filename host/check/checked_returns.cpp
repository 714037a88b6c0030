#include "host/check/checked_returns.h"

#include <algorithm>
#include <set>

namespace velmora::check {

namespace {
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

CheckedReturns::CheckedReturns(std::size_t total) : spool_(total) { summary_.total = total; }

CheckedReturns::~CheckedReturns() = default;

void CheckedReturns::Add(std::size_t index, const ReturnReport& report) {
  if (!spool_.Add(index, report)) return;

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
  spool_.ForEach([&](std::size_t, const nlohmann::json& report) { visit(report.get<ReturnReport>()); });
}

}  // namespace velmora::check
