#include "print_sheet.h"

#include <string>

#include "addin/workbook/base_table.h"
#include "platform/win/code_page.h"

namespace velmora::host {

void TellPrintSheet(const workbook::Workbook& book, std::ostream& out) {
  if (book.SheetCount() < base_table::kPrintSheet) return;
  const workbook::Worksheet print = book.Sheet(base_table::kPrintSheet);
  for (int row = 1; row <= 80; ++row)
    if (const std::string note = print.Text(row, 2);
        note.rfind(win::Utf8ToAnsi("补充资料"), 0) == 0 || note.rfind("          ", 0) == 0)
      out << "B" << row << ": " << win::AnsiToUtf8(note) << "\n";
  out << "print sheet " << (print.Visible() == excel::xlSheetHidden ? "hidden" : "visible") << ", "
      << (print.ProtectContents() ? "protected" : "unprotected") << "\n";
}

}  // namespace velmora::host
