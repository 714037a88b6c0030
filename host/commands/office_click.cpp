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
// before its changes are saved, as a user does ("ctrl+z ctrl+z"); --beside
// opens a second workbook in a window of its own (the click stays in FILE's);
// --meanwhile-click clicks a button in every Calc window and
// --meanwhile-keys types keys into FILE's window while each dialog of the
// command and its print preview is up (each told: the button shown enabled or
// not, the click refused or not; the file stored or not); --timings tells
// on stderr how long LibreOffice took to be ready and the command to be done.
#include <iostream>
#include <tuple>

#include "../command_registry.h"
#include "platform/forms/key_names.h"
#include "office.h"

namespace velmora::cli {
namespace {

// What the user does beside the command: a second workbook in a window of
// its own, and while each dialog of the command or its preview is up, a
// button clicked in every window and keys typed.
struct Meanwhile {
  std::string beside, click, keys;
};

int OfficeClick(const std::string& target, const std::string& file, const std::string& answers,
                const std::string& screenshot, const std::string& dialog_screenshots,
                const std::string& keys, const Meanwhile& meanwhile, bool timings) {
  if (!OfficeCanTake("office click", file)) return 1;
  if (!meanwhile.beside.empty() && !OfficeCanTake("office click", meanwhile.beside)) return 1;
  nlohmann::json job{{"command", "click"}, {"target", target}};
  for (const auto& [field, option, value] :
       {std::tuple{"keys", "--keys", &keys}, {"meanwhile_keys", "--meanwhile-keys", &meanwhile.keys}}) {
    if (value->empty()) continue;
    try {
      forms::ParseKeys(*value);
    } catch (const std::invalid_argument& error) {
      std::cerr << "velmora office click: " << option << ": " << error.what() << "\n";
      return 2;
    }
    job[field] = *value;
  }
  if (!meanwhile.click.empty()) job["meanwhile_click"] = meanwhile.click;
  if (!meanwhile.beside.empty())
    job["beside"] = std::filesystem::absolute(meanwhile.beside).string();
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
      static Meanwhile meanwhile;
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
      cmd->add_option("--beside", meanwhile.beside,
                      "A second workbook open in a window of its own beside FILE's")
          ->check(CLI::ExistingFile);
      cmd->add_option("--meanwhile-click", meanwhile.click,
                      "A button clicked in every Calc window while each dialog of the command and "
                      "its print preview is up");
      cmd->add_option("--meanwhile-keys", meanwhile.keys,
                      "Keys typed into the document's window while each dialog of the command and "
                      "its print preview is up (\"ctrl+s\")");
      cmd->add_flag("--timings", timings, "Tell how long LibreOffice and the click took");
      cmd->callback([] {
        SetExitStatus(
            OfficeClick(target, file, answers, screenshot, dialog_screenshots, keys, meanwhile,
                        timings));
      });
    }};

}  // namespace
}  // namespace velmora::cli
