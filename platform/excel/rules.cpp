#include "excel/rules.h"

namespace excel {

std::string UnableToSet(const std::string& property, const std::string& cls) {
  return "Unable to set the " + property + " property of the " + cls + " class";
}

std::string MethodFailed(const std::string& method, const std::string& cls) {
  return method + " method of " + cls + " class failed";
}

// ---------------------------------------------------------------- decisions

bool ContentsHeld(bool is_protected, const SheetSession& session, Actor actor) {
  return is_protected && (actor == Actor::User || !session.user_interface_only);
}

void CheckCellPosition(long row, long column) {
  if (row < 1 || row > xlsx::kMaxRows || column < 1 || column > xlsx::kMaxColumns)
    throw ExcelError(kExcelError, kObjectDefinedMessage);
}

void CheckValueWritable(bool held, bool locked, Actor actor) {
  if (held && locked)
    throw ExcelError(kExcelError,
                     actor == Actor::User ? kProtectedCellMessage : UnableToSet("Value", "Range"));
}

void CheckFormattable(bool held, const std::string& property, const std::string& cls) {
  if (held) throw ExcelError(kExcelError, UnableToSet(property, cls));
}

void CheckColorIndex(int color_index) {
  if (!(color_index == xlsx::kColorIndexNone || (color_index >= 0 && color_index <= 56)))
    throw ExcelError(kExcelError, UnableToSet("ColorIndex", "Interior"));
}

CellText ConvertText(const std::string& utf8, bool text_format, Actor actor) {
  CellText out;
  if (utf8.empty()) return out;
  out.kind = CellText::Kind::Value;
  if (text_format) {
    out.value = xlsx::Value::Text(utf8);
  } else if (utf8.size() > 1 && utf8[0] == '=') {
    out.kind = CellText::Kind::Formula;
    out.formula = utf8.substr(1);
  } else if (actor == Actor::User && utf8[0] == '\'') {
    out.value = xlsx::Value::Text(utf8.substr(1));
  } else {
    out.value = xlsx::ConvertTypedText(utf8, &out.number_format);
  }
  return out;
}

void CheckUnprotectPassword(bool verifies) {
  if (!verifies) throw ExcelError(kExcelError, kWrongPasswordMessage);
}

void CheckProtectAgain(bool protected_with_password, bool verifies) {
  if (protected_with_password && !verifies)
    throw ExcelError(kExcelError, MethodFailed("Protect", "Worksheet"));
}

void CheckEnableSelection(int value) {
  if (value != 0 && value != 1 && value != -4142)
    throw ExcelError(kExcelError, UnableToSet("EnableSelection", "Worksheet"));
}

void CheckSheetShown(bool visible, const std::string& method) {
  if (!visible) throw ExcelError(kExcelError, MethodFailed(method, "Worksheet"));
}

int SheetTakingOver(const std::vector<bool>& visible, int position) {
  const int count = static_cast<int>(visible.size());
  for (int i = position + 1; i <= count; ++i)
    if (visible[static_cast<std::size_t>(i - 1)]) return i;
  for (int i = position - 1; i >= 1; --i)
    if (visible[static_cast<std::size_t>(i - 1)]) return i;
  throw ExcelError(kExcelError, UnableToSet("Visible", "Worksheet"));
}

xlsx::Visibility VisibilityOf(long value) {
  if (value == -1 || value == 1) return xlsx::Visibility::Visible;
  if (value == 0) return xlsx::Visibility::Hidden;
  if (value == 2) return xlsx::Visibility::VeryHidden;
  throw ExcelError(kExcelError, UnableToSet("Visible", "Worksheet"));
}

long VisibleValue(xlsx::Visibility visibility) {
  switch (visibility) {
    case xlsx::Visibility::Visible:
      return -1;
    case xlsx::Visibility::Hidden:
      return 0;
    default:
      return 2;
  }
}

void CheckPaperSize(long size) {
  if (size < 1 || size > 118) throw ExcelError(kExcelError, UnableToSet("PaperSize", "PageSetup"));
}

void CheckZoom(long zoom) {
  if (zoom < 10 || zoom > 400) throw ExcelError(kExcelError, UnableToSet("Zoom", "PageSetup"));
}

void CheckOrientation(long orientation) {
  if (orientation != 1 && orientation != 2)
    throw ExcelError(kExcelError, UnableToSet("Orientation", "PageSetup"));
}

std::string NotFoundMessage(const std::string& path) {
  return "'" + path +
         "' could not be found. Check the spelling of the file name, and verify that the file "
         "location "
         "is correct.";
}

std::string AlreadyOpenMessage(const std::string& name) {
  return "A document with the name '" + name +
         "' is already open. You cannot open two documents with the same name, even if the "
         "documents are in "
         "different folders.";
}

// ---------------------------------------------------------------- the workbook model

bool ContentsHeld(const xlsx::Worksheet& sheet, const SheetSession& session, Actor actor) {
  return ContentsHeld(sheet.IsProtected(), session, actor);
}

void WriteValue(xlsx::Worksheet& sheet, const SheetSession& session, int row, int column,
                const xlsx::Value& value, Actor actor) {
  CheckCellPosition(row, column);
  CheckValueWritable(ContentsHeld(sheet, session, actor), sheet.Locked(row, column), actor);
  if (value.empty())
    sheet.Clear(row, column);
  else
    sheet.SetValue(row, column, value);
}

void WriteText(xlsx::Worksheet& sheet, const SheetSession& session, int row, int column,
               const std::string& utf8, Actor actor) {
  CheckCellPosition(row, column);
  CheckValueWritable(ContentsHeld(sheet, session, actor), sheet.Locked(row, column), actor);
  CellText text = ConvertText(utf8, sheet.IsTextFormat(row, column), actor);
  switch (text.kind) {
    case CellText::Kind::Empty:
      sheet.Clear(row, column);
      return;
    case CellText::Kind::Formula:
      sheet.SetFormula(row, column, text.formula);
      return;
    case CellText::Kind::Value:
      sheet.SetValue(row, column, text.value);
      break;
  }
  if (!text.number_format.empty() && sheet.NumberFormat(row, column) == "General")
    sheet.SetNumberFormat(row, column, text.number_format);
}

void WriteLocked(xlsx::Worksheet& sheet, const SheetSession& session, int row, int column,
                 bool locked) {
  CheckCellPosition(row, column);
  CheckFormattable(ContentsHeld(sheet, session, Actor::Automation), "Locked", "Range");
  sheet.SetLocked(row, column, locked);
}

void WriteColorIndex(xlsx::Worksheet& sheet, const SheetSession& session, int row, int column,
                     int color_index) {
  CheckCellPosition(row, column);
  CheckFormattable(ContentsHeld(sheet, session, Actor::Automation), "ColorIndex", "Interior");
  CheckColorIndex(color_index);
  sheet.SetColorIndex(row, column, color_index);
}

void WriteNumberFormat(xlsx::Worksheet& sheet, const SheetSession& session, int row, int column,
                       const std::string& code) {
  CheckCellPosition(row, column);
  CheckFormattable(ContentsHeld(sheet, session, Actor::Automation), "NumberFormat", "Range");
  sheet.SetNumberFormat(row, column, code.empty() ? "General" : code);
}

void Unprotect(xlsx::Worksheet& sheet, SheetSession& session, const std::string& password_utf8) {
  if (!sheet.IsProtected() && !sheet.protection().HasPassword()) return;
  CheckUnprotectPassword(sheet.protection().Verify(password_utf8));
  sheet.Unprotect();
  session.user_interface_only = false;
}

void Protect(xlsx::Worksheet& sheet, SheetSession& session, const std::string& password_utf8,
             bool drawing_objects, bool contents, bool scenarios, bool user_interface_only) {
  CheckProtectAgain(sheet.IsProtected() && sheet.protection().HasPassword(),
                    sheet.protection().Verify(password_utf8));
  sheet.Protect(password_utf8, drawing_objects, contents, scenarios);
  session.user_interface_only = user_interface_only;
}

int EnableSelection(const xlsx::Worksheet& sheet) {
  const auto& p = sheet.protection();
  if (p.select_locked_cells && p.select_unlocked_cells)
    return xlsx::kColorIndexNone;  // xlNoSelection = -4142
  if (p.select_locked_cells) return 1;
  return 0;
}

void SetEnableSelection(xlsx::Worksheet& sheet, int value) {
  auto& p = sheet.protection();
  CheckEnableSelection(value);
  switch (value) {
    case 0:
      p.select_locked_cells = p.select_unlocked_cells = false;
      break;
    case 1:
      p.select_locked_cells = true;
      p.select_unlocked_cells = false;
      break;
    default:
      p.select_locked_cells = p.select_unlocked_cells = true;
      break;
  }
}

void UserSelect(xlsx::Worksheet& sheet, int first_row, int first_col, int last_row, int last_col) {
  if (sheet.IsProtected()) {
    const auto& p = sheet.protection();
    for (int r = first_row; r <= last_row; ++r)
      for (int c = first_col; c <= last_col; ++c) {
        bool locked = sheet.Locked(r, c);
        if ((locked && p.select_locked_cells) || (!locked && p.select_unlocked_cells))
          throw ExcelError(kExcelError, kProtectedCellMessage);
      }
  }
  sheet.Select(first_row, first_col, last_row, last_col);
}

void UserType(xlsx::Workbook& book, xlsx::Worksheet& sheet, int row, int column,
              const std::string& utf8) {
  if (sheet.visibility() != xlsx::Visibility::Visible)
    throw std::invalid_argument("the sheet \"" + sheet.name() +
                                "\" is hidden; a user cannot type into it.");
  WriteText(sheet, SheetSession{}, row, column, utf8, Actor::User);
  sheet.Select(row, column, row, column);
  book.SetActiveSheet(book.PositionOf(sheet));
}

namespace {
struct ErrorValue {
  int code;
  const char* text;
};
constexpr ErrorValue kErrors[] = {{2000, "#NULL!"}, {2007, "#DIV/0!"}, {2015, "#VALUE!"},
                                  {2023, "#REF!"},  {2029, "#NAME?"},  {2036, "#NUM!"},
                                  {2042, "#N/A"}};
}  // namespace

int ErrorCode(const std::string& error_text) {
  for (const auto& e : kErrors)
    if (error_text == e.text) return e.code;
  return 0;
}

std::string ErrorText(int code) {
  for (const auto& e : kErrors)
    if (code == e.code) return e.text;
  return {};
}

}  // namespace excel
