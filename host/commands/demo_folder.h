#pragma once
// The fresh folder a walk of the school's year works in (velmora demo,
// velmora office demo): made when missing, refused when it holds anything.
#include <optional>
#include <string>

namespace velmora::cli {

// The folder as an absolute path; nothing (and the reason told on stderr,
// after "velmora COMMAND: ") when it cannot be made or is not empty. An
// empty folder name means ./velmora-demo-YYYYMMDD-HHMMSS.
std::optional<std::string> FreshDemoFolder(std::string folder, const std::string& command);

}  // namespace velmora::cli
