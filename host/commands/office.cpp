#include "office.h"

#include <iostream>

namespace velmora::cli {

CLI::App* OfficeCommand(CLI::App& app) {
  for (CLI::App* command : app.get_subcommands({}))
    if (command->get_name() == "office") return command;
  CLI::App* office = app.add_subcommand("office",
                                        "The add-in in LibreOffice Calc (user installation: "
                                        "VELMORA_OFFICE_PROFILE, else LibreOffice's own)");
  office->require_subcommand(1);
  return office;
}

int PrintOutcome(const office_host::JobOutcome& outcome) {
  std::cout << outcome.out << std::flush;
  std::cerr << outcome.err << std::flush;
  return outcome.status;
}

}  // namespace velmora::cli
