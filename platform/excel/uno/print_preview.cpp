// Worksheet.PrintPreview: LibreOffice's own print preview of the sheet.
// LibreOffice opens it asynchronously and non-modally; PrintPreview returns
// when it is closed, pumping LibreOffice's events meanwhile. With a preview
// handler set (excel::SetPrintPreviewHandler) the handler stands for the user
// looking at it, and the preview is closed when the handler returns; a
// document without a shown window, which nobody could look at, has its
// preview closed at once. A sheet shown only for the preview (hidden before
// this application showed it) is hidden again over every save made while the
// preview is up (the user's Ctrl+S in it, Save All in another window), so
// that no file holds it visible.
#include <chrono>
#include <thread>

#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XToolkitExperimental.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/document/XDocumentEventBroadcaster.hpp>
#include <com/sun/star/document/XDocumentEventListener.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>

#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include "excel/uno/changes.h"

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

// While it lives, the sheet is hidden over each save of the document: shown
// again when the save is done (or failed). LibreOffice tells a document's
// listeners of a save before it stores and after, on its main thread.
class HiddenWhileSaved : public cppu::WeakImplHelper1<css::document::XDocumentEventListener> {
 public:
  HiddenWhileSaved(Book book, Reference<css::sheet::XSpreadsheet> sheet)
      : book_(std::move(book)), sheet_(std::move(sheet)) {}

  void Start() {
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
    if (name == "OnSave" || name == "OnSaveAs" || name == "OnSaveTo")
      Show(false);
    else if (name.startsWith("OnSave") && (name.endsWith("Done") || name.endsWith("Failed")))
      Show(true);
  }
  void SAL_CALL disposing(const css::lang::EventObject&) override {}

 private:
  void Show(bool shown) {
    try {
      Change(book_, [&] {
        Reference<css::beans::XPropertySet>(sheet_, UNO_QUERY_THROW)
            ->setPropertyValue("IsVisible", Any(shown));
      });
    } catch (const Exception&) {
      // a save must not fail for it
    }
  }

  Book book_;
  Reference<css::sheet::XSpreadsheet> sheet_;
};

}  // namespace

void ShowPrintPreview(const App& app, const Book& book,
                      const Reference<css::sheet::XSpreadsheet>& sheet, _Worksheet* caller) {
  StorePutOff(book);
  Reference<css::sheet::XSpreadsheetView> view = ViewOf(book);
  Reference<css::sheet::XSpreadsheet> was_active = view->getActiveSheet();
  rtl::Reference<HiddenWhileSaved> hidden;
  if (app->StateOf(book, sheet).shown_from_hidden) {
    hidden = new HiddenWhileSaved(book, sheet);
    hidden->Start();
  }
  struct Stop {
    rtl::Reference<HiddenWhileSaved>& hidden;
    ~Stop() {
      if (hidden.is()) hidden->Stop();
    }
  } stop{hidden};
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

}  // namespace excel::uno
