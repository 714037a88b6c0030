// Workbooks as other programs write them: each case the smallest workbook
// that shows what a writer does, opened, typed into and saved.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "excel/xlsx/model.h"
#include "excel/xlsx/shared_formula.h"
#include "test_book.h"
#include "test_zip.h"

using namespace xlsx;
using testbook::Book;
using testbook::kMain;
using testbook::Sheet;

namespace {

testzip::Parts Saved(Workbook& book) { return testzip::Unpack(book.SaveToMemory()); }

// Local names of the elements of a part that are not in the spreadsheet's
// namespace, read namespace-aware as every other program reads them.
std::vector<std::string> ElementsOutsideTheNamespace(const std::string& xml) {
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "part.xml", nullptr, XML_PARSE_NONET);
  if (!doc) return {"(not well-formed)"};
  std::vector<std::string> out;
  auto walk = [&](auto&& self, xmlNode* n) -> void {
    for (; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (!n->ns || std::string(reinterpret_cast<const char*>(n->ns->href)) != kMain)
        out.push_back(reinterpret_cast<const char*>(n->name));
      self(self, n->children);
    }
  };
  walk(walk, xmlDocGetRootElement(doc));
  xmlFreeDoc(doc);
  return out;
}

bool Contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

}  // namespace

// .NET writers prefix every element (<x:worksheet>, <x:c>); a save keeps the
// cells in the namespace the file declares.
TEST(ForeignWorkbooks, PrefixedElementsStayInTheirNamespace) {
  std::string sst = std::string("<x:sst xmlns:x=\"") + kMain + "\"><x:si><x:t>kept</x:t></x:si>"
                    "<x:si><x:r><x:rPr><x:b/></x:rPr><x:t>bold</x:t></x:r></x:si></x:sst>";
  std::string data = R"(<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c r="B1" t="s"><x:v>1</x:v></x:c>)"
                     R"(<x:c r="C1" t="inlineStr"><x:is><x:r><x:rPr><x:i/></x:rPr><x:t>inline</x:t></x:r></x:is></x:c></x:row>)"
                     R"(<x:row r="2"><x:c r="A2"><x:f>A3*2</x:f><x:v>4</x:v></x:c></x:row>)";
  auto parts = Book({{"S", Sheet(data, "x:", "<x:mergeCells count=\"1\"><x:mergeCell ref=\"A5:B5\"/></x:mergeCells>")}},
                    sst, "x:");
  auto book = Workbook::LoadFromMemory(testzip::Pack(parts), "p.xlsx");
  auto& s = book->Sheet(1);
  s.SetValue(3, 1, Value::Text("typed"));  // a new shared string
  s.SetColumnWidth(1, 1, 12);
  auto out = Saved(*book);
  for (const char* part : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/workbook.xml"})
    EXPECT_EQ(ElementsOutsideTheNamespace(testzip::Get(out, part)), std::vector<std::string>{})
        << part << ":\n" << testzip::Get(out, part);
  auto again = Workbook::LoadFromMemory(testzip::Pack(out), "p.xlsx");
  auto& t = again->Sheet(1);
  EXPECT_EQ(t.GetValue(1, 1).text, "kept");
  EXPECT_EQ(t.GetValue(1, 2).text, "bold");
  EXPECT_EQ(t.GetValue(1, 3).text, "inline");
  EXPECT_EQ(t.Find(2, 1)->formula, "A3*2");
  EXPECT_EQ(t.GetValue(3, 1).text, "typed");
  EXPECT_EQ(t.merges(), std::vector<std::string>{"A5:B5"});
  EXPECT_TRUE(Contains(testzip::Get(out, "xl/sharedStrings.xml"), "<x:b/>"));
}

// openpyxl writes every formula cell with an empty value.
TEST(ForeignWorkbooks, AnEmptyValueIsAnEmptyCachedValue) {
  std::string data = R"(<row r="9"><c r="H9"><f>SUM(A1:A2)</f><v></v></c><c r="I9" t="str"><f>""</f><v></v></c>)"
                     R"(<c r="J9"><v/></c><c r="K9" t="b"><f>TRUE()</f><v/></c></row>)";
  auto book = Workbook::LoadFromMemory(testzip::Pack(Book({{"S", Sheet(data)}})), "p.xlsx");
  auto& s = book->Sheet(1);
  EXPECT_EQ(s.Find(9, 8)->formula, "SUM(A1:A2)");
  EXPECT_TRUE(s.GetValue(9, 8).empty());
  EXPECT_EQ(s.GetValue(9, 9).type, ValueType::Text);  // a formula's empty text result
  EXPECT_TRUE(s.GetValue(9, 10).empty());
  EXPECT_TRUE(s.GetValue(9, 11).empty());
  s.SetValue(1, 1, Value::Number(1));
  auto again = Workbook::LoadFromMemory(book->SaveToMemory(), "p.xlsx");
  EXPECT_EQ(again->Sheet(1).Find(9, 8)->formula, "SUM(A1:A2)");
}

// A sheet beyond libxml2's guard of 10 MB opens; beyond the package's own
// limits it is refused as a limit of this system.
TEST(ForeignWorkbooks, HugeSheets) {
  std::string data;
  for (int r = 1; r <= 23000; ++r) {
    data += "<row r=\"" + std::to_string(r) + "\">";
    for (int c = 1; c <= 12; ++c)
      data += "<c r=\"" + CellName(r, c) + "\" t=\"str\"><v>" + std::to_string(r * 31 + c * 7) + "-text</v></c>";
    data += "</row>";
  }
  // LibreOffice's page set-up after the cells: parsing it, libxml2's guard
  // looks back over the whole sheet.
  std::string sheet = Sheet(
      data, "",
      R"(<printOptions headings="false" gridLines="false" gridLinesSet="true" horizontalCentered="false" )"
      R"(verticalCentered="false"/><pageMargins left="0.7875" right="0.7875" top="1.05277777777778" )"
      R"(bottom="1.05277777777778" header="0.7875" footer="0.7875"/><pageSetup paperSize="9" scale="100" )"
      R"(fitToWidth="1" fitToHeight="1" pageOrder="downThenOver" orientation="portrait" blackAndWhite="false" )"
      R"(draft="false" cellComments="none" firstPageNumber="1" useFirstPageNumber="true" horizontalDpi="300" )"
      R"(verticalDpi="300" copies="1"/><headerFooter differentFirst="false" differentOddEven="false">)"
      R"(<oddHeader>&amp;C&amp;&quot;DejaVu Serif,Book&quot;&amp;12&amp;A</oddHeader>)"
      R"(<oddFooter>&amp;C&amp;&quot;DejaVu Serif,Book&quot;&amp;12Page &amp;P</oddFooter></headerFooter>)");
  ASSERT_GT(sheet.size(), 11u << 20);
  std::string bytes = testzip::Pack(Book({{"S", sheet}}), /*store=*/true);
  auto book = Workbook::LoadFromMemory(bytes, "big.xlsx");
  EXPECT_EQ(book->Sheet(1).GetValue(23000, 12).text, std::to_string(23000 * 31 + 12 * 7) + "-text");

  Limits small;
  small.max_part_size = 8u << 20;
  try {
    Workbook::LoadFromMemory(bytes, "big.xlsx", small);
    ADD_FAILURE() << "read beyond the limit";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::TooLarge);
    std::string what = e.what();
    EXPECT_TRUE(Contains(what, "xl/worksheets/sheet1.xml")) << what;
    EXPECT_TRUE(Contains(what, "this system's limit of 8388608 bytes for one part")) << what;
    EXPECT_FALSE(Contains(what, "zip bomb")) << what;
  }
}

