#pragma once
// How this system replaces a file's content: written to a temporary file
// beside it, then moved into place in one step, so the file is always either
// the old one or the whole new one (a crash or a full disk hits only the
// temporary file). The file stays what it was to everyone else:
// - a symbolic link is followed: the file it leads to is replaced, the link
//   stays a link;
// - the mode, owner and group are kept (owner and group as far as the
//   process may set them);
// - a file with other hard links is rewritten in place once the new content
//   is wholly written to the temporary file, so the links keep sharing it;
//   its old content is kept in a rollback journal beside it meanwhile
//   (rewrite_journal.h), so that there too a crash leaves the old file or
//   the new one: the next open rolls an interrupted rewrite back;
// - a read-only file is refused, as the spreadsheet refuses to save over it.
// The temporary file is named ".NAME.velmora-PID-XXXXXX"; one left by a
// process that no longer runs (killed during a save) is removed on the next
// replacing write of that file, and none is left on an error path.
//
// Paths are UTF-8 paths of the file system.
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace win {

class ReplaceError : public std::runtime_error {
 public:
  enum class Reason { Exists, ReadOnly, NotAFile, Io };
  ReplaceError(Reason reason, int error, const std::string& what)
      : std::runtime_error(what), reason_(reason), error_(error) {}
  Reason reason() const { return reason_; }
  // The errno value behind it.
  int error() const { return error_; }

 private:
  Reason reason_;
  int error_;
};

// Replaces the file at path (creates it when missing) by what fill writes to
// the descriptor it is given; fill returns 0 or an errno value. With
// fail_if_exists, an existing file is refused (ReplaceError::Reason::Exists),
// atomically. Throws ReplaceError; the file is then unchanged.
void ReplaceFileContent(const std::string& path, const std::function<int(int fd)>& fill,
                        bool fail_if_exists = false);

// The temporary files of replacing writes of path left by processes that no
// longer run; removes them and gives how many there were.
int RemoveStaleTemporaryFiles(const std::string& path);

// Rolls the file at path back to its old content when a rewrite in place of
// it was interrupted (its journal lies beside it), and removes the journal;
// waits up to wait for a rewrite that still runs. True when it rolled back.
// Every reader of such files calls it before reading.
bool RecoverInterruptedRewrite(const std::string& path,
                               std::chrono::milliseconds wait = std::chrono::seconds(10));

}  // namespace win
