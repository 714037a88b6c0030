// The undo list after a change, and the saves put off (changes.h).
#include "excel/uno/changes.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/thePathSettings.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace excel::uno {

using namespace css::uno;

namespace {

// The most changes kept after a save put off; one more stores it first.
// LibreOffice keeps 100 undo steps unless told otherwise.
constexpr sal_Int32 kMostChangesKept = 40;

Reference<css::document::XUndoManager> UndoOf(const Book& book) {
  return Reference<css::document::XUndoManagerSupplier>(book->doc, UNO_QUERY_THROW)
      ->getUndoManager();
}

sal_Int32 ChangesKept(const Reference<css::document::XUndoManager>& undo) {
  return undo->getAllUndoActionTitles().getLength();
}

// LibreOffice's undo steps (Tools > Options > Memory); 100 when they cannot be read.
sal_Int32 UndoSteps(const App& app) {
  if (app->undo_steps < 0) {
    app->undo_steps = 100;
    try {
      Any path;
      path <<= css::beans::NamedValue("nodepath", Any(OUString("/org.openoffice.Office.Common/Undo")));
      Reference<css::beans::XPropertySet> undo(
          css::configuration::theDefaultProvider::get(app->context)
              ->createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess",
                                            Sequence<Any>(&path, 1)),
          UNO_QUERY_THROW);
      undo->getPropertyValue("Steps") >>= app->undo_steps;
    } catch (const Exception&) {
    }
  }
  return app->undo_steps;
}

// Whether LibreOffice can store the document over its file now; refused in
// the spreadsheet's words when the file cannot be written.
void CheckStorable(const Book& book) {
  Reference<css::frame::XStorable> storable(book->doc, UNO_QUERY_THROW);
  if (!storable->hasLocation()) throw ExcelError(kExcelError, MethodFailed("Save", "Workbook"));
  const std::string path = FilePath(storable->getLocation());
  // As the stand-in's replacing write judges it: a file without write
  // permission is read-only, also to root.
  struct stat file {};
  if (storable->isReadonly() || access(path.c_str(), W_OK) != 0 ||
      (stat(path.c_str(), &file) == 0 && (file.st_mode & 0222) == 0))
    throw ExcelError(kExcelError,
                     ReadOnlyMessage(std::filesystem::path(path).filename().string()));
}

void Store(const Book& book) {
  CheckStorable(book);
  // In the format it was loaded from: an .xlsx stays an .xlsx.
  Reference<css::frame::XStorable>(book->doc, UNO_QUERY_THROW)->store();
  book->changed = false;
}

// A workbook never saved is saved as the spreadsheet saves it for an
// add-in: under its name ("Untitled 1"), as .xlsx, in the user's work
// folder (LibreOffice's "My Documents"), a file that is there already left
// alone ("Untitled 1 (2).xlsx").
void StoreAsNew(const App& app, const Book& book) {
  OUString work;
  Reference<css::beans::XPropertySet>(css::util::thePathSettings::get(app->context),
                                      UNO_QUERY_THROW)
          ->getPropertyValue("Work") >>= work;
  std::filesystem::path folder = FilePath(work);
  if (work.isEmpty() || !std::filesystem::is_directory(folder)) folder = std::getenv("HOME");
  std::string title = ToUtf8(Reference<css::frame::XTitle>(book->doc, UNO_QUERY_THROW)->getTitle());
  std::replace(title.begin(), title.end(), '/', '_');
  std::filesystem::path path = folder / (title + ".xlsx");
  for (int n = 2; std::filesystem::exists(path); ++n)
    path = folder / (title + " (" + std::to_string(n) + ").xlsx");
  css::beans::PropertyValue filter;
  filter.Name = "FilterName";
  filter.Value <<= OUString("Calc MS Excel 2007 XML");
  Reference<css::frame::XStorable>(book->doc, UNO_QUERY_THROW)
      ->storeAsURL(FileUrl(path.string()), Sequence<css::beans::PropertyValue>(&filter, 1));
  book->changed = false;
}

}  // namespace

HeightsKept::HeightsKept(const Book& book) : document_(book->doc, UNO_QUERY) {
  try {
    if (!document_.is() ||
        !document_->getPropertySetInfo()->hasPropertyByName("IsAdjustHeightEnabled")) {
      document_.clear();
      return;
    }
    document_->getPropertyValue("IsAdjustHeightEnabled") >>= was_;
    document_->setPropertyValue("IsAdjustHeightEnabled", Any(false));
  } catch (const Exception&) {
    document_.clear();
  }
}

HeightsKept::~HeightsKept() {
  try {
    if (document_.is()) document_->setPropertyValue("IsAdjustHeightEnabled", Any(was_));
  } catch (const Exception&) {
    // the document is gone
  }
}

void BeforeChange(const Book& book) {
  if (book->save_put_off && ChangesKept(UndoOf(book)) >= kMostChangesKept) StorePutOff(book);
}

void AfterChange(const Book& book) noexcept {
  if (!book || !book->open) return;
  book->changed = true;
  if (book->save_put_off) return;
  try {
    UndoOf(book)->clear();
  } catch (const Exception&) {
    // an undo context the user opened: nothing of ours is in it
  }
}

void PutOffSave(const App& app, const Book& book) {
  if (!Reference<css::frame::XStorable>(book->doc, UNO_QUERY_THROW)->hasLocation()) {
    StoreAsNew(app, book);
    AfterChange(book);  // the undo list emptied, as after any save
    book->changed = false;
    return;
  }
  CheckStorable(book);
  Reference<css::document::XUndoManager> undo = UndoOf(book);
  // Outside a command, and what the undo list cannot take back, is stored at once.
  if (app->commands == 0 || undo->isLocked() || UndoSteps(app) <= kMostChangesKept) {
    StoreNow(book);
    return;
  }
  undo->clear();  // everything until now goes into this save
  book->save_put_off = true;
}

void StorePutOff(const Book& book) {
  if (!book->save_put_off || !book->open) return;
  book->save_put_off = false;
  Reference<css::document::XUndoManager> undo = UndoOf(book);
  const HeightsKept kept(book);
  const sal_Int32 later = ChangesKept(undo);
  for (sal_Int32 i = 0; i < later; ++i) undo->undo();
  struct Redo {
    const Book& book;
    const Reference<css::document::XUndoManager>& undo;
    sal_Int32 count;
    ~Redo() {
      try {
        for (sal_Int32 i = 0; i < count && undo->isRedoPossible(); ++i) undo->redo();
        undo->clear();
      } catch (const Exception&) {
      }
      if (count > 0) book->changed = true;  // the changes after the save are the document's again
    }
  } redo{book, undo, later};
  Store(book);
}

void StoreNow(const Book& book) {
  StorePutOff(book);
  Store(book);
  AfterChange(book);
  book->changed = false;
}

}  // namespace excel::uno
