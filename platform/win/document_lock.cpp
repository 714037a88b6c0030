#include "document_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

#include "file_descriptor.h"

namespace win {
namespace {

constexpr std::string_view kLockPrefix = ".~lock.";
constexpr std::string_view kOwnUrlPrefix = "velmora:";
constexpr std::size_t kMaxLockFileSize = 4096;

std::string Escaped(std::string_view field) {
  std::string out;
  for (char c : field) {
    if (c == ',' || c == ';' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string LoginName() {
  if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
  if (const char* user = std::getenv("USER")) return user;
  return std::to_string(::geteuid());
}

std::string HostName() {
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return "localhost";
  return host;
}

std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local);
  return text;
}

LockOwner OwnLock() {
  return {"velmora", LoginName(), HostName(), Now(), std::string(kOwnUrlPrefix) + std::to_string(::getpid())};
}

// A lock file that names another program (a whole line whose URL is not
// this system's) is held until that program removes it: LibreOffice keeps no
// lock on the file it writes. Anything else (this system's line, an empty or
// damaged file) is held exactly while a process holds its flock().
bool NamesAnotherProgram(const std::optional<LockOwner>& named) { return named && !named->IsThisSystem(); }

// The whole (small) file behind fd, from its start.
std::string ReadLockFile(int fd) {
  std::string content(kMaxLockFileSize, '\0');
  ssize_t n;
  do n = ::pread(fd, content.data(), content.size(), 0);
  while (n < 0 && errno == EINTR);
  content.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return content;
}

// The owner the lock file behind fd names, if it names one.
std::optional<LockOwner> OwnerIn(int fd) { return ParseLockLine(ReadLockFile(fd)); }

// Writes text into a new, empty file.
bool WriteWhole(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The document's path with the links leading to it resolved, so every name of
// one file has one lock. A file not yet made is locked beside its name.
std::string ResolvedPath(const std::string& path) {
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string out = real;
    std::free(real);
    return out;
  }
  return path;
}

enum class Attempt { Taken, HeldByAnotherRun, HeldByOther, Retry };

// An unnamed file in the lock file's folder (O_TMPFILE): a run killed before
// it is linked into place leaves nothing behind. -1 where the file system
// has no unnamed files, or no /proc to link one by.
int OpenUnnamedFile(const std::string& lock_file) {
  if (::access("/proc/self/fd", X_OK) != 0) return -1;
  const std::size_t slash = lock_file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : lock_file.substr(0, slash);
  return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// Gives the file a name; fails with EEXIST when the name is taken.
bool LinkIntoPlace(int fd, const std::string& temp, const std::string& lock_file) {
  if (temp.empty())
    return ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd)).c_str(), AT_FDCWD,
                    lock_file.c_str(), AT_SYMLINK_FOLLOW) == 0;
  return ::link(temp.c_str(), lock_file.c_str()) == 0;
}

// Creates the lock file with its line already written and locked: it is made
// without a name (or under another one) and linked into place, so no one ever
// sees it empty.
// The named temporary files of lock files (".~lock.NAME#.XXXXXX") that no
// process holds: left by a run killed while it made one.
void RemoveStaleTemporaries(const std::string& lock_file) {
  const std::size_t slash = lock_file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : lock_file.substr(0, slash);
  const std::string prefix = lock_file.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.rfind(prefix, 0) != 0) continue;
    const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

// A named temporary lock file beside lock_file holding this process's line,
// locked; -1 with errno when it cannot be made.
int NamedLockFile(const std::string& lock_file, std::string& name) {
  name = lock_file + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && WriteWhole(fd, FormatLockLine(OwnLock()))) return fd;
  const int error = errno;
  ::unlink(name.c_str());
  ::close(fd);
  errno = error;
  return -1;
}

Attempt CreateLockFile(const std::string& lock_file, int& fd_out) {
  std::string temp;
  int fd = OpenUnnamedFile(lock_file);
  if (fd < 0) {
    temp = lock_file + ".XXXXXX";
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
  }
  if (fd < 0) throw LockFailed("cannot make the lock file " + lock_file + ": " + std::strerror(errno));
  const bool ready = WriteWhole(fd, FormatLockLine(OwnLock())) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  const int error = errno;
  const bool linked = ready && LinkIntoPlace(fd, temp, lock_file);
  const int link_error = errno;
  if (!temp.empty()) ::unlink(temp.c_str());
  if (linked) {
    fd_out = fd;
    return Attempt::Taken;
  }
  ::close(fd);
  if (!ready) throw LockFailed("cannot write the lock file " + lock_file + ": " + std::strerror(error));
  if (link_error == EEXIST) return Attempt::Retry;
  throw LockFailed("cannot make the lock file " + lock_file + ": " + std::strerror(link_error));
}

