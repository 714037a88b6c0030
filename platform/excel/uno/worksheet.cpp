// Worksheet over one sheet of a LibreOffice spreadsheet document.
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <ooo/vba/excel/XWorksheet.hpp>

#include "excel/uno/changes.h"

namespace excel::uno {

using namespace css::uno;

namespace {

class WorksheetObject final : public detail::Automation<_Worksheet> {
 public:
  WorksheetObject(App app, Book book, Reference<css::sheet::XSpreadsheet> sheet)
      : app_(std::move(app)), book_(std::move(book)), sheet_(std::move(sheet)) {}

  HRESULT get_Name(BSTR* name) override {
    return UnoCall("Worksheet.Name.get", kIid, [&] {
      Out(name);
      Live(book_);
      *name = com::Bstr::FromUtf8(
                  ToUtf8(Reference<css::container::XNamed>(sheet_, UNO_QUERY_THROW)->getName()))
                  .Detach();
    });
  }
  HRESULT get_Index(LONG* index) override {
    return UnoCall("Worksheet.Index.get", kIid, [&] {
      Out(index);
      Live(book_);
      *index = PositionOf(sheet_);
    });
  }
  HRESULT get_Parent(_Workbook** book) override {
    return UnoCall("Worksheet.Parent.get", kIid, [&] {
      Out(book);
      Live(book_);
      *book = MakeWorkbook(app_, book_).Detach();
    });
  }
  HRESULT get_Cells(Range** cells) override {
    return UnoCall("Worksheet.Cells.get", kIid, [&] {
      Out(cells);
      Live(book_);
      *cells = MakeRange(app_, book_, sheet_, {1, 1, excel::kMaxRows, excel::kMaxColumns}).Detach();
    });
  }
  HRESULT get_Range(VARIANT cell1, VARIANT cell2, Range** range) override {
    return UnoCall("Worksheet.Range.get", kIid, [&] {
      Out(range);
      Live(book_);
      Area a = AreaOf(cell1);
      if (!detail::IsMissing(cell2)) {
        Area b = AreaOf(cell2);
        a = {std::min(a.r1, b.r1), std::min(a.c1, b.c1), std::max(a.r2, b.r2),
             std::max(a.c2, b.c2)};
      }
      *range = MakeRange(app_, book_, sheet_, a).Detach();
    });
  }
  HRESULT get_UsedRange(Range** range) override {
    return UnoCall("Worksheet.UsedRange.get", kIid, [&] {
      Out(range);
      Live(book_);
      Reference<css::sheet::XSheetCellCursor> cursor = sheet_->createCursor();
      Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
      used->gotoStartOfUsedArea(false);
      used->gotoEndOfUsedArea(true);
      auto a =
          Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
      *range = MakeRange(app_, book_, sheet_,
                         {a.StartRow + 1, a.StartColumn + 1, a.EndRow + 1, a.EndColumn + 1})
                   .Detach();
    });
  }
  HRESULT Activate() override {
    return UnoCall("Worksheet.Activate", kIid, [&] {
      Live(book_);
      CheckSheetShown(Visible(), "Activate");
      MakeActive();
    });
  }
  HRESULT Select(VARIANT) override {
    return UnoCall("Worksheet.Select", kIid, [&] {
      Live(book_);
      CheckSheetShown(Visible(), "Select");
      MakeActive();
    });
  }
  HRESULT Unprotect(VARIANT password) override {
    return UnoChange("Worksheet.Unprotect", [&] {
      const OUString text = Utf8ToOUString(detail::ArgText(password));
      Reference<css::util::XProtectable> protectable(sheet_, UNO_QUERY_THROW);
      if (!protectable->isProtected()) return;
      const int selection = EnableSelection();
      CheckUnprotectPassword(TryUnprotect(text));
      State().password = text;
      State().session.user_interface_only = false;
      State().enable_selection = selection;  // Excel keeps it for the next protection
    });
  }
  HRESULT Protect(VARIANT password, VARIANT drawing_objects, VARIANT contents, VARIANT scenarios,
                  VARIANT user_interface_only) override {
    return UnoChange("Worksheet.Protect", [&] {
      const std::string failed = MethodFailed("Protect", "Worksheet");
      const OUString text = Utf8ToOUString(detail::ArgText(password));
      const bool objects = detail::ArgBool(drawing_objects, true, failed);
      detail::ArgBool(contents, true, failed);  // LibreOffice protects a sheet's contents always
      const bool keep_scenarios = detail::ArgBool(scenarios, true, failed);
      const bool ui_only = detail::ArgBool(user_interface_only, false, failed);
      Reference<css::util::XProtectable> protectable(sheet_, UNO_QUERY_THROW);
      int selection = EnableSelection();
      if (protectable->isProtected()) {
        // LibreOffice protects again under any password; Excel refuses another
        // one. Unprotecting verifies it (LibreOffice refuses a wrong one); a
        // sheet protected without a password takes any.
        CheckProtectAgain(true, TryUnprotect(text) || TryUnprotect(OUString()));
      }
      protectable->protect(text);
      VbaSheet()->setEnableSelection(
          selection);  // a new protection starts from LibreOffice's defaults
      SheetState& state = State();
      state.password = text;
      state.session.user_interface_only = ui_only;
      state.drawing_objects = objects;
      state.scenarios = keep_scenarios;
    });
  }
  HRESULT get_ProtectContents(VARIANT_BOOL* value) override {
    return Flag("Worksheet.ProtectContents.get", value, [&] { return Protected(); });
  }
  HRESULT get_ProtectDrawingObjects(VARIANT_BOOL* value) override {
    return Flag("Worksheet.ProtectDrawingObjects.get", value, [&] {
      if (!Protected()) return false;
      const SheetState& state = State();
      return state.drawing_objects ? *state.drawing_objects
                                   : static_cast<bool>(VbaSheet()->getProtectDrawingObjects());
    });
  }
  HRESULT get_ProtectScenarios(VARIANT_BOOL* value) override {
    return Flag("Worksheet.ProtectScenarios.get", value,
                [&] { return Protected() && State().scenarios.value_or(true); });
  }
  HRESULT get_ProtectionMode(VARIANT_BOOL* value) override {
    return Flag("Worksheet.ProtectionMode.get", value,
                [&] { return Protected() && State().session.user_interface_only; });
  }
  HRESULT get_EnableSelection(LONG* value) override {
    return UnoCall("Worksheet.EnableSelection.get", kIid, [&] {
      Out(value);
      Live(book_);
      *value = EnableSelection();
    });
  }
  HRESULT put_EnableSelection(LONG value) override {
    return UnoChange("Worksheet.EnableSelection.put", [&] {
      CheckEnableSelection(static_cast<int>(value));
      // LibreOffice keeps the setting with the sheet's protection; an
      // unprotected sheet keeps it here until it is protected.
      if (Protected())
        VbaSheet()->setEnableSelection(value);
      else
        State().enable_selection = static_cast<int>(value);
    });
  }
  HRESULT get_Visible(LONG* value) override {
    return UnoCall("Worksheet.Visible.get", kIid, [&] {
      Out(value);
      Live(book_);
      *value = Visible() ? xlSheetVisible : State().very_hidden ? xlSheetVeryHidden : xlSheetHidden;
    });
  }
  HRESULT put_Visible(LONG value) override {
    return UnoChange("Worksheet.Visible.put", [&] {
      StorePutOff(book_);  // the active sheet may change
      const excel::Visibility v = VisibilityOf(value);
      const bool show = v == excel::Visibility::Visible;
      if (!show) {
        Reference<css::container::XIndexAccess> all(book_->doc->getSheets(), UNO_QUERY_THROW);
        std::vector<bool> visible;
        for (sal_Int32 i = 0; i < all->getCount(); ++i) {
          Reference<css::beans::XPropertySet> s(all->getByIndex(i), UNO_QUERY_THROW);
          visible.push_back(s->getPropertyValue("IsVisible").get<bool>());
        }
        const int position = PositionOf(sheet_);
        const int other = SheetTakingOver(visible, position);
        Reference<css::sheet::XSpreadsheetView> view = ViewOf(book_);
        if (PositionOf(view->getActiveSheet()) == position)
          view->setActiveSheet(
              Reference<css::sheet::XSpreadsheet>(all->getByIndex(other - 1), UNO_QUERY_THROW));
      }
      SheetState& state = State();
      if (show != Visible()) state.shown_from_hidden = show;
      Props()->setPropertyValue("IsVisible", Any(show));
      state.very_hidden = v == excel::Visibility::VeryHidden;
    });
  }
  HRESULT get_PageSetup(PageSetup** setup) override {
    return UnoCall("Worksheet.PageSetup.get", kIid, [&] {
      Out(setup);
      Live(book_);
      *setup = MakePageSetup(app_, book_, sheet_).Detach();
    });
  }
  HRESULT PrintPreview(VARIANT) override {
    return UnoCall("Worksheet.PrintPreview", kIid, [&] {
      Live(book_);
      ShowPrintPreview(app_, book_, sheet_, this);
    });
  }

