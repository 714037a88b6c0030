// Range and Interior over the cells of a LibreOffice sheet. LibreOffice's API
// takes any write; the protection, the conversion of texts and the colour
// palette are applied here with the shared rules (excel/object_model/rules.h).
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/CellProtection.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include "excel/uno/changes.h"

namespace excel::uno {

using namespace css::uno;

namespace {

constexpr sal_Int32 kNoFill = -1;  // CellBackColor of a cell without a fill

// LibreOffice's formula errors as Excel's error texts.
std::string ErrorTextOf(sal_Int32 error) {
  switch (error) {
    case 521:
      return "#NULL!";
    case 532:
      return "#DIV/0!";
    case 524:
      return "#REF!";
    case 525:
      return "#NAME?";
    case 503:
      return "#NUM!";
    case 32767:
      return "#N/A";
    default:
      return "#VALUE!";
  }
}

// Number formats are written in Excel's codes, which are LibreOffice's in English (United States).
css::lang::Locale English() { return css::lang::Locale("en", "US", ""); }

class RangeObject final : public detail::RangeBase<RangeObject> {
 public:
  RangeObject(App app, Book book, Reference<css::sheet::XSpreadsheet> sheet, Area a)
      : app_(std::move(app)), book_(std::move(book)), sheet_(std::move(sheet)), a_(a) {}

  HRESULT get_Value(VARIANT* value) override {
    return UnoCall("Range.Value.get", kIid, [&] {
      Out(value);
      Live(book_);
      if (!a_.Single()) throw ExcelError(kExcelError, "The value is read one cell at a time.");
      *value = Read(Cell(a_.r1, a_.c1)).Detach();
    });
  }

  HRESULT put_Value(VARIANT value) override {
    return UnoChange("Range.Value.put", [&] {
      Touchable();
      com::Variant v = detail::Deref(value);
      if (v.vt == com::VT_DISPATCH && v.pdispVal) {
        ComPtr<Range> other = com::QueryAs<Range>(v.pdispVal);
        if (!other) throw ExcelError(kTypeMismatch, "Type mismatch");
        com::Variant inner;
        com::ThrowIfFailed(other->get_Value(inner.Put()));
        v = std::move(inner);
      }
      // Refused as a whole before anything is written.
      if (Held()) {
        Any locked = Uniform("CellProtection");
        if (locked.hasValue()) {
          CheckValueWritable(true, locked.get<css::util::CellProtection>().IsLocked,
                             Actor::Automation);
        } else {
          for (int r = a_.r1; r <= a_.r2; ++r)
            for (int c = a_.c1; c <= a_.c2; ++c)
              CheckValueWritable(true, CellProtectionOf(Cell(r, c)).IsLocked, Actor::Automation);
        }
      }
      // LibreOffice's setValue overwrites part of an array formula and breaks it.
      for (int r = a_.r1; r <= a_.r2; ++r)
        for (int c = a_.c1; c <= a_.c2; ++c) CheckWholeArray(InMultiCellArray(Cell(r, c)));
      for (int r = a_.r1; r <= a_.r2; ++r)
        for (int c = a_.c1; c <= a_.c2; ++c) Write(Cell(r, c), v);
    });
  }

  HRESULT get_Locked(VARIANT* value) override {
    return UnoCall("Range.Locked.get", kIid, [&] {
      Out(value);
      Live(book_);
      Any p = Uniform("CellProtection");
      *value = (p.hasValue()
                    ? com::Variant(static_cast<bool>(p.get<css::util::CellProtection>().IsLocked))
                    : com::Variant::Null())
                   .Detach();
    });
  }

  HRESULT put_Locked(VARIANT value) override {
    return UnoChange("Range.Locked.put", [&] {
      bool locked = detail::ArgBool(value, true, UnableToSet("Locked", "Range"));
      CheckFormattable(Held(), "Locked", "Range");
      css::util::CellProtection p = CellProtectionOf(Cells());
      p.IsLocked = locked;
      Props(Cells())->setPropertyValue("CellProtection", Any(p));
    });
  }

  HRESULT get_NumberFormat(VARIANT* value) override {
    return UnoCall("Range.NumberFormat.get", kIid, [&] {
      Out(value);
      Live(book_);
      Any key = Uniform("NumberFormat");
      *value = (key.hasValue() ? com::Variant::FromUtf8(FormatCode(key.get<sal_Int32>()))
                               : com::Variant::Null())
                   .Detach();
    });
  }

  HRESULT put_NumberFormat(VARIANT value) override {
    return UnoChange("Range.NumberFormat.put", [&] {
      std::string code = detail::ArgText(value);
      CheckFormattable(Held(), "NumberFormat", "Range");
      Props(Cells())->setPropertyValue("NumberFormat",
                                       Any(FormatKey(code.empty() ? "General" : code)));
    });
  }

