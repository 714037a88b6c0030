#pragma once
// velmora office …: the add-in inside LibreOffice Calc. Each sub-command
// lives in its own office_*.cpp and hangs itself under this group.
#include <CLI/CLI.hpp>

#include "host/office/office_run.h"

namespace velmora::cli {

// The "office" sub-command (made on first use).
CLI::App* OfficeCommand(CLI::App& app);

// Prints what a job in LibreOffice printed and gives its exit status.
int PrintOutcome(const office_host::JobOutcome& outcome);

}  // namespace velmora::cli
