// velmora office click CAPTION-OR-TAG FILE [--answers FILE] [--screenshot PNG]
// [--dialog-screenshots DIR] [--timings]: LibreOffice Calc with the add-in, on a virtual display when
// there is none, opens FILE and clicks the add-in's toolbar button or menu
// entry with that tag, or else that caption, through the dispatch a user's
// click in the window takes; the dialogs are answered from the answers file
// (the format of velmora click). What the click changed is saved, and the
// output and exit status are those of velmora click: a file another program
// holds, or one velmora click cannot open, is refused in its words before
// LibreOffice starts. --screenshot keeps a
// picture of the screen after the click, --dialog-screenshots one of the
// screen as each dialog has come up (DIR/01-form2.png, 02-message-box.png,
// ...); --keys types keys into the document's window after the command and
// before its changes are saved, as a user does ("ctrl+z ctrl+z"); --timings
// tells on stderr how long
// LibreOffice took to be ready and the command to be done.
#include <iostream>

#include "../command_registry.h"
#include "host/office/key_names.h"
#include "office.h"

namespace velmora::cli {
namespace {

int OfficeClick(const std::string& target, const std::string& file, const std::string& answers,
                const std::string& screenshot, const std::string& dialog_screenshots,
                const std::string& keys, bool timings) {
  if (!OfficeCanTake("office click", file)) return 1;
  nlohmann::json job{{"command", "click"}, {"target", target}};
  if (!keys.empty()) {
    try {
      office_host::ParseKeys(keys);
    } catch (const std::invalid_argument& error) {
      std::cerr << "velmora office click: --keys: " << error.what() << "\n";
      return 2;
    }
    job["keys"] = keys;
  }
  if (!answers.empty()) job["answers"] = std::filesystem::absolute(answers).string();
  if (!screenshot.empty()) job["screenshot"] = std::filesystem::absolute(screenshot).string();
  if (!dialog_screenshots.empty()) {
    std::filesystem::create_directories(dialog_screenshots);
    job["dialog_screenshots"] = std::filesystem::absolute(dialog_screenshots).string();
  }
  const office_host::JobOutcome outcome = office_host::RunInOffice(job, file);
  const int status = PrintOutcome(outcome);
  if (timings)
    std::cerr << "LibreOffice ready with the return and the add-in in " << outcome.ready_s
              << " s; click to command done in " << outcome.click_ms << " ms"
              << (outcome.dialog_ms > 0 ? "; click to the first dialog on the screen in " +
                                               std::to_string(outcome.dialog_ms) + " ms"
                                         : std::string())
              << "\n";
  return status;
}

const Registration office_click{
    "office click", [](CLI::App& app) {
      auto* cmd = OfficeCommand(app)->add_subcommand(
          "click",
          "Click the add-in's button or menu entry in LibreOffice Calc with FILE open, answering "
          "its dialogs; saves what it changed");
      static std::string target, file, answers, screenshot, dialog_screenshots, keys;
      static bool timings = false;
      cmd->add_option("target", target, "The button's tag or caption")->required();
      cmd->add_option("file", file, "The workbook (.xlsx) to open")->required();
      cmd->add_option("--answers", answers, "The answers file: one answer a line")
          ->check(CLI::ExistingFile);
      cmd->add_option("--screenshot", screenshot, "A PNG picture of the screen after the click");
      cmd->add_option("--dialog-screenshots", dialog_screenshots,
                      "A folder for a PNG picture of the screen as each dialog comes up");
      cmd->add_option("--keys", keys,
                      "Keys typed into the document's window after the command, before its "
                      "changes are saved (\"ctrl+z ctrl+z\")");
      cmd->add_flag("--timings", timings, "Tell how long LibreOffice and the click took");
      cmd->callback([] {
        SetExitStatus(
            OfficeClick(target, file, answers, screenshot, dialog_screenshots, keys, timings));
      });
    }};

}  // namespace
}  // namespace velmora::cli
