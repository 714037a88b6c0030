/*
 * Drives a school's year through a YearDesk, one numbered step at a time. YearWalk::Run calls the
 * steps in a fixed order. SetSchoolInformation makes the return and fills sheet_names_ and
 * locked_cell_, which TypeTheFigures and Where use later. After that, runs of Validate and Correct
 * alternate: each run collects the cells the validation points at, and Correct types the books'
 * figures into those cells, until a run passes, nothing differs, or six runs are used. Each
 * Heading reports the step before it to the desk as done. WalkSchoolYear turns COM errors into
 * UTF-8 runtime errors.
 */
#include "school_year.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <tuple>

#include "addin/workbook/base_table.h"
#include "addin/workbook/excel_ops.h"
#include "com/error_info.h"
#include "com/variant.h"
#include "excel/object_model/cells.h"
#include "figures.h"
#include "platform/win/code_page.h"
#include "return_files.h"

namespace velmora::demo {

School SampleSchool() {
  return {"11069", "2010_11069_41010200_基表1.xlsx", "jb1_mistakes", "jb1_clean"};
}

namespace {

constexpr char kPassed[] = "提示：交验全部通过！";
constexpr char kAddIn[] = "Velmora.MyOutLookAddIn";
constexpr char kPaper[] = "A4";
// Runs of the validation before the walk gives up correcting.
constexpr int kMaxRuns = 6;

// A cell of the workbook: sheet, row, column.
using CellKey = std::tuple<int, int, int>;
// Figures are keyed by sheet, row and column, so cells pointed at by the validation can be looked
// up in the books and in the return.
CellKey Key(const Figure& figure) { return {figure.sheet, figure.row, figure.column}; }

std::map<CellKey, std::string> ByCell(const std::vector<Figure>& figures) {
  std::map<CellKey, std::string> cells;
  // If a cell appears twice, the later figure overwrites the earlier one.
  for (const Figure& figure : figures) cells[Key(figure)] = figure.text;
  return cells;
}

// The cell a run stopped at, as its message names it: the rule's expression
// names the sheet ("JB1_2"), the message ends with the row and column
// ("…请检查填报的数据！18,4").
std::optional<CellKey> StopCell(const std::string& message) {
  // Both regexes are static, so they are compiled once. The sheet is the digit after the
  // underscore of the first match, and the row and column must end the message. If either part is
  // missing, the result is nullopt.
  static const std::regex sheet(R"(JB\d_(\d))");
  static const std::regex cell(R"((\d+),(\d+)\s*$)");
  std::smatch s, c;
  if (!std::regex_search(message, s, sheet) || !std::regex_search(message, c, cell))
    return std::nullopt;
  return CellKey{std::stoi(s[1]), std::stoi(c[1]), std::stoi(c[2])};
}

class YearWalk {
 public:
  // The return is saved as folder/return_name, and the preview is folder/print-preview-A4.pdf.
  // excel_ wraps the host's Application for workbook and selection queries.
  YearWalk(const School& school, const std::string& folder, const std::string& data_dir,
           YearDesk& desk, const ReturnFiles& files, std::ostream& out)
      : school_(school),
        data_dir_(data_dir),
        return_path_(folder + "/" + school.return_name),
        preview_path_(folder + "/print-preview-" + kPaper + ".pdf"),
        out_(out),
        desk_(desk),
        files_(files),
        excel_(com::ComPtr<excel::_Application>(desk.Host().Application())) {}

