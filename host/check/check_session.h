#pragma once
// What a process checks returns with: COM started on the thread, message
// boxes answered at once (what they say is in the report: the stop of a rule
// file, an error while marks are cleared), and a ReturnChecker on an
// application of its own; undone in the reverse order. One per worker
// process of a batch, or one in the parent once its workers are done.
//
//   CheckSession session(RuleFolder(""), false);
//   ReturnReport report = session.Checker().Check("returns/11069.xlsx");
#include <memory>
#include <string>

#include "host/check/return_check.h"
#include "platform/ui/ui_driver.h"

namespace velmora::check {

class CheckSession {
 public:
  // directory: the folder of the rule and position files (GBK, ending with
  // "/"). Throws std::runtime_error when no script engine can be created
  // (velmora install has not registered it).
  CheckSession(const std::string& directory, bool write);
  CheckSession(const CheckSession&) = delete;
  CheckSession& operator=(const CheckSession&) = delete;

  ReturnChecker& Checker() { return checker_; }

 private:
  struct ComSession {
    ComSession();
    ~ComSession();
    bool initialised;
  } com_;
  ui::ScopedDriver ui_;
  ReturnChecker checker_;
};

// The folder of a rule set as a GBK path ending with "/": the module
// directory (velmora's own rules, beside the executable) when utf8_folder
// is empty.
std::string RuleFolder(const std::string& utf8_folder);

}  // namespace velmora::check
