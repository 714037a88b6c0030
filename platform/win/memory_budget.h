#pragma once
// A process's memory budget, as a job object's memory limit would give it:
// a watch that ends the process with a clear refusal soon after its
// resident memory goes beyond the budget, whatever it was doing, rather than
// letting one hostile file take the machine.
//
// The refusal is "velmora: too large for this system: <what> went over the
// memory limit of N MB" on stderr and exit status 2. Ending a process at any
// point is safe as a kill is: a file being replaced keeps its old or new
// bytes (replacing_write.h), an edit lock is taken over once its holder is
// gone (document_lock.h).
//
//   win::WatchMemory(win::MemoryLimit(), "velmora show big.xlsx");
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace win {

// The budget of one process in bytes: VELMORA_MEMORY_LIMIT (in MB) when it
// is set to a positive number, else half of the machine's physical memory.
std::uint64_t MemoryLimit();

// The resident memory of a process in bytes; 0 when it is gone.
std::uint64_t ResidentBytes(pid_t pid);

// The refusal's text, without the program's name.
std::string OverBudgetMessage(const std::string& what, std::uint64_t limit);

// Starts a thread that looks at this process's resident memory every tenth
// of a second and, past limit, writes the refusal naming what and ends the
// process (_exit(2)). Call once, early in main; the thread does not follow a
// fork (a child process is watched by its parent, or starts a watch of its
// own). Thread-safe.
void WatchMemory(std::uint64_t limit, const std::string& what);

}  // namespace win
