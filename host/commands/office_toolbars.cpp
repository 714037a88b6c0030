// velmora office toolbars [--json]: LibreOffice Calc with the add-in, on a
// virtual display when there is none; prints the add-in's toolbars and the
// menu bar as LibreOffice's window shows them (read back from the window's
// layout manager and menu bar, not from the add-in).
#include "../command_registry.h"
#include "office.h"

namespace velmora::cli {
namespace {

const Registration office_toolbars{
    "office toolbars", [](CLI::App& app) {
      auto* cmd = OfficeCommand(app)->add_subcommand(
          "toolbars",
          "Print the add-in's toolbars and menus as LibreOffice Calc's window shows them");
      static bool json = false;
      cmd->add_flag("--json", json, "Print them as JSON");
      cmd->callback([] {
        SetExitStatus(
            PrintOutcome(office_host::RunInOffice({{"command", "toolbars"}, {"json", json}}, "")));
      });
    }};

}  // namespace
}  // namespace velmora::cli
