#pragma once
// Excel's rules applied to the workbook model of the spreadsheet stand-in
// (excel/xlsx/model.h): writing, formatting and protecting its cells as
// automation and the user's hands do, and typing into a workbook file, with
// the decisions of the user's typing over the facts of excel/xlsx/sheet_facts.h.
// The decisions every object model shares are excel/object_model/rules.h's.
// A refusal throws excel::ExcelError carrying the HRESULT and Excel's
// description. Not thread-safe: a workbook is used by one thread at a time.
#include <cstddef>
#include <string>
#include <vector>

#include "excel/object_model/rules.h"
#include "excel/xlsx/model.h"
#include "excel/xlsx/sheet_facts.h"

namespace excel {

// ---------------------------------------------------------------- the user's typing
// Beyond the protection, over the facts of excel/xlsx/sheet_facts.h.
// A locked cell of a protected sheet that a password-free allowed edit range
// covers is open to the user; a range with a password stays closed (the
// user would be asked for it), as does one only named users may edit.
bool InOpenEditRange(const std::vector<xlsx::EditRange>& ranges, int row, int column);
// A typed entry against the cell's data validation. Within it, or when the
// validation shows no error message: accepted (""). Outside it with the stop
// style: refused with InvalidEntry (the validation's title and text, or
// kInvalidEntryTitle and kInvalidEntryMessage). Outside it with the warning
// or information style: accepted, and the message the user would have
// confirmed is returned ("title: text"). An empty entry (clearing), a
// formula (nothing is calculated here) and limits given by formulas are not
// judged.
std::string CheckValidation(const xlsx::DataValidation& validation, const CellText& entry);
// What a table's header cell becomes when the user types entry (typed: the
// text as typed) over the header of column `column` among `columns`: always a
// text, the column's name; an empty entry gives "ColumnN", a name another
// column has gets a number ("Amount2"), as the spreadsheet names them. A
// formula is refused (a header holds no formula).
std::string TableHeaderName(const std::vector<std::string>& columns, std::size_t column,
                            const CellText& entry, const std::string& typed);
// Renaming a table column that formulas name: refused (they would lose it).
void CheckTableColumnRenamable(bool referenced, const std::string& table,
                               const std::string& column);

// ---------------------------------------------------------------- the workbook model
// True when the sheet's protection holds back the actor from changing cells.
bool ContentsHeld(const xlsx::Worksheet& sheet, const SheetSession& session, Actor actor);

// Writes a text as Excel does on assignment or typing: a numeric text becomes
// a number (not in a cell formatted "@", which keeps the text), "" empties
// the cell, "=..." becomes a formula. Refused on a locked cell of a protected
// sheet with kProtectedCellMessage (user) or "Unable to set the Value
// property of the Range class" (automation).
void WriteText(xlsx::Worksheet& sheet, const SheetSession& session, int row, int column,
               const std::string& utf8, Actor actor);
// Writes a value as it is (number, Boolean, error, empty), with the same refusal.
void WriteValue(xlsx::Worksheet& sheet, const SheetSession& session, int row, int column,
                const xlsx::Value& value, Actor actor);
// Locked, fill and number format of a cell: refused on any cell of a protected sheet.
void WriteLocked(xlsx::Worksheet& sheet, const SheetSession& session, int row, int column,
                 bool locked);
void WriteColorIndex(xlsx::Worksheet& sheet, const SheetSession& session, int row, int column,
                     int color_index);
void WriteNumberFormat(xlsx::Worksheet& sheet, const SheetSession& session, int row, int column,
                       const std::string& code);

// Unprotect with a password; a wrong one is refused (kWrongPasswordMessage).
// An unprotected sheet accepts any password.
void Unprotect(xlsx::Worksheet& sheet, SheetSession& session, const std::string& password_utf8);
// Protect with the options; a sheet already protected under another password is refused.
void Protect(xlsx::Worksheet& sheet, SheetSession& session, const std::string& password_utf8,
             bool drawing_objects, bool contents, bool scenarios, bool user_interface_only);

// Typing into a cell of a workbook file with the user's hands, as in the
// spreadsheet program (a file keeps no session state, so the protection alone
// holds): a covered cell of a merged range types into the range's first cell
// (the one that shows); a locked cell of a protected sheet is refused unless
// a password-free allowed edit range covers it; part of a multi-cell array
// formula is refused; the text is converted as WriteText converts it for the
// user, and judged by the cell's data validation; a table's header cell
// takes the text as the column's new name. The cell (or merged range)
// becomes the sheet's selection and the sheet the active one. A hidden sheet
// cannot be typed into (std::invalid_argument); a refused cell raises
// ExcelError (InvalidEntry for a validation) with the program's message, and
// nothing is changed.
struct Typed {
  int row = 0, column = 0;  // the cell that took the text
  std::string notice;       // a validation's warning or information, else ""
};
Typed UserType(xlsx::Workbook& book, xlsx::Worksheet& sheet, int row, int column,
               const std::string& utf8);

// EnableSelection: 0 no restrictions, 1 unlocked cells only, -4142 none.
int EnableSelection(const xlsx::Worksheet& sheet);
void SetEnableSelection(xlsx::Worksheet& sheet, int value);
// A selection made with the user's hands: refused where the sheet's
// protection does not let the user select those cells.
void UserSelect(xlsx::Worksheet& sheet, int first_row, int first_col, int last_row, int last_col);

}  // namespace excel