  WalkResult Run() {
    StartSpreadsheet();
    SetSchoolInformation();
    // The books are read once, from their sample. Every Correct compares against them.
    const std::map<CellKey, std::string> books = ByCell(files_.Figures(Sample(school_.books)));
    TypeTheFigures();
    bool passed = false;
    std::optional<CellKey> first_cell;
    // The loop stops on a pass. It also stops when Correct finds nothing to change, since another
    // run would point at the same cells.
    for (int run = 1; run <= kMaxRuns && !passed; ++run) {
      std::vector<CellKey> pointed;
      passed = Validate(run, pointed, first_cell);
      if (!passed && !Correct(books, pointed)) break;
    }
    if (passed) {
      PrintPreview();
      // first_cell comes from the first run that listed a failure's cells. If the return passed on
      // its first run, no cell is explained.
      if (first_cell) Explain(*first_cell);
    }
    Heading("leaving the spreadsheet");
    Book().Save();
    out_ << "  saved " << return_path_ << "\n";
    // Closes the final step, which no later Heading would report.
    StepDone();
    WalkResult result;
    result.passed = passed;
    result.files = {return_path_};
    // The preview is listed only if the print step actually wrote it.
    if (std::filesystem::exists(preview_path_)) result.files.push_back(preview_path_);
    return result;
  }

 private:
  // A step begins; the one before it is done.
  void Heading(const std::string& title) {
    // step_ starts at 0, so the first Heading reports no earlier step.
    StepDone();
    title_ = title;
    out_ << "\n== " << ++step_ << ". " << title << "\n";
  }
  void StepDone() {
    if (step_ > 0) desk_.StepDone(step_, title_);
  }

  // The user clicks the button and answers what comes up with answers.
  Shown Click(const std::string& tag, const std::string& answers,
              const std::string& preview_path = "") {
    out_ << "  click " << tag << "\n";
    return desk_.Click(tag, answers, preview_path);
  }

  std::string Sample(const std::string& name) const {
    // data_dir_ must end with "/", because nothing is inserted before "samples/".
    return data_dir_ + "samples/" + name + ".xlsx";
  }

  workbook::Workbook Book() const {
    std::optional<workbook::Workbook> book = excel_.ActiveWorkbook();
    // Every step that reads or saves the workbook goes through here, so a closed workbook turns
    // into a runtime error.
    if (!book) throw std::runtime_error("no workbook is open in the spreadsheet");
    return *book;
  }

  std::string SheetName(int sheet) const {
    // Falls back to the sheet number when the position is out of range, or before
    // ShowHeadersAndLocks has filled sheet_names_. For example, (2,18,4) would then start with
    // "2!".
    return sheet >= 1 && sheet <= static_cast<int>(sheet_names_.size()) ? sheet_names_[sheet - 1]
                                                                        : std::to_string(sheet);
  }
  std::string Where(const CellKey& cell) const {
    return SheetName(std::get<0>(cell)) + "!" +
           excel::CellName(std::get<1>(cell), std::get<2>(cell));
  }
  std::string Selected() const {
    std::optional<workbook::Range> selection = excel_.Selection();
    if (!selection) return "nothing";
    // The sheet name comes from the host in the ANSI code page. The position is the selection's
    // Row and Column.
    return win::AnsiToUtf8(Book().ActiveSheet().Name()) + "!" +
           excel::CellName(static_cast<int>(selection->Row()),
                          static_cast<int>(selection->Column()));
  }
  std::string FirstSheetCell(base_table::CellAddress cell) const {
    return win::AnsiToUtf8(base_table::ReadCell(Book().Sheet(base_table::kFirstSheet), cell));
  }

  void StartSpreadsheet() {
    Heading("the spreadsheet starts with its add-ins");
    bool connected = false;
    for (const host::AddIn& addin : desk_.Host().AddIns()) {
      out_ << "  add-in " << addin.progid << (addin.object ? " connected" : ": " + addin.error)
           << "\n";
      // Every add-in is printed, but only kAddIn with a live object counts as connected.
      connected |= addin.object && addin.progid == kAddIn;
    }
    if (!connected)
      throw std::runtime_error(std::string("the add-in ") + kAddIn +
                               " is not connected (has velmora install been run?)");
  }