TEST(ForeignWorkbooks, MovingAFormula) {
  struct Case {
    const char* formula;
    int rows, columns;
    const char* moved;
  } cases[] = {
      {"A1+$B$2+C$3+$D4", 1, 2, "C2+$B$2+E$3+$D5"},
      {"SUM(A1:B2)*LOG10(A1)", 2, 0, "SUM(A3:B4)*LOG10(A3)"},
      {"'My Sheet'!A1+Sheet2!B2+基本情况!C3", 1, 0, "'My Sheet'!A2+Sheet2!B3+基本情况!C4"},
      {"\"A1\"&A1", 0, 1, "\"A1\"&B1"},
      {"SUM(A:A,1:1,$C:$C)", 1, 1, "SUM(B:B,2:2,$C:$C)"},
      {"A1-1.5E+3+TRUE+#N/A", 1, 0, "A2-1.5E+3+TRUE+#N/A"},
      {"Table1[[#This Row],[A1]]+A1", 1, 0, "Table1[[#This Row],[A1]]+A2"},
      {"A2+B1", -1, 0, "A1+#REF!"},
  };
  for (const auto& c : cases) EXPECT_EQ(MoveFormula(c.formula, c.rows, c.columns), c.moved) << c.formula;
}

// Typing over the first cell of a shared formula: the next cell takes the
// formula over and the group keeps its formulas.
TEST(ForeignWorkbooks, TypingOverTheFirstCellOfASharedFormula) {
  std::string column = R"(<row r="1"><c r="A1"><f t="shared" ref="A1:A3" si="0">B1*2</f><v>2</v></c></row>)"
                       R"(<row r="2"><c r="A2"><f t="shared" si="0"/><v>4</v></c></row>)"
                       R"(<row r="3"><c r="A3"><f t="shared" si="0"/><v>6</v></c></row>)";
  // A block: B2:C3 with its first cell B2; C2 takes over, B3 lies left of it.
  std::string block = R"(<row r="2"><c r="B2"><f t="shared" ref="B2:C3" si="1">A2+$A$1</f><v>1</v></c>)"
                      R"(<c r="C2"><f t="shared" si="1"/><v>1</v></c></row>)"
                      R"(<row r="3"><c r="B3"><f t="shared" si="1"/><v>1</v></c><c r="C3"><f t="shared" si="1"/><v>1</v></c></row>)";
  auto book = Workbook::LoadFromMemory(testzip::Pack(Book({{"Column", Sheet(column)}, {"Block", Sheet(block)}})), "p.xlsx");
  book->Sheet(1).SetValue(1, 1, Value::Number(10));
  book->Sheet(2).SetValue(2, 2, Value::Text("x"));
  auto out = Saved(*book);
  std::string one = testzip::Get(out, "xl/worksheets/sheet1.xml");
  EXPECT_TRUE(Contains(one, R"(<c r="A2"><f t="shared" ref="A2:A3" si="0">B2*2</f><v>4</v></c>)")) << one;
  EXPECT_TRUE(Contains(one, R"(<c r="A3"><f t="shared" si="0"/><v>6</v></c>)")) << one;
  std::string two = testzip::Get(out, "xl/worksheets/sheet2.xml");
  EXPECT_TRUE(Contains(two, R"(<c r="C2"><f t="shared" ref="C2:C3" si="1">B2+$A$1</f>)")) << two;
  EXPECT_TRUE(Contains(two, R"(<c r="B3"><f>A3+$A$1</f>)")) << two;
  EXPECT_TRUE(Contains(two, R"(<c r="C3"><f t="shared" si="1"/>)")) << two;
  // Typing over any other cell of a group leaves the rest as it is.
  book->Sheet(1).SetValue(3, 1, Value::Number(1));
  EXPECT_EQ(book->Sheet(1).Find(2, 1)->formula, "B2*2");
}

