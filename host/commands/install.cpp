// velmora install [--uninstall]: registers the system's in-process servers
// (host/app/add_in_installation.h, from the folder of the velmora executable)
// and lists the add-in for the spreadsheet host.
#include <iostream>

#include "../command_registry.h"
#include "com/activation.h"
#include "host/app/add_in_installation.h"
#include "platform/win/library_loader.h"
#include "platform/win/path.h"

namespace velmora::cli {
namespace {

int Install(bool uninstall) {
  const std::string folder = win::ExtractFilePath(win::GetModuleFileName(win::HMODULE{nullptr}));
  com::CoInitialize(nullptr);
  const bool ok = host::Install(folder, uninstall, std::cout, std::cerr, "velmora install");
  com::CoUninitialize();
  return ok ? 0 : 1;
}

const Registration install{"install", [](CLI::App& app) {
  auto* cmd = app.add_subcommand("install", "Register the system's servers and the add-in");
  static bool uninstall = false;
  cmd->add_flag("--uninstall", uninstall, "Remove every registration made by install");
  cmd->callback([] { SetExitStatus(Install(uninstall)); });
}};

}  // namespace
}  // namespace velmora::cli
