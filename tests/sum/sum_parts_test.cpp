// The parts of velmora sum on their own: exact decimal sums, the dates and
// regions of returns, which returns a summary includes and why the others
// are left out, the county taken from its returns, the running table, and
// the figure cells read from the shipped templates and lock lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "host/sum/county.h"
#include "host/sum/county_table.h"
#include "host/sum/decimal.h"
#include "host/sum/figure_cells.h"
#include "host/sum/selection.h"
#include "platform/win/code_page.h"

namespace velmora::sum {
namespace {

using base_table::Kind;
using check::Verdict;

TEST(Decimal, ParsesWhatTheValidatorWritesAndAddsExactly) {
  struct Case {
    const char* text;
    const char* parsed;  // nullptr: refused
  } cases[] = {
      {"983", "983"},       {"66432.5", "66432.5"}, {"0", "0"},           {"-3200", "-3200"},
      {"0.1", "0.1"},       {"1.5E-7", "0.00000015"}, {"1E-5", "0.00001"}, {"2.5E3", "2500"},
      {"999999999999999", "999999999999999"},       {"1E15", nullptr},     {"1E20", nullptr},
      {"0.0000000005", "0"},   // half a billionth: to the even 0
      {"0.0000000015", "0.000000002"},              {"12.", "12"},         {".5", "0.5"},
      {"", nullptr},        {"abc", nullptr},       {"12a", nullptr},      {"1E", nullptr},
      {"-", nullptr},       {"1.2.3", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Decimal> value = Decimal::Parse(c.text);
    ASSERT_EQ(value.has_value(), c.parsed != nullptr);
    if (value) {
      EXPECT_EQ(value->Text(), c.parsed);
    }
  }
  // Ten thousand figures of one decimal add up to one decimal, where doubles drift.
  Decimal sum;
  double drifting = 0;
  for (int i = 0; i < 10000; ++i) {
    sum += *Decimal::Parse("0.1");
    drifting += 0.1;
  }
  EXPECT_EQ(sum.Text(), "1000");
  EXPECT_NE(drifting, 1000.0);
  EXPECT_EQ((*Decimal::Parse("0.1") + *Decimal::Parse("0.2")).Text(), "0.3");
  EXPECT_EQ((*Decimal::Parse("0.1") + *Decimal::Parse("0.2")).ToDouble(), 0.3);
  EXPECT_LT(*Decimal::Parse("12.4"), *Decimal::Parse("12.5"));
}

TEST(Selection, DatesAndRegions) {
  for (const auto& [text, number] : {std::pair{"2011-01-20", 20110120}, {"2010-9-15", 20100915},
                                     {"2011/1/5", 20110105}, {"2011年1月20日", 20110120}, {"", 0},
                                     {"昨天", 0}, {"2011-13-01", 0}, {"20-1-1", 0}, {"2011-1", 0}})
    EXPECT_EQ(DateNumber(text), number) << text;
  for (const auto& [code, prefix] : {std::pair{"41018100", "410181"}, {"41010000", "4101"}, {"41000000", "41"},
                                     {"41018101", "41018101"}, {"00000000", "00"}})
    EXPECT_EQ(RegionPrefix(code), prefix) << code;
}

Entry School(const char* code, Verdict verdict, int date = 20110120, Kind kind = Kind::Two) {
  Entry entry;
  entry.kind = kind;
  entry.verdict = verdict;
  entry.summable = true;
  entry.school_code = code;
  entry.date = date;
  entry.region_code = "41018100";
  return entry;
}

std::string Text(const Decision& decision) {
  const char* whys[] = {"included", "not checked", "failed", "unsummable", "replaced",
                        "other region", "other kind", "county"};
  std::string text = whys[static_cast<int>(decision.why)];
  if (decision.why == Why::Replaced) text += " by " + std::to_string(decision.by);
  return text;
}

TEST(Selection, EachSchoolByItsLatestReturnAndTheReasonsForTheRest) {
  std::vector<Entry> entries = {
      School("30233", Verdict::Passed, 20110120),  // 0: replaced by 1, the later
      School("30233", Verdict::Passed, 20110122),  // 1
      School("30234", Verdict::Failed),            // 2
      School("30235", Verdict::Error),             // 3
      School("30236", Verdict::Passed),            // 4: figures that cannot be added
      School("30237", Verdict::Passed),            // 5: of another kind
      School("30238", Verdict::Passed),            // 6: a county's summary
      School("30239", Verdict::Passed),            // 7: another region
      School("30240", Verdict::Passed, 20110120),  // 8: passed but replaced by 9, which failed
      School("30240", Verdict::Failed, 20110121),  // 9
      School("30241", Verdict::Passed, 20110120),  // 10: the same date: the later file (11) stands
      School("30241", Verdict::Passed, 20110120),  // 11
      School("30242", Verdict::Passed, 0),         // 12: no date: replaced by 13
      School("30242", Verdict::Passed, 20100101),  // 13
      Entry{},                                     // 14: no workbook
  };
  entries[4].summable = false;
  entries[5].kind = Kind::One;
  entries[6].county = true;
  entries[7].region_code = "41010200";
  entries[10].modified = 100;
  entries[11].modified = 100;

  struct Case {
    const char* name;
    SelectionOptions options;
    std::vector<std::string> decisions;
  } cases[] = {
      {"by default", {Kind::Two, false, ""},
       {"replaced by 1", "included", "failed", "not checked", "unsummable", "other kind", "county", "included",
        "replaced by 9", "failed", "replaced by 11", "included", "replaced by 13", "included", "not checked"}},
      {"failed ones included, the county's region given", {Kind::Two, true, "410181"},
       {"replaced by 1", "included", "included", "not checked", "unsummable", "other kind", "county",
        "other region", "replaced by 9", "included", "replaced by 11", "included", "replaced by 13", "included",
        "not checked"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Selection selection = Select(entries, c.options);
    EXPECT_EQ(selection.kind, Kind::Two);
    std::vector<std::string> decisions;
    for (const Decision& decision : selection.decisions) decisions.push_back(Text(decision));
    EXPECT_EQ(decisions, c.decisions);
  }
}

TEST(Selection, SeveralKindsAreRefusedUnlessOneIsAsked) {
  const std::vector<Entry> entries = {School("1", Verdict::Passed, 0, Kind::One), School("2", Verdict::Passed),
                                      School("3", Verdict::Failed)};
  try {
    Select(entries, {});
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(),
                 "the returns are of several kinds: 基表1.xls (1), 基表2.xls (2); choose one with --kind N");
  }
  const Selection one = Select(entries, {Kind::One, false, ""});
  EXPECT_EQ(one.decisions[0].standing, Standing::Included);
  EXPECT_EQ(one.decisions[1].standing, Standing::Apart);
  // One kind among the returns is the kind; a county's summary of another does not count.
  std::vector<Entry> of_one = {School("2", Verdict::Passed), School("3", Verdict::Passed, 0, Kind::One)};
  of_one[1].county = true;
  EXPECT_EQ(Select(of_one, {}).kind, Kind::Two);
  EXPECT_THROW(Select({Entry{}}, {}), std::runtime_error);  // no kind at all
}

TEST(County, FromTheReturnsOrAsGiven) {
  struct Case {
    const char* name;
    std::vector<Region> regions;
    const char* code;
    const char* given_name;
    const char* region_code;  // nullptr: refused
    const char* region_name;
    const char* county_name;
  } cases[] = {
      {"one region", {{"41018100", "河南省巩义市"}, {"41018100", "河南省巩义市"}}, "", "",
       "41018100", "河南省巩义市", "河南省巩义市"},
      {"two districts of a city",
       {{"41010200", "河南省郑州市中原区"}, {"41010300", "河南省郑州市二七区"}}, "", "",
       "41010000", "河南省郑州市", "河南省郑州市"},
      {"two prefectures of a province", {{"41010200", "郑州"}, {"41018100", "巩义"}}, "", "",
       "41010000", "41010000", "41010000"},
      {"a province", {{"41010200", "河南省郑州市"}, {"42010200", "湖北省武汉市"}}, "", "", nullptr, "", ""},
      {"given", {{"41010200", "河南省郑州市中原区"}}, "41010000", "郑州市", "41010000", "河南省郑州市中原区", "郑州市"},
      {"a code that is none", {}, "4101", "", nullptr, "", ""},
      {"a name with a bar", {{"41018100", "巩义"}}, "", "巩|义", nullptr, "", ""},
      {"nothing to take it from", {}, "", "", nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.region_code) {
      EXPECT_THROW(CountyOf(c.regions, c.code, c.given_name), std::runtime_error);
      continue;
    }
    const County county = CountyOf(c.regions, c.code, c.given_name);
    EXPECT_EQ(county.region_code, c.region_code);
    EXPECT_EQ(county.region_name, c.region_name);
    EXPECT_EQ(county.name, c.county_name);
  }
  const County county{"41018100", "河南省巩义市", "巩义市"};
  EXPECT_EQ(CountyInformationString(county, {12, 0}), "2010|41018100|汇总|汇总|汇总|巩义市|12所学校|河南省巩义市");
  EXPECT_EQ(SchoolsText({12, 3}), "12所学校，含未通过校验的3所");
  const HeaderTexts header = CountyHeader(county, {12, 3}, "地方教育部门办学", "");
  EXPECT_EQ(win::AnsiToUtf8(header.xxdm), "汇总");
  EXPECT_EQ(win::AnsiToUtf8(header.xxmc), "巩义市（12所学校，含未通过校验的3所）");
  EXPECT_EQ(win::AnsiToUtf8(header.lsgx_name), "地方教育部门办学");
  EXPECT_EQ(win::AnsiToUtf8(header.xxlb_name), "多种");
}

TEST(CountyTable, OpenCellsAddUpAndTheLargestContributionsAreKept) {
  const auto figure = [](bool open, const char* value) {
    Figure f;
    f.open = open;
    f.typed = value != nullptr;
    if (value) f.value = *Decimal::Parse(value);
    return f;
  };
  CountyTable table(3);
  table.Add({figure(true, "12.3"), figure(false, nullptr), figure(true, nullptr)});
  table.Add({figure(true, "0.7"), figure(true, "5"), figure(true, nullptr)});
  EXPECT_EQ(table.Returns(), 2u);
  EXPECT_EQ(table.Sum(0).Text(), "13");
  EXPECT_EQ(table.Open(1), 1u);
  EXPECT_EQ(table.Sum(1).Text(), "5");
  EXPECT_EQ(table.Open(2), 2u);
  EXPECT_FALSE(table.Typed(2));

  LargestContributions largest(2);
  for (const auto& [school, value] : {std::pair{"a", "3"}, {"b", "9"}, {"c", "1"}, {"d", "9"}})
    largest.Add(school, *Decimal::Parse(value));
  ASSERT_EQ(largest.Largest().size(), 2u);
  EXPECT_EQ(largest.Largest()[0].school, "b");  // ties: the earlier first
  EXPECT_EQ(largest.Largest()[1].school, "d");
  EXPECT_EQ(largest.OtherCount(), 2u);
  EXPECT_EQ(largest.Others().Text(), "4");
}

// The figure cells of the shipped templates: the open input cells and every
// cell a lock list of the kind names; not the 填表人 cells, the headers or
// row 40.
TEST(FigureCells, OfTheShippedTemplates) {
  const char* bin = std::getenv("VELMORA_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  if (!std::filesystem::exists(std::string(bin) + "/TANVIK1")) GTEST_SKIP() << "the templates are not built";
  const std::string directory = win::Utf8ToAnsi(std::string(bin) + "/");
  struct Case {
    Kind kind;
    std::vector<base_table::CellPosition> in, out;
    std::optional<base_table::CellPosition> switchable;  // locked in the template, opened by a lock list
  } cases[] = {
      {Kind::One, {{1, 10, 4}, {1, 21, 8}, {1, 24, 4}, {2, 12, 3}, {4, 19, 11}},
       {{1, 6, 3}, {1, 4, 3}, {1, 40, 1}, {1, 10, 1}}, std::nullopt},
      {Kind::Two, {{1, 10, 5}, {2, 18, 3}, {2, 23, 9}}, {{1, 6, 4}, {1, 40, 5}, {1, 4, 4}},
       base_table::CellPosition{1, 26, 8}},
      {Kind::Three, {{1, 10, 4}, {2, 19, 3}, {3, 17, 15}}, {{1, 6, 3}, {1, 40, 20}}, base_table::CellPosition{1, 25, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const FigureCells cells = FigureCells::Read(c.kind, directory);
    EXPECT_GT(cells.Cells().size(), 100u);
    for (const base_table::CellPosition& cell : c.in)
      EXPECT_TRUE(cells.IndexOf(cell)) << cell.sheet << "," << cell.row << "," << cell.column;
    for (const base_table::CellPosition& cell : c.out)
      EXPECT_FALSE(cells.IndexOf(cell)) << cell.sheet << "," << cell.row << "," << cell.column;
    if (c.switchable) {
      const std::optional<std::size_t> switchable = cells.IndexOf(*c.switchable);
      ASSERT_TRUE(switchable);
      EXPECT_TRUE(cells.LockedInTemplate(*switchable));
    }
    EXPECT_FALSE(cells.LockedInTemplate(*cells.IndexOf(c.in.front())));
  }
  EXPECT_THROW(FigureCells::Read(Kind::One, win::Utf8ToAnsi("/nonexistent/")), std::exception);
}

}  // namespace
}  // namespace velmora::sum
