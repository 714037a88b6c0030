#pragma once
// What a change made through this application leaves in a document: its
// undo list, and when the document is stored.
//
// The undo list. The spreadsheet forgets its undo list when an add-in
// changes a sheet; LibreOffice records every change made through its API.
// So after each change the document's undo list is emptied: the user's
// Ctrl+Z cannot take back the add-in's writes, marks or protection (nor,
// as there, what the user typed before the command).
//
// Saves. Workbook.Save is refused at once when the document cannot be
// stored; within a command of the add-in (BeginCommand in application.h) it
// is otherwise put off (LibreOffice's .xlsx export takes about half a
// second) until the workbook can next be seen: before a change of the view
// (Activate, Select), of the page set-up or of the document's windows (the
// print preview, Close), and before a dialog or message box comes up or the
// command ends (StorePutOffSaves, EndCommand). Saves with
// nothing to be seen between them so become one. The changes made after the
// save that was put off wait in LibreOffice's undo list: to store, they are
// undone, the document is stored and they are redone, so that the file
// holds exactly what the document held at the Save.
//
// On the thread that calls the object model (LibreOffice's main thread
// inside LibreOffice); failures are LibreOffice's exceptions or ExcelError.
#include <com/sun/star/beans/XPropertySet.hpp>

#include "excel/uno/objects.h"

namespace excel::uno {

// Before a change: a save put off is stored first when the undo list
// could not take the change back.
void BeforeChange(const Book& book);
// After a change, whether it succeeded or not: the undo list emptied,
// unless it holds the changes since a save put off.
void AfterChange(const Book& book) noexcept;

// While it lives, LibreOffice leaves the rows' heights as they are when a
// cell changes (it fits a row without a height of its own to the fonts of
// its changed cells, and the rows of the data sheets grew with the first
// mark; the spreadsheet keeps them).
class HeightsKept {
 public:
  explicit HeightsKept(const Book& book);
  ~HeightsKept();
  HeightsKept(const HeightsKept&) = delete;
  HeightsKept& operator=(const HeightsKept&) = delete;

 private:
  Reference<css::beans::XPropertySet> document_;
  bool was_ = true;
};

// Runs body as one change of book's document.
template <class Body>
void Change(const Book& book, Body&& body) {
  BeforeChange(book);
  const HeightsKept kept(book);
  struct After {
    const Book& book;
    ~After() { AfterChange(book); }
  } after{book};
  body();
}

// Workbook.Save.
void PutOffSave(const App& app, const Book& book);
// Stores book now when its save was put off (what the undo list cannot
// hold, and before the workbook can be seen).
void StorePutOff(const Book& book);
// Workbook.Close with SaveChanges, and a save that cannot wait: stored at once.
void StoreNow(const Book& book);

}  // namespace excel::uno
