#pragma once
// An open file descriptor of the file system, closed when it goes out of
// scope (inside platform/win).
#include <unistd.h>

#include <cerrno>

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

}  // namespace win