  void SetSchoolInformation() {
    Heading("设置学校信息: the school picked from the list, its workbook made from the template");
    // The answers pick btnXXSelect, enter the school code in edt1, double-click the first row of
    // the school grid, confirm, and save the new workbook to return_path_.
    const Shown shown = Click("设置学校信息1", "click btnXXSelect\nset edt1 " + school_.xxdm +
                                                   "\ndblclick xxdbgrd 1\nclick btnok\nsave " +
                                                   return_path_ + "\n");
    for (const forms::FormRecord& form : shown.forms) {
      // Only the xxinfo form's controls are printed, with their texts as last seen.
      if (form.shown.name != "xxinfo") continue;
      out_ << "  the school information confirmed with 设置完成:\n";
      for (const char* name :
           {"txtYear", "txtxxdm", "txtxxname", "txtdqdm", "txtdqmc", "cblsgx", "cbxxlb", "txtzgbm"})
        if (const forms::ControlView* control = form.last.Find(name))
          out_ << "    " << name << " \"" << control->text << "\"\n";
    }
    // Both the file on disk and an open workbook are required, because the steps that follow read
    // and save through Book().
    if (!std::filesystem::exists(return_path_) || !excel_.ActiveWorkbook())
      throw std::runtime_error("the school information dialog made no workbook at " + return_path_);
    // The locking is not saved by the dialog; the user saves.
    Book().Save();
    out_ << "  saved " << return_path_ << "\n"
         << "  A40 \"" << FirstSheetCell(base_table::kInfoStringCell) << "\"\n"
         << "  E40 \"" << FirstSheetCell(base_table::kTemplateNameCell) << "\"\n"
         << "  T40 \"" << FirstSheetCell(base_table::kYearCell) << "\"\n";
    ShowHeadersAndLocks();
  }

  // The header rows of the first sheet as written, and the cells whose
  // locking differs from the template's: the lock lists chosen for the school.
  void ShowHeadersAndLocks() {
    // The template name written in the return chooses the template file that its locking is
    // compared against.
    const std::string kind = FirstSheetCell(base_table::kTemplateNameCell);
    const MadeReturn made = files_.Made(
        return_path_, data_dir_ + win::AnsiToUtf8(base_table::TemplateFile(
                                      base_table::KindOfTemplateName(win::Utf8ToAnsi(kind)))));
    sheet_names_ = made.sheet_names;
    for (std::size_t i = 0; i < made.header_rows.size(); ++i) {
      out_ << "  row " << 4 + i << ":";
      for (const auto& [name, text] : made.header_rows[i]) out_ << " " << name << " " << text;
      out_ << "\n";
    }
    for (std::size_t i = 0; i < made.sheets.size(); ++i) {
      const MadeReturn::Sheet& sheet = made.sheets[i];
      const auto names = [](const std::vector<std::pair<int, int>>& cells) {
        std::string out;
        for (const auto& [row, column] : cells) out += " " + excel::CellName(row, column);
        return out;
      };
      if (!sheet.locked.empty()) {
        out_ << "  locked for this school on " << sheet.name << ":" << names(sheet.locked) << "\n";
        // Keeps the first locked cell of the first sheet that has any. Its sheet number is its
        // index in made.sheets plus one.
        if (!locked_cell_)
          locked_cell_ = CellKey{static_cast<int>(i) + 1, sheet.locked.front().first, sheet.locked.front().second};
      }
      if (!sheet.unlocked.empty())
        out_ << "  unlocked for this school on " << sheet.name << ":" << names(sheet.unlocked) << "\n";
      out_ << "  " << sheet.name << " " << (sheet.is_protected ? "protected" : "not protected") << "\n";
    }
  }

