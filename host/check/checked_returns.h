#pragma once
// The reports of a batch as they come in, kept on disk instead of in
// memory (json_spool.h), with the running totals and the count of each
// failed rule. The report files are then written from
// here in the order of the files, so that the memory of `velmora check`
// does not grow with the number of returns.
//
//   CheckedReturns checked(files.size());
//   checked.Add(7, report);                  // in any order, each index once
//   checked.ForEach([](const ReturnReport& report) { ... });   // file order
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/check/json_spool.h"
#include "host/check/return_report.h"

namespace velmora::check {

struct Tally {
  std::size_t returns = 0, passed = 0, failed = 0, errors = 0;
  bool operator==(const Tally&) const = default;
};

struct Summary : Tally {
  std::size_t total = 0;               // returns in the batch; more than returns when interrupted
  std::size_t not_evaluated = 0;       // returns with rules that checked nothing
  std::size_t rules_not_evaluated = 0; // such rules, over all returns
  std::size_t empty_rule_file = 0;     // returns run against a rule file without rules
  std::map<std::string, Tally> by_kind;  // by E40; "" for returns whose kind is not known
  bool Partial() const { return returns < total; }
};

// A rule that failed, by type and message, and in how many returns.
struct RuleFailures {
  std::string type, message;
  std::size_t returns = 0;
};

class CheckedReturns {
 public:
  // total: the files of the batch. Throws std::system_error when no
  // temporary file can be made.
  explicit CheckedReturns(std::size_t total);
  ~CheckedReturns();
  CheckedReturns(const CheckedReturns&) = delete;
  CheckedReturns& operator=(const CheckedReturns&) = delete;

  // The report of file index; a second report of the same index is ignored.
  // Throws std::system_error when the temporary file cannot be written.
  void Add(std::size_t index, const ReturnReport& report);
  bool Has(std::size_t index) const { return spool_.Has(index); }

  const Summary& Totals() const { return summary_; }
  // The rules that failed in most returns, most first, at most count.
  std::vector<RuleFailures> MostFailing(std::size_t count) const;

  // The reports added, in the order of the files.
  void ForEach(const std::function<void(const ReturnReport&)>& visit) const;

 private:
  JsonSpool spool_;
  Summary summary_;
  std::map<std::pair<std::string, std::string>, std::size_t> rule_failures_;
};

}  // namespace velmora::check
