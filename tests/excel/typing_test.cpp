// The spreadsheet's rules for the user's typing, each shown on the smallest
// workbook: allowed edit ranges, array formulas, data validations, merged
// ranges, table headers, rich-value attributes, typed dates and their formats.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "excel/workbook_rules.h"
#include "test_book.h"

using namespace excel;
using testbook::Book;
using testbook::Sheet;
using xlsx::Value;
using xlsx::ValueType;

namespace {

bool Contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

// A one-sheet workbook of the given cells and elements after them.
std::unique_ptr<xlsx::Workbook> Open(const std::string& data, const std::string& after = "",
                                     const testzip::Parts& more = {}) {
  // Going through Book makes this sheet 1 at xl/worksheets/sheet1.xml; the extra parts are put
  // into the package before it is packed and loaded, which is how the table test adds its sheet
  // rels and table part.
  auto parts = Book({{"S", Sheet(data, "", after)}});
  for (const auto& [name, bytes] : more) testzip::Put(parts, name, bytes);
  return xlsx::Workbook::LoadFromMemory(testzip::Pack(parts), "t.xlsx");
}

// Placed after the cells, it protects the sheet with no password; the ranges test strips exactly
// these characters to get an unprotected sheet.
const char kProtected[] = "<sheetProtection sheet=\"1\"/>";

// Every validation built here covers two areas, A1 and C1:C3, so a case at C2 is judged and one at
// B1 is not.
std::string Validation(const std::string& attrs, const std::string& formulas) {
  return "<dataValidations count=\"1\"><dataValidation " + attrs + " sqref=\"A1 C1:C3\">" +
         formulas + "</dataValidation></dataValidations>";
}

struct Case {
  const char* what;
  std::string data, after;
  const char* ref;
  const char* text;
  const char* refusal;          // null: accepted
  const char* title = nullptr;  // the refusal's title (a validation's), when it has one
};

// What the case's typing did, or the refusal it met (the workbook unchanged).
void Expect(const Case& c) {
  // Each case loads its own book, so refusals and accepted entries never carry over between cases.
  auto book = Open(c.data, c.after);
  const std::string before = book->SaveToMemory();
  int row = 0, column = 0;
  // ParseCellName turns a name such as "B2" into row 2, column 2; ASSERT ends the case on a bad
  // name.
  ASSERT_TRUE(xlsx::ParseCellName(c.ref, row, column));
  try {
    UserType(*book, book->Sheet(1), row, column, c.text);
    EXPECT_EQ(c.refusal, nullptr) << c.what << ": accepted";
  } catch (const ExcelError& e) {
    ASSERT_NE(c.refusal, nullptr) << c.what << ": refused with " << e.what();
    EXPECT_EQ(std::string(e.what()), c.refusal) << c.what;
    EXPECT_EQ(e.hr(), kExcelError) << c.what;
    // Only InvalidEntry carries a title, so a case that expects a title fails when its refusal
    // comes from anywhere else, and any other refusal must expect none.
    const auto* invalid = dynamic_cast<const InvalidEntry*>(&e);
    EXPECT_EQ(invalid ? invalid->title() : std::string(), c.title ? c.title : "") << c.what;
    // The whole saved package must match the snapshot, not just the typed cell.
    EXPECT_TRUE(book->SaveToMemory() == before) << c.what << ": a refusal changed the workbook";
  }
}

}  // namespace

