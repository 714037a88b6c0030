#pragma once
// The report of a check as one self-contained web page (html_page.h). It
// shows
//   - the summary: returns passed, failed and not checked, by kind, rules
//     not evaluated, and whether the check was interrupted;
//   - a bar chart (SVG, drawn here) of the rules failed in most returns;
//   - a table of the returns (school code and name, kind, verdict, the
//     numbers of "强制" and "提示" failures and of rules not evaluated)
//     sorted by a click on a column's head and filtered by verdict and by
//     school;
//   - for each return with anything to say: its failures (type, message,
//     cells as sheet name and A1 reference), its rules not evaluated, and
//     the error that stopped its check.
// Every number of the summary carries an id ("count-passed", ...), so a
// program can read it.
#include <ostream>
#include <string>

#include "host/check/checked_returns.h"
#include "host/check/html_page.h"

namespace velmora::check {

void WriteHtmlReport(std::ostream& out, const CheckedReturns& checked);

}  // namespace velmora::check
