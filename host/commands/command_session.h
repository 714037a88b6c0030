#pragma once
// What the commands that play the spreadsheet host share: the scripted
// driver installed as form and UI driver (every line it writes echoed to
// stdout), the host started with its add-ins, and one workbook opened; the
// failures of these steps told on stderr as "velmora <command>: ...".
//
//   CommandSession session("print", file, "click btn_OK\n");
//   const auto book = session.Open();         // nothing when it cannot be opened
//   if (!book) return 2;
//   if (!session.Click("基表打印1", "基表打印")) return 2;
#include <memory>
#include <optional>
#include <string>

#include "addin/workbook/excel_ops.h"
#include "excel/com/application.h"
#include "host/app/excel_host.h"
#include "host/check/return_opener.h"
#include "platform/forms/scripted_driver.h"

namespace velmora::cli {

// The spreadsheet application a command's file is opened in, by the file's
// format (host/check/return_opener.h): the stand-in, or a headless
// LibreOffice for the formats only it writes (.xls, .ods), kept with the
// file's edit lock until this goes. Made before the host, which takes
// Make() as its application, and let go after it.
//
//   FileApplication application(file);
//   if (!application.Failure().empty()) ...;     // the file cannot be opened
//   host::ExcelHost host([&] { return application.Make(); });
class FileApplication {
 public:
  // utf8_file may be empty: the stand-in. Never throws.
  explicit FileApplication(const std::string& utf8_file);
  // The application; the stand-in's when the file's cannot be had.
  com::ComPtr<excel::_Application> Make() const;
  // Why the file cannot be opened (UTF-8), or nothing.
  const std::string& Failure() const { return failure_; }
  // Why the application could not open it, from its description (GBK):
  // what is told to the user (UTF-8).
  std::string WhyNotOpened(const std::string& gbk_description) const;

 private:
  check::ReturnOpener opener_{check::ReturnOpener::Access::Write};
  std::string file_;
  std::optional<check::ReturnOpener::Place> place_;
  std::string failure_;
};

// For a command about to write file: when another program (LibreOffice)
// holds the file's edit lock, writes "velmora <command>: FILE is locked for
// editing by OWNER ..." to stderr and gives false; the file is not touched.
// (A lock of another velmora run is waited for when the file is opened.)
bool NotLockedElsewhere(const std::string& command, const std::string& file);

class CommandSession {
 public:
  // command: the sub-command's name, for messages; file: the workbook it
  // works on (UTF-8), which decides the application (FileApplication);
  // answers: the scripted user's answers (answers.h).
  CommandSession(std::string command, std::string file, std::string_view answers = "");
  CommandSession(const CommandSession&) = delete;
  CommandSession& operator=(const CommandSession&) = delete;

  // Opens the workbook. When it cannot be opened, writes
  // "velmora <command>: FILE cannot be opened: <why>" and gives nothing.
  std::optional<workbook::Workbook> Open();
  // Clicks the toolbar button with this id; when the toolbar has none,
  // writes that the button (caption) is missing and gives false.
  bool Click(const std::string& button_id, const std::string& caption);
  // Writes "velmora <command>: message" to stderr; gives 2, the exit status of
  // a run that could not be done.
  int Fail(const std::string& message) const;

  forms::ScriptedDriver& Driver() { return *driver_; }
  host::ExcelHost& Host() { return host_; }
  const workbook::Application& Excel() const { return excel_; }

 private:
  std::string command_;
  std::string file_;
  std::shared_ptr<forms::ScriptedDriver> driver_;
  forms::ScriptedDriver::Install installed_;
  FileApplication application_;
  host::ExcelHost host_;
  workbook::Application excel_;
};

}  // namespace velmora::cli
