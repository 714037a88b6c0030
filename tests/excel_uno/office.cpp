#include "office.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <cppuhelper/bootstrap.hxx>

namespace testoffice {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::XComponentContext;

namespace {

constexpr char kProgram[] = "/usr/lib/libreoffice/program";

class Office {
 public:
  Reference<XComponentContext> Start() {
    if (context_.is()) return context_;
    profile_ =
        std::filesystem::temp_directory_path() / ("velmora-lo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(profile_);
    const std::string pipe = "velmora_test_" + std::to_string(::getpid());
    std::vector<std::string> args = {std::string(kProgram) + "/soffice.bin",
                                     "--headless",
                                     "--invisible",
                                     "--norestore",
                                     "--nologo",
                                     "-env:UserInstallation=file://" + profile_.string(),
                                     "--accept=pipe,name=" + pipe + ";urp;"};
    Launch(args);
    ::setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc",
             0);
    Reference<XComponentContext> local = cppu::defaultBootstrap_InitialComponentContext();
    auto resolver = css::bridge::UnoUrlResolver::create(local);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool restarted = false;
    while (!context_.is()) {
      try {
        context_.set(
            resolver->resolve("uno:pipe,name=" + rtl::OUString::createFromAscii(pipe.c_str()) +
                              ";urp;StarOffice.ComponentContext"),
            css::uno::UNO_QUERY_THROW);
      } catch (const css::connection::NoConnectException&) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
          // A fresh profile is made on the first start, after which the office
          // asks to be started again (exit status 81).
          pid_ = -1;
          if (!WIFEXITED(status) || WEXITSTATUS(status) != 81 || restarted)
            throw std::runtime_error("LibreOffice exited before accepting connections");
          restarted = true;
          Launch(args);
        }
        if (std::chrono::steady_clock::now() > deadline)
          throw std::runtime_error("LibreOffice did not start in 60 s");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    return context_;
  }

  void Stop() {
    if (pid_ <= 0) return;
    try {
      if (context_.is()) css::frame::Desktop::create(context_)->terminate();
    } catch (const css::uno::Exception&) {
      // the bridge goes away with the office; it is stopped below in any case
    }
    context_.clear();
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) != pid_; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (::kill(pid_, 0) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    std::error_code ec;
    std::filesystem::remove_all(profile_, ec);
  }

 private:
  void Launch(std::vector<std::string> args) {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the tests
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }

  pid_t pid_ = -1;
  std::filesystem::path profile_;
  Reference<XComponentContext> context_;
};

Office& TheOffice() {
  static Office office;
  return office;
}

}  // namespace

Reference<XComponentContext> Context(std::string* why_not) {
  if (!std::filesystem::exists(std::string(kProgram) + "/soffice.bin")) {
    *why_not = "LibreOffice is not installed (no soffice.bin in /usr/lib/libreoffice/program)";
    return {};
  }
  return TheOffice().Start();
}

void Stop() { TheOffice().Stop(); }

}  // namespace testoffice
