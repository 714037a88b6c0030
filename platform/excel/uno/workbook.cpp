// Sheets, Workbook and Workbooks over LibreOffice's spreadsheet documents.
#include <filesystem>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>

#include "excel/uno/changes.h"

namespace excel::uno {

using namespace css::uno;

namespace {

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string BaseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FilePath(const Book& book) {
  return lo::FilePath(Reference<css::frame::XStorable>(book->doc, UNO_QUERY_THROW)->getLocation());
}

// ---------------------------------------------------------------- Sheets

// All sheets of a workbook; a spreadsheet document has worksheets only, so
// Sheets and Worksheets are the same list.
class SheetsObject final : public detail::Automation<Sheets> {
 public:
  SheetsObject(App app, Book book) : app_(std::move(app)), book_(std::move(book)) {}

  HRESULT get_Count(LONG* count) override {
    return UnoCall("Sheets.Count.get", kIid, [&] {
      Out(count);
      Live(book_);
      *count = List()->getCount();
    });
  }
  HRESULT get_Item(VARIANT index, _Worksheet** sheet) override {
    return UnoCall("Sheets.Item.get", kIid, [&] {
      Out(sheet);
      Live(book_);
      Reference<css::container::XIndexAccess> list = List();
      com::Variant v = detail::Deref(index);
      Reference<css::sheet::XSpreadsheet> found;
      if (v.vt == com::VT_BSTR) {
        const std::string wanted = Lower(v.ToUtf8());
        for (sal_Int32 i = 0; i < list->getCount() && !found.is(); ++i) {
          Reference<css::sheet::XSpreadsheet> s(list->getByIndex(i), UNO_QUERY_THROW);
          if (Lower(ToUtf8(Reference<css::container::XNamed>(s, UNO_QUERY_THROW)->getName())) ==
              wanted)
            found = s;
        }
      } else {
        HRESULT hr = 0;
        long n = v.ToInt32(&hr);
        if (com::FAILED(hr)) throw ExcelError(kTypeMismatch, "Type mismatch");
        if (n >= 1 && n <= list->getCount())
          found.set(list->getByIndex(static_cast<sal_Int32>(n - 1)), UNO_QUERY_THROW);
      }
      if (!found.is()) throw ExcelError(kBadIndex, "Subscript out of range");
      *sheet = MakeWorksheet(app_, book_, found).Detach();
    });
  }

 private:
  Reference<css::container::XIndexAccess> List() const {
    return Reference<css::container::XIndexAccess>(book_->doc->getSheets(), UNO_QUERY_THROW);
  }
  App app_;
  Book book_;
};

// ---------------------------------------------------------------- Workbook

class WorkbookObject final : public detail::Automation<_Workbook> {
 public:
  WorkbookObject(App app, Book book) : app_(std::move(app)), book_(std::move(book)) {}

  HRESULT get_Name(BSTR* name) override {
    return UnoCall("Workbook.Name.get", kIid, [&] {
      Out(name);
      Live(book_);
      *name = com::Bstr::FromUtf8(BaseName(FilePath(book_))).Detach();
    });
  }
  HRESULT get_FullName(BSTR* name) override {
    return UnoCall("Workbook.FullName.get", kIid, [&] {
      Out(name);
      Live(book_);
      *name = com::Bstr::FromUtf8(FilePath(book_)).Detach();
    });
  }
  HRESULT get_Sheets(Sheets** sheets) override {
    return UnoCall("Workbook.Sheets.get", kIid, [&] {
      Out(sheets);
      Live(book_);
      *sheets = MakeSheets(app_, book_).Detach();
    });
  }
  HRESULT get_Worksheets(Sheets** sheets) override {
    return UnoCall("Workbook.Worksheets.get", kIid, [&] {
      Out(sheets);
      Live(book_);
      *sheets = MakeSheets(app_, book_).Detach();
    });
  }
  HRESULT get_ActiveSheet(_Worksheet** sheet) override {
    return UnoCall("Workbook.ActiveSheet.get", kIid, [&] {
      Out(sheet);
      Live(book_);
      *sheet = MakeWorksheet(app_, book_, ViewOf(book_)->getActiveSheet()).Detach();
    });
  }
  HRESULT Activate() override {
    return UnoCall("Workbook.Activate", kIid, [&] {
      Live(book_);
      StorePutOff(book_);
      Choose(app_, book_);
    });
  }
  HRESULT Save() override {
    return UnoCall("Workbook.Save", kIid, [&] {
      Live(book_);
      PutOffSave(app_, book_);
    });
  }
  HRESULT get_Saved(VARIANT_BOOL* saved) override {
    return UnoCall("Workbook.Saved.get", kIid, [&] {
      Out(saved);
      Live(book_);
      StorePutOff(book_);
      *saved = detail::VBool(
          !book_->changed &&
          !Reference<css::util::XModifiable>(book_->doc, UNO_QUERY_THROW)->isModified());
    });
  }
  HRESULT Close(VARIANT save_changes, VARIANT, VARIANT) override {
    return UnoCall("Workbook.Close", kIid, [&] {
      Live(book_);
      if (detail::ArgBool(save_changes, false, MethodFailed("Close", "Workbook"))) {
        StoreNow(book_);
      } else {
        StorePutOff(book_);
        Reference<css::util::XModifiable>(book_->doc, UNO_QUERY_THROW)->setModified(false);
      }
      Reference<css::util::XCloseable>(book_->doc, UNO_QUERY_THROW)->close(true);
      book_->open = false;
      if (app_->chosen == book_) app_->chosen = nullptr;
    });
  }

