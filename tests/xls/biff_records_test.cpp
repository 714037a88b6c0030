// The workbook stream's records that the .xls reader reads itself (what
// FreeXL leaves out): formulas' last results of every kind, Boolean and
// error constants, the sheets' kind and visibility, encryption, and the
// damaged streams it must refuse without reading past their end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "excel/xls/biff_records.h"

namespace {

std::string U16(unsigned value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)}; }
std::string U32(unsigned value) { return U16(value & 0xFFFF) + U16(value >> 16); }
std::string F64(double value) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &value, 8);  // little-endian machine
  return bytes;
}
std::string Record(unsigned id, const std::string& data) { return U16(id) + U16(static_cast<unsigned>(data.size())) + data; }

std::string Bof(unsigned type) { return Record(0x0809, U16(0x0600) + U16(type) + std::string(12, '\0')); }
std::string Eof() { return Record(0x000A, ""); }
std::string Cell(int row, int column) { return U16(static_cast<unsigned>(row)) + U16(static_cast<unsigned>(column)) + U16(15); }
// A FORMULA record with this 8-byte result (and a formula of no tokens).
std::string Formula(int row, int column, const std::string& result) {
  return Record(0x0006, Cell(row, column) + result + U16(0) + U32(0) + U16(0));
}
std::string Special(int kind, int value) {
  return std::string{static_cast<char>(kind), 0, static_cast<char>(value), 0, 0, 0} + U16(0xFFFF);
}
std::string StringRecord(const std::u16string& text, bool wide) {
  std::string data = U16(static_cast<unsigned>(text.size())) + std::string(1, wide ? 1 : 0);
  for (char16_t c : text) data += wide ? U16(c) : std::string(1, static_cast<char>(c));
  return Record(0x0207, data);
}
std::string BoolErr(int row, int column, int value, bool error) {
  return Record(0x0205, Cell(row, column) + std::string{static_cast<char>(value), static_cast<char>(error)});
}
std::string Dimensions(unsigned rows, unsigned columns) {
  return Record(0x0200, U32(0) + U32(rows) + U16(0) + U16(columns) + U16(0));
}

struct Sheet {
  int state = 0;  // 0 visible, 1 hidden, 2 very hidden
  int type = 0;   // 0 worksheet, 2 chart
  std::string body;  // the records between its BOF and EOF
};

// A workbook stream: the globals (with extra records), then each sheet.
std::string Stream(const std::vector<Sheet>& sheets, const std::string& globals = "") {
  const std::size_t bound_sheet = 4 + 4 + 2 + 2;  // header, offset, state and type, name "S" (count, flags... kept short)
  std::size_t offset = Bof(0x0005).size() + globals.size() + bound_sheet * sheets.size() + Eof().size();
  std::string head = Bof(0x0005) + globals, tail;
  for (const Sheet& sheet : sheets) {
    head += Record(0x0085, U32(static_cast<unsigned>(offset)) + std::string{static_cast<char>(sheet.state), static_cast<char>(sheet.type)} + std::string("\x01\x00", 2));
    const std::string body = Bof(sheet.type == 2 ? 0x0020 : 0x0010) + sheet.body + Eof();
    tail += body;
    offset += body.size();
  }
  return head + Eof() + tail;
}

