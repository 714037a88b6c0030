#include "command_session.h"

#include <iostream>

#include "excel/com/application.h"
#include "platform/win/code_page.h"
#include "platform/win/document_lock.h"

namespace velmora::cli {

namespace {

std::shared_ptr<forms::ScriptedDriver> EchoingDriver(std::string_view answers) {
  auto driver = forms::ScriptedDriver::FromText(answers);
  driver->SetEcho([](const std::string& line) { std::cout << line << "\n"; });
  return driver;
}

}  // namespace

bool NotLockedElsewhere(const std::string& command, const std::string& file) {
  const std::optional<win::LockOwner> holder = win::LockHolder(file);
  if (!holder || holder->IsThisSystem()) return true;
  std::cerr << "velmora " << command << ": " << win::DocumentInUse(file, *holder).what()
            << "; the file is left as it is\n";
  return false;
}

FileApplication::FileApplication(const std::string& utf8_file) : file_(utf8_file) {
  if (utf8_file.empty()) return;
  try {
    place_.emplace(opener_.PlaceFor(utf8_file));
  } catch (const std::exception& error) {  // UTF-8
    failure_ = error.what();
  }
}

std::string FileApplication::WhyNotOpened(const std::string& gbk_description) const {
  return check::ReturnOpener::WhyNotOpened(file_, place_ ? place_->format : check::FileFormat{}, gbk_description);
}

com::ComPtr<excel::_Application> FileApplication::Make() const {
  if (!place_) return excel::CreateApplication();
  return com::ComPtr<excel::_Application>(place_->excel.Get());
}

CommandSession::CommandSession(std::string command, std::string file, std::string_view answers)
    : command_(std::move(command)),
      file_(std::move(file)),
      driver_(EchoingDriver(answers)),
      installed_(driver_),
      application_(file_),
      host_([this] { return application_.Make(); }),
      excel_(com::ComPtr<excel::_Application>(host_.Application())) {}

std::optional<workbook::Workbook> CommandSession::Open() {
  if (!application_.Failure().empty()) {
    Fail(file_ + " cannot be opened: " + application_.Failure());
    return std::nullopt;
  }
  try {
    return excel_.Open(win::Utf8ToAnsi(file_));
  } catch (const std::exception& error) {
    Fail(file_ + " cannot be opened: " + application_.WhyNotOpened(error.what()));
    return std::nullopt;
  }
}

bool CommandSession::Click(const std::string& button_id, const std::string& caption) {
  if (host_.CommandBars().Click(button_id).found) return true;
  Fail("the toolbar has no button \"" + caption + "\" (has velmora install been run?)");
  return false;
}

int CommandSession::Fail(const std::string& message) const {
  std::cerr << "velmora " << command_ << ": " << message << "\n";
  return 2;
}

}  // namespace velmora::cli
