#pragma once
// What one validation works on: the spreadsheet application whose active
// workbook is checked, and the folder holding the rule and position files
// (the module directory when the add-in runs).
#include <memory>
#include <string>
#include <vector>

#include "addin/workbook/excel_ops.h"
#include "validation/cell_position.h"
#include "validation/rule_budget.h"
#include "validation/script_engine.h"

namespace velmora {

struct ValidationContext {
  workbook::Application excel;
  std::string directory;  // GBK, ending with "/"
  // The time of one rule: VELMORA_RULE_TIME_LIMIT seconds, 5 when unset.
  std::shared_ptr<RuleBudget> budget = std::make_shared<RuleBudget>(RuleBudget::LimitFromEnvironment());
  // Where the run's script engines come from; their evaluations end with
  // the running rule's time.
  std::shared_ptr<ScriptEngines> engines = std::make_shared<ScriptEngines>(budget);
  // The run's position files, each read once.
  std::shared_ptr<PositionFiles> positions = std::make_shared<PositionFiles>();
  // The engine's errors of the final evaluations that failed (GBK), in the
  // order they happened: such a rule passes quietly, and the run reports it
  // from here.
  std::shared_ptr<std::vector<std::string>> evaluation_errors =
      std::make_shared<std::vector<std::string>>();
};

// The active workbook; "没有打开的工作簿" (no open workbook) when there is none,
// the error every step that needs one raises.
workbook::Workbook ActiveWorkbookOf(const workbook::Application& excel);

// A GBK text from a UTF-8 one: the texts of this library are written in
// UTF-8 in its sources and held in GBK.
std::string Gbk(const char* utf8);

}  // namespace velmora