TEST(UserTyping, AllowedEditRangesAndArrays) {
  // The sheet is protected and every cell keeps the default, locked. Only "Open" has no credential
  // of any kind; the others hold a legacy password, a salted and spun hash, or a security
  // descriptor, none of which typing supplies, so their cells refuse like any other locked cell.
  const std::string ranges =
      std::string(kProtected) +
      "<protectedRanges><protectedRange sqref=\"A1:B2 D4\" name=\"Open\"/>"
      "<protectedRange sqref=\"C1\" name=\"Legacy\" password=\"CBEB\"/>"
      "<protectedRange sqref=\"C2\" name=\"Hashed\" algorithmName=\"SHA-512\" hashValue=\"x\" "
      "saltValue=\"y\" spinCount=\"100000\"/>"
      "<protectedRange sqref=\"C4\" name=\"Staff\" securityDescriptor=\"O:WDG:WDD:(A;;CC;;;S-1-5-21-1)\"/>"
      "</protectedRanges>";
  // A1:B2 is one array formula anchored at A1 over the values 1 to 4; D1 is an array formula over
  // D1 alone.
  const std::string array =
      R"(<row r="1"><c r="A1"><f t="array" ref="A1:B2">{1,2;3,4}</f><v>1</v></c><c r="B1"><v>2</v></c>)"
      R"(<c r="D1"><f t="array" ref="D1">SUM(A1:B2)</f><v>10</v></c></row>)"
      R"(<row r="2"><c r="A2"><v>3</v></c><c r="B2"><v>4</v></c></row>)";
  // Even clearing the anchor of a multi-cell array is refused, while the single-cell array at D1
  // may be typed over like an ordinary cell.
  const Case cases[] = {
      {"a locked cell in a password-free range", "", ranges, "B2", "5", nullptr},
      {"the second area of the range", "", ranges, "D4", "5", nullptr},
      {"a range with a legacy password", "", ranges, "C1", "5", kProtectedCellMessage},
      {"a range with a hashed password", "", ranges, "C2", "5", kProtectedCellMessage},
      {"a range only named users may edit", "", ranges, "C4", "5", kProtectedCellMessage},
      {"a locked cell outside the ranges", "", ranges, "C3", "5", kProtectedCellMessage},
      {"ranges without protection change nothing", "", ranges.substr(std::strlen(kProtected)), "C3",
       "5", nullptr},
      {"part of a multi-cell array", array, "", "B2", "5", kPartOfArrayMessage},
      {"the array's own cell", array, "", "A1", "", kPartOfArrayMessage},
      {"a single-cell array formula", array, "", "D1", "5", nullptr},
      {"beside the array", array, "", "C2", "5", nullptr},
  };
  for (const auto& c : cases) Expect(c);
}

// Automation is held to the same array rule: text into A2, the second cell of A1:A2, and an empty
// Value into the anchor A1 both throw.
TEST(UserTyping, AutomationCannotChangePartOfAnArray) {
  auto book = Open(R"(<row r="1"><c r="A1"><f t="array" ref="A1:A2">{1;2}</f><v>1</v></c></row>)");
  SheetSession session;
  EXPECT_THROW(WriteText(book->Sheet(1), session, 2, 1, "5", Actor::Automation), ExcelError);
  EXPECT_THROW(WriteValue(book->Sheet(1), session, 1, 1, Value{}, Actor::Automation), ExcelError);
}

