#pragma once
// A page rendered as a person sees it: headless Chromium's screenshot of a
// local HTML file, with a profile of its own, nothing fetched, at most two
// minutes. For the tests of report pages, whose PNG is then looked at.
//
//   if (!ChromiumInstalled()) GTEST_SKIP() << "chromium is not installed";
//   const CommandOutcome shot = BrowserScreenshot(page, png, dir + "/chromium", 1280, 2000);
#include <cstdlib>
#include <string>

#include "tests/support/run_command.h"

namespace velmora::testing {

inline bool ChromiumInstalled() { return std::system("command -v chromium > /dev/null 2>&1") == 0; }

inline CommandOutcome BrowserScreenshot(const std::string& page, const std::string& png, const std::string& profile,
                                        int width, int height) {
  return RunCommand(
      "timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync --user-data-dir=" +
      profile + " --screenshot=" + png + " --window-size=" + std::to_string(width) + "," + std::to_string(height) +
      " file://" + page);
}

}  // namespace velmora::testing
