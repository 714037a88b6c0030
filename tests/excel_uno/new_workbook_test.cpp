// A workbook LibreOffice never saved is saved as the spreadsheet saves it for
// an add-in: under its name, as .xlsx, in the user's work folder, a file that
// is there already left alone; never an automation error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/thePathSettings.hpp>
#include <osl/file.hxx>

#include "excel/object_model/excel.h"
#include "excel/uno/application.h"
#include "excel/xlsx/model.h"
#include "office.h"

namespace {

namespace css = ::com::sun::star;
namespace fs = std::filesystem;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

TEST(NewWorkbook, IsSavedUnderItsNameInTheWorkFolder) {
  std::string why_not;
  const Reference<css::uno::XComponentContext> context = testoffice::Context(&why_not);
  if (!context.is()) GTEST_SKIP() << why_not;
  const fs::path work = fs::temp_directory_path() / ("velmora-work-" + std::to_string(::getpid()));
  fs::create_directories(work);
  ::rtl::OUString url;
  osl::FileBase::getFileURLFromSystemPath(::rtl::OUString::createFromAscii(work.c_str()), url);
  Reference<css::beans::XPropertySet>(css::util::thePathSettings::get(context), UNO_QUERY_THROW)
      ->setPropertyValue("Work", css::uno::Any(url));

  auto app = excel::uno::CreateApplication(context);
  Reference<css::frame::XComponentLoader> loader(css::frame::Desktop::create(context),
                                                 UNO_QUERY_THROW);
  css::beans::PropertyValue hidden;
  hidden.Name = "Hidden";
  hidden.Value <<= true;
  std::vector<fs::path> saved;
  for (int n = 0; n < 2; ++n) {
    Reference<css::util::XCloseable> document(
        loader->loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                     css::uno::Sequence<css::beans::PropertyValue>(&hidden, 1)),
        UNO_QUERY_THROW);
    com::ComPtr<excel::_Workbook> book;
    ASSERT_EQ(app->get_ActiveWorkbook(book.Put()), com::S_OK);
    EXPECT_EQ(book->Save(), com::S_OK);
    com::Bstr full;
    ASSERT_EQ(book->get_FullName(full.Put()), com::S_OK);
    saved.push_back(full.ToUtf8());
    EXPECT_EQ(saved.back().parent_path(), work);
    EXPECT_EQ(saved.back().extension(), ".xlsx");
    EXPECT_NO_THROW(xlsx::Workbook::Load(saved.back().string()));
    // Saved again over the same file.
    EXPECT_EQ(book->Save(), com::S_OK);
    com::Bstr again;
    book->get_FullName(again.Put());
    EXPECT_EQ(again.ToUtf8(), saved.back().string());
    document->close(true);
  }
  // The second new workbook takes the first one's name again ("Untitled 1"),
  // and leaves its file alone.
  EXPECT_NE(saved[0], saved[1]);
  EXPECT_NO_THROW(xlsx::Workbook::Load(saved[0].string()));
  fs::remove_all(work);
}

}  // namespace
