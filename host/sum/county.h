#pragma once
// Who a county's summary is of: its region code and name, given on the
// command line or taken from the returns it adds up, and the texts that
// stand in the summary for a school's identity: the information string of
// A40 and the header cells.
//
// Taken from the returns: their region code when they share one, else the
// division they share (two districts of one city give the city, "41010200"
// and "41010300" give "41010000"); the name is the region name they share,
// or the characters their names begin with alike ("河南省郑州市中原区" and
// "河南省郑州市二七区" give "河南省郑州市"). Returns of several provinces
// share no division: the county must then be given.
#include <cstddef>
#include <string>
#include <vector>

#include "schoolinfo/workbook_writer.h"

namespace velmora::sum {

struct County {
  std::string region_code;  // 8 digits
  std::string region_name;  // UTF-8
  std::string name;         // the summary's name in its header and A40 (UTF-8)
};

struct Region {
  std::string code, name;  // of one return (items 1 and 7 of A40), UTF-8
};

// Throws std::runtime_error when a code given (not empty) is no 8-digit
// region code, or a name given holds "|", a quote or a character GBK has
// not (it would break the information string).
void CheckCountyGiven(const std::string& code, const std::string& name);

// code and name: what was given (empty when not). Throws std::runtime_error
// as CheckCountyGiven does, and when no code was given and the regions
// share no province.
County CountyOf(const std::vector<Region>& regions, const std::string& code, const std::string& name);

// How many schools the summary adds up, and of them how many failed
// (included with --include-failed).
struct Schools {
  std::size_t included = 0;
  std::size_t failed = 0;
};

// "12所学校" or "12所学校，含未通过校验的3所".
std::string SchoolsText(const Schools& schools);

// 2010|<region code>|汇总|汇总|汇总|<name>|<SchoolsText>|<region name>
// (UTF-8; the mark "汇总" stands where a school's own codes stand).
std::string CountyInformationString(const County& county, const Schools& schools);

// The header cells (GBK, as the header writers take them): 学校代码 "汇总",
// 学校名称 the name with the number of schools, the region's code and name,
// and the affiliation and category the schools share (UTF-8; empty when
// they share none), or "多种".
HeaderTexts CountyHeader(const County& county, const Schools& schools, const std::string& affiliation,
                         const std::string& category);

}  // namespace velmora::sum
