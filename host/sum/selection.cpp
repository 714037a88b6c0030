#include "host/sum/selection.h"

#include <cctype>
#include <map>
#include <stdexcept>
#include <tuple>

#include "platform/win/code_page.h"

namespace velmora::sum {

using base_table::Kind;
using check::Verdict;

namespace {

Kind KindOfReturns(const std::vector<Entry>& entries) {
  std::map<Kind, std::size_t> kinds;
  for (const Entry& entry : entries)
    if (entry.kind != Kind::None && !entry.county) ++kinds[entry.kind];
  if (kinds.size() == 1) return kinds.begin()->first;
  if (kinds.empty()) throw std::runtime_error("no return of a known kind (基表1.xls, 基表2.xls or 基表3.xls in E40)");
  std::string found;
  for (const auto& [kind, count] : kinds)
    found += (found.empty() ? "" : ", ") + win::AnsiToUtf8(base_table::TemplateName(kind)) + " (" +
             std::to_string(count) + ")";
  throw std::runtime_error("the returns are of several kinds: " + found + "; choose one with --kind N");
}

// Later first: by 填报日期, then by modification time, then by the order of the files.
bool Later(const std::vector<Entry>& entries, std::size_t a, std::size_t b) {
  return std::make_tuple(entries[a].date, entries[a].modified, a) >
         std::make_tuple(entries[b].date, entries[b].modified, b);
}

}  // namespace

Selection Select(const std::vector<Entry>& entries, const SelectionOptions& options) {
  Selection selection;
  selection.kind = options.kind != Kind::None ? options.kind : KindOfReturns(entries);
  selection.decisions.resize(entries.size());

  // The return that stands for each school: the latest among its returns of this kind.
  std::map<std::string, std::size_t> latest;
  std::vector<bool> candidate(entries.size(), false);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    Decision& decision = selection.decisions[i];
    if (entry.county) {
      decision = {Standing::Apart, Why::County};
    } else if (entry.kind == Kind::None) {
      decision = {Standing::LeftOut, Why::NotChecked};
    } else if (entry.kind != selection.kind) {
      decision = {Standing::Apart, Why::OtherKind};
    } else if (!options.region_prefix.empty() && entry.region_code.rfind(options.region_prefix, 0) != 0) {
      decision = {Standing::LeftOut, Why::OtherRegion};
    } else {
      candidate[i] = true;
      if (entry.school_code.empty()) continue;
      auto [at, first] = latest.try_emplace(entry.school_code, i);
      if (!first && Later(entries, i, at->second)) at->second = i;
    }
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!candidate[i]) continue;
    const Entry& entry = entries[i];
    Decision& decision = selection.decisions[i];
    if (!entry.school_code.empty()) {
      const std::size_t stands = latest.at(entry.school_code);
      if (stands != i) {
        decision = {Standing::LeftOut, Why::Replaced, stands};
        continue;
      }
    }
    if (entry.verdict == Verdict::Error)
      decision = {Standing::LeftOut, Why::NotChecked};
    else if (entry.verdict == Verdict::Failed && !options.include_failed)
      decision = {Standing::LeftOut, Why::Failed};
    else if (!entry.summable)
      decision = {Standing::LeftOut, Why::Unsummable};
    else
      decision = {Standing::Included, Why::Included};
  }
  return selection;
}

int DateNumber(const std::string& date) {
  int numbers[3] = {0, 0, 0};
  std::size_t found = 0;
  for (std::size_t i = 0; i < date.size() && found < 3;) {
    if (!std::isdigit(static_cast<unsigned char>(date[i]))) {
      ++i;
      continue;
    }
    long value = 0;
    std::size_t digits = 0;
    for (; i < date.size() && std::isdigit(static_cast<unsigned char>(date[i])); ++i, ++digits)
      if (digits < 6) value = value * 10 + (date[i] - '0');
    numbers[found++] = static_cast<int>(value);
  }
  const auto [year, month, day] = numbers;
  if (found < 3 || year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
  return year * 10000 + month * 100 + day;
}

std::string RegionPrefix(const std::string& region_code) {
  std::string prefix = region_code;
  while (prefix.size() > 2 && prefix.size() % 2 == 0 && prefix.compare(prefix.size() - 2, 2, "00") == 0)
    prefix.resize(prefix.size() - 2);
  return prefix;
}

}  // namespace velmora::sum
