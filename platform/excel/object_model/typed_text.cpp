// The spreadsheet's reading of a typed text under US conventions: numbers,
// percentages, currency, fractions, dates and times become numbers, each
// with the number format it asks of a General cell; anything else stays text.
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "excel/object_model/cells.h"

namespace excel {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IEquals(std::string_view a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// What a number's text showed besides its digits.
struct NumberShape {
  bool percent = false, grouped = false, decimals = false, exponent = false;
};

// The number a text stands for, by the US rules; false when it is no number.
bool ParseNumber(std::string_view s, double& out, NumberShape& shape) {
  shape = {};
  bool negative = false;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    negative = true;
    s = s.substr(1, s.size() - 2);
  }
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (negative) return false;
    negative = s[i] == '-';
    ++i;
  }
  if (!s.empty() && s.back() == '%') {
    shape.percent = true;
    s.remove_suffix(1);
  }
  std::string clean;
  std::size_t digits = 0;
  // Integer part, with thousands separators in groups of three.
  std::size_t group = 0;
  while (i < s.size() && (IsDigit(s[i]) || s[i] == ',')) {
    if (s[i] == ',') {
      if (shape.grouped ? group != 3 : (group == 0 || group > 3)) return false;
      shape.grouped = true;
      group = 0;
    } else {
      clean += s[i];
      ++group;
      ++digits;
    }
    ++i;
  }
  if (shape.grouped && group != 3) return false;
  if (i < s.size() && s[i] == '.') {
    clean += '.';
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      clean += s[i++];
      ++digits;
      shape.decimals = true;
    }
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    shape.exponent = true;
    clean += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
    std::size_t exp_digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
      clean += s[i++];
      ++exp_digits;
    }
    if (exp_digits == 0) return false;
  }
  if (i != s.size()) return false;
  double value = 0;
  auto [ptr, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (ec != std::errc() || ptr != clean.data() + clean.size() || !std::isfinite(value))
    return false;
  if (shape.percent) value /= 100;
  out = negative ? -value : value;
  return true;
}

std::string NumberFormatOf(const NumberShape& shape) {
  if (shape.percent) return shape.decimals ? "0.00%" : "0%";
  if (shape.exponent) return "0.00E+00";
  if (shape.grouped) return shape.decimals ? "#,##0.00" : "#,##0";
  return {};
}

// A run of 1..max digits at s[i]; advances i.
bool Digits(std::string_view s, std::size_t& i, std::size_t max, int& out,
            std::size_t* count = nullptr) {
  std::size_t start = i;
  long v = 0;
  while (i < s.size() && IsDigit(s[i]) && i - start < max) v = v * 10 + (s[i++] - '0');
  if (i == start || (i < s.size() && IsDigit(s[i]))) return false;
  if (count) *count = i - start;
  out = static_cast<int>(v);
  return true;
}

// "$1,234", "-$1,234.50", "($5)", "$-5": a number in dollars.
bool ParseCurrency(std::string_view s, double& out, std::string& format) {
  bool negative = false;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    negative = true;
    s = s.substr(1, s.size() - 2);
  } else if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() != '$') return false;
  s.remove_prefix(1);
  if (s.empty() || s.front() == '(' || s.back() == '%') return false;
  if (negative && (s.front() == '-' || s.front() == '+')) return false;
  NumberShape shape;
  double value = 0;
  if (!ParseNumber(s, value, shape) || shape.exponent) return false;
  out = negative ? -value : value;
  format = shape.decimals ? "\"$\"#,##0.00" : "\"$\"#,##0";
  return true;
}

// "1 1/2", "0 1/2", "-2 3/16": a whole number and a fraction.
bool ParseFraction(std::string_view s, double& out, std::string& format) {
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  std::size_t i = 0;
  int whole = 0, numerator = 0, denominator = 0;
  std::size_t denominator_digits = 0;
  if (!Digits(s, i, 9, whole) || i >= s.size() || s[i] != ' ') return false;
  while (i < s.size() && s[i] == ' ') ++i;
  if (!Digits(s, i, 5, numerator) || i >= s.size() || s[i] != '/') return false;
  ++i;
  if (!Digits(s, i, 5, denominator, &denominator_digits) || i != s.size() || denominator == 0)
    return false;
  const double value = whole + static_cast<double>(numerator) / denominator;
  out = negative ? -value : value;
  format = denominator_digits == 1   ? "# ?/?"
           : denominator_digits == 2 ? "# ?\?/?\?"
                                     : "# ?\?\?/?\?\?";
  return true;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && (IsLeap(year) || year == 1900)) return 29;  // the 1900 quirk
  return kDays[month - 1];
}