TEST(UserTyping, DataValidations) {
  // Between 1 and 10 inclusive, so "10" passes and "11" fails; as a whole-number rule it also
  // refuses "5.5" and "ten". Its own title and message replace the defaults in every refusal.
  const std::string whole = Validation(
      R"(type="whole" operator="between" showErrorMessage="1" errorTitle="Pupils" error="A whole number from 1 to 10.")",
      "<formula1>1</formula1><formula2>10</formula2>");
  // With showErrorMessage but no title or message, refusals carry kInvalidEntryMessage and
  // kInvalidEntryTitle.
  const std::string decimal = Validation(
      R"(type="decimal" operator="greaterThan" showErrorMessage="1")", "<formula1>0</formula1>");
  // Without showErrorMessage a failing entry is accepted.
  const std::string silent =
      Validation(R"(type="decimal" operator="greaterThan")", "<formula1>0</formula1>");
  // The warning style shows its message but lets the entry stand, so Expect sees it accepted.
  const std::string warning = Validation(
      R"(type="decimal" operator="greaterThan" errorStyle="warning" showErrorMessage="1")",
      "<formula1>0</formula1>");
  // Items are split at commas and trimmed, so " 3" matches a typed "3", and matching ignores case,
  // so "yes" matches "Yes".
  const std::string list = Validation(R"(type="list" allowBlank="1" showErrorMessage="1")",
                                      "<formula1>\"Yes,No, 3\"</formula1>");
  // The items come from E1:E3, filled by items as "Alpha", 2010 and an empty E3; "alpha" matches
  // ignoring case, and "2,010" parses as the number 2010 and matches.
  const std::string referenced =
      Validation(R"(type="list" showErrorMessage="1")", "<formula1>$E$1:$E$3</formula1>");
  const std::string items = R"(<row r="1"><c r="E1" t="inlineStr"><is><t>Alpha</t></is></c></row>)"
                            R"(<row r="2"><c r="E2"><v>2010</v></c></row>)";
  // F1:F3 holds nothing: with allowBlank any entry passes, and without it every entry fails.
  const std::string blank_ignored =
      Validation(R"(type="list" allowBlank="1" showErrorMessage="1")", "<formula1>$F$1:$F$3</formula1>");
  const std::string blank_held =
      Validation(R"(type="list" showErrorMessage="1")", "<formula1>$F$1:$F$3</formula1>");
  // 40543 is the serial that "2010-12-31" gets in the date-format test, so 12/31/2010 sits on the
  // inclusive upper bound and 2011-01-01 falls one day past it.
  const std::string dates = Validation(R"(type="date" operator="between" showErrorMessage="1")",
                                       "<formula1>40179</formula1><formula2>40543</formula2>");
  // Times are fractions of a day: 10:30 is 10.5/24 = 0.4375, below 0.5, while 8:00 PM is 20/24,
  // about 0.833, above it.
  const std::string times = Validation(R"(type="time" operator="lessThan" showErrorMessage="1")",
                                       "<formula1>0.5</formula1>");
  // The length counts characters, not bytes: three CJK characters, nine UTF-8 bytes, pass, while
  // "abcd" fails.
  const std::string length =
      Validation(R"(type="textLength" operator="lessThanOrEqual" showErrorMessage="1")",
                 "<formula1>3</formula1>");
  // A limit given by a formula is not evaluated, so "1000" is accepted; the custom formula below
  // is not evaluated either.
  const std::string by_formula = Validation(
      R"(type="whole" operator="lessThan" showErrorMessage="1")", "<formula1>E1*2</formula1>");
  const std::string custom =
      Validation(R"(type="custom" showErrorMessage="1")", "<formula1>ISTEXT(A1)</formula1>");
  // Only the value equal to the limit fails: "0" is refused.
  const std::string not_equal = Validation(
      R"(type="whole" operator="notEqual" showErrorMessage="1")", "<formula1>0</formula1>");
  // A list validation kept in the extension list, pointing at a sheet 'Lists' this workbook lacks;
  // typing over A1 is accepted.
  const std::string extension =
      R"(<extLst><ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}" xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main">)"
      R"(<x14:dataValidations xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main" count="1">)"
      R"(<x14:dataValidation type="list" showErrorMessage="1"><x14:formula1><xm:f>'Lists'!$A$1:$A$2</xm:f></x14:formula1>)"
      R"(<xm:sqref>A1</xm:sqref></x14:dataValidation></x14:dataValidations></ext></extLst>)";
  const char* pupils = "A whole number from 1 to 10.";
  const Case cases[] = {
      {"a whole number within", "", whole, "A1", "10", nullptr},
      {"a whole number above", "", whole, "C2", "11", pupils, "Pupils"},
      {"a fraction", "", whole, "A1", "5.5", pupils, "Pupils"},
      {"a text", "", whole, "A1", "ten", pupils, "Pupils"},
      {"clearing the cell", "", whole, "A1", "", nullptr},
      {"a formula is not judged", "", whole, "A1", "=B1*100", nullptr},
      {"a cell the validation does not cover", "", whole, "B1", "11", nullptr},
      {"the defaults without a title and text", "", decimal, "A1", "-1", kInvalidEntryMessage,
       kInvalidEntryTitle},
      {"no error message shown: accepted", "", silent, "A1", "-1", nullptr},
      {"the warning style accepts", "", warning, "A1", "-1", nullptr},
      {"a listed item, in any case", "", list, "A1", "yes", nullptr},
      {"a listed number", "", list, "A1", "3", nullptr},
      {"an item not listed", "", list, "A1", "Maybe", kInvalidEntryMessage, kInvalidEntryTitle},
      {"an item of the cells listed", items, referenced, "A1", "alpha", nullptr},
      {"a number of the cells listed", items, referenced, "A1", "2,010", nullptr},
      {"not among the cells listed", items, referenced, "A1", "Beta", kInvalidEntryMessage,
       kInvalidEntryTitle},
      {"a list of empty cells, blanks ignored", "", blank_ignored, "A1", "x", nullptr},
      {"a list of empty cells", "", blank_held, "A1", "x", kInvalidEntryMessage, kInvalidEntryTitle},
      {"a date of 2010", "", dates, "A1", "12/31/2010", nullptr},
      {"a date of 2011", "", dates, "A1", "2011-01-01", kInvalidEntryMessage, kInvalidEntryTitle},
      {"a morning time", "", times, "A1", "10:30", nullptr},
      {"an evening time", "", times, "A1", "8:00 PM", kInvalidEntryMessage, kInvalidEntryTitle},
      {"three characters", "", length, "A1", "基表一", nullptr},
      {"four characters", "", length, "A1", "abcd", kInvalidEntryMessage, kInvalidEntryTitle},
      {"a limit given by a formula is not judged", "", by_formula, "A1", "1000", nullptr},
      {"a custom formula is not judged", "", custom, "A1", "5", nullptr},
      {"not equal", "", not_equal, "A1", "0", kInvalidEntryMessage, kInvalidEntryTitle},
      {"a validation of the extension list, over a sheet missing here", "", extension, "A1", "x",
       nullptr},
  };
  // Expect builds a fresh book for each case.
  for (const auto& c : cases) Expect(c);
}

