// The readers behind legacy_workbook.h, inside libvelmora_xls.so: the
// compound file through libgsf, its workbook stream's records through
// biff_records.h, the cells through FreeXL.
#include "excel/xls/xls_reader.h"

#include <freexl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>
#include <strings.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#include "excel/xls/biff_records.h"

namespace xls {

namespace {

constexpr std::uint64_t kMaxStream = 256u << 20;       // bytes of the workbook stream
constexpr std::uint64_t kMaxDeclaredCells = 20000000;  // rows times columns of all sheets

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// A compound file's top-level entries; nothing when the file is no compound file.
class CompoundFile {
 public:
  static std::optional<CompoundFile> Open(const std::string& path) {
    static std::once_flag initialised;
    std::call_once(initialised, [] {
      gsf_init();
      // A damaged file is told by the result; libgsf's own complaints about
      // it (on stderr) are not for the user.
      for (const char* domain : {"libgsf", "libgsf:msole"})
        g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK),
                          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
    GError* error = nullptr;
    GPtr<GsfInput> input(gsf_input_stdio_new(path.c_str(), &error));
    if (!input) {
      const std::string why = error ? error->message : "it cannot be read";
      if (error) g_error_free(error);
      std::FILE* probe = std::fopen(path.c_str(), "rb");
      if (!probe) throw xlsx::Error(xlsx::ErrorKind::NotFound, "'" + BaseName(path) + "' cannot be found.");
      std::fclose(probe);
      throw xlsx::Error(xlsx::ErrorKind::Io, "'" + BaseName(path) + "' cannot be read: " + why);
    }
    GPtr<GsfInfile> file(gsf_infile_msole_new(input.get(), &error));
    if (error) g_error_free(error);
    if (!file) return std::nullopt;
    return CompoundFile(std::move(file));
  }

  // The entry of that name (compared without letter case), or null.
  GPtr<GsfInput> Child(const char* name) const {
    for (int i = 0; i < gsf_infile_num_children(file_.get()); ++i)
      if (const char* child = gsf_infile_name_by_index(file_.get(), i); child && ::strcasecmp(child, name) == 0)
        return GPtr<GsfInput>(gsf_infile_child_by_index(file_.get(), i));
    return nullptr;
  }

 private:
  explicit CompoundFile(GPtr<GsfInfile> file) : file_(std::move(file)) {}
  GPtr<GsfInfile> file_;
};

// The workbook stream: "Workbook" (Excel 97-2003), or "Book" (Excel 5.0/95).
GPtr<GsfInput> WorkbookStream(const CompoundFile& file) {
  if (GPtr<GsfInput> stream = file.Child("Workbook")) return stream;
  return file.Child("Book");
}

std::string ReadWhole(GsfInput* stream, const std::string& name) {
  const gsf_off_t size = gsf_input_size(stream);
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxStream)
    throw xlsx::Error(xlsx::ErrorKind::TooLarge, "'" + name + "' is too large to be a workbook.");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (size > 0 && !gsf_input_read(stream, bytes.size(), reinterpret_cast<guint8*>(bytes.data())))
    throw xlsx::Error(xlsx::ErrorKind::Malformed, "'" + name + "' is damaged: its workbook stream cannot be read.");
  return bytes;
}

BiffFacts Facts(const CompoundFile& file, const std::string& name) {
  GPtr<GsfInput> stream = WorkbookStream(file);
  if (!stream)
    throw xlsx::Error(xlsx::ErrorKind::Malformed, "'" + name + "' holds no workbook.");
  try {
    return ReadBiffFacts(ReadWhole(stream.get(), name));
  } catch (const DamagedStream& damage) {
    throw xlsx::Error(xlsx::ErrorKind::Malformed, "'" + name + "' is damaged: " + damage.what() + ".");
  }
}

class FreeXl {
 public:
  FreeXl(const std::string& path, const std::string& name) : name_(name) {
    const int status = freexl_open(path.c_str(), &handle_);
    if (status != FREEXL_OK) {
      freexl_close(handle_);
      throw xlsx::Error(xlsx::ErrorKind::Malformed, "'" + name + "' cannot be read: " + Describe(status) + ".");
    }
  }
  ~FreeXl() { freexl_close(handle_); }
  FreeXl(const FreeXl&) = delete;
  FreeXl& operator=(const FreeXl&) = delete;

  unsigned Info(unsigned short what) const {
    unsigned value = 0;
    Check(freexl_get_info(handle_, what, &value));
    return value;
  }
  std::string SheetName(unsigned index) const {
    const char* name = nullptr;
    Check(freexl_get_worksheet_name(handle_, static_cast<unsigned short>(index), &name));
    return name ? name : "";
  }
  // Visits every cell of the sheet that holds a value.
  template <class Visit>
  void ForEachCell(unsigned index, Visit visit) const {
    Check(freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)));
    unsigned rows = 0;
    unsigned short columns = 0;
    Check(freexl_worksheet_dimensions(handle_, &rows, &columns));
    for (unsigned r = 0; r < rows; ++r)
      for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue cell;
        Check(freexl_get_cell_value(handle_, r, c, &cell));
        if (cell.type != FREEXL_CELL_NULL) visit(static_cast<int>(r), static_cast<int>(c), cell);
      }
  }

 private:
  static std::string Describe(int status) {
    switch (status) {
      case FREEXL_INVALID_CFBF_HEADER:
      case FREEXL_CFBF_INVALID_SIGNATURE: return "it is no compound file";
      case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return "it holds no workbook";
      case FREEXL_INSUFFICIENT_MEMORY: return "there is not enough memory";
      case FREEXL_UNSUPPORTED_CHARSET:
      case FREEXL_INVALID_CHARACTER: return "its texts are in a character set that cannot be converted";
      case FREEXL_CRAFTED_FILE: return "it is damaged beyond reading (or made to harm)";
      default: return "it is damaged (FreeXL error " + std::to_string(status) + ")";
    }
  }
  void Check(int status) const {
    if (status != FREEXL_OK)
      throw xlsx::Error(xlsx::ErrorKind::Malformed, "'" + name_ + "' cannot be read: " + Describe(status) + ".");
  }

  const void* handle_ = nullptr;
  std::string name_;
};

