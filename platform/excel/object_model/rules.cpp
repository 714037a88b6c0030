#include "excel/object_model/rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>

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
  if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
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
  if (!(color_index == kColorIndexNone || (color_index >= 0 && color_index <= 56)))
    throw ExcelError(kExcelError, UnableToSet("ColorIndex", "Interior"));
}

CellText ConvertText(const std::string& utf8, bool text_format, Actor actor) {
  CellText out;
  if (utf8.empty()) return out;
  out.kind = CellText::Kind::Value;
  if (text_format) {
    out.value = Value::Text(utf8);
  } else if (utf8.size() > 1 && utf8[0] == '=') {
    out.kind = CellText::Kind::Formula;
    out.formula = utf8.substr(1);
  } else if (actor == Actor::User && utf8[0] == '\'') {
    out.value = Value::Text(utf8.substr(1));
  } else {
    out.value = ConvertTypedText(utf8, &out.number_format);
  }
  return out;
}

void CheckWholeArray(bool in_multi_cell_array) {
  if (in_multi_cell_array) throw ExcelError(kExcelError, kPartOfArrayMessage);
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

Visibility VisibilityOf(long value) {
  if (value == -1 || value == 1) return Visibility::Visible;
  if (value == 0) return Visibility::Hidden;
  if (value == 2) return Visibility::VeryHidden;
  throw ExcelError(kExcelError, UnableToSet("Visible", "Worksheet"));
}

long VisibleValue(Visibility visibility) {
  switch (visibility) {
    case Visibility::Visible:
      return -1;
    case Visibility::Hidden:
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

std::string ReadOnlyMessage(const std::string& name) {
  return "'" + name +
         "' is read-only. To save a copy, click OK, then give the workbook a new name in the Save "
         "As dialog box.";
}

std::string AlreadyOpenMessage(const std::string& name) {
  return "A document with the name '" + name +
         "' is already open. You cannot open two documents with the same name, even if the "
         "documents are in "
         "different folders.";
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
