#include "host/check/progress_bar.h"

#include <unistd.h>
#include <string>

namespace velmora::check {

namespace {
std::string Duration(double seconds) {
  const long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  if (whole < 60)
    std::snprintf(text, sizeof text, "%ld s", whole);
  else if (whole < 3600)
    std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%ld h %02ld min", whole / 3600, whole / 60 % 60);
  return text;
}
}  // namespace

std::string ProgressBar::Text(std::size_t done, std::size_t total,
                              std::chrono::duration<double> elapsed) {
  std::string text = std::to_string(done) + "/" + std::to_string(total) + " returns";
  if (done == 0 || elapsed.count() <= 0) return text;
  const double rate = done / elapsed.count();
  char rate_text[32];
  std::snprintf(rate_text, sizeof rate_text, "  %.1f/s", rate);
  text += rate_text;
  if (done < total) text += "  " + Duration((total - done) / rate) + " left";
  return text;
}

ProgressBar::ProgressBar(std::FILE* file) : file_(isatty(fileno(file)) ? file : nullptr) {}

ProgressBar::~ProgressBar() {
  if (file_ && shown_) {
    std::fputs("\r\033[K", file_);
    std::fflush(file_);
  }
}

void ProgressBar::Update(std::size_t done, std::size_t total) {
  if (!file_ || total == 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (shown_ && done < total && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  constexpr std::size_t kWidth = 40;
  const std::size_t filled = done * kWidth / total;
  const std::string bar = std::string(filled, '#') + std::string(kWidth - filled, '.');
  std::fprintf(file_, "\r[%s] %s\033[K", bar.c_str(), Text(done, total, now - start_).c_str());
  std::fflush(file_);
  shown_ = true;
}

}  // namespace velmora::check
