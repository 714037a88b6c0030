// Excel's rules applied to the workbook model, and the user's typing into a file.
#include "excel/workbook_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace excel {

bool InOpenEditRange(const std::vector<xlsx::EditRange>& ranges, int row, int column) {
  for (const auto& range : ranges)
    if (!range.restricted && xlsx::SqrefCovers(range.sqref, row, column)) return true;
  return false;
}

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// A limit of a validation: a number written out; false for a formula.
bool Limit(const std::string& formula, double& out) {
  const xlsx::Value v = xlsx::ConvertTypedText(formula);
  if (v.type != xlsx::ValueType::Number) return false;
  out = v.number;
  return true;
}

// The comparison of a validation; true when it cannot be judged here.
bool Compares(const xlsx::DataValidation& v, double x) {
  double a = 0, b = 0;
  if (!Limit(v.formula1, a)) return true;
  if (v.op == "between" || v.op == "notBetween") {
    if (!Limit(v.formula2, b)) return true;
    const bool inside = x >= std::min(a, b) && x <= std::max(a, b);
    return v.op == "between" ? inside : !inside;
  }
  if (v.op == "equal") return x == a;
  if (v.op == "notEqual") return x != a;
  if (v.op == "greaterThan") return x > a;
  if (v.op == "lessThan") return x < a;
  if (v.op == "greaterThanOrEqual") return x >= a;
  if (v.op == "lessThanOrEqual") return x <= a;
  return true;
}

std::string TextOf(const xlsx::Value& value) {
  switch (value.type) {
    case xlsx::ValueType::Number:
      return xlsx::GeneralNumberText(value.number);
    case xlsx::ValueType::Boolean:
      return value.boolean ? "TRUE" : "FALSE";
    default:
      return value.text;
  }
}

std::size_t Utf16Length(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
  return n;
}

