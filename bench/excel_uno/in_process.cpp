// The same cell operations timed inside soffice.bin: a component the
// benchmark has LibreOffice load from this library (its shared-library
// loader), whose XJob::execute times them there and answers the figures.
#include <chrono>
#include <string>

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <cppuhelper/factory.hxx>
#include <cppuhelper/implbase1.hxx>

#include "excel/object_model/excel.h"
#include "excel/uno/application.h"

namespace css = com::sun::star;
using com::ComPtr;
using com::Variant;

namespace {

// The number of calls each MicrosecondsEach makes; the report divides by it and also prints it.
constexpr int kCells = 2000;

// Times kCells calls of f(i) on the steady clock, with i running from 0 to kCells - 1, and returns
// the mean. For example, 2000 calls taking 10 ms in all give 5.0 microseconds.
template <class F>
double MicrosecondsEach(F f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCells; ++i) f(i);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
             .count() /
         kCells;
}

// A UNO job, created through the factory below, that keeps only the component context it was
// given.
class CellTimer : public cppu::WeakImplHelper1<css::task::XJob> {
 public:
  explicit CellTimer(css::uno::Reference<css::uno::XComponentContext> context)
      : context_(std::move(context)) {}

  // Reaches D4 of the first sheet of the active workbook through the UNO-backed object model. It
  // then times, in this order, number writes (0 to 1999), writes of the text, reads, and reads
  // through the raw sheet API, and answers the four means as one string. The reads come after the
  // text writes, so they read back the last text written. The job's arguments are ignored.
  css::uno::Any SAL_CALL execute(const css::uno::Sequence<css::beans::NamedValue>&) override {
    auto app = excel::uno::CreateApplication(context_);
    ComPtr<excel::_Workbook> book;
    app->get_ActiveWorkbook(book.Put());
    ComPtr<excel::Sheets> sheets;
    book->get_Worksheets(sheets.Put());
    ComPtr<excel::_Worksheet> sheet;
    sheets->get_Item(Variant(1), sheet.Put());
    ComPtr<excel::Range> cell;
    sheet->get_Range(Variant(u"D4"), Variant::Missing(), cell.Put());
    const double write = MicrosecondsEach([&](int i) { cell->put_Value(Variant(double(i))); });
    const double text = MicrosecondsEach([&](int) { cell->put_Value(Variant(u"1,234.5")); });
    const double read = MicrosecondsEach([&](int) {
      Variant v;
      cell->get_Value(v.Put());
    });
    // LibreOffice's API alone on the same cell.
    css::uno::Reference<css::sheet::XSpreadsheetDocument> doc(
        css::frame::Desktop::create(context_)->getComponents()->createEnumeration()->nextElement(),
        css::uno::UNO_QUERY_THROW);
    css::uno::Reference<css::container::XIndexAccess> all(doc->getSheets(),
                                                          css::uno::UNO_QUERY_THROW);
    css::uno::Reference<css::sheet::XSpreadsheet> raw(all->getByIndex(0),
                                                      css::uno::UNO_QUERY_THROW);
    // Each value read is added to sum, so the timed API reads are used rather than discarded.
    double sum = 0;
    const double api =
        MicrosecondsEach([&](int) { sum += raw->getCellByPosition(3, 3)->getValue(); });
    const std::string report =
        "read " + std::to_string(read) + " us, write number " + std::to_string(write) +
        " us, write typed text " + std::to_string(text) + " us; LibreOffice's API read " +
        std::to_string(api) + " us (" + std::to_string(kCells) + " cells each)";
    // createFromAscii is enough here because the report is built only from ASCII literals and
    // std::to_string output.
    return css::uno::Any(rtl::OUString::createFromAscii(report.c_str()));
  }

 private:
  css::uno::Reference<css::uno::XComponentContext> context_;
};

// The factory's creation callback. It returns the new CellTimer as its OWeakObject base, which is
// the XInterface the factory hands back.
css::uno::Reference<css::uno::XInterface> SAL_CALL
Create(const css::uno::Reference<css::uno::XComponentContext>& context) {
  return static_cast<cppu::OWeakObject*>(new CellTimer(context));
}

}  // namespace

// Called by the shared-library loader. It answers a factory only for this one implementation name
// and nullptr for any other. The extra acquire balances the release that happens when the local
// Reference goes out of scope.
extern "C" SAL_DLLPUBLIC_EXPORT void* component_getFactory(const char* name, void*, void*) {
  if (std::string(name) != "velmora.bench.CellTimer") return nullptr;
  auto factory = cppu::createSingleComponentFactory(Create, "velmora.bench.CellTimer",
                                                    css::uno::Sequence<rtl::OUString>());
  factory->acquire();  // the caller takes this reference
  return factory.get();
}
