// Bstr: one owned BSTR, over the runtime's Sys* calls.
#include "com/bstr.h"

#include "platform/win/code_page.h"

namespace com {

bool SysReAllocString(BSTR* s, const OLECHAR* text) {
  if (!s) return false;
  BSTR copy = SysAllocString(text);
  if (text && !copy) return false;
  SysFreeString(*s);
  *s = copy;
  return true;
}

Bstr::Bstr(std::u16string_view text)
    : s_(text.empty() ? nullptr : SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()))) {}

Bstr::Bstr(const Bstr& other) : Bstr(other.View()) {}

Bstr& Bstr::operator=(const Bstr& other) {
  if (this != &other) Attach(other.Copy());
  return *this;
}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
  if (this != &other) Attach(other.Detach());
  return *this;
}

Bstr Bstr::FromAnsi(std::string_view gbk) { return Bstr(win::AnsiToWide(gbk)); }
Bstr Bstr::FromUtf8(std::string_view utf8) { return Bstr(win::Utf8ToWide(utf8)); }
std::string Bstr::ToAnsi() const { return win::WideToAnsi(View()); }
std::string Bstr::ToUtf8() const { return win::WideToUtf8(View()); }

BSTR Bstr::Copy() const {
  auto v = View();
  return v.empty() ? nullptr : SysAllocStringLen(v.data(), static_cast<std::uint32_t>(v.size()));
}

}  // namespace com
