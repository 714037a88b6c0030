#pragma once
// What keeps a rule from being evaluated although nothing is wrong with the
// rule itself: a code in A40 that is no code (it would change the rule it is
// pasted into), and the time one rule's evaluation may take. Such a rule has
// checked nothing, and its return does not pass. Used on the thread of its
// validation run.
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace velmora {

// The rule was not evaluated; what() is the reason (GBK).
class RuleNotEvaluated : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The time of one rule: its condition and its action, with their rewriting,
// their cell reads and the script engine's evaluations.
class RuleBudget {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultLimit{5000};

  // limit 0: no limit.
  explicit RuleBudget(std::chrono::milliseconds limit = kDefaultLimit) : limit_(limit) {}

  // VELMORA_RULE_TIME_LIMIT, in seconds (decimals allowed, 0 for no limit),
  // when it is set and is such a number; else kDefaultLimit.
  static std::chrono::milliseconds LimitFromEnvironment();

  std::chrono::milliseconds limit() const { return limit_; }

  // A rule begins; its time runs from now.
  void Start();
  // No rule runs: nothing is limited until the next Start.
  void Stop() { deadline_.reset(); }
  // What the running rule has left (at least 1 ms while it has any time);
  // nothing when no rule runs or there is no limit.
  std::optional<std::chrono::milliseconds> Left() const;
  // Throws RuleNotEvaluated once the running rule has used its time.
  void Check() const;
  // The reason a rule over its time was given up (GBK).
  std::string OverMessage() const;

 private:
  std::chrono::milliseconds limit_;
  std::optional<Clock::time_point> deadline_;
};

}  // namespace velmora
