#include "rewrite_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "file_descriptor.h"

namespace win {
namespace {

// The trailer of a complete journal, after the old content: this mark, the
// old content's length, and which file it belongs to (device, inode and
// birth time, 0 where the file system keeps none), each 8 bytes, least
// significant first.
constexpr char kMark[8] = {'V', 'L', 'M', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kTrailerSize = 48;

// Which file a journal belongs to: an inode reused by another file after
// this one was deleted has another birth time.
struct Identity {
  std::uint64_t device = 0, inode = 0, birth_sec = 0, birth_nsec = 0;
  bool operator==(const Identity&) const = default;
};

bool IdentityOf(int fd, Identity& out) {
  struct statx st {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0) return false;
  out.device = (std::uint64_t{st.stx_dev_major} << 32) | st.stx_dev_minor;
  out.inode = st.stx_ino;
  if (st.stx_mask & STATX_BTIME) {
    out.birth_sec = static_cast<std::uint64_t>(st.stx_btime.tv_sec);
    out.birth_nsec = st.stx_btime.tv_nsec;
  }
  return true;
}

void Put64(unsigned char* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}
std::uint64_t Get64(const unsigned char* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | at[i];
  return value;
}
// Restore's answer for a journal without its trailer: it was never finished,
// so the file was never touched.
constexpr int kUnfinished = -1;
constexpr char kJournalPrefix[] = ".velmora-journal-";

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

int WriteAll(int fd, const char* data, std::size_t size, off_t at) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// The first length bytes of from, copied to the start of to.
int CopyStart(int from, int to, off_t length) {
  char buffer[1 << 16];
  for (off_t at = 0; at < length;) {
    const ssize_t n = ::pread(from, buffer, static_cast<std::size_t>(std::min<off_t>(length - at, sizeof buffer)), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // shorter than it said
    if (int error = WriteAll(to, buffer, static_cast<std::size_t>(n), at)) return error;
    at += n;
  }
  return 0;
}

int SyncFolder(const std::string& path) {
  FileDescriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return errno;
  return ::fsync(folder.get()) == 0 ? 0 : errno;
}

// The old content of a complete journal of this file written back over it:
// 0, kUnfinished (no whole journal, or another file's), or an errno value.
int Restore(int journal, int file) {
  struct stat st {};
  if (::fstat(journal, &st) != 0) return errno;
  if (static_cast<std::size_t>(st.st_size) < kTrailerSize) return kUnfinished;
  unsigned char trailer[kTrailerSize];
  if (::pread(journal, trailer, kTrailerSize, st.st_size - static_cast<off_t>(kTrailerSize)) !=
      static_cast<ssize_t>(kTrailerSize))
    return EIO;
  const std::uint64_t length = Get64(trailer + 8);
  const Identity recorded{Get64(trailer + 16), Get64(trailer + 24), Get64(trailer + 32), Get64(trailer + 40)};
  Identity now;
  if (!IdentityOf(file, now)) return errno;
  if (std::memcmp(trailer, kMark, sizeof kMark) != 0 ||
      length != static_cast<std::uint64_t>(st.st_size) - kTrailerSize || !(recorded == now))
    return kUnfinished;
  if (int error = CopyStart(journal, file, static_cast<off_t>(length))) return error;
  if (::ftruncate(file, static_cast<off_t>(length)) != 0) return errno;
  return ::fsync(file) == 0 ? 0 : errno;
}

}  // namespace

std::string JournalPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  const std::size_t slash = path.find_last_of('/');
  return path.substr(0, slash == std::string::npos ? 0 : slash + 1) + kJournalPrefix +
         std::to_string(st.st_ino);
}

int RewriteJournal::Begin(const std::string& path, int fd) {
  const std::string journal = JournalPath(path);
  if (journal.empty()) return errno;
  // Written under a temporary name of the file's replacing writes (removed
  // as one when its process is gone) and named only when whole.
  const std::size_t slash = path.find_last_of('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  std::string temp = path.substr(0, name) + "." + path.substr(name) + ".velmora-" + std::to_string(::getpid()) +
                     "-XXXXXX";
  const int temp_fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (temp_fd < 0) return errno;
  struct stat st {};
  Identity identity;
  unsigned char trailer[kTrailerSize];
  int error = ::flock(temp_fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || !IdentityOf(fd, identity) ? errno : 0;
  if (!error) error = CopyStart(fd, temp_fd, st.st_size);
  if (!error) {
    std::memcpy(trailer, kMark, sizeof kMark);
    Put64(trailer + 8, static_cast<std::uint64_t>(st.st_size));
    Put64(trailer + 16, identity.device);
    Put64(trailer + 24, identity.inode);
    Put64(trailer + 32, identity.birth_sec);
    Put64(trailer + 40, identity.birth_nsec);
    error = WriteAll(temp_fd, reinterpret_cast<const char*>(trailer), kTrailerSize, st.st_size);
  }
  if (!error && ::fsync(temp_fd) != 0) error = errno;
  if (!error && ::link(temp.c_str(), journal.c_str()) != 0) error = errno;
  ::unlink(temp.c_str());
  if (!error) error = SyncFolder(path);
  if (error) {
    ::close(temp_fd);
    return error;
  }
  path_ = path;
  journal_ = journal;
  file_ = fd;
  journal_fd_ = temp_fd;
  return 0;
}

void RewriteJournal::Commit() {
  if (journal_fd_ < 0) return;
  // Removed while still held, so no one rolls back a finished rewrite.
  ::unlink(journal_.c_str());
  (void)SyncFolder(path_);
  ::close(journal_fd_);
  journal_fd_ = -1;
}

RewriteJournal::~RewriteJournal() {
  if (journal_fd_ < 0) return;
  if (Restore(journal_fd_, file_) == 0) ::unlink(journal_.c_str());
  ::close(journal_fd_);
}

bool RollBackInterruptedRewrite(const std::string& path, std::chrono::milliseconds wait) {
  const std::string journal = JournalPath(path);
  if (journal.empty()) return false;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    FileDescriptor held(::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (held.get() < 0) return false;
    if (::flock(held.get(), LOCK_EX | LOCK_NB) != 0) {
      // A rewrite still runs.
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (!StillNamed(held.get(), journal)) continue;  // finished meanwhile: look again
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) return false;
    const int result = Restore(held.get(), file.get());
    if (result != 0 && result != kUnfinished) return false;
    ::unlink(journal.c_str());
    (void)SyncFolder(path);
    return result == 0;
  }
}

}  // namespace win
