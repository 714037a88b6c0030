// velmora sum PATH... --out FILE.xlsx [--report FILE.json|.csv|.html]
// [--region CODE] [--name NAME] [--include-failed] [--kind N] [--jobs N]:
// the county office's summary (汇总). Every return under the paths is
// checked as velmora check checks it and its figures are read from the same
// open workbook, in worker processes; the returns of one kind that passed
// (and, with --include-failed, those that failed) are added up, one return
// per school (the latest by 填报日期), into FILE.xlsx made from the kind's
// template, which is then checked as a return of the county. The returns
// left out are listed with the reason. Exit status 0 when the summary was
// written with every return of the kind included, 1 when it was written and
// returns were left out, 2 when nothing was written (no return to add up,
// mixed kinds without --kind, no region, the template or the output not
// readable or writable, interrupted).
#include <filesystem>
#include <iostream>
#include <thread>

#include "../command_registry.h"
#include "command_session.h"
#include "host/check/check_session.h"
#include "host/check/interrupt_stop.h"
#include "host/check/progress_bar.h"
#include "host/check/report_files.h"
#include "host/check/return_files.h"
#include "host/check/worker_pool.h"
#include "host/sum/county.h"
#include "host/sum/indicators.h"
#include "host/sum/selection.h"
#include "host/sum/sum_report.h"
#include "host/sum/sum_worker.h"
#include "host/sum/summary_workbook.h"
#include "host/sum/summed_returns.h"
#include "platform/win/code_page.h"
#include "schoolinfo/workbook_writer.h"
#include "validation/validation_context.h"

