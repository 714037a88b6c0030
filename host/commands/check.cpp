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
// interrupted, and when nothing could be checked at all.
#include <signal.h>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "../command_registry.h"
#include "com/activation.h"
#include "host/check/checked_returns.h"
#include "host/check/progress_bar.h"
#include "host/check/report_files.h"
#include "host/check/return_check.h"
#include "host/check/return_files.h"
#include "host/check/rule_set_lint.h"
#include "host/check/worker_pool.h"
#include "platform/ui/ui_driver.h"
#include "platform/win/code_page.h"
#include "platform/win/library_loader.h"
#include "platform/win/path.h"

namespace velmora::cli {
namespace {

// Message boxes of a run (the stop of a rule file, an error while the marks
// are cleared) are answered at once; what they say is in the report.
class Unattended : public ui::UiDriver {
 public:
  ui::Answer MessageBox(const std::string&, const std::string&, ui::Buttons buttons) override {
    return ui::DefaultAnswer(buttons);
  }
};

// What one worker process checks with: COM, the quiet message boxes and the
// checker, in that order, and undone in the reverse one.
class CheckWorker : public check::Worker {
 public:
  CheckWorker(const std::string& directory, bool write)
      : com_(com::CoInitialize(nullptr)),
        ui_(std::make_shared<Unattended>()),
        checker_(directory, write) {
    try {
      checker_.RequireScriptEngine();
    } catch (const std::exception& error) {
      throw std::runtime_error(
          "the script engine MSScriptControl.ScriptControl cannot be created (has velmora install "
          "been run?): " +
          win::AnsiToUtf8(error.what()));
    }
  }
  check::ReturnReport Check(const std::string& file) override { return checker_.Check(file); }

 private:
  struct ComSession {
    explicit ComSession(com::HRESULT hr) : initialised(com::SUCCEEDED(hr)) {}
    ~ComSession() {
      if (initialised) com::CoUninitialize();
    }
    bool initialised;
  } com_;
  ui::ScopedDriver ui_;
  check::ReturnChecker checker_;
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

// Ctrl-C asks the check to stop; the report of what was checked is written.
class InterruptStop {
 public:
  InterruptStop() {
    stop_ = false;
    struct sigaction action {};
    action.sa_handler = [](int) { stop_ = true; };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_);
  }
  ~InterruptStop() { sigaction(SIGINT, &previous_, nullptr); }
  InterruptStop(const InterruptStop&) = delete;
  InterruptStop& operator=(const InterruptStop&) = delete;

  const std::atomic<bool>* Flag() const { return &stop_; }

 private:
  static inline std::atomic<bool> stop_{false};
  struct sigaction previous_ {};
};

struct CheckOptions {
  int jobs = 1;
  std::string report_file;
  bool write = false;
  double time_limit = 120;  // seconds for one return
  std::string rules;        // the folder of the rule set; velmora's own when empty
};

// The folder of the rule and position files as a GBK path ending with "/".
std::string RuleFolder(const std::string& utf8_folder) {
  if (utf8_folder.empty()) return win::ExtractFilePath(win::GetModuleFileName(win::HMODULE{nullptr}));
  std::string folder = win::Utf8ToAnsi(utf8_folder);
  if (!win::IsPathSeparator(folder.back())) folder += win::kPathSeparator;
  return folder;
}

int Check(const std::vector<std::string>& paths, const CheckOptions& options) {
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
  const std::string directory = RuleFolder(options.rules);
  if (!win::DirectoryExists(directory)) {
    std::cerr << "velmora check: the folder of the rule set does not exist: " << options.rules << "\n";
    return 2;
  }
  for (const std::string& finding : check::LintRuleSetInChild(directory))
    std::cerr << "velmora check: warning: " << finding << "\n";

  check::CheckedReturns checked(files.size());
  bool complete = false;
  try {
    InterruptStop interrupt;
    check::ProgressBar bar(stderr);
    const check::PoolOptions pool{
        options.jobs, 200,
        std::chrono::milliseconds(static_cast<long long>(options.time_limit * 1000)),
        interrupt.Flag()};
    complete = check::CheckInWorkers(
        files, pool, [&] { return std::make_unique<CheckWorker>(directory, options.write); },
        [&](std::size_t index, check::ReturnReport report) {
          checked.Add(index, report);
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
      cmd->add_option("paths", paths, "Workbooks, or folders searched for .xlsx files")->required();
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
