#include "host/check/return_opener.h"

#include <utility>

#include "com/variant.h"
#include "excel/com/application.h"
#include "host/headless/headless_office.h"
#include "platform/win/code_page.h"

namespace velmora::check {

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ReturnOpener::Opened::Opened(Place place, workbook::Workbook book)
    : place_(std::move(place)), book_(std::move(book)) {}

ReturnOpener::Opened::Opened(Opened&& other) noexcept
    : place_(std::move(other.place_)), book_(std::exchange(other.book_, std::nullopt)) {}

ReturnOpener::Opened::~Opened() {
  if (!book_) return;  // moved from
  const com::Variant no = false, missing = com::Variant::Missing();
  book_->Get()->Close(no, missing, missing);
}

ReturnOpener::ReturnOpener(Access access) : access_(access) {}

ReturnOpener::~ReturnOpener() {
  office_excel_.reset();  // the object model goes before the office it talks to
  office_.reset();
}

ReturnOpener::Place ReturnOpener::StandIn() {
  if (!stand_in_) stand_in_.emplace(excel::CreateApplication());
  return {*stand_in_, false, std::nullopt, {}};
}

headless::HeadlessOffice& ReturnOpener::Office(const std::string& utf8_file, const FileFormat& format) {
  if (office_ && !office_->Running()) {  // it ended (a return made it crash): a new one for the next returns
    office_excel_.reset();
    office_.reset();
  }
  if (!office_ && office_failure_.empty()) {
    try {
      office_ = headless::HeadlessOffice::Start();
      office_excel_.emplace(office_->Application());
    } catch (const std::exception& error) {
      office_failure_ = error.what();
    }
  }
  if (!office_)
    throw ReturnNotReadable("'" + BaseName(utf8_file) + "' is " + format.description +
                            ", which is read through LibreOffice, and LibreOffice cannot be used: " +
                            office_failure_);
  return *office_;
}

bool ReturnOpener::OfficeEnded() const { return office_ && !office_->Running(); }

ReturnOpener::Place ReturnOpener::InOffice(const std::string& utf8_file, const FileFormat& format) {
  Office(utf8_file, format);
  Place place{*office_excel_, true, std::nullopt, format};
  // LibreOffice takes no lock here: the lock of a return it is to write is ours.
  if (access_ == Access::Write) {
    try {
      place.lock.emplace(win::DocumentLock::Acquire(utf8_file));
    } catch (const win::LockFailed&) {
      // a folder that cannot be written: the save will say so
    }
  }
  return place;
}

ReturnOpener::Place ReturnOpener::PlaceFor(const std::string& utf8_file) {
  const FileFormat format = FormatOf(utf8_file);
  Place place = [&] {
    switch (format.kind) {
      case ReturnFormat::Xlsx:
      case ReturnFormat::Unknown: return StandIn();  // the stand-in says what is wrong with it
      case ReturnFormat::Xls: return access_ == Access::Read ? StandIn() : InOffice(utf8_file, format);
      case ReturnFormat::Ods:
      case ReturnFormat::Encrypted: return InOffice(utf8_file, format);
      case ReturnFormat::Unsupported:
      case ReturnFormat::NotAWorkbook: break;
    }
    throw ReturnNotReadable("'" + BaseName(utf8_file) + "' is " + format.description);
  }();
  place.format = format;
  return place;
}

std::string ReturnOpener::WhyNotOpened(const std::string& utf8_file, const FileFormat& format,
                                       const std::string& gbk_description) {
  if (format.kind == ReturnFormat::Encrypted)
    return "'" + BaseName(utf8_file) + "' is " + format.description + ", which opens only with its password";
  return win::AnsiToUtf8(gbk_description);
}

ReturnOpener::Opened ReturnOpener::Open(const std::string& utf8_file) {
  Place place = PlaceFor(utf8_file);
  const FileFormat format = place.format;
  try {
    // Read-only on the stand-in: no edit lock is taken, and none is left
    // behind by a check worker stopped at its time limit.
    const bool read_only = access_ == Access::Read && !place.libre_office;
    workbook::Workbook book = place.excel.Open(win::Utf8ToAnsi(utf8_file), read_only);
    return Opened(std::move(place), std::move(book));
  } catch (const std::exception& error) {
    const std::string why = WhyNotOpened(utf8_file, format, error.what());
    // An .xls the stand-in's reader cannot follow is read by LibreOffice.
    if (format.kind == ReturnFormat::Xls && !place.libre_office) {
      try {
        Place office = InOffice(utf8_file, format);
        workbook::Workbook book = office.excel.Open(win::Utf8ToAnsi(utf8_file));
        return Opened(std::move(office), std::move(book));
      } catch (const std::exception&) {
        // LibreOffice cannot read it either: the reader's reason is the more precise
      }
    }
    throw ReturnNotReadable(why);
  }
}

std::unique_ptr<xlsx::Workbook> ReturnOpener::ReadAsXlsx(const std::string& utf8_file) {
  const FileFormat format = FormatOf(utf8_file);
  switch (format.kind) {
    case ReturnFormat::Xlsx:
    case ReturnFormat::Unknown: return xlsx::Workbook::Load(utf8_file);
    case ReturnFormat::Xls:
    case ReturnFormat::Ods:
    case ReturnFormat::Encrypted: {
      headless::HeadlessOffice& office = Office(utf8_file, format);
      try {
        return xlsx::Workbook::LoadFromMemory(office.SaveAsXlsx(utf8_file), BaseName(utf8_file));
      } catch (const std::exception& error) {  // UTF-8 already
        throw ReturnNotReadable(format.kind == ReturnFormat::Encrypted ? WhyNotOpened(utf8_file, format, "")
                                                                       : std::string(error.what()));
      }
    }
    case ReturnFormat::Unsupported:
    case ReturnFormat::NotAWorkbook: break;
  }
  throw ReturnNotReadable("'" + BaseName(utf8_file) + "' is " + format.description);
}

}  // namespace velmora::check
