// Inside libvelmora_headless.so: soffice.bin started headless for the
// command line and reached over URP (office_process.h).
#include "office_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <cppuhelper/bootstrap.hxx>

namespace velmora::headless {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::XComponentContext;

namespace {

namespace fs = std::filesystem;

constexpr auto kStartLimit = std::chrono::seconds(90);  // a loaded machine, a fresh user installation
constexpr auto kStopLimit = std::chrono::seconds(10);
// soffice.bin's exit status after it has made a fresh user installation: start it again.
constexpr int kRestartRequested = 81;

// The user installation's settings, written before the first start: no
// locking of documents (velmora holds a document's edit lock itself, in the
// same lock file, while it writes; LibreOffice would take that lock for
// another's and open the document read-only), no recovery, no first-start
// dialogs.
constexpr char kSettings[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="UseLocking" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/RecoveryInfo"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

// The UNO runtime of this process, bootstrapped once, with LibreOffice's types.
Reference<XComponentContext> LocalContext() {
  static const Reference<XComponentContext> context = [] {
    ::setenv("URE_BOOTSTRAP", ("vnd.sun.star.pathname:" + std::string(kProgramFolder) + "/fundamentalrc").c_str(), 0);
    return cppu::defaultBootstrap_InitialComponentContext();
  }();
  return context;
}

constexpr char kProfilePrefix[] = "velmora-headless-";  // then the pid, "-" and mkdtemp's six characters

// Folders that offices of processes now gone left (a run killed before it
// could remove them) are removed: only names of exactly this form.
void RemoveStaleProfiles(const fs::path& parent) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(parent, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kProfilePrefix, 0) != 0) continue;
    const std::string rest = name.substr(std::strlen(kProfilePrefix));
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || rest.size() != dash + 7 ||
        rest.find_first_not_of("0123456789") != dash)
      continue;
    const long pid = std::stol(rest.substr(0, dash));
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
  }
}

}  // namespace

OfficeProcess::OfficeProcess() {
  if (::access((std::string(kProgramFolder) + "/soffice.bin").c_str(), X_OK) != 0)
    throw std::runtime_error(std::string("LibreOffice is not installed (no soffice.bin in ") + kProgramFolder + ")");
  const fs::path temp = fs::temp_directory_path();
  RemoveStaleProfiles(temp);
  std::string folder = (temp / (kProfilePrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (!::mkdtemp(folder.data())) throw std::runtime_error("no folder can be made for LibreOffice's user installation");
  profile_ = folder;
  try {
    fs::create_directories(profile_ / "user");
    std::ofstream(profile_ / "user" / "registrymodifications.xcu") << kSettings;
    static std::atomic<int> count{0};
    pipe_ = "velmora_" + std::to_string(::getpid()) + "_" + std::to_string(++count) + "_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    Launch();
    Connect();
  } catch (...) {
    Stop();
    throw;
  }
}

OfficeProcess::~OfficeProcess() { Stop(); }

void OfficeProcess::Launch() {
  std::vector<std::string> args = {std::string(kProgramFolder) + "/soffice.bin",
                                   "--headless",
                                   "--invisible",
                                   "--norestore",
                                   "--nologo",
                                   "--nodefault",
                                   "--nolockcheck",
                                   "-env:UserInstallation=file://" + profile_.string(),
                                   "--accept=pipe,name=" + pipe_ + ";urp;"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("LibreOffice cannot be started: no process can be made");
  if (pid_ == 0) {
    // Never outlives the process that started it, also when that one is
    // killed (a check's worker past its time limit).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
}

void OfficeProcess::Connect() {
  auto resolver = css::bridge::UnoUrlResolver::create(LocalContext());
  const rtl::OUString url = "uno:pipe,name=" + rtl::OUString::createFromAscii(pipe_.c_str()) +
                            ";urp;StarOffice.ComponentContext";
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  bool restarted = false;
  while (!context_.is()) {
    try {
      context_.set(resolver->resolve(url), css::uno::UNO_QUERY_THROW);
    } catch (const css::connection::NoConnectException&) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == kRestartRequested && !restarted) {
          restarted = true;
          Launch();
        } else {
          throw std::runtime_error("LibreOffice ended before it could be reached (" +
                                   std::string(WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                                                 : "signal " + std::to_string(WTERMSIG(status))) +
                                   ")");
        }
      }
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error("LibreOffice did not start within " +
                                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kStartLimit).count()) +
                                 " s");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

bool OfficeProcess::Running() {
  int status = 0;
  if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
  if (pid_ <= 0) return false;
  try {  // a process on its way out has lost its bridge before it can be reaped
    context_->getServiceManager();
    return true;
  } catch (const css::uno::RuntimeException&) {
    return false;
  }
}

void OfficeProcess::Stop() {
  if (pid_ > 0) {
    try {
      if (context_.is()) css::frame::Desktop::create(context_)->terminate();
    } catch (const css::uno::Exception&) {
      // the bridge goes with the office; it is stopped below in any case
    }
    context_.clear();
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
  }
  context_.clear();
  if (!profile_.empty()) {
    std::error_code ec;
    fs::remove_all(profile_, ec);
    profile_.clear();
  }
}

}  // namespace velmora::headless
