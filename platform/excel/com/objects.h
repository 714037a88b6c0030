#pragma once
// What the stand-in's COM objects share: the state of the open workbooks,
// the calling convention (automation.h's, with the workbook model's errors
// as Excel's) and the objects' factories.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "excel/com/application.h"
#include "excel/object_model/automation.h"
#include "excel/workbook_rules.h"
#include "excel/xlsx/model.h"
#include "platform/win/document_lock.h"

namespace excel::detail {

// ---------------------------------------------------------------- calls

// Runs body as Call does; the workbook model's errors (a file that cannot be
// read or written, an argument the model refuses) are Excel's 1004.
template <class Body>
HRESULT ModelCall(const char* operation, REFIID iid, Body&& body) noexcept {
  return Call(operation, iid, [&] {
    try {
      body();
    } catch (const xlsx::Error& e) {
      throw ExcelError(kExcelError, e.what());
    }
  });
}

// ---------------------------------------------------------------- state

struct BookState {
  std::unique_ptr<xlsx::Workbook> book;
  std::string path;  // as opened, "/" separators
  std::string name;  // its file name
  std::map<const xlsx::Worksheet*, SheetSession> sessions;
  bool open = true;
  bool saved = true;
  // The edit lock, held from opening to closing, as a spreadsheet program
  // holds it. When another holds it the workbook is open read-only, and
  // saving tells why.
  std::optional<win::DocumentLock> lock;
  std::string read_only_because;
  SheetSession& Session(const xlsx::Worksheet& s) { return sessions[&s]; }
};
using Book = std::shared_ptr<BookState>;

struct AppState {
  std::vector<Book> books;
  Book active;
  ComPtr<com::IDispatch> command_bars;
};
using App = std::shared_ptr<AppState>;

ComPtr<_Workbook> MakeWorkbook(const App& app, const Book& book);
ComPtr<_Worksheet> MakeWorksheet(const App& app, const Book& book, xlsx::Worksheet* sheet);
ComPtr<Range> MakeRange(const App& app, const Book& book, xlsx::Worksheet* sheet, int r1, int c1, int r2, int c2);
ComPtr<PageSetup> MakePageSetup(const Book& book, xlsx::Worksheet* sheet);
ComPtr<Sheets> MakeSheets(const App& app, const Book& book, bool worksheets_only);
ComPtr<Workbooks> MakeWorkbooks(const App& app);

inline void Live(const Book& book) {
  if (!book || !book->open) throw Disconnected{};
}

inline bool IsActiveSheet(const App& app, const Book& book, const xlsx::Worksheet* sheet) {
  return app->active == book && book->book->SheetCount() > 0 &&
         &book->book->Sheet(book->book->active_sheet()) == sheet;
}

// The sheet and the cells of one of our ranges; false for another object.
bool RangeArea(Range* range, xlsx::Worksheet** sheet, Area* area);

}  // namespace excel::detail
