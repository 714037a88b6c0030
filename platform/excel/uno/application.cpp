// Application over LibreOffice's desktop, and what the objects share.
#include "excel/uno/application.h"

#include <filesystem>

#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppuhelper/implbase1.hxx>
#include <osl/file.hxx>

#include "excel/uno/changes.h"

namespace excel::uno {

using namespace css::uno;
using css::lang::DisposedException;

// ---------------------------------------------------------------- state

namespace {

// Marks a document closed when LibreOffice disposes it.
// Called on LibreOffice's thread (in process, its main thread; over URP, a
// bridge thread): it only sets the flag.
class DisposeWatch : public cppu::WeakImplHelper1<css::lang::XEventListener> {
 public:
  explicit DisposeWatch(const Book& book) : book_(book) {}
  void SAL_CALL disposing(const css::lang::EventObject&) override {
    if (Book book = book_.lock()) book->open = false;
  }

 private:
  std::weak_ptr<BookState> book_;
};

}  // namespace

Book AppState::BookOf(const Reference<css::sheet::XSpreadsheetDocument>& doc) {
  std::erase_if(books, [](const Book& b) { return !b->open; });
  for (const Book& b : books)
    if (b->doc == doc) return b;
  auto book = std::make_shared<BookState>();
  book->doc = doc;
  book->watch = new DisposeWatch(book);
  Reference<css::lang::XComponent>(doc, UNO_QUERY_THROW)->addEventListener(book->watch);
  books.push_back(book);
  return book;
}

std::vector<Book> AppState::OpenBooks() {
  std::vector<Book> out;
  Reference<css::container::XEnumeration> all = desktop->getComponents()->createEnumeration();
  while (all->hasMoreElements()) {
    Reference<css::sheet::XSpreadsheetDocument> doc(all->nextElement(), UNO_QUERY);
    if (doc.is()) out.push_back(BookOf(doc));
  }
  return out;
}

Book AppState::Active() {
  // The document of the current window, when a window is shown.
  Reference<css::sheet::XSpreadsheetDocument> current(desktop->getCurrentComponent(), UNO_QUERY);
  if (current.is()) {
    Book book = BookOf(current);
    if (Shown(book)) return book;
  }
  if (chosen && chosen->open) return chosen;
  std::vector<Book> open = OpenBooks();
  return open.empty() ? nullptr : open.back();
}

SheetState& AppState::StateOf(const Book& book, const Reference<css::sheet::XSpreadsheet>& sheet) {
  const OUString name = Reference<css::container::XNamed>(sheet, UNO_QUERY_THROW)->getName();
  std::erase_if(sheets, [](const SheetState& s) { return !s.book->open; });
  for (SheetState& s : sheets)
    if (s.book == book && s.name == name) return s;
  sheets.push_back(SheetState{book, name, {}, {}, {}, {}, false, false, {}});
  return sheets.back();
}

// ---------------------------------------------------------------- calls

void Translate(const std::function<void()>& body) {
  try {
    body();
  } catch (const DisposedException&) {
    throw detail::Disconnected{};
  } catch (const Exception& e) {
    std::string message = ToUtf8(e.Message);
    auto at = message.find(" at ./");  // LibreOffice appends where in its sources it threw
    if (at != std::string::npos) message.resize(at);
    throw ExcelError(kExcelError, message.empty() ? kObjectDefinedMessage : message);
  }
}

Reference<css::sheet::XSpreadsheetView> ViewOf(const Book& book) {
  Reference<css::frame::XModel> model(book->doc, UNO_QUERY_THROW);
  Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY);
  if (!view.is())
    throw ExcelError(kExcelError,
                     "The workbook has no spreadsheet view (is its print preview open?).");
  return view;
}

bool Shown(const Book& book) {
  Reference<css::frame::XModel> model(book->doc, UNO_QUERY_THROW);
  Reference<css::frame::XController> controller = model->getCurrentController();
  if (!controller.is() || !controller->getFrame().is()) return false;
  Reference<css::awt::XWindow> window = controller->getFrame()->getContainerWindow();
  Reference<css::awt::XWindow2> window2(window, UNO_QUERY);
  return window2.is() && window2->isVisible();
}

int PositionOf(const Reference<css::sheet::XSpreadsheet>& sheet) {
  return Reference<css::sheet::XCellRangeAddressable>(sheet, UNO_QUERY_THROW)
             ->getRangeAddress()
             .Sheet +
         1;
}

bool IsActiveSheet(const App& app, const Book& book,
                   const Reference<css::sheet::XSpreadsheet>& sheet) {
  Book active = app->Active();
  return active == book && PositionOf(ViewOf(book)->getActiveSheet()) == PositionOf(sheet);
}

void Choose(const App& app, const Book& book) {
  app->chosen = book;
  if (!Shown(book)) return;
  Reference<css::frame::XModel> model(book->doc, UNO_QUERY_THROW);
  Reference<css::frame::XFrame> frame = model->getCurrentController()->getFrame();
  frame->activate();
  Reference<css::awt::XTopWindow> top(frame->getContainerWindow(), UNO_QUERY);
  if (top.is()) top->toFront();
}

// ---------------------------------------------------------------- Application

