#pragma once
// Returns checked by worker processes. The spreadsheet stand-in, the COM
// runtime and the validation keep process-wide state that is not made for
// threads (the fault counters of every spreadsheet call, the apartment, the
// registry cache, the UI driver), so each worker is a process of its own
// with its own application and script engines. The workers take the next
// unchecked file from a counter they share, one at a time, and hand each
// report back through a pipe; a worker is replaced after a number of files
// (so that what one process may gather stays bounded) and when it dies (the
// file it was on is reported as not checked, and the others go on).
//
// A return whose check takes longer than the time limit, or whose worker
// holds more memory than its share of the budget, has its worker killed and
// is reported as an error; a stop request (Ctrl-C) ends the workers and
// leaves the returns not yet reported unchecked.
//
// What a worker hands back for a file is its report in JSON form
// (return_report.h), to which the worker may add members of its own (velmora
// sum adds the figures it read); the parent gets that object as it is. A
// file whose worker died or was killed gets a report holding the file and
// the reason alone.
//
//   bool all = CheckInWorkers(files, {2, 200}, make_worker,
//                             [](std::size_t index, nlohmann::json result) { ... });
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/check/return_report.h"

namespace velmora::check {

// What a worker process checks with; made once in each worker.
class Worker {
 public:
  virtual ~Worker() = default;
  // The file's report as JSON, and whatever else the caller wants of it.
  virtual nlohmann::json Check(const std::string& file) = 0;
};
// Runs in the worker process. An exception is a failure no file can get
// past (the script engine not registered, say): the check ends with it.
using WorkerFactory = std::function<std::unique_ptr<Worker>()>;
// Called in the parent with each file's result as it comes, in any order.
using Deliver = std::function<void(std::size_t index, nlohmann::json result)>;

struct PoolOptions {
  int jobs = 1;                        // worker processes at the same time
  std::size_t files_per_worker = 200;  // a worker ends after this many and another starts
  std::chrono::milliseconds time_limit{std::chrono::minutes(2)};  // for one return
  const std::atomic<bool>* stop = nullptr;  // set (by a signal handler) to end the check early
  std::uint64_t memory_limit = 0;           // resident bytes of one worker; 0 for none
};

// A worker could not be set up; what() is the reason it gave.
class WorkerSetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Delivers the report of every file, and returns true; returns false when
// stopped, with the files not delivered unchecked. The workers ignore
// SIGINT: Ctrl-C on the terminal reaches the parent alone, whose handler sets
// the stop. Throws WorkerSetupError when the factory failed in a worker,
// std::system_error when no process or pipe can be made.
bool CheckInWorkers(const std::vector<std::string>& files, const PoolOptions& options,
                    const WorkerFactory& make_worker, const Deliver& deliver);

}  // namespace velmora::check
