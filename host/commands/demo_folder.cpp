#include "demo_folder.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>

namespace velmora::cli {

namespace fs = std::filesystem;

std::optional<std::string> FreshDemoFolder(std::string folder, const std::string& command) {
  if (folder.empty()) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::strftime(name, sizeof name, "velmora-demo-%Y%m%d-%H%M%S", &local);
    folder = name;
  }
  std::error_code error;
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder)) {
    std::cerr << "velmora " << command << ": the folder " << folder
              << " cannot be made: " << error.message() << "\n";
    return std::nullopt;
  }
  if (!fs::is_empty(folder)) {
    std::cerr << "velmora " << command << ": the folder " << folder
              << " is not empty; the walk needs a fresh one\n";
    return std::nullopt;
  }
  return fs::absolute(folder).lexically_normal().string();
}

}  // namespace velmora::cli
