#pragma once
// Excel's rules, the same for every object model (over the workbook model
// and over LibreOffice's documents): how an assigned or typed text becomes a
// value, what a protected sheet refuses, passwords, selection, hidden
// sheets, page set-up limits. Decisions over plain facts about a sheet, so
// that any backend applies them (the workbook model's operations are
// excel/workbook_rules.h's). A refusal throws excel::ExcelError carrying the
// HRESULT and Excel's description. Plain functions: usable from any thread.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "excel/object_model/cells.h"

namespace excel {

// Excel's automation failure (run-time error 1004).
inline constexpr std::int32_t kExcelError = static_cast<std::int32_t>(0x800A03EC);
inline constexpr std::int32_t kBadIndex = static_cast<std::int32_t>(0x8002000B);  // DISP_E_BADINDEX
inline constexpr std::int32_t kTypeMismatch = static_cast<std::int32_t>(0x80020005);

class ExcelError : public std::runtime_error {
 public:
  ExcelError(std::int32_t hr, const std::string& description)
      : std::runtime_error(description), hr_(hr) {}
  std::int32_t hr() const { return hr_; }

 private:
  std::int32_t hr_;
};

// A typed value refused by a cell's data validation: its text is the
// validation's message, title() the title of the program's message box.
class InvalidEntry : public ExcelError {
 public:
  InvalidEntry(const std::string& title, const std::string& text)
      : ExcelError(kExcelError, text), title_(title) {}
  const std::string& title() const { return title_; }

 private:
  std::string title_;
};

// Who acts: a program through automation, or the user's hands. Protection
// with UserInterfaceOnly lets programs through; the user is always held.
enum class Actor { Automation, User };

// Excel's descriptions.
inline constexpr const char* kProtectedCellMessage =
    "The cell or chart you're trying to change is on a protected sheet. To make a change, "
    "unprotect the sheet. "
    "You might be requested to enter a password.";
inline constexpr const char* kWrongPasswordMessage =
    "The password you supplied is not correct. Verify that the CAPS LOCK key is off and be sure to "
    "use the "
    "correct capitalization.";
inline constexpr const char* kObjectDefinedMessage = "Application-defined or object-defined error";
inline constexpr const char* kPartOfArrayMessage = "You can't change part of an array.";
// A data validation's defaults, when it gives no title or text of its own.
inline constexpr const char* kInvalidEntryTitle = "Microsoft Excel";
inline constexpr const char* kInvalidEntryMessage =
    "The value you entered is not valid.\nA user has restricted values that can be entered into "
    "this cell.";
// "Unable to set the Value property of the Range class"
std::string UnableToSet(const std::string& property, const std::string& cls);
// "Select method of Range class failed"
std::string MethodFailed(const std::string& method, const std::string& cls);

// The per-session state Excel keeps beside a sheet (not saved with it).
struct SheetSession {
  bool user_interface_only = false;
};

// ---------------------------------------------------------------- decisions
// True when a sheet's protection holds back the actor from changing cells.
bool ContentsHeld(bool is_protected, const SheetSession& session, Actor actor);
// A cell's position on a sheet (1-based); refused outside the sheet.
void CheckCellPosition(long row, long column);
// Writing a cell's value: refused on a locked cell of a held sheet.
void CheckValueWritable(bool held, bool locked, Actor actor);
// Locked, fills and number formats: refused on any cell of a held sheet;
// property and cls name what was refused ("Locked", "Range").
void CheckFormattable(bool held, const std::string& property, const std::string& cls);
// A colour index Excel accepts: 1..56, 0 or xlColorIndexNone.
void CheckColorIndex(int color_index);

// What an assigned or typed text makes of a cell.
struct CellText {
  enum class Kind { Empty, Value, Formula };
  Kind kind = Kind::Empty;
  Value value;          // Kind::Value: a text, a number or a Boolean
  std::string formula;        // Kind::Formula: the text after "="
  std::string number_format;  // the format a General cell takes ("0%" after "12%"), or ""
};
// Excel's conversion: "" empties the cell; a cell formatted "@" keeps the
// text; "=..." is a formula; the user's leading "'" keeps the rest as text;
// otherwise ConvertTypedText.
CellText ConvertText(const std::string& utf8, bool text_format, Actor actor);

// Writing into a multi-cell array formula: refused with kPartOfArrayMessage
// (a single-cell array formula is overwritten like any formula).
void CheckWholeArray(bool in_multi_cell_array);

// Unprotect: refused with kWrongPasswordMessage when the password does not verify.
void CheckUnprotectPassword(bool verifies);
// Protect again: refused when the sheet is protected under another password.
void CheckProtectAgain(bool protected_with_password, bool verifies);
// EnableSelection: xlNoRestrictions, xlUnlockedCells or xlNoSelection.
void CheckEnableSelection(int value);

// Activate or Select of a sheet: refused on a hidden one ("Activate method of
// Worksheet class failed").
void CheckSheetShown(bool visible, const std::string& method);
// Hiding the sheet at position (1-based) among sheets whose visibility is
// given: the visible sheet that takes over from it (the next one, else the
// previous one); refused when it is the last visible sheet.
int SheetTakingOver(const std::vector<bool>& visible, int position);
// Worksheet.Visible: xlSheetVisible (or 1), xlSheetHidden, xlSheetVeryHidden.
Visibility VisibilityOf(long value);
long VisibleValue(Visibility visibility);

// Page set-up limits: paper sizes 1..118, zoom 10..400, portrait or landscape.
void CheckPaperSize(long size);
void CheckZoom(long zoom);
void CheckOrientation(long orientation);

// Workbooks.Open's refusals: a missing file, a workbook of that name already open.
std::string NotFoundMessage(const std::string& path);
std::string AlreadyOpenMessage(const std::string& name);
// Workbook.Save's refusal of a file that cannot be written (name: its file name).
std::string ReadOnlyMessage(const std::string& name);

// Excel's error values as the VARIANT error codes of automation (xlErrDiv0 2007, ...).
int ErrorCode(const std::string& error_text);  // 0 when unknown
std::string ErrorText(int code);               // "" when unknown

}  // namespace excel