  void ExportPdf(const std::string& path) {
    Translate([&] {
      Live(book_);
      uno::ExportPdf(app_, book_, sheet_, path);
    });
  }

 private:
  Reference<css::beans::XPropertySet> Props() const { return {sheet_, UNO_QUERY_THROW}; }
  bool Visible() const { return Props()->getPropertyValue("IsVisible").get<bool>(); }
  bool Protected() const {
    return Reference<css::util::XProtectable>(sheet_, UNO_QUERY_THROW)->isProtected();
  }
  SheetState& State() const { return app_->StateOf(book_, sheet_); }

  bool TryUnprotect(const OUString& password) {
    try {
      Reference<css::util::XProtectable>(sheet_, UNO_QUERY_THROW)->unprotect(password);
      return true;
    } catch (const css::lang::IllegalArgumentException&) {
      return false;
    }
  }

  // LibreOffice's Excel-compatibility view of this sheet: the one place its
  // API reaches which cells a protected sheet lets the user select.
  Reference<ooo::vba::excel::XWorksheet> VbaSheet() const {
    Sequence<Any> args(3);
    args.getArray()[0] <<= Reference<XInterface>();  // no parent object
    args.getArray()[1] <<= book_->doc;
    args.getArray()[2] <<= Reference<css::container::XNamed>(sheet_, UNO_QUERY_THROW)->getName();
    return Reference<ooo::vba::excel::XWorksheet>(
        app_->context->getServiceManager()->createInstanceWithArgumentsAndContext(
            "ooo.vba.excel.Worksheet", args, app_->context),
        UNO_QUERY_THROW);
  }
  int EnableSelection() const {
    if (Protected()) return VbaSheet()->getEnableSelection();
    return State().enable_selection.value_or(xlNoRestrictions);
  }

