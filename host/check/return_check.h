#pragma once
// The check of one return on the spreadsheet application that reads its
// format (return_opener.h; read-only unless write): the workbook is opened,
// the rule file of its kind run exactly as the
// validation dialog runs it (the same rule and position files, the same
// evaluation, the same sorting and "强制" test), and the workbook closed
// again without saving. With write set, the workbook is treated as the
// validate command treats it: saved, its first sheet's protection put back
// into the standard state, the marks of the last run cleared, B40 written,
// and saved again when the run left anything unsaved.
//
//   ReturnChecker checker(folder_of_rule_files, false);   // COM started by the caller
//   ReturnReport report = checker.Check("returns/11069.xlsx");
//
// Thread: the one that made it, with COM initialised.
#include <functional>
#include <memory>
#include <string>

#include "host/check/return_opener.h"
#include "host/check/return_report.h"
#include "validation/validation_context.h"

namespace velmora::check {

class ReturnChecker {
 public:
  // directory: the folder of the rule and position files (GBK, ending with
  // "/"). COM must be initialised on this thread.
  ReturnChecker(std::string directory, bool write);

  // Creates one script engine, so that a missing registration shows before
  // any return is checked; throws with the reason.
  void RequireScriptEngine() const;

  // What else a caller reads from the return while it is open, so that each
  // return is opened once: called after the rule file ran (also when the
  // run stopped), with the opened return and the report so far (school,
  // kind, verdict). It should keep its own failures to itself; one it lets
  // out makes the return an error.
  using WhileOpen = std::function<void(const ReturnOpener::Opened& opened, ReturnReport& report)>;

  // Never throws for what a return holds: every failure is in the report.
  ReturnReport Check(const std::string& utf8_file, const WhileOpen& also = {});

 private:
  void Run(ReturnReport& report, const ReturnOpener::Opened& opened, const WhileOpen& also) const;

  ReturnOpener opener_;
  std::string directory_;
  std::shared_ptr<ScriptEngines> engines_ = std::make_shared<ScriptEngines>();
  std::shared_ptr<PositionFiles> positions_ = std::make_shared<PositionFiles>();
  bool write_;
};

}  // namespace velmora::check
