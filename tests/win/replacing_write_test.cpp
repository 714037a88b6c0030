// The replacing write keeps the file what it was to everyone else: a link
// stays a link, mode, group and hard links stay, a read-only file is
// refused, and no temporary file is left behind (stale ones are removed). A
// file with hard links, rewritten in place, is the old or the new one after
// any kill: its journal rolls an interrupted rewrite back.
#include "platform/win/replacing_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/win/rewrite_journal.h"

namespace {

namespace fs = std::filesystem;

class ReplacingWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmora-replace-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = (dir_ / "return.xlsx").string();
    std::ofstream(file_) << "old";
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const std::string& path, const std::string& text) {
    win::ReplaceFileContent(path, [&](int fd) {
      return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : EIO;
    });
  }
  int EntriesInDir() const { return static_cast<int>(std::distance(fs::directory_iterator(dir_), {})); }

  fs::path dir_;
  std::string file_;
};

TEST_F(ReplacingWriteTest, ALinkStaysALinkAndItsTargetGetsTheContent) {
  const fs::path link = dir_ / "link.xlsx";
  fs::create_symlink("return.xlsx", link);
  Write(link.string(), "new");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Read(file_), "new");
  EXPECT_EQ(EntriesInDir(), 2);
}

TEST_F(ReplacingWriteTest, ModeGroupAndHardLinksAreKept) {
  ::chmod(file_.c_str(), 0640);
  const fs::path second = dir_ / "second-name.xlsx";
  fs::create_hard_link(file_, second);
  struct stat before {};
  ::stat(file_.c_str(), &before);
  Write(file_, "new, longer content");
  struct stat after {};
  ::stat(file_.c_str(), &after);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Read(second), "new, longer content");
  Write(file_, "short");
  EXPECT_EQ(Read(second), "short");
  EXPECT_EQ(EntriesInDir(), 2);
}

TEST_F(ReplacingWriteTest, OwnerIsKeptWhenThePlatformAllowsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  ::chown(file_.c_str(), 1234, 5678);
  Write(file_, "new");
  struct stat after {};
  ::stat(file_.c_str(), &after);
  EXPECT_EQ(after.st_uid, 1234u);
  EXPECT_EQ(after.st_gid, 5678u);
}

TEST_F(ReplacingWriteTest, AReadOnlyFileIsRefusedEvenForRoot) {
  ::chmod(file_.c_str(), 0444);
  try {
    Write(file_, "new");
    FAIL() << "written";
  } catch (const win::ReplaceError& e) {
    EXPECT_EQ(e.reason(), win::ReplaceError::Reason::ReadOnly);
  }
  EXPECT_EQ(Read(file_), "old");
  EXPECT_EQ(EntriesInDir(), 1);
}

TEST_F(ReplacingWriteTest, AFailedWriteLeavesTheFileAndNoTemporaryFile) {
  EXPECT_THROW(win::ReplaceFileContent(file_, [](int) { return ENOSPC; }), win::ReplaceError);
  EXPECT_EQ(Read(file_), "old");
  EXPECT_EQ(EntriesInDir(), 1);
  // Refused atomically when asked not to replace.
  try {
    win::ReplaceFileContent(file_, [](int) { return 0; }, true);
    FAIL() << "replaced";
  } catch (const win::ReplaceError& e) {
    EXPECT_EQ(e.reason(), win::ReplaceError::Reason::Exists);
  }
  EXPECT_EQ(EntriesInDir(), 1);
}

TEST_F(ReplacingWriteTest, TemporaryFilesOfDeadProcessesAreRemovedOnTheNextWrite) {
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  const std::string stale = (dir_ / (".return.xlsx.velmora-" + std::to_string(dead) + "-a1B2c3")).string();
  const std::string running = (dir_ / (".return.xlsx.velmora-" + std::to_string(::getppid()) + "-a1B2c3")).string();
  const std::string other = (dir_ / ".other.xlsx.velmora-1-a1B2c3").string();
  for (const std::string& path : {stale, running, other}) std::ofstream(path) << "partial";
  Write(file_, "new");
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(running));  // perhaps a save under way
  EXPECT_TRUE(fs::exists(other));    // another file's
  EXPECT_EQ(Read(file_), "new");
}

