#include "user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace win {
namespace {

std::string Home() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
    return entry->pw_dir;
  return ".";
}

// The variable when it holds an absolute path (the XDG rules ignore a
// relative one), else the home's folder.
std::string XdgFolder(const char* variable, const char* under_home) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  return Home() + "/" + under_home;
}

}  // namespace

std::string UserConfigHome() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string UserStateHome() { return XdgFolder("XDG_STATE_HOME", ".local/state"); }

bool MakeUserFolder(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::is_directory(path, error)) return true;
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty() && parent != path && !MakeUserFolder(parent.string())) return false;
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  return fs::is_directory(path, error);
}

}  // namespace win
