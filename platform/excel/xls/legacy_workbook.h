#pragma once
// Excel 97-2003 workbooks (.xls, compound files holding BIFF records), read
// into the stand-in's workbook model: the sheets in order with their names
// and visibility, and every cell's value — FreeXL reads the cells, the
// workbook stream's own records (biff_records.h) give what FreeXL leaves
// out (formulas' last results, Boolean and error constants, the sheets'
// visibility). Nothing is written back: the model has no package to save
// into, and the stand-in opens such a workbook read-only.
//
// The readers (FreeXL, libgsf for the compound file, GLib under it) live in
// libvelmora_xls.so beside this library, loaded the first time a compound
// file is looked at, so that a session that meets none does not load them.
//
//   switch (xls::Identify(path)) {
//     case xls::Content::Workbook: book = xls::Read(path); break;   // throws xlsx::Error
//     ...
//   }
//
// Thread: any, one call at a time per file; the library is loaded once.
#include <memory>
#include <string>

#include "excel/xlsx/model.h"

namespace xls {

// What a file is, for a reader of workbooks.
enum class Content {
  Workbook,           // an Excel 97-2003 (or 5.0/95) workbook, not encrypted
  EncryptedWorkbook,  // the same, encrypted (a password to open)
  EncryptedPackage,   // a compound file wrapping an encrypted Office Open XML package
  OtherCompoundFile,  // a compound file without a workbook (a Word document, say)
  NoCompoundFile,     // not a compound file at all
};

// Looks at the file's structure. Throws xlsx::Error (NotFound, Io) when it
// cannot be read, and when the library cannot be loaded.
Content Identify(const std::string& path);

// The workbook's sheets and values, in a model that only reads. Throws
// xlsx::Error: Legacy for an encrypted workbook, Malformed for a damaged
// one or one this reader cannot follow (what() says what), TooLarge past
// the reader's bounds, NotFound, Io.
std::unique_ptr<xlsx::Workbook> Read(const std::string& path);

// The file name of the reader library and its two functions, their
// failures as a description in *error (with the xlsx::ErrorKind in *kind).
inline constexpr char kReaderLibrary[] = "libvelmora_xls.so";
inline constexpr char kIdentifyEntry[] = "velmora_xls_identify";
inline constexpr char kReadEntry[] = "velmora_xls_read";
using IdentifyEntry = bool (*)(const char* path, Content* content, int* kind, std::string* error);
using ReadEntry = bool (*)(const char* path, std::unique_ptr<xlsx::Workbook>* book, int* kind,
                           std::string* error);

}  // namespace xls