// The items of a list written out in the validation: "\"a,b,c\"".
std::vector<std::string> WrittenList(const std::string& formula) {
  std::vector<std::string> items;
  const std::string list = formula.substr(1, formula.size() >= 2 ? formula.size() - 2 : 0);
  for (std::size_t start = 0;;) {
    const auto comma = list.find(',', start);
    items.push_back(Trimmed(list.substr(start, comma - start)));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

bool InList(const xlsx::DataValidation& v, const xlsx::Value& value) {
  const bool written = !v.formula1.empty() && v.formula1.front() == '"';
  if (!written && !v.references_resolved) return true;  // a name or a formula: not judged here
  const std::vector<std::string> items = written ? WrittenList(v.formula1) : v.referenced_items;
  if (items.empty() && v.allow_blank) return true;  // "Ignore blank" over empty cells
  return std::any_of(items.begin(), items.end(), [&](const std::string& item) {
    if (value.type != xlsx::ValueType::Number) return Lower(item) == Lower(TextOf(value));
    const xlsx::Value n = xlsx::ConvertTypedText(item);
    return n.type == xlsx::ValueType::Number && n.number == value.number;
  });
}

bool Satisfies(const xlsx::DataValidation& v, const xlsx::Value& value) {
  const bool number = value.type == xlsx::ValueType::Number;
  if (v.type == "whole")
    return number && value.number == std::floor(value.number) && Compares(v, value.number);
  if (v.type == "decimal" || v.type == "date" || v.type == "time")
    return number && Compares(v, value.number);
  if (v.type == "textLength") return Compares(v, static_cast<double>(Utf16Length(TextOf(value))));
  if (v.type == "list") return InList(v, value);
  return true;  // any value, or a custom formula (not calculated here)
}

}  // namespace

std::string CheckValidation(const xlsx::DataValidation& validation, const CellText& entry) {
  if (entry.kind != CellText::Kind::Value || Satisfies(validation, entry.value) ||
      !validation.show_error)
    return {};
  const std::string title =
      validation.error_title.empty() ? kInvalidEntryTitle : validation.error_title;
  const std::string text = validation.error.empty() ? kInvalidEntryMessage : validation.error;
  if (validation.error_style == "warning" || validation.error_style == "information")
    return title + ": " + text;
  throw InvalidEntry(title, text);
}

std::string TableHeaderName(const std::vector<std::string>& columns, std::size_t column,
                            const CellText& entry, const std::string& typed) {
  if (entry.kind == CellText::Kind::Formula)
    throw ExcelError(kExcelError, "A table's header holds the name of its column, not a formula.");
  std::string base = typed;
  if (!base.empty() && base.front() == '\'') base.erase(0, 1);
  const bool numbered = base.empty();
  if (numbered) base = "Column";
  auto taken = [&](const std::string& name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (i != column && Lower(columns[i]) == Lower(name)) return true;
    return false;
  };
  if (!numbered && !taken(base)) return base;
  for (std::size_t n = numbered ? column + 1 : 2;; ++n)
    if (!taken(base + std::to_string(n))) return base + std::to_string(n);
}

void CheckTableColumnRenamable(bool referenced, const std::string& table,
                               const std::string& column) {
  if (referenced)
    throw ExcelError(kExcelError, "Formulas refer to the column \"" + column +
                                      "\" of the table \"" + table +
                                      "\" by its name; rename it in the spreadsheet program, which "
                                      "renames those references too.");
}

// ---------------------------------------------------------------- the workbook model

bool ContentsHeld(const xlsx::Worksheet& sheet, const SheetSession& session, Actor actor) {
  return ContentsHeld(sheet.IsProtected(), session, actor);
}

namespace {
// A converted text into a cell, with the number format it asks of a General cell.
void Store(xlsx::Worksheet& sheet, int row, int column, const CellText& text) {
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
}  // namespace

void WriteValue(xlsx::Worksheet& sheet, const SheetSession& session, int row, int column,
                const xlsx::Value& value, Actor actor) {
  CheckCellPosition(row, column);
  CheckValueWritable(ContentsHeld(sheet, session, actor), sheet.Locked(row, column), actor);
  CheckWholeArray(xlsx::ArrayFormulaAt(sheet, row, column).has_value());
  if (value.empty())
    sheet.Clear(row, column);
  else
    sheet.SetValue(row, column, value);
}

void WriteText(xlsx::Worksheet& sheet, const SheetSession& session, int row, int column,
               const std::string& utf8, Actor actor) {
  CheckCellPosition(row, column);
  CheckValueWritable(ContentsHeld(sheet, session, actor), sheet.Locked(row, column), actor);
  CheckWholeArray(xlsx::ArrayFormulaAt(sheet, row, column).has_value());
  Store(sheet, row, column, ConvertText(utf8, sheet.IsTextFormat(row, column), actor));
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

Typed UserType(xlsx::Workbook& book, xlsx::Worksheet& sheet, int row, int column,
               const std::string& utf8) {
  if (sheet.visibility() != xlsx::Visibility::Visible)
    throw std::invalid_argument("the sheet \"" + sheet.name() +
                                "\" is hidden; a user cannot type into it.");
  CheckCellPosition(row, column);
  xlsx::Area selected{row, column, row, column};
  if (auto merge = xlsx::MergeAt(sheet, row, column)) {
    selected = *merge;
    row = merge->first_row;
    column = merge->first_col;
  }
  const bool open = InOpenEditRange(xlsx::AllowedEditRanges(sheet), row, column);
  CheckValueWritable(sheet.IsProtected(), sheet.Locked(row, column) && !open, Actor::User);
  CheckWholeArray(xlsx::ArrayFormulaAt(sheet, row, column).has_value());
  CellText entry = ConvertText(utf8, sheet.IsTextFormat(row, column), Actor::User);
  Typed typed{row, column, {}};
  if (auto header = xlsx::TableHeaderAt(sheet, row, column)) {
    const std::string name = TableHeaderName(header->columns, header->column, entry, utf8);
    const std::string& old_name = header->columns[header->column];
    if (name != old_name) {
      if (Lower(name) != Lower(old_name))
        CheckTableColumnRenamable(xlsx::TableColumnReferenced(book, old_name), header->name,
                                  old_name);
      xlsx::RenameTableColumn(book, *header, name);
    }
    entry = CellText{CellText::Kind::Value, xlsx::Value::Text(name), {}, {}};
  } else if (auto validation = xlsx::ValidationAt(sheet, row, column)) {
    typed.notice = CheckValidation(*validation, entry);
  }
  Store(sheet, row, column, entry);
  sheet.Select(selected.first_row, selected.first_col, selected.last_row, selected.last_col);
  book.SetActiveSheet(book.PositionOf(sheet));
  return typed;
}
}  // namespace excel
