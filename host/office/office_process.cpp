#include "office_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace velmora::office_host {

namespace {

// openbox's configuration as Debian installs it.
constexpr const char* kOpenboxConfig = "/etc/xdg/openbox/rc.xml";

// A file URL of an absolute path, each byte outside the unreserved set escaped.
std::string FileUrl(const std::filesystem::path& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : std::filesystem::absolute(path).lexically_normal().string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

std::vector<char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Waits for the child to end, at most timeout.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

std::string ProfileUrl() {
  const char* dir = std::getenv("VELMORA_OFFICE_PROFILE");
  return dir && *dir ? FileUrl(dir) : std::string();
}

std::string ProfileFolder() {
  if (const char* dir = std::getenv("VELMORA_OFFICE_PROFILE"); dir && *dir) return dir;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::string base = config && *config ? config : std::string(home ? home : "") + "/.config";
  return base + "/libreoffice/4";
}

std::vector<std::string> ProfileArguments() {
  const std::string url = ProfileUrl();
  if (url.empty()) return {};
  return {"-env:UserInstallation=" + url};
}

std::string OfficeProgram(const std::string& name) {
  return std::string(VELMORA_LIBREOFFICE_PROGRAM_DIR) + "/" + name;
}

VirtualDisplay::VirtualDisplay() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("no pipe for Xvfb");
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    // Xvfb's own messages (such as the displays it found taken while it
    // looked for a free one) are not the command's.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", nullptr);
    _exit(127);
  }
  close(fds[1]);
  // Xvfb writes the display number it took once it accepts clients.
  std::string number;
  pollfd poll_fd{fds[0], POLLIN, 0};
  while (poll(&poll_fd, 1, 10000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (pid_ < 0 || number.empty()) {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    throw std::runtime_error("the virtual display (Xvfb) did not start");
  }
  name_ = ":" + number;
  std::vector<std::string> openbox{"openbox"};
  if (WriteWindowManagerConfig()) openbox.insert(openbox.end(), {"--config-file", config_});
  try {
    window_manager_ = std::make_unique<OfficeProcess>(
        openbox, std::map<std::string, std::string>{{"DISPLAY", name_}}, "/dev/null");
  } catch (const std::runtime_error&) {
    // The display serves without one.
  }
}

bool VirtualDisplay::WriteWindowManagerConfig() {
  std::ifstream in(kOpenboxConfig);
  std::ostringstream text;
  text << in.rdbuf();
  std::string config = text.str();
  const std::size_t start = config.find("<titleLayout>"),
                    end = config.find("</titleLayout>");
  if (start == std::string::npos || end == std::string::npos || end < start) return false;
  // openbox draws the minimize and maximize boxes on every window, whatever
  // its hints ask; the add-in's forms and message boxes have the close box
  // alone. The title bars show the icon, the title and the close box.
  config.replace(start, end - start, "<titleLayout>NLC");
  char pattern[] = "/tmp/velmora-openbox-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) return false;
  config_ = pattern;
  const bool written = write(fd, config.data(), config.size()) == static_cast<ssize_t>(config.size());
  close(fd);
  return written;
}

VirtualDisplay::~VirtualDisplay() {
  window_manager_.reset();
  if (!config_.empty()) unlink(config_.c_str());
  kill(pid_, SIGTERM);
  if (!WaitFor(pid_, std::chrono::seconds(5))) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

OfficeProcess::OfficeProcess(const std::vector<std::string>& argv,
                             const std::map<std::string, std::string>& environment,
                             const std::string& output) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (!environment.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
  }
  for (const auto& [name, value] : environment) env.push_back(name + "=" + value);
  std::vector<char*> args = Pointers(argv), envp = Pointers(env);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot start " + argv[0]);
  if (pid_ == 0) {
    setpgid(0, 0);
    if (!output.empty()) {
      const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
    }
    execvpe(args[0], args.data(), envp.data());  // a bare name is looked up on the PATH
    _exit(127);
  }
  setpgid(pid_, pid_);
  running_ = true;
}

OfficeProcess::~OfficeProcess() { Kill(); }

std::optional<int> OfficeProcess::Wait(std::chrono::milliseconds timeout) {
  if (!running_) return std::nullopt;
  std::optional<int> status = WaitFor(pid_, timeout);
  if (status) running_ = false;
  return status;
}

bool OfficeProcess::ShowsWindow(const std::string& display) const {
  if (!running_) return false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // /proc/PID/stat: "PID (NAME) STATE PPID PGRP ...", NAME may hold spaces.
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream fields(line.substr(name_end + 1));
    std::string state;
    long parent = 0, group = 0;
    if (!(fields >> state >> parent >> group) || group != pid_) continue;
    OfficeProcess search({"xdotool", "search", "--onlyvisible", "--pid", pid},
                         {{"DISPLAY", display}}, "/dev/null");
    std::optional<int> found = search.Wait(std::chrono::seconds(10));
    if (found == 0) return true;
  }
  return false;
}

void OfficeProcess::Kill() {
  if (!running_) return;
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  running_ = false;
}

}  // namespace velmora::office_host
