// velmora office install [--uninstall]: the add-in in LibreOffice Calc for
// the current user in one step: the system's servers registered and the
// add-in listed (as velmora install does), and the extension velmora.oxt
// added with unopkg to the user installation (VELMORA_OFFICE_PROFILE, else
// LibreOffice's own); --uninstall removes both.
//
// unopkg refuses to install for one user when it runs as root ("Cannot run
// unopkg as root without --shared or --bundled option"), and --shared would
// write into the system's LibreOffice folders. As root it therefore runs in
// a user namespace of its own (unshare --user) where it is an ordinary user:
// the files it writes into the user installation still belong to root
// outside, so root's LibreOffice finds the extension as its own.
#include <unistd.h>

#include <iostream>

#include "../command_registry.h"
#include "addin/text/module_directory.h"
#include "host/office/office_process.h"
#include "office.h"
#include "platform/win/library_loader.h"
#include "platform/win/path.h"

namespace velmora::cli {
namespace {

constexpr const char* kExtensionId = "org.velmora.office";
constexpr std::chrono::seconds kTimeLimit{120};

int Run(const std::vector<std::string>& argv) {
  try {
    office_host::OfficeProcess process(argv, {});
    if (std::optional<int> status = process.Wait(kTimeLimit)) return *status;
    std::cerr << "velmora office install: " << argv[0] << " did not finish within "
              << kTimeLimit.count() << " s\n";
  } catch (const std::exception& error) {
    std::cerr << "velmora office install: " << error.what() << "\n";
  }
  return 2;
}

int Unopkg(const std::string& action, const std::string& what) {
  std::vector<std::string> argv;
  if (geteuid() == 0)
    argv = {"/usr/bin/unshare", "--user", "--map-user=65534", "--map-group=65534"};
  argv.push_back(office_host::OfficeProgram("unopkg"));
  argv.push_back(action);
  if (action == "add") {
    argv.push_back("--force");             // an extension added before is replaced
    argv.push_back("--suppress-license");  // the licence is the project's own, accepted by building it
  }
  for (auto& argument : office_host::ProfileArguments()) argv.push_back(std::move(argument));
  argv.push_back(what);
  return Run(argv);
}

int OfficeInstall(bool uninstall) {
  const std::string self = win::GetModuleFileName(win::HMODULE{nullptr});
  const std::string folder = win::ExtractFilePath(self);
  const std::string oxt = win::PathJoin(folder, "velmora.oxt");
  if (!win::FileExists(oxt) && IsInstalledCopy(folder)) {
    // The Debian package: its folder is the extension, which LibreOffice
    // finds for every user by itself.
    std::vector<std::string> install = {self, "install"};
    if (uninstall) install.push_back("--uninstall");
    const int registered = Run(install);
    std::cout << "The extension " << kExtensionId
              << " comes with the installed package for every user of LibreOffice; "
                 "it is neither added nor removed here\n";
    return registered == 0 ? 0 : 1;
  }
  if (uninstall) {
    const int removed = Unopkg("remove", kExtensionId);
    std::cout << (removed == 0 ? "Removed the extension " : "Could not remove the extension ")
              << kExtensionId << "\n";
    const int unregistered = Run({self, "install", "--uninstall"});
    return removed == 0 && unregistered == 0 ? 0 : 1;
  }
  if (Run({self, "install"}) != 0) return 1;
  if (Unopkg("add", oxt) != 0) {
    std::cerr << "velmora office install: unopkg could not add " << oxt << "\n";
    return 1;
  }
  std::cout << "Added the extension " << oxt << " to LibreOffice\n";
  return 0;
}

const Registration office_install{
    "office install", [](CLI::App& app) {
      auto* cmd = OfficeCommand(app)->add_subcommand(
          "install",
          "Register the add-in and add the extension velmora.oxt to LibreOffice for this user");
      static bool uninstall = false;
      cmd->add_flag("--uninstall", uninstall, "Remove the extension and unregister the add-in");
      cmd->callback([] { SetExitStatus(OfficeInstall(uninstall)); });
    }};

}  // namespace
}  // namespace velmora::cli
