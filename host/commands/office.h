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

// Whether LibreOffice may be given the file for the command ("office
// click"): not while another program holds it (LibreOffice would ask on the
// screen whether to open it read-only), and only when velmora click could
// open it (the stand-in's Workbooks.Open; LibreOffice would ask how to read
// a file that is no workbook). Otherwise tells why in velmora click's words
// on stderr and gives false.
bool OfficeCanTake(const std::string& command, const std::string& file);

}  // namespace velmora::cli
