#include "stand_in_desk.h"

#include <optional>
#include <stdexcept>

#include "addin/workbook/excel_ops.h"
#include "com/variant.h"
#include "platform/win/code_page.h"

namespace velmora::demo {

namespace {

workbook::Workbook ActiveBook(host::ExcelHost& host) {
  const workbook::Application excel(com::ComPtr<excel::_Application>(host.Application()));
  std::optional<workbook::Workbook> book = excel.ActiveWorkbook();
  if (!book) throw std::runtime_error("no workbook is open in the spreadsheet");
  return *book;
}

}  // namespace

Shown StandInDesk::Click(const std::string& tag, const std::string& answers,
                         const std::string& preview_path) {
  auto user = forms::ScriptedDriver::FromText(answers);
  user->SetEcho([this](const std::string& line) { out_ << "  " << line << "\n"; });
  user->SetPreviewPath(preview_path);
  {
    forms::ScriptedDriver::Install shown(user);
    if (!host_.CommandBars().Click(tag).found)
      throw std::runtime_error("the spreadsheet has no button \"" + tag +
                               "\" (has velmora install been run?)");
  }
  return {user->Forms(), user->MessageBoxes(), user->PrintPreviews()};
}

std::vector<TypingOutcome> StandInDesk::Type(const std::vector<Figure>& figures) {
  workbook::Workbook book = ActiveBook(host_);
  const std::string path = win::AnsiToUtf8(book.FullName());
  book.Save();
  workbook::Check(
      book.Get()->Close(com::Variant(false), com::Variant::Missing(), com::Variant::Missing()));
  std::vector<TypingOutcome> outcomes = TypeFigures(path, figures);
  const workbook::Application excel(com::ComPtr<excel::_Application>(host_.Application()));
  excel.Open(win::Utf8ToAnsi(path));
  return outcomes;
}

WalkResult WalkSchoolYear(const School& school, const std::string& folder,
                          const std::string& data_dir, std::ostream& out) {
  StandInDesk desk(out);
  return WalkSchoolYear(school, folder, data_dir, desk, StandInReturnFiles(), out);
}

void StandInDesk::Select(const Figure& cell) {
  const workbook::Worksheet sheet = ActiveBook(host_).Sheet(cell.sheet);
  sheet.Activate();
  sheet.Cell(cell.row, cell.column).Select();
}

}  // namespace velmora::demo