  void TypeTheFigures() {
    Heading("the figures typed, from samples/" + school_.typed + ".xlsx");
    // A std::map keeps the sheets in ascending order for printing.
    std::map<int, std::vector<TypingOutcome>> by_sheet;
    for (TypingOutcome& typed : desk_.Type(files_.Figures(Sample(school_.typed))))
      by_sheet[typed.figure.sheet].push_back(typed);
    for (const auto& [sheet, typed] : by_sheet) {
      out_ << "  " << SheetName(sheet) << ": " << typed.size() << " cells typed:";
      // Lists at most the first six cells of a sheet, then "…", but every refusal is printed.
      for (std::size_t i = 0; i < typed.size() && i < 6; ++i)
        out_ << " " << CellName(typed[i].figure) << " " << typed[i].figure.text;
      out_ << (typed.size() > 6 ? " …\n" : "\n");
      for (const TypingOutcome& refused : typed)
        if (!refused.refusal.empty())
          out_ << "  " << Where(Key(refused.figure)) << " refused: " << refused.refusal << "\n";
    }
    if (locked_cell_) {
      const auto& [sheet, row, column] = *locked_cell_;
      out_ << "  typing 1 into " << Where(*locked_cell_) << ", locked for this school:\n";
      // A "1" is typed on purpose into a cell locked for the school, to show whether the
      // spreadsheet refuses it.
      for (const TypingOutcome& typed : desk_.Type({{sheet, row, column, "1"}}))
        out_ << "    "
             << (typed.refusal.empty() ? "taken" : "the spreadsheet says: " + typed.refusal)
             << "\n";
    }
    // Saved so that Correct, which reads the return from disk, sees the typed figures.
    Book().Save();
    out_ << "  saved " << return_path_ << "\n";
  }

  // One run of "校验"; the first failure is double-clicked. Collects the
  // cells the run points at (the first failure's, the one it stopped at).
  bool Validate(int run, std::vector<CellKey>& pointed, std::optional<CellKey>& first_cell) {
    Heading("校验, run " + std::to_string(run));
    const Shown shown = Click("校验1", "dblclick DBGrid1 1\n");
    // Any other message than the one of a pass is an error that stopped the
    // run: the rules after it were not checked.
    bool said_passed = false, stopped = false;
    for (const ui::MessageBoxRecord& box : shown.boxes) {
      if (box.text == kPassed) {
        said_passed = true;
        continue;
      }
      stopped = true;
      if (std::optional<CellKey> stop = StopCell(box.text)) {
        out_ << "  the run stopped at " << Where(*stop) << "\n";
        pointed.push_back(*stop);
      }
    }
    const std::string flag = FirstSheetCell(base_table::kValidationFlagCell);
    out_ << "  B40 \"" << flag << "\"\n";
    // A pass needs all three: the pass message, no other message, and the flag cell set to
    // kValidationOk.
    if (said_passed && !stopped && flag == base_table::kValidationOk) return true;
    bool listed = false;
    for (const forms::FormRecord& form : shown.forms)
      if (const forms::ControlView* grid = form.shown.Find("DBGrid1");
          form.shown.name == "form2" && grid)
        listed |= !grid->grid.rows.empty();
    // With no rows in form2's result grid, only the stop cells collected above are corrected.
    if (!listed) return false;

    const std::string list = win::AnsiToUtf8(
        base_table::ReadCell(Book().Sheet(base_table::kFirstSheet), base_table::kCellListCell));
    std::vector<CellKey> cells;
    for (const base_table::CellPosition& cell : base_table::ParseCellList(win::Utf8ToAnsi(list)))
      cells.push_back({cell.sheet, cell.row, cell.column});
    out_ << "  the first failure's cells (F40 \"" << list << "\"), marked:";
    for (const CellKey& cell : cells) out_ << " " << Where(cell);
    out_ << "\n  selected: " << Selected() << "\n";
    // The double-click and the walk through the failure's cells are shown once, for the first run
    // that lists cells.
    if (!first_cell && !cells.empty()) {
      first_cell = cells.front();
      SwitchThrough(cells.size());
    }
    // Stop cells and failure cells can overlap. Correct drops the duplicates.
    pointed.insert(pointed.end(), cells.begin(), cells.end());
    return false;
  }

  void SwitchThrough(std::size_t cells) {
    Heading("切换单元格 through the cells of the failure");
    // One click per listed cell, printing the selection and the switch counter in G40 after each.
    for (std::size_t i = 0; i < cells; ++i) {
      Click("切换单元格1", "");
      out_ << "  selected: " << Selected() << ", G40 \""
           << FirstSheetCell(base_table::kSwitchCounterCell) << "\"\n";
    }
  }

