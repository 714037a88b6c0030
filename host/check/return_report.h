#pragma once
// What the check of one return found, in UTF-8: the school, the kind, the
// verdict, the failed rules with their cells, and the error that stopped the
// check. Its JSON form is the report's entry for the file and also what a
// worker process hands back to the parent.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "host/check/cell_refs.h"

namespace velmora::check {

// passed: the whole rule file ran and no "强制" rule failed. failed: a
// "强制" rule failed (even when the run stopped later). error: the return
// could not be checked (not a workbook, no 2010 base table, a run stopped by
// an error before any "强制" failure, a rule given up: a code of A40 that is
// no code, a rule over its time).
enum class Verdict { Passed, Failed, Error };
const char* VerdictName(Verdict verdict);  // "passed", "failed", "error"

struct Failure {
  std::string type;     // "强制" or "提示"
  std::string message;  // the rule's message
  std::vector<CellRef> cells;
  bool operator==(const Failure&) const = default;
};

// A rule that checked nothing: the script engine could not evaluate its
// condition or action, so it passed; or it was given up (the return is then
// not passed). An empty rule file is reported as one entry with an empty
// rule number.
struct NotEvaluated {
  std::string rule;   // the rule's number, "1-004"
  std::string error;  // the engine's error, or why the rule was given up
  bool operator==(const NotEvaluated&) const = default;
};

// A rule that does not apply to the return: on a county's summary, a rule
// about a school's own codes. It neither passed nor failed.
struct NotApplicable {
  std::string rule;    // the rule's number, "1-034"
  std::string reason;  // what it tests that the return has not
  bool operator==(const NotApplicable&) const = default;
};

struct ReturnReport {
  std::string file;         // as found under the paths given
  std::string school_code;  // item 4 of A40
  std::string school_name;  // item 5 of A40
  std::string kind;         // E40, the template name
  Verdict verdict = Verdict::Error;
  std::vector<Failure> failures;  // in the result list's order, mandatory first
  std::string error;              // what stopped the check or the run; empty when nothing did
  std::size_t rules = 0;          // the rules of the run
  std::vector<NotEvaluated> not_evaluated;
  std::vector<NotApplicable> not_applicable;
};

// The numbers of "强制" and of "提示" failures.
std::size_t MandatoryFailures(const ReturnReport& report);
std::size_t HintFailures(const ReturnReport& report);

void to_json(nlohmann::json& out, const Failure& failure);
void from_json(const nlohmann::json& in, Failure& failure);
void to_json(nlohmann::json& out, const NotEvaluated& rule);
void from_json(const nlohmann::json& in, NotEvaluated& rule);
void to_json(nlohmann::json& out, const NotApplicable& rule);
void from_json(const nlohmann::json& in, NotApplicable& rule);
void to_json(nlohmann::json& out, const ReturnReport& report);
void from_json(const nlohmann::json& in, ReturnReport& report);

}  // namespace velmora::check
