// The one function libvelmora_headless.so exports, found by name when the
// command line loads it (headless_office.h): a headless LibreOffice with
// the object model over its documents.
#include <atomic>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <type_traits>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <osl/file.hxx>

#include "com/bstr.h"
#include "com/error_info.h"
#include "excel/uno/application.h"
#include "host/headless/headless_office.h"
#include "host/headless/office_process.h"
#include "platform/ui/ui_driver.h"

namespace velmora::headless {

namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

rtl::OUString Url(const std::string& path) {
  const std::string absolute = std::filesystem::absolute(path).string();
  rtl::OUString url;
  osl::FileBase::getFileURLFromSystemPath(
      rtl::OUString(absolute.c_str(), static_cast<sal_Int32>(absolute.size()), RTL_TEXTENCODING_UTF8), url);
  return url;
}

std::string Utf8(const rtl::OUString& text) { return rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr(); }

// LibreOffice's exceptions do not leave this library: they become
// std::runtime_error with LibreOffice's message.
template <class Work>
auto Translated(Work work) {
  try {
    return work();
  } catch (const css::uno::Exception& failure) {
    throw std::runtime_error(Utf8(failure.Message));
  }
}

std::string Text(const com::Bstr& text) { return text.ToUtf8(); }

css::beans::PropertyValue Property(const char* name, css::uno::Any value) {
  css::beans::PropertyValue property;
  property.Name = rtl::OUString::createFromAscii(name);
  property.Value = std::move(value);
  return property;
}

// A file name in the temporary folder, removed with this object.
struct TemporaryFile {
  explicit TemporaryFile(const char* ending) {
    static std::atomic<int> count{0};
    path = (std::filesystem::temp_directory_path() /
            ("velmora-headless-copy-" + std::to_string(::getpid()) + "-" + std::to_string(++count) + ending))
               .string();
  }
  ~TemporaryFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  std::string path;
};

void Close(const Reference<css::frame::XStorable>& document) {
  if (Reference<css::util::XCloseable> closeable{document, UNO_QUERY}; closeable.is()) closeable->close(true);
}

class Office final : public HeadlessOffice {
 public:
  Office() : application_(excel::uno::CreateApplication(process_.Context())) {
    // Nobody looks at a preview here: the command line is shown the sheet's
    // PDF, as the stand-in shows its own.
    excel::SetPrintPreviewHandler([this](excel::_Worksheet* sheet) { Translated([&] { ShowPdf(sheet); }); });
  }
  ~Office() override {
    excel::SetPrintPreviewHandler(nullptr);
    application_ = nullptr;
    process_.Stop();
  }

  com::ComPtr<excel::_Application> Application() override { return application_; }

  std::string SaveAsXlsx(const std::string& file) override {
    return Translated([&] { return StoredAsXlsx(file); });
  }
  int Pid() const override { return process_.Pid(); }
  bool Running() override { return process_.Running(); }

 private:
  std::string StoredAsXlsx(const std::string& file) {
    css::uno::Sequence<css::beans::PropertyValue> load(2);
    load[0] = Property("Hidden", css::uno::Any(true));
    load[1] = Property("ReadOnly", css::uno::Any(true));
    Reference<css::frame::XComponentLoader> loader(css::frame::Desktop::create(process_.Context()),
                                                   UNO_QUERY_THROW);
    Reference<css::frame::XStorable> document(loader->loadComponentFromURL(Url(file), "_blank", 0, load),
                                              UNO_QUERY);
    if (!document.is()) throw std::runtime_error("'" + file + "' is not a workbook LibreOffice Calc can open.");
    const TemporaryFile copy(".xlsx");
    try {
      css::uno::Sequence<css::beans::PropertyValue> store(1);
      store[0] = Property("FilterName", css::uno::Any(rtl::OUString("Calc MS Excel 2007 XML")));
      document->storeToURL(Url(copy.path), store);
    } catch (...) {
      Close(document);
      throw;
    }
    Close(document);
    std::ifstream in(copy.path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The document of the workbook the sheet belongs to: the one loaded from its file.
  Reference<css::frame::XStorable> DocumentOf(excel::_Worksheet* sheet) {
    com::ComPtr<excel::_Workbook> book;
    com::ThrowIfFailed(sheet->get_Parent(book.Put()));
    com::Bstr file;
    com::ThrowIfFailed(book->get_FullName(file.Put()));
    const rtl::OUString url = Url(Text(file));
    Reference<css::container::XEnumeration> documents =
        css::frame::Desktop::create(process_.Context())->getComponents()->createEnumeration();
    while (documents->hasMoreElements()) {
      Reference<css::frame::XModel> model(documents->nextElement(), UNO_QUERY);
      if (model.is() && model->getURL() == url) return Reference<css::frame::XStorable>(model, UNO_QUERY_THROW);
    }
    throw std::runtime_error("the workbook of the print preview is not open in LibreOffice");
  }

  void ShowPdf(excel::_Worksheet* sheet) {
    com::Bstr name;
    com::ThrowIfFailed(sheet->get_Name(name.Put()));
    Reference<css::frame::XStorable> document = DocumentOf(sheet);
    Reference<css::sheet::XSpreadsheetDocument> spreadsheets(document, UNO_QUERY_THROW);
    const css::uno::Any selected = spreadsheets->getSheets()->getByName(rtl::OUString(
        reinterpret_cast<const sal_Unicode*>(name.View().data()), static_cast<sal_Int32>(name.View().size())));
    const TemporaryFile pdf(".pdf");
    css::uno::Sequence<css::beans::PropertyValue> filter_data(1);
    filter_data[0] = Property("Selection", selected);
    css::uno::Sequence<css::beans::PropertyValue> arguments(2);
    arguments[0] = Property("FilterName", css::uno::Any(rtl::OUString("calc_pdf_Export")));
    arguments[1] = Property("FilterData", css::uno::Any(filter_data));
    document->storeToURL(Url(pdf.path), arguments);
    ui::CurrentDriver().ShowPrintPreview(pdf.path, Text(name));
  }

  OfficeProcess process_;
  com::ComPtr<excel::_Application> application_;
};

}  // namespace

}  // namespace velmora::headless

extern "C" __attribute__((visibility("default"))) velmora::headless::HeadlessOffice* velmora_headless_start(std::string* error) {
  try {
    return new velmora::headless::Office();
  } catch (const com::sun::star::uno::Exception& failure) {
    *error = velmora::headless::Utf8(failure.Message);
  } catch (const std::exception& failure) {
    *error = failure.what();
  }
  return nullptr;
}

// The entry has the type the loader calls it through.
static_assert(std::is_same_v<decltype(&velmora_headless_start), velmora::headless::StartEntry>);