  void MakeActive() {
    StorePutOff(book_);
    Choose(app_, book_);
    ViewOf(book_)->setActiveSheet(sheet_);
  }
  // A change of the sheet through the object model (changes.h).
  template <class Body>
  HRESULT UnoChange(const char* operation, Body&& body) {
    return UnoCall(operation, kIid, [&] {
      Live(book_);
      Change(book_, body);
    });
  }
  template <class F>
  HRESULT Flag(const char* op, VARIANT_BOOL* out, F f) {
    return UnoCall(op, kIid, [&] {
      Out(out);
      Live(book_);
      *out = detail::VBool(f());
    });
  }
  Area AreaOf(const VARIANT& arg) {
    com::Variant v = detail::Deref(arg);
    if (v.vt == com::VT_DISPATCH && v.pdispVal) {
      ComPtr<Range> r = com::QueryAs<Range>(v.pdispVal);
      Reference<css::sheet::XSpreadsheet> sheet;
      Area area{};
      if (!r || !RangeArea(r.Get(), &sheet, &area))
        throw ExcelError(kTypeMismatch, "Type mismatch");
      if (PositionOf(sheet) != PositionOf(sheet_) || sheet != sheet_)
        throw ExcelError(kExcelError, "Method 'Range' of object '_Worksheet' failed");
      return area;
    }
    if (v.vt == com::VT_BSTR) return detail::ParseArea(v.ToUtf8());
    throw ExcelError(kExcelError, "Method 'Range' of object '_Worksheet' failed");
  }

  App app_;
  Book book_;
  Reference<css::sheet::XSpreadsheet> sheet_;
};

}  // namespace

void ExportPdf(excel::_Worksheet* worksheet, const std::string& path) {
  auto* ours = dynamic_cast<WorksheetObject*>(worksheet);
  if (!ours) throw ExcelError(kExcelError, MethodFailed("ExportAsFixedFormat", "Worksheet"));
  ours->ExportPdf(path);
}

ComPtr<_Worksheet> MakeWorksheet(const App& app, const Book& book,
                                 const Reference<css::sheet::XSpreadsheet>& sheet) {
  return com::MakeObject<WorksheetObject>(app, book, sheet);
}

}  // namespace excel::uno
