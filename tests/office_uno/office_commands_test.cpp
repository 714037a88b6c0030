// What a user can do in LibreOffice's window around the add-in's commands
// cannot take the return out of the add-in's hands: Ctrl+Z after a command
// takes back nothing of it. And velmora office click says what velmora click
// says, with its exit status, where the return cannot be worked on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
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
