// velmora office open [FILE]: LibreOffice Calc with the add-in on the user's
// display, with FILE or a new spreadsheet; velmora becomes soffice.
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "../command_registry.h"
#include "host/office/office_process.h"
#include "office.h"

namespace velmora::cli {
namespace {

int OfficeOpen(const std::string& file) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::cerr << "velmora office open: there is no display (DISPLAY is not set)\n";
    return 2;
  }
  std::vector<std::string> argv{office_host::OfficeProgram("soffice")};
  for (auto& argument : office_host::ProfileArguments()) argv.push_back(std::move(argument));
  argv.push_back(file.empty() ? "--calc" : file);
  std::vector<char*> args;
  for (auto& argument : argv) args.push_back(argument.data());
  args.push_back(nullptr);
  execv(args[0], args.data());
  std::cerr << "velmora office open: " << argv[0] << " cannot be started\n";
  return 2;
}

const Registration office_open{
    "office open", [](CLI::App& app) {
      auto* cmd = OfficeCommand(app)->add_subcommand(
          "open", "LibreOffice Calc with the add-in, on this display");
      static std::string file;
      cmd->add_option("file", file, "A workbook (.xlsx) to open")->check(CLI::ExistingFile);
      cmd->callback([] { SetExitStatus(OfficeOpen(file)); });
    }};

}  // namespace
}  // namespace velmora::cli
