#pragma once
// What a test sees on the X display LibreOffice runs on, from a connection
// of its own: the top-level windows as they come, with their titles and
// icons as last set (kept after the window is gone), and the mouse wheel's
// notches turned on the display (XInput2's raw button events, whoever
// receives them).
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

class DisplayWatch {
 public:
  struct Window {
    unsigned long id = 0;
    std::string title;                // _NET_WM_NAME, UTF-8
    std::vector<unsigned long> icon;  // _NET_WM_ICON as last set
  };

  // Watches the display (":N") until the object goes; raises
  // std::runtime_error when it cannot connect.
  explicit DisplayWatch(const std::string& display);
  ~DisplayWatch();
  DisplayWatch(const DisplayWatch&) = delete;
  DisplayWatch& operator=(const DisplayWatch&) = delete;

  std::vector<Window> Windows() const;
  // The buttons of the raw presses seen: 4 and 5 are the wheel's notches
  // away from and towards the user.
  std::vector<int> ButtonsPressed() const;

 private:
  void Run();
  void Read(Window& window, unsigned long atom);

  void* display_ = nullptr;  // Display*
  int xinput_ = -1;          // XInput's major opcode
  int stop_[2] = {-1, -1};   // a pipe: written to stop the thread
  mutable std::mutex mutex_;
  std::vector<Window> windows_;
  std::vector<int> buttons_;
  std::thread thread_;
};

}  // namespace velmora::testing