// A rewrite in place killed after its journal was made: the file is half
// new; the next open rolls it back, keeping the hard link.
TEST_F(ReplacingWriteTest, AnInterruptedRewriteInPlaceIsRolledBack) {
  const std::string old_content(100000, 'o');
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << old_content;
  const fs::path second = dir_ / "second-name.xlsx";
  fs::create_hard_link(file_, second);
  EXPECT_FALSE(win::RecoverInterruptedRewrite(file_));  // nothing to roll back

  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(file_.c_str(), O_RDWR);
    win::RewriteJournal journal;
    if (journal.Begin(file_, fd) != 0) ::_exit(1);
    const std::string half(30000, 'n');
    (void)!::pwrite(fd, half.data(), half.size(), 0);
    ::_exit(0);  // killed: neither the commit nor the roll back of the destructor
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(fs::exists(win::JournalPath(file_)));
  EXPECT_NE(Read(file_), old_content);
  EXPECT_TRUE(win::RecoverInterruptedRewrite(second.string()) || win::RecoverInterruptedRewrite(file_));
  EXPECT_EQ(Read(file_), old_content);
  EXPECT_EQ(Read(second), old_content);
  EXPECT_FALSE(fs::exists(win::JournalPath(file_)));
  // The next write goes through as usual.
  Write(file_, "new");
  EXPECT_EQ(Read(second), "new");
  EXPECT_EQ(EntriesInDir(), 2);
}

TEST_F(ReplacingWriteTest, ARewriteThatStillRunsIsWaitedForNotRolledBack) {
  const fs::path second = dir_ / "second-name.xlsx";
  fs::create_hard_link(file_, second);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(file_.c_str(), O_RDWR);
    win::RewriteJournal journal;
    if (journal.Begin(file_, fd) != 0) ::_exit(1);
    (void)!::pwrite(fd, "NEW", 3, 0);
    char c = 'x';
    (void)!::write(ready[1], &c, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    (void)!::fsync(fd);
    journal.Commit();
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_FALSE(win::RecoverInterruptedRewrite(file_, std::chrono::milliseconds(20)));  // still running
  EXPECT_EQ(Read(file_), "NEW");
  EXPECT_FALSE(win::RecoverInterruptedRewrite(file_));  // waits for it: done, nothing to roll back
  EXPECT_EQ(Read(second), "NEW");
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

// Saves of a file with a second hard link, killed at random moments: after
// every kill, and the roll back of the next open, the file is the old one or
// the whole new one and still shared by both names. Many kills land while
// the file is being rewritten in place (its journal is there).
TEST_F(ReplacingWriteTest, KillsDuringARewriteInPlaceLeaveTheOldOrTheNewFile) {
  const std::string a(4 << 20, 'a'), b(3 << 20, 'b');
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << a;
  const fs::path second = dir_ / "second-name.xlsx";
  fs::create_hard_link(file_, second);
  auto save = [&](const std::string& text) {
    win::ReplaceFileContent(file_, [&](int fd) {
      for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return EIO;
        done += static_cast<std::size_t>(n);
      }
      return 0;
    });
  };
  // How long one save takes here.
  const auto start = std::chrono::steady_clock::now();
  save(b);
  save(a);
  const auto cycle = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

  // Every other run is killed as the file itself begins to be written
  // (inotify tells, nothing spins): in the middle of the rewrite in place.
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_MODIFY), 0);
  const std::string name = fs::path(file_).filename().string();
  std::srand(static_cast<unsigned>(::getpid()));
  int runs = 0, inside = 0, torn = 0;
  for (; runs < 400 && (runs < 40 || inside < 20 || torn < 5); ++runs) {
    char events[8192];
    while (::read(watch, events, sizeof events) > 0) {
    }
    const pid_t child = ::fork();
    if (child == 0) {
      for (int i = 0;; ++i) save(i % 2 ? a : b);
    }
    if (runs % 2) {
      std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % (cycle.count() + 1)));
    } else {
      for (bool seen = false; !seen;) {
        pollfd wait{watch, POLLIN, 0};
        if (::poll(&wait, 1, 2000) <= 0) break;
        for (ssize_t n = ::read(watch, events, sizeof events), at = 0; n > 0 && at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(events + at);
          seen |= event->len && name == event->name;
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 500));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const std::string now = Read(file_);
    if (fs::exists(win::JournalPath(file_))) ++inside;
    if (now != a && now != b) ++torn;
    win::RecoverInterruptedRewrite(file_);
    const std::string after = Read(file_);
    ASSERT_TRUE(after == a || after == b) << "run " << runs << ": " << after.size() << " bytes, neither old nor new";
    ASSERT_EQ(fs::hard_link_count(file_), 2u);
    ASSERT_TRUE(fs::equivalent(file_, second));
    ASSERT_FALSE(fs::exists(win::JournalPath(file_)));
  }
  ::close(watch);
  std::cout << runs << " kills, " << inside << " inside a rewrite in place, " << torn
            << " with the file half written\n";
  EXPECT_GE(inside, 20);
  EXPECT_GE(torn, 3);
  // The temporary files of the killed saves go with the next save.
  save(a);
  EXPECT_EQ(EntriesInDir(), 2);
}

}  // namespace
