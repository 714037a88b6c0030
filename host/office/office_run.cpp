#include "office_run.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "office_process.h"
#include "platform/win/document_lock.h"

namespace velmora::office_host {

namespace {

// LibreOffice's start, the document's load and the command together; a run
// that takes longer is stopped (a job may set a longer limit).
constexpr std::chrono::seconds kJobTimeLimit{180};
// From the job's end to LibreOffice's.
constexpr std::chrono::seconds kEndTimeLimit{30};
// From LibreOffice's first window on the screen to the extension's taking
// the job (the add-in connects as that window opens); and from soffice's
// start, should no window be seen.
constexpr std::chrono::seconds kConnectAfterWindow{15};
constexpr std::chrono::seconds kConnectTimeLimit{120};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A temporary folder, removed with what it holds when the object goes.
class JobFolder {
 public:
  JobFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velmora-office-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("no temporary folder for LibreOffice's job");
    path_ = pattern;
  }
  ~JobFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

JobOutcome RunInOffice(nlohmann::json job, const std::string& file) {
  JobOutcome outcome;
  const std::string command = "velmora office " + job.value("command", std::string());
  try {
    JobFolder folder;
    job["started_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    std::ofstream(folder.Path() / "job.json") << job.dump() << "\n";

    std::unique_ptr<VirtualDisplay> display;
    std::map<std::string, std::string> environment{{kJobVariable, folder.Path().string()},
                                                   {"SAL_USE_VCLPLUGIN", "gen"}};
    const char* current = std::getenv("DISPLAY");
    if (current && *current) {
      environment["DISPLAY"] = current;
    } else {
      display = std::make_unique<VirtualDisplay>();
      environment["DISPLAY"] = display->Name();
    }
    std::vector<std::string> argv{OfficeProgram("soffice")};
    for (auto& argument : ProfileArguments()) argv.push_back(std::move(argument));
    argv.insert(argv.end(), {"--norestore", "--nologo"});
    argv.push_back(file.empty() ? "--calc" : std::filesystem::absolute(file).string());

    // LibreOffice's own messages are shown only when it fails.
    OfficeProcess office(argv, environment, (folder.Path() / "soffice.log").string());
    const auto stop = [&] {
      office.Kill();
      // The locks of the LibreOffice just stopped would make the next one
      // ask whether the user installation is in use, and keep velmora's
      // commands off the return.
      std::error_code ignored;
      std::filesystem::remove(std::filesystem::path(ProfileFolder()) / ".lock", ignored);
      if (!file.empty())
        std::filesystem::remove(win::LockFilePath(std::filesystem::absolute(file).string()),
                                ignored);
    };
    std::optional<int> ended;
    const std::chrono::seconds time_limit{job.value("time_limit_s", kJobTimeLimit.count())};
    const auto started = std::chrono::steady_clock::now();
    auto deadline = started + time_limit;
    bool job_done = false, connected = false, not_connected = false;
    // Until the add-in connects, LibreOffice's window is looked for once a
    // second: a window up without it means the extension is not there.
    std::optional<std::chrono::steady_clock::time_point> window_seen;
    auto next_look = started;
    while (!(ended = office.Wait(std::chrono::milliseconds(100)))) {
      const auto now = std::chrono::steady_clock::now();
      connected = connected || std::filesystem::exists(folder.Path() / kConnectedFile);
      if (!connected && !window_seen && now >= next_look) {
        if (office.ShowsWindow(environment["DISPLAY"])) window_seen = now;
        next_look = now + std::chrono::seconds(1);
      }
      if (!connected && ((window_seen && now >= *window_seen + kConnectAfterWindow) ||
                         now >= started + kConnectTimeLimit)) {
        not_connected = true;
        stop();
        break;
      }
      if (!job_done && std::filesystem::exists(folder.Path() / "status")) {
        job_done = true;  // LibreOffice is ending: it gets a little while more
        deadline = std::min(deadline, now + kEndTimeLimit);
      }
      if (now >= deadline) {
        stop();
        break;
      }
    }
    outcome.out = ReadAll(folder.Path() / "out.txt");
    outcome.err = ReadAll(folder.Path() / "err.txt");
    std::ifstream status(folder.Path() / "status");
    if (status >> outcome.status) {
      try {
        nlohmann::json times = nlohmann::json::parse(ReadAll(folder.Path() / "times.json"));
        outcome.ready_s = times.value("window_ms", 0.0) / 1000;
        outcome.click_ms = times.value("click_ms", 0.0);
        outcome.dialog_ms = static_cast<long>(times.value("dialog_ms", 0.0));
      } catch (const std::exception&) {
      }
    } else if (not_connected) {
      outcome.status = 2;
      outcome.err += command + ": LibreOffice came up, but the add-in did not connect" +
                     (window_seen ? " within " + std::to_string(kConnectAfterWindow.count()) +
                                        " s of its window"
                                  : " within " + std::to_string(kConnectTimeLimit.count()) + " s") +
                     ": the extension velmora.oxt is not installed in LibreOffice's user "
                     "installation " +
                     ProfileFolder() +
                     ". Install it with \"velmora office install\" (with the same "
                     "VELMORA_OFFICE_PROFILE), then run the command again. LibreOffice was "
                     "stopped.\n";
    } else {
      outcome.status = 2;
      outcome.err += ReadAll(folder.Path() / "soffice.log");
      outcome.err +=
          command + (ended ? ": LibreOffice ended (status " + std::to_string(*ended) +
                                 ") without carrying the job out: is the extension installed "
                                 "(velmora office install), and no other LibreOffice running with "
                                 "this user installation?\n"
                           : ": LibreOffice did not finish within " +
                                 std::to_string(time_limit.count()) + " s and was stopped\n");
    }
  } catch (const std::exception& error) {
    outcome.status = 2;
    outcome.err += command + ": " + error.what() + "\n";
  }
  return outcome;
}

}  // namespace velmora::office_host
