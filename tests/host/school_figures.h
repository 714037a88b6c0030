#pragma once
// The check both walks of the school's year end with: the return holds the
// school's right figures in every cell the school types into, and the cell
// locked for the school stayed empty.
#include <gtest/gtest.h>

#include <string>

#include "excel/xlsx/model.h"

namespace velmora::testing {

// books: the sample holding the school's right figures.
inline void ExpectTheSchoolsRightFigures(const std::string& return_path, const std::string& books) {
  const auto made = xlsx::Workbook::Load(return_path);
  const auto right = xlsx::Workbook::Load(books);
  for (int sheet = 1; sheet <= 4; ++sheet) {
    right->Sheet(sheet).ForEachCell([&](int row, int column, const xlsx::Cell& cell) {
      if (row >= 40 || right->Sheet(sheet).Locked(row, column) || cell.has_formula) return;
      EXPECT_EQ(made->Sheet(sheet).GetValue(row, column), cell.value)
          << "sheet " << sheet << " " << xlsx::CellName(row, column);
    });
  }
  EXPECT_TRUE(made->Sheet(2).GetValue(12, 3).empty());
  EXPECT_TRUE(made->Sheet(2).Locked(12, 3));
}

}  // namespace velmora::testing
