#include "host/check/check_session.h"

#include <stdexcept>

#include "com/activation.h"
#include "platform/win/code_page.h"
#include "platform/win/library_loader.h"
#include "platform/win/path.h"

namespace velmora::check {

namespace {

class Unattended : public ui::UiDriver {
 public:
  ui::Answer MessageBox(const std::string&, const std::string&, ui::Buttons buttons) override {
    return ui::DefaultAnswer(buttons);
  }
};

}  // namespace

CheckSession::ComSession::ComSession() : initialised(com::SUCCEEDED(com::CoInitialize(nullptr))) {}

CheckSession::ComSession::~ComSession() {
  if (initialised) com::CoUninitialize();
}

CheckSession::CheckSession(const std::string& directory, bool write)
    : ui_(std::make_shared<Unattended>()), checker_(directory, write) {
  try {
    checker_.RequireScriptEngine();
  } catch (const std::exception& error) {
    throw std::runtime_error(
        "the script engine MSScriptControl.ScriptControl cannot be created (has velmora install "
        "been run?): " +
        win::AnsiToUtf8(error.what()));
  }
}

std::string RuleFolder(const std::string& utf8_folder) {
  if (utf8_folder.empty()) return win::ExtractFilePath(win::GetModuleFileName(win::HMODULE{nullptr}));
  std::string folder = win::Utf8ToAnsi(utf8_folder);
  if (!win::IsPathSeparator(folder.back())) folder += win::kPathSeparator;
  return folder;
}

}  // namespace velmora::check
