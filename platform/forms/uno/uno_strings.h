#pragma once
// UTF-8 texts of the form driver to and from UNO's strings.
#include <rtl/ustring.hxx>
#include <string>
#include <string_view>

namespace forms::uno {

inline ::rtl::OUString ToOUString(std::string_view utf8) {
  return ::rtl::OStringToOUString(::rtl::OString(utf8.data(), static_cast<sal_Int32>(utf8.size())),
                                  RTL_TEXTENCODING_UTF8);
}

inline std::string ToUtf8(const ::rtl::OUString& text) {
  const ::rtl::OString utf8 = ::rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
  return std::string(utf8.getStr(), static_cast<std::size_t>(utf8.getLength()));
}

}  // namespace forms::uno
