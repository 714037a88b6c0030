// Conversions between GBK, UTF-8 and UTF-16 with the platform's own tables
// (code page 936 and UTF-8), as the spreadsheet program converts.
#include <string>

#include "platform/win/code_page.h"
#include "platform/windows/windows_api.h"

namespace win {
namespace {

constexpr UINT kAnsi = 936;

std::u16string ToWide(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = ::MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  std::u16string out(static_cast<std::size_t>(length), u'\0');
  ::MultiByteToWideChar(code_page, 0, bytes.data(), size, windows::Wide(out.data()), length);
  return out;
}

// Characters the code page has no code for become "?" (the platform's
// default character); UTF-8 has a code for each but a lone surrogate.
std::string FromWide(UINT code_page, std::u16string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const wchar_t* wide = windows::Wide(text.data());
  const int length = ::WideCharToMultiByte(code_page, 0, wide, size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(code_page, 0, wide, size, out.data(), length, nullptr, nullptr);
  return out;
}

}  // namespace

std::string AnsiToUtf8(std::string_view gbk) { return FromWide(CP_UTF8, ToWide(kAnsi, gbk)); }
std::string Utf8ToAnsi(std::string_view utf8) { return FromWide(kAnsi, ToWide(CP_UTF8, utf8)); }
std::u16string AnsiToWide(std::string_view gbk) { return ToWide(kAnsi, gbk); }
std::string WideToAnsi(std::u16string_view utf16) { return FromWide(kAnsi, utf16); }
std::u16string Utf8ToWide(std::string_view utf8) { return ToWide(CP_UTF8, utf8); }
std::string WideToUtf8(std::u16string_view utf16) { return FromWide(CP_UTF8, utf16); }

}  // namespace win
