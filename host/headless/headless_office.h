#pragma once
// A LibreOffice without a window for the command line: soffice.bin started
// headless with a user installation of its own (a temporary folder with
// the settings it needs), reached over a pipe of its own (URP), and the
// spreadsheet object model over its documents (excel::uno). It is stopped
// (terminated, then killed by its process id) when the object goes, and it
// dies with the process that started it.
//
// Everything that touches UNO lives in libvelmora_headless.so beside the
// executable, loaded by Start on first use: a command that meets no such
// file does not load LibreOffice's libraries.
//
//   auto office = velmora::headless::HeadlessOffice::Start();  // throws OfficeUnavailable
//   com::ComPtr<excel::_Application> app = office->Application();
//
// Thread: the thread that started it, with COM initialised there.
#include <memory>
#include <stdexcept>
#include <string>

#include "com/com_ptr.h"
#include "excel/object_model/excel.h"

namespace velmora::headless {

// LibreOffice is not installed, or did not start; what() says which.
class OfficeUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HeadlessOffice {
 public:
  // Starts LibreOffice; throws OfficeUnavailable.
  static std::unique_ptr<HeadlessOffice> Start();

  virtual ~HeadlessOffice() = default;
  // The object model over this LibreOffice's documents; the same one on
  // every call. Documents are loaded hidden. While this office lives, a
  // print preview of one of its sheets is shown to the UI driver as the
  // sheet's PDF, written by LibreOffice.
  virtual com::ComPtr<excel::_Application> Application() = 0;
  // The file (UTF-8 path), loaded hidden, as LibreOffice saves it in the
  // Office Open XML format (.xlsx): the bytes of that package. Throws
  // std::runtime_error with LibreOffice's reason when it cannot load it.
  virtual std::string SaveAsXlsx(const std::string& file) = 0;
  // The process id of soffice.bin.
  virtual int Pid() const = 0;
  // False once LibreOffice has ended by itself (a crash).
  virtual bool Running() = 0;
};

// The file name of the library and the one function it exports: a started
// office, or null with the reason in *error.
inline constexpr char kHeadlessLibrary[] = "libvelmora_headless.so";
inline constexpr char kStartEntry[] = "velmora_headless_start";
using StartEntry = HeadlessOffice* (*)(std::string* error);

}  // namespace velmora::headless
