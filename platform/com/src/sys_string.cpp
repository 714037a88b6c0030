// The runtime's BSTR allocation: a 32-bit byte length before the characters
// and a 0 after them, in memory of the C heap.
#include <cstdlib>
#include <cstring>

#include "com/bstr.h"

namespace com {

namespace {
constexpr std::uint32_t kMaxChars = 0x3FFFFFF0;  // bytes must fit the 32-bit prefix
}

BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t len) {
  if (len > kMaxChars) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + (len + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  std::uint32_t bytes = len * sizeof(OLECHAR);
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(std::uint32_t));
  if (text)
    std::memcpy(chars, text, bytes);
  else
    std::memset(chars, 0, bytes);
  chars[len] = 0;
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<std::uint32_t>(std::u16string_view(text).size()));
}

void SysFreeString(BSTR s) {
  if (s) std::free(reinterpret_cast<unsigned char*>(s) - sizeof(std::uint32_t));
}

std::uint32_t SysStringByteLen(BSTR s) {
  if (!s) return 0;
  std::uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(s) - sizeof(std::uint32_t), sizeof bytes);
  return bytes;
}

std::uint32_t SysStringLen(BSTR s) { return SysStringByteLen(s) / sizeof(OLECHAR); }

}  // namespace com
