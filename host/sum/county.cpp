#include "host/sum/county.h"

#include <algorithm>
#include <stdexcept>

#include "platform/win/code_page.h"

namespace velmora::sum {

namespace {

bool IsRegionCode(const std::string& code) {
  return code.size() == 8 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The characters two UTF-8 texts begin with alike.
std::string CommonBeginning(const std::string& a, const std::string& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  while (n > 0 && n < a.size() && (static_cast<unsigned char>(a[n]) & 0xC0) == 0x80) --n;  // not inside a character
  return a.substr(0, n);
}

// The division two region codes share: 2, 4 or 6 digits, or none.
std::string CommonDivision(const std::string& a, const std::string& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  n = std::min<std::size_t>(n - n % 2, 6);
  return a.substr(0, n);
}

}  // namespace

void CheckCountyGiven(const std::string& code, const std::string& name) {
  if (!code.empty() && !IsRegionCode(code))
    throw std::runtime_error("--region must be an 8-digit region code: " + code);
  if (name.find_first_of("|\"'") != std::string::npos)
    throw std::runtime_error("--name must not hold \"|\" or a quote: " + name);
  if (win::AnsiToUtf8(win::Utf8ToAnsi(name)) != name)
    throw std::runtime_error("--name holds characters the return's code page (GBK) has not: " + name);
}

County CountyOf(const std::vector<Region>& regions, const std::string& code, const std::string& name) {
  CheckCountyGiven(code, name);

  County county;
  county.region_code = code;
  if (county.region_code.empty() && regions.empty())
    throw std::runtime_error("no return to take the county's region from: give it with --region CODE --name NAME");
  if (county.region_code.empty()) {
    std::string division;
    bool same = true;
    for (const Region& region : regions) {
      if (&region == &regions.front()) {
        division = region.code;
        continue;
      }
      same &= region.code == regions.front().code;
      division = CommonDivision(division, region.code);
    }
    if (!regions.empty() && same && IsRegionCode(regions.front().code)) {
      county.region_code = regions.front().code;
    } else if (division.size() >= 2 && IsRegionCode(regions.front().code)) {
      county.region_code = division + std::string(8 - division.size(), '0');
    } else {
      std::string found;
      for (const Region& region : regions)
        if (found.find(region.code.substr(0, 2)) == std::string::npos)
          found += (found.empty() ? "" : ", ") + region.code.substr(0, 2) + "…";
      throw std::runtime_error("the returns share no region (" + found +
                               "): give the county with --region CODE --name NAME");
    }
  }
  // The region's name: the one the returns of exactly this code share, or
  // what the names begin with alike.
  bool first = true;
  for (const Region& region : regions) {
    county.region_name = first ? region.name : CommonBeginning(county.region_name, region.name);
    first = false;
  }
  county.region_name.erase(county.region_name.find_last_not_of(" ") + 1);
  for (char& c : county.region_name)
    if (c == '|' || c == '"' || c == '\'') c = ' ';
  county.name = !name.empty() ? name : !county.region_name.empty() ? county.region_name : county.region_code;
  if (county.region_name.empty()) county.region_name = county.name;
  return county;
}

std::string SchoolsText(const Schools& schools) {
  std::string text = std::to_string(schools.included) + "所学校";
  if (schools.failed) text += "，含未通过校验的" + std::to_string(schools.failed) + "所";
  return text;
}

std::string CountyInformationString(const County& county, const Schools& schools) {
  return "2010|" + county.region_code + "|汇总|汇总|汇总|" + county.name + "|" + SchoolsText(schools) + "|" +
         county.region_name;
}

HeaderTexts CountyHeader(const County& county, const Schools& schools, const std::string& affiliation,
                         const std::string& category) {
  HeaderTexts header;
  header.xxdm = win::Utf8ToAnsi("汇总");
  header.xxmc = win::Utf8ToAnsi(county.name + "（" + SchoolsText(schools) + "）");
  header.lsgx_name = win::Utf8ToAnsi(affiliation.empty() ? "多种" : affiliation);
  header.dqdm = county.region_code;
  header.dqmc = win::Utf8ToAnsi(county.region_name);
  header.xxlb_name = win::Utf8ToAnsi(category.empty() ? "多种" : category);
  return header;
}

}  // namespace velmora::sum
