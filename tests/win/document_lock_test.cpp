// The edit lock shared with the spreadsheet programs: its line, the locks of
// another program, a second writer of this system, and a stale lock left by
// a process that died.
#include "platform/win/document_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/win/last_error.h"
#include "platform/win/path.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DocumentLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmora-lock-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    doc_ = (dir_ / "return.xlsx").string();
    std::ofstream(doc_) << "figures";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string LockFile() const { return (dir_ / ".~lock.return.xlsx#").string(); }
  void WriteLockFile(const std::string& line) const { std::ofstream(LockFile(), std::ios::binary) << line; }
  std::string ReadLockFile() const {
    std::ifstream in(LockFile(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  std::string doc_;
};

TEST(LockLine, ReadsAndWritesTheSpreadsheetFormat) {
  // As LibreOffice 7.4 writes it (no line end), and with escaped fields.
  std::optional<win::LockOwner> office = win::ParseLockLine(",root,vm,13.12.2026 04:44,file:///tmp/prof;");
  ASSERT_TRUE(office);
  EXPECT_EQ(office->name, "");
  EXPECT_EQ(office->user, "root");
  EXPECT_EQ(office->host, "vm");
  EXPECT_EQ(office->time, "13.12.2026 04:44");
  EXPECT_EQ(office->url, "file:///tmp/prof");
  EXPECT_EQ(office->Describe(), "root (root@vm, since 13.12.2026 04:44)");

  const win::LockOwner odd{"王丽, 会计", "wl;x", "h\\1", "01.02.2026 03:04", "velmora:12"};
  EXPECT_EQ(win::FormatLockLine(odd), "王丽\\, 会计,wl\\;x,h\\\\1,01.02.2026 03:04,velmora:12;");
  std::optional<win::LockOwner> back = win::ParseLockLine(win::FormatLockLine(odd));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, odd.name);
  EXPECT_EQ(back->user, odd.user);
  EXPECT_EQ(back->host, odd.host);
  EXPECT_EQ(back->url, odd.url);

  for (const char* damaged : {"", "a,b,c", ",root,vm,13.12.2026 04:44,file:///tmp/prof"})
    EXPECT_FALSE(win::ParseLockLine(damaged)) << damaged;
}

TEST_F(DocumentLockTest, IsTheSpreadsheetsLockFileAndGoesWithTheLock) {
  {
    win::DocumentLock lock = win::DocumentLock::Acquire(doc_);
    EXPECT_EQ(lock.lock_file(), LockFile());
    std::optional<win::LockOwner> mine = win::ParseLockLine(ReadLockFile());
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->name, "velmora");
    EXPECT_EQ(mine->url, "velmora:" + std::to_string(::getpid()));
    // Held by this process: a copy over the file is refused as over an open one.
    std::optional<win::LockOwner> holder = win::LockHolder(doc_);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->name, "velmora");
    // Taken again by the same process: refused at once, not waited for.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(win::DocumentLock::Acquire(doc_, 5s), win::DocumentInUse);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  }
  EXPECT_FALSE(fs::exists(LockFile()));
  EXPECT_FALSE(win::LockHolder(doc_));
}