// A sheet the model does not read (an old macro sheet) keeps the strings it
// uses, and every untouched part comes back byte for byte.
TEST(ForeignWorkbooks, StringsOfSheetsTheModelDoesNotRead) {
  std::string sst = std::string("<sst xmlns=\"") + kMain + "\"><si><t>used</t></si><si><t>macro only</t></si></sst>";
  std::string macro = std::string("<xm:macrosheet xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\" xmlns=\"") +
                      kMain + "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row></sheetData></xm:macrosheet>";
  std::string untouched = Sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)");
  auto parts = Book({{"S", Sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)")},
                     {"Macro", macro, "xlMacrosheet"},
                     {"Other", untouched}},
                    sst);
  auto book = Workbook::LoadFromMemory(testzip::Pack(parts), "p.xlsx");
  EXPECT_FALSE(book->Sheet(2).IsWorksheet());
  // Saved untouched, every part is as it was.
  auto same = Saved(*book);
  for (const auto& [name, bytes] : parts) EXPECT_EQ(testzip::Get(same, name), bytes) << name;
  book->Sheet(1).SetValue(1, 1, Value::Text("new"));
  auto out = Saved(*book);
  std::string table = testzip::Get(out, "xl/sharedStrings.xml");
  EXPECT_TRUE(Contains(table, "<si><t>used</t></si><si><t>macro only</t></si><si><t>new</t></si>")) << table;
  EXPECT_EQ(testzip::Get(out, "xl/macrosheets/sheet2.xml"), macro);
  EXPECT_EQ(testzip::Get(out, "xl/worksheets/sheet3.xml"), untouched);
  EXPECT_TRUE(Contains(testzip::Get(out, "xl/worksheets/sheet1.xml"), R"(<c r="A1" t="s"><v>2</v></c>)"));
}

