#pragma once
// An exact decimal number for adding up figures: a whole number of
// billionths, so that adding figures typed with one decimal gives a sum
// with one decimal (0.1 + 0.2 is 0.3, however many are added), where adding
// their binary floating-point values would drift. Nine decimals hold every
// figure of the form (persons are whole, money is in 千元 with one
// decimal); a figure with more is rounded to nine, half to even.
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::sum {

class Decimal {
 public:
  Decimal() = default;

  // A number as the validator's general form writes it ("983", "66432.5",
  // "-3", "1.5E-7"): digits with an optional sign, "." and exponent. Nothing
  // for anything else, and for magnitudes of 10^15 and more.
  static std::optional<Decimal> Parse(std::string_view text);

  Decimal& operator+=(const Decimal& other) {
    units_ += other.units_;
    return *this;
  }
  friend Decimal operator+(Decimal a, const Decimal& b) { return a += b; }
  friend auto operator<=>(const Decimal&, const Decimal&) = default;

  bool Negative() const { return units_ < 0; }
  bool Zero() const { return units_ == 0; }

  // The shortest exact text: "16.8", "2956", "-0.25", "0".
  std::string Text() const;
  // The double nearest to the number (what a cell holds).
  double ToDouble() const;

 private:
  static constexpr int kDecimals = 9;
  __int128 units_ = 0;  // billionths
};

}  // namespace velmora::sum
