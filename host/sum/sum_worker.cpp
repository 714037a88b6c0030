#include "host/sum/sum_worker.h"

#include <exception>

#include "host/sum/return_figures.h"
#include "platform/win/code_page.h"

namespace velmora::sum {

KindCells ReadKindCells(const std::string& directory) {
  KindCells kinds;
  for (const base_table::Kind kind : {base_table::Kind::One, base_table::Kind::Two, base_table::Kind::Three}) {
    try {
      kinds.cells.emplace(kind, FigureCells::Read(kind, directory));
    } catch (const std::exception& error) {
      kinds.problems[kind] = "the figure cells of " + win::AnsiToUtf8(base_table::TemplateName(kind)) +
                             " cannot be read from " + win::AnsiToUtf8(directory) + ": " +
                             win::AnsiToUtf8(error.what());
    }
  }
  return kinds;
}

SumWorker::SumWorker(const std::string& directory, const KindCells& kinds)
    : session_(directory, false), kinds_(kinds) {}

nlohmann::json SumWorker::Check(const std::string& file) {
  nlohmann::json figures;
  const check::ReturnReport report =
      session_.Checker().Check(file, [&](const check::ReturnOpener::Opened& opened, check::ReturnReport& checked) {
        const base_table::Kind kind = base_table::KindOfTemplateName(win::Utf8ToAnsi(checked.kind));
        ReturnFigures read;
        try {
          if (const auto cells = kinds_.cells.find(kind); cells != kinds_.cells.end())
            read = ReadReturnFigures(opened.Book(), cells->second, opened.FormatsRead());
          else if (const auto problem = kinds_.problems.find(kind); problem != kinds_.problems.end())
            read.unsummable = problem->second;
        } catch (const std::exception& error) {
          read.figures.clear();
          read.unsummable = "its figures cannot be read: " + win::AnsiToUtf8(error.what());
        }
        figures = read;
      });
  nlohmann::json result = report;
  if (!figures.is_null()) result["sum"] = std::move(figures);
  return result;
}

}  // namespace velmora::sum
