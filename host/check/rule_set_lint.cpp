#include "host/check/rule_set_lint.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <sstream>

#include "com/activation.h"
#include "platform/win/code_page.h"
#include "validation/lint/rule_lint.h"

namespace velmora::check {

namespace {
void WriteAll(int fd, const std::string& text) {
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

[[noreturn]] void LintInThisProcess(int out, const std::string& directory) {
  std::signal(SIGINT, SIG_IGN);
  std::string lines;
  com::CoInitialize(nullptr);
  try {
    for (const lint::Finding& finding : lint::LintRuleSet(directory).findings)
      lines += win::AnsiToUtf8(lint::FormatFinding(finding)) + "\n";
  } catch (const std::exception& error) {
    lines = "the rule set cannot be linted: " + win::AnsiToUtf8(error.what()) + "\n";
  }
  com::CoUninitialize();
  WriteAll(out, lines);
  _exit(0);
}
}  // namespace

std::vector<std::string> LintRuleSetInChild(const std::string& directory) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {"the rule set cannot be linted: no pipe"};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return {"the rule set cannot be linted: no process"};
  }
  if (pid == 0) {
    close(fds[0]);
    LintInThisProcess(fds[1], directory);
  }
  close(fds[1]);
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    lines.push_back("the lint of the rule set did not end normally");
  return lines;
}

}  // namespace velmora::check
