#include "host/sum/summary_workbook.h"

#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "addin/workbook/base_table.h"
#include "com/variant.h"
#include "excel/com/application.h"
#include "platform/win/code_page.h"
#include "platform/win/last_error.h"
#include "platform/win/path.h"

namespace velmora::sum {

namespace {

// A folder of its own under the system's temporary folder, removed with all
// it holds on every path.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-sum.XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder can be made for the summary");
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The workbook open in an application of its own, closed without saving on
// every path (what is to be kept has been saved).
class OpenBook {
 public:
  explicit OpenBook(const std::string& gbk_path)
      : excel_(excel::CreateApplication()), book_(excel_.Open(gbk_path)) {}
  ~OpenBook() {
    const com::Variant no = false, missing = com::Variant::Missing();
    book_.Get()->Close(no, missing, missing);
  }
  OpenBook(const OpenBook&) = delete;
  OpenBook& operator=(const OpenBook&) = delete;
  const workbook::Application& Excel() const { return excel_; }
  const workbook::Workbook& Book() const { return book_; }

 private:
  workbook::Application excel_;
  workbook::Workbook book_;
};

void WriteFigures(const workbook::Workbook& book, const FigureCells& cells, const CountyTable& table) {
  for (int n = 1; n <= base_table::kDataSheetCount; ++n) {
    base_table::UnprotectedSheet guard(book.Sheet(n), base_table::AfterProtect::UnlockedCellsOnly);
    for (std::size_t i = 0; i < cells.Cells().size(); ++i) {
      const base_table::CellPosition& position = cells.Cells()[i];
      if (position.sheet != n) continue;
      const workbook::Range cell = guard.sheet().Cell(position.row, position.column);
      const bool open = table.Open(i) > 0;
      if (open == cells.LockedInTemplate(i)) {
        cell.SetLocked(!open);
        cell.SetColorIndex(open ? 0 : 15);
      }
      if (open && table.Typed(i)) cell.SetValue(CellValue::Number(table.Sum(i).ToDouble()));
    }
    guard.Protect();
  }
}

}  // namespace

std::string SummaryPathProblem(const std::string& utf8_path) {
  const std::filesystem::path path(utf8_path);
  std::string ending = path.extension().string();
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ending != ".xlsx") return "the summary must be an .xlsx file: " + utf8_path;
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error))
    return "the folder of the summary does not exist: " + folder.string();
  if (::access(folder.c_str(), W_OK) != 0) return "the folder of the summary cannot be written: " + folder.string();
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return "the summary would replace something that is not a regular file: " + utf8_path;
  return {};
}

void WriteSummaryWorkbook(const std::string& utf8_path, const std::string& directory, const FigureCells& cells,
                          const CountyTable& table, const SummaryTexts& texts) {
  const TemporaryFolder folder;
  const std::string made = win::Utf8ToAnsi(folder.Path() + "/summary.xlsx");
  const std::string template_file = directory + base_table::TemplateFile(cells.Kind());
  if (!win::CopyFile(template_file, made, false))
    throw std::runtime_error("the template " + win::AnsiToUtf8(template_file) +
                             " cannot be read: " + win::GetLastErrorText());
  try {
    const OpenBook open(made);
    const workbook::Worksheet first = open.Book().Sheet(base_table::kFirstSheet);
    base_table::WriteCell(first, base_table::kInfoStringCell, texts.information);
    base_table::WriteCell(first, base_table::kTemplateNameCell, base_table::TemplateName(cells.Kind()));
    base_table::WriteCell(first, base_table::kYearCell, base_table::kYear);
    SetJiBiaoXXInfoOnExcel(open.Excel(), cells.Kind(), texts.header, texts.date);  // saves
    WriteFigures(open.Book(), cells, table);
    first.Activate();
    open.Book().Save();
  } catch (const std::exception& error) {
    throw std::runtime_error("the summary cannot be made from the template " +
                             win::AnsiToUtf8(template_file) + ": " + win::AnsiToUtf8(error.what()));
  }
  if (!win::CopyFile(made, win::Utf8ToAnsi(utf8_path), false))
    throw std::runtime_error("the summary cannot be written to " + utf8_path + ": " + win::GetLastErrorText());
}

}  // namespace velmora::sum