TEST(UserTyping, AWarningIsShownAndTheValueStands) {
  // With the information style, 500 breaks the lessThan 100 rule yet is stored, and UserType
  // returns the notice as "title: message"; 50 passes and the notice is empty.
  auto book =
      Open("", Validation(R"(type="whole" operator="lessThan" errorStyle="information" )"
                          R"(showErrorMessage="1" errorTitle="Check" error="Unusually many.")",
                          "<formula1>100</formula1>"));
  EXPECT_EQ(UserType(*book, book->Sheet(1), 1, 1, "500").notice, "Check: Unusually many.");
  EXPECT_EQ(book->Sheet(1).GetValue(1, 1).number, 500);
  EXPECT_EQ(UserType(*book, book->Sheet(1), 1, 1, "50").notice, "");
}

TEST(UserTyping, ACoveredCellOfAMergedRangeTypesIntoItsFirstCell) {
  // B2:C3 is merged and the covered C3 holds 7.
  auto book = Open(R"(<row r="2"><c r="B2"/></row><row r="3"><c r="C3"><v>7</v></c></row>)",
                   R"(<mergeCells count="1"><mergeCell ref="B2:C3"/></mergeCells>)");
  auto& s = book->Sheet(1);
  // Typing at C3, row 3, column 3, goes into the merge's first cell, and the returned Typed
  // reports that cell, B2.
  const Typed typed = UserType(*book, s, 3, 3, "x");
  EXPECT_EQ(typed.row, 2);
  EXPECT_EQ(typed.column, 2);
  EXPECT_EQ(s.GetValue(2, 2).text, "x");
  EXPECT_EQ(s.GetValue(3, 3).number, 7);  // the covered cell keeps what it held
  // After typing, the selection spans the whole merge and the active row is the first cell's row.
  EXPECT_EQ(s.selection(), "B2:C3");
  EXPECT_EQ(s.active_row(), 2);
}