TEST_F(DocumentLockTest, ALockOfAnotherProgramIsRefusedAtOnceNamingItsOwner) {
  WriteLockFile("Wang Li,wangli,office-pc,13.12.2026 04:44,file:///home/wangli/.config/libreoffice/4;");
  const auto start = std::chrono::steady_clock::now();
  try {
    win::DocumentLock::Acquire(doc_);
    FAIL() << "the lock was taken";
  } catch (const win::DocumentInUse& in_use) {
    EXPECT_EQ(in_use.owner().user, "wangli");
    EXPECT_NE(std::string(in_use.what()).find("locked for editing by Wang Li (wangli@office-pc"), std::string::npos)
        << in_use.what();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_NE(ReadLockFile().find("wangli"), std::string::npos);  // left as it was

  // The platform's copy and write fail as on a file open elsewhere.
  EXPECT_FALSE(win::WriteFile(doc_, "other"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
  EXPECT_NE(win::GetLastErrorText().find("wangli"), std::string::npos);
}

TEST_F(DocumentLockTest, ASecondWriterWaitsForTheFirstOrGivesUp) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    win::DocumentLock lock = win::DocumentLock::Acquire(doc_);
    char c = 'x';
    (void)!::write(ready[1], &c, 1);
    std::this_thread::sleep_for(400ms);
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_THROW(win::DocumentLock::Acquire(doc_, 50ms), win::DocumentInUse);
  const auto start = std::chrono::steady_clock::now();
  win::DocumentLock lock = win::DocumentLock::Acquire(doc_, 5s);
  EXPECT_GT(std::chrono::steady_clock::now() - start, 100ms);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(DocumentLockTest, ALockLeftByADeadProcessIsTakenOver) {
  const pid_t child = ::fork();
  if (child == 0) {
    win::DocumentLock lock = win::DocumentLock::Acquire(doc_);
    ::_exit(0);  // dies holding it: the destructor never runs
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(fs::exists(LockFile()));
  EXPECT_FALSE(win::LockHolder(doc_));
  win::DocumentLock lock = win::DocumentLock::Acquire(doc_, 0ms);
  EXPECT_NE(ReadLockFile().find("velmora:" + std::to_string(::getpid())), std::string::npos);
}

TEST_F(DocumentLockTest, ALockFileNoOneHoldsIsStaleWhateverItHolds) {
  // Only a whole line naming another program is that program's lock; an
  // empty or damaged file is this system's or no one's, stale once no
  // process holds its flock.
  for (const char* content : {"", "velmora,root,vm,13.1", "\x01garbage", "velmora,root,vm,13.12.2026 04:44,velmora:1;"}) {
    SCOPED_TRACE(content);
    WriteLockFile(content);
    EXPECT_FALSE(win::LockHolder(doc_));
    {
      win::DocumentLock lock = win::DocumentLock::Acquire(doc_, 0ms);
      EXPECT_NE(ReadLockFile().find("velmora:" + std::to_string(::getpid())), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(LockFile()));
  }
  // Held by a living process, an empty lock file is waited for, then
  // refused as held by someone unknown.
  WriteLockFile("");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(LockFile().c_str(), O_RDONLY);
    ::flock(fd, LOCK_EX);
    char c = 'x';
    (void)!::write(ready[1], &c, 1);
    std::this_thread::sleep_for(2s);
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_TRUE(win::LockHolder(doc_));
  EXPECT_EQ(win::LockHolder(doc_)->Describe(), "an unknown user");
  EXPECT_THROW(win::DocumentLock::Acquire(doc_, 50ms), win::DocumentInUse);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_NO_THROW(win::DocumentLock::Acquire(doc_, 0ms));
}

// Runs take over a stale lock and are killed at random moments, many of
// them inside the takeover: the lock file is never left empty or half
// written, and the next run always gets the lock.
TEST_F(DocumentLockTest, KillsDuringATakeoverLeaveALockTheNextRunTakes) {
  WriteLockFile("velmora,root,vm,13.12.2026 04:44,velmora:1;");  // stale from the start
  std::srand(static_cast<unsigned>(::getpid()));
  int inside = 0;
  for (int run = 0; run < 300 || (inside < 30 && run < 3000); ++run) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      char c = 's';
      (void)!::write(pipe_fds[1], &c, 1);
      win::DocumentLock lock = win::DocumentLock::Acquire(doc_, 0ms);
      c = 't';
      (void)!::write(pipe_fds[1], &c, 1);
      ::_exit(0);  // dies holding it
    }
    ::close(pipe_fds[1]);
    char c;
    ASSERT_EQ(::read(pipe_fds[0], &c, 1), 1);
    std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 400));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const bool taken = ::read(pipe_fds[0], &c, 1) == 1;
    ::close(pipe_fds[0]);
    if (WIFSIGNALED(status) && !taken) ++inside;
    // What a killed run leaves: nothing, or a whole line of this system.
    if (fs::exists(LockFile())) {
      const std::optional<win::LockOwner> left = win::ParseLockLine(ReadLockFile());
      ASSERT_TRUE(left) << "run " << run << ": the lock file holds \"" << ReadLockFile() << "\"";
      EXPECT_TRUE(left->IsThisSystem());
    }
    ASSERT_FALSE(win::LockHolder(doc_)) << "run " << run;
  }
  std::cout << "kills inside a takeover: " << inside << "\n";
  EXPECT_GE(inside, 30);
  { win::DocumentLock lock = win::DocumentLock::Acquire(doc_, 0ms); }
  // No temporary lock file stays beside the document.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".~lock.return.xlsx#."), std::string::npos) << entry.path();
}

TEST_F(DocumentLockTest, ALinkIsLockedAsTheFileItLeadsTo) {
  fs::create_symlink(doc_, dir_ / "link.xlsx");
  win::DocumentLock lock = win::DocumentLock::Acquire((dir_ / "link.xlsx").string());
  EXPECT_EQ(lock.lock_file(), LockFile());
  EXPECT_TRUE(win::LockHolder(doc_));
}

TEST_F(DocumentLockTest, APlantedLinkAsLockFileIsNotFollowed) {
  const fs::path victim = dir_ / "victim";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, LockFile());
  EXPECT_THROW(win::DocumentLock::Acquire(doc_, 0ms), win::LockFailed);
  std::ifstream in(victim);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");
}

}  // namespace
