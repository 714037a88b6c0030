// The add-in's dialogs in LibreOffice taken with the keyboard alone, keys
// typed on the display into the window that has the keyboard, as a user
// types them: each dialog opens with the focus on the first control of the
// form's tab order, Tab goes on in that order, a mnemonic presses its
// button, Enter the default (or focused) button, Escape the cancel button
// where the form has one; in a grid Down moves the current row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "office_fixture.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing::CliOutcome;
using velmora::testing::OfficeUno;

TEST_F(OfficeUno, EachDialogTakesTheKeyboardAsItsFormDefines) {
  const struct {
    const char* button;
    const char* keys;
    const char* shown;      // in the output
    const char* not_shown;  // nor this
    int paper;              // the print sheet's paper afterwards; 0: not looked at
  } cases[] = {
      // The list first in the tab order has the focus: Up chooses A3, Alt+O is 确定(&O).
      {"基表打印1", "key up\nkey alt+o\n", "print preview of \"打印\"", "refused", 8},
      // Tab from the list to 确定, Enter presses it.
      {"基表打印1", "key tab\nkey enter\n", "print preview of \"打印\"", "refused", 9},
      // Escape: the form has no cancel button, the dialog stays; Alt+C is 取消(&C).
      {"基表打印1", "key escape\nkey alt+c\n", "form frm_PrintSet \"打印设置\" closed",
       "print preview", 0},
      // Enter on 关于's default button 确定.
      {"关于", "key enter\n", "form About \"关于\" closed, modal result 1", "no answer left", 0},
      // 设置学校信息: the focus on the year (read-only, first in the tab order),
      // Tab to the school code, End and Backspace take its last digit, Enter
      // presses 设置完成, which finds the code one digit short.
      {"设置学校信息", "key tab\nkey end\nkey backspace\nkey enter\n",
       "> key enter\nmessage box [velmora] 学校代码长度应为5位！", "refused", 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + ": " + c.keys);
    const std::string file = dir_ + "/return" + std::to_string(++n) + ".xlsx";
    fs::copy_file(bin_ + "/samples/jb1_clean.xlsx", file);
    std::ofstream(dir_ + "/keys.txt") << c.keys;
    const CliOutcome run = Velmora(std::string("office click ") + c.button + " '" + file +
                                   "' --answers '" + dir_ + "/keys.txt'");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(c.not_shown), std::string::npos) << run.out;
    if (c.paper != 0) {
      EXPECT_EQ(xlsx::Workbook::Load(file)->Sheet(5).page_setup().paper_size, c.paper);
    }
  }
}

// In 校验结果 Down moves the current row, as the form's grid does: a
// double-click where it is then marks the second failure's cells, as a
// double-click on row 2 does in velmora click.
TEST_F(OfficeUno, DownMovesTheResultListsCurrentRow) {
  const std::string in_office = dir_ + "/in-office.xlsx", by_click = dir_ + "/by-click.xlsx";
  fs::copy_file(bin_ + "/samples/jb1_mistakes.xlsx", in_office);
  fs::copy_file(bin_ + "/samples/jb1_mistakes.xlsx", by_click);
  std::ofstream(dir_ + "/keys.txt") << "box ok\nkey down\ndblclick DBGrid1\n";
  std::ofstream(dir_ + "/row2.txt") << "box ok\ndblclick DBGrid1 2\n";
  const CliOutcome office =
      Velmora("office click 校验1 '" + in_office + "' --answers '" + dir_ + "/keys.txt'");
  const CliOutcome click = Velmora("click 校验1 '" + by_click + "' --answers '" + dir_ + "/row2.txt'");
  ASSERT_EQ(office.status, 0) << office.out;
  ASSERT_EQ(click.status, 0) << click.out;
  velmora::testing::ExpectSameReturn(by_click, in_office);
  const auto marked = xlsx::Workbook::Load(in_office);
  EXPECT_FALSE(marked->Sheet(1).GetValue(40, 6).text.empty()) << "F40 holds the failure's cells";
}

}  // namespace
