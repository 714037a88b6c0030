#pragma once
// An open file descriptor of the file system, closed when it goes out of
// scope (inside platform/win).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace win {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes it now: 0, or the errno value of a failed close (for a file
  // written, the last chance to hear of a failed write).
  int Close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// True when path still names the file open as fd (it was not removed or
// replaced since it was opened).
inline bool StillNamed(int fd, const std::string& path) {
  struct stat by_fd {}, by_path {};
  return ::fstat(fd, &by_fd) == 0 && ::lstat(path.c_str(), &by_path) == 0 && by_fd.st_dev == by_path.st_dev &&
         by_fd.st_ino == by_path.st_ino;
}

}  // namespace win
