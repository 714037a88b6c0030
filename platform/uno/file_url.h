#pragma once
// File names between this system's paths (UTF-8; a backslash taken as a
// folder separator, as the add-in writes them) and LibreOffice's file URLs.
#include <filesystem>
#include <string>

#include <osl/file.hxx>

#include "uno_text.h"

namespace lo {

// The file URL of the path, made absolute.
inline ::rtl::OUString FileUrl(std::string path) {
  for (auto& c : path)
    if (c == '\\') c = '/';
  ::rtl::OUString url;
  osl::FileBase::getFileURLFromSystemPath(
      Utf8ToOUString(std::filesystem::absolute(path).lexically_normal().string()), url);
  return url;
}

// The path of a file URL; the URL itself where it names no file.
inline std::string FilePath(const ::rtl::OUString& url) {
  ::rtl::OUString path;
  if (osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None)
    return ToUtf8(url);
  return ToUtf8(path);
}

}  // namespace lo
