#pragma once
// The rollback journal of a file rewritten in place (inside platform/win).
// A file with other hard links is rewritten in place, as a rename would part
// it from them; so that a crash leaves the old file or the whole new one,
// the old content is kept beside it first, as ".velmora-journal-INODE" (by
// the file's inode, so that the file's other names in that folder find it
// too): written whole with a trailer that says so and which file it belongs
// to, synced, and only then given its name. The journal is removed after the last byte written in place is
// synced. A journal found later (the rewrite was killed, or the power went)
// rolls the file back. While a rewrite runs it holds its journal with
// flock(), so a reader waits for it instead of reading a half-written file
// or rolling back a rewrite that is still going on.
//
// Used by one thread at a time per file; files of other processes are
// coordinated through the flock.
#include <chrono>
#include <string>

namespace win {

class RewriteJournal {
 public:
  // Keeps the old content of the file open for writing as fd (its path:
  // path, all links resolved) in a journal beside it. Returns 0 or an errno
  // value (the file is then untouched).
  int Begin(const std::string& path, int fd);
  // The new content is in place and synced: the journal goes.
  void Commit();
  // Not committed: the old content is written back and the journal goes
  // (it stays, for the next open, when that fails too).
  ~RewriteJournal();

  RewriteJournal() = default;
  RewriteJournal(const RewriteJournal&) = delete;
  RewriteJournal& operator=(const RewriteJournal&) = delete;

 private:
  std::string path_, journal_;
  int file_ = -1, journal_fd_ = -1;
};

// ".velmora-journal-INODE" beside the file at path (links resolved); empty
// when there is no such file.
std::string JournalPath(const std::string& path);

// Rolls the file at path (links resolved) back when a journal of an
// interrupted rewrite lies beside it, and removes the journal; waits up to
// wait for a rewrite that still runs. True when it rolled the file back.
bool RollBackInterruptedRewrite(const std::string& path, std::chrono::milliseconds wait);

}  // namespace win
