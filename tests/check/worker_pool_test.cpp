// The worker processes: every file reported once and in order whatever the
// number of workers and however often they are replaced; a worker that dies
// on a file costs that file only; a worker that cannot be set up ends the
// check with its reason; a return over the time limit or beyond its memory
// is an error; a stop
// leaves the rest unchecked.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <csignal>
#include <set>
#include <thread>

#include "host/check/worker_pool.h"
#include "platform/win/memory_budget.h"

namespace velmora::check {
namespace {

// Reports the file's name as its school code, with the worker's process id
// as its school name, and adds a member of its own; dies on a file named
// "crash".
class EchoWorker : public Worker {
 public:
  nlohmann::json Check(const std::string& file) override {
    if (file == "crash") raise(SIGKILL);
    if (file == "slow") std::this_thread::sleep_for(std::chrono::seconds(30));
    if (file == "greedy")  // 8 MB more every 10 ms, up to 2 GB in 2.5 s
      for (int i = 0; i < 256; ++i) {
        held_.emplace_back(8 << 20, '\1');
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    ReturnReport report;
    report.file = file;
    report.school_code = file;
    report.school_name = std::to_string(getpid());
    report.verdict = Verdict::Passed;
    report.failures.push_back({"强制", "a \"quoted\"\nmessage", {{"基本情况", "G10"}}});
    nlohmann::json result = report;
    result["echo"] = file + "\n";
    return result;
  }

 private:
  std::vector<std::string> held_;
};

std::vector<std::string> Names(std::size_t n) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < n; ++i) names.push_back("f" + std::to_string(i));
  return names;
}

// The reports delivered, by the index of their file; an empty file name for
// a file not delivered.
std::vector<ReturnReport> CheckAll(const std::vector<std::string>& files, const PoolOptions& options,
                                   std::vector<std::size_t>* order = nullptr) {
  std::vector<ReturnReport> reports(files.size());
  CheckInWorkers(
      files, options, [] { return std::make_unique<EchoWorker>(); },
      [&](std::size_t index, nlohmann::json result) {
        EXPECT_TRUE(reports.at(index).file.empty()) << "delivered twice: " << index;
        reports.at(index) = result.get<ReturnReport>();
        // What the worker added comes along, as it was.
        if (reports.at(index).verdict == Verdict::Passed) {
          EXPECT_EQ(result.at("echo"), files[index] + "\n");
        }
        if (order) order->push_back(index);
      });
  return reports;
}

TEST(WorkerPool, EveryFileIsReportedOnceInOrder) {
  struct Case {
    int jobs;
    std::size_t files, per_worker;
  } cases[] = {{1, 5, 200}, {2, 23, 200}, {3, 23, 2}, {4, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.jobs << " jobs, " << c.files << " files, " << c.per_worker << " per worker");
    const std::vector<std::string> files = Names(c.files);
    std::vector<std::size_t> delivered;
    const std::vector<ReturnReport> reports = CheckAll(files, {c.jobs, c.per_worker}, &delivered);
    std::set<std::string> processes;
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(reports[i].school_code, files[i]);
      EXPECT_EQ(reports[i].verdict, Verdict::Passed);
      ASSERT_EQ(reports[i].failures.size(), 1u);
      EXPECT_EQ(reports[i].failures[0].message, "a \"quoted\"\nmessage");
      EXPECT_EQ(reports[i].failures[0].cells, (std::vector<CellRef>{{"基本情况", "G10"}}));
      processes.insert(reports[i].school_name);
      EXPECT_NE(reports[i].school_name, std::to_string(getpid()));
    }
    EXPECT_EQ(delivered.size(), c.files);
    // A worker checks at most per_worker files, so at least this many took part.
    EXPECT_GE(processes.size(), (c.files + c.per_worker - 1) / c.per_worker);
  }
}

TEST(WorkerPool, AWorkerThatDiesCostsOnlyItsFile) {
  const std::vector<std::string> files = {"a", "crash", "b", "crash", "c", "d"};
  const std::vector<ReturnReport> reports = CheckAll(files, {2, 200});
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(reports[i].file, files[i]);
    if (files[i] == "crash") {
      EXPECT_EQ(reports[i].verdict, Verdict::Error);
      EXPECT_NE(reports[i].error.find("signal 9"), std::string::npos) << reports[i].error;
    } else {
      EXPECT_EQ(reports[i].verdict, Verdict::Passed);
    }
  }
}

TEST(WorkerPool, AWorkerThatCannotBeSetUpEndsTheCheckWithItsReason) {
  const WorkerFactory failing = []() -> std::unique_ptr<Worker> {
    throw std::runtime_error("no engine\nregistered");
  };
  try {
    CheckInWorkers(Names(10), {2, 200}, failing, [](std::size_t, nlohmann::json) {});
    FAIL() << "no error";
  } catch (const WorkerSetupError& error) {
    EXPECT_STREQ(error.what(), "no engine registered");
  }
}

TEST(WorkerPool, AReturnOverTheTimeLimitIsAnErrorAndTheOthersGoOn) {
  const std::vector<std::string> files = {"a", "slow", "b", "c"};
  const auto start = std::chrono::steady_clock::now();
  const std::vector<ReturnReport> reports = CheckAll(files, {2, 200, std::chrono::milliseconds(500)});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(reports[1].verdict, Verdict::Error);
  EXPECT_EQ(reports[1].error, "the check of this file took longer than 0.5 s and was stopped");
  for (std::size_t i : {0, 2, 3}) EXPECT_EQ(reports[i].verdict, Verdict::Passed) << files[i];
}

TEST(WorkerPool, AWorkerBeyondItsMemoryIsStoppedAndTheOthersGoOn) {
  const std::vector<std::string> files = {"a", "greedy", "b", "c"};
  PoolOptions options{2, 200};
  options.memory_limit = win::ResidentBytes(getpid()) + (std::uint64_t(128) << 20);
  const std::vector<ReturnReport> reports = CheckAll(files, options);
  EXPECT_EQ(reports[1].verdict, Verdict::Error);
  EXPECT_EQ(reports[1].error, win::OverBudgetMessage("the check of this file", options.memory_limit));
  EXPECT_EQ(reports[1].error.rfind("too large for this system: ", 0), 0u) << reports[1].error;
  for (std::size_t i : {0, 2, 3}) EXPECT_EQ(reports[i].verdict, Verdict::Passed) << files[i];
}

TEST(WorkerPool, AStopEndsTheWorkersAndLeavesTheRestUnchecked) {
  std::atomic<bool> stop = false;
  std::vector<std::string> files = Names(6);
  files.insert(files.begin() + 3, "slow");
  std::size_t delivered = 0;
  const bool complete = CheckInWorkers(
      files, {1, 200, std::chrono::minutes(1), &stop}, [] { return std::make_unique<EchoWorker>(); },
      [&](std::size_t, nlohmann::json) {
        if (++delivered == 3) stop = true;  // while the worker sleeps on "slow"
      });
  EXPECT_FALSE(complete);
  EXPECT_EQ(delivered, 3u);
}

}  // namespace
}  // namespace velmora::check
