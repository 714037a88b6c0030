// velmora demo [--dir DIR]: walks a school's year on the bundled sample data
// in a fresh folder, in one session of the spreadsheet host with the add-in
// (host/demo): the school picked and its workbook made, the figures typed,
// validated, the first failure double-clicked and switched through,
// corrected until "提示：交验全部通过！", the print preview at A4 and the
// indicator explanation of a total cell. Every step prints what the user
// sees. DIR is made when missing and must be empty; without it the folder
// is ./velmora-demo-YYYYMMDD-HHMMSS. Ends with the files made. Exit status 0
// when the return passed at the end, 1 when it did not, 2 when the walk could
// not be done.
#include <filesystem>
#include <iostream>

#include "../command_registry.h"
#include "addin/text/module_directory.h"
#include "demo_folder.h"
#include "host/demo/stand_in_desk.h"
#include "platform/win/code_page.h"

namespace velmora::cli {
namespace {

namespace fs = std::filesystem;

int Demo(const std::string& wanted) {
  const std::optional<std::string> made = FreshDemoFolder(wanted, "demo");
  if (!made) return 2;
  const std::string& folder = *made;
  const std::string data_dir = win::AnsiToUtf8(getFilePath());
  std::cout << "velmora " VELMORA_VERSION ": a school's year, walked in " << folder << "\n"
            << "the data files beside the add-in: " << data_dir << "\n";

  demo::WalkResult result;
  try {
    result = demo::WalkSchoolYear(demo::SampleSchool(), folder, data_dir, std::cout);
  } catch (const std::exception& failure) {
    std::cout.flush();
    std::cerr << "velmora demo: " << failure.what() << "\n";
    return 2;
  }

  demo::PrintSummary(result, folder, std::cout);
  std::cout << "and for this user: " << win::AnsiToUtf8(getStatePath(getFilePath()))
            << "info.txt, the last school's information\n"
            << "look again: velmora show '" << result.files.front() << "' --sheet 1\n";
  return result.passed ? 0 : 1;
}

const Registration demo{
    "demo", [](CLI::App& app) {
      auto* cmd = app.add_subcommand(
          "demo", "Walk a school's year on the bundled sample data, in a fresh folder");
      static std::string folder;
      cmd->add_option("--dir", folder,
                      "The folder to work in (made when missing, must be empty); "
                      "default ./velmora-demo-YYYYMMDD-HHMMSS");
      cmd->callback([] { SetExitStatus(Demo(folder)); });
    }};

}  // namespace
}  // namespace velmora::cli