  // Automation may select any cell of the active sheet, locked or not.
  HRESULT Select(VARIANT* result) override {
    return UnoCall("Range.Select", kIid, [&] {
      Live(book_);
      if (!IsActiveSheet(app_, book_, sheet_))
        throw ExcelError(kExcelError, MethodFailed("Select", "Range"));
      SelectCells();
      if (result) *result = com::Variant(true).Detach();
    });
  }

  HRESULT Activate(VARIANT* result) override {
    return UnoCall("Range.Activate", kIid, [&] {
      Live(book_);
      if (!IsActiveSheet(app_, book_, sheet_))
        throw ExcelError(kExcelError, MethodFailed("Activate", "Range"));
      SelectCells();
      if (result) *result = com::Variant(true).Detach();
    });
  }

  HRESULT get_Interior(Interior** interior) override;

  HRESULT get_Item(VARIANT row, VARIANT column, VARIANT* cell) override {
    return UnoCall("Range.Item.get", kIid, [&] {
      Out(cell);
      Live(book_);
      auto range = MakeRange(app_, book_, sheet_, detail::ItemOf(a_, row, column));
      *cell = com::Variant(static_cast<com::IDispatch*>(range.Get())).Detach();
    });
  }

  HRESULT get_Worksheet(_Worksheet** sheet) override {
    return UnoCall("Range.Worksheet.get", kIid, [&] {
      Out(sheet);
      Live(book_);
      *sheet = MakeWorksheet(app_, book_, sheet_).Detach();
    });
  }

  // For the Interior.
  com::Variant ReadColor() {
    Any color = Uniform("CellBackColor");
    if (!color.hasValue()) return com::Variant::Null();
    sal_Int32 rgb = color.get<sal_Int32>();
    return com::Variant(static_cast<std::int32_t>(
        rgb == kNoFill ? excel::kColorIndexNone
                       : excel::NearestColorIndex(static_cast<std::uint32_t>(rgb))));
  }
  void WriteColor(int color_index) {
    CheckFormattable(Held(), "ColorIndex", "Interior");
    CheckColorIndex(color_index);
    const bool none = color_index == excel::kColorIndexNone || color_index == 0;
    Props(Cells())->setPropertyValue(
        "CellBackColor",
        Any(none ? kNoFill : static_cast<sal_Int32>(excel::PaletteColor(color_index))));
  }
  const Book& book() const { return book_; }
  const Reference<css::sheet::XSpreadsheet>& sheet() const { return sheet_; }
  Area area() const { return a_; }
  // For RangeBase.
  void Alive() const { Live(book_); }
  template <class Body>
  HRESULT Run(const char* operation, Body&& body) {
    return UnoCall(operation, kIid, std::forward<Body>(body));
  }
  // A change of the cells through the object model (changes.h).
  template <class Body>
  HRESULT UnoChange(const char* operation, Body&& body) {
    return UnoCall(operation, kIid, [&] {
      Live(book_);
      Change(book_, body);
    });
  }

 private:
  // Cell by cell work is bounded; the add-in touches a few cells at a time.
  void Touchable() const {
    if (a_.Count() > detail::kMaxCellsTouched)
      throw ExcelError(kExcelError, "At most " + std::to_string(detail::kMaxCellsTouched) +
                                        " cells are changed or read at a time.");
  }

  // The range's cells, within the rows and columns LibreOffice's sheets have.
  Reference<css::table::XCellRange> Cells() const {
    auto all =
        Reference<css::sheet::XCellRangeAddressable>(sheet_, UNO_QUERY_THROW)->getRangeAddress();
    if (a_.r1 - 1 > all.EndRow || a_.c1 - 1 > all.EndColumn)
      throw ExcelError(kExcelError, kObjectDefinedMessage);
    return sheet_->getCellRangeByPosition(a_.c1 - 1, a_.r1 - 1,
                                          std::min<sal_Int32>(a_.c2 - 1, all.EndColumn),
                                          std::min<sal_Int32>(a_.r2 - 1, all.EndRow));
  }
  Reference<css::table::XCell> Cell(int row, int column) const {
    return sheet_->getCellByPosition(column - 1, row - 1);
  }
  template <class T>
  static Reference<css::beans::XPropertySet> Props(const Reference<T>& cells) {
    return {cells, UNO_QUERY_THROW};
  }
  static css::util::CellProtection CellProtectionOf(
      const Reference<css::table::XCellRange>& cells) {
    return Props(cells)->getPropertyValue("CellProtection").get<css::util::CellProtection>();
  }
  static css::util::CellProtection CellProtectionOf(const Reference<css::table::XCell>& cell) {
    return Props(cell)->getPropertyValue("CellProtection").get<css::util::CellProtection>();
  }
  // A property the range's cells share; empty when they differ.
  Any Uniform(const OUString& name) const {
    Reference<css::table::XCellRange> cells = Cells();
    auto state =
        Reference<css::beans::XPropertyState>(cells, UNO_QUERY_THROW)->getPropertyState(name);
    if (state == css::beans::PropertyState_AMBIGUOUS_VALUE) return {};
    return Props(cells)->getPropertyValue(name);
  }
  // Whether the sheet's protection holds back this application's writes.
  bool Held() const {
    return ContentsHeld(Reference<css::util::XProtectable>(sheet_, UNO_QUERY_THROW)->isProtected(),
                        app_->StateOf(book_, sheet_).session, Actor::Automation);
  }

