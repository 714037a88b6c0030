// Files of the file system under the system's paths: whether they exist,
// reading, the replacing write behind copying and writing, deleting.
#include "path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "code_page.h"
#include "document_lock.h"
#include "file_descriptor.h"
#include "replacing_write.h"
#include "last_error.h"

namespace win {
namespace {

unsigned ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

void SetErrnoError(int error, const std::string& what) {
  SetLastError(ErrorFromErrno(error), what + ": " + std::strerror(error));
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool FileExists(std::string_view ansi_path) {
  struct stat st {};
  return ::stat(ToSystemPath(ansi_path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view ansi_path) {
  struct stat st {};
  return ::stat(ToSystemPath(ansi_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(std::string_view ansi_path) {
  if (::unlink(ToSystemPath(ansi_path).c_str()) != 0) {
    SetErrnoError(errno, "cannot delete " + ToSystemPath(ansi_path));
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

namespace {

// Replaces target through fill (ReplacingWrite's rules), unless the
// document is open: while a lock is held on it, the platform's file copy
// fails with a sharing violation, and so does this one.
bool ReplaceFile(const std::string& target, bool fail_if_exists, const std::function<int(int fd)>& fill,
                 const std::string& what) {
  if (std::optional<LockOwner> holder = LockHolder(target)) {
    SetLastError(ERROR_SHARING_VIOLATION, what + ": the file is open, locked for editing by " + holder->Describe());
    return false;
  }
  try {
    ReplaceFileContent(target, fill, fail_if_exists);
  } catch (const ReplaceError& error) {
    switch (error.reason()) {
      case ReplaceError::Reason::Exists:
        SetLastError(ERROR_FILE_EXISTS, target + " exists");
        break;
      case ReplaceError::Reason::ReadOnly:
        SetLastError(ERROR_ACCESS_DENIED, what + ": " + target + " is read-only");
        break;
      default:
        SetErrnoError(error.error(), what);
    }
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace

bool CopyFile(std::string_view from_ansi, std::string_view to_ansi, bool fail_if_exists) {
  const std::string from = ToSystemPath(from_ansi);
  const std::string to = ToSystemPath(to_ansi);
  FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.get() < 0) {
    SetErrnoError(errno, "cannot open " + from);
    return false;
  }
  struct stat st {};
  if (::fstat(source.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED, from + " is not a file");
    return false;
  }
  auto copy = [&](int target) {
    char buffer[1 << 16];
    for (;;) {
      ssize_t n = ::read(source.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return 0;
      if (!WriteAll(target, buffer, static_cast<std::size_t>(n))) return errno ? errno : EIO;
    }
  };
  return ReplaceFile(to, fail_if_exists, copy, "cannot copy " + from + " to " + to);
}

bool ReadFile(std::string_view ansi_path, std::string& content) {
  const std::string path = ToSystemPath(ansi_path);
  RecoverInterruptedRewrite(path);
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (file.get() < 0 || ::fstat(file.get(), &st) != 0) {
    SetErrnoError(errno, "cannot open " + path);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED, path + " is not a file");
    return false;
  }
  std::string read;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetErrnoError(errno, "cannot read " + path);
      return false;
    }
    if (n == 0) break;
    read.append(buffer, static_cast<std::size_t>(n));
  }
  content = std::move(read);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool WriteFile(std::string_view ansi_path, std::string_view content) {
  const std::string path = ToSystemPath(ansi_path);
  auto write = [&](int fd) {
    return WriteAll(fd, content.data(), content.size()) ? 0 : (errno ? errno : EIO);
  };
  return ReplaceFile(path, false, write, "cannot write " + path);
}

bool WriteFile(std::string_view ansi_path, const std::function<void(const WritePiece& write)>& produce) {
  const std::string path = ToSystemPath(ansi_path);
  auto write = [&](int fd) {
    int error = 0;
    produce([&](std::string_view piece) {
      if (error == 0 && !WriteAll(fd, piece.data(), piece.size())) error = errno ? errno : EIO;
      return error == 0;
    });
    return error;
  };
  return ReplaceFile(path, false, write, "cannot write " + path);
}

}  // namespace win
