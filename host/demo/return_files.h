#pragma once
// What the walk reads from workbook files beside the spreadsheet, as a second
// program opening them would: the figures of a return, and how the school's
// return was made from its template (the header rows written, the cells the
// lock lists locked or unlocked for the school). Read with the stand-in's
// workbook model: StandInReturnFiles() in the command line;
// LoadReturnFiles() where the stand-in is not linked (the walk inside
// LibreOffice), which loads it for the walk alone, from
// libvelmora_demo_files.so. Texts are UTF-8. Used on one thread at a time.
#include <string>
#include <utility>
#include <vector>

#include "figures.h"

namespace velmora::demo {

// The school's return beside its template.
struct MadeReturn {
  std::vector<std::string> sheet_names;
  // The texts of the first sheet's header rows 4 to 6, row by row: each
  // non-empty text cell of columns A to T as (cell name, text).
  std::vector<std::vector<std::pair<std::string, std::string>>> header_rows;
  // The data sheets: the stored cells whose locking differs from the
  // template's, in row order, and whether the sheet is protected.
  struct Sheet {
    std::string name;
    std::vector<std::pair<int, int>> locked, unlocked;  // (row, column)
    bool is_protected = false;
  };
  std::vector<Sheet> sheets;
};

class ReturnFiles {
 public:
  // What a school typed into its return (figures.h). Raises
  // std::runtime_error when the file cannot be read.
  virtual std::vector<Figure> Figures(const std::string& path) const = 0;
  // The return at path beside the template at template_path. Raises as above.
  virtual MadeReturn Made(const std::string& path, const std::string& template_path) const = 0;

 protected:
  ~ReturnFiles() = default;
};

// Over the stand-in's workbook model, linked into this program.
const ReturnFiles& StandInReturnFiles();
// The same, loaded from libvelmora_demo_files.so (found as the caller's
// libraries are). Raises std::runtime_error when it cannot be loaded.
const ReturnFiles& LoadReturnFiles();

// The exported entry of libvelmora_demo_files.so.
inline constexpr char kReturnFilesLibrary[] = "libvelmora_demo_files.so";
inline constexpr char kReturnFilesEntry[] = "VelmoraDemoReturnFiles";

}  // namespace velmora::demo