// ISO-date cells stay dates; a leftover protection element stays; a sheet
// named without a part stays and is refused as a worksheet.
TEST(ForeignWorkbooks, WhatTheModelDoesNotUseStays) {
  std::string data = R"(<row r="1"><c r="A1" t="d"><v>2010-12-31T00:00:00</v></c><c r="B1"><v>1</v></c></row>)";
  std::string leftover = R"(<sheetProtection password="CBEB" sheet="0" selectLockedCells="1"/>)";
  auto parts = Book({{"S", Sheet(data, "", leftover)}, {"Module1", "", "", " state=\"veryHidden\""}});
  auto book = Workbook::LoadFromMemory(testzip::Pack(parts), "p.xlsx");
  ASSERT_EQ(book->SheetCount(), 2);
  EXPECT_FALSE(book->Sheet(2).IsWorksheet());
  EXPECT_EQ(book->Sheet(2).visibility(), Visibility::VeryHidden);
  auto& s = book->Sheet(1);
  EXPECT_FALSE(s.IsProtected());
  EXPECT_EQ(s.GetValue(1, 1).text, "2010-12-31T00:00:00");
  s.SetValue(1, 2, Value::Number(2));
  s.Unprotect();  // of an unprotected sheet: nothing to take away
  auto out = Saved(*book);
  std::string sheet = testzip::Get(out, "xl/worksheets/sheet1.xml");
  EXPECT_TRUE(Contains(sheet, R"(<c r="A1" t="d"><v>2010-12-31T00:00:00</v></c>)")) << sheet;
  EXPECT_TRUE(Contains(sheet, R"(<sheetProtection password="CBEB" selectLockedCells="1"/>)")) << sheet;
  std::string wb = testzip::Get(out, "xl/workbook.xml");
  EXPECT_TRUE(Contains(wb, R"(<sheet name="Module1" sheetId="2" state="veryHidden"/>)")) << wb;
  std::string rels = testzip::Get(out, "xl/_rels/workbook.xml.rels");
  EXPECT_EQ(rels.find("relationships/worksheet"), rels.rfind("relationships/worksheet")) << "no part made for it: " << rels;
  // Typed over, the date cell is what was typed.
  s.SetValue(1, 1, Value::Text("text"));
  EXPECT_TRUE(Contains(testzip::Get(Saved(*book), "xl/worksheets/sheet1.xml"), R"(<c r="A1" t="s">)"));
}

