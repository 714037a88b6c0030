// GBK texts as byte strings: where a character ends, and ASCII letter case.
#include "code_page.h"

namespace win {

std::size_t CharLength(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()) return 2;
  return 1;
}

std::string_view PrefixWithin(std::string_view text, std::size_t max_bytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t next = end + CharLength(text, end);
    if (next > max_bytes) break;
    end = next;
  }
  return text.substr(0, end);
}

namespace {
template <typename Map>
std::string MapAscii(std::string_view text, Map map) {
  std::string out(text);
  for (std::size_t pos = 0; pos < out.size();) {
    std::size_t length = CharLength(out, pos);
    if (length == 1) out[pos] = map(out[pos]);
    pos += length;
  }
  return out;
}
}  // namespace

std::string AnsiUpperCase(std::string_view text) {
  return MapAscii(
      text, [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
}

std::string AnsiLowerCase(std::string_view text) {
  return MapAscii(
      text, [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
}

}  // namespace win
