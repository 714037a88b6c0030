// velmora type FILE SHEET REF VALUE: types a value into a cell as a user
// would in a spreadsheet program, and saves. What the program refuses (a
// locked cell of a protected sheet, part of an array, a value outside a
// cell's data validation) is refused with the program's message, and the
// file stays as it was. A workbook in another format (.xls, .ods) is typed
// into in LibreOffice and saved there in its own format; the object model
// over LibreOffice judges arrays and the typed text, the shared rules a
// protected sheet's locked cells, and no data validation is judged (as for
// automation).
#include <iostream>
#include <optional>

#include "../command_registry.h"
#include "com/activation.h"
#include "com/variant.h"
#include "command_session.h"
#include "excel/workbook_rules.h"
#include "excel/xlsx/model.h"
#include "host/check/return_format.h"
#include "platform/win/code_page.h"
#include "platform/win/document_lock.h"

namespace velmora::cli {
namespace {

// Typing into a workbook LibreOffice reads and writes: the value assigned to
// the cell through the object model, and the workbook saved.
int TypeInOffice(const std::string& file, const std::string& sheet, const std::string& ref,
                 const std::string& value) {
  int row = 0, column = 0;
  if (!xlsx::ParseCellName(ref, row, column)) {
    std::cerr << "velmora: \"" << ref << "\" is not a cell reference.\n";
    return 2;
  }
  struct ComSession {
    ComSession() { com::CoInitialize(nullptr); }
    ~ComSession() { com::CoUninitialize(); }
  } com_session;
  const FileApplication application(file);
  if (!application.Failure().empty()) {
    std::cerr << "velmora: " << file << " cannot be opened: " << application.Failure() << "\n";
    return 1;
  }
  const workbook::Application excel(application.Make());
  std::optional<workbook::Workbook> opened;
  try {
    opened.emplace(excel.Open(win::Utf8ToAnsi(file)));
  } catch (const std::exception& error) {
    std::cerr << "velmora: " << file << " cannot be opened: " << application.WhyNotOpened(error.what()) << "\n";
    return 1;
  }
  try {
    const workbook::Workbook& book = *opened;
    com::ComPtr<excel::Sheets> sheets;
    workbook::Check(book.Get()->get_Worksheets(sheets.Put()));
    com::ComPtr<excel::_Worksheet> target;
    const bool number = !sheet.empty() && sheet.find_first_not_of("0123456789") == std::string::npos;
    if (com::FAILED(sheets->get_Item(number ? com::Variant(std::stoi(sheet)) : com::Variant::FromUtf8(sheet),
                                     target.Put()))) {
      std::cerr << "velmora: the workbook has no worksheet " << sheet << ".\n";
      return 1;
    }
    const workbook::Worksheet typed_into(target);
    const workbook::Range cell = typed_into.Cell(row, column);
    // The user's hands are held by a protected sheet's locked cell (the
    // object model would refuse the write too, in automation's words).
    excel::CheckValueWritable(excel::ContentsHeld(typed_into.ProtectContents(), {}, excel::Actor::User),
                              cell.Locked(), excel::Actor::User);
    cell.SetText(win::Utf8ToAnsi(value));
    book.Save();
    return 0;
  } catch (const excel::ExcelError& refused) {
    std::cerr << refused.what() << "\n";
    return 1;
  } catch (const std::exception& refused) {
    std::cerr << win::AnsiToUtf8(refused.what()) << "\n";
    return 1;
  }
}

const Registration type{"type", [](CLI::App& app) {
  auto* cmd = app.add_subcommand("type", "Type a value into a cell of a workbook, as a user would, and save");
  static std::string file, sheet, ref, value;
  cmd->add_option("FILE", file, "The workbook (.xlsx, .xls, .ods)")->required();
  cmd->add_option("SHEET", sheet, "The sheet: a 1-based number or a name")->required();
  cmd->add_option("REF", ref, "The cell, as A1")->required();
  cmd->add_option("VALUE", value, "What to type (an empty text clears the cell)")->required();
  cmd->callback([] {
    if (const check::ReturnFormat format = check::FormatOf(file).kind;
        format == check::ReturnFormat::Xls || format == check::ReturnFormat::Ods ||
        format == check::ReturnFormat::Encrypted) {
      SetExitStatus(TypeInOffice(file, sheet, ref, value));
      return;
    }
    try {
      // Held from reading to saving: a second writer waits for this one.
      const win::DocumentLock lock = win::DocumentLock::Acquire(file);
      auto book = xlsx::Workbook::Load(file);
      xlsx::Worksheet* s = nullptr;
      if (!sheet.empty() && sheet.find_first_not_of("0123456789") == std::string::npos) {
        int n = std::stoi(sheet);
        if (n >= 1 && n <= book->SheetCount()) s = &book->Sheet(n);
      } else {
        s = book->FindSheet(sheet);
      }
      if (!s || !s->IsWorksheet()) {
        std::cerr << "velmora: the workbook has no worksheet " << sheet << ".\n";
        SetExitStatus(1);
        return;
      }
      int row = 0, column = 0;
      if (!xlsx::ParseCellName(ref, row, column)) {
        std::cerr << "velmora: \"" << ref << "\" is not a cell reference.\n";
        SetExitStatus(2);
        return;
      }
      const excel::Typed typed = excel::UserType(*book, *s, row, column, value);
      book->Save(file);
      // A validation's warning or information: the value stands, as when the
      // user confirms the message; it is shown all the same.
      if (!typed.notice.empty()) std::cerr << typed.notice << "\n";
      SetExitStatus(0);
    } catch (const excel::InvalidEntry& e) {
      std::cerr << e.title() << ": " << e.what() << "\n";
      SetExitStatus(1);
    } catch (const excel::ExcelError& e) {
      std::cerr << e.what() << "\n";
      SetExitStatus(1);
    } catch (const std::exception& e) {
      std::cerr << "velmora: " << e.what() << "\n";
      SetExitStatus(1);
    }
  });
}};

}  // namespace
}  // namespace velmora::cli
