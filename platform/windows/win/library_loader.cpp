// The platform's library loader: names and paths are GBK texts, given to the
// loader as UTF-16.
#include <string>

#include "platform/win/code_page.h"
#include "platform/win/library_loader.h"
#include "platform/windows/windows_api.h"

namespace win {
namespace {

std::string ModuleFileName(::HMODULE module) {
  std::u16string name(MAX_PATH, u'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(module, windows::Wide(name.data()), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return WideToAnsi(name);
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace

HMODULE LoadLibrary(const std::string& file_name) {
  return ::LoadLibraryW(windows::Wide(AnsiToWide(file_name).c_str()));
}

void* GetProcAddress(HMODULE module, const std::string& export_name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<::HMODULE>(module), export_name.c_str()));
}

bool FreeLibrary(HMODULE module) { return ::FreeLibrary(static_cast<::HMODULE>(module)) != 0; }

std::string GetModuleFileName(const void* address_in_module) {
  ::HMODULE module = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const wchar_t*>(address_in_module), &module))
    return {};
  return ModuleFileName(module);
}

std::string GetModuleFileName(HMODULE module) { return ModuleFileName(static_cast<::HMODULE>(module)); }

HMODULE GetModuleHandle(const std::string& file_name) {
  return ::GetModuleHandleW(windows::Wide(AnsiToWide(file_name).c_str()));
}

}  // namespace win
