#include "host/sum/summed_returns.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/win/code_page.h"

namespace velmora::sum {

namespace {

std::int64_t ModificationTime(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : 0;
}

// What several returns share: the first one's text while all have it, empty otherwise.
void Share(std::string& shared, const std::string& text, bool first) {
  if (first)
    shared = text;
  else if (shared != text)
    shared.clear();
}

}  // namespace

SummedReturns::SummedReturns(const std::vector<std::string>& files)
    : files_(files), spool_(files.size()), entries_(files.size()) {}

void SummedReturns::Add(std::size_t index, const nlohmann::json& result) {
  if (!spool_.Add(index, result)) return;
  ++received_;
  const check::ReturnReport report = result.get<check::ReturnReport>();
  Entry& entry = entries_[index];
  entry.verdict = report.verdict;
  entry.school_code = report.school_code;
  entry.modified = ModificationTime(files_[index]);
  if (const auto sum = result.find("sum"); sum != result.end()) {
    const ReturnFigures figures = sum->get<ReturnFigures>();
    entry.kind = base_table::KindOfTemplateName(win::Utf8ToAnsi(report.kind));
    entry.county = figures.county;
    entry.summable = figures.unsummable.empty();
    entry.date = DateNumber(figures.date);
    entry.region_code = figures.region_code;
  }
}

void SummedReturns::ForEach(const std::function<void(std::size_t, const check::ReturnReport&,
                                                     const ReturnFigures*)>& visit) const {
  spool_.ForEach([&](std::size_t index, const nlohmann::json& result) {
    const check::ReturnReport report = result.get<check::ReturnReport>();
    if (const auto sum = result.find("sum"); sum != result.end()) {
      const ReturnFigures figures = sum->get<ReturnFigures>();
      visit(index, report, &figures);
    } else {
      visit(index, report, nullptr);
    }
  });
}

Totals SummedReturns::AddUp(const Selection& selection, const FigureCells& cells,
                            const std::vector<Indicator>& main) const {
  Totals totals(cells.Cells().size());
  std::vector<std::optional<std::size_t>> main_cells;
  for (const Indicator& indicator : main) {
    main_cells.push_back(cells.IndexOf(indicator.cell));
    totals.largest.emplace_back(10);
  }
  ForEach([&](std::size_t index, const check::ReturnReport& report, const ReturnFigures* figures) {
    if (selection.decisions[index].standing != Standing::Included || !figures) return;
    const bool first = totals.table.Returns() == 0;
    totals.table.Add(figures->figures);
    ++totals.schools.included;
    if (report.verdict == check::Verdict::Failed) ++totals.schools.failed;
    Share(totals.affiliation, figures->affiliation, first);
    Share(totals.category, figures->category, first);
    // Distinct regions only: a county's schools share a handful.
    const Region region{figures->region_code, figures->region_name};
    if (std::find_if(totals.regions.begin(), totals.regions.end(), [&](const Region& r) {
          return r.code == region.code && r.name == region.name;
        }) == totals.regions.end())
      totals.regions.push_back(region);
    const std::string school = report.school_code + " " + report.school_name;
    for (std::size_t m = 0; m < main_cells.size(); ++m)
      if (main_cells[m] && *main_cells[m] < figures->figures.size() && figures->figures[*main_cells[m]].open)
        totals.largest[m].Add(school, figures->figures[*main_cells[m]].value);
  });
  return totals;
}

}  // namespace velmora::sum
