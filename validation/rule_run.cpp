#include "validation/rule_run.h"

#include <exception>

#include "addin/text/text_file.h"
#include "platform/forms/application.h"
#include "platform/win/message_box.h"
#include "validation/county_summary.h"
#include "validation/expression_evaluation.h"
#include "validation/result_list.h"
#include "validation/rule_file.h"
#include "validation/validation_context.h"

namespace velmora {

std::size_t RunOutcome::GivenUp() const {
  std::size_t n = 0;
  for (const UnevaluatedRule& rule : not_evaluated) n += rule.given_up;
  return n;
}

std::string GivenUpMessage(const RunOutcome& outcome) {
  constexpr std::size_t kMost = 10;
  std::string text = Gbk("以下规则未能校验，本表不能通过校验：");
  std::size_t shown = 0;
  for (const UnevaluatedRule& rule : outcome.not_evaluated) {
    if (!rule.given_up) continue;
    if (shown++ == kMost) {
      text += "\n" + Gbk("……共") + std::to_string(outcome.GivenUp()) + Gbk("条");
      break;
    }
    text += "\n" + rule.number + " " + rule.error;
  }
  return text;
}

void jiaoyanCalcGongShi(forms::ClientDataSet& results, std::string_view expression, std::string_view kind,
                        std::string_view message, std::string_view table, const ValidationContext& context) {
  const RuleParts rule = SplitRule(expression);
  if (rule.condition) {
    if (ifstringCalc(*rule.condition, table, context) == "True")
      thenstringCalc(results, rule.action, kind, message, table, context);
  } else {
    thenstringCalc(results, rule.action, kind, message, table, context);
  }
}

RunOutcome jiaoyanj(forms::ClientDataSet& results, std::string_view table, const ValidationContext& context) {
  const std::vector<std::string> lines = LoadLines(context.directory + RuleFileName(table));
  if (table == "1" || table == "2")
    context.positions->Text(context.directory + PositionFileName(table));
  RunOutcome outcome;
  std::vector<std::string>& evaluation_errors = *context.evaluation_errors;
  evaluation_errors.clear();
  std::string current_expression;
  try {
    for (const std::string& line : lines) {
      const std::optional<RuleLine> rule = ParseRuleLine(line);
      if (!rule) continue;
      ++outcome.rules;
      current_expression = rule->expression;
      const std::size_t errors_before = evaluation_errors.size();
      context.budget->Start();
      try {
        jiaoyanCalcGongShi(results, rule->expression, rule->kind, rule->message, table, context);
      } catch (const RuleNotApplicable& reason) {
        outcome.not_applicable.push_back({rule->number, reason.what()});
        continue;
      } catch (const RuleNotEvaluated& given_up) {
        evaluation_errors.resize(errors_before);
        outcome.not_evaluated.push_back({rule->number, given_up.what(), true});
        continue;
      }
      if (evaluation_errors.size() > errors_before)
        outcome.not_evaluated.push_back({rule->number, evaluation_errors[errors_before]});
    }
    context.budget->Stop();
  } catch (const std::exception& error) {
    context.budget->Stop();
    outcome.completed = false;
    outcome.message = current_expression + "||" + error.what();
    win::MessageBox(outcome.message, forms::ApplicationTitle(), win::MB_OK);
  }
  return outcome;
}

RunResult JiaoYan(std::string_view table, const ValidationContext& context) {
  RunResult run{CreateResultDataSet(), {}};
  run.outcome = jiaoyanj(*run.results, table, context);
  SortByType(*run.results);
  return run;
}

}  // namespace velmora
