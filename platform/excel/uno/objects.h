#pragma once
// What the COM objects over LibreOffice share: the application's state (the
// documents it knows, the per-sheet session state Excel keeps and LibreOffice
// does not), the calling convention (automation.h's, with LibreOffice's
// exceptions turned into Excel's failures), conversions and the factories.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include "platform/uno/file_url.h"
#include "excel/object_model/automation.h"

namespace excel::uno {

namespace css = ::com::sun::star;
using css::uno::Reference;
using detail::Area;
using detail::Call;
using detail::ComPtr;
using detail::Out;
using rtl::OString;
using rtl::OUString;

// ---------------------------------------------------------------- state

// A document this application has handed out; open until LibreOffice
// disposes it (watch tells), or until the application goes.
struct BookState {
  Reference<css::sheet::XSpreadsheetDocument> doc;
  Reference<css::lang::XEventListener> watch;
  std::atomic<bool> open{true};
  // A Workbook.Save put off until the workbook can be seen (changes.h).
  bool save_put_off = false;
  // Changed through this application since it was last stored (LibreOffice
  // does not mark a document opened read-only as modified).
  bool changed = false;
};
using Book = std::shared_ptr<BookState>;

// What Excel keeps beside a sheet for the session and LibreOffice's API does
// not carry. LibreOffice hands out a new object for a sheet at every call, so
// a sheet is known by its document and name.
struct SheetState {
  Book book;
  OUString name;
  SheetSession session;
  std::optional<bool> drawing_objects, scenarios;  // as last protected through this application
  std::optional<int> enable_selection;             // as last set while the sheet was not protected
  bool very_hidden = false;
  bool shown_from_hidden = false;  // made visible through this application, hidden before
  std::optional<OUString> password;  // the last one this application protected or unprotected it with
};

struct AppState {
  Reference<css::uno::XComponentContext> context;
  Reference<css::frame::XDesktop2> desktop;
  Book chosen;  // the workbook last opened or activated through this application
  ComPtr<com::IDispatch> command_bars;
  std::vector<Book> books;
  std::vector<SheetState> sheets;
  int undo_steps = -1;  // LibreOffice's undo steps, once read (changes.cpp)
  int commands = 0;     // commands of the add-in running (BeginCommand)
  bool exporting = false;  // a PDF of a sheet is being exported (ExportPdf)

  // The state of a document (watched for its disposal from now on).
  Book BookOf(const Reference<css::sheet::XSpreadsheetDocument>& doc);
  // The spreadsheet documents of the desktop, in its order.
  std::vector<Book> OpenBooks();
  // The active workbook (see CreateApplication); null when none.
  Book Active();
  SheetState& StateOf(const Book& book, const Reference<css::sheet::XSpreadsheet>& sheet);
};
using App = std::shared_ptr<AppState>;

// ---------------------------------------------------------------- calls

// Runs body as detail::Call does; LibreOffice's exceptions become failures:
// a disposed document disconnects its objects, anything else is Excel's 1004
// with LibreOffice's message.
void Translate(const std::function<void()>& body);
template <class Body>
HRESULT UnoCall(const char* operation, com::REFIID iid, Body&& body) noexcept {
  return Call(operation, iid, [&] { Translate(body); });
}
inline void Live(const Book& book) {
  if (!book || !book->open) throw detail::Disconnected{};
}

// ---------------------------------------------------------------- conversions

using lo::FilePath;
using lo::FileUrl;
using lo::ToUtf8;
using lo::Utf8ToOUString;

// The sheet's controller (its view), its frame's window being shown or not.
Reference<css::sheet::XSpreadsheetView> ViewOf(const Book& book);
bool Shown(const Book& book);
// The sheet's position (1-based) and whether it is the active sheet of the active workbook.
int PositionOf(const Reference<css::sheet::XSpreadsheet>& sheet);
bool IsActiveSheet(const App& app, const Book& book,
                   const Reference<css::sheet::XSpreadsheet>& sheet);
// Makes book the active workbook (and its window the current one when shown).
void Choose(const App& app, const Book& book);

// ---------------------------------------------------------------- factories

ComPtr<_Workbook> MakeWorkbook(const App& app, const Book& book);
ComPtr<Workbooks> MakeWorkbooks(const App& app);
ComPtr<Sheets> MakeSheets(const App& app, const Book& book);
ComPtr<_Worksheet> MakeWorksheet(const App& app, const Book& book,
                                 const Reference<css::sheet::XSpreadsheet>& sheet);
ComPtr<Range> MakeRange(const App& app, const Book& book,
                        const Reference<css::sheet::XSpreadsheet>& sheet, Area area);
ComPtr<PageSetup> MakePageSetup(const App& app, const Book& book,
                                const Reference<css::sheet::XSpreadsheet>& sheet);
// The sheet and cells of one of our ranges; false for another object.
bool RangeArea(Range* range, Reference<css::sheet::XSpreadsheet>* sheet, Area* area);

// Shows LibreOffice's print preview of the sheet and returns when it is closed.
void ShowPrintPreview(const App& app, const Book& book,
                      const Reference<css::sheet::XSpreadsheet>& sheet, _Worksheet* caller);
// The sheet as LibreOffice prints it, by its PDF export, into the file.
void ExportPdf(const App& app, const Book& book, const Reference<css::sheet::XSpreadsheet>& sheet,
               const std::string& path);

}  // namespace excel::uno
