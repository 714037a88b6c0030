// Paths as texts: the file system's form of a path, joining a folder and a
// name, the folder and the name of a path.
#include "code_page.h"
#include "path.h"

namespace win {
namespace {

// Position of the last character of path for which is_separator holds, or npos.
template <typename Pred>
std::size_t LastSeparator(std::string_view path, Pred is_separator) {
  std::size_t found = std::string_view::npos;
  for (std::size_t pos = 0; pos < path.size(); pos += CharLength(path, pos)) {
    if (CharLength(path, pos) == 1 && is_separator(path[pos])) found = pos;
  }
  return found;
}

bool IsSeparatorOrDrive(char c) { return IsPathSeparator(c) || c == ':'; }

}  // namespace

std::string ToSystemPath(std::string_view ansi_path) {
  std::string slashed(ansi_path);
  for (std::size_t pos = 0; pos < slashed.size(); pos += CharLength(slashed, pos)) {
    if (slashed[pos] == '\\') slashed[pos] = '/';
  }
  return AnsiToUtf8(slashed);
}

std::string FromSystemPath(std::string_view system_path) { return Utf8ToAnsi(system_path); }

std::string PathJoin(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::size_t last = LastSeparator(dir, IsPathSeparator);
  bool ends_with_separator = last != std::string_view::npos && last == dir.size() - 1;
  while (!name.empty() && IsPathSeparator(name.front())) name.remove_prefix(1);
  std::string joined(dir);
  if (!ends_with_separator) joined += kPathSeparator;
  joined += name;
  return joined;
}

std::string ExtractFilePath(std::string_view path) {
  std::size_t last = LastSeparator(path, IsSeparatorOrDrive);
  return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string ExtractFileName(std::string_view path) {
  std::size_t last = LastSeparator(path, IsSeparatorOrDrive);
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

}  // namespace win
