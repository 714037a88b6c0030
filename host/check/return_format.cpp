#include "host/check/return_format.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "excel/xls/legacy_workbook.h"

namespace velmora::check {

namespace {

constexpr char kZip[] = "PK\x03\x04", kEmptyZip[] = "PK\x05\x06";
constexpr char kCompoundFile[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A zip package by its entries: an OpenDocument file names its kind in
// "mimetype", an Office Open XML one keeps its parts under "xl/", "word/", ...
FileFormat PackageFormat(const std::string& path) {
  int error = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
  // A damaged package: the workbook reader says what is wrong with it.
  if (!archive) return {ReturnFormat::Xlsx, "an Excel workbook (.xlsx)"};
  if (zip_file_t* mimetype = zip_fopen(archive.get(), "mimetype", 0)) {
    std::array<char, 64> type{};
    const zip_int64_t got = zip_fread(mimetype, type.data(), type.size() - 1);
    zip_fclose(mimetype);
    if (got > 0 && std::string(type.data()).rfind("application/vnd.oasis.opendocument.spreadsheet", 0) == 0)
      return {ReturnFormat::Ods, "an OpenDocument spreadsheet (.ods)"};
    return {ReturnFormat::NotAWorkbook, "an OpenDocument file that is no spreadsheet"};
  }
  if (zip_name_locate(archive.get(), "xl/workbook.bin", ZIP_FL_NOCASE) >= 0)
    return {ReturnFormat::Unsupported, "an Excel binary workbook (.xlsb), which is read nowhere here"};
  const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
  bool word = false;
  for (zip_int64_t i = 0; i < entries; ++i) {
    const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
    if (!name) continue;
    const std::string entry = Lower(name);
    if (entry.rfind("xl/", 0) == 0) return {ReturnFormat::Xlsx, "an Excel workbook (.xlsx)"};
    word |= entry.rfind("word/", 0) == 0 || entry.rfind("ppt/", 0) == 0;
  }
  return {ReturnFormat::NotAWorkbook,
          word ? "a Word or PowerPoint file, not a workbook" : "a zip package without a workbook"};
}

FileFormat CompoundFormat(const std::string& path) {
  try {
    switch (xls::Identify(path)) {
      case xls::Content::Workbook: return {ReturnFormat::Xls, "an Excel 97-2003 workbook (.xls)"};
      case xls::Content::EncryptedWorkbook:
        return {ReturnFormat::Encrypted, "an Excel 97-2003 workbook encrypted with a password to open"};
      case xls::Content::EncryptedPackage:
        return {ReturnFormat::Encrypted, "a workbook encrypted with a password to open"};
      case xls::Content::OtherCompoundFile:
        return {ReturnFormat::NotAWorkbook, "a compound file without a workbook (a Word or PowerPoint file?)"};
      case xls::Content::NoCompoundFile: break;
    }
  } catch (const std::exception&) {
    return {ReturnFormat::Xls, "an Excel 97-2003 workbook (.xls)"};  // its reader says what is wrong
  }
  return {ReturnFormat::NotAWorkbook, "a damaged compound file"};
}

}  // namespace

FileFormat FormatOf(const std::string& path) {
  // A FIFO or a device is never opened here: reading it could block.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {ReturnFormat::Unknown, "not a regular file"};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {ReturnFormat::Unknown, std::string("a file that cannot be read (") + std::strerror(errno) + ")"};
  std::array<char, 8> head{};
  file.read(head.data(), head.size());
  const std::string_view start(head.data(), static_cast<std::size_t>(file.gcount()));
  if (start.rfind(kZip, 0) == 0 || start.rfind(kEmptyZip, 0) == 0) return PackageFormat(path);
  if (start == std::string_view(kCompoundFile, 8)) return CompoundFormat(path);
  return {ReturnFormat::Unknown, "not a workbook (.xlsx, .xls or .ods)"};
}

bool LooksLikeReturn(const std::string& path) {
  static const std::array<const char*, 11> kNames = {".xlsx", ".xlsm", ".xltx", ".xltm", ".xls", ".xlt",
                                                     ".xlsb", ".ods",  ".ots",  ".et",   ".ett"};
  const std::string extension = Lower(std::filesystem::path(path).extension().string());
  for (const char* name : kNames)
    if (extension == name) return true;
  const ReturnFormat kind = FormatOf(path).kind;
  return kind != ReturnFormat::NotAWorkbook && kind != ReturnFormat::Unknown;
}

}  // namespace velmora::check
