// Fonts, borders and alignment of cell formats: read from what another
// program wrote, changed one property at a time without losing the others,
// and written so that they read back the same.
#include <gtest/gtest.h>

#include "excel/xlsx/model.h"
#include "test_zip.h"

using namespace xlsx;

namespace {

// A styles part as a spreadsheet program writes it: a bold 14-point font
// with a colour, a border with colours, an alignment and a protection.
const char kStyles[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="2"><font><sz val="11"/><name val="宋体"/><charset val="134"/></font>)"
    R"(<font><b/><sz val="14"/><color rgb="FFFF0000"/><name val="黑体"/><family val="3"/><charset val="134"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>)"
    R"(<border><left style="thin"><color indexed="64"/></left><right style="medium"><color auto="1"/></right>)"
    R"(<top style="double"/><bottom style="hair"/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="1" xfId="0" applyAlignment="1" applyProtection="1">)"
    R"(<alignment horizontal="centerContinuous" vertical="top" wrapText="1"/><protection locked="0"/></xf></cellXfs>)"
    R"(</styleSheet>)";

std::unique_ptr<Workbook> WithStyles(const std::string& styles) {
  auto book = Workbook::Create();
  book->AddSheet("一").SetValue(1, 1, Value::Text("x"));
  testzip::Parts parts = testzip::Unpack(book->SaveToMemory());
  testzip::Put(parts, "xl/styles.xml", styles);
  return Workbook::LoadFromMemory(testzip::Pack(parts), "styles.xlsx");
}

}  // namespace

TEST(CellFormat, ReadsFontBordersAndAlignmentAsWritten) {
  auto book = WithStyles(kStyles);
  const Styles& styles = book->styles();
  EXPECT_EQ(styles.FontOf(0), (Font{"宋体", 11, false}));
  EXPECT_EQ(styles.FontOf(1), (Font{"黑体", 14, true}));
  EXPECT_EQ(styles.BordersOf(0), Borders{});
  EXPECT_EQ(styles.BordersOf(1),
            (Borders{LineStyle::Thin, LineStyle::Medium, LineStyle::Double, LineStyle::Hair}));
  EXPECT_EQ(styles.AlignmentOf(0), Alignment{});
  EXPECT_EQ(styles.AlignmentOf(1),
            (Alignment{HorizontalAlignment::CenterContinuous, VerticalAlignment::Top, true}));
  EXPECT_FALSE(styles.Locked(1));
}

TEST(CellFormat, AChangeKeepsEverythingElseOfTheFormat) {
  auto book = WithStyles(kStyles);
  Styles& styles = book->styles();
  const int bigger = styles.WithFont(1, Font{"黑体", 16, true});
  EXPECT_NE(bigger, 1);
  EXPECT_EQ(styles.FontOf(bigger), (Font{"黑体", 16, true}));
  EXPECT_EQ(styles.BordersOf(bigger), styles.BordersOf(1));
  EXPECT_EQ(styles.AlignmentOf(bigger), styles.AlignmentOf(1));
  EXPECT_FALSE(styles.Locked(bigger));

  const int framed = styles.WithBorders(
      bigger, Borders{LineStyle::None, LineStyle::Thick, LineStyle::Thin, LineStyle::Thin});
  EXPECT_EQ(styles.BordersOf(framed),
            (Borders{LineStyle::None, LineStyle::Thick, LineStyle::Thin, LineStyle::Thin}));
  EXPECT_EQ(styles.FontOf(framed), (Font{"黑体", 16, true}));

  const Alignment right{HorizontalAlignment::Right, VerticalAlignment::Center, false};
  const int aligned = styles.WithAlignment(framed, right);
  EXPECT_EQ(styles.AlignmentOf(aligned), right);
  EXPECT_EQ(styles.BordersOf(aligned), styles.BordersOf(framed));
  EXPECT_FALSE(styles.Locked(styles.WithNumberFormat(aligned, "@")));

  // Nothing changes: the same format; the same change twice: the same new format.
  EXPECT_EQ(styles.WithFont(aligned, styles.FontOf(aligned)), aligned);
  EXPECT_EQ(styles.WithAlignment(framed, right), aligned);
  EXPECT_EQ(styles.WithFont(1, Font{"黑体", 16, true}), bigger);
}

TEST(CellFormat, WrittenFormatsReadBackAndStayInTheSchemaOrder) {
  auto book = Workbook::Create();
  Worksheet& sheet = book->AddSheet("表");
  Styles& styles = book->styles();
  sheet.SetLocked(2, 2, false);
  sheet.SetStyle(2, 2,
                 styles.WithAlignment(sheet.StyleAt(2, 2), {HorizontalAlignment::Center,
                                                            VerticalAlignment::Center, true}));
  sheet.SetStyle(2, 2, styles.WithFont(sheet.StyleAt(2, 2), Font{"宋体", 9.5, true}));
  sheet.SetStyle(2, 2,
                 styles.WithBorders(sheet.StyleAt(2, 2), {LineStyle::Thin, LineStyle::Thin,
                                                          LineStyle::Medium, LineStyle::Dotted}));

  const std::string bytes = book->SaveToMemory();
  auto again = Workbook::LoadFromMemory(bytes, "again.xlsx");
  const Worksheet& read = again->Sheet(1);
  const int xf = read.StyleAt(2, 2);
  EXPECT_EQ(again->styles().FontOf(xf), (Font{"宋体", 9.5, true}));
  EXPECT_EQ(again->styles().BordersOf(xf),
            (Borders{LineStyle::Thin, LineStyle::Thin, LineStyle::Medium, LineStyle::Dotted}));
  EXPECT_EQ(again->styles().AlignmentOf(xf),
            (Alignment{HorizontalAlignment::Center, VerticalAlignment::Center, true}));
  EXPECT_FALSE(read.Locked(2, 2));

  // Within <xf> the alignment comes before the protection, within <font> <b/> first and the name
  // after the size.
  const std::string part = testzip::Get(testzip::Unpack(bytes), "xl/styles.xml");
  const std::size_t alignment = part.rfind("<alignment"), protection = part.rfind("<protection");
  ASSERT_NE(alignment, std::string::npos);
  ASSERT_NE(protection, std::string::npos);
  EXPECT_LT(alignment, protection);
  EXPECT_NE(part.find("><b/><sz val=\"9.5\"/><name val=\"宋体\"/>"), std::string::npos) << part;
  EXPECT_LT(part.find("<fonts"), part.find("<fills"));
  EXPECT_LT(part.find("<fills"), part.find("<borders"));
}
