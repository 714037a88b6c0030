// The stand-in's print layout given to a sheet for its preview (print_layout.h).
#include "excel/uno/print_layout.h"

#include <com/sun/star/awt/FontDescriptor.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XDevice.hpp>
#include <com/sun/star/awt/XFont.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/util/XProtectable.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <iostream>

#include "excel/object_model/print_metrics.h"

namespace excel::uno {

using namespace css::uno;
using css::beans::XPropertySet;

namespace {

constexpr char kUndoTitle[] = "velmora: the print sheet's face for its preview";

sal_Int32 Mm100(double points) { return static_cast<sal_Int32>(std::lround(points * 2540 / 72)); }

Reference<css::document::XUndoManager> UndoOf(const Book& book) {
  return Reference<css::document::XUndoManagerSupplier>(book->doc, UNO_QUERY_THROW)
      ->getUndoManager();
}

Reference<XPropertySet> PageStyleOf(const Book& book,
                                    const Reference<css::sheet::XSpreadsheet>& sheet) {
  const OUString name =
      Reference<XPropertySet>(sheet, UNO_QUERY_THROW)->getPropertyValue("PageStyle").get<OUString>();
  Reference<css::container::XNameAccess> styles(
      Reference<css::style::XStyleFamiliesSupplier>(book->doc, UNO_QUERY_THROW)
          ->getStyleFamilies()
          ->getByName("PageStyles"),
      UNO_QUERY_THROW);
  return {styles->getByName(name), UNO_QUERY_THROW};
}

// The width of the digit LibreOffice measured a file's column widths with,
// in 1/100 mm: as its .xlsx import does, the widest digit of the
// document's default font on its reference device; 0 when it cannot be told.
double DigitMm100(const Book& book) {
  try {
    Reference<XPropertySet> document(book->doc, UNO_QUERY_THROW);
    Reference<css::awt::XDevice> device(document->getPropertyValue("ReferenceDevice"),
                                        UNO_QUERY_THROW);
    Reference<css::container::XNameAccess> cell_styles(
        Reference<css::style::XStyleFamiliesSupplier>(book->doc, UNO_QUERY_THROW)
            ->getStyleFamilies()
            ->getByName("CellStyles"),
        UNO_QUERY_THROW);
    Reference<XPropertySet> standard(cell_styles->getByName("Default"), UNO_QUERY_THROW);
    css::awt::FontDescriptor font;
    standard->getPropertyValue("CharFontName") >>= font.Name;
    float points = 0;
    standard->getPropertyValue("CharHeight") >>= points;
    font.Height = static_cast<sal_Int16>(std::lround(points * 20));  // the device counts twips
    Reference<css::awt::XFont> measured = device->getFont(font);
    sal_Int32 widest = 0;
    for (sal_Unicode digit = '0'; digit <= '9'; ++digit)
      widest = std::max<sal_Int32>(widest, measured->getCharWidth(digit));
    return widest * 2540.0 / 1440;
  } catch (const Exception&) {
    return 0;
  }
}

// The area the stand-in prints: the used cells, widened over the merged
// cells that reach beyond them (0-based); nothing for an empty sheet.
std::optional<css::table::CellRangeAddress> PrintedArea(
    const Reference<css::sheet::XSpreadsheet>& sheet) {
  Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursor();
  Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
  used->gotoStartOfUsedArea(false);
  used->gotoEndOfUsedArea(true);
  css::table::CellRangeAddress area =
      Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
  Reference<css::sheet::XCellRangesQuery> query(cursor, UNO_QUERY_THROW);
  if (!query->queryContentCells(0xFFFF)->hasElements()) return std::nullopt;
  for (sal_Int32 r = area.StartRow; r <= area.EndRow; ++r)
    for (sal_Int32 c = area.StartColumn; c <= area.EndColumn; ++c) {
      Reference<css::util::XMergeable> cell(sheet->getCellRangeByPosition(c, r, c, r), UNO_QUERY);
      if (!cell.is() || !cell->getIsMerged()) continue;
      Reference<css::sheet::XSheetCellCursor> merged = sheet->createCursorByRange(
          Reference<css::sheet::XSheetCellRange>(cell, UNO_QUERY_THROW));
      merged->collapseToMergedArea();
      const css::table::CellRangeAddress m =
          Reference<css::sheet::XCellRangeAddressable>(merged, UNO_QUERY_THROW)->getRangeAddress();
      area.EndColumn = std::max(area.EndColumn, m.EndColumn);
      area.EndRow = std::max(area.EndRow, m.EndRow);
    }
  return area;
}

// The first face of the stand-in's print font that LibreOffice has; empty when none.
OUString SongFace(const App& app) {
  Reference<css::awt::XDevice> device(
      css::awt::Toolkit::create(app->context)->createScreenCompatibleDevice(1, 1), UNO_QUERY);
  if (!device.is()) return {};
  const Sequence<css::awt::FontDescriptor> fonts = device->getFontDescriptors();
  for (const char* face : kPrintFaces)
    for (const auto& font : fonts)
      if (font.Name == OUString::createFromAscii(face)) return font.Name;
  return {};
}

}  // namespace

PrintLayout::PrintLayout(const App& app, const Book& book,
                         const Reference<css::sheet::XSpreadsheet>& sheet)
    : app_(app), book_(book), sheet_(sheet) {
  const std::optional<css::table::CellRangeAddress> printed = PrintedArea(sheet);
  const double digit = DigitMm100(book);
  if (!printed || digit <= 0) return;
  first_row_ = printed->StartRow;
  first_column_ = printed->StartColumn;
  before_ = Read(printed->EndColumn - printed->StartColumn + 1,
                 printed->EndRow - printed->StartRow + 1);
  stand_in_ = before_;
  // The columns' widths in characters, as LibreOffice read them from the
  // file with its digit, printed as the stand-in prints them.
  for (std::size_t c = 0; c < stand_in_.columns.size(); ++c)
    if (before_.columns[c] > 0)
      stand_in_.columns[c] = Mm100(ColumnPointsOfCharacters(
          std::round(before_.columns[c] / digit * 256) / 256));
  for (std::size_t r = 0; r < stand_in_.rows.size(); ++r) {
    if (before_.optimal_rows[r]) stand_in_.rows[r] = Mm100(kStandardRowPoints);
    stand_in_.optimal_rows[r] = false;
  }
  stand_in_.print_areas = Sequence<css::table::CellRangeAddress>(&*printed, 1);
  const PrintMargins margins;
  stand_in_.margins[0] = Mm100(margins.left);
  stand_in_.margins[1] = Mm100(margins.right);
  stand_in_.margins[2] = Mm100(margins.top);
  stand_in_.margins[3] = Mm100(margins.bottom);
  stand_in_.header = stand_in_.footer = false;
  font_ = SongFace(app);
  GiveAgain();
}

PrintLayout::~PrintLayout() {
  try {
    TakeBack();
    UndoOf(book_)->clear();
  } catch (const Exception& error) {
    std::cerr << "velmora: the print sheet's layout could not be taken back: "
              << ToUtf8(error.Message) << "\n";
  }
}

void PrintLayout::GiveAgain() {
  if (laid_out_ || stand_in_.columns.empty()) return;
  Apply(stand_in_);
  SetFont(true);
  laid_out_ = true;
}

void PrintLayout::TakeBack() {
  if (!laid_out_) return;
  laid_out_ = false;
  SetFont(false);
  Apply(before_);
}

PrintLayout::Sizes PrintLayout::Read(int columns, int rows) const {
  Sizes sizes;
  Reference<css::table::XColumnRowRange> ranges(sheet_, UNO_QUERY_THROW);
  for (int c = 0; c < columns; ++c)
    sizes.columns.push_back(Reference<XPropertySet>(ranges->getColumns()->getByIndex(first_column_ + c), UNO_QUERY_THROW)
                                ->getPropertyValue("Width")
                                .get<sal_Int32>());
  for (int r = 0; r < rows; ++r) {
    Reference<XPropertySet> row(ranges->getRows()->getByIndex(first_row_ + r), UNO_QUERY_THROW);
    sizes.rows.push_back(row->getPropertyValue("Height").get<sal_Int32>());
    sizes.optimal_rows.push_back(row->getPropertyValue("OptimalHeight").get<bool>());
  }
  sizes.print_areas = Reference<css::sheet::XPrintAreas>(sheet_, UNO_QUERY_THROW)->getPrintAreas();
  Reference<XPropertySet> style = PageStyleOf(book_, sheet_);
  const char* margins[] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"};
  for (int i = 0; i < 4; ++i)
    sizes.margins[i] = style->getPropertyValue(OUString::createFromAscii(margins[i])).get<sal_Int32>();
  sizes.header = style->getPropertyValue("HeaderIsOn").get<bool>();
  sizes.footer = style->getPropertyValue("FooterIsOn").get<bool>();
  return sizes;
}

void PrintLayout::Apply(const Sizes& sizes) const {
  // Nothing of it in the undo list, which holds only the face given.
  Reference<css::document::XUndoManager> undo = UndoOf(book_);
  undo->lock();
  struct Unlock {
    const Reference<css::document::XUndoManager>& undo;
    ~Unlock() { undo->unlock(); }
  } unlock{undo};
  Reference<css::table::XColumnRowRange> ranges(sheet_, UNO_QUERY_THROW);
  for (std::size_t c = 0; c < sizes.columns.size(); ++c)
    Reference<XPropertySet>(ranges->getColumns()->getByIndex(first_column_ + static_cast<sal_Int32>(c)), UNO_QUERY_THROW)
        ->setPropertyValue("Width", Any(sizes.columns[c]));
  for (std::size_t r = 0; r < sizes.rows.size(); ++r) {
    Reference<XPropertySet> row(ranges->getRows()->getByIndex(first_row_ + static_cast<sal_Int32>(r)), UNO_QUERY_THROW);
    if (sizes.optimal_rows[r])
      row->setPropertyValue("OptimalHeight", Any(true));
    else
      row->setPropertyValue("Height", Any(sizes.rows[r]));
  }
  Reference<css::sheet::XPrintAreas>(sheet_, UNO_QUERY_THROW)->setPrintAreas(sizes.print_areas);
  Reference<XPropertySet> style = PageStyleOf(book_, sheet_);
  const char* margins[] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"};
  for (int i = 0; i < 4; ++i)
    style->setPropertyValue(OUString::createFromAscii(margins[i]), Any(sizes.margins[i]));
  style->setPropertyValue("HeaderIsOn", Any(sizes.header));
  style->setPropertyValue("FooterIsOn", Any(sizes.footer));
}

void PrintLayout::SetFont(bool stand_in) {
  Reference<css::document::XUndoManager> undo = UndoOf(book_);
  if (!stand_in) {
    // The face and the protection as they were: LibreOffice's undo keeps both exactly.
    if (font_given_ && undo->getCurrentUndoActionTitle() == OUString::createFromAscii(kUndoTitle))
      undo->undo();
    font_given_ = false;
    return;
  }
  if (font_.isEmpty()) return;
  // A protected sheet takes no face: it is unprotected for the preview with
  // the password this application last protected or unprotected it with.
  Reference<css::util::XProtectable> protectable(sheet_, UNO_QUERY_THROW);
  const SheetState& state = app_->StateOf(book_, sheet_);
  if (protectable->isProtected() && !state.password) return;
  undo->enterUndoContext(OUString::createFromAscii(kUndoTitle));
  struct Leave {
    const Reference<css::document::XUndoManager>& undo;
    ~Leave() { undo->leaveUndoContext(); }
  } leave{undo};
  if (protectable->isProtected()) protectable->unprotect(*state.password);
  Reference<XPropertySet> area(
      sheet_->getCellRangeByPosition(first_column_, first_row_,
                                     first_column_ + static_cast<sal_Int32>(stand_in_.columns.size()) - 1,
                                     first_row_ + static_cast<sal_Int32>(stand_in_.rows.size()) - 1),
      UNO_QUERY_THROW);
  for (const char* name : {"CharFontName", "CharFontNameAsian"})
    area->setPropertyValue(OUString::createFromAscii(name), Any(font_));
  font_given_ = true;
}

}  // namespace excel::uno
