// The memory budget: a process that goes beyond it is ended soon after with
// the refusal, and the limit is read from the environment.
#include "platform/win/memory_budget.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A child that watches itself with a budget of what it holds now and 64 MB
// more, then takes 4 MB every 20 ms up to 1 GB (five seconds) and exits 0:
// the watch, looking every tenth of a second, ends it long before.
int RunWatchedChild(std::string& errors) {
  int err[2];
  EXPECT_EQ(pipe(err), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    win::WatchMemory(win::ResidentBytes(getpid()) + (std::uint64_t(64) << 20), "the test's child");
    std::vector<char*> held;
    for (int i = 0; i < 256; ++i) {
      held.push_back(static_cast<char*>(std::malloc(4 << 20)));
      std::memset(held.back(), 1, 4 << 20);
      usleep(20000);
    }
    _exit(0);
  }
  close(err[1]);
  char buffer[512];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) errors.append(buffer, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

}  // namespace

TEST(MemoryBudget, AProcessBeyondItIsEndedWithTheRefusal) {
  std::string errors;
  const int status = RunWatchedChild(errors);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 2) << errors;
  EXPECT_NE(errors.find("velmora: too large for this system: the test's child went over the memory limit of "),
            std::string::npos)
      << errors;
}

TEST(MemoryBudget, TheLimitComesFromTheEnvironmentOrTheMachine) {
  const char* before = std::getenv("VELMORA_MEMORY_LIMIT");
  const std::string kept = before ? before : "";
  setenv("VELMORA_MEMORY_LIMIT", "300", 1);
  EXPECT_EQ(win::MemoryLimit(), std::uint64_t(300) << 20);
  const std::uint64_t half = static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / 2;
  for (const char* unusable : {"", "0", "-5", "12MB", "lots"}) {
    setenv("VELMORA_MEMORY_LIMIT", unusable, 1);
    EXPECT_EQ(win::MemoryLimit(), half) << unusable;
  }
  if (before)
    setenv("VELMORA_MEMORY_LIMIT", kept.c_str(), 1);
  else
    unsetenv("VELMORA_MEMORY_LIMIT");
  EXPECT_EQ(win::ResidentBytes(999999999), 0u);  // no such process
  EXPECT_GT(win::ResidentBytes(getpid()), 0u);
}
