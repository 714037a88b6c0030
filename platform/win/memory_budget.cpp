// The memory watch over /proc (resident pages of statm).
#include "platform/win/memory_budget.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace win {

std::uint64_t MemoryLimit() {
  const char* text = std::getenv("VELMORA_MEMORY_LIMIT");
  if (text && *text >= '0' && *text <= '9') {
    char* end = nullptr;
    const unsigned long long mb = std::strtoull(text, &end, 10);
    if (end != text && *end == '\0' && mb > 0) return static_cast<std::uint64_t>(mb) << 20;
  }
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return std::uint64_t(4) << 30;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) / 2;
}

// Without allocating: the watch runs beside threads that may fork.
std::uint64_t ResidentBytes(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  char* resident = nullptr;
  std::strtoull(text, &resident, 10);  // the size; the resident pages follow
  return std::strtoull(resident, nullptr, 10) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

std::string OverBudgetMessage(const std::string& what, std::uint64_t limit) {
  return "too large for this system: " + what + " went over the memory limit of " +
         std::to_string(limit >> 20) + " MB";
}

namespace {

// Only calls a signal handler may make: other threads hold what they hold.
[[noreturn]] void Refuse(const std::string& refusal) {
  (void)!write(STDERR_FILENO, refusal.data(), refusal.size());
  _exit(2);
}

}  // namespace

void WatchMemory(std::uint64_t limit, const std::string& what) {
  static std::once_flag started;
  std::call_once(started, [&] {
    const std::string refusal = "velmora: " + OverBudgetMessage(what, limit) + "\n";
    // Looked at once now, so that a process already past its budget is
    // refused however quickly it would have ended.
    if (ResidentBytes(getpid()) > limit) Refuse(refusal);
    std::thread([limit, refusal] {
      const pid_t self = getpid();
      for (;;) {
        if (ResidentBytes(self) > limit) Refuse(refusal);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }).detach();
  });
}

}  // namespace win
