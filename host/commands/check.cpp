// velmora check PATH... [--jobs N] [--report FILE.json|FILE.csv|FILE.html]
// [--write] [--time-limit SECONDS] [--rules DIR]: checks every return under the paths with
// the rules and verdicts of the validate command, N worker processes at a
// time, with a progress bar on a terminal. The rule set is linted first and
// its findings printed as warnings. The returns are left as they are unless
// --write is given; with it each is saved and flagged as the validate
// command does. Prints a line per return (only the totals when a report
// file is written). Ctrl-C stops the check and writes the report of what
// was checked, marked partial. Exit status 0 when every return passed, 1
// when some failed, 2 when some could not be checked, when a return was
// checked against a rule file without rules, when the check was
// interrupted, and when nothing could be checked at all. The workers share
// the memory budget of one process (VELMORA_MEMORY_LIMIT): a return whose
// worker goes beyond its share is reported as too large for this system.
#include <chrono>
#include <iostream>
#include <thread>

#include "../command_registry.h"
#include "host/check/check_session.h"
#include "host/check/checked_returns.h"
#include "host/check/interrupt_stop.h"
#include "host/check/progress_bar.h"
#include "host/check/report_files.h"
#include "host/check/return_check.h"
#include "host/check/return_files.h"
#include "host/check/rule_set_lint.h"
#include "host/check/worker_pool.h"
#include "platform/win/memory_budget.h"
#include "platform/win/path.h"

namespace velmora::cli {
namespace {

// What one worker process checks with.
class CheckWorker : public check::Worker {
 public:
  CheckWorker(const std::string& directory, bool write) : session_(directory, write) {}
  nlohmann::json Check(const std::string& file) override { return session_.Checker().Check(file); }

 private:
  check::CheckSession session_;
};

void PrintLine(const check::ReturnReport& report) {
  std::cout << check::VerdictName(report.verdict) << "  " << report.file;
  if (!report.school_code.empty() || !report.school_name.empty())
    std::cout << "  " << report.school_code << " " << report.school_name;
  if (!report.failures.empty())
    std::cout << "  (" << check::MandatoryFailures(report) << " 强制, " << check::HintFailures(report)
              << " 提示)";
  if (!report.not_evaluated.empty())
    std::cout << "  (" << report.not_evaluated.size() << " not evaluated)";
  if (!report.not_applicable.empty())
    std::cout << "  (" << report.not_applicable.size() << " not applicable to a county)";
  if (!report.error.empty()) std::cout << "  " << report.error;
  std::cout << "\n";
}

void PrintSummary(const check::Summary& summary) {
  std::cout << summary.returns << " returns: " << summary.passed << " passed, " << summary.failed
            << " failed, " << summary.errors << " could not be checked";
  if (summary.rules_not_evaluated)
    std::cout << "; " << summary.rules_not_evaluated << " rules not evaluated in "
              << summary.not_evaluated - summary.empty_rule_file << " returns";
  if (summary.empty_rule_file)
    std::cout << "; " << summary.empty_rule_file << " checked against a rule file without rules";
  if (summary.Partial())
    std::cout << "; interrupted: " << summary.total - summary.returns << " of " << summary.total
              << " not checked";
  std::cout << "\n";
}

struct CheckOptions {
  int jobs = 1;
  std::string report_file;
  bool write = false;
  double time_limit = 120;  // seconds for one return
  std::string rules;        // the folder of the rule set; velmora's own when empty
};

int Check(const std::vector<std::string>& paths, const CheckOptions& options) {
  // From the start, so that a Ctrl-C while the rule set is linted stops the
  // batch too (a process started in the background ignores SIGINT until it
  // has a handler: an early one would be lost).
  const check::InterruptStop interrupt;
  if (!options.report_file.empty()) {
    if (const std::string problem = check::ReportPathProblem(options.report_file); !problem.empty()) {
      std::cerr << "velmora check: " << problem << "\n";
      return 2;
    }
  }
  const std::vector<std::string> files = check::FindReturns(paths);
  if (files.empty()) {
    std::cerr << "velmora check: no returns (.xlsx, .xls, .ods, ...) under the paths given\n";
    return 2;
  }
  const std::string directory = check::RuleFolder(options.rules);
  if (!win::DirectoryExists(directory)) {
    std::cerr << "velmora check: the folder of the rule set does not exist: " << options.rules << "\n";
    return 2;
  }
  for (const std::string& finding : check::LintRuleSetInChild(directory))
    std::cerr << "velmora check: warning: " << finding << "\n";

  check::CheckedReturns checked(files.size());
  bool complete = false;
  try {
    check::ProgressBar bar(stderr);
    const check::PoolOptions pool{
        options.jobs, 200,
        std::chrono::milliseconds(static_cast<long long>(options.time_limit * 1000)),
        interrupt.Flag(),
        // The workers together within the budget of one process.
        win::MemoryLimit() / static_cast<std::uint64_t>(options.jobs)};
    complete = check::CheckInWorkers(
        files, pool, [&] { return std::make_unique<CheckWorker>(directory, options.write); },
        [&](std::size_t index, nlohmann::json report) {
          checked.Add(index, report.get<check::ReturnReport>());
          bar.Update(checked.Totals().returns, files.size());
        });
  } catch (const std::exception& error) {
    std::cerr << "velmora check: " << error.what() << "\n";
    return 2;
  }
  if (!complete)
    std::cerr << "velmora check: interrupted; the report holds the " << checked.Totals().returns
              << " returns checked\n";
  if (!options.report_file.empty()) {
    try {
      check::WriteReportFile(options.report_file, checked);
    } catch (const std::exception& error) {
      std::cerr << "velmora check: " << error.what() << "\n";
      return 2;
    }
  } else {
    checked.ForEach(PrintLine);
  }
  const check::Summary& summary = checked.Totals();
  PrintSummary(summary);
  // A rule file without rules checks nothing: like a return not checked.
  return summary.errors || summary.empty_rule_file || !complete ? 2 : summary.failed ? 1 : 0;
}

const Registration registration{
    "check", [](CLI::App& app) {
      auto* cmd = app.add_subcommand(
          "check", "Check every return under the paths as \"校验\" does, in parallel");
      static std::vector<std::string> paths;
      static CheckOptions options;
      options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
      cmd->add_option("paths", paths, "Returns, or folders searched for them (.xlsx, .xls, .ods, ...)")->required();
      cmd->add_option("--jobs,-j", options.jobs, "Worker processes at the same time")
          ->check(CLI::PositiveNumber);
      cmd->add_option("--report", options.report_file,
                      "Write the report to FILE.json, FILE.csv or FILE.html");
      cmd->add_flag("--write", options.write,
                    "Save, flag (B40) and clear the marks as the validate command does");
      cmd->add_option("--time-limit", options.time_limit,
                      "Seconds one return may take before it is reported as an error (120)")
          ->check(CLI::PositiveNumber);
      cmd->add_option("--rules", options.rules,
                      "The folder of the rule set (1.txt ... 3.txt, d1.txt ...; default: velmora's own)");
      cmd->callback([] {
        try {
          SetExitStatus(Check(paths, options));
        } catch (const std::exception& error) {
          std::cerr << "velmora check: " << error.what() << "\n";
          SetExitStatus(2);
        }
      });
    }};

}  // namespace
}  // namespace velmora::cli