  // ---- number formats
  Reference<css::util::XNumberFormats> Formats() const {
    return Reference<css::util::XNumberFormatsSupplier>(book_->doc, UNO_QUERY_THROW)
        ->getNumberFormats();
  }
  std::string FormatCode(sal_Int32 key) const {
    return ToUtf8(Formats()->getByKey(key)->getPropertyValue("FormatString").get<OUString>());
  }
  sal_Int16 FormatType(sal_Int32 key) const {
    return Formats()->getByKey(key)->getPropertyValue("Type").get<sal_Int16>();
  }
  sal_Int32 FormatKey(const std::string& code) const {
    Reference<css::util::XNumberFormats> formats = Formats();
    sal_Int32 key = formats->queryKey(Utf8ToOUString(code), English(), false);
    return key >= 0 ? key : formats->addNew(Utf8ToOUString(code), English());
  }
  sal_Int32 StandardFormat(sal_Int16 type) const {
    return Reference<css::util::XNumberFormatTypes>(Formats(), UNO_QUERY_THROW)
        ->getStandardFormat(type, English());
  }
  static sal_Int32 KeyOf(const Reference<css::table::XCell>& cell) {
    return Props(cell)->getPropertyValue("NumberFormat").get<sal_Int32>();
  }

  // ---- values
  com::Variant Read(const Reference<css::table::XCell>& cell) const {
    using namespace css::table;
    switch (cell->getType()) {
      case CellContentType_EMPTY:
        return {};
      case CellContentType_TEXT:
        return com::Variant::FromUtf8(
            ToUtf8(Reference<css::text::XText>(cell, UNO_QUERY_THROW)->getString()));
      case CellContentType_VALUE:
        return Number(cell);
      default:
        break;
    }
    // A formula: its result.
    sal_Int32 result = Props(cell)->getPropertyValue("FormulaResultType2").get<sal_Int32>();
    if (result == css::sheet::FormulaResult::ERROR) {
      int code = ErrorCode(ErrorTextOf(cell->getError()));
      return com::Variant::Error(com::MakeHResult(0x800A0000u + static_cast<unsigned>(code)));
    }
    if (result == css::sheet::FormulaResult::STRING)
      return com::Variant::FromUtf8(
          ToUtf8(Reference<css::text::XText>(cell, UNO_QUERY_THROW)->getString()));
    return Number(cell);
  }
  // A number; a Boolean is a number formatted as one.
  com::Variant Number(const Reference<css::table::XCell>& cell) const {
    if (FormatType(KeyOf(cell)) & css::util::NumberFormat::LOGICAL)
      return com::Variant(cell->getValue() != 0);
    return com::Variant(cell->getValue());
  }

  // True when the cell is one of several cells of an array formula (a
  // cursor on it collapses to the whole array).
  bool InMultiCellArray(const Reference<css::table::XCell>& cell) const {
    if (cell->getType() != css::table::CellContentType_FORMULA) return false;
    Reference<css::sheet::XSheetCellCursor> cursor =
        sheet_->createCursorByRange(Reference<css::sheet::XSheetCellRange>(cell, UNO_QUERY_THROW));
    cursor->collapseToCurrentArray();
    const css::table::CellRangeAddress a =
        Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
    return a.StartColumn != a.EndColumn || a.StartRow != a.EndRow;
  }

