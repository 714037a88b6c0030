// The edit lock shared with the spreadsheet programs: its line, the locks of
// another program, a second writer of this system, and a stale lock left by
// a process that died.
#include "platform/win/document_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
