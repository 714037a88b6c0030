#pragma once
// A job carried out by the extension inside a LibreOffice Calc started for
// it (office_job.h has the protocol): the job folder made, a virtual display
// started when there is no display, soffice started on the file (or on a new
// spreadsheet) with the user installation of VELMORA_OFFICE_PROFILE, waited
// for within a time limit, and everything stopped and removed afterwards.
//
//   JobOutcome outcome = RunInOffice({{"command", "click"}, {"target", "校验1"}}, "return.xlsx");
//   std::cout << outcome.out; std::cerr << outcome.err; return outcome.status;
#include <nlohmann/json.hpp>
#include <string>

namespace velmora::office_host {

// The environment variable naming the job folder.
inline constexpr const char* kJobVariable = "VELMORA_OFFICE_JOB";
// The file the extension makes in the job folder once it has the job (the
// add-in connecting): a LibreOffice whose window is up without it has no
// extension, and is stopped at once.
inline constexpr const char* kConnectedFile = "connected";

struct JobOutcome {
  int status = 2;        // the command's exit status
  std::string out, err;  // what it prints
  double ready_s = 0;    // soffice started → the document's window up, the add-in connected
  double click_ms = 0;   // the click dispatched → its command done
  long dialog_ms = 0;    // the click dispatched → its first dialog drawn on the screen (0: none)
};

// job: the fields of job.json other than started_ms ("time_limit_s": the
// seconds LibreOffice may take from its start to the job's end, 180 when not
// given); file: UTF-8, empty for a new spreadsheet.
JobOutcome RunInOffice(nlohmann::json job, const std::string& file);

}  // namespace velmora::office_host