  // The cells pointed at whose figure differs from the school's books get
  // the books' figure. False when there is nothing to correct.
  bool Correct(const std::map<CellKey, std::string>& books, const std::vector<CellKey>& pointed) {
    Heading("the figures corrected from the school's books (samples/" + school_.books + ".xlsx)");
    // Reads the return as last saved, which is why TypeTheFigures and every Correct save.
    const std::map<CellKey, std::string> typed = ByCell(files_.Figures(return_path_));
    std::vector<Figure> corrections;
    for (const CellKey& cell : pointed) {
      const auto right = books.find(cell);
      const auto now = typed.find(cell);
      // A cell missing from either side compares as empty text. For example, books "120" and
      // return "12" give the correction "120", while a cell missing from both is skipped.
      const std::string want = right == books.end() ? "" : right->second;
      const std::string have = now == typed.end() ? "" : now->second;
      const Figure correction{std::get<0>(cell), std::get<1>(cell), std::get<2>(cell), want};
      // A cell pointed at twice gets only one correction.
      if (want == have ||
          std::find(corrections.begin(), corrections.end(), correction) != corrections.end())
        continue;
      out_ << "  " << Where(cell) << ": \"" << have << "\" -> \"" << want << "\"\n";
      corrections.push_back(correction);
    }
    if (corrections.empty()) {
      out_ << "  nothing the validation points at differs from the books\n";
      return false;
    }
    for (const TypingOutcome& typed_again : desk_.Type(corrections))
      if (!typed_again.refusal.empty())
        out_ << "  " << Where(Key(typed_again.figure)) << " refused: " << typed_again.refusal
             << "\n";
    // Saved before the next run, so that its Correct reads these corrections.
    Book().Save();
    out_ << "  saved " << return_path_ << "\n";
    return true;
  }

  void PrintPreview() {
    Heading(std::string("基表打印 on ") + kPaper + " paper");
    const Shown shown =
        Click("基表打印1", std::string("pick cbb_PaperSize ") + kPaper + "\nclick btn_OK\n",
              preview_path_);
    if (shown.previews.empty()) out_ << "  no print preview was shown\n";
  }

  void Explain(const CellKey& cell) {
    Heading("查看指标解释 on " + Where(cell));
    const auto& [sheet, row, column] = cell;
    // The text is empty because the figure is used only to select the cell, not to type into it.
    desk_.Select({sheet, row, column, ""});
    out_ << "  selected: " << Selected() << "\n";
    Click("查看指标解释1", "");
  }

  const School school_;
  const std::string data_dir_, return_path_, preview_path_;
  std::ostream& out_;
  YearDesk& desk_;
  const ReturnFiles& files_;
  // Kept for the whole walk, so that Book() and Selected() always ask the same Application.
  const workbook::Application excel_;
  std::vector<std::string> sheet_names_;  // UTF-8, of the school's workbook
  std::optional<CellKey> locked_cell_;    // one that the lock lists locked for the school
  // Number of the step under way. Heading increments it.
  int step_ = 0;
  std::string title_;  // of the step under way
};

}  // namespace

WalkResult WalkSchoolYear(const School& school, const std::string& folder,
                          const std::string& data_dir, YearDesk& desk, const ReturnFiles& files,
                          std::ostream& out) {
  try {
    // Only com::ComError is translated. Any other exception leaves the walk unchanged.
    return YearWalk(school, folder, data_dir, desk, files, out).Run();
  } catch (const com::ComError& error) {
    // The add-in's hands on Excel describe failures in GBK.
    throw std::runtime_error(win::AnsiToUtf8(error.what()));
  }
}

void PrintSummary(const WalkResult& result, const std::string& folder, std::ostream& out) {
  out << "\n== summary\n"
      << (result.passed ? std::string("the return passed validation: ") + kPassed + "\n"
                        : std::string("the return did not pass validation\n"))
      << "files made in " << folder << ":\n";
  for (const std::string& file : result.files)
    out << "  " << std::filesystem::path(file).filename().string() << " ("
        << std::filesystem::file_size(file) << " bytes)\n";
}

}  // namespace velmora::demo