int CurrentYear() {
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  return static_cast<int>(std::chrono::year_month_day(today).year());
}

// A two-digit year: 00..29 this century, 30..99 the last.
int FullYear(int year, std::size_t digits) {
  if (digits > 2) return year;
  return year < 30 ? 2000 + year : 1900 + year;
}

// A date: "12/31/2010", "12-31-10", "2010-12-31", "2010/12/31", "12/31" (this
// year).
bool ParseDate(std::string_view s, double& serial, std::string& format) {
  std::size_t i = 0;
  int a = 0, b = 0, c = 0;
  std::size_t a_digits = 0, c_digits = 0;
  if (!Digits(s, i, 4, a, &a_digits) || i >= s.size() || (s[i] != '/' && s[i] != '-')) return false;
  const char sep = s[i++];
  if (!Digits(s, i, 2, b)) return false;
  int year = 0, month = 0, day = 0;
  if (i == s.size()) {  // month and day
    if (sep != '/' || a_digits > 2) return false;
    year = CurrentYear();
    month = a;
    day = b;
    format = "d-mmm";
  } else {
    if (s[i] != sep) return false;
    ++i;
    if (!Digits(s, i, 4, c, &c_digits) || i != s.size()) return false;
    if (a_digits == 4) {  // year first
      if (c_digits > 2) return false;
      year = a;
      month = b;
      day = c;
      format = sep == '-' ? "yyyy-mm-dd" : "m/d/yyyy";
    } else {
      if (a_digits > 2 || c_digits == 3) return false;
      year = FullYear(c, c_digits);
      month = a;
      day = b;
      format = "m/d/yyyy";
    }
  }
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  serial = DateSerial(year, month, day);
  return serial > 0;
}

// A month by its English name or its first three letters; 0 when none.
int MonthNamed(std::string_view word) {
  static const char* const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                        "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  for (int m = 0; m < 12; ++m)
    if (IEquals(word, kMonths[m]) || (word.size() == 3 && IEquals(word, std::string(kMonths[m], 3).c_str())))
      return m + 1;
  return 0;
}

// A date with the month by name: "31-Dec-2010", "31 Dec 10", "Dec 31, 2010",
// "December 31 2010", "31-Dec" and "Dec 31" (this year), "Dec 2010" and
// "Feb-30" (a month: its first day).
bool ParseNamedDate(std::string_view s, double& serial, std::string& format) {
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '-' || s[i] == ' ' || s[i] == ',') {
      if (s[i] == ',' && (i + 1 >= s.size() || s[i + 1] != ' ')) return false;
      ++i;
      continue;
    }
    std::size_t start = i;
    const bool digits = IsDigit(s[i]);
    while (i < s.size() && s[i] != '-' && s[i] != ' ' && s[i] != ',') {
      if (IsDigit(s[i]) != digits) return false;
      ++i;
    }
    words.push_back(s.substr(start, i - start));
  }
  auto number = [](std::string_view w, std::size_t max, int& out, std::size_t* count = nullptr) {
    std::size_t i = 0;
    return Digits(w, i, max, out, count) && i == w.size();
  };
  int day = 1, month = 0, year = CurrentYear();
  std::size_t year_digits = 4;
  int n = 0;
  std::size_t n_digits = 0;
  if (words.size() == 2 && (month = MonthNamed(words[0])) && number(words[1], 4, n, &n_digits)) {
    if (n_digits == 3) return false;
    if (n_digits <= 2 && n >= 1 && n <= DaysInMonth(year, month)) {  // "Dec 10": a day of this year
      day = n;
      format = "d-mmm";
    } else {  // "Dec 2010", "Feb-30": the first day of a month
      year = FullYear(n, n_digits);
      format = "mmm-yy";
    }
  } else if (words.size() == 2 && number(words[0], 2, day) && (month = MonthNamed(words[1]))) {
    format = "d-mmm";  // "31-Dec": this year
  } else if (words.size() == 3 && number(words[0], 2, day) && (month = MonthNamed(words[1])) &&
             number(words[2], 4, year, &year_digits) && year_digits != 3) {
    year = FullYear(year, year_digits);
    format = "d-mmm-yy";
  } else if (words.size() == 3 && (month = MonthNamed(words[0])) && number(words[1], 2, day) &&
             number(words[2], 4, year, &year_digits) && year_digits != 3) {
    year = FullYear(year, year_digits);
    format = "d-mmm-yy";
  } else {
    return false;
  }
  serial = DateSerial(year, month, day);
  return serial > 0;
}