  void Write(const Reference<css::table::XCell>& cell, const com::Variant& v) {
    switch (v.vt) {
      case com::VT_EMPTY:
      case com::VT_NULL:
        Store(cell, excel::Value{});
        return;
      case com::VT_BSTR:
        WriteText(cell, v.ToUtf8());
        return;
      case com::VT_BOOL:
        Store(cell, excel::Value::Bool(v.boolVal != 0));
        return;
      case com::VT_ERROR: {
        std::string text =
            ErrorText(static_cast<int>(static_cast<std::uint32_t>(v.scode) - 0x800A0000u));
        Store(cell, excel::Value::Err(text.empty() ? "#N/A" : text));
        return;
      }
      default: {
        HRESULT hr = 0;
        double d = v.ToDouble(&hr);
        if (com::FAILED(hr)) throw ExcelError(kTypeMismatch, "Type mismatch");
        Store(cell, excel::Value::Number(d));
      }
    }
  }
  // A text as Excel converts it; a value or a string is written, never a
  // formula made of converted text (LibreOffice's setFormula would convert again).
  void WriteText(const Reference<css::table::XCell>& cell, const std::string& utf8) {
    const sal_Int32 key = KeyOf(cell);
    const bool text_format = (FormatType(key) & css::util::NumberFormat::TEXT) != 0;
    CellText text = ConvertText(utf8, text_format, Actor::Automation);
    switch (text.kind) {
      case CellText::Kind::Empty:
        Store(cell, excel::Value{});
        return;
      case CellText::Kind::Formula:
        cell->setFormula(Utf8ToOUString("=" + text.formula));
        return;
      case CellText::Kind::Value:
        Store(cell, text.value);
        break;
    }
    if (!text.number_format.empty() && FormatCode(key) == "General")
      Props(cell)->setPropertyValue("NumberFormat", Any(FormatKey(text.number_format)));
  }
  void Store(const Reference<css::table::XCell>& cell, const excel::Value& value) {
    using css::sheet::CellFlags::DATETIME;
    using css::sheet::CellFlags::FORMULA;
    using css::sheet::CellFlags::STRING;
    using css::sheet::CellFlags::VALUE;
    switch (value.type) {
      case excel::ValueType::Empty:
        Reference<css::sheet::XSheetOperation>(cell, UNO_QUERY_THROW)
            ->clearContents(VALUE | DATETIME | STRING | FORMULA);
        return;
      case excel::ValueType::Text:
        Reference<css::text::XText>(cell, UNO_QUERY_THROW)->setString(Utf8ToOUString(value.text));
        return;
      case excel::ValueType::Number:
        cell->setValue(value.number);
        if (FormatType(KeyOf(cell)) &
            css::util::NumberFormat::LOGICAL)  // a number is no longer a Boolean
          Props(cell)->setPropertyValue("NumberFormat",
                                        Any(StandardFormat(css::util::NumberFormat::NUMBER)));
        return;
      case excel::ValueType::Boolean:
        cell->setValue(value.boolean ? 1 : 0);
        Props(cell)->setPropertyValue("NumberFormat",
                                      Any(StandardFormat(css::util::NumberFormat::LOGICAL)));
        return;
      case excel::ValueType::Error:
        // LibreOffice keeps an error value only as the result of a formula.
        cell->setFormula(Utf8ToOUString("=" + value.text));
        return;
    }
  }

  void SelectCells() {
    StorePutOff(book_);
    Reference<css::view::XSelectionSupplier>(ViewOf(book_), UNO_QUERY_THROW)->select(Any(Cells()));
  }

  App app_;
  Book book_;
  Reference<css::sheet::XSpreadsheet> sheet_;
  Area a_;
};

class InteriorObject final : public detail::Automation<Interior> {
 public:
  explicit InteriorObject(ComPtr<RangeObject> range) : range_(std::move(range)) {}
  HRESULT get_ColorIndex(VARIANT* value) override {
    return UnoCall("Interior.ColorIndex.get", kIid, [&] {
      Out(value);
      Live(range_->book());
      *value = range_->ReadColor().Detach();
    });
  }
  HRESULT put_ColorIndex(VARIANT value) override {
    return UnoCall("Interior.ColorIndex.put", kIid, [&] {
      Live(range_->book());
      Change(range_->book(), [&] {
        range_->WriteColor(
            static_cast<int>(detail::ArgLong(value, UnableToSet("ColorIndex", "Interior"))));
      });
    });
  }

 private:
  ComPtr<RangeObject> range_;
};

HRESULT RangeObject::get_Interior(Interior** interior) {
  return UnoCall("Range.Interior.get", kIid, [&] {
    Out(interior);
    Live(book_);
    *interior = com::MakeObject<InteriorObject>(ComPtr<RangeObject>(this)).Detach();
  });
}

}  // namespace

ComPtr<Range> MakeRange(const App& app, const Book& book,
                        const Reference<css::sheet::XSpreadsheet>& sheet, Area a) {
  if (a.r2 < a.r1) std::swap(a.r1, a.r2);
  if (a.c2 < a.c1) std::swap(a.c1, a.c2);
  return com::MakeObject<RangeObject>(app, book, sheet, a);
}

bool RangeArea(Range* range, Reference<css::sheet::XSpreadsheet>* sheet, Area* area) {
  auto* ours = dynamic_cast<RangeObject*>(range);
  if (!ours) return false;
  *sheet = ours->sheet();
  *area = ours->area();
  return true;
}

}  // namespace excel::uno
