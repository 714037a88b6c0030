// Files through the platform's file calls. A file is replaced by writing a
// temporary file beside it and moving that over it, so the target is either
// the old file or the whole new one.
#include <functional>
#include <string>

#include "platform/win/code_page.h"
#include "platform/win/path.h"
#include "platform/windows/windows_api.h"

namespace win {
namespace {

std::wstring WidePath(std::string_view ansi_path) {
  const std::u16string wide = AnsiToWide(ansi_path);
  return std::wstring(windows::Wide(wide.c_str()), wide.size());
}

DWORD Attributes(std::string_view ansi_path) { return ::GetFileAttributesW(WidePath(ansi_path).c_str()); }

// Owns a handle of the platform.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (Valid()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

// A temporary file beside target, filled by fill, then moved over target.
// On failure the temporary file is removed and the last error tells why.
bool ReplaceWith(const std::wstring& target, bool fail_if_exists, const std::function<bool(const std::wstring&)>& fill) {
  if (fail_if_exists && ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    ::SetLastError(ERROR_FILE_EXISTS);
    return false;
  }
  const std::wstring temporary = target + L".velmora-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
  if (!fill(temporary)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(temporary.c_str());
    ::SetLastError(error);
    return false;
  }
  const DWORD flags = (fail_if_exists ? 0 : MOVEFILE_REPLACE_EXISTING) | MOVEFILE_WRITE_THROUGH;
  if (!::MoveFileExW(temporary.c_str(), target.c_str(), flags)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(temporary.c_str());
    ::SetLastError(error);
    return false;
  }
  ::SetLastError(ERROR_SUCCESS);
  return true;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool FileExists(std::string_view ansi_path) {
  const DWORD attributes = Attributes(ansi_path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(std::string_view ansi_path) {
  const DWORD attributes = Attributes(ansi_path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFile(std::string_view ansi_path) { return ::DeleteFileW(WidePath(ansi_path).c_str()) != 0; }

bool CopyFile(std::string_view from_ansi, std::string_view to_ansi, bool fail_if_exists) {
  const std::wstring from = WidePath(from_ansi);
  return ReplaceWith(WidePath(to_ansi), fail_if_exists,
                     [&](const std::wstring& temporary) { return ::CopyFileW(from.c_str(), temporary.c_str(), FALSE); });
}

bool ReadFile(std::string_view ansi_path, std::string& content) {
  Handle file(::CreateFileW(WidePath(ansi_path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr)) return false;
    if (read == 0) break;
    bytes.append(buffer, read);
  }
  content = std::move(bytes);
  return true;
}

bool WriteFile(std::string_view ansi_path, std::string_view content) {
  return WriteFile(ansi_path, [&](const WritePiece& write) { write(content); });
}

bool WriteFile(std::string_view ansi_path, const std::function<void(const WritePiece& write)>& produce) {
  return ReplaceWith(WidePath(ansi_path), false, [&](const std::wstring& temporary) {
    Handle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
    if (!file.Valid()) return false;
    bool ok = true;
    produce([&](std::string_view piece) { return ok = ok && WriteAll(file.Get(), piece); });
    return ok && ::FlushFileBuffers(file.Get());
  });
}

}  // namespace win
