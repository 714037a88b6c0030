// RunInOffice in four steps: the job written into a folder of its own; the
// display LibreOffice draws on; soffice started and watched until the job's
// status comes (or the add-in is found missing, or time runs out); what the
// job left read back as the command's outcome.
#include "office_run.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "office_process.h"
#include "platform/win/document_lock.h"

namespace velmora::office_host {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The job's folder: job.json written into a temporary folder, removed with
// what it holds when the object goes.
class JobFolder {
 public:
  explicit JobFolder(nlohmann::json job) {
    std::string pattern = (fs::temp_directory_path() / "velmora-office-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("no temporary folder for LibreOffice's job");
    path_ = pattern;
    job["started_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    std::ofstream(path_ / "job.json") << job.dump() << "\n";
  }
  ~JobFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const char* name) const { return path_ / name; }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The display LibreOffice draws on: the user's, else a virtual one of its own.
class Display {
 public:
  Display() {
    const char* current = std::getenv("DISPLAY");
    if (current && *current) {
      name_ = current;
    } else {
      virtual_ = std::make_unique<VirtualDisplay>();
      name_ = virtual_->Name();
    }
  }
  const std::string& Name() const { return name_; }

 private:
  std::unique_ptr<VirtualDisplay> virtual_;
  std::string name_;
};

// soffice on the file (a new spreadsheet without one), with the job's folder,
// the display and the user installation of VELMORA_OFFICE_PROFILE.
std::unique_ptr<OfficeProcess> StartOffice(const JobFolder& folder, const Display& display,
                                           const std::string& file) {
  std::vector<std::string> argv{OfficeProgram("soffice")};
  for (auto& argument : ProfileArguments()) argv.push_back(std::move(argument));
  argv.insert(argv.end(), {"--norestore", "--nologo"});
  argv.push_back(file.empty() ? "--calc" : fs::absolute(file).string());
  // LibreOffice's own messages are shown only when it fails.
  return std::make_unique<OfficeProcess>(
      argv,
      std::map<std::string, std::string>{{kJobVariable, folder.Path().string()},
                                         {"SAL_USE_VCLPLUGIN", "gen"},
                                         {"DISPLAY", display.Name()}},
      (folder / "soffice.log").string());
}

// How the watch over LibreOffice ended.
struct Watched {
  std::optional<int> ended;     // LibreOffice's exit status, when it ended by itself
  bool not_connected = false;   // up without the add-in connecting: stopped
  bool window_seen = false;     // (then) its window had been seen
  bool timed_out = false;       // stopped at the time limit
};

// Waits for LibreOffice to carry the job out and end. Until the add-in
// connects, LibreOffice's window is looked for once a second: a window up
// without it means the extension is not there. stop() ends LibreOffice.
Watched WatchOffice(OfficeProcess& office, const JobFolder& folder, const Display& display,
                    std::chrono::seconds time_limit, const std::function<void()>& stop) {
  Watched watched;
  const auto started = Clock::now();
  auto deadline = started + time_limit;
  bool job_done = false, connected = false;
  std::optional<Clock::time_point> window_seen;
  auto next_look = started;
  while (!(watched.ended = office.Wait(std::chrono::milliseconds(100)))) {
    const auto now = Clock::now();
    connected = connected || fs::exists(folder / kConnectedFile);
    if (!connected && !window_seen && now >= next_look) {
      if (office.ShowsWindow(display.Name())) window_seen = now;
      next_look = now + std::chrono::seconds(1);
    }
    if (!connected && ((window_seen && now >= *window_seen + kConnectAfterWindow) ||
                       now >= started + kConnectTimeLimit)) {
      watched.not_connected = true;
      watched.window_seen = window_seen.has_value();
      stop();
      return watched;
    }
    if (!job_done && fs::exists(folder / "status")) {
      job_done = true;  // LibreOffice is ending: it gets a little while more
      deadline = std::min(deadline, now + kEndTimeLimit);
    }
    if (now >= deadline) {
      watched.timed_out = true;
      stop();
      return watched;
    }
  }
  return watched;
}

// What the job left in its folder, or why it left nothing.
JobOutcome ReadOutcome(const JobFolder& folder, const Watched& watched, const std::string& command,
                       std::chrono::seconds time_limit) {
  JobOutcome outcome;
  outcome.out = ReadAll(folder / "out.txt");
  outcome.err = ReadAll(folder / "err.txt");
  std::ifstream status(folder / "status");
  if (status >> outcome.status) {
    try {
      const nlohmann::json times = nlohmann::json::parse(ReadAll(folder / "times.json"));
      outcome.ready_s = times.value("window_ms", 0.0) / 1000;
      outcome.click_ms = times.value("click_ms", 0.0);
      outcome.dialog_ms = static_cast<long>(times.value("dialog_ms", 0.0));
    } catch (const std::exception&) {
    }
    return outcome;
  }
  outcome.status = 2;
  if (watched.not_connected) {
    outcome.err += command + ": LibreOffice came up, but the add-in did not connect" +
                   (watched.window_seen
                        ? " within " + std::to_string(kConnectAfterWindow.count()) +
                              " s of its window"
                        : " within " + std::to_string(kConnectTimeLimit.count()) + " s") +
                   ": the extension velmora.oxt is not installed in LibreOffice's user "
                   "installation " +
                   ProfileFolder() +
                   ". Install it with \"velmora office install\" (with the same "
                   "VELMORA_OFFICE_PROFILE), then run the command again. LibreOffice was "
                   "stopped.\n";
    return outcome;
  }
  outcome.err += ReadAll(folder / "soffice.log");
  outcome.err +=
      command + (watched.ended ? ": LibreOffice ended (status " + std::to_string(*watched.ended) +
                                     ") without carrying the job out: is the extension "
                                     "installed (velmora office install), and no other "
                                     "LibreOffice running with this user installation?\n"
                               : ": LibreOffice did not finish within " +
                                     std::to_string(time_limit.count()) + " s and was stopped\n");
  return outcome;
}

}  // namespace

JobOutcome RunInOffice(nlohmann::json job, const std::string& file) {
  const std::string command = "velmora office " + job.value("command", std::string());
  const std::chrono::seconds time_limit{job.value("time_limit_s", kJobTimeLimit.count())};
  try {
    const JobFolder folder(std::move(job));
    const Display display;
    std::unique_ptr<OfficeProcess> office = StartOffice(folder, display, file);
    const Watched watched = WatchOffice(*office, folder, display, time_limit, [&] {
      office->Kill();
      // The locks of the LibreOffice just stopped would make the next one
      // ask whether the user installation is in use, and keep velmora's
      // commands off the return.
      std::error_code ignored;
      fs::remove(fs::path(ProfileFolder()) / ".lock", ignored);
      if (!file.empty()) fs::remove(win::LockFilePath(fs::absolute(file).string()), ignored);
    });
    return ReadOutcome(folder, watched, command, time_limit);
  } catch (const std::exception& error) {
    JobOutcome outcome;
    outcome.err = command + ": " + error.what() + "\n";
    return outcome;
  }
}

}  // namespace velmora::office_host
