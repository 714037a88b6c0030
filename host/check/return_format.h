#pragma once
// What a file holds, read from its content whatever its name says, as far
// as returns go; and whether a file found under a folder looks like a
// return, by its name or by its content. A school's return comes as the
// template's copy (.xlsx, or .xls when it was saved in the legacy format),
// and sometimes in another spreadsheet program's own format.
//
//   if (LooksLikeReturn(path)) files.push_back(path);
//   FileFormat format = FormatOf(path);   // format.kind, format.description
//
// Thread: any.
#include <string>

namespace velmora::check {

enum class ReturnFormat {
  Xlsx,          // an Office Open XML workbook (.xlsx, .xlsm, .xltx, ...)
  Xls,           // an Excel 97-2003 (or 5.0/95) workbook
  Ods,           // an OpenDocument spreadsheet (.ods)
  Encrypted,     // a workbook encrypted with a password to open
  Unsupported,   // a workbook in a format read nowhere here (.xlsb)
  NotAWorkbook,  // a zip package or compound file that holds no workbook
  Unknown,       // neither a zip package nor a compound file, or unreadable
};

struct FileFormat {
  ReturnFormat kind = ReturnFormat::NotAWorkbook;
  // What the file is, for messages: "an Excel 97-2003 workbook (.xls)",
  // "a compound file without a workbook (a Word or PowerPoint file?)".
  std::string description;
};

// Never throws; never opens what is not a regular file (a FIFO could block).
FileFormat FormatOf(const std::string& path);

// A spreadsheet's file name (.xlsx, .xlsm, .xltx, .xltm, .xls, .xlt, .xlsb,
// .ods, .ots, .et, .ett; any letter case), or a content FormatOf takes for
// a workbook (Xlsx, Xls, Ods, Encrypted or Unsupported).
bool LooksLikeReturn(const std::string& path);

}  // namespace velmora::check
