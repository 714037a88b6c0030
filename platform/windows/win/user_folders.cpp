// The user's folders on Windows: the known folders of the user's profile in
// place of the XDG ones (local application data for state, roaming for
// configuration). Paths as the file system below takes them: UTF-8 with "/".
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/win/user_folders.h"
#include "platform/windows/windows_api.h"

#include <knownfolders.h>
#include <shlobj.h>

namespace win {
namespace {

std::string Utf8(const wchar_t* wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string text(static_cast<std::size_t>(size - 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  return text;
}

// The known folder with "/" separators; the working folder when the profile
// has none (never empty, as the header promises).
std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR wide = nullptr;
  std::string path;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &wide))) path = Utf8(wide);
  ::CoTaskMemFree(wide);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path.empty() ? std::string(".") : path;
}

}  // namespace

std::string UserConfigHome() { return KnownFolder(FOLDERID_RoamingAppData); }
std::string UserStateHome() { return KnownFolder(FOLDERID_LocalAppData); }

bool MakeUserFolder(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path folder = fs::u8path(path);
  fs::create_directories(folder, error);
  return fs::is_directory(folder, error);
}

}  // namespace win
