// The add-in in a real LibreOffice Calc window: velmora office install adds
// the extension to a private user installation; velmora office toolbars
// reads back what the window shows; velmora office click clicks in the
// window and leaves the return as velmora click leaves it; velmora office
// demo walks the school's year in the window to a return that passes. Each
// command starts LibreOffice on a virtual display and stops it.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "office_fixture.h"
#include "tests/host/school_figures.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing::CliOutcome;
using velmora::testing::ExpectSameReturn;
using velmora::testing::OfficeUno;

// A caption as the user reads it: without the mnemonic marks of either side
// ("&" of the add-in, "~" of LibreOffice).
std::string Plain(std::string text) {
  std::erase(text, '&');
  std::erase(text, '~');
  return text;
}

const nlohmann::json* Find(const nlohmann::json& items, const std::string& label) {
  for (const auto& item : items)
    if (Plain(item.value("label", item.value("caption", ""))) == label) return &item;
  return nullptr;
}

// The same entries, in the same order, down the pop-ups: what the add-in
// built (velmora toolbars) against what LibreOffice's window shows.
void ExpectSameEntries(const nlohmann::json& built, const nlohmann::json& shown,
                       const std::string& where) {
  std::vector<std::string> expected, actual;
  for (const auto& control : built)
    if (control["visible"].get<bool>()) expected.push_back(Plain(control["caption"]));
  for (const auto& item : shown) actual.push_back(Plain(item["label"]));
  ASSERT_EQ(actual, expected) << where;
  std::size_t i = 0;
  for (const auto& control : built) {
    if (!control["visible"].get<bool>()) continue;
    if (control["kind"] == "popup")
      ExpectSameEntries(control["controls"], shown[i]["items"], where + " > " + expected[i]);
    ++i;
  }
}

TEST_F(OfficeUno, TheWindowShowsTheAddInsToolbarAndMenu) {
  const CliOutcome run = Velmora("office toolbars --json");
  ASSERT_EQ(run.status, 0) << run.out;
  const nlohmann::json shown = nlohmann::json::parse(run.out.substr(run.out.find('[')));
  const CliOutcome tree = Velmora("toolbars --json");
  ASSERT_EQ(tree.status, 0) << tree.out;
  const nlohmann::json built = nlohmann::json::parse(tree.out.substr(tree.out.find('[')));

  const nlohmann::json* kelvara = nullptr;
  const nlohmann::json* menu_bar = nullptr;
  for (const auto& bar : shown) {
    if (bar["name"] == "Kelvara") kelvara = &bar;
    if (bar["kind"] == "menu bar") menu_bar = &bar;
  }
  ASSERT_TRUE(kelvara && menu_bar) << run.out;
  EXPECT_TRUE((*kelvara)["visible"].get<bool>());
  EXPECT_EQ((*kelvara)["items"].size(), 4u);
  const nlohmann::json* vostrel = Find((*menu_bar)["items"], "Vostrel软件");
  ASSERT_TRUE(vostrel) << run.out;
  EXPECT_EQ(vostrel, &(*menu_bar)["items"].back()) << "the add-in's menu comes last";
  const nlohmann::json* kelvara_menu = Find((*vostrel)["items"], "Kelvara填报2010");
  ASSERT_TRUE(kelvara_menu) << run.out;
  EXPECT_EQ((*kelvara_menu)["items"].size(), 6u);

  for (const auto& bar : built) {
    if (bar["name"] == "Kelvara")
      ExpectSameEntries(bar["controls"], (*kelvara)["items"], "Kelvara");
    if (bar["name"] == "Worksheet Menu Bar") {
      nlohmann::json added = nlohmann::json::array();
      for (const auto& control : bar["controls"])
        if (!control["built_in"].get<bool>()) added.push_back(control);
      const auto& items = (*menu_bar)["items"];
      ExpectSameEntries(added,
                        nlohmann::json(items.end() - static_cast<long>(added.size()), items.end()),
                        "menu bar");
    }
  }
  // No automatic mnemonics on the add-in's captions.
  EXPECT_EQ(run.out.find("(~"), std::string::npos) << run.out;
}

TEST_F(OfficeUno, AClickInTheWindowLeavesTheReturnAsVelmoraClickDoes) {
  const std::string sample = bin_ + "/samples/jb1_mistakes.xlsx";
  ASSERT_TRUE(fs::exists(sample));
  const std::string in_office = dir_ + "/in-office.xlsx", by_click = dir_ + "/by-click.xlsx";
  fs::copy_file(sample, in_office);
  fs::copy_file(sample, by_click);
  std::ofstream(dir_ + "/answers.txt") << "dblclick DBGrid1 1\n";
  const std::string screenshot = dir_ + "/after-click.png";

  const CliOutcome office = Velmora("office click 校验1 '" + in_office + "' --answers '" + dir_ +
                                    "/answers.txt' --screenshot '" + screenshot + "'");
  const CliOutcome click =
      Velmora("click 校验1 '" + by_click + "' --answers '" + dir_ + "/answers.txt'");
  ASSERT_EQ(click.status, 0) << click.out;
  EXPECT_EQ(office.status, click.status) << office.out;
  // The same dialogs, answers and messages; only the saved path differs.
  std::string expected = click.out;
  expected.replace(expected.find(by_click), by_click.size(), in_office);
  EXPECT_EQ(office.out, expected);
  ExpectSameReturn(by_click, in_office);

  const CliOutcome validate_office = Velmora("validate '" + in_office + "'");
  const CliOutcome validate_click = Velmora("validate '" + by_click + "'");
  EXPECT_EQ(validate_office.status, validate_click.status);
  EXPECT_EQ(validate_office.out, validate_click.out);

  // The picture of the window after the click: a real PNG of the screen.
  ASSERT_TRUE(fs::exists(screenshot));
  EXPECT_GT(fs::file_size(screenshot), 10000u);
  if (const char* keep = std::getenv("VELMORA_KEEP_SCREENSHOT"))
    fs::copy_file(screenshot, keep, fs::copy_options::overwrite_existing);
}