// A time of day: "10:30", "10:30:15", "10:30 AM", "9:05:00pm"; hours past
// 23 run on ("25:30" is a day and an hour and a half).
bool ParseTime(std::string_view s, double& fraction, std::string& format) {
  bool am = false, pm = false;
  auto ends_with = [&](const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() > n && IEquals(s.substr(s.size() - n), tail);
  };
  if (ends_with("AM") || ends_with("PM")) {
    (ends_with("AM") ? am : pm) = true;
    s.remove_suffix(2);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  }
  std::size_t i = 0;
  int h = 0, m = 0, sec = 0;
  bool seconds = false;
  if (!Digits(s, i, 4, h) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!Digits(s, i, 2, m) || m > 59) return false;
  if (i < s.size()) {
    if (s[i] != ':') return false;
    ++i;
    if (!Digits(s, i, 2, sec) || sec > 59 || i != s.size()) return false;
    seconds = true;
  }
  if (am || pm) {
    if (h > 12) return false;
    if (h == 12) h = 0;
    if (pm) h += 12;
    format = seconds ? "h:mm:ss AM/PM" : "h:mm AM/PM";
  } else if (h > 23) {
    format = "[h]:mm:ss";
  } else {
    format = seconds ? "h:mm:ss" : "h:mm";
  }
  fraction = (h * 3600.0 + m * 60.0 + sec) / 86400.0;
  return true;
}

// A date and a time of day: "12/31/2010 10:30", "2010-12-31 10:30:15".
bool ParseDateTime(std::string_view s, double& out, std::string& format) {
  const auto space = s.find(' ');
  if (space == std::string_view::npos) return false;
  double day = 0, time = 0;
  std::string date_format, time_format;
  std::string_view rest = s.substr(space);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (!ParseDate(s.substr(0, space), day, date_format) || !ParseTime(rest, time, time_format) ||
      time >= 1)
    return false;
  out = day + time;
  if (date_format == "yyyy-mm-dd")
    format = time_format == "h:mm:ss" ? "yyyy-mm-dd h:mm:ss" : "yyyy-mm-dd h:mm";
  else
    format = "m/d/yyyy h:mm";
  return true;
}

}  // namespace

double DateSerial(int year, int month, int day) {
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return -1;
  if (year == 1900 && month <= 2) return (month == 1 ? 0 : 31) + day;  // up to the 29th of February
  const std::chrono::sys_days date = std::chrono::year_month_day{
      std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
      std::chrono::day(static_cast<unsigned>(day))};
  const std::chrono::sys_days base = std::chrono::year_month_day{
      std::chrono::year(1899), std::chrono::month(12), std::chrono::day(30)};
  return static_cast<double>((date - base).count());
}

Value ConvertTypedText(std::string_view text, std::string* number_format) {
  std::string format;
  if (number_format) number_format->clear();
  if (text.empty()) return Value{};
  std::string_view s = text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (IEquals(s, "TRUE")) return Value::Bool(true);
  if (IEquals(s, "FALSE")) return Value::Bool(false);
  double number = 0;
  NumberShape shape;
  bool converted = false;
  if (s.empty()) {
  } else if (ParseNumber(s, number, shape)) {
    format = NumberFormatOf(shape);
    converted = true;
  } else {
    converted = ParseCurrency(s, number, format) || ParseFraction(s, number, format) ||
                ParseDate(s, number, format) || ParseNamedDate(s, number, format) ||
                ParseTime(s, number, format) ||
                ParseDateTime(s, number, format);
  }
  if (!converted) return Value::Text(std::string(text));
  if (number_format) *number_format = format;
  return Value::Number(number == 0 ? 0.0 : number);
}

}  // namespace excel
