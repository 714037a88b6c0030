// Worksheet.PrintPreview: LibreOffice's own print preview of the sheet.
// LibreOffice opens it asynchronously and non-modally; PrintPreview returns
// when it is closed, pumping LibreOffice's events meanwhile. With a preview
// handler set (excel::SetPrintPreviewHandler) the handler stands for the user
// looking at it, and the preview is closed when the handler returns; a
// document without a shown window, which nobody could look at, has its
// preview closed at once. While it is up, the sheet is laid out as the
// stand-in prints it (print_layout.h), and every save made meanwhile (the
// user's Ctrl+S in it, Save All in another window) stores the document as it
// was before the preview: the layout taken back, and a sheet shown only for
// the preview (hidden before this application showed it) hidden, so that no
// file holds it visible.
#include <chrono>
#include <thread>

#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XToolkitExperimental.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/document/XDocumentEventBroadcaster.hpp>
#include <com/sun/star/document/XDocumentEventListener.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>

#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include "excel/uno/changes.h"
#include "excel/uno/print_layout.h"

namespace excel::uno {

using namespace css::uno;

namespace {

constexpr auto kPreviewSwitch = std::chrono::seconds(30);  // opening or closing, on a busy machine

bool ShowsSheets(const Reference<css::frame::XFrame>& frame) {
  return Reference<css::sheet::XSpreadsheetView>(frame->getController(), UNO_QUERY).is();
}

// Pumps LibreOffice's events until done() holds; false when the time ran out.
template <class Done>
bool PumpUntil(const App& app, Done done,
               std::optional<std::chrono::steady_clock::duration> limit) {
  Reference<css::awt::XToolkitExperimental> toolkit(css::awt::Toolkit::create(app->context),
                                                    UNO_QUERY_THROW);
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (limit && std::chrono::steady_clock::now() - start > *limit) return false;
    toolkit->processEventsToIdle();
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void Dispatch(const App& app, const Reference<css::frame::XFrame>& frame, const char* command) {
  css::frame::DispatchHelper::create(app->context)
      ->executeDispatch(Reference<css::frame::XDispatchProvider>(frame, UNO_QUERY_THROW),
                        OUString::createFromAscii(command), "", 0, {});
}

// While it lives, each save of the document stores it as it was before the
// preview: the print layout taken back and the sheet shown only for the
// preview hidden, both given again when the save is done (or failed).
// LibreOffice tells a document's listeners of a save before it stores and
// after, on its main thread; a PDF exported by ExportPdf is no save.
class AsBeforeWhileSaved : public cppu::WeakImplHelper1<css::document::XDocumentEventListener> {
 public:
  AsBeforeWhileSaved(App app, Book book, Reference<css::sheet::XSpreadsheet> sheet,
                     PrintLayout& layout, bool hide)
      : app_(std::move(app)),
        book_(std::move(book)),
        sheet_(std::move(sheet)),
        layout_(layout),
        hide_(hide) {
    Reference<css::document::XDocumentEventBroadcaster>(book_->doc, UNO_QUERY_THROW)
        ->addDocumentEventListener(this);
  }
  void Stop() noexcept {
    try {
      Reference<css::document::XDocumentEventBroadcaster>(book_->doc, UNO_QUERY_THROW)
          ->removeDocumentEventListener(this);
    } catch (const Exception&) {
      // the document is gone
    }
  }

  void SAL_CALL documentEventOccured(const css::document::DocumentEvent& event) override {
    const OUString& name = event.EventName;
    if (app_->exporting || !name.startsWith("OnSave")) return;
    try {
      if (name == "OnSave" || name == "OnSaveAs" || name == "OnSaveTo") {
        layout_.TakeBack();
        Show(false);
      } else if (name.endsWith("Done") || name.endsWith("Failed")) {
        Show(true);
        layout_.GiveAgain();
      }
    } catch (const Exception&) {
      // a save must not fail for it
    }
  }
  void SAL_CALL disposing(const css::lang::EventObject&) override {}

 private:
  // Kept out of the undo list, which holds the print layout's face.
  void Show(bool shown) {
    if (!hide_) return;
    Reference<css::document::XUndoManager> undo =
        Reference<css::document::XUndoManagerSupplier>(book_->doc, UNO_QUERY_THROW)
            ->getUndoManager();
    undo->lock();
    struct Unlock {
      const Reference<css::document::XUndoManager>& undo;
      ~Unlock() { undo->unlock(); }
    } unlock{undo};
    Reference<css::beans::XPropertySet>(sheet_, UNO_QUERY_THROW)
        ->setPropertyValue("IsVisible", Any(shown));
  }

  App app_;
  Book book_;
  Reference<css::sheet::XSpreadsheet> sheet_;
  PrintLayout& layout_;
  bool hide_;
};

}  // namespace

void ShowPrintPreview(const App& app, const Book& book,
                      const Reference<css::sheet::XSpreadsheet>& sheet, _Worksheet* caller) {
  StorePutOff(book);
  Reference<css::sheet::XSpreadsheetView> view = ViewOf(book);
  Reference<css::sheet::XSpreadsheet> was_active = view->getActiveSheet();
  PrintLayout layout(app, book, sheet);
  rtl::Reference<AsBeforeWhileSaved> saves(new AsBeforeWhileSaved(
      app, book, sheet, layout, app->StateOf(book, sheet).shown_from_hidden));
  struct Stop {
    rtl::Reference<AsBeforeWhileSaved>& saves;
    ~Stop() { saves->Stop(); }
  } stop{saves};
  view->setActiveSheet(sheet);  // the preview starts at the active sheet
  Reference<css::frame::XFrame> frame =
      Reference<css::frame::XController>(view, UNO_QUERY_THROW)->getFrame();
  Dispatch(app, frame, ".uno:PrintPreview");
  if (!PumpUntil(
          app, [&] { return !ShowsSheets(frame); }, kPreviewSwitch))
    throw ExcelError(kExcelError, MethodFailed("PrintPreview", "Worksheet"));

  auto close = [&] {
    Dispatch(app, frame, ".uno:ClosePreview");
    if (!PumpUntil(
            app, [&] { return ShowsSheets(frame); }, kPreviewSwitch))
      throw ExcelError(kExcelError, MethodFailed("PrintPreview", "Worksheet"));
  };
  const PrintPreviewHandler& handler = detail::PreviewHandler();
  if (handler || !Shown(book)) {
    try {
      if (handler) handler(caller);
    } catch (...) {
      close();  // the preview does not outlive a failed handler
      throw;
    }
    close();
  } else {
    PumpUntil(
        app, [&] { return ShowsSheets(frame); }, std::nullopt);  // until the user closes it
  }
  ViewOf(book)->setActiveSheet(was_active);
}

void ExportPdf(const App& app, const Book& book, const Reference<css::sheet::XSpreadsheet>& sheet,
               const std::string& path) {
  css::beans::PropertyValue selection;
  selection.Name = "Selection";
  selection.Value <<= sheet;
  Sequence<css::beans::PropertyValue> descriptor(2);
  descriptor.getArray()[0].Name = "FilterName";
  descriptor.getArray()[0].Value <<= OUString("calc_pdf_Export");
  descriptor.getArray()[1].Name = "FilterData";
  descriptor.getArray()[1].Value <<= Sequence<css::beans::PropertyValue>(&selection, 1);
  app->exporting = true;
  struct Done {
    bool& exporting;
    ~Done() { exporting = false; }
  } done{app->exporting};
  Reference<css::frame::XStorable>(book->doc, UNO_QUERY_THROW)->storeToURL(FileUrl(path), descriptor);
}

}  // namespace excel::uno
