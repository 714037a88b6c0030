#include "replacing_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "file_descriptor.h"
#include "rewrite_journal.h"

namespace win {
namespace {

constexpr std::string_view kTemporaryMark = ".velmora-";
// How long a rewrite waits for another process's rewrite in place to end.
constexpr std::chrono::seconds kRewriteWait{10};

struct Split {
  std::string dir;  // ends with "/"
  std::string name;
};

Split SplitPath(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {"./", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The file a path leads to, through any chain of symbolic links; the path
// itself when it names no link (or a link to nothing yet).
std::string FollowLinks(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string out = real;
    std::free(real);
    return out;
  }
  return path;
}

std::string TemporaryPrefix(const Split& target) { return "." + target.name + std::string(kTemporaryMark); }

bool ProcessRuns(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// Removes the temporary file unless it was moved into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }
  void Placed() { path_.clear(); }

 private:
  std::string path_;
};

int CopyInto(int from, int to) {
  if (::lseek(from, 0, SEEK_SET) != 0) return errno;
  char buffer[1 << 16];
  off_t at = 0;
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::pwrite(to, buffer + done, static_cast<std::size_t>(n - done), at);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : ENOSPC;
      done += w;
      at += w;
    }
  }
  if (::ftruncate(to, at) != 0) return errno;
  return ::fsync(to) == 0 ? 0 : errno;
}

[[noreturn]] void Fail(ReplaceError::Reason reason, int error, const std::string& what) {
  throw ReplaceError(reason, error, what + ": " + std::strerror(error));
}

}  // namespace

int RemoveStaleTemporaryFiles(const std::string& path) {
  const Split target = SplitPath(FollowLinks(path));
  const std::string prefix = TemporaryPrefix(target);
  DIR* dir = ::opendir(target.dir.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.rfind(prefix, 0) != 0) continue;
    // ".NAME.velmora-PID-XXXXXX"
    const std::string rest(name.substr(prefix.size()));
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str() || *end != '-' || std::strlen(end + 1) != 6) continue;
    if (ProcessRuns(static_cast<pid_t>(pid))) continue;
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

bool RecoverInterruptedRewrite(const std::string& path, std::chrono::milliseconds wait) {
  return RollBackInterruptedRewrite(FollowLinks(path), wait);
}

void ReplaceFileContent(const std::string& path, const std::function<int(int fd)>& fill, bool fail_if_exists) {
  const std::string target_path = FollowLinks(path);
  const Split target = SplitPath(target_path);
  // An earlier rewrite in place that did not finish is rolled back first.
  RollBackInterruptedRewrite(target_path, kRewriteWait);

  struct stat old {};
  std::optional<struct stat> existing;
  if (::stat(target_path.c_str(), &old) == 0) {
    if (fail_if_exists) Fail(ReplaceError::Reason::Exists, EEXIST, "'" + path + "' exists");
    if (!S_ISREG(old.st_mode)) throw ReplaceError(ReplaceError::Reason::NotAFile, EINVAL, "'" + path + "' is not a file");
    if ((old.st_mode & 0222) == 0 || ::access(target_path.c_str(), W_OK) != 0)
      throw ReplaceError(ReplaceError::Reason::ReadOnly, EACCES, "'" + path + "' is read-only");
    existing = old;
  }

  RemoveStaleTemporaryFiles(target_path);
  std::string temp_name = target.dir + TemporaryPrefix(target) + std::to_string(::getpid()) + "-XXXXXX";
  FileDescriptor file(::mkostemp(temp_name.data(), O_CLOEXEC));
  if (file.get() < 0) Fail(ReplaceError::Reason::Io, errno, "cannot make a file beside '" + path + "'");
  TemporaryFile temp(temp_name);

  if (int error = fill(file.get())) Fail(ReplaceError::Reason::Io, error, "cannot write '" + path + "'");
  mode_t mode;
  if (existing) {
    mode = existing->st_mode & 07777;
    // Owner and group as before; an ordinary user may only keep the group.
    if (::fchown(file.get(), existing->st_uid, existing->st_gid) != 0 &&
        ::fchown(file.get(), static_cast<uid_t>(-1), existing->st_gid) != 0) {
      // Not even the group: the new file keeps the process's own.
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(file.get(), mode) != 0) Fail(ReplaceError::Reason::Io, errno, "cannot write '" + path + "'");

  if (existing && existing->st_nlink > 1) {
    // Other names share the file: write it in place from the finished copy,
    // its old content kept in a journal until the new one is synced (the
    // journal rolls the file back on every path that does not get there).
    FileDescriptor in_place(::open(target_path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (in_place.get() < 0) Fail(ReplaceError::Reason::Io, errno, "cannot write '" + path + "'");
    RewriteJournal journal;
    if (int error = journal.Begin(target_path, in_place.get()))
      Fail(ReplaceError::Reason::Io, error, "cannot keep the old content of '" + path + "' beside it");
    if (int error = CopyInto(file.get(), in_place.get()))
      Fail(ReplaceError::Reason::Io, error, "cannot write '" + path + "'");
    journal.Commit();
    if (int error = in_place.Close()) Fail(ReplaceError::Reason::Io, error, "cannot write '" + path + "'");
    return;
  }
  if (int error = file.Close()) Fail(ReplaceError::Reason::Io, error, "cannot write '" + path + "'");
  // With fail_if_exists, link() refuses a file made meanwhile; otherwise
  // rename() replaces the old file in one step.
  if (fail_if_exists) {
    if (::link(temp.path().c_str(), target_path.c_str()) != 0) {
      const int error = errno;
      Fail(error == EEXIST ? ReplaceError::Reason::Exists : ReplaceError::Reason::Io, error,
           "cannot write '" + path + "'");
    }
    return;
  }
  if (::rename(temp.path().c_str(), target_path.c_str()) != 0)
    Fail(ReplaceError::Reason::Io, errno, "cannot write '" + path + "'");
  temp.Placed();
}

}  // namespace win