// What a cell or a row carries that the model does not know goes back as it
// came, namespace declarations on the element itself included; a sheet typed
// into is written from the model at every later save too.
TEST(ForeignWorkbooks, UnknownPartsOfCellsAndRowsStay) {
  const std::string x14ac = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac";
  std::string data =
      "<row r=\"1\" spans=\"1:3\" xmlns:x14ac=\"" + x14ac +
      "\" x14ac:dyDescent=\"0.25\" outlineLevel=\"1\">"
      R"(<c r="A1" cm="1"><f t="array" ref="A1:A2" aca="0">B1:B2*2</f><v>2</v></c>)"
      R"(<c r="B1" vm="3" t="e"><v>#N/A</v></c>)"
      R"(<c r="C1" t="inlineStr"><is><r><rPr><b/></rPr><t>粗</t></r><r><t> &amp; plain</t></r></is></c>)"
      R"(</row><row r="3" ht="30" customHeight="1" thickBot="1"><c r="A3" t="b"><v>1</v></c></row>)";
  auto parts =
      Book({{"S", Sheet(data)}, {"Other", Sheet(R"(<row r="1"><c r="A1"><v>5</v></c></row>)")}});
  auto book = Workbook::LoadFromMemory(testzip::Pack(parts), "p.xlsx");
  auto& s = book->Sheet(1);
  EXPECT_EQ(s.GetValue(1, 2), Value::Err("#N/A"));
  EXPECT_EQ(s.GetValue(1, 3).text, "粗 & plain");
  EXPECT_EQ(s.GetValue(3, 1), Value::Bool(true));
  EXPECT_EQ(s.Find(1, 1)->formula_attrs, R"( t="array" ref="A1:A2" aca="0")");
  for (int save = 1; save <= 2; ++save) {
    s.SetValue(5, save, Value::Text("typed " + std::to_string(save)));
    auto out = Saved(*book);
    std::string sheet = testzip::Get(out, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(ElementsOutsideTheNamespace(sheet), std::vector<std::string>{}) << sheet;
    for (const std::string& kept :
         {" xmlns:x14ac=\"" + x14ac + "\" x14ac:dyDescent=\"0.25\" outlineLevel=\"1\"",
          std::string(
              R"(<c r="A1" cm="1"><f t="array" ref="A1:A2" aca="0">B1:B2*2</f><v>2</v></c>)"),
          std::string(R"(<c r="B1" t="e" vm="3"><v>#N/A</v></c>)"),
          std::string(R"(ht="30" customHeight="1" thickBot="1")")})
      EXPECT_TRUE(Contains(sheet, kept)) << kept << "\n" << sheet;
    EXPECT_EQ(testzip::Get(out, "xl/worksheets/sheet2.xml"),
              testzip::Get(parts, "xl/worksheets/sheet2.xml"))
        << "untouched, as read";
    auto again = Workbook::LoadFromMemory(testzip::Pack(out), "p.xlsx");
    EXPECT_EQ(again->Sheet(1).GetValue(5, 1).text, "typed 1");
    EXPECT_EQ(again->Sheet(1).GetValue(1, 3).text, "粗 & plain");
    EXPECT_EQ(again->Sheet(1).Find(1, 3)->rich, s.Find(1, 3)->rich);
  }
  // An undeclared prefix is a namespace error the parser reads on after, as
  // other programs do: no reason to refuse the sheet.
  auto odd = Book({{"S", Sheet(R"(<row r="1"><c r="A1" foo:bar="1"><v>5</v></c></row>)")}});
  EXPECT_EQ(Workbook::LoadFromMemory(testzip::Pack(odd), "p.xlsx")->Sheet(1).GetValue(1, 1),
            Value::Number(5));
}
