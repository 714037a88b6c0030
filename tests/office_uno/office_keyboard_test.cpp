// The add-in's dialogs in LibreOffice taken with the keyboard alone, keys
// typed on the display into the window that has the keyboard, as a user
// types them: each dialog opens with the focus on the first control of the
// form's tab order, Tab goes on in that order, a mnemonic presses its
// button, Enter the default (or focused) button, Escape the cancel button
// where the form has one.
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

}  // namespace
