#pragma once
// The edit lock of a document, shared with the spreadsheet programs: the lock
// file ".~lock.NAME#" beside the document, in the format LibreOffice writes
// and reads (one line "NAME,USER,HOST,DD.MM.YYYY HH:MM,URL;", fields with
// "\" escaping ",", ";" and "\"). While one is there, LibreOffice opens the
// document read-only and says who holds it; this system does the same for a
// lock of LibreOffice's, and LibreOffice sees this system's locks as
// "velmora".
//
// A lock of this system is also held with flock() on the lock file for as
// long as it lasts. A lock file that names another program (LibreOffice keeps
// no flock on it) is held until that program (or the user) removes it. Any
// other lock file (this system's, or an empty or damaged one) is held exactly
// while a living process holds its flock: one left by a process that died
// (killed during a save) is stale and is taken over. The lock file's content
// never changes in place: a new one, written and locked, is linked or
// renamed into place, so it is never seen empty or half written.
//
//   win::DocumentLock lock = win::DocumentLock::Acquire(path);   // or throws DocumentInUse
//   ... read, change and save the document ...
//   // the lock file is removed when lock goes out of scope
//
// Paths are UTF-8 paths of the file system. A symbolic link is locked as
// the file it leads to.
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace win {

// Who holds a document's lock, as its lock file says.
struct LockOwner {
  std::string name;  // the user name set in the program (may be empty)
  std::string user;  // the login name
  std::string host;
  std::string time;  // when the lock was taken, "DD.MM.YYYY HH:MM"
  std::string url;   // the holder's profile URL; "velmora:PID" for this system
  // "NAME (USER@HOST, since TIME)", leaving out what the file does not say.
  std::string Describe() const;
  // A lock of this system (another run may hold it only briefly).
  bool IsThisSystem() const;
};

// The lock file's line for owner, and owner read back from one.
std::string FormatLockLine(const LockOwner& owner);
std::optional<LockOwner> ParseLockLine(std::string_view line);

// ".~lock.NAME#" beside the file that path leads to.
std::string LockFilePath(const std::string& path);

// Who holds a live lock on the file at path, if anyone: a lock of another
// program, or one of this system held by a running process (this one too).
std::optional<LockOwner> LockHolder(const std::string& path);

// The document is locked by someone else.
class DocumentInUse : public std::runtime_error {
 public:
  DocumentInUse(const std::string& path, LockOwner owner);
  const LockOwner& owner() const { return owner_; }

 private:
  LockOwner owner_;
};

// The lock could not be made (for instance, the folder cannot be written).
class LockFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DocumentLock {
 public:
  // How long a second writer of this system waits for the first by default.
  static constexpr std::chrono::milliseconds kDefaultWait{10000};

  // Takes the lock of the document at path. While another process of this
  // system holds it, waits up to wait for it; a lock of another program is
  // not waited for. Throws DocumentInUse when it stays held, LockFailed when
  // the lock file cannot be made.
  static DocumentLock Acquire(const std::string& path, std::chrono::milliseconds wait = kDefaultWait);

  DocumentLock(DocumentLock&& other) noexcept;
  DocumentLock& operator=(DocumentLock&& other) noexcept;
  DocumentLock(const DocumentLock&) = delete;
  DocumentLock& operator=(const DocumentLock&) = delete;
  // Removes the lock file and releases the lock.
  ~DocumentLock();

  const std::string& lock_file() const { return lock_file_; }

 private:
  DocumentLock(std::string lock_file, int fd) : lock_file_(std::move(lock_file)), fd_(fd) {}
  void Release() noexcept;

  std::string lock_file_;
  int fd_ = -1;
};

}  // namespace win
