#pragma once
// Opening a return in the spreadsheet application that reads its format:
// the one place where the commands, velmora check and velmora sum open
// returns. By the file's content (return_format.h):
//
// | format | to read | to write |
// |---|---|---|
// | .xlsx, .xlsm | the stand-in | the stand-in |
// | .xls | the stand-in's reader (FreeXL); LibreOffice when that cannot read it | LibreOffice, which saves it as .xls |
// | .ods | LibreOffice | LibreOffice, which saves it as .ods |
// | encrypted | LibreOffice, which opens it only if it needs no password | the same |
// | anything else | refused with the reason | refused |
//
// The stand-in's reader of .xls gives the sheets and the cells' values, not
// their formats or the sheets' protection; ReadAsXlsx gives all of it.
//
// LibreOffice runs headless (host/headless), started for the first return
// that needs it and kept for the next ones until the opener goes (a new one
// is started when it has ended by itself, after a crash). It takes
// no edit lock of its own: to write, the opener holds the return's lock
// (.~lock.NAME#, platform/win/document_lock.h) for it, as the stand-in
// holds it for the workbooks it opens.
//
//   ReturnOpener opener(ReturnOpener::Access::Read);
//   ReturnOpener::Opened opened = opener.Open("returns/11069.xls");   // or throws
//   opened.Book().Sheet(1).Text(40, 1);
//   // closed without saving when opened goes
//
// Thread: one, with COM initialised on it, for the opener's whole life.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "addin/workbook/excel_ops.h"
#include "excel/xlsx/model.h"
#include "host/check/return_format.h"
#include "platform/win/document_lock.h"

namespace velmora::headless {
class HeadlessOffice;
}

namespace velmora::check {

// No application here reads the file (or LibreOffice, which would, cannot
// be started); what() is the reason, in UTF-8.
class ReturnNotReadable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReturnOpener {
 public:
  enum class Access {
    Read,   // the cells' values (velmora check, velmora sum)
    Write,  // what the add-in does: read, write and save
  };
  // An application to open a return in, with the edit lock it needs (to
  // write in LibreOffice) taken.
  struct Place {
    workbook::Application excel;
    bool libre_office = false;
    std::optional<win::DocumentLock> lock;
    FileFormat format;  // what the file holds
  };

  // A return open and active in its application; closed without saving
  // when this goes (what is to be kept has been saved), then its lock let go.
  class Opened {
   public:
    Opened(Place place, workbook::Workbook book);
    Opened(Opened&& other) noexcept;
    Opened& operator=(Opened&&) = delete;
    ~Opened();
    const workbook::Application& Excel() const { return place_.excel; }
    const workbook::Workbook& Book() const { return *book_; }
    bool InLibreOffice() const { return place_.libre_office; }
    // Whether the cells' formats, Locked among them, were read (not by the
    // stand-in's reader of .xls, which reads values only).
    bool FormatsRead() const { return place_.libre_office || place_.format.kind != ReturnFormat::Xls; }

   private:
    Place place_;
    std::optional<workbook::Workbook> book_;
  };

  explicit ReturnOpener(Access access);
  ~ReturnOpener();
  ReturnOpener(const ReturnOpener&) = delete;
  ReturnOpener& operator=(const ReturnOpener&) = delete;

  // Where to open the file, for a caller that opens it itself (a host that
  // clicks the add-in's buttons). Throws ReturnNotReadable; DocumentInUse
  // when another program holds the lock of a file to be written in
  // LibreOffice.
  Place PlaceFor(const std::string& utf8_file);
  // The file opened there and made active. Throws ReturnNotReadable, also
  // with the application's description when it cannot open the file (a
  // damaged one), and DocumentInUse as PlaceFor.
  Opened Open(const std::string& utf8_file);

  // The whole workbook in the stand-in's model (cells with their formats,
  // the sheets' protection), for looking at: an .xlsx as it is, another
  // format as LibreOffice saves it as .xlsx. Throws ReturnNotReadable, and
  // xlsx::Error for an .xlsx that cannot be read.
  std::unique_ptr<xlsx::Workbook> ReadAsXlsx(const std::string& utf8_file);

  // Why the file could not be opened where PlaceFor put it (UTF-8): the
  // application's description (GBK), or what the file is when that says
  // more (an encrypted one: "… which opens only with its password").
  static std::string WhyNotOpened(const std::string& utf8_file, const FileFormat& format,
                                  const std::string& gbk_description);

  // Whether the LibreOffice started here has ended by itself (a crash).
  bool OfficeEnded() const;

 private:
  Place StandIn();
  headless::HeadlessOffice& Office(const std::string& utf8_file, const FileFormat& format);
  Place InOffice(const std::string& utf8_file, const FileFormat& format);

  Access access_;
  std::optional<workbook::Application> stand_in_;
  std::unique_ptr<headless::HeadlessOffice> office_;
  std::optional<workbook::Application> office_excel_;
  std::string office_failure_;  // why LibreOffice could not be started, once tried
};

}  // namespace velmora::check
