// The automation string calls on oleaut32: a BSTR this system allocates is
// the platform's, so either side may free it.
#include "com/bstr.h"
#include "platform/windows/windows_api.h"

namespace com {

using windows::Utf16;
using windows::Wide;

BSTR SysAllocString(const OLECHAR* text) { return Utf16(::SysAllocString(Wide(text))); }

BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t len) { return Utf16(::SysAllocStringLen(Wide(text), len)); }

void SysFreeString(BSTR s) { ::SysFreeString(Wide(s)); }

std::uint32_t SysStringLen(BSTR s) { return ::SysStringLen(Wide(s)); }

std::uint32_t SysStringByteLen(BSTR s) { return ::SysStringByteLen(Wide(s)); }

}  // namespace com
