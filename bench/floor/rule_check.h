#pragma once
// The validation of a return written directly: the rule file of its kind
// and the position file read once, every rule's expression evaluated in
// doubles by a small recursive-descent evaluator over the cells' values, the
// keyword tests against the codes in A40. It gives the verdicts of the
// add-in's validation for the shipped rule set; it is the floor the add-in
// is measured against, not a second implementation of it (it knows only
// what the shipped rules use).
#include <string>
#include <vector>

#include "return_workbook.h"

namespace floor_bench {

struct Failure {
  bool mandatory;
  std::string message;  // UTF-8
};

struct Verdict {
  std::vector<Failure> failures;  // mandatory first, each kind in file order
  bool completed = true;          // every rule evaluated
  std::string stop;               // why the run stopped
  bool passed() const;            // completed without a mandatory failure
};

// Checks a return of the kind in E40 with the rule files in directory
// (ending with "/"). Throws std::runtime_error when the return has no known
// kind or no 2010 information string.
Verdict CheckReturn(const ReturnWorkbook& book, const std::string& directory);

}  // namespace floor_bench