TEST(BiffRecords, FormulaResultsAndConstantsAreReadAsTheirValues) {
  struct Case {
    const char* what;
    std::string records;
    xlsx::Value expected;
  };
  const std::vector<Case> cases = {
      {"a number", Formula(9, 6, F64(999)), xlsx::Value::Number(999)},
      {"a Latin-1 text", Formula(9, 6, Special(0, 0)) + StringRecord(u"ok", false), xlsx::Value::Text("ok")},
      {"a UTF-16 text", Formula(9, 6, Special(0, 0)) + StringRecord(u"合计", true), xlsx::Value::Text("合计")},
      {"a text after the shared formula record",
       Formula(9, 6, Special(0, 0)) + Record(0x04BC, std::string(10, '\0')) + StringRecord(u"x", false),
       xlsx::Value::Text("x")},
      {"a Boolean", Formula(9, 6, Special(1, 1)), xlsx::Value::Bool(true)},
      {"an error", Formula(9, 6, Special(2, 0x07)), xlsx::Value::Err("#DIV/0!")},
      {"an empty text", Formula(9, 6, Special(3, 0)), xlsx::Value::Text("")},
      {"a Boolean constant", BoolErr(9, 6, 0, false), xlsx::Value::Bool(false)},
      {"an error constant", BoolErr(9, 6, 0x2A, true), xlsx::Value::Err("#N/A")},
  };
  for (const Case& c : cases) {
    const xls::BiffFacts facts = xls::ReadBiffFacts(Stream({{0, 0, c.records}}));
    ASSERT_EQ(facts.sheets.size(), 1u) << c.what;
    ASSERT_EQ(facts.sheets[0].cells.size(), 1u) << c.what;
    const xls::BiffCell& cell = facts.sheets[0].cells[0];
    EXPECT_EQ(cell.row, 9) << c.what;
    EXPECT_EQ(cell.column, 6) << c.what;
    EXPECT_TRUE(cell.value == c.expected) << c.what << ": " << cell.value.text << cell.value.number;
  }
}

TEST(BiffRecords, SheetsKeepTheirOrderKindVisibilityAndSize) {
  // The second sheet holds an embedded chart whose records are not its cells.
  const std::string chart = Bof(0x0020) + Formula(0, 0, F64(1)) + Eof();
  const xls::BiffFacts facts = xls::ReadBiffFacts(Stream({{0, 0, Dimensions(40, 20) + Formula(1, 1, F64(5))},
                                                          {1, 0, chart + Formula(2, 2, F64(7))},
                                                          {2, 0, ""},
                                                          {0, 2, ""}}));
  EXPECT_EQ(facts.version, 8);
  EXPECT_FALSE(facts.encrypted);
  ASSERT_EQ(facts.sheets.size(), 4u);
  EXPECT_EQ(facts.sheets[0].visibility, xlsx::Visibility::Visible);
  EXPECT_EQ(facts.sheets[0].declared_cells, 800u);
  EXPECT_EQ(facts.sheets[1].visibility, xlsx::Visibility::Hidden);
  ASSERT_EQ(facts.sheets[1].cells.size(), 1u);
  EXPECT_EQ(facts.sheets[1].cells[0].value.number, 7);
  EXPECT_EQ(facts.sheets[2].visibility, xlsx::Visibility::VeryHidden);
  EXPECT_EQ(facts.sheets[3].kind, xls::SheetKind::Chart);
}

TEST(BiffRecords, AnEncryptedStreamSaysSoAndNothingElse) {
  const xls::BiffFacts facts =
      xls::ReadBiffFacts(Stream({{0, 0, Formula(0, 0, F64(1))}}, Record(0x002F, std::string(54, '\x5A'))));
  EXPECT_TRUE(facts.encrypted);
  EXPECT_TRUE(facts.sheets.empty());
}

TEST(BiffRecords, DamagedStreamsAreRefusedWithoutReadingPastTheirEnd) {
  const std::string good = Stream({{0, 0, Formula(0, 0, F64(1))}, {0, 0, ""}});
  std::string past_end = good;
  past_end[2] = '\xFF';  // the first record claims more bytes than there are
  std::string no_sheet_end = good;
  no_sheet_end.resize(no_sheet_end.size() - 4);  // the last sheet's EOF cut off
  std::string offset_outside = Stream({{0, 0, ""}});
  offset_outside.replace(Bof(0x0005).size() + 4, 4, U32(100000));
  std::string same_offset = good;  // the second sheet said to begin where the first does
  const std::size_t second = Bof(0x0005).size() + 12 + 4;
  same_offset.replace(second, 4, good.substr(Bof(0x0005).size() + 4, 4));
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"no globals", Bof(0x0010) + Eof()},
      {"a record past the end", past_end},
      {"a sheet without its end", no_sheet_end},
      {"a sheet outside the stream", offset_outside},
      {"two sheets at one place", same_offset},
      {"a text result cut short", Stream({{0, 0, Formula(0, 0, Special(0, 0)) + Record(0x0207, U16(50) + std::string("\0ab", 3))}})},
  };
  for (const auto& [what, stream] : cases)
    EXPECT_THROW(xls::ReadBiffFacts(stream), xls::DamagedStream) << what;
}

}  // namespace
