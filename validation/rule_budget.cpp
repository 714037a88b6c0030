#include "validation/rule_budget.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "validation/validation_context.h"

namespace velmora {

std::chrono::milliseconds RuleBudget::LimitFromEnvironment() {
  const char* text = std::getenv("VELMORA_RULE_TIME_LIMIT");
  if (!text || !*text) return kDefaultLimit;
  double seconds = 0;
  const auto [end, error] = std::from_chars(text, text + std::strlen(text), seconds);
  if (error != std::errc() || *end || !std::isfinite(seconds) || seconds < 0 || seconds > 86400)
    return kDefaultLimit;
  return std::chrono::milliseconds(std::llround(seconds * 1000));
}

void RuleBudget::Start() {
  if (limit_.count() > 0) deadline_ = Clock::now() + limit_;
  else deadline_.reset();
}

std::optional<std::chrono::milliseconds> RuleBudget::Left() const {
  if (!deadline_) return std::nullopt;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now());
  return std::max(left, std::chrono::milliseconds(1));
}

void RuleBudget::Check() const {
  if (deadline_ && Clock::now() > *deadline_) throw RuleNotEvaluated(OverMessage());
}

std::string RuleBudget::OverMessage() const {
  char seconds[32];
  const auto end = std::to_chars(seconds, seconds + sizeof seconds, static_cast<double>(limit_.count()) / 1000).ptr;
  return Gbk("规则的计算超过了") + std::string(seconds, end) + Gbk("秒的时限，未能校验");
}

}  // namespace velmora