TEST(UserTyping, ATableHeaderRenamesItsColumn) {
  // A table over A1:B2 with headers Name and Amount and one data row.
  const std::string data =
      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c><c r="B1" t="inlineStr"><is><t>Amount</t></is></c></row>)"
      R"(<row r="2"><c r="A2" t="inlineStr"><is><t>x</t></is></c><c r="B2"><v>1</v></c></row>)";
  // rId1 is resolved by the sheet rels part that table supplies.
  const std::string after = R"(<tableParts count="1"><tablePart r:id="rId1"/></tableParts>)";
  // Builds the sheet rels part and the table part; only the second column's XML varies between
  // cases.
  auto table = [](const std::string& amount_column) {
    return testzip::Parts{
        {"xl/worksheets/_rels/sheet1.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/table" )"
         R"(Target="../tables/table1.xml"/></Relationships>)"},
        {"xl/tables/table1.xml",
         std::string(
             R"(<table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" id="1" )"
             R"(name="Pupils" displayName="Pupils" ref="A1:B2"><autoFilter ref="A1:B2"/>)"
             R"(<tableColumns count="2"><tableColumn id="1" name="Name"/>)") +
             amount_column + "</tableColumns></table>"}};
  };
  struct HeaderCase {
    const char* typed;
    const char* name;  // the header and column afterwards; null: refused
    bool referenced = false;
  };
  // "name" equals the other header but for case and becomes "name2"; an empty header becomes
  // "Column2", the second column; "2010" and "'0050" stay text; "AMOUNT" renames its own column
  // despite differing only in case; a formula is refused, and so is "Sum" when a totals formula
  // refers to Pupils[Amount].
  const HeaderCase cases[] = {
      {"Total", "Total"}, {"name", "name2"},    {"", "Column2"},   {"2010", "2010"},
      {"'0050", "0050"},  {"AMOUNT", "AMOUNT"}, {"=1+1", nullptr}, {"Sum", nullptr, true},
  };
  for (const auto& c : cases) {
    const std::string amount =
        c.referenced
            ? R"(<tableColumn id="2" name="Amount" totalsRowFunction="custom"><totalsRowFormula>SUM(Pupils[Amount])</totalsRowFormula></tableColumn>)"
            : R"(<tableColumn id="2" name="Amount"/>)";
    auto book = Open(data, after, table(amount));
    auto& s = book->Sheet(1);
    const std::string before = book->SaveToMemory();
    // A refused header must leave the saved package unchanged.
    if (!c.name) {
      EXPECT_THROW(UserType(*book, s, 1, 2, c.typed), ExcelError) << c.typed;
      EXPECT_TRUE(book->SaveToMemory() == before) << c.typed;
      continue;
    }
    UserType(*book, s, 1, 2, c.typed);
    // Headers stay text even when the typing reads as a number.
    EXPECT_EQ(s.GetValue(1, 2).type, ValueType::Text) << c.typed;
    EXPECT_EQ(s.GetValue(1, 2).text, c.name) << c.typed;
    // The saved table part must hold the new name as a self-closing column with the first column
    // intact, and a reload must read the same name back.
    const auto saved = testzip::Unpack(book->SaveToMemory());
    const std::string part = testzip::Get(saved, "xl/tables/table1.xml");
    EXPECT_TRUE(Contains(part, std::string("<tableColumn id=\"2\" name=\"") + c.name + "\"/>"))
        << part;
    EXPECT_TRUE(Contains(part, "<tableColumn id=\"1\" name=\"Name\"/>")) << part;
    auto again = xlsx::Workbook::LoadFromMemory(testzip::Pack(saved), "t.xlsx");
    // columns is indexed from 0, so [1] is the column under B1.
    EXPECT_EQ(xlsx::TableHeaderAt(again->Sheet(1), 1, 2)->columns[1], c.name);
  }
  // A data row of the table is an ordinary cell; the table part stays byte for byte.
  auto book = Open(data, after, table(R"(<tableColumn id="2" name="Amount"/>)"));
  // Typing into row 2, inside the table but below its header.
  UserType(*book, book->Sheet(1), 2, 2, "2");
  // Index [1] of the parts table returns is the table part as first written.
  EXPECT_EQ(testzip::Get(testzip::Unpack(book->SaveToMemory()), "xl/tables/table1.xml"),
            table(R"(<tableColumn id="2" name="Amount"/>)")[1].second);
}

