// The calling thread's last error is the platform's.
#include <string>

#include "platform/win/code_page.h"
#include "platform/win/last_error.h"
#include "platform/windows/windows_api.h"

namespace win {

unsigned GetLastError() { return ::GetLastError(); }

void SetLastError(unsigned code) { ::SetLastError(code); }

void SetLastError(unsigned code, std::string) { ::SetLastError(code); }

std::string GetLastErrorText() {
  const DWORD code = ::GetLastError();
  if (code == ERROR_SUCCESS) return {};
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string message(windows::Utf16(text), length);
  ::LocalFree(text);
  while (!message.empty() && (message.back() == u'\n' || message.back() == u'\r' || message.back() == u' '))
    message.pop_back();
  if (message.empty()) return "error " + std::to_string(code);
  return WideToUtf8(message);
}

}  // namespace win
