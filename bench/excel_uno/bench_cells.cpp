// Reading and writing one cell of a protected base table: through the object
// model over LibreOffice (an outside client on a URP pipe, every rule
// applied), through LibreOffice's API alone, and through the stand-in.
//   build/bench/excel_uno_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/loader/XImplementationLoader.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <osl/file.hxx>

#include "excel/com/application.h"
#include "excel/uno/application.h"
#include "office.h"

namespace css = com::sun::star;
using com::Bstr;
using com::ComPtr;
using com::Variant;

namespace {

// Copies the base_table.xlsx fixture under the given name into a temporary directory named after
// this process's pid, so simultaneous runs keep apart. An existing copy is overwritten, so every
// Opened starts from the fixture's contents. main removes the same directory once the office has
// stopped.
std::string Copy(const char* name) {
  auto dir =
      std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = dir / name;
  std::filesystem::copy_file(std::string(EXCEL_FIXTURES) + "/base_table.xlsx", path,
                             std::filesystem::copy_options::overwrite_existing);
  return path.string();
}

// The unlocked cell D4 of the first sheet of a freshly opened copy.
struct Opened {
  ComPtr<excel::_Application> app;
  ComPtr<excel::_Workbook> book;
  ComPtr<excel::Range> cell;

  // Opens the copy through the given application's Workbooks.Open, passing Missing for every
  // optional argument except one, which is passed as 0. A nonzero result from Open throws. It then
  // takes the first worksheet (index 1, counted from 1 as the object model does) and its range D4,
  // which every benchmark reads or writes.
  Opened(ComPtr<excel::_Application> a, const char* name) : app(std::move(a)) {
    ComPtr<excel::Workbooks> books;
    app->get_Workbooks(books.Put());
    Variant m = Variant::Missing();
    if (books->Open(Bstr::FromUtf8(Copy(name)).Get(), m, m, m, m, m, m, m, m, m, m, Variant(0), m,
                    book.Put()) != 0)
      throw std::runtime_error("the workbook did not open");
    ComPtr<excel::Sheets> sheets;
    book->get_Worksheets(sheets.Put());
    ComPtr<excel::_Worksheet> sheet;
    sheets->get_Item(Variant(1), sheet.Put());
    sheet->get_Range(Variant(u"D4"), m, cell.Put());
  }
  // Passes false as the first argument of Close, which is SaveChanges in the Excel object model,
  // so the copy on disk is not rewritten. The book must close while its application still runs,
  // which is why main resets both pointers before testoffice::Stop.
  ~Opened() { book->Close(Variant(false), Variant::Missing(), Variant::Missing()); }
};

// Opened on first use, closed before the office stops.
std::unique_ptr<Opened> uno_book, stand_in_book;

// Created on first use. testoffice::Context reports through why_not when it yields no context, and
// that reason is thrown. Every LibreOffice benchmark, the API-only benchmark and main share this
// one book, so whichever of them runs first pays for opening it.
Opened& LibreOfficeBook() {
  if (!uno_book) {
    std::string why_not;
    auto context = testoffice::Context(&why_not);
    if (!context.is()) throw std::runtime_error(why_not);
    uno_book = std::make_unique<Opened>(excel::uno::CreateApplication(context), "uno.xlsx");
  }
  return *uno_book;
}

// The same lazy pattern for excel::CreateApplication, on a copy of its own, so the two books never
// share a file.
Opened& StandInBook() {
  if (!stand_in_book)
    stand_in_book = std::make_unique<Opened>(excel::CreateApplication(), "standin.xlsx");
  return *stand_in_book;
}

// Stores 12.5 once before timing, so every read yields a double. Only get_Value is inside the
// loop, and DoNotOptimize on dblVal keeps each read's result in use.
void ReadValue(benchmark::State& state, Opened& book) {
  book.cell->put_Value(Variant(12.5));
  for (auto _ : state) {
    Variant v;
    if (book.cell->get_Value(v.Put()) != 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(v.dblVal);
  }
}
// Each iteration writes the next number (1, 2, 3 and so on), so every write changes the cell's
// value.
void WriteNumber(benchmark::State& state, Opened& book) {
  double n = 0;
  for (auto _ : state)
    if (book.cell->put_Value(Variant(n += 1)) != 0) state.SkipWithError("write failed");
}
// The same string Variant is written on every iteration, so this times the path for text into a
// cell rather than for a double.
void WriteTypedText(benchmark::State& state, Opened& book) {
  Variant text(u"1,234.5");
  for (auto _ : state)
    if (book.cell->put_Value(text) != 0) state.SkipWithError("write failed");
}

// Each wrapper binds one timed body to one book, so the same three bodies measure both
// applications.
void BM_LibreOffice_ReadValue(benchmark::State& state) { ReadValue(state, LibreOfficeBook()); }
void BM_LibreOffice_WriteNumber(benchmark::State& state) { WriteNumber(state, LibreOfficeBook()); }
void BM_LibreOffice_WriteTypedText(benchmark::State& state) {
  WriteTypedText(state, LibreOfficeBook());
}
void BM_StandIn_ReadValue(benchmark::State& state) { ReadValue(state, StandInBook()); }
void BM_StandIn_WriteNumber(benchmark::State& state) { WriteNumber(state, StandInBook()); }
void BM_StandIn_WriteTypedText(benchmark::State& state) { WriteTypedText(state, StandInBook()); }

// LibreOffice's API alone over the same pipe: one call for the cell, one for its value.
void BM_LibreOfficeApi_ReadValue(benchmark::State& state) {
  // Called first so that the office is running and the copy is open. The first element of the
  // desktop's component enumeration is then queried as a spreadsheet document, and UNO_QUERY_THROW
  // throws if it is none.
  LibreOfficeBook();
  std::string why_not;
  auto desktop = css::frame::Desktop::create(testoffice::Context(&why_not));
  css::uno::Reference<css::sheet::XSpreadsheetDocument> doc(
      desktop->getComponents()->createEnumeration()->nextElement(), css::uno::UNO_QUERY_THROW);
  css::uno::Reference<css::container::XIndexAccess> sheets(doc->getSheets(),
                                                           css::uno::UNO_QUERY_THROW);
  css::uno::Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(0),
                                                      css::uno::UNO_QUERY_THROW);
  // getCellByPosition takes column, then row, both counted from 0, so (3, 3) is D4, the cell that
  // Opened uses.
  for (auto _ : state) benchmark::DoNotOptimize(sheet->getCellByPosition(3, 3)->getValue());
}

// The LibreOffice benchmarks report in microseconds because each of their operations crosses the
// URP pipe; the others keep the default unit.
BENCHMARK(BM_StandIn_ReadValue);
BENCHMARK(BM_StandIn_WriteNumber);
BENCHMARK(BM_StandIn_WriteTypedText);
BENCHMARK(BM_LibreOfficeApi_ReadValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibreOffice_ReadValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibreOffice_WriteNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibreOffice_WriteTypedText)->Unit(benchmark::kMicrosecond);

// The same cell timed inside LibreOffice: it loads the component in
// in_process.cpp from its library and runs it there.
std::string InProcess() {
  // Runs on the same context as the benchmarks. It asks the office's shared-library loader for the
  // CellTimer implementation in the library at EXCEL_UNO_IN_PROCESS, creates it as an XJob and
  // converts the job's report to UTF-8.
  std::string why_not;
  auto context = testoffice::Context(&why_not);
  css::uno::Reference<css::loader::XImplementationLoader> loader(
      context->getServiceManager()->createInstanceWithContext("com.sun.star.loader.SharedLibrary",
                                                              context),
      css::uno::UNO_QUERY_THROW);
  rtl::OUString url;
  // activate takes a location URL, so the system path is converted to a file URL first.
  osl::FileBase::getFileURLFromSystemPath(rtl::OUString::createFromAscii(EXCEL_UNO_IN_PROCESS),
                                          url);
  css::uno::Reference<css::lang::XSingleComponentFactory> factory(
      loader->activate("velmora.bench.CellTimer", "", url, {}), css::uno::UNO_QUERY_THROW);
  css::uno::Reference<css::task::XJob> job(factory->createInstanceWithContext(context),
                                           css::uno::UNO_QUERY_THROW);
  rtl::OUString report;
  // execute gets no arguments. If the returned Any holds no string, >>= leaves report empty and an
  // empty line is printed.
  job->execute({}) >>= report;
  return rtl::OUStringToOString(report, RTL_TEXTENCODING_UTF8).getStr();
}

}  // namespace

// The order of steps matters. The benchmarks run first. The in-process timing follows, only when a
// LibreOffice book was opened, because it reads that open document. The books close before the
// office stops, and the temporary copies are removed last.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (uno_book) std::printf("inside soffice.bin: %s\n", InProcess().c_str());
  uno_book.reset();
  stand_in_book.reset();
  testoffice::Stop();
  std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                              ("velmora-bench-" + std::to_string(::getpid())));
}