TEST(UserTyping, AnOverwrittenCellDropsItsRichValue) {
  // A1 is an error value with vm, B1 a single-cell array formula with cm and ph, and C1 a value
  // with vm.
  auto book = Open(R"(<row r="1"><c r="A1" t="e" vm="1"><v>#VALUE!</v></c>)"
                   R"(<c r="B1" cm="1" ph="1"><f t="array" ref="B1">SEQUENCE(1)</f><v>1</v></c>)"
                   R"(<c r="C1" vm="2"><v>3</v></c></row>)");
  // Typing over A1 drops its t="e" and vm; typing over B1 drops its formula and cm but keeps ph.
  UserType(*book, book->Sheet(1), 1, 1, "5");
  UserType(*book, book->Sheet(1), 1, 2, "6");
  const std::string sheet =
      testzip::Get(testzip::Unpack(book->SaveToMemory()), "xl/worksheets/sheet1.xml");
  EXPECT_TRUE(Contains(sheet, R"(<c r="A1"><v>5</v></c>)")) << sheet;
  EXPECT_TRUE(Contains(sheet, R"(<c r="B1" ph="1"><v>6</v></c>)")) << sheet;
  // C1 was not typed over, so its vm stays.
  EXPECT_TRUE(Contains(sheet, R"(<c r="C1" vm="2"><v>3</v></c>)")) << sheet;  // not typed over
}

// Typed dates, times, currency and fractions take a number format of their
// own: a new cell format that keeps the cell's other properties.
TEST(UserTyping, TypedDatesTakeTheirNumberFormat) {
  struct Typing {
    const char* text;
    double number;
    const char* format;
    const char* num_fmt;  // what the styles part must hold for it ("" for a built-in format)
  };
  // The quotes of the currency format are written as &quot; in the styles part; "0 1/2" gives 0.5
  // with the same fraction format as "1 1/2".
  const Typing cases[] = {
      {"2010-12-31", 40543, "yyyy-mm-dd", R"(formatCode="yyyy-mm-dd")"},
      {"12/31/2010", 40543, "m/d/yyyy", ""},
      {"10:30", 0.4375, "h:mm", ""},
      {"$1,234", 1234, "\"$\"#,##0", R"(formatCode="&quot;$&quot;#,##0")"},
      {"1 1/2", 1.5, "# ?/?", ""},
      {"0 1/2", 0.5, "# ?/?", ""},
  };
  for (const auto& c : cases) {
    auto book = Open("");
    auto& s = book->Sheet(1);
    // A1: a bold General cell; B1: a cell formatted "0.00", which keeps its format.
    s.SetStyle(1, 1, book->styles().WithFont(0, xlsx::Font{.bold = true}));
    s.SetStyle(1, 2, book->styles().WithNumberFormat(0, "0.00"));
    UserType(*book, s, 1, 1, c.text);
    UserType(*book, s, 1, 2, c.text);
    // Reloading from the saved bytes checks that the new cell format survives a save.
    auto again = xlsx::Workbook::LoadFromMemory(book->SaveToMemory(), "t.xlsx");
    const auto& t = again->Sheet(1);
    EXPECT_NEAR(t.GetValue(1, 1).number, c.number, 1e-9) << c.text;
    EXPECT_EQ(t.NumberFormat(1, 1), c.format) << c.text;
    // The typed format comes with a new cell format copied from the old, so A1 stays bold.
    EXPECT_TRUE(again->styles().FontOf(t.StyleAt(1, 1)).bold) << c.text;
    // A cell that already has a number format keeps it and still gets the number.
    EXPECT_EQ(t.NumberFormat(1, 2), "0.00") << c.text;
    EXPECT_NEAR(t.GetValue(1, 2).number, c.number, 1e-9) << c.text;
    const std::string styles = testzip::Get(testzip::Unpack(book->SaveToMemory()), "xl/styles.xml");
    // An empty num_fmt is contained in any text, so this check bites only for formats that add a
    // formatCode.
    EXPECT_TRUE(Contains(styles, c.num_fmt)) << styles;
  }
  auto book = Open("");
  // Under "@" a typed date stays text.
  book->Sheet(1).SetNumberFormat(1, 1, "@");
  UserType(*book, book->Sheet(1), 1, 1, "12/31/2010");
  EXPECT_EQ(book->Sheet(1).GetValue(1, 1).text, "12/31/2010");
  UserType(*book, book->Sheet(1), 2, 1, "31/12/2010");  // no US date: stays text
  EXPECT_EQ(book->Sheet(1).GetValue(2, 1).text, "31/12/2010");
}
