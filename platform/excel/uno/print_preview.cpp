// Worksheet.PrintPreview: LibreOffice's own print preview of the sheet.
// LibreOffice opens it asynchronously and non-modally; PrintPreview returns
// when it is closed, pumping LibreOffice's events meanwhile. With a preview
// handler set (excel::SetPrintPreviewHandler) the handler stands for the user
// looking at it, and the preview is closed when the handler returns; a
// document without a shown window, which nobody could look at, has its
// preview closed at once.
#include <chrono>
#include <thread>

#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XToolkitExperimental.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>

#include "excel/uno/objects.h"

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

}  // namespace

void ShowPrintPreview(const App& app, const Book& book,
                      const Reference<css::sheet::XSpreadsheet>& sheet, _Worksheet* caller) {
  Reference<css::sheet::XSpreadsheetView> view = ViewOf(book);
  Reference<css::sheet::XSpreadsheet> was_active = view->getActiveSheet();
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
