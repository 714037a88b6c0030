#pragma once
// A cell as the spreadsheet sees it, whatever holds the workbook: its name
// ("C4"), its value, the reading of a typed text, the colour palette and a
// sheet's visibility. Texts are UTF-8; rows and columns are 1-based.
// Plain functions and values: usable from any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace excel {

// ---------------------------------------------------------------- cell names
std::string ColumnName(int column);                 // 1 -> "A", 27 -> "AA"
std::string CellName(int row, int column);          // (1, 1) -> "A1"
// "B12" or "$B$12" -> (12, 2); false for anything else.
bool ParseCellName(std::string_view text, int& row, int& column);
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// ---------------------------------------------------------------- values
enum class ValueType { Empty, Text, Number, Boolean, Error };

struct Value {
  ValueType type = ValueType::Empty;
  std::string text;  // Text: the text; Error: "#DIV/0!" etc.
  double number = 0;
  bool boolean = false;

  static Value Text(std::string t) { Value v; v.type = ValueType::Text; v.text = std::move(t); return v; }
  static Value Number(double n) { Value v; v.type = ValueType::Number; v.number = n; return v; }
  static Value Bool(bool b) { Value v; v.type = ValueType::Boolean; v.boolean = b; return v; }
  static Value Err(std::string e) { Value v; v.type = ValueType::Error; v.text = std::move(e); return v; }
  bool empty() const { return type == ValueType::Empty; }
  bool operator==(const Value& o) const;
};

// Excel's general decimal form of a number: up to 15 significant digits,
// no thousands separator, "." decimal point, exponent form outside 1e-9..1e15.
std::string GeneralNumberText(double number);

// Excel's conversion of a typed or assigned text (US conventions): a numeric
// text becomes a number ("0050" -> 50, "1,234.5" -> 1234.5, "12%" -> 0.12,
// "(5)" -> -5, "1e3" -> 1000), so do currency ("$1,234"), fractions ("1 1/2"),
// dates ("12/31/2010", "2010-12-31": serial day numbers) and times ("10:30":
// a fraction of a day); "TRUE"/"FALSE" a Boolean, anything else stays text.
// number_format receives the format the entry gives a General cell ("0%",
// "#,##0", "m/d/yyyy", "h:mm", "\"$\"#,##0", "# ?/?", ...), "" when none.
Value ConvertTypedText(std::string_view text, std::string* number_format = nullptr);
// The serial day number of a date in the 1900 date system, with its leap day
// 1900-02-29 (60); -1 for no date of 1900..9999.
double DateSerial(int year, int month, int day);

// ---------------------------------------------------------------- palette
// The standard 56-colour palette of Excel (colour index 1..56), as 0xRRGGBB.
std::uint32_t PaletteColor(int color_index);
// The colour index whose palette colour is nearest (exact matches: the lowest index).
int NearestColorIndex(std::uint32_t rgb);
constexpr int kColorIndexNone = -4142;       // xlColorIndexNone: no fill
constexpr int kColorIndexAutomatic = -4105;  // xlColorIndexAutomatic

// ---------------------------------------------------------------- sheets
enum class Visibility { Visible, Hidden, VeryHidden };

}  // namespace excel
