#pragma once
// The lint of the rule set a check is about to use (validation/lint), run in
// a child process of its own: it needs COM, a spreadsheet application and
// script engines, and the parent of the worker processes starts none of
// them before it forks its workers.
//
//   for (const std::string& line : LintRuleSetInChild(directory)) warn(line);
#include <string>
#include <vector>

namespace velmora::check {

// The findings as "1.txt:17: syntax: explanation" (UTF-8), or the one line
// saying why the rule set cannot be linted; empty when nothing was found.
std::vector<std::string> LintRuleSetInChild(const std::string& directory);

}  // namespace velmora::check
