#include "host/sum/decimal.h"

#include <cstdlib>

namespace velmora::sum {

namespace {

constexpr __int128 Power10(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  // The digits, and how many of them stand after the point.
  std::string digits;
  int fraction = 0;
  bool point = false;
  for (; at < text.size() && (IsDigit(text[at]) || (text[at] == '.' && !point)); ++at) {
    if (text[at] == '.') {
      point = true;
    } else {
      digits += text[at];
      fraction += point;
    }
  }
  if (digits.empty()) return std::nullopt;
  int exponent = 0;
  if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
    ++at;
    bool exponent_negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) exponent_negative = text[at++] == '-';
    const std::size_t first = at;
    for (; at < text.size() && IsDigit(text[at]) && at - first < 4; ++at) exponent = exponent * 10 + (text[at] - '0');
    if (at == first) return std::nullopt;
    if (exponent_negative) exponent = -exponent;
  }
  if (at != text.size()) return std::nullopt;

  // value = digits × 10^(exponent − fraction); in billionths, × 10^(shift).
  const std::size_t leading = digits.find_first_not_of('0');
  if (leading == std::string::npos) return Decimal{};
  digits.erase(0, leading);
  const int shift = exponent - fraction + kDecimals;
  const int whole_digits = static_cast<int>(digits.size()) + exponent - fraction;
  if (whole_digits > 15) return std::nullopt;  // 10^15 and more: no figure of this form
  Decimal result;
  if (shift >= 0) {
    for (char c : digits) result.units_ = result.units_ * 10 + (c - '0');
    result.units_ *= Power10(shift);
  } else {
    // Fewer billionths than digits: round the cut digits half to even.
    const std::size_t keep = digits.size() > static_cast<std::size_t>(-shift)
                                 ? digits.size() - static_cast<std::size_t>(-shift)
                                 : 0;
    for (std::size_t i = 0; i < keep; ++i) result.units_ = result.units_ * 10 + (digits[i] - '0');
    const std::string cut = std::string(static_cast<std::size_t>(-shift) - (digits.size() - keep), '0') +
                            digits.substr(keep);
    const char first_cut = cut.front();
    const bool rest = cut.find_first_not_of('0', 1) != std::string::npos;
    if (first_cut > '5' || (first_cut == '5' && (rest || result.units_ % 2 != 0))) ++result.units_;
  }
  if (negative) result.units_ = -result.units_;
  return result;
}

std::string Decimal::Text() const {
  __int128 magnitude = units_ < 0 ? -units_ : units_;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude > 0);
  if (digits.size() <= kDecimals) digits.insert(0, kDecimals + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - kDecimals);
  std::string fraction = digits.substr(digits.size() - kDecimals);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string text = (units_ < 0 ? "-" : "") + whole;
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

double Decimal::ToDouble() const { return std::strtod(Text().c_str(), nullptr); }

}  // namespace velmora::sum
