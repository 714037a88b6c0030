#include "office.h"

#include <iostream>

#include "addin/workbook/excel_ops.h"
#include "command_session.h"
#include "platform/win/code_page.h"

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

bool OfficeCanTake(const std::string& command, const std::string& file) {
  if (!NotLockedElsewhere(command, file)) return false;
  try {
    // Closed, and its edit lock let go, as the objects go.
    workbook::Application(excel::CreateApplication()).Open(win::Utf8ToAnsi(file));
    return true;
  } catch (const std::exception& error) {
    std::cerr << "velmora " << command << ": " << file
              << " cannot be opened: " << win::AnsiToUtf8(error.what()) << "\n";
    return false;
  }
}

int PrintOutcome(const office_host::JobOutcome& outcome) {
  std::cout << outcome.out << std::flush;
  std::cerr << outcome.err << std::flush;
  return outcome.status;
}

}  // namespace velmora::cli
