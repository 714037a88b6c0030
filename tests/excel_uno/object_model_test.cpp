// One table of object-model cases, run against both backends: the stand-in
// over the workbook model and LibreOffice over UNO (a headless office with the
// workbooks loaded hidden). Each case opens a copy of the base table; what it
// checks is what the add-in relies on: typed texts, refusals on protected
// sheets, passwords, fills, hidden sheets, EnableSelection, page set-up, the
// preview and saving.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>

#include "com/error_info.h"
#include "excel/com/application.h"
#include "excel/workbook_rules.h"
#include "excel/uno/application.h"
#include "excel/xlsx/model.h"
#include "office.h"
#include "test_zip.h"

using com::Bstr;
using com::ComPtr;
using com::Variant;
using namespace excel;

namespace {

const std::string kPassword = "Kq7vXr42ZpmLt";

std::string Failure(com::HRESULT hr) {
  if (com::SUCCEEDED(hr)) return "succeeded";
  auto e = com::ComError::FromLastCall(hr);
  return com::HResultHex(hr) + ": " + Bstr(e.Description()).ToUtf8();
}
std::string Refused(const std::string& description) { return "0x800A03EC: " + description; }

// ---------------------------------------------------------------- a workbook under test

class Book {
 public:
  Book(ComPtr<_Application> app, const std::string& path) : app_(std::move(app)), path_(path) {
    EXPECT_EQ(app_->get_Workbooks(books_.Put()), 0);
    EXPECT_EQ(Open(path, book_.Put()), 0) << Failure(Open(path, book_.Put()));
  }
  ~Book() {
    if (book_) book_->Close(Variant(false), Variant::Missing(), Variant::Missing());
  }

  com::HRESULT Open(const std::string& path, _Workbook** book) {
    Variant m = Variant::Missing();
    return books_->Open(Bstr::FromUtf8(path).Get(), m, m, m, m, m, m, m, m, m, m, Variant(0), m,
                        book);
  }
  _Application* app() { return app_.Get(); }
  _Workbook* book() { return book_.Get(); }
  const std::string& path() const { return path_; }

  ComPtr<_Worksheet> Sheet(int n) {
    ComPtr<Sheets> sheets;
    EXPECT_EQ(book_->get_Worksheets(sheets.Put()), 0);
    ComPtr<_Worksheet> sheet;
    EXPECT_EQ(sheets->get_Item(Variant(n), sheet.Put()), 0);
    return sheet;
  }
  ComPtr<Range> Cell(int sheet, const char* a1) {
    ComPtr<Range> range;
    EXPECT_EQ(Sheet(sheet)->get_Range(Variant::FromUtf8(a1), Variant::Missing(), range.Put()), 0);
    return range;
  }
  com::HRESULT Write(int sheet, const char* a1, const Variant& v) {
    return Cell(sheet, a1)->put_Value(v);
  }
  Variant Read(int sheet, const char* a1) {
    Variant v;
    EXPECT_EQ(Cell(sheet, a1)->get_Value(v.Put()), 0);
    return v;
  }
  ComPtr<Interior> Fill(int sheet, const char* a1) {
    ComPtr<Interior> interior;
    EXPECT_EQ(Cell(sheet, a1)->get_Interior(interior.Put()), 0);
    return interior;
  }
  int ColorIndex(int sheet, const char* a1) {
    Variant v;
    EXPECT_EQ(Fill(sheet, a1)->get_ColorIndex(v.Put()), 0);
    return v.ToInt32();
  }
  LONG ActiveSheetIndex() {
    ComPtr<_Worksheet> active;
    EXPECT_EQ(app_->get_ActiveSheet(active.Put()), 0);
    LONG index = 0;
    if (active) active->get_Index(&index);
    return index;
  }
  // Closes the workbook, changes the XML of its first sheet, opens it again.
  void Rewrite(const std::function<void(std::string& sheet_xml)>& change) {
    EXPECT_EQ(book_->Close(Variant(false), Variant::Missing(), Variant::Missing()), 0);
    book_ = nullptr;
    auto parts = testzip::Unpack(testzip::ReadFile(path_));
    std::string xml = testzip::Get(parts, "xl/worksheets/sheet1.xml");
    change(xml);
    testzip::Put(parts, "xl/worksheets/sheet1.xml", xml);
    testzip::WriteFile(path_, testzip::Pack(parts));
    EXPECT_EQ(Open(path_, book_.Put()), 0);
  }
  // Saves, closes and reads the file back with the workbook model.
  std::unique_ptr<xlsx::Workbook> SaveAndReread() {
    EXPECT_EQ(book_->Save(), 0);
    EXPECT_EQ(book_->Close(Variant(false), Variant::Missing(), Variant::Missing()), 0);
    book_ = nullptr;
    return xlsx::Workbook::Load(path_);
  }

