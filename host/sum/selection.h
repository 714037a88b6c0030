#pragma once
// Which returns a county's summary adds up, and why the others are left out.
//
// The kind is the one kind of all the returns (or the one asked for); a
// return of another kind, and a county's summary found among the returns,
// are no part of this summary and are set apart. Of the rest:
//   - a return that could not be read or checked is left out;
//   - a return whose region is not the county's (when the county's region is
//     given) is left out;
//   - the returns of one school (the same school code) stand for the one
//     latest by 填报日期 (then by the file's modification time, then by the
//     order of the files): the others are left out as replaced by it, even
//     when they passed, so that no figure the school has since corrected is
//     added;
//   - that return is included when it passed (or failed, when failed returns
//     are to be included) and its figures can be added; otherwise it is left
//     out with its verdict or the cell that keeps its figures from adding up.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "addin/workbook/base_table.h"
#include "host/check/return_report.h"

namespace velmora::sum {

// What the selection knows of one return (a few dozen bytes: a batch keeps
// one per return in memory).
struct Entry {
  base_table::Kind kind = base_table::Kind::None;  // by E40; None when not known
  check::Verdict verdict = check::Verdict::Error;
  bool county = false;      // a county's summary
  bool summable = false;    // its figures were read and can be added
  std::string school_code;  // item 4 of A40
  int date = 0;             // 填报日期 as yyyymmdd (DateNumber); 0 when it is none
  std::int64_t modified = 0;  // the file's modification time, in seconds
  std::string region_code;  // item 1 of A40
};

enum class Standing { Included, LeftOut, Apart };

enum class Why {
  Included,
  NotChecked,   // could not be read or checked
  Failed,       // a "强制" rule failed
  Unsummable,   // a figure cell holds no figure that can be added
  Replaced,     // a later return of the same school stands for it
  OtherRegion,  // its region is not the county's
  OtherKind,    // a return of another kind
  County,       // a county's summary, not a school's return
};

struct Decision {
  Standing standing = Standing::LeftOut;
  Why why = Why::NotChecked;
  std::size_t by = 0;  // Replaced: the index of the return that stands for it
};

struct SelectionOptions {
  base_table::Kind kind = base_table::Kind::None;  // None: the one kind of the returns
  bool include_failed = false;
  std::string region_prefix;  // the county's division (RegionPrefix); empty: any region
};

struct Selection {
  base_table::Kind kind = base_table::Kind::None;
  std::vector<Decision> decisions;  // one per entry
};

// Throws std::runtime_error when no kind is asked for and the returns are of
// several kinds ("the returns are of several kinds: 基表1.xls (3), 基表2.xls
// (2); choose one with --kind N") or of none.
Selection Select(const std::vector<Entry>& entries, const SelectionOptions& options);

// A 填报日期 as yyyymmdd: the first three numbers of the text, year, month
// and day ("2010-9-15", "2011-01-20", "2011/1/20", "2011年1月20日"); 0 when it
// holds no such date.
int DateNumber(const std::string& date);

// The division a region code names: the 8-digit code without the "00" pairs
// it ends with, down to the province ("41018100" → "410181", "41010000" →
// "4101", "41000000" → "41").
std::string RegionPrefix(const std::string& region_code);

}  // namespace velmora::sum
