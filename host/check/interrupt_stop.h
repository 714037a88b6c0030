#pragma once
// Ctrl-C as a request to stop: while one of these lives, SIGINT sets a flag
// (which a batch polls) instead of ending the process, so that what has
// been done can be written up or nothing be left half-written; the handler
// before it is put back when it goes. One at a time.
#include <signal.h>

#include <atomic>

namespace velmora::check {

class InterruptStop {
 public:
  InterruptStop() {
    stop_ = false;
    struct sigaction action {};
    action.sa_handler = [](int) { stop_ = true; };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_);
  }
  ~InterruptStop() { sigaction(SIGINT, &previous_, nullptr); }
  InterruptStop(const InterruptStop&) = delete;
  InterruptStop& operator=(const InterruptStop&) = delete;

  const std::atomic<bool>* Flag() const { return &stop_; }
  bool Stopped() const { return stop_; }

 private:
  static inline std::atomic<bool> stop_{false};
  struct sigaction previous_ {};
};

}  // namespace velmora::check
