// velmora office print FILE --paper A3|A4|cancel [--pdf OUT.pdf]: velmora
// print in LibreOffice Calc (on a virtual display when there is none):
// LibreOffice opens FILE, 基表打印 is clicked in the window, its print
// settings answered with the paper; the print preview is LibreOffice's, and
// with --pdf the print sheet as it shows there is exported by LibreOffice's
// own PDF export to OUT.pdf, as a user saves the preview as PDF to send it.
// Prints what velmora print prints (the dialog, the preview, the notes
// written into column B of the print sheet and its state); the workbook is
// not saved. Exit status 0 when the preview was shown, 1 when it was not, 2
// when the run could not be done (FILE locked by another program or not
// opened as velmora print opens it, LibreOffice or the add-in missing).
#include <filesystem>
#include <iostream>

#include "../command_registry.h"
#include "office.h"

namespace velmora::cli {
namespace {

int OfficePrint(const std::string& file, const std::string& paper, const std::string& pdf) {
  if (!OfficeCanTake("office print", file)) return 2;
  nlohmann::json job{{"command", "print"}, {"paper", paper}};
  if (!pdf.empty()) job["pdf"] = std::filesystem::absolute(pdf).string();
  return PrintOutcome(office_host::RunInOffice(job, file));
}

const Registration office_print{
    "office print", [](CLI::App& app) {
      auto* cmd = OfficeCommand(app)->add_subcommand(
          "print",
          "Print a base table in LibreOffice Calc as the button \"基表打印\" does, the print "
          "sheet exported as PDF by LibreOffice");
      static std::string file, paper, pdf;
      cmd->add_option("file", file, "The workbook (.xlsx)")->required();
      cmd->add_option("--paper", paper, "The answer of the print-settings dialog")
          ->required()
          ->check(CLI::IsMember({"A3", "A4", "cancel"}));
      cmd->add_option("--pdf", pdf,
                      "Export the print sheet, as LibreOffice's print preview shows it, to this "
                      "PDF file");
      cmd->callback([] { SetExitStatus(OfficePrint(file, paper, pdf)); });
    }};

}  // namespace
}  // namespace velmora::cli
