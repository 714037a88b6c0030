#include "addin/text/module_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/win/library_loader.h"
#include "platform/win/path.h"

namespace {

namespace fs = std::filesystem;

using Probe = const char* (*)();

fs::path ProgramDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

std::string Ansi(const fs::path& path) { return win::FromSystemPath(path.string()); }

TEST(ModuleDirectory, IsTheFolderOfTheLibraryThatHoldsTheCode) {
  // In this program the code lies in the program itself.
  EXPECT_EQ(velmora::getFilePath(), Ansi(ProgramDir()) + "/");
  EXPECT_EQ(velmora::getXmlPath(), velmora::getFilePath());

  // In a library, the library's folder, whoever loaded it.
  const fs::path probe_file = ProgramDir() / "module_dir" / "module_dir_probe.dll";
  win::HMODULE probe = win::LoadLibrary(probe_file.string());
  ASSERT_NE(probe, nullptr);
  auto file_path = reinterpret_cast<Probe>(win::GetProcAddress(probe, "velmora_probe_file_path"));
  ASSERT_NE(file_path, nullptr);
  EXPECT_EQ(std::string(file_path()), Ansi(probe_file.parent_path()) + "/");
  win::FreeLibrary(probe);
}

TEST(ModuleDirectory, IsNeverCutHoweverLongThePath) {
  std::string pattern = (fs::temp_directory_path() / "velmora-module-dir-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  fs::path dir = pattern;
  for (int i = 0; i < 10; ++i) dir /= "学校经费统计学校经费统计";
  fs::create_directories(dir);
  fs::copy_file(ProgramDir() / "module_dir" / "module_dir_probe.dll", dir / "velmora.dll");

  win::HMODULE probe = win::LoadLibrary(Ansi(dir / "velmora.dll"));
  ASSERT_NE(probe, nullptr);
  auto file_path = reinterpret_cast<Probe>(win::GetProcAddress(probe, "velmora_probe_file_path"));
  ASSERT_NE(file_path, nullptr);
  const std::string expected = Ansi(dir) + "/";
  ASSERT_GT(expected.size(), 256u);
  EXPECT_EQ(std::string(file_path()), expected);
  // A data file is found by appending its name.
  EXPECT_TRUE(win::FileExists(std::string(file_path()) + "velmora.dll"));
  win::FreeLibrary(probe);
  fs::remove_all(pattern);
}

// Sets an environment variable for the scope (unset with nullopt), and
// restores it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StatePath, IsTheModuleDirectoryOfABuildAndTheUsersFolderForAnInstalledCopy) {
  std::string pattern = (fs::temp_directory_path() / "velmora-state-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path build = fs::path(pattern) / "build" / "bin";
  const fs::path installed = fs::path(pattern) / "extension";
  fs::create_directories(build);
  fs::create_directories(installed / "META-INF");
  std::ofstream(installed / "META-INF" / "manifest.xml") << "<manifest/>";
  const std::string build_dir = Ansi(build) + "/", installed_dir = Ansi(installed) + "/";

  struct Case {
    std::optional<std::string> xdg_state_home, home;
    std::string expected;  // for the installed copy
  };
  const Case cases[] = {
      {"/srv/state", "/home/wang", "/srv/state/velmora/"},
      {std::nullopt, "/home/wang", "/home/wang/.local/state/velmora/"},
      {"", "/home/wang", "/home/wang/.local/state/velmora/"},
      // a relative XDG path is no XDG path
      {"state", "/home/wang", "/home/wang/.local/state/velmora/"},
  };
  for (const Case& c : cases) {
    ScopedEnv state("XDG_STATE_HOME", c.xdg_state_home);
    ScopedEnv home("HOME", c.home);
    SCOPED_TRACE(c.xdg_state_home.value_or("(unset)"));
    EXPECT_FALSE(velmora::IsInstalledCopy(build_dir));
    EXPECT_EQ(velmora::getStatePath(build_dir), build_dir);
    EXPECT_TRUE(velmora::IsInstalledCopy(installed_dir));
    EXPECT_EQ(velmora::getStatePath(installed_dir), c.expected);
  }
  fs::remove_all(pattern);
}

}  // namespace
