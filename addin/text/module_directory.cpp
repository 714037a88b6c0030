#include "module_directory.h"

#include <unistd.h>

#include "platform/win/code_page.h"
#include "platform/win/library_loader.h"
#include "platform/win/path.h"
#include "platform/win/user_folders.h"

namespace velmora {
namespace {

// An address inside whichever library this file is linked into. It has
// internal linkage, so no other module's copy can stand in for it.
const char kAnchor = 0;

}  // namespace

std::string getFilePath() {
  const std::string module = win::GetModuleFileName(static_cast<const void*>(&kAnchor));
  // Up to the file system's separator ("/" here, "\" on Windows, where a
  // module's name is a full path after its drive), found character by
  // character: the second byte of a double-byte character may be a "\".
  // On this system ":" is a character of file names, not a drive's mark.
  std::size_t end = std::string::npos;
  for (std::size_t pos = 0; pos < module.size(); pos += win::CharLength(module, pos))
    if (win::CharLength(module, pos) == 1 && module[pos] == win::kPathSeparator) end = pos;
  return end == std::string::npos ? std::string() : module.substr(0, end + 1);
}

std::string getXmlPath() { return getFilePath(); }

bool IsInstalledCopy(const std::string& folder) {
  if (win::FileExists(win::PathJoin(folder, "META-INF/manifest.xml"))) return true;
  const std::string path = win::ToSystemPath(folder.empty() ? std::string(".") : folder);
  return ::access(path.c_str(), W_OK) != 0;
}

std::string getStatePath(const std::string& module_dir) {
  if (!IsInstalledCopy(module_dir)) return module_dir;
  return win::FromSystemPath(win::UserStateHome() + "/velmora/");
}

}  // namespace velmora