// A user installation without the extension: LibreOffice comes up, the
// add-in never connects, and the commands say so at once (not after their
// whole time limit), naming the fix, with LibreOffice stopped.
TEST_F(OfficeUno, WithoutTheExtensionTheCommandsSaySoAtOnce) {
  const std::string bare = dir_ + "/bare-profile", sample = dir_ + "/return.xlsx";
  fs::copy_file(bin_ + "/samples/jb1_mistakes.xlsx", sample);
  for (const std::string& command :
       {"office demo --dir '" + dir_ + "/year'", "office click 校验1 '" + sample + "'"}) {
    SCOPED_TRACE(command);
    const auto started = std::chrono::steady_clock::now();
    const CliOutcome run = Velmora(command, bare);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("the add-in did not connect"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Install it with \"velmora office install\""), std::string::npos)
        << run.out;
    EXPECT_LT(seconds, 120) << "the demo's own limit is 900 s";
    // Stopped, its locks gone: the return can be opened again.
    EXPECT_FALSE(fs::exists(bare + "/.lock"));
    EXPECT_FALSE(fs::exists(dir_ + "/.~lock.return.xlsx#"));
  }
}

TEST_F(OfficeUno, TheYearWalkedInTheWindowEndsWithAReturnThatPasses) {
  const std::string folder = dir_ + "/year";
  const CliOutcome demo = Velmora("office demo --dir '" + folder + "'");
  ASSERT_EQ(demo.status, 0) << demo.out;
  // LibreOffice itself refused the cell locked for the school.
  EXPECT_NE(demo.out.find("the spreadsheet says: Protected cells can not be modified."),
            std::string::npos)
      << demo.out;
  // 设置学校信息 chosen from the add-in's menu, opened in the window with
  // every entry of its submenu (none emptied or disabled).
  EXPECT_NE(demo.out.find("the menu Vostrel软件 > Kelvara填报2010 opened in the window: "
                          "设置学校信息, 校验, 切换单元格, 基表打印, 查看指标解释, 关于"),
            std::string::npos)
      << demo.out;
  EXPECT_TRUE(fs::exists(folder + "/menu-01.png"));
  EXPECT_NE(demo.out.find("校验, run 2"), std::string::npos) << demo.out;
  EXPECT_NE(demo.out.find("the return passed validation: 提示：交验全部通过！"), std::string::npos)
      << demo.out;

  const std::string return_path = folder + "/2010_11069_41010200_基表1.xlsx";
  const CliOutcome validate = Velmora("validate '" + return_path + "'");
  EXPECT_EQ(validate.status, 0) << validate.out;
  EXPECT_NE(validate.out.find("flag: \"ok\""), std::string::npos) << validate.out;
  // The figures typed in the window, as LibreOffice took them.
  velmora::testing::ExpectTheSchoolsRightFigures(return_path, bin_ + "/samples/jb1_clean.xlsx");

  // A picture of the screen after every step, of the refusal and of the
  // print preview.
  int steps = 0;
  for (std::size_t at = demo.out.find("\n== "); at != std::string::npos;
       at = demo.out.find("\n== ", at + 1))
    ++steps;
  ASSERT_GT(steps, 10) << demo.out;  // the numbered steps and the summary
  for (int step = 1; step < steps; ++step) {
    char name[32];
    std::snprintf(name, sizeof name, "/step-%02d.png", step);
    ASSERT_TRUE(fs::exists(folder + name)) << name;
    EXPECT_GT(fs::file_size(folder + name), 10000u) << name;
  }
  EXPECT_TRUE(fs::exists(folder + "/refused-01.png"));
  // And of every kind of dialog as it came up (the dialogs' hook):
  // NN-NAME.png.
  std::set<std::string> pictured;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 7 && std::isdigit(static_cast<unsigned char>(name[0])) && name[2] == '-' &&
        name.ends_with(".png"))
      pictured.insert(name.substr(3, name.size() - 7));
  }
  for (const char* dialog : {"xxinfo", "save-dialog", "message-box", "form2", "frm_PrintSet",
                             "print-preview", "frmZBJS"})
    EXPECT_TRUE(pictured.count(dialog)) << dialog;
  if (const char* keep = std::getenv("VELMORA_KEEP_DEMO"))
    fs::copy(folder, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace
