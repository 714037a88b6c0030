// What cells keep beside their packed form (formulas, attributes the model
// does not know): kept as runs of sides, answering as a plain map of every
// cell's side would, and costing a run, not a cell, for what many cells share.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>

#include "excel/xlsx/cell_sides.h"
#include "excel/xlsx/internal.h"
#include "test_book.h"
#include "test_zip.h"

using namespace xlsx;

namespace {

const CellSide kUnknown{false, "", "", R"( x="")"};
const CellSide kShared{true, "", R"( t="shared" si="0")", ""};
const CellSide kFormula{true, "A1*2", "", R"( cm="1")"};
const CellSide kNone{};

class SidesAndMap {
 public:
  void Set(int row, int column, const CellSide& side) {
    sides.Set(row, column, side);
    if (side.empty())
      expected.erase({row, column});
    else
      expected[{row, column}] = side;
  }
  void Check(const std::string& when) const {
    for (const auto& [at, side] : expected)
      ASSERT_EQ(sides.At(at.first, at.second), side) << when << ": row " << at.first << ", column " << at.second;
  }
  CellSides sides;
  std::map<std::pair<int, int>, CellSide> expected;
};

}  // namespace

TEST(CellSides, AnswerAsAMapOfEveryCellWould) {
  SidesAndMap cells;
  // As a reader gives them: a long run, a gap, alternating sides, a column.
  for (int column = 1; column <= 50; ++column) cells.Set(1, column, kUnknown);
  for (int column = 60; column <= 70; ++column) cells.Set(1, column, column % 2 ? kUnknown : kShared);
  for (int row = 2; row <= 4; ++row) cells.Set(row, 3, kShared);
  cells.Check("as read");
  // Edits: inside a run, at its ends, in a gap, taking a side away, giving
  // back the side a run has, in a row of its own.
  const std::tuple<int, int, CellSide> edits[] = {
      {1, 25, kFormula}, {1, 1, kShared}, {1, 50, kNone},    {1, 55, kFormula}, {1, 25, kUnknown},
      {3, 3, kNone},     {3, 2, kUnknown}, {5, 1, kFormula}, {1, 61, kShared},  {1, 49, kNone}};
  for (const auto& [row, column, side] : edits) {
    cells.Set(row, column, side);
    cells.Check("after row " + std::to_string(row) + ", column " + std::to_string(column));
  }
  // Any order at all.
  std::mt19937 random(28);
  const CellSide* kinds[] = {&kUnknown, &kShared, &kFormula, &kNone};
  for (int i = 0; i < 3000; ++i) {
    cells.Set(1 + static_cast<int>(random() % 6), 1 + static_cast<int>(random() % 40), *kinds[random() % 4]);
    if (i % 100 == 0) cells.Check("step " + std::to_string(i));
  }
  cells.Check("at the end");
}

// Sixteen thousand cells of a row with the same unknown attribute, and a
// column of one shared formula, cost a run a row.
TEST(CellSides, WhatCellsShareCostsARunARow) {
  std::string row = R"(<row r="1">)";
  for (int i = 0; i < kMaxColumns; ++i) row += R"(<c x=""/>)";
  row += "</row>";
  for (int r = 2; r <= 100; ++r)
    row += "<row r=\"" + std::to_string(r) + "\"><c r=\"B" + std::to_string(r) + "\"><f t=\"shared\" si=\"0\"/></c></row>";
  auto book = Workbook::LoadFromMemory(testzip::Pack(testbook::Book({{"S", testbook::Sheet(row)}})), "p.xlsx");
  int runs = 0;
  book->Sheet(1).impl().sides.ForEachRun([&](int, int, int, const CellSide&) { ++runs; });
  EXPECT_EQ(runs, 100);
  EXPECT_EQ(book->Sheet(1).Find(1, kMaxColumns)->extra_attrs, R"( x="")");
  EXPECT_EQ(book->Sheet(1).Find(100, 2)->formula_attrs, R"( t="shared" si="0")");
}