// One try at the lock file that exists. A stale one is taken over: a new
// lock file, written and locked, is renamed over it while the stale one is
// held, so the lock file's content changes in one step and no one else
// takes the stale one meanwhile.
Attempt TakeOver(const std::string& lock_file, int& fd_out, LockOwner& owner) {
  int fd = ::open(lock_file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Attempt::Retry;
    throw LockFailed("cannot open the lock file " + lock_file + ": " + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw LockFailed("the lock file " + lock_file + " is not a file");
  }
  const std::optional<LockOwner> named = OwnerIn(fd);
  owner = named.value_or(LockOwner{});
  if (NamesAnotherProgram(named)) {
    ::close(fd);
    return Attempt::HeldByOther;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return Attempt::HeldByAnotherRun;
  }
  // The holder may have removed the file between our open and our flock.
  if (!StillNamed(fd, lock_file)) {
    ::close(fd);
    return Attempt::Retry;
  }
  RemoveStaleTemporaries(lock_file);
  std::string temp;
  const int fresh = NamedLockFile(lock_file, temp);
  if (fresh < 0) {
    const int error = errno;
    ::close(fd);
    throw LockFailed("cannot make the lock file " + lock_file + ": " + std::strerror(error));
  }
  if (::rename(temp.c_str(), lock_file.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    ::close(fresh);
    ::close(fd);
    throw LockFailed("cannot make the lock file " + lock_file + ": " + std::strerror(error));
  }
  ::close(fd);
  fd_out = fresh;
  return Attempt::Taken;
}

}  // namespace

bool LockOwner::IsThisSystem() const { return url.rfind(kOwnUrlPrefix, 0) == 0; }

std::string LockOwner::Describe() const {
  std::string who = !name.empty() ? name : !user.empty() ? user : "an unknown user";
  std::string details;
  if (!user.empty()) details = user + (host.empty() ? "" : "@" + host);
  if (!time.empty()) details += (details.empty() ? "" : ", ") + std::string("since ") + time;
  return details.empty() ? who : who + " (" + details + ")";
}

std::string FormatLockLine(const LockOwner& owner) {
  return Escaped(owner.name) + "," + Escaped(owner.user) + "," + Escaped(owner.host) + "," + Escaped(owner.time) +
         "," + Escaped(owner.url) + ";";
}

std::optional<LockOwner> ParseLockLine(std::string_view line) {
  std::vector<std::string> fields(1);
  bool ended = false;
  for (std::size_t i = 0; i < line.size() && !ended; ++i) {
    const char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      fields.back() += line[++i];
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == ';') {
      ended = true;
    } else {
      fields.back() += c;
    }
  }
  if (!ended || fields.size() < 5) return std::nullopt;
  return LockOwner{fields[0], fields[1], fields[2], fields[3], fields[4]};
}

std::string LockFilePath(const std::string& path) {
  const std::string resolved = ResolvedPath(path);
  const std::size_t slash = resolved.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : resolved.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
  return dir + std::string(kLockPrefix) + name + "#";
}

std::optional<LockOwner> LockHolder(const std::string& path) {
  const std::string lock_file = LockFilePath(path);
  int fd = ::open(lock_file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const std::optional<LockOwner> named = OwnerIn(fd);
  const bool live = NamesAnotherProgram(named) || ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  ::close(fd);
  if (!live) return std::nullopt;
  return named.value_or(LockOwner{});
}

DocumentInUse::DocumentInUse(const std::string& path, LockOwner owner)
    : std::runtime_error("'" + path + "' is locked for editing by " + owner.Describe() + " (lock file " +
                         LockFilePath(path) + ")"),
      owner_(std::move(owner)) {}

DocumentLock DocumentLock::Acquire(const std::string& path, std::chrono::milliseconds wait) {
  const std::string lock_file = LockFilePath(path);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int fd = -1;
    LockOwner owner;
    Attempt attempt = CreateLockFile(lock_file, fd);
    if (attempt == Attempt::Retry) attempt = TakeOver(lock_file, fd, owner);
    switch (attempt) {
      case Attempt::Taken:
        return DocumentLock(lock_file, fd);
      case Attempt::HeldByOther:
        throw DocumentInUse(path, owner);
      case Attempt::HeldByAnotherRun:
        // Held by this very process (the document is open twice): waiting
        // cannot help.
        if (owner.url == OwnLock().url || std::chrono::steady_clock::now() >= deadline)
          throw DocumentInUse(path, owner);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        break;
      case Attempt::Retry:
        break;
    }
  }
}

DocumentLock::DocumentLock(DocumentLock&& other) noexcept
    : lock_file_(std::move(other.lock_file_)), fd_(std::exchange(other.fd_, -1)) {}

DocumentLock& DocumentLock::operator=(DocumentLock&& other) noexcept {
  if (this != &other) {
    Release();
    lock_file_ = std::move(other.lock_file_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DocumentLock::~DocumentLock() { Release(); }

void DocumentLock::Release() noexcept {
  if (fd_ < 0) return;
  // Removed while still held, so no one takes over a file about to go.
  if (StillNamed(fd_, lock_file_)) ::unlink(lock_file_.c_str());
  ::close(fd_);
  fd_ = -1;
}

}  // namespace win