 private:
  App app_;
  Book book_;
};

// ---------------------------------------------------------------- Workbooks

std::string CanonicalPath(const std::string& path) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : canonical.string();
}

class WorkbooksObject final : public detail::Automation<Workbooks> {
 public:
  explicit WorkbooksObject(App app) : app_(std::move(app)) {}

  HRESULT get_Count(LONG* count) override {
    return UnoCall("Workbooks.Count.get", kIid, [&] {
      Out(count);
      *count = static_cast<LONG>(app_->OpenBooks().size());
    });
  }
  HRESULT get_Item(VARIANT index, _Workbook** book) override {
    return UnoCall("Workbooks.Item.get", kIid, [&] {
      Out(book);
      std::vector<Book> books = app_->OpenBooks();
      com::Variant v = detail::Deref(index);
      Book found;
      if (v.vt == com::VT_BSTR) {
        for (auto& b : books)
          if (Lower(BaseName(FilePath(b))) == Lower(v.ToUtf8())) found = b;
      } else {
        HRESULT hr = 0;
        long n = v.ToInt32(&hr);
        if (com::FAILED(hr)) throw ExcelError(kTypeMismatch, "Type mismatch");
        if (n >= 1 && static_cast<std::size_t>(n) <= books.size())
          found = books[static_cast<std::size_t>(n - 1)];
      }
      if (!found) throw ExcelError(kBadIndex, "Subscript out of range");
      *book = MakeWorkbook(app_, found).Detach();
    });
  }
  HRESULT Open(BSTR file_name, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
               VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, _Workbook** book) override {
    return UnoCall("Workbooks.Open", kIid, [&] {
      Out(book);
      std::string path = com::Bstr(com::BstrView(file_name)).ToUtf8();
      for (auto& c : path)
        if (c == '\\') c = '/';
      const std::string name = BaseName(path);
      if (path.empty() || !std::filesystem::is_regular_file(path))
        throw ExcelError(kExcelError, NotFoundMessage(path));
      for (auto& b : app_->OpenBooks())
        if (CanonicalPath(FilePath(b)) == CanonicalPath(path) ||
            Lower(BaseName(FilePath(b))) == Lower(name))
          throw ExcelError(kExcelError, AlreadyOpenMessage(name));
      // Hidden unless a window is shown: nobody could see it, and a headless office must not show
      // one.
      const bool hidden = !(app_->Active() && Shown(app_->Active()));
      css::beans::PropertyValue hide;
      hide.Name = "Hidden";
      hide.Value <<= hidden;
      Reference<css::frame::XComponentLoader> loader(app_->desktop, UNO_QUERY_THROW);
      Reference<css::lang::XComponent> loaded = loader->loadComponentFromURL(
          FileUrl(path), "_blank", 0, Sequence<css::beans::PropertyValue>(&hide, 1));
      Reference<css::sheet::XSpreadsheetDocument> doc(loaded, UNO_QUERY);
      if (!doc.is()) {
        if (Reference<css::util::XCloseable> other{loaded, UNO_QUERY}; other.is())
          other->close(true);
        throw ExcelError(kExcelError,
                         "'" + name + "' is not a workbook LibreOffice Calc can open.");
      }
      Book opened = app_->BookOf(doc);
      // The opened workbook is the active one, its window in front, as in Excel (a window
      // manager would activate it; without one nobody does).
      Choose(app_, opened);
      *book = MakeWorkbook(app_, opened).Detach();
    });
  }

 private:
  App app_;
};

}  // namespace

ComPtr<_Workbook> MakeWorkbook(const App& app, const Book& book) {
  return com::MakeObject<WorkbookObject>(app, book);
}
ComPtr<Workbooks> MakeWorkbooks(const App& app) { return com::MakeObject<WorkbooksObject>(app); }
ComPtr<Sheets> MakeSheets(const App& app, const Book& book) {
  return com::MakeObject<SheetsObject>(app, book);
}

}  // namespace excel::uno