// The serial number of FreeXL's "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or
// "HH:MM:SS", in the workbook's date system.
std::optional<double> DateTimeSerial(const char* text, bool from_1904) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  double serial = 0;
  if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) >= 3) {
    serial = xlsx::DateSerial(year, month, day);
    if (serial < 0) return std::nullopt;
    if (from_1904) serial -= 1462;  // 1904-01-01 is day 0 there
  } else if (std::sscanf(text, "%d:%d:%d", &hour, &minute, &second) != 3) {
    return std::nullopt;
  }
  return serial + (hour * 3600 + minute * 60 + second) / 86400.0;
}

xlsx::Value ValueOf(const FreeXL_CellValue& cell, bool from_1904) {
  switch (cell.type) {
    case FREEXL_CELL_INT: return xlsx::Value::Number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE: return xlsx::Value::Number(cell.value.double_value);
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      if (const auto serial = DateTimeSerial(cell.value.text_value, from_1904)) return xlsx::Value::Number(*serial);
      [[fallthrough]];
    default: return xlsx::Value::Text(cell.value.text_value ? cell.value.text_value : "");
  }
}

}  // namespace

Content IdentifyFile(const std::string& path) {
  const std::optional<CompoundFile> file = CompoundFile::Open(path);
  if (!file) return Content::NoCompoundFile;
  if (file->Child("EncryptedPackage")) return Content::EncryptedPackage;
  if (!WorkbookStream(*file)) return Content::OtherCompoundFile;
  try {
    return Facts(*file, BaseName(path)).encrypted ? Content::EncryptedWorkbook : Content::Workbook;
  } catch (const xlsx::Error& error) {
    if (error.kind() == xlsx::ErrorKind::Malformed) return Content::Workbook;  // damaged: Read says how
    throw;
  }
}

std::unique_ptr<xlsx::Workbook> ReadFile(const std::string& path) {
  const std::string name = BaseName(path);
  const std::optional<CompoundFile> file = CompoundFile::Open(path);
  if (!file)
    throw xlsx::Error(xlsx::ErrorKind::Malformed, "'" + name + "' is no Excel 97-2003 workbook: it is no compound file.");
  const BiffFacts facts = Facts(*file, name);
  if (facts.encrypted)
    throw xlsx::Error(xlsx::ErrorKind::Legacy, "'" + name + "' is encrypted: it opens only with its password.");
  std::uint64_t declared = 0;
  for (const BiffSheet& sheet : facts.sheets) declared += sheet.declared_cells;
  if (declared > kMaxDeclaredCells)
    throw xlsx::Error(xlsx::ErrorKind::TooLarge, "'" + name + "' is too large to be a workbook.");

  const FreeXl cells(path, name);
  const bool from_1904 = cells.Info(FREEXL_BIFF_DATEMODE) == FREEXL_BIFF_DATEMODE_1904;
  // FreeXL numbers the sheets as the workbook lists them: all of them, or
  // (in some versions) the worksheets alone.
  const unsigned listed = cells.Info(FREEXL_BIFF_SHEET_COUNT);
  std::size_t worksheets = 0;
  for (const BiffSheet& sheet : facts.sheets) worksheets += sheet.kind == SheetKind::Worksheet;
  if (listed != facts.sheets.size() && listed != worksheets)
    throw xlsx::Error(xlsx::ErrorKind::Malformed, "'" + name + "' is damaged: its list of sheets does not add up.");

  auto book = xlsx::Workbook::Create();
  unsigned index = 0;
  for (const BiffSheet& sheet : facts.sheets) {
    if (sheet.kind != SheetKind::Worksheet) {
      if (listed == facts.sheets.size()) ++index;
      continue;  // the model holds worksheets; a chart or macro sheet has no cells to read
    }
    xlsx::Worksheet* target = nullptr;
    try {
      target = &book->AddSheet(cells.SheetName(index));
    } catch (const xlsx::Error&) {
      throw xlsx::Error(xlsx::ErrorKind::Malformed, "'" + name + "' is damaged: a sheet's name is not valid.");
    }
    target->SetVisibility(sheet.visibility);
    cells.ForEachCell(index, [&](int row, int column, const FreeXL_CellValue& cell) {
      target->SetValue(row + 1, column + 1, ValueOf(cell, from_1904));
    });
    for (const BiffCell& cell : sheet.cells)
      if (cell.row < xlsx::kMaxRows && cell.column < xlsx::kMaxColumns)
        target->SetValue(cell.row + 1, cell.column + 1, cell.value);
    ++index;
  }
  if (book->SheetCount() == 0)
    throw xlsx::Error(xlsx::ErrorKind::Malformed, "'" + name + "' has no worksheet.");
  book->SetActiveSheet(1);
  return book;
}

}  // namespace xls
