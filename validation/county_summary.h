#pragma once
// A county's summary: the return a county office makes by adding up its
// schools' returns of one kind (velmora sum). Its information string in A40
// begins with the year and the county's region code as a school's does, so
// the validate command takes it for a 2010 return and E40 names its kind;
// in the places of a school's own codes (affiliation, category, school code)
// it carries the mark "汇总", which no code of a school is:
//
//   2010|41018100|汇总|汇总|汇总|巩义市|12所学校|河南省巩义市
//
// A rule that needs one of those codes (the keywords XXDM, XXLBDM, LSGXDM,
// the school-code prefix test) or asks whether the school is a prefecture's
// own (the region code's middle test) says nothing about a county: on a
// summary it does not apply, and the run files it apart instead of failing
// or passing it. Rules on the figures and on the region code run as on any
// return.
#include <stdexcept>
#include <string>
#include <string_view>

#include "addin/workbook/excel_ops.h"

namespace velmora {

// "汇总" (GBK).
std::string CountyMark();

// Whether an information string (GBK) is a county's: its item 4, where a
// school's code stands, is the mark.
bool IsCountyInformation(std::string_view information);

// Whether A40 of the active workbook's first sheet holds a county's
// information string. Reads A40 afresh.
bool IsCountySummary(const workbook::Application& excel);

// Raised while a rule is rewritten, when the rule needs what a county has
// not; what() says what the rule tests (GBK). The run catches it per rule.
class RuleNotApplicable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws RuleNotApplicable ("the rule tests <what>, a school's own ...")
// when the active workbook is a county's summary.
void RequireSchool(const workbook::Application& excel, std::string_view what);

}  // namespace velmora
