// The add-in's dialogs as LibreOffice's dialogs: a walk of clicks through
// the school information with its picker, the validation with its message
// box and a double-click in the result list, switching, printing and an
// explanation, answered in LibreOffice's window (velmora office click) and
// by the command line's scripted user (velmora click) from the same
// answers: the same dialogs, answers and messages printed, the same files
// left; and a passing validation, whose result list closes itself. The dialogs come up on the screen and are pictured.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "office_fixture.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing::CliOutcome;
using velmora::testing::ExpectSameReturn;
using velmora::testing::OfficeUno;

// The output with the paths of one side replaced by a placeholder.
std::string Neutral(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), "DIR");
  return text;
}

TEST_F(OfficeUno, TheDialogsAnsweredInTheWindowLeaveWhatVelmoraClickLeaves) {
  const std::string sample = bin_ + "/samples/jb1_mistakes.xlsx";
  const std::string office_dir = dir_ + "/office", click_dir = dir_ + "/click", shots = dir_ + "/shots";
  for (const auto& dir : {office_dir, click_dir}) {
    fs::create_directories(dir);
    fs::copy_file(sample, dir + "/return.xlsx");
    fs::copy_file(bin_ + "/samples/jb1_clean.xlsx", dir + "/clean.xlsx");
    auto blank = xlsx::Workbook::Create();
    blank->AddSheet("Sheet1");
    blank->Save(dir + "/blank.xlsx");
  }
  struct Step {
    std::string button, file, answers;
    bool dialog = true;
    // The school information comes up with the school last written, which
    // the module keeps for every process (info.txt): compared from the
    // first answer on.
    bool from_first_answer = false;
  };
  // A walk the demo does not take: another school found by typing in the
  // picker and the wheel over its list, the second failure double-clicked
  // after the message box is answered, A3 paper.
  const std::vector<Step> walk{
      // Keys typed into the boxes: letters the area code's filter discards,
      // Chinese characters, a read-only box; then the close box.
      {"设置学校信息1", "return.xlsx",
       "set txtdqdm 4a1b0c1\ntype txtdqdm 9x9\ntype txtxxname 大学\ntype txtYear 1\nclose\n"},
      {"设置学校信息1", "return.xlsx",
       "click btnXXSelect\nset edt1 1\ntype edt1 1\nwheel xxdbgrd -120\ndblclick xxdbgrd 2\n"
       "click btnok\n"},
      {"校验1", "return.xlsx", "box ok\ndblclick DBGrid1 2\n"},
      {"切换单元格1", "return.xlsx", "", false},
      {"切换单元格1", "return.xlsx", "", false},
      {"基表打印1", "return.xlsx", "pick cbb_PaperSize A3\nclick btn_OK\n"},
      {"查看指标解释1", "return.xlsx", "key escape\n"},
      // A new return from the template, named in the save dialog.
      {"设置学校信息1", "blank.xlsx",
       "click btnXXSelect\nset edt1 12722\ndblclick xxdbgrd 1\nclick btnok\nsave {DIR}/new.xlsx\n", true, true},
      // The same name again: LibreOffice's file picker asks whether to
      // replace the file and is answered Yes; the add-in's own question
      // that follows is left unanswered (No) on both sides.
      {"设置学校信息1", "blank.xlsx",
       "click btnXXSelect\nset edt1 12722\ndblclick xxdbgrd 1\nclick btnok\nsave {DIR}/new.xlsx\n", true, true},
      // The result list that closes itself once seen: the clean return passes.
      {"校验1", "clean.xlsx", ""},
  };
  int n = 0;
  for (const Step& step : walk) {
    SCOPED_TRACE(step.button);
    ++n;
    CliOutcome outcomes[2];
    for (int side = 0; side < 2; ++side) {
      const std::string& dir = side == 0 ? office_dir : click_dir;
      std::string answers = step.answers;
      if (const auto at = answers.find("{DIR}"); at != std::string::npos) answers.replace(at, 5, dir);
      const std::string answers_file = dir + "/answers" + std::to_string(n) + ".txt";
      std::ofstream(answers_file) << answers;
      const std::string command = "click " + step.button + " '" + dir + "/" + step.file + "' --answers '" + answers_file + "'";
      outcomes[side] = Velmora(side == 0 ? "office " + command + " --dialog-screenshots '" + shots + "/" +
                                               std::to_string(n) + "'"
                                         : command);
    }
    EXPECT_EQ(outcomes[0].status, outcomes[1].status) << outcomes[0].out;
    std::string office = Neutral(outcomes[0].out, office_dir), click = Neutral(outcomes[1].out, click_dir);
    if (step.from_first_answer) {
      office.erase(0, office.find("\n> "));
      click.erase(0, click.find("\n> "));
    }
    EXPECT_EQ(office, click);
    // Every dialog the step showed came up on the screen; the name was
    // typed into the file picker's name box (pictured), not given through
    // its API.
    if (step.dialog) {
      EXPECT_FALSE(fs::is_empty(shots + "/" + std::to_string(n)));
    }
    if (step.answers.find("\nsave ") != std::string::npos) {
      bool typed = false;
      for (const auto& shot : fs::directory_iterator(shots + "/" + std::to_string(n)))
        typed = typed || shot.path().filename().string().ends_with("-save-dialog-answered.png");
      EXPECT_TRUE(typed) << "no picture of the file picker with the name typed";
    }
  }
  ExpectSameReturn(click_dir + "/return.xlsx", office_dir + "/return.xlsx");
  ExpectSameReturn(click_dir + "/new.xlsx", office_dir + "/new.xlsx");
  EXPECT_EQ(xlsx::Workbook::Load(office_dir + "/new.xlsx")->Sheet(1).GetValue(4, 3).text, "12722");
  const auto made = xlsx::Workbook::Load(office_dir + "/return.xlsx");
  EXPECT_EQ(made->Sheet(1).GetValue(4, 3).text, "11847") << "the school picked is written";
  if (const char* keep = std::getenv("VELMORA_KEEP_DIALOG_SCREENSHOTS"))
    fs::copy(shots, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace
