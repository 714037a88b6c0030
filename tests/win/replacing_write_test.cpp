// The replacing write keeps the file what it was to everyone else: a link
// stays a link, mode, group and hard links stay, a read-only file is
// refused, and no temporary file is left behind (stale ones are removed).
#include "platform/win/replacing_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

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

}  // namespace
