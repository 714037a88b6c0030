#pragma once
// The run of one rule file: every rule of "<table>.txt", in file order,
// split into condition and action and evaluated; the failed actions fill the
// result list. An error while a rule is read or evaluated stops the run at
// that rule: a message box shows the current expression, "||" and the
// error's text, and the rows found so far stay. A rule that does not apply
// to the return (RuleNotApplicable) adds no row and the run goes on.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/client_dataset.h"
#include "validation/validation_context.h"

namespace velmora {

// One rule: a conditional rule's action is evaluated only when its condition
// gives exactly "True".
void jiaoyanCalcGongShi(forms::ClientDataSet& results, std::string_view expression, std::string_view kind,
                        std::string_view message, std::string_view table, const ValidationContext& context);

// A rule that checked nothing. Either the script engine could not evaluate
// its condition or action, and it passed, as the rule language has it; or
// it was given up (RuleNotEvaluated: a code of A40 that is no code, its time
// over), and its return cannot pass.
struct UnevaluatedRule {
  std::string number;  // the rule's number (GBK)
  std::string error;   // the engine's error, or why it was given up (GBK)
  bool given_up = false;
};

// A rule that does not apply to the return: on a county's summary, a rule
// about a school's own codes (county_summary.h). It neither passed nor failed.
struct NotApplicableRule {
  std::string number;  // the rule's number (GBK)
  std::string reason;  // what it tests that the return has not (GBK)
};

// How a run ended.
struct RunOutcome {
  bool completed = true;  // every rule of the file was taken up
  std::string message;    // what the message box showed when it stopped (GBK)
  std::size_t rules = 0;  // the rules whose evaluation began
  std::vector<UnevaluatedRule> not_evaluated;  // in file order
  std::vector<NotApplicableRule> not_applicable;  // in file order

  std::size_t GivenUp() const;
  // The run can pass its return: it completed and gave no rule up.
  bool Conclusive() const { return completed && GivenUp() == 0; }
};

// What the user is told of the rules a run gave up (GBK): that the return
// cannot pass, and each rule's number with the reason, one a line (the
// first ten, then how many there were).
std::string GivenUpMessage(const RunOutcome& outcome);

// Runs "<table>.txt" (table "1", "2" or "3") into results. For tables 1 and
// 2 the position file is read first as well. A missing file raises
// FileError before any rule is evaluated. Lines holding only blanks are
// skipped. Each rule has the context's budget of time; a rule given up
// (RuleNotEvaluated) is listed and the run goes on with the next.
RunOutcome jiaoyanj(forms::ClientDataSet& results, std::string_view table, const ValidationContext& context);

// JiaoYan1..3: a new result list with the failures of the table's rule file,
// sorted by type.
struct RunResult {
  std::unique_ptr<forms::ClientDataSet> results;
  RunOutcome outcome;
};
RunResult JiaoYan(std::string_view table, const ValidationContext& context);

}  // namespace velmora