namespace velmora::cli {
namespace {

struct SumOptions {
  std::string out, report, region, name;
  bool include_failed = false;
  int kind = 0;  // 0: the one kind of the returns
  int jobs = 1;
};

void PrintReturns(const sum::SumRun& run) {
  run.returns.ForEach(
      [&](std::size_t index, const check::ReturnReport& report, const sum::ReturnFigures* figures) {
        const sum::Standing standing = run.selection.decisions[index].standing;
        if (standing == sum::Standing::Included) return;
        std::cout << sum::StandingName(standing) << "  " << report.file;
        if (!report.school_code.empty() || !report.school_name.empty())
          std::cout << "  " << report.school_code << " " << report.school_name;
        std::cout << "  " << sum::Reason(run, index, report, figures) << "\n";
      });
}

void PrintOutcome(const sum::SumRun& run) {
  const sum::Standings standings = sum::CountStandings(run.selection);
  std::cout << win::AnsiToUtf8(base_table::TemplateName(run.selection.kind)) << ": " << run.files.size()
            << " returns, " << standings.included << " included, " << standings.left_out << " left out, "
            << standings.apart << " set apart\n";
  if (run.summary.empty()) {
    std::cout << "no summary written: " << run.problem << "\n";
    return;
  }
  std::cout << "summary: " << run.summary << "  " << run.county->name << " (" << run.county->region_code << "), "
            << sum::SchoolsText(run.totals->schools);
  if (run.summary_check) {
    std::cout << "; checked: " << check::VerdictName(run.summary_check->verdict);
    if (!run.summary_check->failures.empty())
      std::cout << " (" << check::MandatoryFailures(*run.summary_check) << " 强制, "
                << check::HintFailures(*run.summary_check) << " 提示)";
    if (!run.summary_check->not_applicable.empty())
      std::cout << ", " << run.summary_check->not_applicable.size() << " rules do not apply to a county";
  }
  std::cout << "\n";
}

// The problem of a summary that would replace one of the returns it adds up.
std::string ReplacesAReturn(const sum::SumRun& run, const std::string& out) {
  std::error_code error;
  for (std::size_t i = 0; i < run.files.size(); ++i)
    if (run.selection.decisions[i].why != sum::Why::County && std::filesystem::equivalent(run.files[i], out, error))
      return "the summary would replace the return " + run.files[i];
  return {};
}

// Adds up what the selection includes and writes the summary; the problem
// when nothing is written.
void WriteSummary(sum::SumRun& run, const SumOptions& options, const std::string& directory,
                  const check::InterruptStop& interrupt) {
  const sum::Standings standings = sum::CountStandings(run.selection);
  if (standings.included == 0) {
    run.problem = "no return of " + win::AnsiToUtf8(base_table::TemplateName(run.selection.kind)) +
                  " to add up (" + std::to_string(standings.left_out) + " left out" +
                  (options.include_failed ? "" : "; --include-failed adds the returns that failed") + ")";
    return;
  }
  if (run.problem = ReplacesAReturn(run, options.out); !run.problem.empty()) return;
  run.totals = run.returns.AddUp(run.selection, *run.cells, run.main);
  try {
    run.county = sum::CountyOf(run.totals->regions, options.region, options.name);
  } catch (const std::exception& error) {
    run.problem = error.what();
    return;
  }
  const sum::SummaryTexts texts{
      win::Utf8ToAnsi(sum::CountyInformationString(*run.county, run.totals->schools)),
      sum::CountyHeader(*run.county, run.totals->schools, run.totals->affiliation, run.totals->category),
      run.date};
  if (interrupt.Stopped()) {
    run.problem = "interrupted before the summary was written";
    return;
  }
  if (!NotLockedElsewhere("sum", options.out)) {
    run.problem = "the summary " + options.out + " is open in another program";
    return;
  }
  try {
    // COM and the quiet message boxes for the writing, and the checker for
    // the summary's own check afterwards.
    check::CheckSession session(directory, false);
    sum::WriteSummaryWorkbook(options.out, directory, *run.cells, run.totals->table, texts);
    run.summary = options.out;
    run.summary_check = session.Checker().Check(options.out);
  } catch (const std::exception& error) {
    if (run.summary.empty()) run.problem = error.what();
  }
}

int Sum(const std::vector<std::string>& paths, const SumOptions& options) {
  // From the start: a process started in the background ignores SIGINT until
  // it has a handler, and an early Ctrl-C would be lost.
  const check::InterruptStop interrupt;
  if (const std::string problem = sum::SummaryPathProblem(options.out); !problem.empty()) {
    std::cerr << "velmora sum: " << problem << "\n";
    return 2;
  }
  if (!options.report.empty()) {
    if (const std::string problem = check::ReportPathProblem(options.report); !problem.empty()) {
      std::cerr << "velmora sum: " << problem << "\n";
      return 2;
    }
  }
  try {
    sum::CheckCountyGiven(options.region, options.name);
  } catch (const std::exception& error) {
    std::cerr << "velmora sum: " << error.what() << "\n";
    return 2;
  }
  const std::vector<std::string> files = check::FindReturns(paths);
  if (files.empty()) {
    std::cerr << "velmora sum: no returns (.xlsx, .xls, .ods, ...) under the paths given\n";
    return 2;
  }
  const std::string directory = check::RuleFolder("");
  const sum::KindCells kinds = sum::ReadKindCells(directory);
  const auto asked = static_cast<base_table::Kind>(options.kind);
  if (const auto problem = kinds.problems.find(asked); problem != kinds.problems.end()) {
    std::cerr << "velmora sum: " << problem->second << "\n";
    return 2;
  }

  sum::SummedReturns returns(files);
  try {
    check::ProgressBar bar(stderr);
    const check::PoolOptions pool{options.jobs, 200, std::chrono::minutes(2), interrupt.Flag()};
    const bool complete = check::CheckInWorkers(
        files, pool, [&] { return std::make_unique<sum::SumWorker>(directory, kinds); },
        [&](std::size_t index, nlohmann::json result) {
          returns.Add(index, result);
          bar.Update(returns.Received(), files.size());
        });
    if (!complete) {
      std::cerr << "velmora sum: interrupted; nothing written\n";
      return 2;
    }
  } catch (const std::exception& error) {
    std::cerr << "velmora sum: " << error.what() << "\n";
    return 2;
  }

  sum::SumRun run(files, returns);
  run.include_failed = options.include_failed;
  run.region_prefix = options.region.empty() ? "" : sum::RegionPrefix(options.region);
  run.date = TodayShortDate();
  try {
    run.selection = sum::Select(returns.Entries(), {asked, options.include_failed, run.region_prefix});
  } catch (const std::exception& error) {
    std::cerr << "velmora sum: " << error.what() << "\n";
    return 2;
  }
  if (const auto problem = kinds.problems.find(run.selection.kind); problem != kinds.problems.end()) {
    run.problem = problem->second;
  } else {
    run.cells = &kinds.cells.at(run.selection.kind);
    try {
      run.indicators = sum::ReadIndicators(run.selection.kind, directory);
    } catch (const std::exception&) {
      // Without its position file the report lists no indicators.
    }
    run.main = sum::MainFigures(run.indicators);
    WriteSummary(run, options, directory, interrupt);
  }

  PrintReturns(run);
  PrintOutcome(run);
  int status = run.summary.empty() ? 2 : sum::CountStandings(run.selection).left_out ? 1 : 0;
  if (!options.report.empty()) {
    try {
      sum::WriteSumReport(options.report, run);
    } catch (const std::exception& error) {
      std::cerr << "velmora sum: " << error.what() << "\n";
      status = 2;
    }
  }
  return status;
}

const Registration registration{
    "sum", [](CLI::App& app) {
      auto* cmd = app.add_subcommand(
          "sum", "Add up the returns of one kind into the county's summary (汇总), checked");
      static std::vector<std::string> paths;
      static SumOptions options;
      options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
      cmd->add_option("paths", paths, "Returns, or folders searched for them (.xlsx, .xls, .ods, ...)")->required();
      cmd->add_option("--out", options.out, "The summary to write (FILE.xlsx)")->required();
      cmd->add_option("--report", options.report, "Write the report to FILE.json, FILE.csv or FILE.html");
      cmd->add_option("--region", options.region,
                      "The county's 8-digit region code (default: the region the returns share)");
      cmd->add_option("--name", options.name, "The county's name (default: the region's name)");
      cmd->add_flag("--include-failed", options.include_failed,
                    "Add up the returns that failed validation too (said in the summary and the report)");
      cmd->add_option("--kind", options.kind, "The kind to add up, 1, 2 or 3 (needed when the returns are of several)")
          ->check(CLI::Range(1, 3));
      cmd->add_option("--jobs,-j", options.jobs, "Worker processes at the same time")->check(CLI::PositiveNumber);
      cmd->callback([] {
        try {
          SetExitStatus(Sum(paths, options));
        } catch (const std::exception& error) {
          std::cerr << "velmora sum: " << error.what() << "\n";
          SetExitStatus(2);
        }
      });
    }};

}  // namespace
}  // namespace velmora::cli
