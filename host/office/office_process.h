#pragma once
// Starting LibreOffice's programs for the velmora office commands: soffice
// (in its own process group, stopped by its pid when a time limit passes),
// unopkg, and a virtual display (Xvfb) where there is no display. Every wait
// has a time limit.
//
//   VirtualDisplay display;                       // only when DISPLAY is unset
//   OfficeProcess office({"--calc"}, {{"DISPLAY", display.Name()}});
//   std::optional<int> status = office.Wait(std::chrono::seconds(120));
#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::office_host {

// Where LibreOffice keeps its user installation for velmora's commands:
// VELMORA_OFFICE_PROFILE (a folder) as a file URL, or empty for LibreOffice's
// own default.
std::string ProfileUrl();
// The folder of that user installation (LibreOffice's own default is
// $XDG_CONFIG_HOME/libreoffice/4, else ~/.config/libreoffice/4).
std::string ProfileFolder();
// "-env:UserInstallation=URL" for soffice and unopkg, or nothing.
std::vector<std::string> ProfileArguments();

class OfficeProcess;

// Xvfb on a display number it picks itself, with a window manager (openbox,
// its system configuration with title bars of the icon, the title and the
// close box) so that windows have their title bars and menus open as on a
// desktop;
// both stopped (by their pids) when the object goes. Raises
// std::runtime_error when Xvfb does not come up in time; the display serves
// without the window manager when that cannot start.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  const std::string& Name() const { return name_; }  // ":N"

 private:
  // The window manager's configuration in a temporary file; false when
  // openbox's own cannot be read (it then runs with its defaults).
  bool WriteWindowManagerConfig();

  pid_t pid_ = -1;
  std::string name_;
  std::string config_;  // the temporary configuration file, removed with the display
  std::unique_ptr<OfficeProcess> window_manager_;
};

// A program run with extra environment variables, in its own process
// group: on Kill or destruction (while it runs) the whole group is stopped.
class OfficeProcess {
 public:
  // Raises std::runtime_error when the program cannot be started. With an
  // output file, the program's standard output and error go there.
  OfficeProcess(const std::vector<std::string>& argv,
                const std::map<std::string, std::string>& environment,
                const std::string& output = "");
  ~OfficeProcess();
  OfficeProcess(const OfficeProcess&) = delete;
  OfficeProcess& operator=(const OfficeProcess&) = delete;

  // The exit status once it ended; nothing when it still runs after timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // Whether a program of its process group (soffice.bin, started by the
  // soffice script) shows a window on the X display: a visible window whose
  // _NET_WM_PID is one of the group's, as xdotool finds it.
  bool ShowsWindow(const std::string& display) const;
  void Kill();
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool running_ = false;
};

// LibreOffice's programs (soffice, unopkg) by name.
std::string OfficeProgram(const std::string& name);

}  // namespace velmora::office_host