namespace {

class ApplicationObject final : public detail::Automation<_Application, IApplicationHost> {
 public:
  explicit ApplicationObject(App app) : app_(std::move(app)) {}
  ~ApplicationObject() override {
    // This application's objects are disconnected with it; the documents stay open.
    for (auto& b : app_->books) {
      if (b->open.exchange(false)) {
        try {
          Reference<css::lang::XComponent>(b->doc, UNO_QUERY_THROW)->removeEventListener(b->watch);
        } catch (const Exception&) {
          // the document or the connection to the office is gone already
        }
      }
    }
    app_->command_bars = nullptr;  // they may hold objects of this application
  }

  HRESULT get_ActiveWorkbook(_Workbook** book) override {
    return UnoCall("Application.ActiveWorkbook.get", kIid, [&] {
      Out(book);
      Book active = app_->Active();
      *book = active ? MakeWorkbook(app_, active).Detach() : nullptr;
    });
  }
  HRESULT get_ActiveSheet(_Worksheet** sheet) override {
    return UnoCall("Application.ActiveSheet.get", kIid, [&] {
      Out(sheet);
      *sheet = nullptr;
      if (Book b = app_->Active())
        *sheet = MakeWorksheet(app_, b, ViewOf(b)->getActiveSheet()).Detach();
    });
  }
  HRESULT get_ActiveCell(Range** cell) override {
    return UnoCall("Application.ActiveCell.get", kIid, [&] {
      Out(cell);
      *cell = nullptr;
      Reference<css::sheet::XSpreadsheet> sheet;
      Area area{};
      if (Book b = SelectedArea(&sheet, &area))
        *cell = MakeRange(app_, b, sheet, {area.r1, area.c1, area.r1, area.c1}).Detach();
    });
  }
  HRESULT get_Selection(com::IDispatch** selection) override {
    return UnoCall("Application.Selection.get", kIid, [&] {
      Out(selection);
      *selection = nullptr;
      Reference<css::sheet::XSpreadsheet> sheet;
      Area area{};
      if (Book b = SelectedArea(&sheet, &area))
        *selection = MakeRange(app_, b, sheet, area).Detach();
    });
  }
  HRESULT get_Workbooks(Workbooks** books) override {
    return UnoCall("Application.Workbooks.get", kIid, [&] {
      Out(books);
      *books = MakeWorkbooks(app_).Detach();
    });
  }
  HRESULT get_Worksheets(Sheets** sheets) override {
    return UnoCall("Application.Worksheets.get", kIid, [&] {
      Out(sheets);
      Book active = app_->Active();
      if (!active) throw ExcelError(kExcelError, "Method 'Worksheets' of object '_Global' failed");
      *sheets = MakeSheets(app_, active).Detach();
    });
  }
  HRESULT get_CommandBars(com::IDispatch** bars) override {
    return UnoCall("Application.CommandBars.get", kIid, [&] {
      Out(bars);
      *bars = nullptr;
      app_->command_bars.CopyTo(bars);
    });
  }
  HRESULT SetCommandBars(com::IDispatch* bars) override {
    app_->command_bars = bars;
    return com::S_OK;
  }

  void BeginCommand() { ++app_->commands; }
  void StorePutOffSaves() {
    std::erase_if(app_->books, [](const Book& b) { return !b->open; });
    for (const Book& book : app_->books) Translate([&] { StorePutOff(book); });
  }
  void EndCommand() {
    if (app_->commands > 0) --app_->commands;
    StorePutOffSaves();
  }

 private:
  // The first area of the active workbook's selection (its first cell is the active cell).
  Book SelectedArea(Reference<css::sheet::XSpreadsheet>* sheet, Area* area) {
    Book b = app_->Active();
    if (!b) return nullptr;
    Reference<css::sheet::XSpreadsheetView> view = ViewOf(b);
    Any selected = Reference<css::view::XSelectionSupplier>(view, UNO_QUERY_THROW)->getSelection();
    css::table::CellRangeAddress a;
    Reference<css::sheet::XCellRangeAddressable> one(selected, UNO_QUERY);
    Reference<css::sheet::XSheetCellRanges> many(selected, UNO_QUERY);
    if (one.is()) {
      a = one->getRangeAddress();
    } else if (many.is() && many->getRangeAddresses().hasElements()) {
      a = many->getRangeAddresses()[0];
    } else {
      return nullptr;  // a drawing object, or nothing
    }
    *sheet = view->getActiveSheet();
    *area = {a.StartRow + 1, a.StartColumn + 1, a.EndRow + 1, a.EndColumn + 1};
    return b;
  }

  App app_;
};

}  // namespace

com::ComPtr<excel::_Application> CreateApplication(const Reference<XComponentContext>& context) {
  auto app = std::make_shared<AppState>();
  app->context = context;
  app->desktop = css::frame::Desktop::create(context);
  return com::MakeObject<ApplicationObject>(app);
}

void BeginCommand(excel::_Application* app) {
  if (auto* ours = dynamic_cast<ApplicationObject*>(app)) ours->BeginCommand();
}
void StorePutOffSaves(excel::_Application* app) {
  if (auto* ours = dynamic_cast<ApplicationObject*>(app)) ours->StorePutOffSaves();
}
void EndCommand(excel::_Application* app) {
  if (auto* ours = dynamic_cast<ApplicationObject*>(app)) ours->EndCommand();
}

}  // namespace excel::uno
