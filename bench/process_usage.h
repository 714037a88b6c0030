#pragma once
// What a benchmark process has used so far, for the programs that print
// their own figures (bench/excel/big.sh runs two of them).
#include <ctime>
#include <fstream>
#include <string>

namespace bench {

// The process's peak resident set (VmHWM), in kB; -1 when unknown.
inline long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The process's CPU time (user + system), in milliseconds.
inline double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace bench
