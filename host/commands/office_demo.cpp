// velmora office demo [--dir DIR]: the walk of velmora demo inside
// LibreOffice Calc, on a virtual display when there is none: LibreOffice
// starts with a new spreadsheet, 设置学校信息 picks the school and opens its
// workbook made from the template, the figures are typed into the window,
// 校验 and its result list, a double-click and 切换单元格 through the cells,
// corrections until "提示：交验全部通过！", 基表打印 and 查看指标解释, every
// click dispatched in the window and every dialog answered through the
// job's answers. A picture of the screen is kept in DIR after every step
// (step-NN.png) and of every dialog as it comes up and is answered
// (NN-NAME[-answered].png).
// DIR is made when missing and must be empty (default
// ./velmora-demo-YYYYMMDD-HHMMSS). Exit status 0 when the return passed at
// the end, 1 when it did not, 2 when the walk could not be done.
#include <iostream>

#include "../command_registry.h"
#include "addin/text/module_directory.h"
#include "demo_folder.h"
#include "office.h"
#include "platform/win/code_page.h"

namespace velmora::cli {
namespace {

// LibreOffice's start and the whole walk, on a busy machine.
constexpr int kWalkTimeLimitSeconds = 900;

int OfficeDemo(const std::string& wanted) {
  const std::optional<std::string> folder = FreshDemoFolder(wanted, "office demo");
  if (!folder) return 2;
  const std::string data_dir = win::AnsiToUtf8(getFilePath());
  std::cout << "velmora " VELMORA_VERSION ": a school's year in LibreOffice Calc, walked in "
            << *folder << "\n"
            << "the data files beside the add-in: " << data_dir << "\n"
            << std::flush;
  return PrintOutcome(office_host::RunInOffice({{"command", "demo"},
                                                {"dir", *folder},
                                                {"data_dir", data_dir},
                                                {"dialog_screenshots", *folder},
                                                {"time_limit_s", kWalkTimeLimitSeconds}},
                                               ""));
}

const Registration office_demo{
    "office demo", [](CLI::App& app) {
      auto* cmd = OfficeCommand(app)->add_subcommand(
          "demo",
          "Walk a school's year in LibreOffice Calc's window, in a fresh folder, with a picture "
          "of every step");
      static std::string folder;
      cmd->add_option("--dir", folder,
                      "The folder to work in (made when missing, must be empty); "
                      "default ./velmora-demo-YYYYMMDD-HHMMSS");
      cmd->callback([] { SetExitStatus(OfficeDemo(folder)); });
    }};

}  // namespace
}  // namespace velmora::cli
