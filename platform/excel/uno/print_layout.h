#pragma once
// A sheet laid out for its print preview as the stand-in prints it
// (excel/object_model/print_metrics.h), while the object lives: LibreOffice measures
// a file's column widths with the digit of the font it puts in place of the
// file's (宋体 is drawn with DejaVu Sans here: columns a third wider than in
// the file's own font), keeps its own margins, headers and footers where the
// file sets none, and draws Chinese text in a face whose line does not fit
// the sheet's rows, so that the print sheet took four pages where it is
// laid out for one. For the preview the sheet gets the stand-in's printed
// area, column widths, row heights and margins, no header or footer, and
// the stand-in's Song face (AR PL UMing, else Noto Serif CJK) where
// LibreOffice has it; all of it is taken back when the object goes, and for
// a save of the document meanwhile (TakeBack, GiveAgain).
//
// The columns' widths in characters are read back from LibreOffice's own
// widths with the digit its import measured them with (the widest digit of
// the document's default font on its reference device); where that cannot
// be told, or the sheet is empty, the sheet keeps LibreOffice's layout.
// LibreOffice's main thread; failures are LibreOffice's exceptions.
#include <optional>
#include <vector>

#include <com/sun/star/table/CellRangeAddress.hpp>

#include "excel/uno/objects.h"

namespace excel::uno {

class PrintLayout {
 public:
  PrintLayout(const App& app, const Book& book, const Reference<css::sheet::XSpreadsheet>& sheet);
  ~PrintLayout();
  PrintLayout(const PrintLayout&) = delete;
  PrintLayout& operator=(const PrintLayout&) = delete;

  // The sheet as it was, for a save; and laid out again after it.
  void TakeBack();
  void GiveAgain();

 private:
  struct Sizes {
    std::vector<sal_Int32> columns, rows;  // 1/100 mm, of the printed area's columns and rows
    std::vector<bool> optimal_rows;        // a row's height is LibreOffice's own (OptimalHeight)
    css::uno::Sequence<css::table::CellRangeAddress> print_areas;
    sal_Int32 margins[4] = {};             // left, right, top, bottom
    bool header = false, footer = false;
  };
  Sizes Read(int columns, int rows) const;
  void Apply(const Sizes& sizes) const;
  void SetFont(bool stand_in);

  App app_;
  Book book_;
  Reference<css::sheet::XSpreadsheet> sheet_;
  bool laid_out_ = false;
  Sizes before_, stand_in_;
  int first_row_ = 0, first_column_ = 0;  // 0-based corner of the printed area
  OUString font_;                         // the Song face LibreOffice has; empty: none
  bool font_given_ = false;               // the face given is the top of the undo list
};

}  // namespace excel::uno