 private:
  ComPtr<_Application> app_;
  std::string path_;
  ComPtr<Workbooks> books_;
  ComPtr<_Workbook> book_;
};

Variant Text(const char* utf8) { return Variant::FromUtf8(utf8); }

// ---------------------------------------------------------------- the cases

struct Case {
  const char* name;
  std::function<void(Book&)> run;
};

const Case kCases[] = {
    {"TypedTexts",
     [](Book& b) {
       EXPECT_EQ(b.Read(1, "C3").ToUtf8(), "0050");  // a text cell keeps its zeros
       // Unlocked input cells of the protected sheet: D4..D6 General, C4 formatted "@".
       ASSERT_EQ(b.Write(1, "C4", Text("0050")), 0);
       Variant kept = b.Read(1, "C4");
       EXPECT_EQ(kept.vt, com::VT_BSTR);
       EXPECT_EQ(kept.ToUtf8(), "0050");
       ASSERT_EQ(b.Write(1, "D4", Text("0050")), 0);
       EXPECT_EQ(b.Read(1, "D4").vt, com::VT_R8);
       EXPECT_EQ(b.Read(1, "D4").dblVal, 50);
       ASSERT_EQ(b.Write(1, "D5", Text("1,234.5")), 0);
       EXPECT_EQ(b.Read(1, "D5").dblVal, 1234.5);
       ASSERT_EQ(b.Write(1, "D6", Text("12%")), 0);
       EXPECT_DOUBLE_EQ(b.Read(1, "D6").dblVal, 0.12);
       Variant format;
       b.Cell(1, "D6")->get_NumberFormat(format.Put());
       EXPECT_EQ(format.ToUtf8(), "0%");
       // Dates, times and fractions: numbers with a format of their kind (General
       // input cells C5, C6 and B40).
       struct Dated {
         const char* cell;
         const char* text;
         double number;
         const char* format;
       };
       const Dated dated[] = {{"C5", "12/31/2010", 40543, "m/d/yyyy"},
                              {"C6", "10:30", 0.4375, "h:mm"},
                              {"B40", "1 1/2", 1.5, "# ?/?"}};
       for (const auto& d : dated) {
         ASSERT_EQ(b.Write(1, d.cell, Text(d.text)), 0) << d.text;
         EXPECT_DOUBLE_EQ(b.Read(1, d.cell).dblVal, d.number) << d.text;
         Variant code;
         b.Cell(1, d.cell)->get_NumberFormat(code.Put());
         std::string lower = code.ToUtf8();
         for (auto& ch : lower)
           ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
         EXPECT_EQ(lower, d.format) << d.text;
       }
       ASSERT_EQ(b.Write(1, "C10", Text("TRUE")), 0);
       EXPECT_EQ(b.Read(1, "C10").vt, com::VT_BOOL);
       EXPECT_NE(b.Read(1, "C10").boolVal, 0);
       ASSERT_EQ(b.Write(1, "D10", Variant(false)), 0);
       EXPECT_EQ(b.Read(1, "D10").vt, com::VT_BOOL);
       EXPECT_EQ(b.Read(1, "D10").boolVal, 0);
       ASSERT_EQ(b.Write(1, "D10", Variant(7.0)), 0);  // a number is no longer a Boolean
       EXPECT_EQ(b.Read(1, "D10").vt, com::VT_R8);
       ASSERT_EQ(b.Write(1, "E10", Text("学校")), 0);
       EXPECT_EQ(b.Read(1, "E10").ToUtf8(), "学校");
       ASSERT_EQ(b.Write(1, "E10", Text("")), 0);
       EXPECT_EQ(b.Read(1, "E10").vt, com::VT_EMPTY);
       // Saved as values, not formulas.
       auto saved = b.SaveAndReread();
       const auto& s = saved->Sheet(1);
       EXPECT_EQ(s.GetValue(3, 3).text, "0050");
       EXPECT_EQ(s.GetValue(4, 3).type, xlsx::ValueType::Text);
       EXPECT_EQ(s.GetValue(4, 4).number, 50);
       EXPECT_FALSE(s.Find(4, 4)->has_formula);
       EXPECT_EQ(s.GetValue(10, 3).type, xlsx::ValueType::Boolean);
       EXPECT_TRUE(s.GetValue(10, 5).empty());
     }},
    {"PartOfAnArrayRefuses",
     [](Book& b) {
       // An array formula over the input cells C5:D5.
       b.Rewrite([](std::string& xml) {
         const std::string cells = R"(<c r="C5" s="5"/><c r="D5" s="4"/>)";
         const auto at = xml.find(cells);
         ASSERT_NE(at, std::string::npos);
         xml.replace(at, cells.size(),
                     R"(<c r="C5" s="5"><f t="array" ref="C5:D5">C10*2</f><v>0</v></c>)"
                     R"(<c r="D5" s="4"><v>0</v></c>)");
       });
       for (const char* cell : {"C5", "D5"})
         EXPECT_EQ(Failure(b.Write(1, cell, Text("7"))), Refused(kPartOfArrayMessage)) << cell;
       EXPECT_EQ(Failure(b.Write(1, "D4:D5", Text("7"))), Refused(kPartOfArrayMessage));
       EXPECT_EQ(b.Read(1, "D4").vt, com::VT_EMPTY);  // refused as a whole
       EXPECT_EQ(b.Write(1, "D4", Text("7")), 0);
       auto saved = b.SaveAndReread();
       EXPECT_TRUE(saved->Sheet(1).Find(5, 3)->has_formula);
       EXPECT_NE(saved->Sheet(1).Find(5, 3)->formula_attrs.find("C5:D5"), std::string::npos);
     }},
    {"ProtectedSheetRefuses",
     [](Book& b) {
       const Variant before = b.Read(1, "A3");
       EXPECT_EQ(Failure(b.Write(1, "A3", Text("x"))), Refused(UnableToSet("Value", "Range")));
       EXPECT_EQ(b.Read(1, "A3").ToUtf8(), before.ToUtf8());
       // A range with one locked cell is refused as a whole.
       EXPECT_EQ(Failure(b.Write(1, "C4:C5", Text("x"))), "succeeded");
       EXPECT_EQ(Failure(b.Write(1, "D4:E4", Text("y"))), Refused(UnableToSet("Value", "Range")));
       EXPECT_EQ(b.Read(1, "D4").vt, com::VT_EMPTY);
       // Locked and fills of any cell, locked or not.
       EXPECT_EQ(Failure(b.Cell(1, "C4")->put_Locked(Variant(true))),
                 Refused(UnableToSet("Locked", "Range")));
       Variant locked;
       b.Cell(1, "C4")->get_Locked(locked.Put());
       EXPECT_EQ(locked.boolVal, 0);
       EXPECT_EQ(Failure(b.Fill(1, "C4")->put_ColorIndex(Variant(38))),
                 Refused(UnableToSet("ColorIndex", "Interior")));
       EXPECT_EQ(b.ColorIndex(1, "C4"), xlColorIndexNone);
       EXPECT_EQ(Failure(b.Cell(1, "C4")->put_NumberFormat(Text("0.00"))),
                 Refused(UnableToSet("NumberFormat", "Range")));
       // UserInterfaceOnly lets this program through.
       ComPtr<_Worksheet> s = b.Sheet(1);
       ASSERT_EQ(s->Protect(Text(kPassword.c_str()), Variant::Missing(), Variant::Missing(),
                            Variant::Missing(), Variant(true)),
                 0);
       EXPECT_EQ(b.Write(1, "A3", Text("x")), 0);
       EXPECT_EQ(b.Fill(1, "C4")->put_ColorIndex(Variant(38)), 0);
     }},
    {"Passwords",
     [](Book& b) {
       ComPtr<_Worksheet> s = b.Sheet(1);
       const Variant m = Variant::Missing();
       EXPECT_EQ(Failure(s->Unprotect(Text("wrong"))), Refused(kWrongPasswordMessage));
       EXPECT_EQ(Failure(s->Protect(Text("other"), m, m, m, m)),
                 Refused(MethodFailed("Protect", "Worksheet")));
       VARIANT_BOOL prot = 0;
       s->get_ProtectContents(&prot);
       EXPECT_EQ(prot, com::VARIANT_TRUE);  // still protected, under its own password
       EXPECT_EQ(s->Protect(Text(kPassword.c_str()), m, m, m, m), 0);
       EXPECT_EQ(Failure(s->Unprotect(Text("other"))), Refused(kWrongPasswordMessage));
       ASSERT_EQ(s->Unprotect(Text(kPassword.c_str())), 0);
       s->get_ProtectContents(&prot);
       EXPECT_EQ(prot, com::VARIANT_FALSE);
       EXPECT_EQ(s->Unprotect(Text("anything")), 0);  // an unprotected sheet takes any password
       EXPECT_EQ(b.Write(1, "A3", Text("x")), 0);
       ASSERT_EQ(s->Protect(Text("new"), Variant(false), m, m, m), 0);
       s->get_ProtectDrawingObjects(&prot);
       EXPECT_EQ(prot, com::VARIANT_FALSE);
       auto saved = b.SaveAndReread();
       EXPECT_TRUE(saved->Sheet(1).IsProtected());
       EXPECT_TRUE(saved->Sheet(1).protection().Verify("new"));
       EXPECT_FALSE(saved->Sheet(1).protection().Verify(kPassword));
       EXPECT_EQ(saved->Sheet(1).GetValue(3, 1).text, "x");
     }},
    {"ColorIndexRoundTrip",
     [](Book& b) {
       EXPECT_EQ(b.ColorIndex(1, "C5"), 15);   // the file's grey
       EXPECT_EQ(b.ColorIndex(1, "D10"), 38);  // and rose
       ASSERT_EQ(b.Sheet(1)->Unprotect(Text(kPassword.c_str())), 0);
       for (int index : {38, 15, 6, xlColorIndexNone}) {
         ASSERT_EQ(b.Fill(1, "E12")->put_ColorIndex(Variant(index)), 0);
         EXPECT_EQ(b.ColorIndex(1, "E12"), index);
       }
       EXPECT_EQ(Failure(b.Fill(1, "E12")->put_ColorIndex(Variant(57))),
                 Refused(UnableToSet("ColorIndex", "Interior")));
       ASSERT_EQ(b.Fill(1, "F12")->put_ColorIndex(Variant(38)), 0);
       ASSERT_EQ(b.Fill(1, "C5")->put_ColorIndex(Variant(xlColorIndexNone)), 0);
       Variant mixed;
       b.Cell(1, "E12:F12")->get_Interior(nullptr);
       ComPtr<Interior> two;
       b.Cell(1, "E12:F12")->get_Interior(two.Put());
       two->get_ColorIndex(mixed.Put());
       EXPECT_EQ(mixed.vt, com::VT_NULL);
       auto saved = b.SaveAndReread();
       EXPECT_EQ(saved->Sheet(1).ColorIndex(12, 6), 38);
       EXPECT_EQ(saved->Sheet(1).ColorIndex(12, 5), xlsx::kColorIndexNone);
       EXPECT_EQ(saved->Sheet(1).ColorIndex(5, 3), xlsx::kColorIndexNone);
       EXPECT_EQ(saved->Sheet(1).ColorIndex(10, 4), 38);
     }},
    {"HiddenSheets",
     [](Book& b) {
       ComPtr<_Worksheet> print = b.Sheet(5);
       LONG visible = 7;
       print->get_Visible(&visible);
       EXPECT_EQ(visible, xlSheetHidden);
       EXPECT_EQ(Failure(print->Activate()), Refused(MethodFailed("Activate", "Worksheet")));
       EXPECT_EQ(Failure(print->Select(Variant::Missing())),
                 Refused(MethodFailed("Select", "Worksheet")));
       ASSERT_EQ(print->put_Visible(xlSheetVisible), 0);
       ASSERT_EQ(print->Activate(), 0);
       EXPECT_EQ(b.ActiveSheetIndex(), 5);
       ASSERT_EQ(print->put_Visible(xlSheetVeryHidden), 0);
       print->get_Visible(&visible);
       EXPECT_EQ(visible, xlSheetVeryHidden);
       EXPECT_EQ(b.ActiveSheetIndex(), 4);  // the hidden sheet handed over to its visible neighbour
       ASSERT_EQ(b.Sheet(2)->Activate(), 0);
       for (int n : {1, 2, 3}) ASSERT_EQ(b.Sheet(n)->put_Visible(xlSheetHidden), 0);
       EXPECT_EQ(b.ActiveSheetIndex(), 4);
       EXPECT_EQ(Failure(b.Sheet(4)->put_Visible(xlSheetHidden)),
                 Refused(UnableToSet("Visible", "Worksheet")));
       EXPECT_EQ(Failure(b.Sheet(4)->put_Visible(5)), Refused(UnableToSet("Visible", "Worksheet")));
       ASSERT_EQ(b.Sheet(2)->put_Visible(1), 0);
       auto saved = b.SaveAndReread();
       // (LibreOffice writes the first sheet of an .xlsx visible whatever it is.)
       EXPECT_EQ(saved->Sheet(3).visibility(), xlsx::Visibility::Hidden);
       EXPECT_EQ(saved->Sheet(2).visibility(), xlsx::Visibility::Visible);
       EXPECT_NE(saved->Sheet(5).visibility(), xlsx::Visibility::Visible);
     }},
    {"EnableSelection",
     [](Book& b) {
       ComPtr<_Worksheet> s = b.Sheet(1);
       LONG value = 99;
       ASSERT_EQ(s->get_EnableSelection(&value), 0);
       EXPECT_EQ(value, xlNoRestrictions);
       ASSERT_EQ(s->put_EnableSelection(xlUnlockedCells), 0);
       s->get_EnableSelection(&value);
       EXPECT_EQ(value, xlUnlockedCells);
       EXPECT_EQ(Failure(s->put_EnableSelection(5)),
                 Refused(UnableToSet("EnableSelection", "Worksheet")));
       // Kept over an unprotect and a protect.
       const Variant m = Variant::Missing();
       ASSERT_EQ(s->Unprotect(Text(kPassword.c_str())), 0);
       ASSERT_EQ(s->Protect(Text(kPassword.c_str()), m, m, m, m), 0);
       s->get_EnableSelection(&value);
       EXPECT_EQ(value, xlUnlockedCells);
       ASSERT_EQ(b.Sheet(2)->put_EnableSelection(xlNoSelection), 0);
       auto saved = b.SaveAndReread();
       EXPECT_EQ(excel::EnableSelection(saved->Sheet(1)), xlUnlockedCells);
       EXPECT_EQ(excel::EnableSelection(saved->Sheet(2)), xlNoSelection);
     }},
    {"PageSetup",
     [](Book& b) {
       ComPtr<PageSetup> ps;
       ASSERT_EQ(b.Sheet(5)->get_PageSetup(ps.Put()), 0);
       LONG paper = 0, orientation = 0;
       ps->get_PaperSize(&paper);
       EXPECT_EQ(paper, xlPaperA4);
       EXPECT_EQ(ps->put_Zoom(Variant(false)), 0);
       Variant zoom;
       ps->get_Zoom(zoom.Put());
       EXPECT_EQ(zoom.vt, com::VT_BOOL);
       EXPECT_EQ(ps->put_PaperSize(xlPaperA3), 0);
       EXPECT_EQ(ps->put_Zoom(Variant(77)), 0);
       EXPECT_EQ(ps->put_Orientation(xlLandscape), 0);
       EXPECT_EQ(ps->put_CenterHorizontally(com::VARIANT_TRUE), 0);
       EXPECT_EQ(ps->put_CenterVertically(com::VARIANT_TRUE), 0);
       EXPECT_EQ(Failure(ps->put_Zoom(Variant(401))), Refused(UnableToSet("Zoom", "PageSetup")));
       EXPECT_EQ(Failure(ps->put_Orientation(3)), Refused(UnableToSet("Orientation", "PageSetup")));
       EXPECT_EQ(Failure(ps->put_PaperSize(0)), Refused(UnableToSet("PaperSize", "PageSetup")));
       ps->get_PaperSize(&paper);
       ps->get_Orientation(&orientation);
       EXPECT_EQ(paper, xlPaperA3);
       EXPECT_EQ(orientation, xlLandscape);
       zoom.Clear();
       ps->get_Zoom(zoom.Put());
       EXPECT_EQ(zoom.ToInt32(), 77);
       VARIANT_BOOL center = 0;
       ps->get_CenterVertically(&center);
       EXPECT_EQ(center, com::VARIANT_TRUE);
       // The other sheets keep theirs.
       ComPtr<PageSetup> first;
       b.Sheet(1)->get_PageSetup(first.Put());
       first->get_Orientation(&orientation);
       EXPECT_EQ(orientation, xlPortrait);
       auto saved = b.SaveAndReread();
       const auto& p = saved->Sheet(5).page_setup();
       EXPECT_EQ(p.paper_size, xlPaperA3);
       EXPECT_EQ(p.scale, 77);
       EXPECT_EQ(p.orientation, xlsx::Orientation::Landscape);
       EXPECT_TRUE(p.center_horizontally && p.center_vertically);
       EXPECT_NE(saved->Sheet(1).page_setup().orientation, xlsx::Orientation::Landscape);
     }},
    {"PrintPreview",
     [](Book& b) {
       ASSERT_EQ(b.Sheet(2)->Activate(), 0);
       std::string shown;
       SetPrintPreviewHandler([&](_Worksheet* s) {
         Bstr name;
         s->get_Name(name.Put());
         shown += name.ToUtf8() + ";";
       });
       EXPECT_EQ(b.Sheet(3)->PrintPreview(Variant(false)), 0);
       SetPrintPreviewHandler(nullptr);
       EXPECT_EQ(shown, "支出;");
       EXPECT_EQ(b.ActiveSheetIndex(), 2);
       EXPECT_EQ(b.Write(1, "D4", Variant(1.0)), 0);  // the workbook answers as before
     }},
    {"SelectionAndActiveCell",
     [](Book& b) {
       ComPtr<Range> range;
       ASSERT_EQ(b.Sheet(1)->get_Range(Text("$D$6"), Text("C6"), range.Put()), 0);
       Bstr address;
       range->get_Address(address.Put());
       EXPECT_EQ(address.ToUtf8(), "$C$6:$D$6");
       LONG count = 0;
       range->get_Count(&count);
       EXPECT_EQ(count, 2);
       ASSERT_EQ(range->Select(nullptr), 0);
       ComPtr<com::IDispatch> selection;
       ASSERT_EQ(b.app()->get_Selection(selection.Put()), 0);
       Bstr selected;
       com::QueryAs<Range>(selection.Get())->get_Address(selected.Put());
       EXPECT_EQ(selected.ToUtf8(), "$C$6:$D$6");
       ASSERT_EQ(b.Cell(1, "A3")->Select(nullptr), 0);  // a locked cell, by a program
       ComPtr<Range> active;
       ASSERT_EQ(b.app()->get_ActiveCell(active.Put()), 0);
       LONG row = 0, column = 0;
       active->get_Row(&row);
       active->get_Column(&column);
       EXPECT_EQ(row, 3);
       EXPECT_EQ(column, 1);
       EXPECT_EQ(Failure(b.Cell(2, "C8")->Select(nullptr)),
                 Refused(MethodFailed("Select", "Range")));
       ComPtr<Range> cells;
       b.Sheet(1)->get_Cells(cells.Put());
       Variant item;
       ASSERT_EQ(cells->get_Item(Variant(40), Variant(10), item.Put()), 0);
       Variant text;
       ASSERT_EQ(com::VariantChangeType(&text, &item, 0, com::VT_BSTR),
                 0);  // through the default member
       EXPECT_EQ(text.ToUtf8(), "J1_1");
       EXPECT_EQ(Failure(cells->get_Item(Variant(0), Variant(1), item.Put())),
                 Refused(kObjectDefinedMessage));
       ComPtr<Range> used;
       ASSERT_EQ(b.Sheet(1)->get_UsedRange(used.Put()), 0);
       used->get_Row(&row);
       EXPECT_EQ(row, 1);
     }},
    {"WorkbooksOpenAndClose",
     [](Book& b) {
       ComPtr<_Workbook> active;
       ASSERT_EQ(b.app()->get_ActiveWorkbook(active.Put()), 0);
       Bstr full, name;
       active->get_FullName(full.Put());
       active->get_Name(name.Put());
       EXPECT_EQ(full.ToUtf8(), b.path());
       EXPECT_EQ(name.ToUtf8(), std::filesystem::path(b.path()).filename().string());
       ComPtr<_Workbook> again;
       EXPECT_NE(Failure(b.Open(b.path(), again.Put())).find("is already open"), std::string::npos);
       EXPECT_NE(
           Failure(b.Open(b.path() + ".missing.xlsx", again.Put())).find("could not be found"),
           std::string::npos);
       ComPtr<Workbooks> books;
       b.app()->get_Workbooks(books.Put());
       ComPtr<_Workbook> by_name;
       ASSERT_EQ(books->get_Item(Variant::FromUtf8(name.ToUtf8()), by_name.Put()), 0);
       ComPtr<Sheets> sheets;
       ASSERT_EQ(b.app()->get_Worksheets(sheets.Put()), 0);
       LONG count = 0;
       sheets->get_Count(&count);
       EXPECT_EQ(count, 5);
       ComPtr<_Worksheet> income;
       ASSERT_EQ(sheets->get_Item(Variant(u"收入"), income.Put()), 0);
       LONG index = 0;
       income->get_Index(&index);
       EXPECT_EQ(index, 2);
       EXPECT_EQ(Failure(sheets->get_Item(Variant(6), income.Put())),
                 "0x8002000B: Subscript out of range");
       VARIANT_BOOL saved = 0;
       ASSERT_EQ(b.Write(1, "D4", Variant(1.0)), 0);
       b.book()->get_Saved(&saved);
       EXPECT_EQ(saved, com::VARIANT_FALSE);
       ComPtr<_Worksheet> first = b.Sheet(1);
       ASSERT_EQ(b.book()->Close(Variant(false), Variant::Missing(), Variant::Missing()), 0);
       Bstr gone;
       EXPECT_EQ(Failure(first->get_Name(gone.Put())),
                 "0x80010108: The object invoked has disconnected from its clients.");
       auto file = xlsx::Workbook::Load(b.path());  // closed without saving: unchanged
       EXPECT_TRUE(file->Sheet(1).GetValue(4, 4).empty());
     }},
};

// ---------------------------------------------------------------- the backends

struct Backend {
  const char* name;
  // The application to run a case against; null with a reason to skip.
  std::function<ComPtr<_Application>(std::string* why_not)> make;
};

const Backend kBackends[] = {
    {"StandIn", [](std::string*) { return excel::CreateApplication(); }},
    {"LibreOffice",
     [](std::string* why_not) -> ComPtr<_Application> {
       auto context = testoffice::Context(why_not);
       if (!context.is()) return nullptr;
       return excel::uno::CreateApplication(context);
     }},
};

class ObjectModel : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ObjectModel, Case) {
  const Backend& backend = kBackends[std::get<0>(GetParam())];
  const Case& c = kCases[std::get<1>(GetParam())];
  std::string why_not;
  ComPtr<_Application> app = backend.make(&why_not);
  if (!app) GTEST_SKIP() << why_not;
  const auto dir =
      std::filesystem::temp_directory_path() / ("velmora-om-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path =
      (dir / (std::string(backend.name) + "-" + c.name + "-基表.xlsx")).string();
  std::filesystem::copy_file(std::string(EXCEL_FIXTURES) + "/base_table.xlsx", path,
                             std::filesystem::copy_options::overwrite_existing);
  {
    Book book(app, path);
    ASSERT_NE(book.book(), nullptr);
    c.run(book);
  }
  std::filesystem::remove_all(dir);
}

// Stops the office after the last case, whatever their outcome.
class StopOffice : public ::testing::Environment {
 public:
  void TearDown() override { testoffice::Stop(); }
};
const auto* const kStopOffice = ::testing::AddGlobalTestEnvironment(new StopOffice);

INSTANTIATE_TEST_SUITE_P(Table, ObjectModel,
                         ::testing::Combine(::testing::Range(0, int(std::size(kBackends))),
                                            ::testing::Range(0, int(std::size(kCases)))),
                         [](const auto& info) {
                           return std::string(kBackends[std::get<0>(info.param)].name) + "_" +
                                  kCases[std::get<1>(info.param)].name;
                         });

}  // namespace
