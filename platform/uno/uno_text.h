#pragma once
// Texts between LibreOffice's OUString (UTF-16) and this system's UTF-8 and
// UTF-16 strings, for every user of LibreOffice's API (the object model,
// the dialogs, the bars, the extension).
#include <rtl/ustring.hxx>
#include <string>
#include <string_view>

namespace lo {

inline ::rtl::OUString ToOUString(std::u16string_view text) {
  return ::rtl::OUString(reinterpret_cast<const sal_Unicode*>(text.data()),
                         static_cast<sal_Int32>(text.size()));
}
inline ::rtl::OUString Utf8ToOUString(std::string_view utf8) {
  return ::rtl::OUString(utf8.data(), static_cast<sal_Int32>(utf8.size()), RTL_TEXTENCODING_UTF8);
}
inline std::u16string ToU16(const ::rtl::OUString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.getStr()),
                        static_cast<std::size_t>(text.getLength()));
}
inline std::string ToUtf8(const ::rtl::OUString& text) {
  const ::rtl::OString utf8 = ::rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
  return std::string(utf8.getStr(), static_cast<std::size_t>(utf8.getLength()));
}

}  // namespace lo
