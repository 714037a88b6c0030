// What a user can do in LibreOffice's window around the add-in's commands
// cannot take the return out of the add-in's hands: Ctrl+Z after a command
// takes back nothing of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "office_fixture.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing::CliOutcome;
using velmora::testing::ExpectSameReturn;
using velmora::testing::OfficeUno;

// 校验 with a double-click on the first failure, then Ctrl+Z four times in
// the document's window: the sheets stay protected and the failure's cells
// marked, as velmora click leaves them.
TEST_F(OfficeUno, CtrlZAfterACommandTakesBackNothingOfIt) {
  const std::string in_office = dir_ + "/in-office.xlsx", by_click = dir_ + "/by-click.xlsx";
  fs::copy_file(bin_ + "/samples/jb1_mistakes.xlsx", in_office);
  fs::copy_file(bin_ + "/samples/jb1_mistakes.xlsx", by_click);
  std::ofstream(dir_ + "/answers.txt") << "dblclick DBGrid1 1\n";

  const CliOutcome office = Velmora("office click 校验1 '" + in_office + "' --answers '" + dir_ +
                                    "/answers.txt' --keys 'ctrl+z ctrl+z ctrl+z ctrl+z'");
  const CliOutcome click =
      Velmora("click 校验1 '" + by_click + "' --answers '" + dir_ + "/answers.txt'");
  ASSERT_EQ(office.status, 0) << office.out;
  ASSERT_EQ(click.status, 0) << click.out;
  EXPECT_NE(office.out.find("key ctrl+z\nkey ctrl+z\nkey ctrl+z\nkey ctrl+z\n"), std::string::npos)
      << office.out;
  ExpectSameReturn(by_click, in_office);
  const auto saved = xlsx::Workbook::Load(in_office);
  for (int sheet = 1; sheet <= 5; ++sheet)
    EXPECT_TRUE(saved->Sheet(sheet).IsProtected()) << "sheet " << sheet;
  EXPECT_FALSE(saved->Sheet(1).GetValue(40, 6).text.empty()) << "F40 keeps the failure's cells";
}

}  // namespace
