// What a user can do in LibreOffice's window around the add-in's commands
// cannot take the return out of the add-in's hands: Ctrl+Z after a command
// takes back nothing of it. And velmora office click says what velmora click
// says, with its exit status, where the return cannot be worked on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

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

std::string Contents(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// While a command waits for its print preview or its dialog, with a second
// return open beside, no command of the add-in runs in either window: the
// button is shown disabled in both and a click that comes all the same is
// refused; the other return is left as it was, and the return is never
// saved with the print sheet visible.
TEST_F(OfficeUno, WhileACommandWaitsNoOtherRunsInAnyWindow) {
  const struct {
    const char* button;
    const char* answers;
    const char* keys;  // typed meanwhile
    const char* shown;
  } cases[] = {
      {"基表打印1", "click btn_OK\n", "ctrl+s", "print preview of \"打印\""},
      {"校验1", "", "", "form form2 \"校验结果\""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    const std::string file = dir_ + "/return" + std::to_string(++n) + ".xlsx",
                      beside = dir_ + "/beside" + std::to_string(n) + ".xlsx";
    fs::copy_file(bin_ + "/samples/jb1_mistakes.xlsx", file);
    fs::copy_file(bin_ + "/samples/jb1_mistakes.xlsx", beside);
    std::ofstream(dir_ + "/answers.txt") << c.answers;
    std::string command = std::string("office click ") + c.button + " '" + file + "' --answers '" +
                          dir_ + "/answers.txt' --beside '" + beside + "' --meanwhile-click 校验1";
    if (*c.keys) command += std::string(" --meanwhile-keys ") + c.keys;
    const CliOutcome run = Velmora(command);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
    for (const std::string& window : {fs::path(file).filename().string(), fs::path(beside).filename().string()})
      EXPECT_NE(run.out.find("meanwhile Kelvara > 校验 in " + window + ": shown disabled, click refused"),
                std::string::npos)
          << window << "\n" << run.out;
    EXPECT_EQ(Contents(beside), Contents(bin_ + "/samples/jb1_mistakes.xlsx"));
    // LibreOffice's preview takes no Ctrl+S; were it stored, it would be
    // with the print sheet hidden, as the file is now.
    if (*c.keys) {
      EXPECT_NE(run.out.find("key ctrl+s\nmeanwhile "), std::string::npos) << run.out;
    }
    const auto saved = xlsx::Workbook::Load(file);
    EXPECT_NE(saved->Sheet(5).visibility(), xlsx::Visibility::Visible);
    for (int sheet = 1; sheet <= 5; ++sheet)
      EXPECT_TRUE(saved->Sheet(sheet).IsProtected()) << "sheet " << sheet;
  }
}

// The output with the folder of one side and the command's name made neutral.
std::string Neutral(std::string text, const std::string& dir) {
  for (const std::string& from : std::vector<std::string>{dir, "velmora office click", "velmora click"})
    for (std::size_t at; (at = text.find(from)) != std::string::npos;)
      text.replace(at, from.size(), from == dir ? "DIR" : "COMMAND");
  return text;
}

TEST_F(OfficeUno, OfficeClickSaysWhatClickSaysWithItsExitStatus) {
  const std::string sample = bin_ + "/samples/jb1_mistakes.xlsx";
  const struct {
    const char* name;
    std::function<void(const std::string& file)> make;
    const char* button;
  } cases[] = {
      {"missing", [](const std::string&) {}, "校验1"},
      {"no workbook", [](const std::string& file) { std::ofstream(file) << "figures\n"; }, "校验1"},
      {"held by LibreOffice elsewhere",
       [&](const std::string& file) {
         fs::copy_file(sample, file);
         const fs::path path(file);
         std::ofstream(path.parent_path() / (".~lock." + path.filename().string() + "#"))
             << "王丽,wangli,school-pc,13.12.2010 09:30,file:///home/wangli/.config/libreoffice/4;";
       },
       "校验1"},
      {"read-only", [&](const std::string& file) {
         fs::copy_file(sample, file);
         chmod(file.c_str(), 0444);
       },
       "校验1"},
      {"no such button", [&](const std::string& file) { fs::copy_file(sample, file); }, "Nope"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CliOutcome outcomes[2];
    std::string dirs[2];
    for (int side = 0; side < 2; ++side) {
      dirs[side] = dir_ + "/" + std::to_string(++n);
      fs::create_directories(dirs[side]);
      const std::string file = dirs[side] + "/return.xlsx";
      c.make(file);
      std::ofstream(dirs[side] + "/answers.txt") << "dblclick DBGrid1 1\n";
      outcomes[side] = Velmora(std::string(side == 0 ? "office click " : "click ") + c.button +
                               " '" + file + "' --answers '" + dirs[side] + "/answers.txt'");
    }
    EXPECT_EQ(outcomes[0].status, outcomes[1].status) << outcomes[0].out;
    EXPECT_EQ(outcomes[1].status, 1) << outcomes[1].out;
    EXPECT_EQ(Neutral(outcomes[0].out, dirs[0]), Neutral(outcomes[1].out, dirs[1]));
  }
}

}  // namespace
